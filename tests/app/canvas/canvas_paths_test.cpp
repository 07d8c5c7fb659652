// The rig canvas's paths: made, edited point by point, duplicated, shown by mode, outline and
// name, and transferred to the root bone's FK motor, which then follows the path.
#include "app/canvas/rig_render_view.h"
#include "app/rig_canvas_fixture.h"
#include "document/item_visibility.h"
#include "model/mesh_cache_managers.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "render/components/path_render_component.h"
#include "render/render_curve_entity.h"
#include "support/report_capture.h"

#include <fstream>
#include <map>

namespace engine_state = tvk::engine_state;

namespace {

// Drives the rig canvas through its path calls and checks what they leave in two places: the path
// motors kept by the manager, and the render components the canvas draws them with. A test calls
// start() first and then makePath(), which leaves its new path selected. That selection is
// engine-wide state and steers much of what follows, since calls that edit points or import a
// curve take no path argument, while duplicating, removing and transferring go by name. The tests
// read motors and renders by index and expect both lists in order of creation.
class CanvasPaths : public tvk::test::rigCanvasScaledProject {
protected:
    // The selection lives outside the fixture, so it is cleared here, before the base class takes
    // the project down, and does not carry over into the next test.
    void TearDown() override
    {
        engine_state::setSelectedPathMotor(nullptr);
        rigCanvasScaledProject::TearDown();
    }
    meshPathMotorManager* paths() const { return engine_state::getPathMotorManager(); }
    // Reads the curves' visible flags rather than pixels, so visibility can be checked without
    // drawing a frame. The flags come in the order of getPathRenders().
    std::vector<bool> shown() const
    {
        std::vector<bool> flags;
        for (pathRenderComponent* render : canvas->getPathRenders())
            flags.push_back(render->curve->visible);
        return flags;
    }
    // A path from (−12, 0) at frame 0 up to (−12, 6) at 6 and over to (−6, 6) at 12.
    meshPathMotor* makePath()
    {
        canvas->addPathRender(b2Vec2(-12.0f, 0.0f), 0);
        // addPathRender() returns nothing used here, so the new motor is picked up as the last in
        // the manager's list.
        meshPathMotor* path = paths()->getMotors().back();
        // Has to come before the points are added: addPathRenderPt() is given only a position and
        // a frame.
        engine_state::setSelectedPathMotor(path);
        canvas->runUnderDrawLock([&] {
            canvas->addPathRenderPt(b2Vec2(-12.0f, 6.0f), 6);
            canvas->addPathRenderPt(b2Vec2(-6.0f, 6.0f), 12);
        });
        return path;
    }
};

TEST_F(CanvasPaths, APathIsMadeEditedPointByPointDuplicatedAndRemoved)
{
    start();
    ASSERT_TRUE(paths()->getMotors().empty());
    meshPathMotor* path = makePath();
    ASSERT_EQ(canvas->getPathRenders().size(), 1u);
    // The knots land at the frames asked for, not at the current frame (0).
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(canvas->getSelectedPathRender(), canvas->getPathRenders().front());

    canvas->runUnderDrawLock([&] { canvas->setPathRenderPt(b2Vec2(-10.0f, 7.0f), 6); });
    EXPECT_EQ(*path->findKnotAtTime(6), glm::vec2(-10.0f, 7.0f));
    // Frame 5 holds no knot. The knot list checked after the shift, {0, 7, 12}, shows that this
    // call added none.
    canvas->runUnderDrawLock([&] { canvas->setPathRenderPt(b2Vec2(0.0f, 0.0f), 5); });
    // Taken after the call at frame 5, so the comparison covers the removal alone. getTimes()
    // holds the handles' frames as well as the knots'.
    const std::vector<int> times = path->getTimes();
    canvas->removePathRenderPt(7);
    EXPECT_EQ(path->getTimes(), times) << "no knot at frame 7: nothing changes";
    // Frame 7 lies between the neighbouring knots, 7 frames after the one at 0 and 5 before the
    // one at 12.
    canvas->shiftPathRenderPt(6, 7);
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 7, 12}));
    // The same call that did nothing before the shift now finds a knot at frame 7.
    canvas->removePathRenderPt(7);
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 12}));

    canvas->duplicatePathRender(path->getName());
    ASSERT_EQ(paths()->getMotors().size(), 2u);
    ASSERT_EQ(canvas->getPathRenders().size(), 2u);
    EXPECT_EQ(paths()->getMotors()[1]->getKnotTimes(), (std::vector<int>{0, 12}));
    EXPECT_NE(paths()->getMotors()[1]->getName(), path->getName());
    canvas->duplicatePathRender("no such path");
    EXPECT_EQ(paths()->getMotors().size(), 2u);

    // Copied before the removal, which moves the duplicate from index 1 to index 0.
    const std::string copy = paths()->getMotors()[1]->getName();
    canvas->removePathRender(path->getName());
    ASSERT_EQ(paths()->getMotors().size(), 1u);
    EXPECT_EQ(paths()->getMotors()[0]->getName(), copy);
    EXPECT_EQ(engine_state::getSelectedPathMotor(), nullptr) << "the removed path was selected";
    EXPECT_EQ(canvas->getPathRenders().size(), 1u);
}

TEST_F(CanvasPaths, PathsShowInThePathModeByOutlineByNameAndBySelection)
{
    start();
    makePath();
    canvas->addPathRender(b2Vec2(5.0f, 5.0f), 0);
    const std::string first = paths()->getMotors()[0]->getName(), second = paths()->getMotors()[1]->getName();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false})) << "hidden in the bones mode";

    // Set before the mode changes, so that entering the path mode has a hidden path to respect.
    engine_state::setItemVisible("animatePaths", second, false);
    ASSERT_TRUE(canvas->setRigMode(rigModes::kPaths));
    EXPECT_EQ(shown(), (std::vector<bool>{true, false})) << "a path hidden in its outline stays hidden";
    // Put back so that the outline's flag does not affect the checks by name and by selection.
    engine_state::setItemVisible("animatePaths", second, true);

    canvas->showPathRenderByName(second);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true})) << "the named path shows";
    canvas->showPathRenderByName("");
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));

    engine_state::setSelectedPathMotor(nullptr);
    canvas->showPathRenderSelected();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true})) << "no path selected: all of them";
    engine_state::setSelectedPathMotor(paths()->getMotors()[0]);
    canvas->showPathRenderSelected();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false}));

    canvas->frameCameraOn(b2Vec2(-16.0f, -8.0f), b2Vec2(16.0f, 10.0f));
    drawFrame();
    const QImage image = drawFrame();
    saveShot(image, "canvas_path_mode.png");
    // The curve is drawn along x = −12 between y 0 and 6 (the path at frame 3 is near (−12, 3)).
    const QPointF onPath = toScreen(glm::vec2(-12.0f, 3.0f));
    // Sampled 10 pixels in from the bottom left corner, away from the path, as image rows count
    // downwards.
    const QColor background = image.pixelColor(10, image.height() - 10);
    bool drawn = false;
    // The curve runs nearly upright here, so one row is searched 3 pixels to either side; a single
    // pixel unlike the background is enough.
    for (int dx = -3; dx <= 3 && !drawn; ++dx)
        drawn = image.pixelColor(int(onPath.x()) + dx, int(onPath.y())) != background;
    EXPECT_TRUE(drawn);
}

TEST_F(CanvasPaths, ACurveFileReplacesTheSelectedPathOverTheClipsRange)
{
    start();
    meshPathMotor* path = makePath();
    const std::filesystem::path file = folder / "arc.curvedata";
    // Two samples 10 apart, the second 4 up in z.
    std::ofstream(file) << R"({"numPts": 2,
        "data0": {"distance": 0, "posX": 2, "posY": 9, "posZ": 0, "tangentX": 1, "tangentY": 0, "tangentZ": 0},
        "data1": {"distance": 10, "posX": 6, "posY": 9, "posZ": 4, "tangentX": 0, "tangentY": 0, "tangentZ": 1}})";

    // X becomes x and Z becomes y, at half size, over frames 0 to 12.
    canvas->importPathRender(file.string(), 0, 2, 50.0f);
    // The old knot at frame 6 is gone: the import replaces the knots instead of adding to them.
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 12}));
    // Half of the first sample's X 2 and Z 0 gives (1, 0); half of the second's 6 and 4 gives (3,
    // 2). The Y of 9 is dropped.
    EXPECT_EQ(*path->findKnotAtTime(0), glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(*path->findKnotAtTime(12), glm::vec2(3.0f, 2.0f));
    // A node is drawn for each key, handles included, so the count is compared with getTimes() and
    // not with the knots.
    EXPECT_EQ(canvas->getSelectedPathRender()->nodes.size(), path->getTimes().size()) << "drawn anew";

    // A file that is no curve leaves the path; without a selected path nothing is read.
    const std::map<int, glm::vec2> imported = path->getPoints();
    // Valid JSON, but an array where the curve's named fields are expected.
    std::ofstream(folder / "bad.curvedata") << "[1, 2]";
    // Capturing starts before the import that fails; the reports are then taken without being
    // checked, as only the points matter here.
    tvk::test::captureReports();
    canvas->importPathRender((folder / "bad.curvedata").string(), 0, 2, 100.0f);
    tvk::test::takeReports();
    EXPECT_EQ(path->getPoints(), imported);
    engine_state::setSelectedPathMotor(nullptr);
    // The file is good and the axes and scale differ from the first import, so reading it into the
    // path would change the points.
    canvas->importPathRender(file.string(), 0, 1, 100.0f);
    EXPECT_EQ(path->getPoints(), imported);
}

TEST_F(CanvasPaths, APathTransferredToTheRootsFKMotorMovesTheBoneAlongIt)
{
    start();
    meshPathMotor* path = makePath();
    meshBonesMotor* sway = engine_state::getGlobalBonesMotorManager()->findMotorByName("sway");
    // doPathTransfer() is told the path's name but not the motor, so the motor has to be selected
    // beforehand.
    engine_state::setSelectedBoneMotor(sway);

    // The first kind: the chain's start follows the path, 3 frames ahead (2.5 rounds to 3).
    canvas->doPathTransfer(0, false, true, 2.5f, b2Vec2(0.0f, 0.0f), 0.0f, path->getName());
    // The bone's position is read from the cache, so the bake has to finish first.
    drawUntilBaked();
    const auto [start, end] = character()->getBoneCacheManager()->interpolateBoneAtTime("root", 3.0f);
    // Bone frame 3 plus the 3 frames of lead gives path frame 6, where makePath() put the knot
    // (−12, 6).
    const glm::vec2 onPath = path->getPosAtTime(6, path->getTimes());
    // The keys are a fit of the samples.
    EXPECT_NEAR(start.x, onPath.x, 0.3f) << "frame 3 shows the path's frame 6";
    EXPECT_NEAR(start.y, onPath.y, 0.3f);

    // The second kind turns the FK motor towards the path: one angle key per path knot.
    canvas->doPathTransfer(1, false, false, 2.5f, b2Vec2(0.0f, 0.0f), 0.0f, path->getName());
    drawUntilBaked();
    const auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(sway->getInterpolator("angle"));
    // The same lead of 3 frames applies, so the knots at 0, 6 and 12 are looked for as angle keys
    // at −3, 3 and 9; the first falls before frame 0.
    for (int t : path->getKnotTimes())
        EXPECT_TRUE(angle->hasKeyAtTime(float(t - 3))) << "path frame " << t;

    ASSERT_TRUE(canvas->setRigMode(rigModes::kPaths));
    canvas->frameCameraOn(b2Vec2(-24.0f, -10.0f), b2Vec2(16.0f, 16.0f));
    showFrame(3);
    saveShot(drawFrame(), "canvas_path_transferred.png");
}

} // namespace
