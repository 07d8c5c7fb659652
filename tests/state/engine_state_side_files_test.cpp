/*
 * Checks the files the engine state keeps beside a project: particle caches with their meta file,
 * composite clips and the anchor holder. Each test fills the state, saves or loads through the
 * state's functions and then compares the JSON or bytes on disk with what is in memory. The
 * fixture gives every test its own folder and the same two clips, and the active clip decides
 * which cache entry a save or load touches. Damaged input has to be reported while the files and
 * the data already in memory stay as they were. The last test covers the link between embedded
 * particle points and the posed character.
 */
#include <memory>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/list_test_support.h"
#include "model/mesh_anim_clip.h"
#include "particles/char_embed_pos.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "state/posed_character_fixture.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

namespace engine_state = tvk::engine_state;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A project folder of its own, with the clips "walk" (20 to 80) and "run".
class SideFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_state::setProjectPath(folder.path.string());
        engine_state::setGlobalTimeRange(0, 280);
        engine_state::resetAnimClips();
        // Replaces the whole list, so the "default" clip left by the reset is gone and only these
        // two names count as known clips.
        engine_state::getAnimClips() = {meshAnimClip("walk", 20, 80), meshAnimClip("run", 0, 40)};
        // Activating a clip also applies its range, here 20 to 80, which is one reason TearDown
        // sets the global range back.
        engine_state::setActiveClipByName("walk");
        engine_state::releaseParticlesManager();
        engine_state::getCompositeClipMap().clear();
    }
    void TearDown() override
    {
        engine_state::releaseParticlesManager();
        engine_state::getCompositeClipMap().clear();
        // The range goes back before the clips are reset, because the new "default" clip takes its
        // times from the global range.
        engine_state::setGlobalTimeRange(0, 280);
        engine_state::resetAnimClips();
        engine_state::setProjectPath("");
    }

    std::string file(const std::string& name) const { return folder.file(name); }

    // Adds a solver to the current particles manager, with one open frame so that its cache has
    // something to save. The caller shares ownership, so the solver outlives a release of the
    // manager.
    std::shared_ptr<ParticleEngine::ParticlesSolver> addSolver()
    {
        auto solver = std::make_shared<ParticleEngine::ParticlesSolver>();
        engine_state::getParticlesManager()->addObject(solver);
        solver->getParticleCache().openFrame(3);
        return solver;
    }

    // Parses the meta file anew on each call, so a check sees what the latest save wrote.
    nlohmann::json meta() const
    {
        return nlohmann::json::parse(tvk::test::fileBytes(engine_state::getParticlesMetaPath()));
    }

    listtest::tempFolder folder;
};

TEST_F(SideFilesTest, CacheFilesKeepTheirNamesAndNeverShareOne)
{
    // The meta file exists before the first save and holds a member unknown to the cache code, to
    // show that a save edits the file and does not replace it.
    writeStringToFile(engine_state::getParticlesMetaPath(), R"({"keep": true})");
    auto solver = addSolver();
    const std::string id = std::to_string(solver->m_obj_id);
    const std::string first = "particles_cache_" + id + ".0.pcache";

    engine_state::saveParticlesCache();
    // Saving the same clip again must reuse number 0. If it took a new number, the name checked
    // below would end in .1.
    engine_state::saveParticlesCache();
    EXPECT_EQ(meta()["ParticlesCache"]["walk"]["Files"][id], first);
    EXPECT_TRUE(meta()["keep"]) << "other members of the meta file stay";
    EXPECT_TRUE(fileExists(file(first)));

    engine_state::setActiveClipByName("run");
    // Same solver, other clip: number 0 belongs to "walk", so "run" gets number 1 and the first
    // file is not overwritten.
    engine_state::saveParticlesCache();
    const std::string second = "particles_cache_" + id + ".1.pcache";
    EXPECT_EQ(meta()["ParticlesCache"]["run"]["Files"][id], second);
    EXPECT_TRUE(fileExists(file(first)));
    EXPECT_TRUE(fileExists(file(second)));

    // A solver taken out of the graph loses its entry and file for the active clip only.
    engine_state::releaseParticlesManager();
    // The test still holds the solver, but the new manager does not know it, and that is what
    // counts. The active clip is "run", so file .1 goes and the "walk" file .0 stays.
    engine_state::saveParticlesCache();
    EXPECT_TRUE(meta()["ParticlesCache"]["run"]["Files"].empty());
    EXPECT_FALSE(fileExists(file(second)));
    EXPECT_TRUE(fileExists(file(first)));
}

TEST_F(SideFilesTest, CachesLoadBackIntoTheirSolvers)
{
    auto solver = addSolver();
    engine_state::saveParticlesCache();
    // Empties the cache in memory, so frame 3 can only come back from the file.
    solver->getParticleCache().frames.clear();

    engine_state::loadParticlesCache();
    EXPECT_EQ(solver->getParticleCache().frames.count(3), 1u);
}

TEST_F(SideFilesTest, ListedNamesOutsideTheCacheFormAreNeitherDeletedNorRead)
{
    auto solver = addSolver();
    const std::string id = std::to_string(solver->m_obj_id);
    const std::string victim = file("precious.txt");
    writeStringToFile(victim, "keep me");
    // The solver's own id is mapped to a name that climbs out of its folder and lacks the cache
    // form, and "x" is mapped to a number where a name belongs.
    writeStringToFile(engine_state::getParticlesMetaPath(), R"({"ParticlesCache": {"walk": {"Files": {")" + id +
                                                      R"(": "../precious.txt", "x": 3}}}})");

    engine_state::loadParticlesCache();
    // The load covers reading and the save covers deleting, since a save removes files whose
    // entries it drops. Afterwards the solver has a regular name, starting again at number 0.
    engine_state::saveParticlesCache();
    EXPECT_EQ(tvk::test::fileBytes(victim), "keep me");
    EXPECT_EQ(meta()["ParticlesCache"]["walk"]["Files"][id], "particles_cache_" + id + ".0.pcache");
}

TEST_F(SideFilesTest, CompositeClipsRoundTripClampedIntoTheirClips)
{
    // The values are clip, start, end and order. The first part reaches beyond "walk", the second
    // names a clip that does not exist, and the third fits inside "run".
    engine_state::getCompositeClipMap()["combo"] = {{"walk", 0, 500, 0}, {"gone", 1, 2, 1}, {"run", 5, 10, 2}};
    const std::string path = file("composite.json");
    ASSERT_TRUE(engine_state::saveCompositeClips(path, false));
    const nlohmann::json saved = nlohmann::json::parse(tvk::test::fileBytes(path));
    // Frames are stored as text and the order is not stored at all; the place in the array carries
    // it.
    EXPECT_EQ(saved["CompositeClips"]["combo"][0]["start"], "0");
    EXPECT_FALSE(saved["CompositeClips"]["combo"][0].contains("order"));

    // Orders 0 to 2 are in use, so the next is 3. A composite that does not exist starts at 0.
    EXPECT_EQ(engine_state::getNextCompositeOrder("combo"), 3);
    EXPECT_EQ(engine_state::getNextCompositeOrder("never"), 0);

    engine_state::getCompositeClipMap().clear();
    engine_state::loadCompositeClips(path);
    const auto& parts = engine_state::getCompositeClipMap().at("combo");
    ASSERT_EQ(parts.size(), 2u) << "a part naming no clip is dropped";
    EXPECT_EQ(parts[0].clip, "walk");
    // 0 to 500 is clamped into the clip's 20 to 80 on loading; the file still holds the unclamped
    // numbers.
    EXPECT_EQ(parts[0].start, 20);
    EXPECT_EQ(parts[0].end, 80);
    EXPECT_EQ(parts[1].clip, "run");
    // "run" was saved with order 2, but orders are counted again over the parts that are kept, so
    // dropping "gone" moves it to 1.
    EXPECT_EQ(parts[1].order, 1);
}

TEST_F(SideFilesTest, MergingKeepsTheFileAndNeedsItToExist)
{
    const std::string path = file("export.json");
    engine_state::getCompositeClipMap()["combo"] = {{"walk", 20, 30, 0}};
    // With true as the second argument the clips are merged into an existing file. Without one the
    // save fails and must not create it.
    EXPECT_FALSE(engine_state::saveCompositeClips(path, true));
    EXPECT_FALSE(fileExists(path));

    writeStringToFile(path, R"({"AnchorHolder": 1, "CompositeClips": {"old": []}})");
    ASSERT_TRUE(engine_state::saveCompositeClips(path, true));
    const nlohmann::json saved = nlohmann::json::parse(tvk::test::fileBytes(path));
    EXPECT_EQ(saved["AnchorHolder"], 1);
    // Merging works on top-level members: "AnchorHolder" stays, but "CompositeClips" is replaced
    // as a whole, so "old" does not survive.
    EXPECT_FALSE(saved["CompositeClips"].contains("old"));
    EXPECT_EQ(saved["CompositeClips"]["combo"][0]["end"], "30");

    // A file that cannot be parsed cannot be merged into, so the save gives up and leaves its
    // bytes alone.
    writeStringToFile(path, "{ not json");
    tvk::test::captureReports();
    EXPECT_FALSE(engine_state::saveCompositeClips(path, true));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("ERROR"));
    EXPECT_EQ(tvk::test::fileBytes(path), "{ not json");
}

// Clip and composite names read from project files are not checked for UTF-8.
TEST_F(SideFilesTest, NamesThatAreNotUtf8AreReportedAndTheFileKept)
{
    const std::string path = file("export.json");
    writeStringToFile(path, R"({"AnchorHolder": 1})");
    // A lone \xe9 begins a UTF-8 sequence that never continues, and \xff occurs nowhere in UTF-8.
    // The first case has the bad byte in the composite's name, the second in the clip's name.
    const std::pair<const char*, const char*> cases[] = {{"caf\xe9", "walk"}, {"combo", "walk\xff"}};
    for (const auto& [name, clip] : cases) {
        engine_state::getCompositeClipMap() = {{name, {{clip, 20, 30, 0}}}};
        tvk::test::captureReports();
        EXPECT_FALSE(engine_state::saveCompositeClips(path, true));
        EXPECT_THAT(tvk::test::takeReports(), HasSubstr("ERROR"));
        EXPECT_EQ(tvk::test::fileBytes(path), R"({"AnchorHolder": 1})");
    }
}

TEST_F(SideFilesTest, DamagedCompositeFilesAreReportedAndSkipped)
{
    const std::string path = file("composite.json");
    // parts is the number of parts expected to load; 0 means the file is refused as a whole. In
    // the last text, four of five parts are bad: a start that is no number, a start not given as
    // text, a clip that is not text, and an entry that is no object.
    const struct {
        const char* text;
        size_t parts;
    } cases[] = {
        {"{ not json", 0},
        {R"({"CompositeClips": []})", 0},
        {R"({"CompositeClips": {"c": [{"clip": "walk", "start": "x1", "end": "30"},
                                     {"clip": "walk", "start": 25, "end": "30"},
                                     {"clip": 4, "start": "25", "end": "30"},
                                     "part",
                                     {"clip": "walk", "start": "25", "end": "30"}]}})",
         1},
    };
    for (const auto& c : cases) {
        // A marker entry shows whether a refused file left the map untouched.
        engine_state::getCompositeClipMap() = {{"before", {}}};
        writeStringToFile(path, c.text);
        tvk::test::captureReports();
        engine_state::loadCompositeClips(path);
        EXPECT_THAT(tvk::test::takeReports(), HasSubstr("ERROR")) << c.text;
        if (c.parts == 0) {
            EXPECT_EQ(engine_state::getCompositeClipMap().count("before"), 1u) << c.text;
        } else {
            ASSERT_EQ(engine_state::getCompositeClipMap().at("c").size(), c.parts);
            // The surviving part is fifth in the file but gets order 0, since skipped parts do not
            // use up a number.
            EXPECT_EQ(engine_state::getCompositeClipMap().at("c")[0].order, 0);
        }
    }
}

TEST_F(SideFilesTest, HolderFilesAreReadWhenTheyHoldTheHolder)
{
    const std::string path = file("holders.json");
    anchorPointHolder written;
    written.setAnchor("walk", glm::vec2(3.0f, 4.0f));
    rapidjson::Document doc;
    // A new rapidjson document is null and can take members only once it is an object.
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&written, doc);
    dataExSerialize::writeDataNode(doc, doc, "AnchorHolder", &written);
    ASSERT_TRUE(writeJsonToFile(path, doc));

    engine_state::loadAnchorHolderFromFile(path);
    ASSERT_NE(engine_state::getAnchorPointHolder()->getAnchor("walk"), nullptr);
    EXPECT_EQ(engine_state::getAnchorPointHolder()->getAnchor("walk")->point, glm::vec2(3.0f, 4.0f));
    // TearDown makes no call on the anchor holder, so the test removes what it loaded.
    engine_state::getAnchorPointHolder()->getAnchors().clear();
}

} // namespace

TEST_F(SideFilesTest, EmbeddedPointsTakeThePosedCharactersMeshAndOutliveIt)
{
    auto embed = std::make_shared<ParticleEngine::CharEmbedPos>();
    engine_state::getParticlesManager()->addObject(embed);
    const std::shared_ptr<ParticleEngine::ParticlesSolver> solver = addSolver();
    engine_state::refreshParticleEmbedPositions();
    EXPECT_EQ(embed->vertexCount, 0) << "nothing without a posed character";

    posedtest::twoRegionCharacter rig;
    auto character = std::make_unique<posedCharacterMesh>();
    rig.bind(*character);
    engine_state::setRenderPoseEntity(character.get());
    // One refresh works both ways: the embedded point receives the character's mesh, and the
    // character receives the solver to draw.
    engine_state::refreshParticleEmbedPositions();
    EXPECT_EQ(embed->vertexCount, 8);
    // Three floats for each of the 8 vertices make 24.
    EXPECT_EQ(embed->meshPoints.size(), 24u);
    EXPECT_EQ(embed->indexCount, 12);
    // The same address, not equal contents: the index buffer is shared and not copied.
    EXPECT_EQ(embed->meshIndices.get(), character->getIndices());
    ASSERT_EQ(character->getParticleObjects().size(), 1u);
    EXPECT_EQ(character->getParticleObjects()[0], solver);
    EXPECT_TRUE(character->getDrawsPerRegion());

    // The canvas replaces its character; the embedded point still reads the indices.
    engine_state::setRenderPoseEntity(nullptr);
    character.reset();
    // The last of the 12 indices names the last of the 8 vertices. Reading it after the character
    // is gone works only if the point shares ownership of the buffer.
    EXPECT_EQ(embed->meshIndices[11], 7u);
}
