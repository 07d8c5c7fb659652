// The rig canvas driven as a user drives it: synthetic Qt mouse, wheel and key events on the
// fixture project's two bones ("root" under an FK motor, "arm" under a rotate cycle), checked
// on the selection, the keys written, the camera and the drawn pixels.
#include "app/canvas/panels/nano_anim_ui.h"
#include "app/canvas/rig_render_view.h"
#include "document/item_visibility.h"
#include "foundation/image_file.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/gl/mesh_guide_render_host.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/axis_handles.h"
#include "render/components/bone_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_curve_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "rig_canvas_fixture.h"
#include "state/engine_state_undo.h"
#include "state/hot_keys.h"
#include "state/key_frame_navigation.h"
#include "state/knot_editing.h"
#include "support/report_capture.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// Sends synthetic input to the canvas at world points and reads the outcome back from the engine's
// global state, the baked bone cache and the drawn picture. startOnBones comes first in each test,
// as the canvas and the character exist only after it. A press or drag acts at once, the looks and
// handles follow in the next frames, and the cache holds a new pose only when the bake on its own
// thread has ended. Tests that read the cache therefore call drawUntilBaked before. Selection,
// item visibility and hot keys are shared by the whole process, so what a test changes there has
// to be put back.
class RigCanvasInput : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        // Registered under this, the key TearDown removes it by; the lambda writes to the fixture,
        // so it must not outlive it.
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this](const tvk::Notification&) { ++userSelectionPosts; }, MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    }
    void TearDown() override
    {
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        // Visibility is kept outside the fixture: a root bone left hidden by one test could not be
        // picked in the next.
        engine_state::setItemVisible("animateBones", "root", true);
        rigCanvasScaledProject::TearDown();
    }

    // The fixture's bones reach far past its small picture: the camera frames them.
    // The bone renders follow the pose a frame later.
    void showAt(int frame)
    {
        showFrame(frame);
        drawFrame();
    }
    void startOnBones()
    {
        start();
        canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
        drawFrame();
    }

    // Keeps the order of selection, which the tests compare: a bone clicked first comes first, and
    // a parent or child added later follows it.
    std::vector<std::string> selectedNames() const
    {
        std::vector<std::string> names;
        for (meshBone* b : engine_state::getSelectedBones())
            names.push_back(b->getName());
        return names;
    }
    // Null for a name no bone render carries. The callers use the result unchecked, so they may
    // name only bones of the fixture.
    boneRenderComponent* render(const std::string& name) const
    {
        for (boneRenderComponent* r : canvas->getBoneRenders())
            if (r->getBone()->getName() == name) return r;
        return nullptr;
    }
    bezierPathSplineInterpolator* swayCurve(const std::string& curve) const
    {
        meshBonesMotor* sway = engine_state::getGlobalBonesMotorManager()->findMotorByName("sway");
        // The cast gives null for a curve of another kind. The callers do not check, so the name
        // must be a spline curve of this motor.
        return dynamic_cast<bezierPathSplineInterpolator*>(sway->getInterpolator(curve));
    }
    // The world point the canvas reads for a press at that point (through the view's pixels).
    b2Vec2 mouseWorld(glm::vec2 world) const
    {
        // The view counts y from the top and the canvas from the bottom: in a view 600 high, a
        // point 100 below the top goes in as 500. Taking the same way as a real press gives the
        // same rounding, which is why some checks below can ask for exact equality.
        const QPointF p = at(world);
        return canvas->getWorldPosFromScreen(b2Vec2(float(p.x()), float(canvas->height() - p.y())));
    }
    size_t animationUndoCount() { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    float bakedAngle(const std::string& name, float frame) const
    {
        // Reads the cache and not the live bone, so it tells the result of the last bake. A bone
        // from (0, 0) to (0, 5) gives 90 and one pointing straight down gives -90.
        const auto [s, e] = character()->getBoneCacheManager()->interpolateBoneAtTime(name, frame);
        return std::atan2(e.y - s.y, e.x - s.x) * 180.0f / float(M_PI);
    }

    int userSelectionPosts = 0;
};

TEST_F(RigCanvasInput, ClicksSelectBonesCommandAddsAndEmptySpaceStartsABox)
{
    startOnBones();
    const QImage before = drawFrame();
    click(middle("root"));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"root"});
    EXPECT_TRUE(render("root")->getSelected());
    EXPECT_FALSE(render("arm_bone")->getSelected());
    // The picked bone's FK motor is selected and its handles stand on its node.
    ASSERT_NE(canvas->getSelectedMotor(), nullptr);
    EXPECT_EQ(canvas->getSelectedMotor()->getName(), "sway");
    // Node 0 is the motor's first handle node; -1 would mean that none is selected.
    EXPECT_EQ(canvas->getSelectedMotorNodeIndex(), 0);
    axisHandleComponent* primary = canvas->getPickerComponent("node_translate_component");
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->isActive());
    EXPECT_NEAR(primary->position.x, bone("root")->getWorldEndPt().x, 1e-3f);
    EXPECT_NEAR(primary->position.y, bone("root")->getWorldEndPt().y, 1e-3f);
    const QImage selected = drawFrame();
    saveShot(selected, "rig_canvas_bone_selected.png");

    EXPECT_NE(before, selected);
    // The bones draw over the picture: the selected arrow shows light over the body.
    const QColor overBody = selected.pixelColor(at(middle("root")).toPoint());
    // The three channels together must exceed 600 of 765, a mean above 200.
    EXPECT_GT(overBody.red() + overBody.green() + overBody.blue(), 3 * 200) << overBody.name().toStdString();

    // Ctrl stands for Command: the first bone stays.
    click(middle("arm_bone"), Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"root", "arm_bone"}));
    EXPECT_TRUE(render("root")->getSelected());
    EXPECT_TRUE(render("arm_bone")->getSelected());

    const glm::vec2 empty = middle("root") + glm::vec2(0.0f, 8.0f);
    // Press and release are sent apart, since the box selection exists only between them; the old
    // selection is gone from the press on.
    press(empty);
    EXPECT_TRUE(selectedNames().empty());
    EXPECT_TRUE(canvas->isBoxSelecting());
    release(empty);
    EXPECT_FALSE(canvas->isBoxSelecting());
    drawFrame();
    // The bone renders take over the selection when a frame is drawn, so this is checked only
    // after one.
    EXPECT_FALSE(render("root")->getSelected());
    // A lower bound, so a gesture that posts more than once does not fail the test.
    EXPECT_GE(userSelectionPosts, 4);
}

TEST_F(RigCanvasInput, ABoxSelectsTheShownBonesWhollyInsideIt)
{
    startOnBones();
    const glm::vec2 s = bone("root")->getWorldStartPt(), e = bone("root")->getWorldEndPt();
    // The smaller and larger coordinates are taken axis by axis, as the bone may point any way. A
    // bone from (0, 0) to (-10, 1) gives a box from (-12, -2) to (2, 3).
    const glm::vec2 low = glm::min(s, e) - glm::vec2(2.0f), high = glm::max(s, e) + glm::vec2(2.0f);
    // The arm starts where the root ends but ends outside the box.
    press(low);
    // Goes along the lower edge first, so the box is flat for one step before it gains its height.
    dragTo(glm::vec2(high.x, low.y));
    dragTo(high);
    const QImage boxed = drawFrame();
    saveShot(boxed, "rig_canvas_box_select.png");
    // Read before the release: the box selects while it is being dragged.
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"root"});
    release(high);
    EXPECT_FALSE(canvas->isBoxSelecting());

    // A bone the outline hides is not picked, even inside the box.
    engine_state::setItemVisible("animateBones", "root", false);
    press(low);
    dragTo(high);
    release(high);
    EXPECT_TRUE(selectedNames().empty());
    click(middle("root"));
    EXPECT_TRUE(selectedNames().empty());
}

TEST_F(RigCanvasInput, DraggingTheFKHandleKeysTheFrameAndPosesTheBone)
{
    startOnBones();
    showAt(3);
    // Frame 3 lies between the curve's keys on 0 and 6, so a key found there later can only come
    // from the drag.
    ASSERT_FALSE(swayCurve("angle")->hasKeyAtTime(3.0f));
    click(middle("root"));
    const glm::vec2 joint = bone("root")->getWorldStartPt(), tip = bone("root")->getWorldEndPt();
    const float length = glm::length(tip - joint);
    const QImage before = drawFrame();
    // Counted before the press, so a step recorded at the press, during the drag or at the release
    // would show.
    const size_t undos = animationUndoCount();

    // The tip handle's centre, dragged round to straight up from the joint.
    press(tip);
    // Submode 3 is the centre of the tip's handle, 1 its horizontal arrow and 0 no drag. These are
    // not the numbers pickHandle returns, where the horizontal arrow is 2.
    EXPECT_EQ(canvas->getTransformSubmode(), 3);
    const glm::vec2 up = joint + glm::vec2(0.0f, length);
    for (int step = 1; step <= 4; ++step) {
        // The four steps lie at 22.5, 45, 67.5 and 90 degrees. The pointer stays one bone length
        // from the joint, so the tip can reach it and the last step ends on the point called up.
        const float a = float(M_PI) / 2.0f * float(step) / 4.0f;
        dragTo(joint + length * glm::vec2(std::cos(a), std::sin(a)));
        drawFrame();
    }
    // The frame's own pose follows the drag before the release.
    EXPECT_NEAR(bone("root")->getWorldEndPt().x, up.x, 0.05f * length);
    EXPECT_NEAR(bone("root")->getWorldEndPt().y, up.y, 0.05f * length);
    // Released where the last drag ended, so the release itself adds no movement.
    release(up);
    EXPECT_EQ(canvas->getTransformSubmode(), 0);
    EXPECT_EQ(animationUndoCount(), undos + 1) << "one undo step a drag";
    // The bake that the drag asked for is started by a frame; until it ends the cache would still
    // give the old angle.
    drawFrame();
    drawUntilBaked();

    EXPECT_TRUE(swayCurve("angle")->hasKeyAtTime(3.0f));
    EXPECT_NEAR(bakedAngle("root", 3.0f), 90.0f, 2.0f);
    // The other keys of the curve stay.
    EXPECT_TRUE(swayCurve("angle")->hasKeyAtTime(6.0f));
    showAt(3);
    const QImage after = drawFrame();
    // The bake placed the handles again, on the tip where the bone now points.
    const axisHandleComponent* primary = canvas->getPickerComponent("node_translate_component");
    EXPECT_NEAR(primary->position.x, up.x, 0.05f * length);
    EXPECT_NEAR(primary->position.y, up.y, 0.05f * length);
    saveShot(after, "rig_canvas_handle_dragged.png");
    EXPECT_NE(before, after);
}

TEST_F(RigCanvasInput, AShiftStrokeKeysTheSelectedChainAlongIt)
{
    startOnBones();
    showAt(3);
    click(middle("root"));
    click(middle("arm_bone"), Qt::ControlModifier);
    const glm::vec2 joint = bone("root")->getWorldStartPt();
    // Taken after both clicks, so only the strokes can change the count.
    const size_t undos = animationUndoCount();

    // Drags 0.6 apart: a point on every second one.
    press(joint, Qt::ShiftModifier);
    for (int k = 0; k <= 4; ++k)
        dragTo(joint + glm::vec2(0.6f * float(k), 0.0f), Qt::ShiftModifier);
    EXPECT_TRUE(canvas->isPoseCurveDrawing());
    // The drags lie 0, 0.6, 1.2, 1.8 and 2.4 from the joint; keeping every second one leaves 0,
    // 1.2 and 2.4.
    EXPECT_EQ(canvas->getPoseCurveRender()->getPoints().size(), 3u);

    // On along a line straight down: the FK bone aims along it; the rotate cycle is not keyed.
    for (int k = 1; k <= 20; ++k)
        dragTo(joint + glm::vec2(2.4f, -1.2f * float(k)), Qt::ShiftModifier);
    // Shown from the frame after the stroke starts.
    drawFrame();
    const QImage stroke = drawFrame();
    EXPECT_TRUE(canvas->getPoseCurveRender()->visible);
    saveShot(stroke, "rig_canvas_pose_stroke.png");
    release(joint + glm::vec2(2.4f, -24.0f), Qt::ShiftModifier);
    EXPECT_FALSE(canvas->isPoseCurveDrawing());
    EXPECT_TRUE(canvas->getPoseCurveRender()->getPoints().empty());
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_TRUE(swayCurve("angle")->hasKeyAtTime(3.0f));
    drawUntilBaked();
    // The stroke ends 2.4 to the right and 24 down, a direction of about -84 degrees. The bound is
    // loose because the bone need only turn clearly downwards.
    EXPECT_LT(bakedAngle("root", 3.0f), -45.0f);

    // A stroke of two points is dropped without an undo step.
    press(joint, Qt::ShiftModifier);
    dragTo(joint, Qt::ShiftModifier);
    dragTo(joint + glm::vec2(3.0f, 0.0f), Qt::ShiftModifier);
    release(joint + glm::vec2(3.0f, 0.0f), Qt::ShiftModifier);
    EXPECT_EQ(animationUndoCount(), undos + 1);
}

TEST_F(RigCanvasInput, RightDragPansAndTheWheelZooms)
{
    startOnBones();
    const glm::vec2 grabbed = middle("root");
    const QPointF from = at(grabbed);
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, grabbed);
    // The target is set in view pixels and sent as it is, because the check is on where the
    // grabbed point shows, 60 to the right and 25 up.
    const QPointF to = from + QPointF(60.0, -25.0);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    // The world point grabbed stays under the pointer.
    const QPointF now = at(grabbed);
    EXPECT_NEAR(now.x(), to.x(), 0.5);
    EXPECT_NEAR(now.y(), to.y(), 0.5);
    EXPECT_TRUE(engine_state::getSelectedBones().empty()) << "the right button picks nothing";

    const float width = canvas->getCameraWidth();
    wheel(0);
    EXPECT_FLOAT_EQ(canvas->getCameraWidth(), width);
    wheel(120);
    // A wheel step of 120 is one notch. Zooming in divides the width by 1.1 and zooming out
    // divides it by 0.9, so the two do not cancel: 110 goes to 100 and then to about 111.1.
    EXPECT_NEAR(canvas->getCameraWidth(), width / 1.1f, 1e-3f);
    wheel(-120);
    EXPECT_NEAR(canvas->getCameraWidth(), width / 1.1f / 0.9f, 1e-3f);
}

TEST_F(RigCanvasInput, KeysRunTheirHotKeysAndJumpBetweenKeyFrames)
{
    startOnBones();
    ASSERT_EQ(engine_state::getCurrentTime(), 0);
    int ran = 0;
    // The menu commands the keys are bound to, as the main window runs them.
    AppSideUtil::getHotKeyActions()["Next Animation KeyFrame"] = [&] {
        ++ran;
        engine_state::setCurrentTime(engine_state::jumpKeyFrame(engine_state::getCurrentTime(), true, canvas->getRigMode()));
    };
    AppSideUtil::getHotKeyActions()["Prev Animation KeyFrame"] = [&] {
        ++ran;
        engine_state::setCurrentTime(engine_state::jumpKeyFrame(engine_state::getCurrentTime(), false, canvas->getRigMode()));
    };
    AppSideUtil::setHotKey('4', "Next Animation KeyFrame");
    AppSideUtil::setHotKey('3', "Prev Animation KeyFrame");
    canvas->setFocus();
    // The walk's keys lie on frames 0, 6 and 12.
    QTest::keyClick(canvas, Qt::Key_4);
    EXPECT_EQ(engine_state::getCurrentTime(), 6);
    QTest::keyClick(canvas, Qt::Key_4);
    EXPECT_EQ(engine_state::getCurrentTime(), 12);
    // Frame 12 is the last key, so the command runs but the time stays.
    QTest::keyClick(canvas, Qt::Key_4);
    EXPECT_EQ(engine_state::getCurrentTime(), 12);
    QTest::keyClick(canvas, Qt::Key_3);
    EXPECT_EQ(engine_state::getCurrentTime(), 6);
    // A key with a modifier is no hot key.
    QTest::keyClick(canvas, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(engine_state::getCurrentTime(), 6);
    // Three presses of 4 and one of 3. The press that left the time at 12 counts, the one with
    // Ctrl does not.
    EXPECT_EQ(ran, 4);
    // With a motor selected only its keys count.
    click(middle("root"));
    EXPECT_EQ(engine_state::getKeyFramesForMode(rigModes::kBones), (std::vector<int32_t>{0, 6, 12}));
    // The table outlives the test while its functions refer to locals here; a later key press
    // would call them with dangling references.
    AppSideUtil::getHotKeyActions().clear();
}

TEST_F(RigCanvasInput, InputFromInsideAFrameIsDropped)
{
    startOnBones();
    const float width = canvas->getCameraWidth();
    bool ran = false;
    // The task is run by the next frame, so its calls arrive while that frame is being drawn.
    canvas->getRunTasks()->append([&] {
        // These would take the draw lock the frame holds.
        canvas->mouseDown(b2Vec2(10.0f, 10.0f), 0);
        canvas->scrollWheel(1.0f);
        canvas->rightMouseDown(b2Vec2(0.0f, 0.0f));
        canvas->selectBoneNextParent();
        ran = true;
    });
    drawFrame();
    // Without this the checks below would also pass if the task had never been run.
    EXPECT_TRUE(ran);
    EXPECT_FLOAT_EQ(canvas->getCameraWidth(), width);
    EXPECT_FALSE(canvas->isBoxSelecting());
}

TEST_F(RigCanvasInput, AMotorSelectedWithoutABoneShowsNoHandle)
{
    startOnBones();
    // Selects the motor directly in the engine state and posts the change, with no click and so no
    // bone picked along with it.
    engine_state::setSelectedBoneMotor(engine_state::getGlobalBonesMotorManager()->findMotorByName("sway"));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    drawFrame();
    drawFrame();
    // No node is chosen, as a node is tied to a picked bone; the three handles below stay off for
    // the same reason.
    EXPECT_EQ(canvas->getSelectedMotorNodeIndex(), -1);
    EXPECT_EQ(canvas->getGuiSelectType(), 0);
    for (const char* name : {"node_translate_component", "node_secondary_translate_component",
                             "node_translate_scale_component"})
        EXPECT_FALSE(canvas->getPickerComponent(name)->isActive()) << name;
    // Pressing where the tip handle would be picks the bone, never a node.
    press(bone("root")->getWorldEndPt());
    EXPECT_EQ(canvas->getTransformSubmode(), 0);
    release(bone("root")->getWorldEndPt());
}

TEST_F(RigCanvasInput, SelectionGrowsToParentsAndChildren)
{
    startOnBones();
    click(middle("arm_bone"));
    canvas->selectBoneNextParent();
    // The parent is added behind the bone that was clicked, not put in its place.
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"arm_bone", "root"}));
    canvas->selectBoneAndChildren();
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"arm_bone", "root"})) << "two bones: nothing added";

    // A click without Ctrl replaces the pair with the root alone.
    click(middle("root"));
    canvas->selectBoneNextParent();
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"root"}) << "the root has no parent";
    canvas->selectBoneAndChildren();
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"root", "arm_bone"}));
    drawFrame();
    EXPECT_TRUE(render("arm_bone")->getSelected());
}

TEST_F(RigCanvasInput, HandlesAreSizedByTheCameraAndTheBoneSize)
{
    startOnBones();
    // The draw size belongs to the engine and not to the canvas, so it is kept here and put back
    // at the end.
    const float size = engine_state::getBoneDrawSize();
    // The height follows the view's proportions, so a world unit is as long across as it is up.
    canvas->setCameraDimensions(30.0f, 30.0f * float(canvas->height()) / float(canvas->width()));
    struct row {
        float boneSize, expected;
    };
    // In plain proportion a bone size of 0.1 would give 0.1125. The expected 0.2 is larger, so the
    // handles of small bones do not shrink that far.
    for (const row& r : {row{1.0f, 1.125f}, row{0.1f, 0.2f}}) {
        engine_state::setBoneDrawSize(r.boneSize);
        drawFrame();
        drawFrame();
        for (const char* name : {"node_translate_component", "node_rotate_component", "node_scale_component"})
            EXPECT_NEAR(canvas->getPickerComponent(name)->width, r.expected, 1e-4f) << name << " " << r.boneSize;
    }
    engine_state::setBoneDrawSize(size);
}

TEST_F(RigCanvasInput, PressesInThePathGuideAndFieldModesPickNothing)
{
    startOnBones();
    // In the bones mode a press picks a bone or starts a box; in these three modes the same click
    // must do neither.
    for (int32_t mode : {rigModes::kPaths, rigModes::kWarps, rigModes::kForceFields}) {
        ASSERT_TRUE(canvas->setRigMode(mode));
        click(middle("root"));
        EXPECT_TRUE(selectedNames().empty()) << mode;
        EXPECT_FALSE(canvas->isBoxSelecting()) << mode;
    }
}

TEST_F(RigCanvasInput, TheLiveClipsKeysAreFoundRemovedAndTheirMotorsBonesSelected)
{
    startOnBones();
    // The walk's "sway" keys its angle on 0, 6 and 12, its x on 0 and 12.
    const auto [boneMotors, deformMotors] = engine_state::getMotorsWithKnotsAt(6);
    ASSERT_EQ(boneMotors.size(), 1u);
    EXPECT_EQ(boneMotors.front().first->getName(), "sway");
    EXPECT_EQ(boneMotors.front().second, std::vector<std::string>{"angle"});
    EXPECT_TRUE(deformMotors.empty());

    // The range takes in the key on 6 and leaves those on 0 and 12 alone.
    engine_state::removeKnotsInRange(5, 7);
    EXPECT_FALSE(swayCurve("angle")->hasKeyAtTime(6.0f));
    EXPECT_TRUE(swayCurve("angle")->hasKeyAtTime(12.0f));
    EXPECT_TRUE(engine_state::getMotorsWithKnotsAt(6).first.empty());

    // The motor's name leads to the bone it drives. An unknown name gives false, and so does a
    // bone motor looked for in another mode.
    EXPECT_TRUE(engine_state::selectItemOfMotor("wave", rigModes::kBones));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"arm_bone"});
    EXPECT_FALSE(engine_state::selectItemOfMotor("absent", rigModes::kBones));
    EXPECT_FALSE(engine_state::selectItemOfMotor("wave", rigModes::kPaths));
}

TEST_F(RigCanvasInput, APressOnAWidgetPanelNeverReachesTheBones)
{
    startOnBones();
    // The skin-swap panel lying over the root bone.
    const QPointF over = at(middle("root"));
    canvas->getSkinSwapUI()->showSkinSwapWindow(true);
    nanogui::Window* panel = canvas->getSkinSwapUI()->skinSwapWindow->window;
    // Centres the panel on the bone: for a bone shown at (400, 300) and a panel of 200 by 100 the
    // corner goes to (300, 250).
    panel->setPosition(nanogui::Vector2i(int(over.x()), int(over.y())) - panel->size() / 2);
    drawFrame();

    press(middle("root"));
    EXPECT_TRUE(engine_state::getSelectedBones().empty());
    EXPECT_FALSE(canvas->isBoxSelecting()) << "no mode handler saw the press";
    release(middle("root"));
    // Counted since the start of the test, so it covers the press as well as the release.
    EXPECT_EQ(userSelectionPosts, 0) << "nor its release";
    // With a panel shown a typed key goes to the widgets, not to the hot keys.
    int ran = 0;
    AppSideUtil::getHotKeyActions()["Next Animation KeyFrame"] = [&] { ++ran; };
    AppSideUtil::setHotKey('4', "Next Animation KeyFrame");
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_4);
    EXPECT_EQ(ran, 0);
    // The stored function refers to the local counter and must be gone before the test returns.
    AppSideUtil::getHotKeyActions().clear();
    const QImage shot = drawFrame();
    saveShot(shot, "rig_canvas_widget_panel.png");
}

TEST_F(RigCanvasInput, AClickInTheRegionsModePicksTheRegionUnderIt)
{
    startOnBones();
    ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
    // The middle of the first region as posed, framed large enough to click.
    const glm::vec2 middle =
        posedRegionMiddle(character()->getRenderCompositions().front()->getRegions().front()->getName());
    canvas->frameCameraOn(b2Vec2(middle.x - 1.0f, middle.y - 1.0f), b2Vec2(middle.x + 1.0f, middle.y + 1.0f));
    drawFrame();
    // Asked of the character itself, as another region may lie over the middle of the first one;
    // the click must find the same region.
    meshRenderRegion* under = character()->pickRegion(middle);
    ASSERT_NE(under, nullptr);
    int posts = 0;
    // The counter's address is the key, apart from the fixture's own observer, and the same
    // address removes it at the end.
    tvk::NotificationCenter::defaultCenter().addObserver(
        &posts, [&](const tvk::Notification&) { ++posts; }, MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE);
    click(middle);
    // Delivers what still waits in Qt's event queue, so a change announced from there is in the
    // count.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(engine_state::getSelectedRegions(), std::vector<meshRenderRegion*>{under});
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(engine_state::getSelectedBones().empty()) << "no bone is picked in this mode";
    // A click beside every region empties the selection.
    click(middle + glm::vec2(50.0f, 50.0f));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(engine_state::getSelectedRegions().empty());
    tvk::NotificationCenter::defaultCenter().removeObserver(&posts);
}

TEST_F(RigCanvasInput, AGuideIsPickedAndDraggedInTheGuidesMode)
{
    startOnBones();
    // A green picture guide of 8 by 8 units about the origin, drawn on the canvas.
    std::vector<unsigned char> green(4 * 4 * 4, 0);
    // Four bytes a pixel: green and alpha are set to 255, red and blue stay 0, which makes 16
    // opaque green pixels.
    for (std::size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = green[i + 3] = 255;
    const std::string picture = (folder / "green.png").string();
    ASSERT_TRUE(saveAppleImage(picture, green.data(), 4, 4, false));
    renderManager* renderer = canvas->getRenderManager();
    meshGuideRenderHost host(renderer, renderer->shaders->findProgram("Base Texture Program"));
    // Handed to the guides' manager by addMotor and ended through removeMotor, so it is not
    // deleted here.
    auto* guide = new meshGuideImage(nullptr, picture);
    // The corners go round the square from the lower left.
    guide->getHandlePoints() = {{-4, -4}, {-4, 4}, {4, 4}, {4, -4}};
    guide->setDrawingHost(&host);
    tvk::test::captureReports();
    guide->loadGuide();
    tvk::test::takeReports();
    ASSERT_TRUE(guide->isLoaded());
    meshGuideMotorManager& guides = *engine_state::getGuideMotorManager();
    guides.addMotor(guide, true);
    ASSERT_TRUE(canvas->setRigMode(rigModes::kGuides));
    drawFrame();
    int posts = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &posts, [&](const tvk::Notification&) { ++posts; }, MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE);
    const size_t undos = animationUndoCount();

    // Off the guide's middle on purpose: the drag from (1, 1) to (4, 2) must shift the guide by
    // (3, 1), not bring its middle to the pointer.
    press(glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(engine_state::getSelectedGuideMotor(), guide);
    dragTo(glm::vec2(2.0f, 1.5f));
    dragTo(glm::vec2(4.0f, 2.0f));
    release(glm::vec2(4.0f, 2.0f));
    // The whole guide follows the pointer; one undo step for the drag.
    EXPECT_NEAR(guide->getPicturePosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(guide->getPicturePosition().y, 1.0f, 0.05f);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_TRUE(engine_state::getSelectedBones().empty()) << "no bone is picked in this mode";

    // Hidden in the guides outline, or missed, it is not picked.
    engine_state::setItemVisible("animateGuide", guide->getName(), false);
    // After the drag the guide covers x from -1 to 7 and y from -3 to 5. This point is inside, so
    // only its being hidden explains the miss, while x = 12 in the next click is truly beside it.
    click(glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(engine_state::getSelectedGuideMotor(), nullptr);
    engine_state::setItemVisible("animateGuide", guide->getName(), true);
    click(glm::vec2(12.0f, 0.0f));
    EXPECT_EQ(engine_state::getSelectedGuideMotor(), nullptr);
    // One drag and two clicks; the last click posts too, though nothing was selected before it.
    EXPECT_EQ(posts, 3);
    tvk::NotificationCenter::defaultCenter().removeObserver(&posts);
    // Ended before the drawing host it uses.
    guides.removeMotor(guide->getName(), false);
}

TEST_F(RigCanvasInput, TheBaseHandleMovesTheFKBonesStartByItsArrowsOrFreely)
{
    startOnBones();
    showAt(3);
    click(middle("root"));
    auto* primary = dynamic_cast<simpleAxisMoveComponent*>(canvas->getPickerComponent("node_translate_component"));
    auto* secondary =
        dynamic_cast<simpleAxisMoveComponent*>(canvas->getPickerComponent("node_secondary_translate_component"));
    ASSERT_TRUE(primary && secondary);
    ASSERT_TRUE(secondary->isActive()) << "the FK motor's base handle shows on the bone's start";

    // Each arrow grabbed beside the centre knob; the centre ball itself.
    const struct {
        const char* handle;
        int submode;
        // A share of the sprite's size, added to its middle: on an arrow 0.6 long it is 0.15
        // further out, away from the centre knob that would otherwise take the press.
        glm::vec2 towardsTip;
    } cases[] = {{"x arrow", 8, {0.25f, 0.0f}}, {"y arrow", 9, {0.0f, 0.25f}}, {"centre", 10, {0.0f, 0.0f}}};
    for (const auto& c : cases) {
        renderBasicTextureEntity* sprite =
            c.submode == 8 ? secondary->arrowX : c.submode == 9 ? secondary->arrowY : secondary->knobCentre;
        // Copied before the press, as the handle moves once the drag has been taken in.
        const b2Vec2 handle = secondary->position;
        const glm::vec2 grab = glm::vec2(sprite->position.x, sprite->position.y) +
                               c.towardsTip * glm::vec2(sprite->size.x, sprite->size.y);
        // Both parts differ from zero, so an arrow that let the other axis through would be
        // noticed.
        const glm::vec2 step(2.0f, 1.5f);
        press(grab);
        ASSERT_EQ(canvas->getTransformSubmode(), c.submode) << c.handle;
        dragTo(grab + step);
        auto* node = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(canvas->getSelectedMotor()->getGuiNodes().front());
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->baseMoved) << c.handle;
        EXPECT_FALSE(primary->isActive()) << c.handle << ": the tip's handle hides while the base moves";
        // An arrow moves its axis by the pointer's step and keeps the other at the press; the
        // centre follows the pointer itself.
        if (c.submode == 8) {
            EXPECT_NEAR(node->basePos.x, handle.x + step.x, 0.1f);
            // The kept coordinate is that of the press point, not of the handle, and can be
            // compared exactly because mouseWorld takes the canvas's own way.
            EXPECT_EQ(node->basePos.y, mouseWorld(grab).y);
        } else if (c.submode == 9) {
            EXPECT_EQ(node->basePos.x, mouseWorld(grab).x);
            EXPECT_NEAR(node->basePos.y, handle.y + step.y, 0.1f);
        } else {
            EXPECT_EQ(node->basePos.x, mouseWorld(grab + step).x);
            EXPECT_EQ(node->basePos.y, mouseWorld(grab + step).y);
        }
        // Kept as a copy from before the release, to compare with the start of the bone once it is
        // baked.
        const glm::vec2 moved(node->basePos);
        release(grab + step);
        EXPECT_EQ(canvas->getTransformSubmode(), 0);
        drawUntilBaked();
        // The x curve had keys only on 0 and 12. From the second case on this key may already be
        // there, so the baked start below is the stronger check.
        EXPECT_TRUE(swayCurve("posX")->hasKeyAtTime(3.0f)) << c.handle;
        const glm::vec2 start(character()->getBoneCacheManager()->interpolateBoneAtTime("root", 3.0f).first);
        EXPECT_NEAR(start.x, moved.x, 0.1f) << c.handle << ": the bone starts where the base was left";
        EXPECT_NEAR(start.y, moved.y, 0.1f) << c.handle;
        // The next case goes on from the pose left here; the click selects the bone again, so its
        // handles stand where it now starts.
        showAt(3);
        click(middle("root"));
    }
    saveShot(drawFrame(), "rig_canvas_base_handle_moved.png");
}

TEST_F(RigCanvasInput, OnOverlappingHandlesTheBaseArrowWinsButTheGrabIsMeasuredFromTheTip)
{
    startOnBones();
    click(middle("root"));
    // From far away the handles, sized by the camera, grow over the whole bone.
    canvas->setCameraDimensions(600.0f, 600.0f * float(canvas->height()) / float(canvas->width()));
    // The handles take their size from the camera while frames are drawn, so the press must wait
    // for these two.
    drawFrame();
    drawFrame();
    const axisHandleComponent* primary = canvas->getPickerComponent("node_translate_component");
    const glm::vec2 tip = bone("root")->getWorldEndPt();
    press(tip);
    ASSERT_EQ(canvas->getTransformSubmode(), 8) << "the base's horizontal arrow reaches the tip";
    const glm::vec2 step(40.0f, 30.0f);
    dragTo(tip + step);
    const auto* node =
        dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(canvas->getSelectedMotor()->getGuiNodes().front());
    ASSERT_NE(node, nullptr);
    // The offset is the press point less the tip handle's place, although the base's arrow was
    // grabbed. With the tip handle at 5, a press at 5.2 and the pointer at 45.2, the base goes to
    // 45.
    EXPECT_NEAR(node->basePos.x, mouseWorld(tip + step).x - (mouseWorld(tip).x - primary->position.x), 1e-3f);
    EXPECT_EQ(node->basePos.y, mouseWorld(tip).y);
    release(tip + step);
}

TEST_F(RigCanvasInput, TheHorizontalArrowMovesTheTargetAlongXOnly)
{
    startOnBones();
    click(middle("root"));
    auto* primary = dynamic_cast<simpleAxisMoveComponent*>(canvas->getPickerComponent("node_translate_component"));
    ASSERT_NE(primary, nullptr);
    // The middle of the arrow along x, beside the centre ball.
    const b2Vec2 onArrow = primary->arrowX->position + b2Vec2(0.25f * primary->arrowX->size.x, 0.0f);
    const glm::vec2 pressed(onArrow.x, onArrow.y);
    press(pressed);
    ASSERT_EQ(canvas->getTransformSubmode(), 1);
    dragTo(pressed + glm::vec2(-3.0f, 2.5f));
    const glm::vec3 target = canvas->getSelectedMotor()->getGuiNodes().front()->pos;
    // The press point's y is kept exactly; x follows the pointer less the grab offset.
    EXPECT_EQ(target.y, mouseWorld(pressed).y);
    // No frame is drawn after the drag, so the handle still stands at its old place and the target
    // lies 3 to its left.
    EXPECT_NEAR(target.x, primary->position.x - 3.0f, 0.05f);
    release(pressed + glm::vec2(-3.0f, 2.5f));
    EXPECT_EQ(canvas->getTransformSubmode(), 0);
}

} // namespace
