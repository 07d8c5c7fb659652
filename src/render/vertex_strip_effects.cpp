/*
 * Builds vertex data on the CPU: ribbons along polylines, warped coordinates, jagged lines and
 * particle quads. A ribbon builder checks the sizes, fills an upper and a lower edge in shared
 * work arrays, then has emitRibbon interleave them into the caller's spans. Those work arrays and
 * the global buffers have no lock, so two threads must not build at once. The builders return how
 * many vertices or quads they wrote, and 0 when a ribbon is refused.
 */
#include "render/vertex_strip_effects.h"

#include "foundation/fast_random.h"
#include "foundation/vector_util.h"
#include "platform/report.h"
#include "render/render_manager.h"
#include "render/texture_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include <glm/geometric.hpp>

namespace {

// Shared scratch space handed out by the getters below, with 3 position, 2 texture and 4 colour
// floats a vertex. The contents last only until the next writer.
std::array<float, kEffectBufferVertices * 3> positionBuffer{};
std::array<float, kEffectBufferVertices * 2> uvBuffer{};
std::array<float, kEffectBufferVertices * 4> colourBuffer{};

// The two edges of the ribbon being built.
struct ribbonEdges {
    std::array<float, kMaxRibbonPoints> upperX{}, upperY{}, lowerX{}, lowerY{};
};
// Each build overwrites the first n entries; those beyond are left from earlier, longer ribbons.
ribbonEdges ribbonWork;

glm::vec2 pointAt(const float* xs, const float* ys, int i) { return {xs[i], ys[i]}; }

// An inner point takes the direction between its two neighbours, an end point that of its only
// segment. For (0,0), (1,1), (2,0) the middle direction is (2,0), so its normal is vertical. A
// lone point gets a zero normal and stays where it is when offset.
glm::vec2 polylineNormal(const float* xs, const float* ys, int n, int i)
{
    if (n < 2)
        return {0.0f, 0.0f};
    glm::vec2 direction;
    if (i == 0)
        direction = pointAt(xs, ys, 1) - pointAt(xs, ys, 0);
    else if (i == n - 1)
        direction = pointAt(xs, ys, n - 1) - pointAt(xs, ys, n - 2);
    else
        direction = pointAt(xs, ys, i + 1) - pointAt(xs, ys, i - 1);
    return VectorUtil::perpVec2(VectorUtil::normalizeVec2(direction));
}

// Refuses, with a message, a ribbon the work arrays or the output cannot hold.
bool ribbonFits(const char* builder, int n, std::span<float> positions, int floatsPerVertex, std::span<float> uvs)
{
    // An empty polyline is not reported as an error; it just builds nothing.
    if (n < 1)
        return false;
    if (n > kMaxRibbonPoints) {
        tvk::report() << builder << " - ERROR! A ribbon takes at most " << kMaxRibbonPoints << " points, not "
                      << n << "; nothing built.";
        return false;
    }
    // Each point makes two vertices: 10 points at 3 floats need 60 position floats and 40 texture
    // floats. The point limit is tested first, which keeps these products small.
    if (positions.size() < std::size_t(2 * n * floatsPerVertex) || uvs.size() < std::size_t(4 * n)) {
        tvk::report() << builder << " - ERROR! The arrays hold fewer than the " << 2 * n
                      << " vertices of the ribbon; nothing built.";
        return false;
    }
    return true;
}

void mirrorUpperEdge(const float* xs, const float* ys, int n)
{
    // The input points act as centres, so both edges lie equally far from the line. The upper edge
    // must be filled before this runs.
    mirrorThrough(ribbonWork.upperX.data(), ribbonWork.upperY.data(), xs, ys, ribbonWork.lowerX.data(),
                  ribbonWork.lowerY.data(), n);
}

void widthTableUpperEdge(const float* xs, const float* ys, int n, const float* widths, bool straight)
{
    // Straight ribbons move points in y only and keep their x; the others follow the normals.
    if (straight)
        offsetVertically(xs, ys, ribbonWork.upperX.data(), ribbonWork.upperY.data(), n, widths, 1.0f);
    else
        offsetAlongNormalsScaled(xs, ys, ribbonWork.upperX.data(), ribbonWork.upperY.data(), n, widths, 1.0f);
}

// The work edges as vertex pairs (upper, lower) with their texture coordinates.
int emitRibbon(const float* xs, const float* ys, int n, float z, int floatsPerVertex,
               const ribbonTexturing& texturing, std::span<float> positions, std::span<float> uvs)
{
    const float total = texturing.byLength ? polylineLength(xs, ys, n) : 0.0f;
    float travelled = 0.0f;
    for (int j = 0; j < n; ++j) {
        if (j > 0)
            travelled += glm::length(pointAt(xs, ys, j) - pointAt(xs, ys, j - 1));
        float f = 0.0f;
        // The fraction runs from 0 to 1 along the ribbon. Points at x = 0, 1, 4 get 0, 0.25, 1 by
        // length but 0, 0.5, 1 by index. A single point or a zero length gives 0 instead of a
        // division by zero.
        if (texturing.byLength)
            f = total > 0.0f ? travelled / total : 0.0f;
        else if (n > 1)
            f = float(j) / float(n - 1);

        // Point j fills vertices 2j (upper) and 2j + 1 (lower), the alternating order a triangle
        // strip takes.
        float* upper = &positions[std::size_t(2 * j * floatsPerVertex)];
        float* lower = upper + floatsPerVertex;
        upper[0] = ribbonWork.upperX[std::size_t(j)];
        upper[1] = ribbonWork.upperY[std::size_t(j)];
        lower[0] = ribbonWork.lowerX[std::size_t(j)];
        lower[1] = ribbonWork.lowerY[std::size_t(j)];
        // With two floats a vertex, upper[2] is the same float as lower[0], so writing z would
        // destroy the lower x.
        if (floatsPerVertex == 3)
            upper[2] = lower[2] = z;

        float* uv = &uvs[std::size_t(4 * j)];
        // One texture axis follows the fraction and the other spans the ribbon's width, its end
        // value on the upper edge.
        if (texturing.alongU) {
            uv[0] = uv[2] = texturing.uStart + (texturing.uEnd - texturing.uStart) * f;
            uv[1] = texturing.vEnd;
            uv[3] = texturing.vStart;
        } else {
            uv[1] = uv[3] = texturing.vStart + (texturing.vEnd - texturing.vStart) * f;
            uv[0] = texturing.uEnd;
            uv[2] = texturing.uStart;
        }
    }
    return 2 * n;
}

} // namespace

std::span<float> getPositionBuffer() { return positionBuffer; }
std::span<float> getUVBuffer() { return uvBuffer; }
std::span<float> getColorBuffer() { return colourBuffer; }

std::span<float> fillColorBuffer(int n, float r, float g, float b, float a)
{
    // Colours beyond the buffer's capacity are dropped, and a negative n writes none. The returned
    // span is the whole buffer, not just the n colours set.
    const int count = std::min(n, kEffectBufferVertices);
    for (int i = 0; i < count; ++i) {
        float* colour = &colourBuffer[std::size_t(i) * 4];
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
        colour[3] = a;
    }
    return colourBuffer;
}

// Linear interpolation in a table that must ascend in x: between (0,0) and (10,5), x = 4 gives 2.
// An x outside the table, or a table with fewer than two entries, gives 0.
float interpolateTable(const std::vector<glm::vec2>& table, float x)
{
    for (std::size_t i = 1; i < table.size(); ++i) {
        const glm::vec2 low = table[i - 1], high = table[i];
        // The first matching segment wins. The equal-x case avoids a division by zero when two
        // entries share an x.
        if (low.x <= x && x <= high.x)
            return high.x == low.x ? low.y : low.y + (high.y - low.y) * (x - low.x) / (high.x - low.x);
    }
    return 0.0f;
}

// The output must not overlap the input: each normal reads the neighbouring points, and a point
// already moved would bend the next one.
void offsetAlongNormals(const float* xs, const float* ys, float* outX, float* outY, int n, float d)
{
    for (int i = 0; i < n; ++i) {
        const glm::vec2 p = pointAt(xs, ys, i) + d * polylineNormal(xs, ys, n, i);
        outX[i] = p.x;
        outY[i] = p.y;
    }
}

void offsetAlongNormalsScaled(const float* xs, const float* ys, float* outX, float* outY, int n,
                              const float* widths, float s)
{
    for (int i = 0; i < n; ++i) {
        // A negative s moves the points to the other side of the line, which is how the two-width
        // ribbon gets its lower edge.
        const glm::vec2 p = pointAt(xs, ys, i) + widths[i] * s * polylineNormal(xs, ys, n, i);
        outX[i] = p.x;
        outY[i] = p.y;
    }
}

void offsetVertically(const float* xs, const float* ys, float* outX, float* outY, int n, const float* widths,
                      float s)
{
    for (int i = 0; i < n; ++i) {
        outX[i] = xs[i];
        outY[i] = ys[i] + widths[i] * s;
    }
}

float polylineLength(const float* xs, const float* ys, int n)
{
    float length = 0.0f;
    for (int i = 1; i < n; ++i)
        length += glm::length(pointAt(xs, ys, i) - pointAt(xs, ys, i - 1));
    return length;
}

void mirrorThrough(const float* xs, const float* ys, const float* cx, const float* cy, float* outX, float* outY,
                   int n)
{
    for (int i = 0; i < n; ++i) {
        // The centre is the midpoint of input and output: centre 5 and point 7 give 3.
        outX[i] = 2.0f * cx[i] - xs[i];
        outY[i] = 2.0f * cy[i] - ys[i];
    }
}

int buildRibbon(const float* xs, const float* ys, int n, float d, const ribbonTexturing& texturing,
                std::span<float> positions, std::span<float> uvs)
{
    if (!ribbonFits("buildRibbon()", n, positions, 2, uvs))
        return 0;
    // d is the distance to one edge, so the finished ribbon is 2d wide.
    offsetAlongNormals(xs, ys, ribbonWork.upperX.data(), ribbonWork.upperY.data(), n, d);
    mirrorUpperEdge(xs, ys, n);
    return emitRibbon(xs, ys, n, 0.0f, 2, texturing, positions, uvs);
}

int buildRibbonFromWidths(const float* xs, const float* ys, int n, const float* widths, float z, bool straight,
                          const ribbonTexturing& texturing, std::span<float> positions, std::span<float> uvs)
{
    if (!ribbonFits("buildRibbonFromWidths()", n, positions, 3, uvs))
        return 0;
    // As with d above, each width is measured from the line to one edge and then mirrored.
    widthTableUpperEdge(xs, ys, n, widths, straight);
    mirrorUpperEdge(xs, ys, n);
    return emitRibbon(xs, ys, n, z, 3, texturing, positions, uvs);
}

int buildCurtainRibbon(const float* xs, const float* ys, int n, const float* widths, float z, bool straight,
                       float bottomY, const ribbonTexturing& texturing, std::span<float> positions,
                       std::span<float> uvs)
{
    if (!ribbonFits("buildCurtainRibbon()", n, positions, 3, uvs))
        return 0;
    widthTableUpperEdge(xs, ys, n, widths, straight);
    for (int i = 0; i < n; ++i) {
        // The lower vertex hangs straight below the upper one at a fixed height, so the widths
        // shape only the top.
        ribbonWork.lowerX[std::size_t(i)] = ribbonWork.upperX[std::size_t(i)];
        ribbonWork.lowerY[std::size_t(i)] = bottomY;
    }
    return emitRibbon(xs, ys, n, z, 3, texturing, positions, uvs);
}

int buildRibbonFromTwoWidths(const float* xs, const float* ys, int n, const float* upperWidths,
                             const float* lowerWidths, float z, const ribbonTexturing& texturing,
                             std::span<float> positions, std::span<float> uvs)
{
    if (!ribbonFits("buildRibbonFromTwoWidths()", n, positions, 3, uvs))
        return 0;
    // Both edges are offset from the line itself, without mirroring, so the ribbon may be wider on
    // one side.
    offsetAlongNormalsScaled(xs, ys, ribbonWork.upperX.data(), ribbonWork.upperY.data(), n, upperWidths, 1.0f);
    offsetAlongNormalsScaled(xs, ys, ribbonWork.lowerX.data(), ribbonWork.lowerY.data(), n, lowerWidths, -1.0f);
    return emitRibbon(xs, ys, n, z, 3, texturing, positions, uvs);
}

glm::vec2 setVertexStripFunctor::operator()(float x, float y) const { return {x - w / 2.0f, y - h / 2.0f}; }

glm::vec2 setWaveUVStripFunctor::operator()(float x, float y) const
{
    // Measured from the centre of the picture, so the phase there depends on time alone. At the
    // centre with t = 0 the shift is (0, ay), since sin 0 is 0 and cos 0 is 1.
    const float u = x / w - 0.5f, v = y / h - 0.5f;
    return {x / w + ax * std::sin(freqUU * u + freqVU * v + speedU * t),
            y / h + ay * std::cos(freqUV * u + freqVV * v + speedV * t)};
}

glm::vec2 setCircleWarpUVStripFunctor::operator()(float x, float y) const
{
    const glm::vec2 centred(x / w - 0.5f, y / h - 0.5f);
    const float r = glm::length(centred);
    // The angle depends on the distance from the centre: it is zero at r = 0.5 and has opposite
    // signs inside and outside that circle. With t * s = 1 the centre's angle is -1 and a corner's
    // about 0.41.
    return VectorUtil::rotateVec2(centred, t * s * (2.0f * r - 1.0f)) + glm::vec2(0.5f, 0.5f);
}

glm::vec2 setCircleWaveWarpUVStripFunctor::operator()(float x, float y) const
{
    const glm::vec2 uv(x / w, y / h);
    if (a <= 0.0f)
        return uv;
    const glm::vec2 n = VectorUtil::normalizeVec2(uv - glm::vec2(0.5f, 0.5f));
    // c is the horizontal part of the direction from the centre, and e adds to the time factor for
    // points with n.y below zero. For direction (1,0) the phase is k + 2 * v * t.
    const float c = n.x, e = n.y < 0.0f ? 1.0f : 0.0f;
    const float phi = k * c + (1.0f + c + e) * v * t;
    return uv + a * glm::vec2(std::sin(phi), std::cos(phi));
}

// Each level doubles the segments: maxDepth 3 turns the one segment into 8, which is 9 points. The
// previous streak is discarded.
void lightningStreakRender::build(const glm::vec2& a, const glm::vec2& b)
{
    streak.clear();
    streak.push_back(a);
    streak.push_back(b);
    subdivide(streak.begin(), 1);
}

void lightningStreakRender::subdivide(std::list<glm::vec2>::iterator from, int depth)
{
    if (depth > maxDepth)
        return;
    const glm::vec2 p = *from, q = *std::next(from);
    const glm::vec2 d = q - p;
    const int side = fastRandom(), along = fastRandom();
    // For non-negative random values t runs from 0.3 to 0.699, so the kink stays away from both
    // ends.
    const float t = float(along % 400 - 200) / 1000.0f + 0.5f;
    // d is not normalised, so the sideways shift is proportional to the segment's length and the
    // kinks shrink with depth.
    const glm::vec2 sideways = displacement * VectorUtil::perpVec2(d);
    const glm::vec2 middle = p + t * d + (side % 100 <= 50 ? sideways : -sideways);
    // Inserting into a list leaves other iterators valid. The recursion relies on this: after the
    // first half is refined, inserted still stands at the middle point with q right after it.
    const auto inserted = streak.insert(std::next(from), middle);
    subdivide(from, depth + 1);
    subdivide(inserted, depth + 1);
}

int lightningStreakRender::copyPoints(std::span<float> outX, std::span<float> outY) const
{
    std::size_t i = 0;
    for (const glm::vec2& p : streak) {
        // The shorter span sets the limit. Points past it are dropped without a message, and the
        // returned count shows how many were written.
        if (i >= outX.size() || i >= outY.size())
            break;
        outX[i] = p.x;
        outY[i] = p.y;
        ++i;
    }
    return int(i);
}

std::vector<glm::vec2> jaggedSubdivide(const std::vector<glm::vec2>& points, int maxDepth, int depth,
                                       float roughness)
{
    if (points.size() < 2)
        return points;
    std::vector<glm::vec2> result;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const glm::vec2 p = points[i - 1], q = points[i];
        glm::vec2 middle = VectorUtil::midPoint(p, q);
        // The middle moves only in y, by a share of the segment's length: length 10, roughness 0.5
        // and a draw of 40 raise it by 2.
        middle.y += float(randomIntRange(-100, 100)) / 100.0f * glm::length(q - p) * roughness;
        std::vector<glm::vec2> segment;
        // Starting from depth 0, maxDepth 2 splits each input segment into four. Even a maxDepth
        // of 0 splits once.
        if (depth + 1 < maxDepth) {
            segment = jaggedSubdivide({p, middle}, maxDepth, depth + 1, roughness);
            const std::vector<glm::vec2> second = jaggedSubdivide({middle, q}, maxDepth, depth + 1, roughness);
            // The second half begins with the middle point that ends the first, so its first entry
            // is skipped.
            segment.insert(segment.end(), second.begin() + 1, second.end());
        } else {
            segment = {p, middle, q};
        }
        // Neighbouring segments share a point too, so only the first one contributes its start.
        result.insert(result.end(), result.empty() ? segment.begin() : segment.begin() + 1, segment.end());
    }
    return result;
}

int batchParticleSprites(const std::vector<particleSpriteRecord>& particles, const spriteBatchSettings& settings,
                         spriteBatchOutput& output)
{
    // Two triangles per quad, sharing the diagonal between corners 1 and 2 in the corner order
    // used below.
    static const unsigned quadIndices[6] = {0, 1, 2, 1, 3, 2};
    int quads = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const particleSpriteRecord& particle = particles[i];
        const glm::vec2 half(particle.size * settings.scaleX / 2.0f, particle.size * settings.scaleY / 2.0f);
        if (settings.cullManager) {
            const glm::vec2 low = particle.position - half, high = particle.position + half;
            if (!settings.cullManager->isBoxVisible(b2Vec2(low.x, low.y), b2Vec2(high.x, high.y)))
                continue;
        }
        // Room is tested for one more whole quad, so a full buffer ends the batch without a
        // partial quad. Culled particles take no room.
        const std::size_t vertices = std::size_t(quads + 1) * 4;
        if (vertices > std::size_t(kEffectBufferVertices) || output.positions.size() < vertices * 3 ||
            output.uvs.size() < vertices * 2 || output.colours.size() < vertices * 4) {
            tvk::report() << "batchParticleSprites() - ERROR! No room for more than " << quads
                          << " particle quads; the rest are left out.";
            break;
        }
        // Recorded after the room test, so the indices added match the quads written, in the same
        // order. Earlier entries in the list are kept.
        if (settings.cullManager && output.visible)
            output.visible->push_back(int(i));

        glm::vec2 shift = particle.position;
        // Particles share the wave's frequency and offset, and phase sets them apart in time.
        if (settings.wobble)
            shift += settings.wobbleOffset * std::sin(settings.wobbleFrequency * settings.time + particle.phase);
        const float angle = VectorUtil::degToRad(particle.angleDegrees);
        const glm::vec2 corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {-half.x, half.y}, {half.x, half.y}};
        // Without a texture each quad spans the full 0 to 1 range.
        animatedTextureObject::frameRect frame{0.0f, 1.0f, 0.0f, 1.0f};
        if (settings.texture)
            frame = settings.texture->getFrameRect(particle.frameId);
        const float frameUVs[8] = {frame.u0, frame.v0, frame.u1, frame.v0, frame.u0, frame.v1, frame.u1, frame.v1};

        const std::size_t first = std::size_t(quads) * 4;
        for (std::size_t c = 0; c < 4; ++c) {
            // Rotation comes before the shift, so a particle turns about its own centre and not
            // about the world origin.
            const glm::vec2 p = VectorUtil::rotateVec2(corners[c], angle) + shift;
            float* position = &output.positions[(first + c) * 3];
            position[0] = p.x;
            position[1] = p.y;
            position[2] = 0.0f;
            output.uvs[(first + c) * 2] = frameUVs[c * 2];
            output.uvs[(first + c) * 2 + 1] = frameUVs[c * 2 + 1];
            float* colour = &output.colours[(first + c) * 4];
            // Colour is premultiplied by opacity: opacity 0.5 with tint 0.8 stores 0.4.
            for (int k = 0; k < 3; ++k)
                colour[k] = particle.opacity * settings.tint[k];
            colour[3] = particle.opacity;
        }
        // Indices count from the start of the output arrays and are appended: the third quad adds
        // 8, 9, 10, 9, 11, 10.
        if (output.indices)
            for (unsigned index : quadIndices)
                output.indices->push_back(unsigned(first) + index);
        ++quads;
    }
    return quads;
}
