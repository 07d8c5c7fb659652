/*
 * Stores particle frames in a cache file and reads them back, and checks how a manager numbers,
 * names and sorts the objects added to it. A cache maps frame number to region to snapshots; a
 * load that is refused leaves that map as it was. The byte offsets used to damage a file rest on
 * the layout that the size check in the round trip pins down.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "particles/char_embed_pos.h"
#include "particles/particle_cache.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

namespace fs = std::filesystem;
using ParticleEngine::ParticleCache;
using ParticleEngine::ParticleSnapshot;

namespace {

std::string tempPath(const std::string& name)
{
    return (fs::temp_directory_path() / name).string();
}

// Region, x and trail are what differs between snapshots, so the tests tell particles apart by x.
ParticleSnapshot snapshot(int32_t region, float x, std::vector<glm::vec2> trail = {})
{
    ParticleSnapshot s;
    s.position = glm::vec3(x, 2.0f, 0.0f);
    s.velocity = glm::vec3(-1.0f, 0.5f, 0.0f);
    s.angle = 0.25f;
    s.angularVelocity = 3.0f;
    s.spriteImage = 4;
    s.color = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    s.size = glm::vec2(5.0f, 6.0f);
    s.regionIdx = region;
    s.alpha = 0.5f;
    s.uvRect = glm::vec4(0.0f, 0.25f, 0.5f, 1.0f);
    s.hasTrail = !trail.empty();
    s.trail = std::move(trail);
    return s;
}

} // namespace

TEST(ParticleCache, CacheFileRoundTrip)
{
    ParticleCache cache;
    cache.openFrame(3);
    cache.frames[3][2].push_back(snapshot(2, 1.0f));
    const std::string one = tempPath("tvk_one_particle.pcache");
    ASSERT_TRUE(cache.writeCacheFile(one));
    // The file starts with an identifier and a frame count, four bytes each, and a frame adds 8
    // bytes. A particle takes 85 bytes of fixed fields and a four-byte trail count, which is 0
    // here.
    EXPECT_EQ(std::streamoff(getFileSize(one)), 105) << "8 + 8 + 89 bytes";

    cache.frames[3][1].push_back(snapshot(1, 7.0f, {{1, 2}, {3, 4}}));
    cache.openFrame(9);
    EXPECT_EQ(cache.countFrameParticles(3), 2);
    EXPECT_EQ(cache.countFrameParticles(9), 0);
    EXPECT_EQ(cache.countFrameParticles(50), 0);
    const std::string path = tempPath("tvk_particles.pcache");
    ASSERT_TRUE(cache.writeCacheFile(path));

    ParticleCache back;
    ASSERT_TRUE(back.loadCachedFrames(path));
    // Checked before the lookups below, because operator[] adds an entry for a frame or region
    // that is missing.
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_TRUE(back.frames[9].empty()) << "a frame without particles has no regions";
    ASSERT_EQ(back.frames[3][1].size(), 1u);
    const ParticleSnapshot& s = back.frames[3][1][0];
    EXPECT_EQ(s.position, glm::vec3(7.0f, 2.0f, 0.0f));
    EXPECT_EQ(s.color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(s.uvRect, glm::vec4(0.0f, 0.25f, 0.5f, 1.0f));
    EXPECT_EQ(s.spriteImage, 4);
    EXPECT_TRUE(s.hasTrail);
    EXPECT_EQ(s.trail, (std::vector<glm::vec2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(back.frames[3][2][0].position.x, 1.0f);
    fs::remove(one);
    fs::remove(path);
}

TEST(ParticleCache, DamagedFilesKeepTheFrames)
{
    ParticleCache cache;
    cache.frames[1][0].push_back(snapshot(0, 1.0f));
    const std::string path = tempPath("tvk_damaged.pcache");
    ASSERT_TRUE(cache.writeCacheFile(path));
    std::vector<unsigned char> good = tvk::test::fileVector(path);

    ParticleCache holder;
    holder.frames[5][0].push_back(snapshot(0, 9.0f));
    // The intact bytes stay in good, since each call overwrites the file. A failed ASSERT inside
    // the lambda leaves the lambda only; the test goes on with the next case.
    auto expectRefused = [&](std::vector<unsigned char> bytes, const std::string& what) {
        writeVectorToFile(bytes, path);
        tvk::test::captureReports();
        EXPECT_FALSE(holder.loadCachedFrames(path)) << what;
        tvk::test::takeReports();
        ASSERT_EQ(holder.frames.size(), 1u) << what;
        EXPECT_EQ(holder.frames[5][0][0].position.x, 9.0f) << what;
    };
    std::vector<unsigned char> otherId = good;
    otherId[0] = 1;
    expectRefused(otherId, "another identifier");
    std::vector<unsigned char> cut = good;
    // The file ends with the particle's trail count, so taking three bytes away leaves one byte of
    // it.
    cut.resize(cut.size() - 3);
    expectRefused(cut, "cut short");
    // Huge counts must be refused before anything is allocated for them.
    std::vector<unsigned char> hugeFrames = good;
    // Low byte first, bytes 4 to 7 now read 0x7fffffff, or 2147483647 frames.
    hugeFrames[4] = hugeFrames[5] = hugeFrames[6] = 0xff;
    hugeFrames[7] = 0x7f;
    expectRefused(hugeFrames, "frame count");
    std::vector<unsigned char> hugeTrail = good;
    // 8 bytes of file header, 8 of frame header and 85 of fields lead to the trail count; + 3 is
    // its high byte, making 0x7f000000 points.
    hugeTrail[16 + 85 + 3] = 0x7f;
    expectRefused(hugeTrail, "trail count");
    EXPECT_FALSE(holder.loadCachedFrames(tempPath("tvk_no_such.pcache")));
    fs::remove(path);
}

TEST(ParticlesManager, ObjectsIdsNamesAndTypedViews)
{
    ParticleEngine::ParticlesManager mgr;
    auto solver = std::make_shared<ParticleEngine::ParticlesSolver>();
    auto embed = std::make_shared<ParticleEngine::CharEmbedPos>();
    auto plain = std::make_shared<dataFlow::Object>();
    mgr.addObject(solver);
    mgr.addObject(embed);
    mgr.addObject(plain);
    EXPECT_EQ(solver->m_objName, "Default");
    EXPECT_EQ(embed->m_objName, "Node0");
    EXPECT_EQ(plain->m_objName, "Node1");
    EXPECT_EQ(plain->m_obj_id, 3);
    auto late = std::make_shared<dataFlow::Object>();
    late->m_obj_id = 7;
    late->m_objName = "mine";
    mgr.addObject(late);
    // The id it came with is not kept: 7 becomes 8, past both 7 and the ids 1 to 3 in use. A name
    // that is already set stays.
    EXPECT_EQ(late->m_obj_id, 8);
    EXPECT_EQ(late->m_objName, "mine");

    EXPECT_EQ(mgr.findObjectById(1), solver);
    EXPECT_EQ(mgr.findObjectById(4), nullptr);
    EXPECT_EQ(mgr.findObjectByName("Node0"), embed);
    ASSERT_EQ(mgr.getSolvers().size(), 1u);
    EXPECT_EQ(mgr.getSolvers()[0], solver);
    ASSERT_EQ(mgr.getCharEmbedPosObjects().size(), 1u);
    EXPECT_EQ(mgr.getCharEmbedPosObjects()[0], embed);
    EXPECT_EQ(solver->getParticleCache().solver, solver.get());
}
