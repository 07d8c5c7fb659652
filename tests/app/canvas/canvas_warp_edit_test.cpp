// Editing a mesh warp beside and inside the rig canvas: the bar binds regions by its boxes and
// buttons, the move gizmo drags the warp mesh in the setup stage, the mesh warp window edits
// the size and the rotation keys, and its stage buttons take effect on the next release over
// the canvas. One undo step covers the whole pass.
#include "app/animate/anim_clip_manager.h"
#include "app/app_test_support.h"
#include "app/canvas/rig_render_view.h"
#include "app/motors/warp_node_edit_view.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "render/components/axis_handles.h"
#include "render/components/warp_render_component.h"
#include "render/imgui_manager.h"
#include "render/render_basic_texture_entity.h"
#include "render/warp_node_edit_module.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace engine_state = tvk::engine_state;
using WarpNodeEditSpace::WarpNodeEditModule;

namespace {

class CanvasWarpEdit : public tvk::test::rigCanvasScaledProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedWarpMotor(nullptr);
        rigCanvasScaledProject::TearDown();
    }
    MotorEditHolderView* holder() const { return window->getMotorEditHolderView(); }
    WarpNodeEditView* bar() const { return qobject_cast<WarpNodeEditView*>(canvas->getWarpEditView()); }
    WarpNodeEditModule* module() const { return canvas->getWarpEditModule(); }
    size_t undoCount() const { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    simpleAxisMoveComponent* gizmo() const
    {
        return dynamic_cast<simpleAxisMoveComponent*>(canvas->getPickerComponent("node_translate_component"));
    }
    QStandardItemModel* rows() const { return static_cast<QStandardItemModel*>(bar()->regionListView->model()); }
    bool ticked(int row, int column) const { return rows()->item(row, column)->checkState() == Qt::Checked; }

    // A new warp, selected and entered for editing; the bar shows and places the gizmo.
    meshWarpMotor* editNewWarp()
    {
        EXPECT_TRUE(canvas->setRigMode(rigModes::kWarps));
        canvas->addWarp();
        meshWarpMotor* warp = engine_state::getWarpMotorManager()->getMotors().back();
        engine_state::setSelectedWarpMotor(warp);
        undos_before = undoCount();
        canvas->switchToWarpEditRender(true);
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return bar() && bar()->isVisible(); }));
        settle();
        return warp;
    }
    // The frames the canvas draws as the bar comes in; the bar has placed its controls as it
    // was laid out, before it showed.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            tvk::test::runQueued();
            drawFrame();
        }
    }
    // The way a user ticks a box: the row made current, the space bar.
    void toggleBox(int row, int column)
    {
        QTreeView* list = bar()->regionListView;
        list->setFocus();
        list->setCurrentIndex(rows()->index(row, column));
        QTest::keyClick(list, Qt::Key_Space);
        // The list is read again after the change.
        tvk::test::runQueued();
    }

    static QPointF centre(const WarpNodeEditModule::box& box)
    {
        return QPointF((box.x0 + box.x1) / 2.0, (box.y0 + box.y1) / 2.0);
    }
    // A click on the canvas away from the window and the gizmo.
    void clickCanvasCorner() { clickAt(QPointF(canvas->width() - 20.0, canvas->height() - 20.0)); }
    // Through the window's stage button and a release over the canvas.
    void switchStage(int stage)
    {
        clickAt(centre(stage == WarpNodeEditModule::kAnimate ? module()->getAnimateButtonBox()
                                                             : module()->getSetupButtonBox()));
        clickCanvasCorner();
        tvk::test::runQueued();
    }

    size_t undos_before = 0;
};

TEST_F(CanvasWarpEdit, TheBarBindsRegionsByItsBoxesAndButtons)
{
    start();
    meshWarpMotor* warp = editNewWarp();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(canvas->getRigMode(), rigModes::kWarpEdit);
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "WARP_EDIT_MODE");
    EXPECT_FALSE(window->getAllowMenus());
    EXPECT_FALSE(window->getAnimClipView()->clipBtn->isVisible());
    EXPECT_EQ(undoCount(), undos_before + 1);

    std::vector<meshRenderRegion*>& regions = character()->getRenderCompositions().front()->getRegions();
    ASSERT_EQ(rows()->rowCount(), int(regions.size()));
    ASSERT_GE(regions.size(), 2u);
    for (size_t i = 0; i < regions.size(); ++i)
        EXPECT_EQ(rows()->item(int(i), WarpNodeEditView::kRegionColumn)->text().toStdString(), regions[i]->getName());

    // A mark on an unbound region is kept but shows only once the region is bound.
    toggleBox(0, WarpNodeEditView::kAttachmentColumn);
    EXPECT_TRUE(warp->hasAttachmentId(regions[0]->getTagId()));
    EXPECT_FALSE(ticked(0, WarpNodeEditView::kAttachmentColumn));
    toggleBox(0, WarpNodeEditView::kActiveColumn);
    EXPECT_TRUE(warp->hasRegion(regions[0]->getName()));
    EXPECT_TRUE(ticked(0, WarpNodeEditView::kActiveColumn));
    EXPECT_TRUE(ticked(0, WarpNodeEditView::kAttachmentColumn));
    toggleBox(0, WarpNodeEditView::kBackProjectionColumn);
    EXPECT_TRUE(warp->hasBackProjectionId(regions[0]->getTagId()));
    toggleBox(0, WarpNodeEditView::kAttachmentColumn);
    EXPECT_FALSE(warp->hasAttachmentId(regions[0]->getTagId()));

    bar()->selectAllBtn->click();
    QCoreApplication::processEvents();
    for (meshRenderRegion* region : regions)
        EXPECT_TRUE(warp->hasRegion(region->getName()));
    EXPECT_EQ(warp->getRegions().size(), regions.size());

    // Without a chosen row "Select Single" does nothing; with one it binds that region alone.
    bar()->regionListView->clearSelection();
    bar()->selectSingleBtn->click();
    EXPECT_EQ(warp->getRegions().size(), regions.size());
    const int last = int(regions.size()) - 1;
    bar()->regionListView->setCurrentIndex(rows()->index(last, WarpNodeEditView::kRegionColumn));
    bar()->selectSingleBtn->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(warp->getRegions().size(), 1u);
    EXPECT_EQ(warp->getRegions().front(), regions[size_t(last)]);
    EXPECT_TRUE(ticked(last, WarpNodeEditView::kActiveColumn));
    EXPECT_FALSE(ticked(0, WarpNodeEditView::kActiveColumn));
    ASSERT_NO_FATAL_FAILURE(saveShot(bar()->grab().toImage(), "canvas_warp_edit_bar.png"));

    bar()->clearAllBtn->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(warp->getRegions().empty());
    EXPECT_EQ(undoCount(), undos_before + 1) << "bindings push no undo step";
}

TEST_F(CanvasWarpEdit, TheSetupGizmoAndWindowMoveAndSizeTheWarpMesh)
{
    start();
    meshWarpMotor* warp = editNewWarp();
    ASSERT_NE(module(), nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        drawFrame();
        return gizmo()->isActive();
    })) << "placed by a frame a moment after";
    // A bake ending later (a slow machine, a large character) leaves the gizmo where it is.
    canvas->setRecomputeCache(true);
    drawUntilBaked();
    drawFrame();
    EXPECT_TRUE(gizmo()->isActive());
    EXPECT_NEAR(gizmo()->knobCentre->position.x, warp->getMeshTranslate().x, 1e-4f);

    // The gizmo's centre dragged 50 points right and 50 down.
    const b2Vec2 knob = gizmo()->knobCentre->position;
    const QPointF from = at(glm::vec2(knob.x, knob.y));
    sendAt(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    EXPECT_EQ(bar()->getGrabbedHandle(), 3);
    sendAt(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, from + QPointF(20, 30));
    sendAt(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, from + QPointF(50, 50));
    sendAt(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, from + QPointF(50, 50));
    EXPECT_NEAR(warp->getMeshTranslate().x, 1.0f, 1e-4f);
    EXPECT_NEAR(warp->getMeshTranslate().y, -1.0f, 1e-4f);
    drawFrame();
    EXPECT_NEAR(gizmo()->knobCentre->position.x, 1.0f, 1e-4f) << "the gizmo follows";
    EXPECT_NEAR(gizmo()->knobCentre->position.y, -1.0f, 1e-4f);
    ASSERT_NO_FATAL_FAILURE(saveShot(drawFrame(), "canvas_warp_edit_gizmo.png"));

    // A click on the first part of the window's "Size" slider sets the mesh's width alone.
    drawFrame();
    drawFrame();
    const WarpNodeEditModule::box size = module()->getValueSliderBox();
    ASSERT_GT(size.x1, size.x0);
    clickAt(QPointF(size.x0 + 0.1 * (size.x1 - size.x0), (size.y0 + size.y1) / 2.0));
    EXPECT_GT(warp->getMeshScale().x, 2.0f);
    EXPECT_LT(warp->getMeshScale().x, 25.0f);
    EXPECT_FLOAT_EQ(warp->getMeshScale().y, 1.0f);
    EXPECT_FLOAT_EQ(warp->getGlobalWarpScale().z, 1.0f);
    const QImage setup = drawFrame();

    // "Animate" in the window waits for the next release over the canvas.
    const WarpNodeEditModule::box before = module()->getWindowBox();
    clickAt(centre(module()->getAnimateButtonBox()));
    EXPECT_EQ(module()->peekModeRequest(), WarpNodeEditModule::kGoToAnimate);
    EXPECT_EQ(module()->getMode(), WarpNodeEditModule::kSetup);
    EXPECT_TRUE(canvas->getWarpRender()->isShown());
    EXPECT_TRUE(asksForBake([&] { clickCanvasCorner(); }));
    EXPECT_EQ(module()->getMode(), WarpNodeEditModule::kAnimate);
    EXPECT_FALSE(canvas->getWarpRender()->isShown());
    EXPECT_FALSE(canvas->getWarpRender()->useBindPose);
    EXPECT_TRUE(engine_state::getWarpMotorManager()->getActive());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !bar()->selectAllBtn->isEnabled(); }));
    EXPECT_FALSE(bar()->regionListView->isEnabled());
    EXPECT_TRUE(bar()->okBtn->isEnabled());
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        drawFrame();
        return !gizmo()->isActive();
    })) << "hidden in the animate stage";
    drawFrame();
    const QImage animate = drawFrame();
    EXPECT_FLOAT_EQ(module()->getWindowBox().x0, before.x0) << "the window opens where it stood";
    EXPECT_FLOAT_EQ(module()->getWindowBox().y0, before.y0);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("canvas_warp_edit_stages.png", {setup, animate}, false));
    EXPECT_EQ(undoCount(), undos_before + 1);
}

TEST_F(CanvasWarpEdit, RotationIsKeyedAtTheFrameAndDoneLeavesOneUndoStep)
{
    start();
    meshWarpMotor* warp = editNewWarp();
    switchStage(WarpNodeEditModule::kAnimate);
    ASSERT_EQ(module()->getMode(), WarpNodeEditModule::kAnimate);
    drawUntilBaked();
    engine_state::setCurrentTime(12);
    canvas->updateToTime(12.0f);
    drawFrame();
    drawFrame();

    const auto keyedAt = [&](const char* name, int frame) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(warp->getInterpolator(name));
        const std::vector<glm::vec2>& points = curve->getPoints();
        for (size_t i = 0; i < points.size(); i += 3)
            if (std::fabs(points[i].x - float(frame)) < 1e-3f) return true;
        return false;
    };
    for (const char* name : {"RotateX", "RotateY", "RotateZ"})
        ASSERT_FALSE(keyedAt(name, 12)) << name;
    // A press near the left end of the first part turns the warp back round x; the slider
    // keys all three curves while held, and its release over the canvas bakes.
    const WarpNodeEditModule::box rotation = module()->getValueSliderBox();
    const QPointF onX(rotation.x0 + 0.03 * (rotation.x1 - rotation.x0), (rotation.y0 + rotation.y1) / 2.0);
    sendAt(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, onX);
    drawFrame();
    sendAt(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, onX);
    drawFrame();
    for (const char* name : {"RotateX", "RotateY", "RotateZ"})
        EXPECT_TRUE(keyedAt(name, 12)) << name;
    auto* x = dynamic_cast<bezierPathSplineInterpolator*>(warp->getInterpolator("RotateX"));
    const float turned = x->valueAt(12.0f * x->step);
    EXPECT_LT(turned, -45.0f);
    EXPECT_GE(turned, -90.0f);
    EXPECT_EQ(module()->peekModeRequest(), WarpNodeEditModule::kRotationKeyed);
    EXPECT_FALSE(canvas->getRecomputeCache());
    sendAt(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, onX);
    EXPECT_TRUE(canvas->getRecomputeCache()) << "the release bakes the new rotation";
    EXPECT_EQ(module()->peekModeRequest(), WarpNodeEditModule::kNoRequest);
    EXPECT_EQ(module()->getMode(), WarpNodeEditModule::kAnimate);
    drawFrame();
    ASSERT_NO_FATAL_FAILURE(saveShot(drawFrame(), "canvas_warp_edit_rotation.png"));

    // Back to the setup: the warps stand still and the controls come back.
    switchStage(WarpNodeEditModule::kSetup);
    EXPECT_EQ(module()->getMode(), WarpNodeEditModule::kSetup);
    EXPECT_FALSE(engine_state::getWarpMotorManager()->getActive());
    EXPECT_TRUE(canvas->getWarpRender()->isShown());
    EXPECT_TRUE(canvas->getWarpRender()->useBindPose);
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return bar()->selectAllBtn->isEnabled(); }));

    // Done: the bar and the window go, the warp panel shows, the window is the user's again.
    bar()->okBtn->click();
    tvk::test::runQueued();
    EXPECT_EQ(canvas->getRigMode(), rigModes::kWarps);
    EXPECT_EQ(canvas->getWarpEditModule(), nullptr);
    EXPECT_EQ(canvas->getWarpRender(), nullptr);
    EXPECT_TRUE(engine_state::getWarpMotorManager()->getActive());
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return holder()->getSelectedTab() == 4; }));
    EXPECT_TRUE(window->getAllowMenus());
    EXPECT_TRUE(window->getAnimClipView()->clipBtn->isVisible());
    EXPECT_FALSE(gizmo()->isActive());
    EXPECT_EQ(undoCount(), undos_before + 1) << "the keys pushed none";

    // The one step takes the keys back.
    drawUntilBaked();
    window->undoOrRedoOperation(true);
    drawUntilBaked();
    meshWarpMotor* restored = engine_state::getWarpMotorManager()->getMotors().back();
    auto* restoredX = dynamic_cast<bezierPathSplineInterpolator*>(restored->getInterpolator("RotateX"));
    EXPECT_NEAR(restoredX->valueAt(12.0f * restoredX->step), 0.0f, 1e-4f);
}

// Entering warp editing without a selected warp changes nothing.
TEST_F(CanvasWarpEdit, WithoutASelectedWarpThereIsNoEditing)
{
    start();
    ASSERT_TRUE(canvas->setRigMode(rigModes::kWarps));
    engine_state::setSelectedWarpMotor(nullptr);
    const size_t undos = undoCount();
    canvas->switchToWarpEditRender(true);
    tvk::test::runQueued();
    EXPECT_EQ(canvas->getRigMode(), rigModes::kWarps);
    EXPECT_EQ(canvas->getWarpEditModule(), nullptr);
    EXPECT_EQ(bar(), nullptr);
    EXPECT_EQ(undoCount(), undos);
}

} // namespace
