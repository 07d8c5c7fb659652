/*
 * Stores the particles of a simulation as snapshots by frame and region, and turns them into a
 * cache file, into vertex and index buffers for drawing, and into export data packed with
 * MessagePack. After init hooks record to the shader node, the order is openFrame, the recorded
 * particles, then admitOpenFrame, which drops the frame if it would pass the memory limit.
 * refreshRenderBuffers has to run with allocate set to size the buffers before it can fill them
 * for a frame. Export data is made by buildExportData, joined by mergeFramesEngineExportData and
 * encoded by packAllFramesEngineExportData.
 */
#include "particles/particle_cache.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <msgpack.hpp>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "particles/particles_solver.h"
#include "platform/assertion.h"

namespace ParticleEngine {

namespace {

// Every record is at least this long: the fixed fields and a trail count of 0.
constexpr std::size_t recordFixedBytes = 89;

// Appends values lowest byte first whatever the machine's own byte order, so 258 is stored as 02
// 01 00 00.
class byteWriter {
public:
    void putInt(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        for (int k = 0; k < 4; ++k)
            bytes.push_back((unsigned char)((u >> (8 * k)) & 0xffu));
    }
    void putFloat(float f)
    {
        // The float's bits travel as an integer, so the value comes back exactly; memcpy avoids
        // the undefined behaviour of a pointer cast.
        int32_t v;
        std::memcpy(&v, &f, 4);
        putInt(v);
    }
    void putByte(unsigned char b) { bytes.push_back(b); }

    std::vector<unsigned char> bytes;
};

// Reads little-endian values; a read past the end fails.
class byteReader {
public:
    explicit byteReader(const std::vector<unsigned char>& bytes) : bytes(bytes) {}

    // Cannot wrap below zero, because pos moves only after a check that enough bytes are left.
    std::size_t remaining() const { return bytes.size() - pos; }
    bool getInt(int32_t& v)
    {
        if (remaining() < 4) return false;
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k)
            u |= uint32_t(bytes[pos + std::size_t(k)]) << (8 * k);
        pos += 4;
        v = int32_t(u);
        return true;
    }
    bool getFloat(float& f)
    {
        int32_t v;
        if (!getInt(v)) return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    bool getByte(unsigned char& b)
    {
        if (remaining() < 1) return false;
        b = bytes[pos++];
        return true;
    }

private:
    // A reference, so the vector handed to the constructor must outlive the reader.
    const std::vector<unsigned char>& bytes;
    std::size_t pos = 0;
};

// The field order is the file format and must match readSnapshot. Without a trail a record is 22
// four-byte values, the trail count among them, and one flag byte: 89 bytes, the value of
// recordFixedBytes, which has to change along with the fields.
void writeSnapshot(byteWriter& out, const ParticleSnapshot& s)
{
    for (int k = 0; k < 3; ++k)
        out.putFloat(s.position[k]);
    for (int k = 0; k < 3; ++k)
        out.putFloat(s.velocity[k]);
    out.putFloat(s.angle);
    out.putFloat(s.angularVelocity);
    out.putInt(s.spriteImage);
    for (int k = 0; k < 4; ++k)
        out.putFloat(s.color[k]);
    out.putFloat(s.size.x);
    out.putFloat(s.size.y);
    out.putInt(s.regionIdx);
    out.putFloat(s.alpha);
    for (int k = 0; k < 4; ++k)
        out.putFloat(s.uvRect[k]);
    out.putByte(s.hasTrail ? 1 : 0);
    out.putInt(int32_t(s.trail.size()));
    for (const glm::vec2& p : s.trail) {
        out.putFloat(p.x);
        out.putFloat(p.y);
    }
}

bool readSnapshot(byteReader& in, ParticleSnapshot& s)
{
    // The first failed read turns ok false and the && chains skip the rest, so the reader does not
    // move on after a failure. On false, s may be partly filled and should be thrown away.
    bool ok = true;
    for (int k = 0; k < 3; ++k)
        ok = ok && in.getFloat(s.position[k]);
    for (int k = 0; k < 3; ++k)
        ok = ok && in.getFloat(s.velocity[k]);
    ok = ok && in.getFloat(s.angle) && in.getFloat(s.angularVelocity) && in.getInt(s.spriteImage);
    for (int k = 0; k < 4; ++k)
        ok = ok && in.getFloat(s.color[k]);
    ok = ok && in.getFloat(s.size.x) && in.getFloat(s.size.y) && in.getInt(s.regionIdx) &&
         in.getFloat(s.alpha);
    for (int k = 0; k < 4; ++k)
        ok = ok && in.getFloat(s.uvRect[k]);
    unsigned char flag = 0;
    int32_t n = 0;
    ok = ok && in.getByte(flag) && in.getInt(n);
    // The stated count must fit in what is left before anything is allocated for it.
    if (!ok || n < 0 || std::size_t(n) > in.remaining() / 8) return false;
    s.hasTrail = flag != 0;
    s.trail.resize(std::size_t(n));
    for (glm::vec2& p : s.trail)
        if (!in.getFloat(p.x) || !in.getFloat(p.y)) return false;
    return true;
}

} // namespace

ParticleCache::ParticleCache() = default;

// Starts a new recording and forgets the old one. The hook captures this cache and reads the
// solver through it, so both must stay alive and in place for as long as the shader node can call
// onEvaluated.
void ParticleCache::init(ParticlesSolver& owner)
{
    frames.clear();
    renderBuffers.clear();
    recordedBytes = 0;
    overLimit = false;
    solver = &owner;
    recording = true;
    owner.getShaderNode().onEvaluated = [this](ParticleShader& shader) {
        record(shader.current(), shader.alpha, solver->getParticleNode().particle);
    };
}

// Finds or creates the open frame's list for a region. A still empty list reserves at least 500
// places, or as many as the region held one frame earlier if that is more: after 1200 particles
// the next frame starts with room for 1200, which spares repeated regrowth.
std::vector<ParticleSnapshot>& ParticleCache::openRegion(int32_t region)
{
    std::vector<ParticleSnapshot>& snapshots = frames[openFrameIndex][region];
    if (snapshots.empty()) {
        std::size_t room = 500;
        auto before = frames.find(openFrameIndex - 1);
        if (before != frames.end()) {
            auto r = before->second.find(region);
            if (r != before->second.end()) room = std::max(room, r->second.size());
        }
        snapshots.reserve(room);
    }
    return snapshots;
}

void ParticleCache::fill(ParticleSnapshot& s, const ParticleShader::shaded& shaded, float alpha,
                         const SimParticle& particle) const
{
    s.position = shaded.position;
    s.velocity = shaded.velocity;
    s.angle = shaded.angle;
    s.angularVelocity = shaded.angleVelocity;
    s.spriteImage = shaded.spriteImage;
    s.color = shaded.color;
    s.size = shaded.size;
    s.regionIdx = shaded.regionIdx;
    s.alpha = alpha;
    // Without a solver there is no sprite sheet to ask, so the rectangle is all zeros.
    s.uvRect = solver ? solver->spriteUVRect(s.spriteImage) : glm::vec4(0.0f);
    s.hasTrail = particle.hasTrail;
    s.trail = particle.trail;
}

void ParticleCache::record(const ParticleShader::shaded& shaded, float alpha, const SimParticle& particle)
{
    // The list is chosen by the same regionIdx that fill stores in the snapshot; loadCachedFrames
    // relies on this when it regroups records by their regionIdx.
    fill(openRegion(shaded.regionIdx).emplace_back(), shaded, alpha, particle);
}

void ParticleCache::openFrame(int32_t frame)
{
    openFrameIndex = frame;
    // Creates the entry even if no particle follows, so later lookups find an empty frame and not
    // a missing one. Opening a recorded frame again keeps its snapshots, and new ones are
    // appended.
    frames[frame];
}

// Charges the open frame against limit once its particles are in. Call it once per frame, as each
// admitted call adds the frame's full size to recordedBytes. A refused frame is erased whole, so
// no half-recorded frame stays behind, and overLimit remains set for the caller to see.
bool ParticleCache::admitOpenFrame(std::size_t limit)
{
    const auto frame = frames.find(openFrameIndex);
    if (frame == frames.end()) return true;
    std::size_t bytes = 0;
    for (const auto& [region, snapshots] : frame->second) {
        // Capacity is counted, not size, because that is the memory held: a region with one
        // particle is still charged for the 500 places openRegion reserved.
        bytes += snapshots.capacity() * sizeof(ParticleSnapshot);
        for (const ParticleSnapshot& s : snapshots)
            bytes += s.trail.capacity() * sizeof(glm::vec2);
    }
    if (recordedBytes + bytes > limit) {
        frames.erase(frame);
        overLimit = true;
        return false;
    }
    recordedBytes += bytes;
    return true;
}

int32_t ParticleCache::countFrameParticles(int32_t frame) const
{
    auto it = frames.find(frame);
    if (it == frames.end()) return 0;
    int32_t count = 0;
    for (const auto& entry : it->second)
        count += int32_t(entry.second.size());
    return count;
}

bool ParticleCache::writeCacheFile(const std::string& path) const
{
    // The layout is cacheId and the frame count, then for each frame its number, its particle
    // count and its records. Regions have no header of their own, since each record carries its
    // regionIdx.
    byteWriter out;
    out.putInt(cacheId);
    out.putInt(int32_t(frames.size()));
    // Frames and regions in ascending order, so equal caches give equal files.
    const std::map<int32_t, const regionMap*> sortedFrames = [&] {
        std::map<int32_t, const regionMap*> sorted;
        for (const auto& [frame, regions] : frames)
            sorted[frame] = &regions;
        return sorted;
    }();
    for (const auto& [frame, regions] : sortedFrames) {
        out.putInt(frame);
        out.putInt(countFrameParticles(frame));
        std::map<int32_t, const std::vector<ParticleSnapshot>*> sortedRegions;
        for (const auto& [region, snapshots] : *regions)
            sortedRegions[region] = &snapshots;
        for (const auto& entry : sortedRegions)
            for (const ParticleSnapshot& s : *entry.second)
                writeSnapshot(out, s);
    }
    return writeVectorToFile(out.bytes, path);
}

bool ParticleCache::loadCachedFrames(const std::string& path)
{
    if (!fileExists(path)) return false;
    std::string unread;
    const std::vector<unsigned char> bytes = readFileToVector(path, fileLimits::kParticleCache, &unread);
    if (!unread.empty()) {
        tvk::report() << "ParticleCache::loadCachedFrames() - ERROR! " << unread << "; the cached frames are kept.";
        return false;
    }
    byteReader in(bytes);
    int32_t id = 0;
    // A file with another id is turned down without a report, just like a missing one; only
    // unreadable or damaged files are reported.
    if (!in.getInt(id) || id != cacheId) return false;

    auto damaged = [&] {
        tvk::report() << "ParticleCache::loadCachedFrames() - ERROR! " << path
                      << " is cut short or damaged; the cached frames are kept.";
        return false;
    };
    int32_t frameCount = 0;
    // Every frame block takes at least 8 bytes.
    if (!in.getInt(frameCount) || frameCount < 0 || std::size_t(frameCount) > in.remaining() / 8)
        return damaged();
    // Everything is read into a separate map first, so damage found halfway leaves the present
    // frames untouched.
    std::unordered_map<int32_t, regionMap> read;
    for (int32_t f = 0; f < frameCount; ++f) {
        int32_t frame = 0;
        int32_t count = 0;
        // The count is checked against the bytes left before the loop runs: with 890 bytes
        // remaining, at most 10 particles can be claimed.
        if (!in.getInt(frame) || !in.getInt(count) || count < 0 ||
            std::size_t(count) > in.remaining() / recordFixedBytes)
            return damaged();
        // A frame met twice keeps its later block.
        regionMap& regions = read[frame];
        regions.clear();
        for (int32_t p = 0; p < count; ++p) {
            ParticleSnapshot s;
            if (!readSnapshot(in, s)) return damaged();
            regions[s.regionIdx].push_back(std::move(s));
        }
    }
    frames = std::move(read);
    // The buffers were sized for the old frames, so they are allocated again; the frame argument
    // plays no part when allocate is true.
    refreshRenderBuffers(true, 0);
    return true;
}

namespace {

// Vertices and indices one particle takes when drawn.
struct particleShape {
    std::size_t vertices;
    std::size_t indices;
};

bool drawsRibbon(bool solverTrails, const ParticleSnapshot& s)
{
    return solverTrails && s.hasTrail;
}

} // namespace

// With allocate set, sizes the buffers of each recorded region for its fullest frame and zeroes
// them. Otherwise writes one frame's geometry into the existing buffers, and returns false,
// leaving them as they are, when that frame was not recorded.
bool ParticleCache::refreshRenderBuffers(bool allocate, int32_t frame)
{
    const bool solverTrails = solver && solver->hasTrail;
    if (allocate) {
        // A region with 10 particles in one frame and 25 in another gets room for 25, so playback
        // never has to resize. Drawn as quads, that is 100 vertices and 300 position floats.
        std::unordered_map<int32_t, std::size_t> maxCount;
        for (const auto& [f, regions] : frames)
            for (const auto& [region, snapshots] : regions)
                maxCount[region] = std::max(maxCount[region], snapshots.size());
        const int32_t trailPoints = solver ? solver->maxTrailClamped : 3;
        const bool trails =
            solver && solver->getShaderNode().getBoolVal("HasTrail") && solver->maxTrailClamped > 1;
        // A ribbon of n points needs 2n vertices and 6(n - 1) indices: 6 and 12 for three points.
        // At the smallest count allowed here, two points, that gives 4 and 6, which still fits a
        // quad.
        const particleShape each =
            trails ? particleShape{2 * std::size_t(trailPoints), 6 * std::size_t(trailPoints) - 6}
                   : particleShape{4, 18};
        for (const auto& [region, count] : maxCount) {
            RenderBuffers& b = renderBuffers[region];
            b = RenderBuffers();
            b.positions.assign(3 * each.vertices * count, 0.0f);
            b.uvs.assign(2 * each.vertices * count, 0.0f);
            b.colors.assign(4 * each.vertices * count, 0.0f);
            b.indices.assign(each.indices * count, 0u);
            b.resized = true;
        }
        return true;
    }

    auto recorded = frames.find(frame);
    if (recorded == frames.end()) return false;
    // Reset for all regions first, so one that has no particles in this frame draws nothing
    // instead of the previous frame's geometry.
    for (auto& entry : renderBuffers)
        entry.second.indexCount = 0;
    for (const auto& [region, snapshots] : recorded->second) {
        auto found = renderBuffers.find(region);
        if (found == renderBuffers.end()) continue;
        RenderBuffers& b = found->second;
        const std::size_t vertexRoom = b.positions.size() / 3;
        std::size_t v = 0, k = 0;
        auto putVertex = [&](std::size_t at, glm::vec3 p, glm::vec2 uv, glm::vec4 c) {
            // Clamped because colour times alpha can leave the range 0 to 1. The copies below rely
            // on glm vectors storing their components side by side.
            c = glm::clamp(c, 0.0f, 1.0f);
            std::copy_n(&p.x, 3, &b.positions[3 * at]);
            std::copy_n(&uv.x, 2, &b.uvs[2 * at]);
            std::copy_n(&c.x, 4, &b.colors[4 * at]);
        };
        for (const ParticleSnapshot& s : snapshots) {
            const glm::vec4 c = s.color * s.alpha;
            const float uMin = s.uvRect[0], vMin = s.uvRect[1], uMax = s.uvRect[2], vMax = s.uvRect[3];
            if (!drawsRibbon(solverTrails, s)) {
                // A particle that does not fit is skipped and a later, smaller one may still be
                // drawn. The test is needed because allocation goes by the shader node's
                // "HasTrail", while the choice between quad and ribbon goes by the solver's
                // hasTrail.
                if (v + 4 > vertexRoom || k + 6 > b.indices.size()) continue;
                const float ca = std::cos(s.angle), sa = std::sin(s.angle);
                // size is the distance from the centre to each side, so a size of (2, 1) gives a
                // quad 4 wide and 2 high before it is turned by the angle about its centre.
                const glm::vec2 corners[4] = {{-s.size.x, -s.size.y},
                                              {-s.size.x, s.size.y},
                                              {s.size.x, s.size.y},
                                              {s.size.x, -s.size.y}};
                const glm::vec2 uvs[4] = {{uMin, vMin}, {uMin, vMax}, {uMax, vMax}, {uMax, vMin}};
                for (std::size_t q = 0; q < 4; ++q) {
                    const glm::vec2 r(corners[q].x * ca - corners[q].y * sa,
                                      corners[q].x * sa + corners[q].y * ca);
                    putVertex(v + q, s.position + glm::vec3(r, 0.0f), uvs[q], c);
                }
                const uint32_t base = uint32_t(v);
                // Two triangles sharing the diagonal from corner 0 to corner 2. Indices count from
                // the start of the region's buffer, hence base.
                for (uint32_t index : {base + 2, base + 1, base, base + 2, base, base + 3})
                    b.indices[k++] = index;
                v += 4;
                continue;
            }
            const std::size_t n = s.trail.size();
            // One point has no direction to follow, so a ribbon needs at least two.
            if (n < 2 || v + 2 * n > vertexRoom || k + 6 * (n - 1) > b.indices.size()) continue;
            const float w = s.size.y;
            // Stays zero until a segment with some length is met; pairs placed before that
            // collapse onto their point instead of dividing by zero.
            glm::vec2 dir(0.0f);
            auto putPair = [&](std::size_t at, glm::vec2 p, float u, glm::vec4 colour) {
                // The pair lies on either side of the point, at right angles to dir, which makes
                // the ribbon twice size.y wide. It is drawn at z = 0 because trail points have
                // only x and y.
                putVertex(at, glm::vec3(p.x - dir.y * w, p.y + dir.x * w, 0.0f), {u, vMin}, colour);
                putVertex(at + 1, glm::vec3(p.x + dir.y * w, p.y - dir.x * w, 0.0f), {u, vMax}, colour);
            };
            // Opacity and u grow from the oldest point to the newest. With three points at x = 0,
            // 1, 2 the loop places pairs at 0 and 1 with 0 and 1/3 of the colour, and the head
            // pair follows at x = 3 in full colour.
            for (std::size_t i = 0; i + 1 < n; ++i) {
                const glm::vec2 d = s.trail[i + 1] - s.trail[i];
                const float length = glm::length(d);
                // A zero-length segment keeps the previous direction.
                if (length > 0.0f) dir = d / length;
                putPair(v + 2 * i, s.trail[i], uMin + (uMax - uMin) / float(n) * float(i),
                        c * std::min(1.0f, float(i) / float(n)));
            }
            // One segment beyond the newest point.
            const glm::vec2 head = s.trail[n - 1] + (s.trail[n - 1] - s.trail[n - 2]);
            putPair(v + 2 * (n - 1), head, uMax, c);
            // Each segment joins its pair to the next with two triangles, moving v on by 2. The
            // step after the loop passes the last pair, so v has advanced by 2n in total.
            for (std::size_t i = 0; i + 1 < n; ++i) {
                const uint32_t at = uint32_t(v);
                for (uint32_t index : {at + 1, at + 2, at, at + 2, at + 1, at + 3})
                    b.indices[k++] = index;
                v += 2;
            }
            v += 2;
        }
        b.indexCount = int32_t(k);
    }
    return true;
}

// Collects the frames from start up to but not including end. Stops with false at the first frame
// that was not recorded, and out then holds only a part, so use it only on true.
bool ParticleCache::buildExportData(int32_t start, int32_t end, const std::string& name,
                                    ParticleExportData& out) const
{
    out.name = name;
    out.frames.clear();
    // Widened to 64 bits before subtracting, so a range across most of the int32 span does not
    // overflow.
    if (end > start) out.frames.reserve(std::size_t(int64_t(end) - start + 1));
    for (int32_t f = start; f < end; ++f) {
        ParticleExportData::regionEntries& exported = out.frames.emplace_back();
        auto recorded = frames.find(f);
        if (recorded == frames.end()) return false;
        for (const auto& [region, snapshots] : recorded->second) {
            std::vector<ParticleExportEntry>& entries = exported[region];
            entries.clear();
            entries.reserve(snapshots.size());
            for (const ParticleSnapshot& s : snapshots) {
                ParticleExportEntry& e = entries.emplace_back();
                // Point 0 is the particle's position and the trail follows at z = 0. A trail of
                // fewer than two points is left out, so such a particle exports a single point.
                e.points.reserve(1 + (s.trail.size() >= 2 ? s.trail.size() : 0));
                e.points.push_back(s.position);
                if (s.trail.size() >= 2)
                    for (const glm::vec2& p : s.trail)
                        e.points.emplace_back(p, 0.0f);
                e.angle = s.angle;
                e.spriteImage = s.spriteImage;
                e.size = s.size;
                e.color = s.color * s.alpha;
            }
        }
    }
    return true;
}

// Joins pieces frame by frame, matched by index. Entries of the same region are appended in the
// order of the pieces, and the name is that of the first.
ParticleExportData ParticleCache::mergeFramesEngineExportData(const std::vector<ParticleExportData>& in)
{
    TVK_ASSERT(!in.empty(), "data_in.size() > 0");
    // Covers builds in which the assertion lets execution go on, where in.front() on an empty
    // vector would be undefined.
    if (in.empty()) return {};
    ParticleExportData out = in.front();
    for (std::size_t i = 1; i < in.size(); ++i) {
        // Every piece is built for the same clip range; a longer one keeps its extra frames.
        if (in[i].frames.size() > out.frames.size()) out.frames.resize(in[i].frames.size());
        for (std::size_t a = 0; a < in[i].frames.size(); ++a) {
            for (const auto& [region, entries] : in[i].frames[a]) {
                std::vector<ParticleExportEntry>& merged = out.frames[a][region];
                merged.insert(merged.end(), entries.begin(), entries.end());
            }
        }
    }
    return out;
}

namespace {

// Always as float 32 (0xca, big-endian): the packer's own float writer turns whole values into
// integers.
void packFloat32(msgpack::sbuffer& buffer, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const char bytes[5] = {char(0xca), char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
    buffer.write(bytes, 5);
}

// Hash map order can differ between equal maps; sorting makes the packed bytes depend on the data
// alone.
std::vector<int32_t> sortedRegions(const ParticleExportData::regionEntries& frame)
{
    std::vector<int32_t> regions;
    regions.reserve(frame.size());
    for (const auto& entry : frame)
        regions.push_back(entry.first);
    std::sort(regions.begin(), regions.end());
    return regions;
}

} // namespace

std::vector<unsigned char>
ParticleCache::packAllFramesEngineExportData(const std::vector<ParticleExportData>& in, int32_t gapStep)
{
    TVK_ASSERT(gapStep == 1, "gap_step == 1");
    // Counted first, so that the array's header comes first.
    uint64_t total = 3;
    // This count must mirror the writing loops below: 2 per clip, 1 per frame, 2 per region and 5
    // per particle, on top of the 3 leading values. One clip with one frame and one region of two
    // particles gives 3 + 2 + 1 + 2 + 10 = 18.
    for (const ParticleExportData& d : in) {
        total += 2;
        for (const auto& frame : d.frames) {
            total += 1;
            for (const auto& [region, entries] : frame)
                total += 2 + 5 * uint64_t(entries.size());
        }
    }
    msgpack::sbuffer buffer(8192);
    msgpack::packer<msgpack::sbuffer> pack(buffer);
    uint64_t written = 0;
    auto putInt = [&](int64_t v) {
        pack.pack(v);
        ++written;
    };
    // A nested array counts as one element of the outer array however many floats it holds, so
    // written goes up by one.
    auto putFloats = [&](std::initializer_list<float> values) {
        pack.pack_array(uint32_t(values.size()));
        for (float v : values)
            packFloat32(buffer, v);
        ++written;
    };
    pack.pack_array(uint32_t(total));
    putInt(0);
    putInt(gapStep);
    putInt(int64_t(in.size()));
    for (const ParticleExportData& d : in) {
        pack.pack(d.name);
        ++written;
        putInt(int64_t(d.frames.size()));
        for (const auto& frame : d.frames) {
            putInt(int64_t(frame.size()));
            for (int32_t region : sortedRegions(frame)) {
                const std::vector<ParticleExportEntry>& entries = frame.at(region);
                putInt(region);
                putInt(int64_t(entries.size()));
                for (const ParticleExportEntry& e : entries) {
                    // Two floats per point, as z is not exported. This array is written by hand
                    // instead of through putFloats because its length is known only at run time.
                    pack.pack_array(uint32_t(2 * e.points.size()));
                    for (const glm::vec3& p : e.points) {
                        packFloat32(buffer, p.x);
                        packFloat32(buffer, p.y);
                    }
                    ++written;
                    packFloat32(buffer, e.angle);
                    ++written;
                    putInt(e.spriteImage);
                    putFloats({e.size.x, e.size.y});
                    putFloats({e.color.r, e.color.g, e.color.b, e.color.a});
                }
            }
        }
    }
    // If the two disagree, the array header announces the wrong length and a reader would lose its
    // place. Any value added to the format has to be counted in both passes.
    TVK_ASSERT(written == total, "check_entries == total_num_entries");
    return std::vector<unsigned char>(buffer.data(), buffer.data() + buffer.size());
}

} // namespace ParticleEngine
