// The animation controller as the user meets it on the animating page of the "walk" and "run"
// project: opened from its menu item, a Line controller made in the new-controller window, the
// selected bone's FK motor added, a pose captured at each of the line's points, the driving
// point dragged with the mouse at two frames while the posed character follows, and the
// controller saved with the project and read back.
#include "app/animate/playback_view.h"
#include "app/app_test_support.h"
#include "app/controller/anim_controller_window.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "app/canvas/rig_modes.h"
#include "app/outline_test_support.h"
#include "app/rig_canvas_fixture.h"
#include "document/engine_values.h"
#include "model/mesh_cache_managers.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "render/components/bone_render_component.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox_panel.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <QTabBar>
#include <QTabWidget>

#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;
using animControllerUI::QVAnimControllerModule;

class AnimControllerWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
    }
    void TearDown() override
    {
        if (tool && tool->isVisible()) tool->closeOutWindow();
        tvk::test::runQueued();
        rigCanvasScaledProject::TearDown();
    }

    void openFromMenu()
    {
        QAction* item = window->getMenuItem("animateAnimControllerItem");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        tool = qobject_cast<AnimControllerWindowController*>(
            delegate.getControllers().getController("AnimControllerWindowController"));
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return module() && module()->uiBuilt;
        }));
        frame();
    }

    AnimControllerGLView* view() const { return tool->getRenderView(); }
    QVAnimControllerModule* module() const { return view()->getModule(); }
    QImage frame() { return view()->grabFramebuffer(); }

    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    }
    void clickAt(const glm::vec2& at)
    {
        pointer(QEvent::MouseButtonPress, QPointF(at.x, at.y), Qt::LeftButton, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, QPointF(at.x, at.y), Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        frame();
        frame();
    }
    void clickWidget(nanogui::Widget* widget)
    {
        ASSERT_TRUE(widget->visibleRecursive());
        ASSERT_TRUE(widget->enabled());
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        clickAt(glm::vec2(centre.x(), centre.y()));
    }
    void dragFromTo(const glm::vec2& from, const glm::vec2& to)
    {
        pointer(QEvent::MouseButtonPress, QPointF(from.x, from.y), Qt::LeftButton, Qt::LeftButton);
        frame();
        const glm::vec2 middle = 0.5f * (from + to);
        pointer(QEvent::MouseMove, QPointF(middle.x, middle.y), Qt::NoButton, Qt::LeftButton);
        pointer(QEvent::MouseMove, QPointF(to.x, to.y), Qt::NoButton, Qt::LeftButton);
        frame();
        pointer(QEvent::MouseButtonRelease, QPointF(to.x, to.y), Qt::LeftButton, Qt::NoButton);
        frame();
    }
    // The mode tab i clicked at its middle.
    void clickTab(int i)
    {
        const float s = engine_state::getUIScale(2.0f);
        clickAt(glm::vec2((float(i) + 0.4f) * 300.0f * s, 20.0f * s));
        ASSERT_EQ(module()->mode, i);
    }
    glm::vec2 vertexPoint(int i)
    {
        return module()->vertexToScreen(view()->width(), view()->height(),
                                        QVAnimControllerModule::selectedController()->getShapePoint(i));
    }

    meshBonesMotor* sway() const
    {
        for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors())
            if (motor->getName() == "sway") return motor;
        return nullptr;
    }
    // The direction of the sway motor's bone at the frame, as the canvas has baked it.
    float swayBoneAngle(int frame)
    {
        const std::string bone = sway()->getBones().front()->getName();
        const auto [start, end] = character()->getBoneCacheManager()->interpolateBoneAtTime(bone, float(frame));
        return std::atan2(end.y - start.y, end.x - start.x);
    }
    void bakeCanvas()
    {
        canvas->setRecomputeCache(true);
        drawFrame();
        drawUntilBaked();
    }

    // The box's text replaced as typed, then Enter.
    void typeInto(nanogui::TextBox* box, const QString& text)
    {
        const nanogui::Vector2i at = box->absolutePosition() + nanogui::Vector2i(box->width() - 3, box->height() / 2);
        clickAt(glm::vec2(at.x(), at.y()));
        for (int i = 0; i < 12; ++i) QTest::keyClick(view(), Qt::Key_Right);
        for (int i = 0; i < 30; ++i) QTest::keyClick(view(), Qt::Key_Backspace);
        QTest::keyClicks(view(), text);
        QTest::keyClick(view(), Qt::Key_Enter);
        frame();
        frame();
    }
    // A new controller of the type row (0 Line, 1 Polygon), made through its window.
    meshControllerMotor* newController(int typeRow)
    {
        clickWidget(module()->newControllerButton);
        clickWidget(module()->typeList->mListBox->getItem(typeRow));
        clickWidget(module()->okButton);
        return QVAnimControllerModule::selectedController();
    }
    // The confirmation's "Ok" (first) or "Cancel" (second) button.
    nanogui::Widget* confirmButton(int index)
    {
        return module()->confirmWindow->children().back()->childAt(index);
    }

    AnimControllerWindowController* tool = nullptr;
};

TEST_F(AnimControllerWindow, ShapeSettingsClampTheirPointsAndMotorChangesAskBeforeClearingPoses)
{
    openFromMenu();
    meshControllerMotor* polygon = newController(1);
    ASSERT_NE(polygon, nullptr);
    ASSERT_EQ(polygon->getShapeType(), meshControllerMotor::shapePolygon);
    ASSERT_EQ(polygon->getShapePointCount(), 3);
    EXPECT_NEAR(polygon->getShapePoint(0).x, 10.0f, 1e-4);
    EXPECT_NEAR(polygon->getShapePoint(1).x, -5.0f, 1e-4);
    EXPECT_NEAR(std::abs(polygon->getShapePoint(1).y), 8.66f, 1e-2);
    // In a view w pixels wide the circle of points has a radius of 0.2 w about the centre.
    const int w = view()->width(), h = view()->height();
    EXPECT_NEAR(module()->vertexToScreen(w, h, polygon->getShapePoint(0)).x, float(w / 2) + 0.2f * float(w), 1e-3);

    const struct {
        const char* typed;
        int points;
    } counts[] = {{"2", 3}, {"0", 3}, {"abc", 3}, {"20", 12}, {"5", 5}};
    for (const auto& c : counts) {
        typeInto(module()->pointCountBox, c.typed);
        EXPECT_EQ(polygon->getVertexCount(), c.points) << c.typed;
        EXPECT_EQ(module()->pointCountBox->value(), std::to_string(c.points)) << "shown clamped: " << c.typed;
    }
    // The rest point is the last shape point, at the centre, and not counted.
    clickWidget(module()->restPoseBox);
    ASSERT_TRUE(polygon->getHasRestPoint());
    EXPECT_EQ(polygon->getShapePointCount(), 6);
    EXPECT_EQ(polygon->getShapePoint(5), glm::vec2(0.0f));
    EXPECT_EQ(module()->pointCountBox->value(), "5");

    // A Line takes 2 points at least.
    meshControllerMotor* line = newController(0);
    ASSERT_EQ(line->getShapeType(), meshControllerMotor::shapeLine);
    EXPECT_EQ(line->getName(), "mesh_controller_1");
    EXPECT_FALSE(module()->restPoseBox->enabled());
    typeInto(module()->pointCountBox, "1");
    EXPECT_EQ(line->getVertexCount(), 2);

    // Renaming, cancelled after editing the text, keeps the name.
    clickWidget(module()->renameControllerButton);
    ASSERT_TRUE(module()->textInputWindow->visible());
    EXPECT_EQ(module()->inputTitle->caption(), "Rename Pose");
    module()->inputBox->setValue("edited");
    clickWidget(module()->textInputWindow->children().back()->childAt(1));
    EXPECT_EQ(line->getName(), "mesh_controller_1");
    EXPECT_EQ(module()->mode, animControllerUI::modeCreate);

    // A pose on the line: adding motors asks first; Cancel keeps the pose, Ok removes it.
    engine_state::getSelectedBones() = {sway()->getBones().front()};
    clickTab(animControllerUI::modeCapture);
    clickAt(vertexPoint(0));
    clickWidget(module()->captureButton);
    clickWidget(module()->textInputWindow->children().back()->childAt(0));
    ASSERT_EQ(line->getPoses().size(), 1u);
    clickTab(animControllerUI::modeCreate);
    clickWidget(module()->addMotorsButton);
    ASSERT_TRUE(module()->confirmWindow->visible());
    EXPECT_EQ(module()->confirmTitle->caption(), "Clear Captured Poses");
    EXPECT_EQ(module()->mode, animControllerUI::modeConfirm);
    clickWidget(confirmButton(1));
    EXPECT_EQ(line->getPoses().size(), 1u);
    EXPECT_TRUE(line->getBoneMotorIds().empty());
    clickWidget(module()->addMotorsButton);
    clickWidget(confirmButton(0));
    EXPECT_TRUE(line->getPoses().empty());
    EXPECT_EQ(line->getBoneMotorIds(), std::set<int>{sway()->id});
    // Another controller does not take a motor this one drives.
    clickWidget(module()->controllerList->mListBox->getItem(0));
    ASSERT_EQ(QVAnimControllerModule::selectedController(), polygon);
    clickWidget(module()->addMotorsButton);
    EXPECT_TRUE(polygon->getBoneMotorIds().empty());

    // Copied keys are forgotten on the Create tab: a later paste keys nothing new.
    clickTab(animControllerUI::modeAnimate);
    clickWidget(module()->copyKnotsButton);
    EXPECT_FALSE(module()->keyClipboard.empty());
    clickTab(animControllerUI::modeCreate);
    EXPECT_TRUE(module()->keyClipboard.empty());

    // Ctrl+Z in the tool runs the project's undo: the polygon's refused add, then the line's
    // motor with the poses it cleared, go back. The tool hands it to the main queue, drained as
    // the application drains it.
    const tvk::test::PumpedMainQueue pump;
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        meshControllerMotor* reread = engine_state::getControllerMotorManager()->findMotorByName("mesh_controller_1");
        return reread && reread->getBoneMotorIds().empty() && !reread->getPoses().empty();
    }));
}

TEST_F(AnimControllerWindow, CapturedPosesFollowTheDraggedDrivingPointAndComeBackWithTheProject)
{
    openFromMenu();
    ASSERT_EQ(module()->mode, animControllerUI::modeCreate);
    EXPECT_FALSE(module()->motorSettingsWindow->visible()) << "no controller yet";

    // New Controller: the Line row, then OK.
    clickWidget(module()->newControllerButton);
    ASSERT_TRUE(module()->newControllerWindow->visible());
    EXPECT_FALSE(module()->modeTabsShown);
    EXPECT_EQ(module()->nameBox->value(), "mesh_controller_0");
    EXPECT_FALSE(module()->okButton->enabled());
    const QImage types = frame();
    EXPECT_TRUE(tvk::test::displayShowsExpected("anim_controller_window", view()));
    clickWidget(module()->typeList->mListBox->getItem(0));
    clickWidget(module()->okButton);
    EXPECT_FALSE(module()->newControllerWindow->visible());
    meshControllerMotor* controller = QVAnimControllerModule::selectedController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getName(), "mesh_controller_0");
    ASSERT_EQ(controller->getShapeType(), meshControllerMotor::shapeLine);
    ASSERT_EQ(controller->getShapePointCount(), 3);
    EXPECT_EQ(controller->getShapePoint(0), glm::vec2(-10.0f, 0.0f));
    EXPECT_TRUE(module()->motorSettingsWindow->visible());
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION));

    // The sway bone selected on the canvas; its FK motor added to the controller.
    engine_state::getSelectedBones() = {sway()->getBones().front()};
    clickWidget(module()->addMotorsButton);
    ASSERT_EQ(controller->getBoneMotorIds(), std::set<int>{sway()->id});
    ASSERT_EQ(module()->boneMotorList->mListBox->getItemCount(), 1);

    // Capture: each point of the line holds the bone turned a little further at frame 0.
    clickTab(animControllerUI::modeCapture);
    engine_state::setCurrentTime(0);
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(sway()->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    const float poses[] = {-40.0f, 0.0f, 50.0f};
    float posedAngle[3] = {};
    for (int i = 0; i < 3; ++i) {
        angle->setKey(0.0f, poses[i]);
        bakeCanvas();
        posedAngle[i] = swayBoneAngle(0);
        clickAt(vertexPoint(i));
        ASSERT_EQ(module()->selectedVertex, i);
        clickWidget(module()->captureButton);
        ASSERT_TRUE(module()->textInputWindow->visible());
        EXPECT_EQ(module()->inputBox->value(), "pose_" + std::to_string(i));
        clickWidget(module()->textInputWindow->children().back()->children().front());
        EXPECT_FALSE(module()->textInputWindow->visible());
        ASSERT_NE(controller->findNodePose(i), nullptr) << i;
        EXPECT_FALSE(module()->captureButton->enabled()) << "a pose sits there now";
    }
    EXPECT_NE(posedAngle[0], posedAngle[2]);
    const QImage capture = frame();

    // Animate: the controller on, the driving point dragged to the last point at frame 0 and
    // to the first at frame 12.
    clickTab(animControllerUI::modeAnimate);
    clickWidget(module()->activeBox);
    ASSERT_TRUE(controller->isActive());
    const int w = view()->width(), h = view()->height();
    dragFromTo(module()->blendPointToScreen(w, h, 0), vertexPoint(2));
    EXPECT_TRUE(module()->keyedFrames.count(0));
    window->getPlaybackView()->setTime(12);
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 12; }));
    frame();
    dragFromTo(module()->blendPointToScreen(w, h, 12), vertexPoint(0));
    EXPECT_EQ(module()->keyedFrames, (std::set<int>{0, 12}));
    EXPECT_TRUE(module()->prevKeyButton->enabled());
    EXPECT_FALSE(module()->nextKeyButton->enabled());
    const QImage animate = frame();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("anim_controller_window.png", {types, capture, animate}, true));
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("anim_controller_window", types));

    // The canvas plays the keys: the bone stands as pose 2 at frame 0 and as pose 0 at 12.
    drawFrame();
    drawUntilBaked();
    EXPECT_NEAR(swayBoneAngle(0), posedAngle[2], 1e-3);
    EXPECT_NEAR(swayBoneAngle(12), posedAngle[0], 1e-3);
    const float middle = swayBoneAngle(6);
    EXPECT_GT(std::abs(middle - posedAngle[0]), 0.05f);
    EXPECT_GT(std::abs(middle - posedAngle[2]), 0.05f);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("anim_controller_canvas.png", {showFrame(0), showFrame(6)}, false));

    // Previous Keyframe goes back to frame 0 through the playback bar.
    clickWidget(module()->prevKeyButton);
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 0; }));

    // Saved and opened again: the controller, its poses, keys and switch come back.
    tool->closeOutWindow();
    const std::string saved = (folder / "saved.tvkProj").string();
    ASSERT_TRUE(window->saveProjectFromPath(saved));
    ASSERT_TRUE(window->loadProjectFromPath(saved, false));
    drawFrame();
    drawUntilBaked();
    ASSERT_EQ(engine_state::getControllerMotorManager()->getMotors().size(), 1u);
    meshControllerMotor* reread = engine_state::getControllerMotorManager()->getMotors().front();
    EXPECT_EQ(reread->getName(), "mesh_controller_0");
    EXPECT_TRUE(reread->isActive());
    EXPECT_EQ(reread->getPoseNames(), (std::vector<std::string>{"pose_0", "pose_1", "pose_2"}));
    EXPECT_NEAR(swayBoneAngle(0), posedAngle[2], 1e-3);
    EXPECT_NEAR(swayBoneAngle(12), posedAngle[0], 1e-3);

    // Shown again, the tool lists the project's controller.
    window->myAnimController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return view()->isActive();
    }));
    EXPECT_EQ(module()->controllerList->mListBox->getItemCount(), 1);
}

// The rig canvas draws the bones a controller moves yellow; those of the controller being
// edited pulse between yellow and dark, and bones no controller moves stay plain.
TEST_F(AnimControllerWindow, TheCanvasMarksTheBonesOfControllersAndPulsesTheEditedOnes)
{
    openFromMenu();
    const std::string swayBone = sway()->getBones().front()->getName();
    const auto renderOf = [&](const std::string& name) -> boneRenderComponent* {
        for (boneRenderComponent* render : canvas->getBoneRenders())
            if (render->getBone()->getName() == name) return render;
        return nullptr;
    };
    boneRenderComponent* swayRender = renderOf(swayBone);
    ASSERT_NE(swayRender, nullptr);
    std::vector<boneRenderComponent*> others;
    for (boneRenderComponent* render : canvas->getBoneRenders())
        if (render != swayRender) others.push_back(render);
    ASSERT_FALSE(others.empty());
    const auto colour = [](const boneRenderComponent* render) {
        const float* c = render->getColor();
        return glm::vec3(c[0], c[1], c[2]);
    };
    const auto expectPlain = [&] {
        for (const boneRenderComponent* render : others) {
            EXPECT_FALSE(render->isControllerDriven()) << render->getBone()->getName();
            EXPECT_EQ(colour(render), glm::vec3(1.0f)) << render->getBone()->getName();
        }
    };
    drawFrame();
    EXPECT_FALSE(swayRender->isControllerDriven());
    EXPECT_EQ(colour(swayRender), glm::vec3(1.0f));

    // A line controller driving the sway motor, being edited: its bone pulses.
    meshControllerMotor* line = newController(0);
    ASSERT_NE(line, nullptr);
    engine_state::getSelectedBones() = {sway()->getBones().front()};
    clickWidget(module()->addMotorsButton);
    ASSERT_EQ(line->getBoneMotorIds(), std::set<int>{sway()->id});
    // The pulse advances 0.1 radians a frame: 40 frames span well over half its period.
    std::vector<float> pulse;
    for (int i = 0; i < 40; ++i) {
        drawFrame();
        EXPECT_TRUE(swayRender->isControllerDriven());
        EXPECT_FLOAT_EQ(colour(swayRender).z, 0.1f);
        EXPECT_FLOAT_EQ(colour(swayRender).x, colour(swayRender).y);
        pulse.push_back(colour(swayRender).x);
    }
    const auto [low, high] = std::minmax_element(pulse.begin(), pulse.end());
    EXPECT_GT(*high - *low, 0.5f) << "the edited controller's bone pulses";
    expectPlain();

    // Another controller edited: the sway bone is still driven, steady yellow.
    ASSERT_NE(newController(1), nullptr);
    for (int i = 0; i < 3; ++i) {
        drawFrame();
        EXPECT_TRUE(swayRender->isControllerDriven());
        EXPECT_EQ(colour(swayRender), glm::vec3(1.0f, 1.0f, 0.1f));
    }
    expectPlain();
    ASSERT_NO_FATAL_FAILURE(saveShot(drawFrame(), "controller_driven_bones.png"));
}

// A Line of three points driving both bones' motors, pose_0 captured at frame 0 with the arm
// turned and pose_1 at the clip's last frame (the third point holds none), the arm's key moved,
// Active, the handle dragged onto pose_0: the canvas shows the character as pose_0 was captured
// (in the Regions tab, which draws no bones).
TEST_F(AnimControllerWindow, TheHandleOnACapturedPosePosesTheCharacterAsCaptured)
{
    openFromMenu();
    meshControllerMotor* line = newController(0);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->getShapePointCount(), 3);
    PartsView* parts = window->getPartsView();
    RigPartsView* bones = parts->getRigPartsHolderView()->getRigPartsView();
    bones->expandAll();
    tvk::test::clickRow(bones, "root");
    tvk::test::clickRow(bones, "arm_bone", Qt::ControlModifier);
    ASSERT_EQ(engine_state::getSelectedBones().size(), 2u);
    clickWidget(module()->addMotorsButton);
    ASSERT_EQ(line->getBoneMotorIds().size(), 2u);

    // The arm turned at frame 0, as the clip's keys put it.
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(sway()->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    angle->setKey(0.0f, 50.0f);
    bakeCanvas();
    clickTab(animControllerUI::modeCapture);
    for (const std::pair<int, int> capture : {std::pair{0, 0}, std::pair{1, 12}}) {
        const int vertex = capture.first, at = capture.second;
        window->getPlaybackView()->setTime(at);
        ASSERT_TRUE(tvk::test::processEventsUntil([at] { return engine_state::getCurrentTime() == at; }));
        frame();
        clickAt(vertexPoint(vertex));
        clickWidget(module()->captureButton);
        clickWidget(module()->textInputWindow->children().back()->children().front());
        ASSERT_NE(line->findNodePose(vertex), nullptr) << vertex;
    }
    QTabBar* tabs = parts->getTabView()->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Regions") QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
    ASSERT_EQ(canvas->getRigMode(), rigModes::kRegions);
    window->getPlaybackView()->setTime(0);
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 0; }));
    window->getMenuItem("viewFrameAllItem")->trigger();
    tvk::test::runQueued();
    drawFrame();
    const QImage captured = showFrame(0);
    // The clip's own key moved since: the controller, not the key, poses the arm from here on.
    angle->setKey(0.0f, -30.0f);
    bakeCanvas();
    const QImage keyed = showFrame(0);
    ASSERT_NE(keyed, captured);

    clickTab(animControllerUI::modeAnimate);
    clickWidget(module()->activeBox);
    ASSERT_TRUE(line->isActive());
    dragFromTo(module()->blendPointToScreen(view()->width(), view()->height(), 0), vertexPoint(0));
    drawFrame();
    drawUntilBaked();
    const QImage driven = showFrame(0);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("anim_controller_pose_0.png", {captured, keyed, driven}, false));
    EXPECT_EQ(driven, captured);
}

} // namespace
