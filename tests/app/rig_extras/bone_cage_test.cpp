// The bone cage of the rig canvas's bones mode, driven by synthetic mouse events through the
// window: laid around two selected FK bones, dragged by a handle to re-pose and key them.
#include "app/canvas/bone_select_controllers.h"
#include "app/canvas/rig_render_view.h"
#include "app/rig_canvas_fixture.h"
#include "model/mesh_bone_composition.h"
#include "motors/bone_cage.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"
#include "render/components/bone_cage_render_component.h"
#include "state/engine_state_undo.h"

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

// Test fixture for driving the cage through mouse events. Its helpers start the canvas, pick both
// bones and read back keys, undo counts and bone positions, so the test can compare the state
// before and after a drag.
class BoneCage : public tvk::test::rigCanvasScaledProject {
protected:
    void startOnBones()
    {
        start();
        canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
        drawFrame();
    }
    // Dereferences the controller unchecked, so the test asserts that the pointer is not null
    // before its first call.
    AppSideUtil::bonesCageBoundsController& cage() { return *canvas->getBonesCageController(); }
    bool hasKeyAt(const std::string& motor, float frame) const
    {
        meshBonesMotor* found = engine_state::getGlobalBonesMotorManager()->findMotorByName(motor);
        // A missing motor, a missing "angle" channel or another interpolator type gives a null
        // pointer, which the return turns into false. A false result therefore does not prove that
        // the motor exists.
        auto* angle = found ? dynamic_cast<bezierPathSplineInterpolator*>(found->getInterpolator("angle")) : nullptr;
        return angle && angle->hasKeyAtTime(frame);
    }
    void selectBothBones()
    {
        click(middle("root"));
        // Control adds the arm to the selection the first click made; the test then expects two
        // selected bones.
        click(middle("arm_bone"), Qt::ControlModifier);
        drawFrame();
    }
    size_t animationUndoCount() { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    float lowestBoneEnd() const
    {
        // Starts far above the bones' positions so that the first end compared replaces it.
        float low = 1e9f;
        for (const char* name : {"root", "arm_bone"})
            low = std::min({low, bone(name)->getWorldStartPt().y, bone(name)->getWorldEndPt().y});
        return low;
    }
};

TEST_F(BoneCage, TwoFKBonesGetACageWhoseEdgeHandleDragPosesAndKeysThem)
{
    startOnBones();
    showFrame(3);
    drawFrame();
    ASSERT_NE(canvas->getBonesCageController(), nullptr);

    // The arm turns under a rotate cycle: with one FK bone there is no cage.
    selectBothBones();
    ASSERT_EQ(engine_state::getSelectedBones().size(), 2u);
    EXPECT_FALSE(cage().isActive());
    EXPECT_FALSE(cage().getComponent()->isVisible());

    std::string message;
    ASSERT_TRUE(canvas->runUnderDrawLock([&] {
        meshBone* arm = engine_state::getGlobalBoneComposition()->getRootBone()->findBoneByName("arm_bone");
        // Once the arm has an FK motor as well as the root, the same two-bone selection that gave
        // no cage above can get one.
        ASSERT_TRUE(meshBoneUtil::installMotorWithConditions(0.0f, engine_state::getGlobalBonesMotorManager(), {arm},
                                                             "meshFKMotor", message))
            << message;
    }));
    canvas->setRecomputeCache(true);
    drawUntilBaked();
    showFrame(3);
    drawFrame();

    // Empty space first: the selection goes, then both bones are picked again.
    click(middle("root") + glm::vec2(0.0f, 9.0f));
    selectBothBones();
    ASSERT_TRUE(cage().isActive());
    ASSERT_NE(cage().getCage(), nullptr);
    const QImage caged = drawFrame();
    EXPECT_TRUE(cage().getComponent()->isVisible());
    // A copy, not a reference: the drag changes cagePts, and the checks after it need the corners
    // as they were.
    const std::vector<glm::vec2> corners = cage().getCage()->cagePts;
    ASSERT_EQ(corners.size(), 4u);
    for (const char* name : {"root", "arm_bone"})
        for (const glm::vec2& end :
             {glm::vec2(bone(name)->getWorldStartPt()), glm::vec2(bone(name)->getWorldEndPt())}) {
            // Corner 0 holds the smallest x and y and corner 2 the largest, so these two bound
            // both bones; the margin absorbs float rounding.
            EXPECT_GE(end.x, corners[0].x - 1e-3f);
            EXPECT_LE(end.x, corners[2].x + 1e-3f);
            EXPECT_GE(end.y, corners[0].y - 1e-3f);
            EXPECT_LE(end.y, corners[2].y + 1e-3f);
        }
    ASSERT_GT(corners[2].y - corners[0].y, 0.1f) << "the swaying root lifts the box off a line";

    const float lowest = lowestBoneEnd();
    // No key may exist here yet, or finding one after the drag would prove nothing.
    ASSERT_FALSE(hasKeyAt("sway", 3.0f));
    const size_t undos = animationUndoCount();
    // The bottom edge's handle, pulled down by 3.
    const b2Vec2 handle = cage().getComponent()->getHandlePosition(4);
    const glm::vec2 from(handle.x, handle.y), to = from - glm::vec2(0.0f, 3.0f);
    press(from);
    EXPECT_TRUE(cage().isDragging());
    // A stop halfway makes the drag two moves, so the undo check below shows that moves are not
    // recorded one by one.
    dragTo(from - glm::vec2(0.0f, 1.5f));
    drawFrame();
    dragTo(to);
    const QImage dragged = drawFrame();
    release(to);
    drawUntilBaked();

    const std::vector<glm::vec2>& moved = cage().getCage()->cagePts;
    EXPECT_NEAR(moved[0].y, corners[0].y - 3.0f, 1e-3f);
    EXPECT_NEAR(moved[1].y, corners[1].y - 3.0f, 1e-3f);
    EXPECT_NEAR(moved[0].x, corners[0].x, 1e-3f);
    // The top corners are compared exactly, since dragging the bottom edge must leave them
    // untouched.
    EXPECT_EQ(moved[2], corners[2]);
    EXPECT_EQ(moved[3], corners[3]);
    EXPECT_EQ(animationUndoCount(), undos + 1) << "one undo step a drag";
    EXPECT_TRUE(hasKeyAt("sway", 3.0f)) << "the root's FK motor is keyed at the frame";
    const QImage after = drawFrame();
    // The bone end on the cage's bottom edge goes down with it.
    EXPECT_LT(lowestBoneEnd(), lowest - 1.5f) << "the bones follow the lowered edge";
    EXPECT_NE(caged, after);
    tvk::test::saveScreenshotSheet("bone_cage_drag.png", {caged, dragged, after}, false);

    // A press beside every handle drops the cage.
    ASSERT_TRUE(cage().isActive());
    // Corner 2 did not move in the drag, so the old copy still marks the cage's upper right, and 4
    // units beyond it on both axes is outside the box.
    press(glm::vec2(corners[2]) + glm::vec2(4.0f, 4.0f));
    EXPECT_FALSE(cage().isActive());
    EXPECT_FALSE(cage().getComponent()->isVisible());
    release(glm::vec2(corners[2]) + glm::vec2(4.0f, 4.0f));
    // Undone, the frame's key goes.
    window->getMenuItem("undoMenuItem")->trigger();
    tvk::test::runQueued();
    drawUntilBaked();
    EXPECT_FALSE(hasKeyAt("sway", 3.0f));
}

} // namespace
