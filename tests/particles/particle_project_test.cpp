/*
 * Runs particle graphs inside the wider engine state: one on a posed character, the others through
 * saving and restoring a project. The first wires an embedded point to a source and compares the
 * births with the bone motion worked out separately. The project tests write a small project file
 * by hand, restore it, and look at the graph the engine state then holds. That manager is shared
 * through the engine state, so the tests reach it there and not through a local one.
 */
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "document/project_fixture.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "particle_graph_fixture.h"
#include "particles/char_embed_pos.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "state/posed_character_fixture.h"
#include "support/report_capture.h"

using namespace particletest;
using namespace ParticleEngine;
namespace engine_state = tvk::engine_state;

// With no radius and no speed a particle stays where it is born. The newest one in frame f
// therefore marks where the embedded point was at that frame.
TEST(PosedCharacterParticles, ASourceOnAnEmbeddedPointFollowsThePosedCharacter)
{
    posedtest::twoRegionCharacter rig;
    auto character = std::make_unique<posedCharacterMesh>();
    rig.bind(*character);
    rig.animate(*character);
    rig.bake(*character);
    engine_state::setRenderPoseEntity(character.get());

    // The point node must sit in the engine state's own manager, since the refresh below is given
    // no graph to work on.
    ParticlesManager& mgr = *engine_state::getParticlesManager();
    auto solver = add<ParticlesSolver>(mgr);
    auto source = add<RadialSource>(mgr);
    auto point = add<CharEmbedPos>(mgr);
    list(*solver, "Source", source);
    source->emission.radius = 0.0f;
    source->emission.velStart = source->emission.velEnd = 0.0f;
    source->stored.spawnNum = 1;
    // The arm's outer corner (22, -4): the second corner of its first triangle.
    point->embedTri = 2;
    // Full weight on the second corner puts the point exactly there, so its expected path is that
    // of a single vertex.
    point->baryCentricCoords = {0.0f, 1.0f, 0.0f};
    for (const char* axis : {".X", ".Y", ".Z"})
        ASSERT_TRUE(wire(*point, std::string("OutputPoint") + axis, *source, std::string("Position") + axis));

    // Done after the triangle and weights are set and before the run, so the run works with
    // positions that match them.
    engine_state::refreshParticleEmbedPositions();
    const int last = posedtest::twoRegionCharacter::kLastFrame;
    ASSERT_TRUE(mgr.runSolvers(0, last, character->getGhostFramePoints(0, last), nullptr).ok);
    for (int f = 0; f < last; ++f) {
        const auto& frame = solver->getParticleCache().frames.at(f).at(0);
        ASSERT_EQ(frame.size(), std::size_t(f + 1)) << "one more each frame, none moving";
        // Carries the rest position (22, -4) through the baked bones without touching the particle
        // graph, which makes it an independent expected value.
        const glm::vec2 corner = posedtest::carried(*rig.arm, *character->getBoneCacheManager(), float(f), {22, -4});
        EXPECT_NEAR(frame.back().position.x, corner.x, 1e-3f) << f;
        EXPECT_NEAR(frame.back().position.y, corner.y, 1e-3f) << f;
    }
    // Without this, an arm that never moved would satisfy the comparisons above.
    EXPECT_GT(glm::distance(glm::vec2(solver->getParticleCache().frames.at(9).at(0).back().position),
                            glm::vec2(22, -4)),
              5.0f)
        << "the arm has turned";
    // The character is owned by this test and ends with it, so the engine state must let go of its
    // pointer first.
    engine_state::setRenderPoseEntity(nullptr);
}

namespace {

// Gives each test a project folder known to the engine state, and a way to put any graph text into
// a project, even one that no manager would save.
class ParticleProject : public tvk::test::ProjectFolder {
protected:
    void SetUp() override
    {
        // The base runs first because the project path is taken from its folder.
        ProjectFolder::SetUp();
        engine_state::setProjectPath(dir.string());
    }

    // A one-clip project file whose "walk" clip holds the graph section given.
    void writeProject(const std::string& graphSection)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on return. The section is pasted in as it stands and must be a JSON value.
        std::ofstream(path("character.csf"))
            << R"({"AnimClips":{"anim_clips":[{"name":"walk","start_time":0,"end_time":5}]},)"
            << R"("ParticlesManager.walk":)" << graphSection << "}";
    }
};

} // namespace

// The same section text is compared after the restore and again after a save and a second read, so
// a change in either direction is caught.
TEST_F(ParticleProject, TheGraphSavesWithTheProjectAndReadsBackEqual)
{
    ParticlesManager graph;
    // The name matches the "ParticlesManager.walk" key and the clip, which is how the project ties
    // a graph to its clip.
    graph.setManagerName("walk");
    auto solver = add<ParticlesSolver>(graph);
    auto source = add<RadialSource>(graph);
    auto gravity = add<GravityField>(graph);
    list(*solver, "Source", source);
    list(*solver, "Fields", gravity);
    source->stored.spawnNum = 4;
    const std::string saved = sectionOf(graph);
    writeProject(saved);

    std::string clip = "walk";
    ASSERT_TRUE(engine_state::restoreProject(path("character.csf"), clip));
    EXPECT_EQ(sectionOf(*engine_state::getParticlesManager()), saved);
    ASSERT_TRUE(engine_state::saveCharacterData(path("again.csf"), "None", false));
    rapidjson::Document again = parse(path("again.csf"));
    ASSERT_TRUE(again.HasMember("ParticlesManager.walk"));
    ParticlesManager reread;
    reread.setManagerName("walk");
    // The member is a parsed value while readSection takes text, so it is written out again first.
    ASSERT_EQ(readSection(reread, [&] {
                  rapidjson::StringBuffer buffer;
                  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                  again["ParticlesManager.walk"].Accept(writer);
                  return std::string(buffer.GetString());
              }()),
              "");
    EXPECT_EQ(sectionOf(reread), saved);
}

TEST_F(ParticleProject, AProjectWhoseGraphHasALoopIsRefusedWithAMessage)
{
    // The solver, id 1, lists the source, id 2, and the source's SpawnNum is wired to the solver's
    // ParticlesMaxNum. Each would need the other evaluated first.
    writeProject(R"({"m_Objects":[{"m_obj_id":1,"m_objType":"PARTICLES_SOLVER","m_objName":"s","m_properties":[
        {"propertyType":"OBJECT_NODE","m_name":"Source","m_objsData":[2]}]},
        {"m_obj_id":2,"m_objType":"RADIAL_SOURCE","m_objName":"r","m_properties":[{"m_connections":
        [{"m_prop_name":"ParticlesMaxNum","m_obj_id":1}],"propertyType":"INT","m_name":"SpawnNum","intVal":1}]}]})");
    // Stands for the graph the user has open; the last check compares the pointer, so a reloaded
    // lookalike would not pass.
    auto open = add<RadialSource>(*engine_state::getParticlesManager());
    std::string clip = "walk";
    tvk::test::captureReports();
    EXPECT_FALSE(engine_state::restoreProject(path("character.csf"), clip));
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(out.find("closes a loop"), std::string::npos) << out;
    ASSERT_EQ(engine_state::getParticlesManager()->getObjects().size(), 1u) << "the open graph stays";
    EXPECT_EQ(engine_state::getParticlesManager()->getObjects()[0], open);
}
