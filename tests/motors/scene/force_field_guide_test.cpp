/*
 * Checks how the force field manager and the guide manager keep their lists: names, ids, time,
 * removal and saving. The field tests use a small field with a constant force, so the sums can be
 * worked out by hand. Both managers keep saved entries of kinds they do not know, write them back
 * unchanged and treat their names as taken. Removing a guide can also delete its asset file, and
 * the tests use real files and links to pin down when that happens. Log messages are captured
 * before a read and taken after it.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_guide_motor.h"
#include "scene/fluid_solver.h"
#include "section_text.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

using glm::vec2;

namespace {

// A field pushing with a constant force inside its radius, for the manager's bookkeeping.
class constantField : public forceFieldMotor {
public:
    explicit constantField(vec2 push) : push(push) {}
    // Uses the position and radius held by the base class, with the rim counted as inside. The
    // radius reaches the field from its curve when the manager steps it.
    vec2 getForceAt(const vec2& p) const override
    {
        return glm::length(p - origin) <= radius ? push : vec2(0.0f);
    }
    // Counts the calls and fills no grid, which lets a test see how often the manager updated the
    // field.
    void updateField() override { ++fieldUpdates; }

    vec2 push;
    int fieldUpdates = 0;
};

// Returns the field without adding it, so the caller can check what addMotor returns and which id
// it gives.
constantField* namedField(forceFieldMotorManager& mgr, vec2 push)
{
    auto* field = new constantField(push);
    field->setName(mgr.makeUniqueName());
    field->setInterpolator("radius", new bezierPathSplineInterpolator(0.0f, 5.0f));
    return field;
}

} // namespace

TEST(ForceFieldMotorManager, NumbersFieldsAndSumsForces)
{
    forceFieldMotorManager mgr;
    constantField* first = namedField(mgr, vec2(1, 0));
    EXPECT_EQ(first->getName(), "force_motor_0");
    ASSERT_TRUE(mgr.addMotor(first));
    EXPECT_EQ(first->getUniqueId(), 1);
    EXPECT_EQ(first->getManager(), &mgr);
    constantField* second = namedField(mgr, vec2(0, 2));
    ASSERT_TRUE(mgr.addMotor(second));
    EXPECT_EQ(second->getUniqueId(), 2);

    auto* twin = new constantField(vec2(9, 9));
    twin->setName("force_motor_0");
    EXPECT_FALSE(mgr.addMotor(twin)) << "a field of that name is listed";
    // A refused field is not taken over by the manager, so the caller still has to delete it.
    delete twin;

    mgr.resetAllToTime(0.0f);
    ASSERT_NE(first->getFieldGrid(), nullptr);
    EXPECT_EQ(first->getFieldGrid()->getCellCount(), 102 * 102);
    mgr.setStep(1.0f / 24.0f);
    // One step updates the field once, brings in the curve's radius of 5 and moves the time from 0
    // to 1/24.
    mgr.runStep();
    EXPECT_EQ(first->fieldUpdates, 1);
    EXPECT_FLOAT_EQ(first->getRadius(), 5.0f);
    EXPECT_FLOAT_EQ(mgr.getTime(), 1.0f / 24.0f);

    // The second field pushes with (0, 2), so listing it twice gives (0, 4). Below, the id 7
    // matches no field and adds nothing, and (100, 1) lies far outside the radius of 5.
    EXPECT_EQ(mgr.sumForceAt(vec2(1, 1), {2, 2}), vec2(0, 4)) << "a repeated id adds twice";
    EXPECT_EQ(mgr.sumForceAt(vec2(1, 1), {1, 2, 7}), vec2(1, 2));
    EXPECT_EQ(mgr.sumForceAt(vec2(1, 1), {}), vec2(0, 0));
    EXPECT_EQ(mgr.sumForceAt(vec2(100, 1), {1}), vec2(0, 0));

    // The distance from 10 to 13 is counted in steps of 1/24, so the time ends at 10 + 3/24 =
    // 10.125. The field is updated once for the whole run, not once per step.
    first->runToTime(10.0f, 13.0f);
    EXPECT_FLOAT_EQ(mgr.getTime(), 10.0f + 3.0f / 24.0f);
    EXPECT_EQ(first->fieldUpdates, 2);

    mgr.removeMotor(first);
    EXPECT_EQ(mgr.findMotorById(1), nullptr);
    EXPECT_EQ(mgr.findMotorByName("force_motor_1"), second);
}

TEST(ForceFieldMotorManagerJson, SavedFieldsOfKindsNotKnownAreKept)
{
    // Written without spaces and in the member order the manager uses, because the saved text is
    // compared with it character by character.
    const std::string saved =
        R"({"name":"walk","type":"forceFieldMotorManager","motors":{"force_motor_0":{"name":"force_motor_0",)"
        R"("type":"forceFieldVortexMotor","unique_id":4,"interpolators":{}}}})";
    rapidjson::Document doc;
    scenetest::parseSection(saved, doc);
    forceFieldMotorManager mgr;
    mgr.setName("walk");
    tvk::test::captureReports();
    mgr.dataReadBack(doc, doc);
    EXPECT_NE(tvk::test::takeReports().find("forceFieldVortexMotor"), std::string::npos);
    EXPECT_TRUE(mgr.getMotors().empty());
    EXPECT_EQ(mgr.makeUniqueName(), "force_motor_1") << "kept names stay taken";
    EXPECT_EQ(mgr.nextFreeId(), 5) << "kept ids stay taken: motors list them";
    EXPECT_EQ(scenetest::sectionText(mgr), saved);

    // A field of this version is written with its id and curves, and reads back.
    constantField* field = namedField(mgr, vec2(1, 0));
    // The new field gets the id 5, the first one after the kept entry's 4.
    mgr.addMotor(field);
    rapidjson::Document written;
    scenetest::parseSection(scenetest::sectionText(mgr), written);
    const rapidjson::Value& entry = written["motors"]["force_motor_1"];
    EXPECT_EQ(entry["unique_id"].GetInt(), 5);
    // The field's class is local to these tests and the manager cannot create it, so the entry is
    // read straight into an object made here.
    constantField back(vec2(0));
    back.readMotorData(written, entry);
    EXPECT_EQ(back.getName(), "force_motor_1");
    EXPECT_EQ(back.getUniqueId(), 5);
    ASSERT_NE(back.getInterpolator("radius"), nullptr);

    // Clearing drops the kept entries along with the listed fields.
    mgr.clearMotors();
    EXPECT_TRUE(mgr.getUnreadMotors().empty());
}

TEST(GuideMotorManager, NamesTimesAndEnding)
{
    meshGuideMotorManager mgr;
    auto* first = new meshGuideMotor(nullptr, "a.png");
    // Passing true has the manager name the guide. The guide added with false below keeps the name
    // it was given.
    mgr.addMotor(first, true);
    auto* second = new meshGuideMotor(nullptr, "b.png");
    mgr.addMotor(second, true);
    EXPECT_EQ(first->getName(), "guide_1");
    EXPECT_EQ(second->getName(), "guide_2");
    // The times go to the guides already in the list: current frame 12 in a range from 0 to 48.
    // The second guide is checked to show that not just the first is set.
    mgr.setGuideTimes(12, 0, 48);
    EXPECT_FLOAT_EQ(second->getCurrentFrame(), 12.0f);
    EXPECT_FLOAT_EQ(second->getRangeEnd(), 48.0f);

    // A guide living in a scene is only marked; the scene deletes it. One never added to a
    // scene has no one else to delete it.
    auto* inScene = new meshGuideMotor(nullptr, "c.png");
    inScene->setName("shown");
    // The address only has to be non-null to make the guide look owned. It does not point to a
    // game, so nothing may read through it.
    inScene->owner = reinterpret_cast<basicGame*>(&mgr);
    mgr.addMotor(inScene, false);
    mgr.removeMotor("shown", false);
    EXPECT_TRUE(inScene->markedForRemoval);
    EXPECT_EQ(mgr.findMotorByName("shown"), nullptr);
    // Stands in for the scene, since removeMotor marked the guide and did not delete it.
    delete inScene;

    const auto project = tvk::test::scratchPath("guide_project");
    const auto asset = project / "asset..a1b2c3.png";
    writeStringToFile(asset.string(), "png");
    auto* withAsset = new meshGuideMotor(nullptr, asset.string());
    mgr.addMotor(withAsset, true);
    EXPECT_EQ(withAsset->getName(), "guide_3");
    // Passing true asks for the asset file to be deleted as well, which needs the project folder
    // that the file lies in.
    mgr.removeMotor("guide_3", true, project.string());
    EXPECT_FALSE(fileExists(asset.string()));
    EXPECT_EQ(mgr.getMotors().size(), 2u);
}

TEST(GuideMotorManager, RemovingAnAssetDeletesOnlyAFileInsideTheProjectFolder)
{
    namespace fs = std::filesystem;
    const fs::path project = tvk::test::scratchPath("guarded_project");
    const fs::path outside = tvk::test::scratchPath("outside");
    fs::create_directories(project / "inner");
    fs::create_directories(outside);
    std::error_code ignored;
    // The overload with an error code reports a failure there and does not throw.
    fs::create_directory_symlink(outside, project / "linked", ignored);
    const fs::path kept = outside / "precious.txt";
    const fs::path linkToKept = project / "link.png";
    // A link may be made before its target exists. The loop writes the target at the start of each
    // round.
    fs::create_symlink(kept, linkToKept, ignored);

    struct removal {
        std::string asset;
        std::string folder;
        bool deleted;
    };
    // Two of the paths begin with the project folder as text but lead out of it, one through ..
    // and one through a linked folder, so comparing prefixes would not be enough. An empty folder
    // name permits no deletion.
    const removal cases[] = {
        {(project / "inner" / "asset.png").string(), project.string(), true},
        // The link goes, not what it points to.
        {linkToKept.string(), project.string(), true},
        {kept.string(), project.string(), false},
        {(project / ".." / "outside" / "precious.txt").string(), project.string(), false},
        {(project / "linked" / "precious.txt").string(), project.string(), false},
        {(project / "inner" / "asset.png").string(), "", false},
        {project.string(), (project / "..").string(), false}, // a folder is no asset
    };
    for (const removal& c : cases) {
        SCOPED_TRACE(c.asset + " in " + c.folder);
        // Both files are written anew each round: the first case deletes the inner asset, and a
        // later case needs it present to show that it survives.
        writeStringToFile(kept.string(), "keep");
        if (c.asset.find("inner") != std::string::npos) writeStringToFile(c.asset, "png");
        meshGuideMotorManager mgr;
        // A new manager in each round makes the guide's name guide_1 every time.
        mgr.addMotor(new meshGuideMotor(nullptr, c.asset), true);
        tvk::test::captureReports();
        mgr.removeMotor("guide_1", true, c.folder);
        // Taken to end the capture; the text itself is not checked.
        tvk::test::takeReports();
        // The guide leaves the list even when deleting its file was refused.
        EXPECT_TRUE(mgr.getMotors().empty());
        // symlink_status looks at the link itself. Following it would make a link whose target had
        // been deleted look as if the link were gone.
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.asset)), c.deleted);
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_TRUE(fs::is_directory(project));
    }
}

TEST(GuideMotorManagerJson, GuidesReadIntoTheirKindsAndUnknownKindsAreKept)
{
    const std::string saved =
        R"({"name":"guideManager","type":"meshGuideMotorManager","motors":{"guide_1":{"name":"guide_1",)"
        R"("type":"meshGuideVideo","handle_points":[-2.0,-2.0,-2.0,2.0,2.0,2.0,2.0,-2.0],)"
        R"("asset_filename":"/a/ref.mov","time_scale":2.0},"guide_3":{"name":"guide_3",)"
        R"("type":"meshGuideHologram","asset_filename":"/a/ref.holo"}}})";
    rapidjson::Document doc;
    scenetest::parseSection(saved, doc);
    meshGuideMotorManager mgr;
    tvk::test::captureReports();
    mgr.dataReadBack(doc, doc);
    const std::string log = tvk::test::takeReports();
    EXPECT_EQ(log.find("meshGuideVideo"), std::string::npos) << log;
    EXPECT_NE(log.find("meshGuideHologram"), std::string::npos) << log;
    ASSERT_EQ(mgr.getMotors().size(), 1u);
    // The cast succeeds only if the manager created the kind named in the entry and not a plain
    // guide.
    auto* video = dynamic_cast<meshGuideVideo*>(mgr.getMotors()[0]);
    ASSERT_NE(video, nullptr);
    EXPECT_FLOAT_EQ(video->getTimeScale(), 2.0f);
    EXPECT_EQ(video->getAssetFilename(), "/a/ref.mov");
    EXPECT_EQ(scenetest::sectionText(mgr), saved);
    // guide_1 is listed and guide_3 is kept, so 2 is the first free number.
    EXPECT_EQ(mgr.makeUniqueName(), "guide_2");

    auto* guide = new meshGuideImage(nullptr, "still.png");
    // The accessor returns a reference, so this assignment changes the guide's own points. Two
    // points, where the saved video has four, show that the count is stored too.
    guide->getHandlePoints() = {b2Vec2(1, 2), b2Vec2(3, 4)};
    mgr.addMotor(guide, true);
    rapidjson::Document written;
    scenetest::parseSection(scenetest::sectionText(mgr), written);
    EXPECT_STREQ(written["motors"]["guide_2"]["type"].GetString(), "meshGuideImage");
    // Starts with no asset name and is not added to a manager, so the values checked below come
    // from the entry.
    meshGuideImage back(nullptr, "");
    back.dataReadBack(written, written["motors"]["guide_2"]);
    EXPECT_EQ(back.getName(), "guide_2");
    EXPECT_EQ(back.getAssetFilename(), "still.png");
    ASSERT_EQ(back.getHandlePoints().size(), 2u);
    EXPECT_FLOAT_EQ(back.getHandlePoints()[1].y, 4.0f);

    // Clears the listed guides and the kept hologram entry alike, which is why the saved text has
    // no motors left.
    mgr.clearMotors();
    EXPECT_TRUE(mgr.getMotors().empty());
    EXPECT_EQ(scenetest::sectionText(mgr),
              R"({"name":"guideManager","type":"meshGuideMotorManager","motors":{}})");
}
