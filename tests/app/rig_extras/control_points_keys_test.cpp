// The control-points motor's editor in its Animate modes: a pose point picked on the canvas and
// dragged by the canvas's move or scale gizmo is keyed at the shown frame, one undo step a drag.
#include "app/controls/segmented_control.h"
#include "app/motors/deform_control_pts_edit_view.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "render/components/axis_handles.h"
#include "render/components/deform_control_pts_render_component.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"

#include <QPushButton>

namespace engine_state = tvk::engine_state;

namespace {

// Drives the control-points editor through the real window and canvas, then reads the outcome back
// from the motor's curves. The helpers run in a fixed order: installOnArm gives the arm region its
// motor, enter opens the editor for it, and choose switches the editor's segments before the
// canvas is clicked or dragged. The test shares one point through all its stages: it is placed at
// frame 0, moved at frame 10 and then scaled there, so each stage relies on the state the last one
// left.
class ControlPointKeys : public tvk::test::rigCanvasScaledProject {
protected:
    meshRenderRegion* arm() const { return character()->getRenderCompositions().front()->getRegionsMap().at("arm"); }
    // GoogleTest's ASSERT macros need a void function, so failures here are only recorded and the
    // run goes on to the return. The lookup by region yields null if no motor was bound or it has
    // another type, which the caller must check before use.
    meshDeformControlPtsMotor* installOnArm()
    {
        EXPECT_TRUE(canvas->setRigMode(rigModes::kRegions));
        click(glm::vec2(7.5f, 0.0f));
        // The motor is added under the draw lock, and the cache is then recomputed and baked
        // before the motor is handed out.
        canvas->runUnderDrawLock([&] {
            EXPECT_TRUE(meshBoneUtil::installDeformMotor(0.0f, engine_state::getGlobalDeformMotorManager(), arm(),
                                                         &character()->getRenderCompositions().front()->getBonesMap(),
                                                         "meshDeformControlPtsMotor"));
        });
        canvas->setRecomputeCache(true);
        drawUntilBaked();
        return dynamic_cast<meshDeformControlPtsMotor*>(engine_state::getGlobalDeformMotorManager()->findMotorForRegion(arm()));
    }
    // Waits until the editor is the holder's top subview, then lets queued events and frames
    // alternate three times so the view and canvas settle. Returns null if the editor never came
    // up.
    DeformControlPtsEditView* enter()
    {
        canvas->switchToDeformEditRender(true, "meshDeformControlPtsMotor");
        MotorEditHolderView* holder = window->getMotorEditHolderView();
        EXPECT_TRUE(tvk::test::processEventsUntil(
            [&] { return qobject_cast<DeformControlPtsEditView*>(holder->getTopTabSubview()) != nullptr; }));
        for (int i = 0; i < 3; ++i) {
            tvk::test::runQueued();
            drawFrame();
        }
        return qobject_cast<DeformControlPtsEditView*>(holder->getTopTabSubview());
    }
    void choose(segmentedControl* control, int segment)
    {
        QTest::mouseClick(control->segmentButton(segment), Qt::LeftButton);
        drawFrame();
        drawFrame();
    }
    bezierPathSplineInterpolator* curve(meshDeformControlPtsMotor* motor, const char* name) const
    {
        return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
    }
    size_t animationUndoCount() { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    // A drag in steps, a frame drawn after each, as a hand moves.
    void dragFrom(glm::vec2 from, glm::vec2 to)
    {
        // For a drag from (7.5, 0) to (9.5, 1) the moves land on (8, 0.25), (8.5, 0.5), (9, 0.75)
        // and (9.5, 1), so the last move already stands where the button is released.
        press(from);
        for (int step = 1; step <= 4; ++step) {
            dragTo(from + (to - from) * float(step) / 4.0f);
            drawFrame();
        }
        release(to);
        drawFrame();
    }
};

TEST_F(ControlPointKeys, AGizmoDragAtFrameTenKeysThePosePointAtFrameTen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    meshDeformControlPtsMotor* motor = installOnArm();
    ASSERT_NE(motor, nullptr);
    DeformControlPtsEditView* bar = enter();
    ASSERT_NE(bar, nullptr);
    auto* overlay = dynamic_cast<deformControlPtsRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(overlay, nullptr);

    // One control point, added at frame 0.
    const glm::vec2 point(7.5f, 0.0f);
    choose(bar->authorModeControl, 1);
    click(point);
    ASSERT_EQ(motor->getControlPts().size(), 1u);

    // Animate, Translate, at frame 10: a click picks the pose point and the move gizmo stands on it.
    choose(bar->mainModeControl, 1);
    ASSERT_EQ(overlay->getMode(), 2);
    // The frame is changed before the pick and the drag, since the key is expected at the frame
    // shown, not at frame 0 where the point was added.
    showFrame(10);
    drawFrame();
    click(point);
    // The selection counts from 0 while the curve names count from 1: point 0 is the one behind
    // Pos1X and Scale1X.
    EXPECT_EQ(overlay->getSelected(), 0);
    axisHandleComponent* gizmo = overlay->getModeGizmo();
    ASSERT_NE(gizmo, nullptr);
    EXPECT_TRUE(gizmo->isActive());
    EXPECT_NEAR(gizmo->posX, point.x, 1e-4f);
    const QImage picked = drawFrame();

    // The gizmo's centre dragged by (2, 1): one key at frame 10 on each position curve.
    const size_t undos = animationUndoCount();
    const glm::vec2 to = point + glm::vec2(2.0f, 1.0f);
    dragFrom(point, to);
    EXPECT_EQ(animationUndoCount(), undos + 1) << "one undo step a drag";
    ASSERT_TRUE(curve(motor, "Pos1X")->hasKeyAtTime(10.0f));
    ASSERT_TRUE(curve(motor, "Pos1Y")->hasKeyAtTime(10.0f));
    EXPECT_NEAR(curve(motor, "Pos1X")->valueAt(10.0f), to.x, 1e-3f);
    EXPECT_NEAR(curve(motor, "Pos1Y")->valueAt(10.0f), to.y, 1e-3f);
    EXPECT_NEAR(curve(motor, "Pos1X")->valueAt(0.0f), point.x, 1e-3f) << "frame 0 keeps its key";
    // A move must key position alone, which also leaves the scale curve without a key at frame 10
    // for the later check.
    EXPECT_FALSE(curve(motor, "Scale1X")->hasKeyAtTime(10.0f));
    EXPECT_NEAR(gizmo->posX, to.x, 1e-3f) << "the gizmo follows the point";
    const QImage moved = drawFrame();
    EXPECT_NE(picked, moved);

    // Scale: the uniform handle dragged up-right grows both scales, keyed at frame 10.
    choose(bar->transformModeControl, 2);
    ASSERT_EQ(overlay->getMode(), 3);
    // The point is picked again at its moved place, (9.5, 1), because that is where it stands at
    // frame 10.
    click(to);
    ASSERT_EQ(overlay->getSelected(), 0);
    drawFrame();
    dragFrom(to, to + glm::vec2(0.2f, 0.2f));
    ASSERT_TRUE(curve(motor, "Scale1X")->hasKeyAtTime(10.0f));
    EXPECT_GT(curve(motor, "Scale1X")->valueAt(10.0f), 1.05f);
    // Equal values on both axes tell the uniform handle from a single-axis one.
    EXPECT_NEAR(curve(motor, "Scale1X")->valueAt(10.0f), curve(motor, "Scale1Y")->valueAt(10.0f), 1e-4f);
    tvk::test::saveScreenshotSheet("control_points_keys.png", {picked, moved, drawFrame()}, false);
}

} // namespace
