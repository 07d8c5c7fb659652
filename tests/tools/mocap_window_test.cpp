// The retarget tool as the user meets it on the animating page: opened from the toolbar's
// "Mocap Transfer", a BVH motion imported through the file panel, the proxy of the character
// dragged aside, a joint bound to a bone by pressing on the joint and releasing over the bone,
// and the transfer run onto that bone's FK motor, undoable in one step; the frame ranges
// dialog refuses a character range that runs backwards; bones without FK or IK motors are
// listed in the error window.
#include "app/app_test_support.h"
#include "app/capture/anim_mocap_window.h"
#include "app/rig_canvas_fixture.h"
#include "capture/anim_player.h"
#include "capture/mocap_bind.h"
#include "document/clip_operations.h"
#include "document/mocap_bind_store.h"
#include "foundation/fbx_scene.h"
#include "foundation/file_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/ui_bridge.h"
#include "render/preview/simple3d.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "widgets/button.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/popup.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <nlohmann/json.hpp>

namespace {

namespace engine_state = tvk::engine_state;

class MocapWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
        MocapUtil::getBindStore() = nlohmann::json::object();
    }
    void TearDown() override
    {
        if (tool && tool->isVisible()) {
            tool->closeOutWindow();
            tvk::test::runQueued();
        }
        MocapUtil::getBindStore() = nlohmann::json::object();
        rigCanvasScaledProject::TearDown();
    }

    void openFromToolbar()
    {
        ASSERT_TRUE(tvk::test::clickToolbarItem(*window, "MAIN_APP_TOOLBAR_ANIM_MOCAP_ID"));
        tool = qobject_cast<AnimMocapWindowController*>(
            delegate.getControllers().getController("AnimMocapWindowController"));
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tvk::test::shownAndActive(tool));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return view()->isActive() && module() && module()->screen && module()->targetEntity;
        }));
    }

    // The motion chosen in the panel the import button opens; loaded at the next frame.
    void importMotion(const std::string& path)
    {
        tvk::test::answerNextFileDialog(QString::fromStdString(path));
        clickWidget(module()->importButton);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return module()->character && module()->target && !module()->character->joints.empty();
        }));
        frame();
    }

    AnimMocapGLView* view() const { return tool->getRenderView(); }
    QVMocapModule* module() const { return view()->getModule(); }
    QImage frame() { return view()->grabFramebuffer(); }

    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    }
    // Pressed at one view point, dragged in steps to another, released there.
    void dragInView(const QPointF& from, const QPointF& to)
    {
        pointer(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        frame();
        for (int step = 1; step <= 4; ++step) {
            pointer(QEvent::MouseMove, from + (to - from) * (step / 4.0), Qt::NoButton, Qt::LeftButton);
            frame();
        }
        pointer(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        frame();
    }
    void clickInView(const QPointF& at)
    {
        pointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        frame();
        pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        frame();
    }
    void clickWidget(nanogui::Widget* widget)
    {
        ASSERT_TRUE(widget->visibleRecursive());
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        clickInView(QPointF(centre.x(), centre.y()));
    }
    void typeInto(nanogui::TextBox* box, const QString& text)
    {
        const nanogui::Vector2i at = box->absolutePosition() + nanogui::Vector2i(box->width() - 3, box->height() / 2);
        clickInView(QPointF(at.x(), at.y()));
        for (int i = 0; i < 8; ++i) QTest::keyClick(view(), Qt::Key_Right);
        for (int i = 0; i < 8; ++i) QTest::keyClick(view(), Qt::Key_Backspace);
        frame();
        QTest::keyClicks(view(), text);
        QTest::keyClick(view(), Qt::Key_Enter);
        frame();
        ASSERT_EQ(box->value(), text.toStdString());
    }

    // Where an object of the preview shows in the view.
    QPointF onView(const Simple3D::Simple3DObject& object) const
    {
        const glm::vec2 p = module()->projectToView(glm::vec3(object.modelMatrix() * glm::vec4(0, 0, 0, 1)));
        return QPointF(p.x, p.y);
    }
    MocapJointEntry& joint(const std::string& name)
    {
        for (auto& [id, entry] : module()->character->joints)
            if (entry.joint->name == name) return entry;
        throw std::runtime_error("no joint " + name);
    }
    MocapTargetBone& proxyBone(const std::string& name)
    {
        for (MocapTargetBone& entry : module()->target->bones)
            if (entry.name == name) return entry;
        throw std::runtime_error("no bone " + name);
    }

    // The motion imported, the proxy dragged aside by its picture, clear of the skeleton at
    // the centre, and the spine bound to the arm bone by pressing on the one and releasing
    // over the other.
    void bindSpineToArm(const std::string& motion)
    {
        openFromToolbar();
        importMotion(motion);
        ASSERT_TRUE(module()->target->mesh);
        const glm::vec3 before = module()->target->position;
        const QPointF proxyAt = onView(*module()->target->mesh);
        dragInView(proxyAt, proxyAt + QPointF(220, 0));
        EXPECT_GT(module()->target->position.x, before.x + 5.0f);
        dragInView(onView(*joint("Spine").sphere), onView(*proxyBone("arm_bone").sphere));
    }

    // The clip made active as the clip list does it, its motion baked.
    void switchToClip(const std::string& name)
    {
        ASSERT_TRUE(engine_state::switchAnimClip(name, true));
        engine_state::setActiveClipByName(name);
        engine_state::clearUndoStacks();
        canvas->tryInstantCreatePose();
        canvas->updateToTime(float(engine_state::getCurrentTime()));
        drawUntilBaked();
    }

    AnimMocapWindowController* tool = nullptr;
};

TEST_F(MocapWindow, BindsAJointToABoneByDraggingAndTransfersTheMotion)
{
    // On the run clip the arm bone is driven by an FK motor.
    switchToClip("run");
    const std::string motion = tvk::test::dataPath("capture/orders.bvh").string();
    bindSpineToArm(motion);
    EXPECT_EQ(module()->mocapStart, 1.0f);
    EXPECT_EQ(module()->mocapEnd, 4.0f);
    // A BVH file holds one motion, named by the file; the window says which clip it keys.
    EXPECT_EQ(module()->clipCombo->items(), std::vector<std::string>{"orders"});
    EXPECT_FALSE(module()->clipCombo->enabled());
    EXPECT_EQ(module()->targetClipLabel->caption(), "run");
    MocapJointEntry& spine = joint("Spine");
    MocapTargetBone& arm = proxyBone("arm_bone");
    const MocapUtil::bindingEntry* binding = module()->bind->findBindingByBone(arm.bone);
    ASSERT_NE(binding, nullptr) << "no binding made";
    EXPECT_EQ(binding->joint, spine.joint);
    EXPECT_TRUE(module()->bindingWindow->visible());
    EXPECT_EQ(module()->targetLabel->caption(), "arm_bone");
    EXPECT_EQ(module()->sourceLabel->caption(), "Spine");
    EXPECT_TRUE(MocapUtil::getBindStore().contains(motion)) << "the binding is saved into the store";
    frame();
    EXPECT_TRUE(arm.link->visible);
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("mocap_window", frame()));

    // Run keys the bone's FK motor over the character range.
    meshBonesMotor* fk = engine_state::getGlobalBonesMotorManager()->getMotorsWithBone(arm.bone).front();
    const std::string fkName = fk->getName();
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(fk->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    const std::vector<glm::vec2> keysBefore = angle->getPoints();
    const size_t undoSteps = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    clickWidget(module()->runButton);
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), undoSteps + 1);
    EXPECT_NE(angle->getPoints(), keysBefore);
    EXPECT_EQ(module()->uiMode, QVMocapModule::kModeNormal) << "an FK bone transfers without errors";
    EXPECT_TRUE(canvas->getRecomputeCache()) << "the canvas bakes the new motion";
    // Undone as Ctrl+Z does it, while the tool keeps drawing: the rig is read again, and the
    // proxy mirrors the new one.
    ASSERT_TRUE(tvk::ui_bridge::getInterfaceHost()->performMainWindowAction("myUndo"));
    auto restoredAngle = [&]() -> bezierPathSplineInterpolator* {
        for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors())
            if (motor->getName() == fkName) return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
        return nullptr;
    };
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        drawFrame();
        return restoredAngle() && restoredAngle()->getPoints() == keysBefore;
    }));
    angle = restoredAngle();
    frame();
    EXPECT_NE(module()->target, nullptr);
    EXPECT_EQ(module()->bind->findBindingByBone(bone("arm_bone"))->joint, spine.joint)
        << "the binding follows the bone into the rig read again";
    EXPECT_EQ(angle->getPoints(), keysBefore) << "one undo step returns to the motion before";
}

TEST_F(MocapWindow, ListsTheBonesItCannotAnimate)
{
    // On the walk clip, open first, the arm bone swings by a rotate-cycle motor.
    bindSpineToArm(tvk::test::dataPath("capture/orders.bvh").string());
    clickWidget(module()->runButton);
    ASSERT_EQ(module()->uiMode, QVMocapModule::kModeErrors);
    EXPECT_TRUE(module()->errorWindow->visible());
    EXPECT_FALSE(module()->bindingWindow->visible());
    EXPECT_EQ(module()->errorList->items(), std::vector<std::string>{"arm_bone"});
    tvk::test::saveScreenshotSheet("mocap_window_errors.png", {frame()}, false);
    clickWidget(module()->dismissButton);
    EXPECT_EQ(module()->uiMode, QVMocapModule::kModeNormal);
    EXPECT_TRUE(module()->mainBarWindow->visible());
    EXPECT_FALSE(module()->errorWindow->visible());
}

TEST_F(MocapWindow, FrameRangesDialogTakesOnlyForwardRanges)
{
    openFromToolbar();
    importMotion(tvk::test::dataPath("capture/orders.bvh").string());
    const float charStart = module()->charStart, charEnd = module()->charEnd;
    clickWidget(module()->playbackButtonWindow->children().front()->children().front());
    ASSERT_EQ(module()->uiMode, QVMocapModule::kModeFrameRanges);
    EXPECT_FALSE(module()->mainBarWindow->visible());
    tvk::test::saveScreenshotSheet("mocap_window_ranges.png", {frame()}, false);
    typeInto(module()->charStartBox, "100");
    typeInto(module()->charEndBox, "50");
    typeInto(module()->mocapStartBox, "2");
    typeInto(module()->mocapEndBox, "3");
    clickWidget(module()->okButton);
    EXPECT_EQ(module()->uiMode, QVMocapModule::kModeNormal);
    EXPECT_EQ(module()->charStart, charStart);
    EXPECT_EQ(module()->charEnd, charEnd);
    EXPECT_EQ(module()->mocapStart, 2.0f);
    EXPECT_EQ(module()->mocapEnd, 3.0f);
    EXPECT_EQ(module()->target->frame, charStart) << "the preview jumps to the character range's start";
}

// An FBX file as this program writes it: a three-joint chain with two clips.
std::string writeNativeFbxMotion()
{
    fbx::Scene scene;
    scene.name = fbx::kNativeSceneName;
    int parent = -1;
    for (const char* name : {"Hips", "Spine", "Head"}) {
        parent = scene.addNode(name, parent);
        scene.nodes[size_t(parent)].kind = fbx::NodeKind::Skeleton;
        scene.nodes[size_t(parent)].translation = {0, parent == 0 ? 0 : 10, 0};
    }
    for (const auto& [clip, frames] : {std::pair{"walk", 8}, {"jump", 4}}) {
        fbx::AnimCurveNode bend{"R", 1, "Lcl Rotation", {}};
        bend.curves[2] = fbx::AnimCurve{0.0, {0, fbx::secondsToTicks(frames / 24.0)}, {0.0f, 45.0f}, {4, 4}};
        scene.stacks.push_back({clip, 0, fbx::secondsToTicks(frames / 24.0), {{"Base Layer", {bend}}}});
    }
    const std::string path = tvk::test::scratchPath("native_motion.fbx").string();
    std::string error;
    EXPECT_TRUE(fbx::writeSceneFile(scene, path, error)) << error;
    return path;
}

TEST_F(MocapWindow, ImportsAnFbxMotionAndSwitchesItsClips)
{
    openFromToolbar();
    importMotion(writeNativeFbxMotion());
    EXPECT_NO_THROW(joint("Spine"));
    EXPECT_EQ(module()->character->joints.size(), 3u);
    EXPECT_EQ(module()->mocapEnd, 8.0f);
    // A scene this program wrote is read in the "Bone" pose.
    EXPECT_EQ(module()->poseCombo->selectedIndex(), 1);
    EXPECT_EQ(module()->character->poseMode, 1);
    nanogui::ComboBox* clips = module()->clipCombo;
    ASSERT_TRUE(clips->enabled());
    EXPECT_EQ(clips->items(), (std::vector<std::string>{"walk", "jump"}));

    clickWidget(clips);
    ASSERT_TRUE(clips->popup()->visible());
    tvk::test::saveScreenshotSheet("mocap_window_fbx_clips.png", {frame()}, false);
    clickWidget(clips->popup()->children().back());
    EXPECT_EQ(clips->selectedIndex(), 1);
    EXPECT_EQ(module()->mocapEnd, 4.0f) << "the frame range follows the clip";
    EXPECT_EQ(module()->character->player->getFrameCount(), 4);

    // A damaged file is refused with a message and leaves no joints.
    const std::string damaged = tvk::test::scratchPath("damaged_motion.fbx").string();
    std::vector<unsigned char> bytes = tvk::test::fileVector(writeNativeFbxMotion());
    bytes.resize(bytes.size() / 3);
    ASSERT_TRUE(writeVectorToFile(bytes, damaged));
    const auto refused = tvk::test::answerNextAlert("OK");
    tvk::test::answerNextFileDialog(QString::fromStdString(damaged));
    clickWidget(module()->importButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return refused->shown;
    }));
    EXPECT_TRUE(module()->character->joints.empty());
    EXPECT_EQ(refused->message, "The motion file could not be read.");
    EXPECT_NE(refused->informativeText.find("ends outside"), std::string::npos) << refused->informativeText;
    EXPECT_FALSE(module()->clipCombo->enabled());
}

// A transfer moves the character with the motion; once the window is left with Escape the canvas
// behind shows the whole character, every posed point inside its picture.
TEST_F(MocapWindow, TheCanvasShowsTheWholeCharacterOnceTheWindowCloses)
{
    switchToClip("run");
    bindSpineToArm(tvk::test::dataPath("capture/orders.bvh").string());
    clickWidget(module()->runButton);
    ASSERT_EQ(module()->uiMode, QVMocapModule::kModeNormal);
    QTest::keyClick(view(), Qt::Key_Escape);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !tool->isVisible(); }));
    drawUntilBaked();
    tvk::test::runQueued();
    const QImage shown = drawFrame();
    const float* points = character()->getPosedPoints();
    const QRectF picture(0, 0, canvas->width(), canvas->height());
    for (int p = 0; p < character()->getPointCount(); ++p) {
        const QPointF onCanvas = at(glm::vec2(points[3 * p], points[3 * p + 1]));
        ASSERT_TRUE(picture.contains(onCanvas)) << "point " << p << " at " << onCanvas.x() << ", " << onCanvas.y();
    }
    tvk::test::saveScreenshotSheet("mocap_window_closed.png", {shown}, false);
}

} // namespace
