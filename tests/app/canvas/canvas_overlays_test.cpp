// The rig canvas's deform-motor editors and warp overlay: chosen by the motor type, entered
// and left with their modes, driven by synthetic mouse events through the window.
#include "app/canvas/rig_render_view.h"
#include "app/motors/deform_mean_value_edit_view.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/components/deform_control_pts_render_component.h"
#include "render/components/deform_mean_value_render_component.h"
#include "render/components/deform_pbd_component.h"
#include "render/components/deform_points_edit_component.h"
#include "render/components/deform_xform_render_component.h"
#include "render/components/warp_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "state/engine_state_undo.h"
#include "support/global_queue_hold.h"

#include <QPushButton>

#include <typeinfo>

namespace engine_state = tvk::engine_state;

namespace {

// Checks the editors for deform motors and the warp overlay by selecting the arm region,
// installing a motor on it and working the editor with mouse events. Most tests go through
// editArmWith, which selects, installs, bakes and then opens the editor, in that order. From there
// they compare three things: the editor object in the scene, the offsets it previews, and the
// displacements the bake leaves in the character's cache. Selections, motor managers and undo
// stacks are shared through engine_state, so counts are taken before a change and compared after
// it.
class CanvasOverlays : public tvk::test::rigCanvasScaledProject {
protected:
    // Looks in the first composition only, and at() throws for a name the map does not hold.
    meshRenderRegion* region(const std::string& name) const
    {
        return character()->getRenderCompositions().front()->getRegionsMap().at(name);
    }
    // The region selected as a click in the regions mode selects it, with a motor of the type.
    void editArmWith(const std::string& type)
    {
        // The mode comes first, because it decides what the click below selects.
        ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
        click(glm::vec2(7.5f, 0.0f));
        // A failed ASSERT leaves only this helper, not the test that called it, so callers still
        // check that they got an editor.
        ASSERT_EQ(engine_state::getSelectedRegions().size(), 1u);
        ASSERT_EQ(engine_state::getSelectedRegions().front(), region("arm"));
        // The motor list is changed under the draw lock, so no frame is drawn from it meanwhile.
        // The inner ASSERT only leaves the lambda; the outer one checks that the work was run at
        // all.
        ASSERT_TRUE(canvas->runUnderDrawLock([&] {
            ASSERT_TRUE(meshBoneUtil::installDeformMotor(0.0f, engine_state::getGlobalDeformMotorManager(), region("arm"),
                                                         &character()->getRenderCompositions().front()->getBonesMap(),
                                                         type));
        }));
        // The bake with the new motor is finished before the editor opens, so the tests start with
        // none under way.
        canvas->setRecomputeCache(true);
        drawUntilBaked();
        canvas->switchToDeformEditRender(true, type);
        // Delivers what the switch has posted to the Qt queue, so that it takes effect before the
        // frame is drawn.
        QCoreApplication::sendPostedEvents();
        drawFrame();
    }
    size_t editorsInScene() const
    {
        size_t count = 0;
        // An editor that has been replaced or closed can stay in the group until it is cleared
        // out, so those marked for removal are not counted.
        for (basicGameProcessInterface* object : canvas->getGame()->getGroup("ui"))
            if (dynamic_cast<deformRenderComponent*>(object) && !object->markedForRemoval) ++count;
        return count;
    }
    MotorEditHolderView* holder() const { return window->getMotorEditHolderView(); }
    // The bake steps curves from tables, the preview evaluates them: equal up to rounding.
    static void expectNear(const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b, const char* what)
    {
        // The sizes are checked with ASSERT because the loop indexes both lists by the length of
        // the first.
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) {
            // The tolerance is absolute: 0.50000 and 0.50005 pass as equal, 0.50000 and 0.50020 do
            // not.
            EXPECT_NEAR(a[i].x, b[i].x, 1e-4f) << what << ", point " << i;
            EXPECT_NEAR(a[i].y, b[i].y, 1e-4f) << what << ", point " << i;
        }
    }
};

TEST_F(CanvasOverlays, EachDeformMotorTypeGetsItsEditorAndTheSoftBodyNoRecomputeOnRelease)
{
    start();
    struct Case {
        const char* type;
        // A reference, since type_info cannot be copied; the objects typeid gives live until the
        // program ends.
        const std::type_info& editor;
        bool recomputes;
    };
    const Case cases[] = {
        {"meshDeformCageMotor", typeid(deformMeanValueRenderComponent), true},
        {"meshDeformXformMotor", typeid(deformXformRenderComponent), true},
        {"meshDeformGridMotor", typeid(deformGridRenderComponent), true},
        {"meshDeformPolyMotor", typeid(deformPolyRenderComponent), true},
        {"meshDeformControlPtsMotor", typeid(deformControlPtsRenderComponent), true},
        {"meshDeformPhysicsMotor", typeid(deformPBDComponent), false},
    };
    for (const Case& c : cases) {
        // Leaving an editor does not take its motor away, so from the second round on the install
        // meets an arm that already has a motor of another type.
        editArmWith(c.type);
        ASSERT_NE(canvas->getDeformEditRender(), nullptr) << c.type;
        // typeid on the object gives its exact class, where dynamic_cast would also accept a
        // derived one. It throws on a null pointer, hence the ASSERT before it.
        EXPECT_EQ(typeid(*canvas->getDeformEditRender()), c.editor) << c.type;
        EXPECT_EQ(canvas->getRigMode(), rigModes::kDeformEdit);
        EXPECT_EQ(canvas->getShouldComputeDeformMotorMode(), c.recomputes) << c.type;
        EXPECT_FALSE(character()->visible) << "the editor shows the region in place of the character";
        EXPECT_EQ(editorsInScene(), 1u);
        // Leaving returns the canvas to the regions mode, where the next round selects the arm
        // again.
        canvas->switchToDeformEditRender(false, "");
        drawFrame();
        EXPECT_EQ(canvas->getDeformEditRender(), nullptr);
        EXPECT_EQ(editorsInScene(), 0u) << "the editor leaves with its mode";
        EXPECT_EQ(canvas->getRigMode(), rigModes::kRegions);
        EXPECT_TRUE(character()->visible);
    }
}

TEST_F(CanvasOverlays, AnEditorMadeOverAnotherReplacesItAndNoRegionMeansNoEditing)
{
    start();
    editArmWith("meshDeformGridMotor");
    // Called directly, with the first editor still open and the arm still selected.
    canvas->createDeformEditRender("meshDeformGridMotor");
    drawFrame();
    EXPECT_EQ(editorsInScene(), 1u) << "the earlier editor is gone";

    canvas->switchToDeformEditRender(false, "");
    // This empties the selection itself, not a copy, so the switch below finds no region to edit
    // and leaves mode and character as they were.
    engine_state::getSelectedRegions().clear();
    canvas->switchToDeformEditRender(true, "meshDeformGridMotor");
    drawFrame();
    EXPECT_EQ(canvas->getRigMode(), rigModes::kRegions);
    EXPECT_EQ(canvas->getDeformEditRender(), nullptr);
    EXPECT_TRUE(character()->visible);
}

TEST_F(CanvasOverlays, TheCageEditorCentresTheCameraAndBringsItsPanelWhichTakesItselfDown)
{
    start();
    // The count before is also the index of the tab that gets added: with 2 tabs open, the new one
    // is number 2.
    const int tabs = holder()->getTabCount();
    editArmWith("meshDeformCageMotor");
    EXPECT_NEAR(canvas->getCameraPos().x, 7.5f, 0.01f) << "the middle of the arm region";
    EXPECT_NEAR(canvas->getCameraPos().y, 0.0f, 0.01f);
    ASSERT_EQ(holder()->getTabCount(), tabs + 1);
    EXPECT_EQ(holder()->getTabType(tabs), "MOTOR_EDIT_MODE");
    EXPECT_EQ(holder()->getSelectedTab(), tabs);
    auto* panel = qobject_cast<DeformMeanValueEditView*>(holder()->getTopTabSubview());
    ASSERT_NE(panel, nullptr);
    // click() runs the button's handlers before it returns. The panel takes its own tab down in
    // response, so the pointer is not used after this line.
    panel->doneBtn->click();
    QCoreApplication::sendPostedEvents();
    drawFrame();
    EXPECT_EQ(holder()->getTabCount(), tabs);
    EXPECT_EQ(canvas->getRigMode(), rigModes::kRegions);
    EXPECT_EQ(editorsInScene(), 0u);
}

TEST_F(CanvasOverlays, DraggingALatticePointKeysItAndTheReleaseBakesTheClip)
{
    start();
    editArmWith("meshDeformGridMotor");
    auto* grid = dynamic_cast<deformGridRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(grid->nodes.empty());
    // The view is centred on (8, 0) and 20 by 16 units large, which leaves room around the arm for
    // the drag.
    canvas->frameCameraOn(b2Vec2(-2.0f, -8.0f), b2Vec2(18.0f, 8.0f));
    drawFrame();
    // A copy of the position, because the node moves during the drag while the targets are
    // measured from where it started.
    const glm::vec2 node(grid->nodes.front()->position.x, grid->nodes.front()->position.y);
    // The cache fills a list passed to it, so a lambda run on the spot lets the result be const.
    const std::vector<glm::vec2> before = [&] {
        std::vector<glm::vec2> local;
        character()->getDisplacementCacheManager()->getLocalDisplacementsAtTime("arm", local, 0.0f);
        return local;
    }();
    // A click selects the point, a drag then moves it.
    click(node);
    // The press that follows lands on a point already selected, so it starts a move of node 0
    // alone.
    ASSERT_EQ(grid->getSelection(), std::vector<int>{0});
    press(node);
    // The targets are (-1, -1), (-2, -2) and (-3, -3) from the start, with a frame drawn after
    // each; the release repeats the last.
    for (int step = 1; step <= 3; ++step) {
        dragTo(node + glm::vec2(-1.0f, -1.0f) * float(step));
        drawFrame();
    }
    release(node + glm::vec2(-3.0f, -3.0f));
    // Checked before anything more is drawn, since the next frame acts on the request.
    EXPECT_TRUE(canvas->getRecomputeCache()) << "the release bakes the clip";
    drawUntilBaked();
    drawFrame();
    // The node must still be where it was dropped once the bake is done, which shows that the drag
    // was keyed and not just displayed.
    EXPECT_NEAR(grid->nodes.front()->position.x, node.x - 3.0f, 0.05f);
    EXPECT_NEAR(grid->nodes.front()->position.y, node.y - 3.0f, 0.05f);
    std::vector<glm::vec2> after;
    character()->getDisplacementCacheManager()->getLocalDisplacementsAtTime("arm", after, 0.0f);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the lattice bends the region";
    expectNear(grid->previewOffsets[0], after, "the preview shows what the bake gives the arm");
    saveShot(drawFrame(), "canvas_grid_editor.png");
}

TEST_F(CanvasOverlays, ThePreviewRunsTheMotorAloneAtTheDraggedFrameThenOverTheClipAfterTheBake)
{
    start();
    // The range is set before the editor opens, because the preview takes its frames from it: 0 to
    // 20 with both ends is 21.
    engine_state::setGlobalTimeRange(0, 20);
    editArmWith("meshDeformGridMotor");
    auto* grid = dynamic_cast<deformGridRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->previewOffsets.size(), 21u) << "every frame of the clip";
    // A copy taken before the drag. It serves as the undragged shape for frame 0 and for frame 20
    // alike.
    const std::vector<glm::vec2> still = grid->previewOffsets.at(0);
    canvas->frameCameraOn(b2Vec2(-2.0f, -8.0f), b2Vec2(18.0f, 8.0f));
    // The drag keys the frame being shown, so frame 10 is brought up before the mouse goes down.
    showFrame(10);
    const QImage before = drawFrame();

    // Dragged at frame 10 and not yet released: that frame alone is run again.
    const glm::vec2 node(grid->nodes.front()->position.x, grid->nodes.front()->position.y);
    click(node);
    // The bake a click's release may ask for is over first: its end previews every frame again.
    drawUntilBaked();
    press(node);
    // There is no release yet, so no bake is asked for and the checks below see the preview of the
    // drag alone.
    dragTo(node + glm::vec2(-3.0f, -3.0f));
    const QImage dragged = drawFrame();
    EXPECT_NE(grid->previewOffsets.at(10), still) << "the lattice bends the arm at the dragged frame";
    EXPECT_EQ(grid->previewOffsets.at(20), still) << "the other frames wait for the bake";
    EXPECT_NE(before, dragged) << "the bent arm is drawn";
    saveShot(dragged, "canvas_grid_preview_drag.png");

    // Released: after the bake every frame is run again; past the new key the arm stays bent.
    release(node + glm::vec2(-3.0f, -3.0f));
    drawUntilBaked();
    expectNear(grid->previewOffsets.at(0), still, "the key at frame 0 is untouched");
    // The last key is now at frame 10, so frame 20 has to show the same shape as frame 10.
    expectNear(grid->previewOffsets.at(20), grid->previewOffsets.at(10), "held past the last key");
    std::vector<glm::vec2> baked;
    character()->getDisplacementCacheManager()->getLocalDisplacementsAtTime("arm", baked, 20.0f);
    expectNear(grid->previewOffsets.at(20), baked, "the bake agrees with the motor alone");
}

TEST_F(CanvasOverlays, AnEditorOpenedWhileABakeWaitsStopsItPreviewsAtOnceAndTheClipIsBakedWholeAfter)
{
    start();
    engine_state::setGlobalTimeRange(0, 20);
    editArmWith("meshDeformGridMotor");
    // The editor is closed and its bakes run out, so that the only bake in the block below is the
    // one started there.
    canvas->switchToDeformEditRender(false, "");
    drawUntilBaked();
    {
        // While this object lives, the workers of the global queue are occupied and a bake that
        // has been started cannot get on. Its scope ends before drawUntilBaked, which needs them
        // back.
        tvk::test::globalQueueHold hold;
        ASSERT_TRUE(hold.everyWorkerTaken());
        canvas->setRecomputeCache(true);
        drawFrame();
        // The frame has started the bake, but with no free worker it is left waiting, which is the
        // state the editor has to deal with.
        ASSERT_TRUE(canvas->isRecomputing());
        canvas->switchToDeformEditRender(true, "meshDeformGridMotor");
        QCoreApplication::sendPostedEvents();
        ASSERT_NE(canvas->getDeformEditRender(), nullptr);
        // The full count is there while the workers are still held, so the preview does not wait
        // for the queue.
        EXPECT_EQ(canvas->getDeformEditRender()->previewOffsets.size(), 21u)
            << "the waiting bake is stopped for the editor, which previews its motor at once";
        drawFrame();
        // Opening the editor stopped the bake halfway to nothing, so the next frame has to start
        // it over or the cache would stay incomplete.
        EXPECT_TRUE(canvas->isRecomputing()) << "the stopped bake starts again";
    }
    drawUntilBaked();
    EXPECT_TRUE(character()->getDisplacementCacheManager()->isAllReady()) << "no frame left out by the stop";
    std::vector<glm::vec2> baked;
    character()->getDisplacementCacheManager()->getLocalDisplacementsAtTime("arm", baked, 20.0f);
    expectNear(canvas->getDeformEditRender()->previewOffsets.at(20), baked,
               "the bake agrees with the preview");
}

TEST_F(CanvasOverlays, RemovingADeformMotorFreesItsRegionAndBakesTheClipAgain)
{
    start();
    editArmWith("meshDeformGridMotor");
    auto* grid = dynamic_cast<deformGridRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(grid, nullptr);
    // The lattice bent by a drag, so that the arm shows displaced.
    canvas->frameCameraOn(b2Vec2(-2.0f, -8.0f), b2Vec2(18.0f, 8.0f));
    drawFrame();
    const glm::vec2 node(grid->nodes.front()->position.x, grid->nodes.front()->position.y);
    click(node);
    press(node);
    // One move straight to the end is enough here, as only the bent result matters and not the
    // steps towards it.
    dragTo(node + glm::vec2(-3.0f, -3.0f));
    release(node + glm::vec2(-3.0f, -3.0f));
    drawUntilBaked();
    canvas->switchToDeformEditRender(false, "");
    drawFrame();
    meshDeformMotorManager* motors = engine_state::getGlobalDeformMotorManager();
    meshDeformMotor* motor = motors->findMotorForRegion(region("arm"));
    ASSERT_NE(motor, nullptr);
    // Makes sure the region really uses displacements now, so that finding the flag cleared after
    // the removal means something.
    ASSERT_TRUE(region("arm")->getUseLocalDisplacements());

    // Both observers add to this counter and are registered under its address, so the one
    // removeObserver call below names them both.
    int posts = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &posts, [&](const tvk::Notification&) { ++posts; }, MAIN_NOTIFY_REGION_NEW_CHANGE);
    tvk::NotificationCenter::defaultCenter().addObserver(
        &posts, [&](const tvk::Notification&) { ++posts; }, MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
    const size_t undos = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    // The motor is looked up by its region afterwards and the pointer is not used again, since the
    // removal takes it out of the manager.
    canvas->removeDeformMotor(motor);
    tvk::NotificationCenter::defaultCenter().removeObserver(&posts);
    EXPECT_EQ(motors->findMotorForRegion(region("arm")), nullptr);
    EXPECT_FALSE(region("arm")->getUseLocalDisplacements());
    EXPECT_FALSE(region("arm")->getUsePostDisplacements());
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), undos + 1);
    EXPECT_EQ(posts, 2);
    // The removal only asks for the bake; the offsets in the cache change when the frames below
    // have run it.
    EXPECT_TRUE(canvas->getRecomputeCache());
    drawUntilBaked();
    std::vector<glm::vec2> offsets;
    character()->getDisplacementCacheManager()->getLocalDisplacementsAtTime("arm", offsets, 0.0f);
    // Compared without a tolerance: with no motor left, the arm's offsets are exactly zero.
    for (const glm::vec2& offset : offsets)
        ASSERT_EQ(offset, glm::vec2(0.0f)) << "the arm is back at rest";

    // A motor the clip does not hold is left alone; none is nothing at all.
    meshDeformMotor stray;
    const size_t count = motors->getMotors().size();
    // The stray motor lives on the stack, so the canvas must not free a motor that the manager
    // does not hold.
    canvas->removeDeformMotor(&stray);
    canvas->removeDeformMotor(nullptr);
    EXPECT_EQ(motors->getMotors().size(), count);
}

TEST_F(CanvasOverlays, AWarpIsAddedShownWhileEditedAndRemovedWithItsSelection)
{
    start();
    ASSERT_TRUE(canvas->setRigMode(rigModes::kWarps));
    meshWarpMotorManager* warps = engine_state::getWarpMotorManager();
    // The clip may hold warps already, so the two new ones are found behind them, at index count
    // and count + 1.
    const size_t count = warps->getMotors().size();
    const size_t undos = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    canvas->addWarp();
    canvas->addWarp();
    ASSERT_EQ(warps->getMotors().size(), count + 2);
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), undos + 2);
    meshWarpMotor* first = warps->getMotors()[count];
    meshWarpMotor* second = warps->getMotors()[count + 1];

    // The warp is selected before the switch, because the overlay opens on the selected one.
    engine_state::setSelectedWarpMotor(first);
    canvas->switchToWarpEditRender(true);
    drawFrame();
    ASSERT_NE(canvas->getWarpRender(), nullptr);
    EXPECT_EQ(canvas->getRigMode(), rigModes::kWarpEdit);
    saveShot(drawFrame(), "canvas_warp_overlay.png");
    canvas->switchToWarpEditRender(false);
    EXPECT_EQ(canvas->getWarpRender(), nullptr) << "the overlay leaves with its mode";

    // Removing another warp than the selected one clears the selection all the same.
    canvas->removeWarp(second);
    EXPECT_EQ(engine_state::getSelectedWarpMotor(), nullptr);
    EXPECT_EQ(warps->getMotors().size(), count + 1);
    EXPECT_TRUE(canvas->getRecomputeCache());
}

} // namespace
