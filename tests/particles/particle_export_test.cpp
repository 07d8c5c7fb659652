/*
 * Follows recorded particles from a cache to export data, through merging and packing, and back
 * through a reader built on msgpack itself. Snapshots are grouped by frame and region; the export
 * turns each into an entry with its points, angle, sprite, size and colour. Small hand-made caches
 * pin down the rules, exact bytes pin down the packed form, and a real two-solver run checks that
 * the cache file and the packed bytes lose nothing but z. The reader depends on taking values in
 * the order they were written.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include "particle_graph_fixture.h"

namespace fs = std::filesystem;
using namespace particletest;
using namespace ParticleEngine;

namespace {

// Fixed values except for region, x and trail, so a test can tell entries apart by x and work out
// the colour by hand.
ParticleSnapshot exportSnapshot(int32_t region, float x, std::vector<glm::vec2> trail = {})
{
    ParticleSnapshot s;
    s.position = glm::vec3(x, -2.0f, 0.0f);
    s.angle = 0.5f;
    s.spriteImage = 3;
    s.color = glm::vec4(0.8f, 1.6f, 0.2f, 1.0f);
    s.size = glm::vec2(2.0f, 3.0f);
    s.regionIdx = region;
    s.alpha = 0.75f;
    // Has to come before the move on the next line, which takes the points out of the argument.
    s.hasTrail = !trail.empty();
    s.trail = std::move(trail);
    return s;
}

// The particles file read back by msgpack's own reader into export data (points with z = 0).
std::vector<ParticleExportData> unpackParticles(const std::vector<unsigned char>& bytes)
{
    // The handle owns the unpacked values and root refers into it, so it must live until the last
    // value is read.
    const msgpack::object_handle handle =
        msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const msgpack::object& root = handle.get();
    EXPECT_EQ(root.type, msgpack::type::ARRAY);
    uint32_t at = 0;
    // The file is one flat array with counts in front of the repeated parts. Each call moves on by
    // one value, so a read left out or out of order shifts everything after it.
    auto next = [&]() -> const msgpack::object& { return root.via.array.ptr[at++]; };
    // Checks the stored type of each number as well, since reading as float alone would also
    // accept a whole value packed as an integer.
    auto floats = [&](const msgpack::object& o) {
        std::vector<float> values;
        EXPECT_EQ(o.type, msgpack::type::ARRAY);
        for (uint32_t k = 0; k < o.via.array.size; ++k) {
            EXPECT_EQ(o.via.array.ptr[k].type, msgpack::type::FLOAT32);
            values.push_back(o.via.array.ptr[k].as<float>());
        }
        return values;
    };
    EXPECT_EQ(next().as<int>(), 0);
    EXPECT_EQ(next().as<int>(), 1);
    std::vector<ParticleExportData> out(next().as<std::size_t>());
    // A piece is its name and frame count; a frame is its region count; a region is its id and
    // entry count. An entry then takes five values: points, angle, sprite, size and colour.
    for (ParticleExportData& d : out) {
        d.name = next().as<std::string>();
        d.frames.resize(next().as<std::size_t>());
        for (auto& frame : d.frames) {
            const int regions = next().as<int>();
            for (int r = 0; r < regions; ++r) {
                std::vector<ParticleExportEntry>& entries = frame[next().as<int32_t>()];
                entries.resize(next().as<std::size_t>());
                for (ParticleExportEntry& e : entries) {
                    // Points are stored as x, y, x, y in one list. The bound k + 1 stops before a
                    // lone last value.
                    const std::vector<float> xy = floats(next());
                    for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
                        e.points.emplace_back(xy[k], xy[k + 1], 0.0f);
                    const msgpack::object& angle = next();
                    EXPECT_EQ(angle.type, msgpack::type::FLOAT32);
                    e.angle = angle.as<float>();
                    e.spriteImage = next().as<int32_t>();
                    // The two declarators are initialised in order, so size is read before colour,
                    // as in the file.
                    const std::vector<float> size = floats(next()), color = floats(next());
                    e.size = {size.at(0), size.at(1)};
                    e.color = {color.at(0), color.at(1), color.at(2), color.at(3)};
                }
            }
        }
    }
    // Catches values left over at the end, which the counts alone would not reveal.
    EXPECT_EQ(at, root.via.array.size) << "every value read";
    return out;
}

} // namespace

// Frames 0 to 3 are recorded but 3 is given as the end, so its particle at x = 7 must not appear.
TEST(ParticleExport, FramesExportWithTheirTrailsAndColoursTimesAlpha)
{
    ParticleCache cache;
    cache.frames[0][1] = {exportSnapshot(1, 1.0f, {{5, 6}}),
                          exportSnapshot(1, 2.0f, {{1, 1}, {2, 2}, {3, 3}})};
    cache.frames[0][2] = {exportSnapshot(2, 9.0f)};
    cache.frames[1][1] = {exportSnapshot(1, 4.0f)};
    // Naming the frame creates it empty: it counts as recorded with no particles, unlike frame 4
    // below, which is absent.
    cache.frames[2];
    cache.frames[3][1] = {exportSnapshot(1, 7.0f)};

    ParticleExportData out;
    ASSERT_TRUE(cache.buildExportData(0, 3, "walk", out));
    EXPECT_EQ(out.name, "walk");
    ASSERT_EQ(out.frames.size(), 3u) << "the end frame is not exported";
    EXPECT_EQ(out.frames[1].count(2), 0u) << "no particle of region 2 lives in frame 1";
    EXPECT_TRUE(out.frames[2].empty());
    const std::vector<ParticleExportEntry>& first = out.frames[0].at(1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].points, std::vector<glm::vec3>{glm::vec3(1, -2, 0)})
        << "a one-point trail is left out";
    // The particle's own position leads and the trail points follow in their order, with z set to
    // 0.
    EXPECT_EQ(first[1].points, (std::vector<glm::vec3>{{2, -2, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}));
    // Each channel is multiplied by the particle's alpha of 0.75: 0.8 becomes 0.6, 1.6 becomes
    // 1.2, 0.2 becomes 0.15, and the colour's own alpha of 1 becomes 0.75.
    EXPECT_EQ(first[0].color, glm::vec4(0.6f, 1.2f, 0.15f, 0.75f)) << "above 1 stays above 1";
    EXPECT_EQ(first[0].size, glm::vec2(2, 3));
    EXPECT_EQ(first[0].angle, 0.5f);
    EXPECT_EQ(first[0].spriteImage, 3);

    // The frames left in out by the first export are not added to; otherwise six would be counted
    // here.
    EXPECT_FALSE(cache.buildExportData(2, 6, "walk", out)) << "frame 4 was not recorded";
    EXPECT_EQ(out.frames.size(), 3u) << "frames 2, 3 and the empty one for 4";
}

// Frames are joined by index, and inside a region the entries of earlier pieces come before those
// of later ones.
TEST(ParticleExport, MergedSolversShareFramesRegionByRegion)
{
    // The outer list is frames and the inner one (region, x) pairs; x is the single point's
    // coordinate and serves as the entry's mark.
    auto piece = [](std::vector<std::vector<std::pair<int32_t, float>>> frames) {
        ParticleExportData d;
        d.name = "clip";
        for (const auto& particles : frames) {
            auto& frame = d.frames.emplace_back();
            for (const auto& [region, x] : particles) {
                ParticleExportEntry e;
                e.points = {{x, 0, 0}};
                frame[region].push_back(e);
            }
        }
        return d;
    };
    const ParticleExportData a = piece({{{1, 1.0f}}, {{1, 2.0f}}});
    const ParticleExportData b = piece({{{2, 10.0f}, {1, 11.0f}}, {}, {{2, 30.0f}}});
    const ParticleExportData merged = ParticleCache::mergeFramesEngineExportData({a, b});
    EXPECT_EQ(merged.name, "clip");
    ASSERT_EQ(merged.frames.size(), 3u) << "the longer piece's last frame is kept";
    ASSERT_EQ(merged.frames[0].at(1).size(), 2u);
    EXPECT_EQ(merged.frames[0].at(1)[0].points[0].x, 1.0f) << "the first piece's first";
    EXPECT_EQ(merged.frames[0].at(1)[1].points[0].x, 11.0f);
    EXPECT_EQ(merged.frames[0].at(2)[0].points[0].x, 10.0f);
    EXPECT_EQ(merged.frames[1].count(2), 0u);
    EXPECT_EQ(merged.frames[2].at(2)[0].points[0].x, 30.0f);
    // One piece alone must come through unchanged.
    EXPECT_EQ(ParticleCache::mergeFramesEngineExportData({a}), a);
}

// Compares bytes as well as values, because a reader accepts a longer encoding of the same number
// without complaint.
TEST(ParticleExport, PackingWritesPlainMsgpackValuesInTheirSmallestForms)
{
    ParticleExportData tiny;
    tiny.name = "a";
    tiny.frames.emplace_back();
    // 0x96 opens an array of six values: 0, 1, one piece, the one-letter name, one frame and its
    // region count of 0.
    EXPECT_EQ(ParticleCache::packAllFramesEngineExportData({tiny}, 1),
              (std::vector<unsigned char>{0x96, 0x00, 0x01, 0x01, 0xa1, 'a', 0x01, 0x00}));

    // Integers shrink to their value: a negative region, a sprite id that needs 32 bits.
    ParticleExportData d;
    // Forty letters exceed the 31 that a fixstr can hold, so the name needs the str 8 form with
    // its own length byte.
    d.name = std::string(40, 'n');
    ParticleExportEntry e;
    e.points = {{1.5f, -2.0f, 9.0f}, {3.0f, 4.0f, 0.0f}};
    e.spriteImage = 70000;
    e.size = {1, 2}; // whole values stay floats
    e.color = {0.25f, 0.5f, 0.75f, 1.25f};
    d.frames.emplace_back()[-5] = {e};
    const std::vector<unsigned char> bytes = ParticleCache::packAllFramesEngineExportData({d}, 1);
    // The 13 values are three in front, the name, the frame count, the region count, the region
    // id, the entry count and the entry's five.
    const std::vector<unsigned char> header = {0x9d, 0x00, 0x01, 0x01, 0xd9, 40};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << "13 values, a str 8 name";
    // region -5, one entry, then the points' x and y without z.
    const std::vector<unsigned char> entryStart = {0xfb, 0x01, 0x94, 0xca, 0x3f, 0xc0, 0x00, 0x00};
    // Skips the 6 header bytes, the 40 letters, and one byte each for the frame and region counts.
    // There 0xfb is -5, 0x94 opens a list of four, and 0xca starts the float 1.5.
    EXPECT_TRUE(std::equal(entryStart.begin(), entryStart.end(), bytes.begin() + 6 + 40 + 2));
    const std::vector<ParticleExportData> back = unpackParticles(bytes);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].frames[0].at(-5)[0].spriteImage, 70000);
    EXPECT_EQ(back[0].frames[0].at(-5)[0].points[0], glm::vec3(1.5f, -2.0f, 0.0f));
}

// The solvers use regions 4 and 7, so their particles stay apart after merging. The first also
// records trails, which covers entries with more than one point.
TEST(ParticleExport, ARunsCacheFileAndPackedExportReadBackEqual)
{
    ParticlesManager mgr;
    auto solver = add<ParticlesSolver>(mgr);
    auto source = add<RadialSource>(mgr);
    ASSERT_TRUE(list(*solver, "Source", source));
    source->stored.spawnNum = 3;
    source->stored.regionIdx = 4;
    source->stored.useTrail = true;
    solver->getShaderNode().stored.hasTrail = true;
    solver->particlesMaxTrailNum = 4;
    auto other = add<ParticlesSolver>(mgr);
    auto otherSource = add<RadialSource>(mgr);
    ASSERT_TRUE(list(*other, "Source", otherSource));
    otherSource->stored.regionIdx = 7;
    ASSERT_TRUE(mgr.runSolvers(0, 12, std::vector<std::vector<float>>(13), nullptr).ok);

    // Both solvers write to this one path in turn; each file is read back before the next replaces
    // it.
    const std::string path = (fs::temp_directory_path() / "tvk_export_run.pcache").string();
    std::vector<ParticleExportData> pieces;
    for (const auto& s : {solver, other}) {
        ParticleExportData recorded, loaded;
        ASSERT_TRUE(s->getParticleCache().buildExportData(0, 12, "run", recorded));
        ASSERT_TRUE(s->getParticleCache().writeCacheFile(path));
        // A solver outside the manager that has run nothing, so its frames can come only from the
        // file.
        ParticlesSolver fresh;
        ASSERT_TRUE(fresh.getParticleCache().loadCachedFrames(path));
        ASSERT_TRUE(fresh.getParticleCache().buildExportData(0, 12, "run", loaded));
        EXPECT_EQ(loaded, recorded);
        pieces.push_back(loaded);
    }
    fs::remove(path);
    ASSERT_GT(pieces[0].frames[11].at(4).size(), 10u);
    EXPECT_GT(pieces[0].frames[11].at(4)[0].points.size(), 1u) << "with its trail";
    const ParticleExportData merged = ParticleCache::mergeFramesEngineExportData(pieces);

    // The file keeps x and y only.
    auto flat = [](ParticleExportData d) {
        for (auto& frame : d.frames)
            for (auto& [region, entries] : frame)
                for (ParticleExportEntry& e : entries)
                    for (glm::vec3& p : e.points)
                        p.z = 0.0f;
        return d;
    };
    // Two pieces are packed, so the second reads back right only if the first was taken to its
    // exact end.
    const std::vector<ParticleExportData> back =
        unpackParticles(ParticleCache::packAllFramesEngineExportData({merged, pieces[1]}, 1));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], flat(merged));
    EXPECT_EQ(back[1], flat(pieces[1]));
}
