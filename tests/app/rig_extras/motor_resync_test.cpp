// The motors of the animate page follow the regions of the rig page: a region removed takes its
// motors with it in every clip, a region added later gets its opacity motor. Driven through the
// window: pages switched, regions removed and added on the rig page, clips loaded from the
// clip manager.
#include "app/animate/anim_clip_manager.h"
#include "app/canvas/rig_build/rig_build_packet.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/controls/segmented_control.h"
#include "app/motors/motor_edit_view.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "app/outline/rig_build_lists.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "app/outline_test_support.h"
#include "app/rig_canvas_fixture.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_region.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

class MotorResync : public tvk::test::rigCanvasScaledProject {
protected:
    std::vector<int32_t> regionIds() const
    {
        std::vector<int32_t> ids;
        for (meshRenderRegion* region : character()->getRenderCompositions().front()->getRegions())
            ids.push_back(region->getTagId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<int32_t> opacityRegionIds() const
    {
        std::vector<int32_t> ids;
        for (meshOpacityMotor* motor : engine_state::getGlobalOpacityMotorManager()->getMotors())
            ids.push_back(motor->getRegionId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    int32_t regionId(const std::string& name) const
    {
        return character()->getRenderCompositions().front()->getRegionsMap().at(name)->getTagId();
    }
    void loadClip(const std::string& name)
    {
        AnimClipViewController* picker = window->getAnimClipView();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            drawFrame();
            return picker->clipBtn->isEnabled();
        }));
        picker->clipBtn->click();
        AnimClipManagerWindowController* manager = delegate.getAnimClipManagerWindowController();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return manager->isVisible(); }));
        const auto rows = manager->clipListView->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        manager->clipListView->setCurrentItem(rows.front());
        tvk::test::answerNextAlert("OK", QString(), "Load this animation clip?");
        manager->loadBtn->click();
        ASSERT_EQ(engine_state::getActiveClipName(), name);
        drawUntilBaked();
    }
    void showPage(int32_t mode)
    {
        engine_state::setMainMode(mode);
        window->focusSplitView();
        tvk::test::runQueued();
    }
    BoneRenderView* rigPage()
    {
        showPage(engine_state::MAIN_MODE_BODY_PART);
        BoneRenderView* rig = window->getBoneRenderView();
        const int target = rig->getDrawnFrames() + 3;
        EXPECT_TRUE(tvk::test::processEventsUntil([&] {
            rig->update();
            return rig->getDrawnFrames() >= target;
        }));
        return rig;
    }
    // A region of the picture dragged by its name from the regions list and let go over the
    // canvas at `at`.
    static void dropRegionName(QWidget* canvas, const std::string& name, QPoint at)
    {
        QMimeData dragged;
        dragged.setText(QString::fromStdString(name));
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the canvas takes a region's name";
        QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
    }
    void animatePage()
    {
        showPage(engine_state::MAIN_MODE_FULL_BODY);
        canvas->stopDrawing();
        drawUntilBaked();
    }
};

TEST_F(MotorResync, RemovedRegionsLoseTheirMotorsInEveryClipAndNewOnesGetAnOpacityMotor)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string first = engine_state::getActiveClipName();
    const std::string second = first == "run" ? "walk" : "run";
    // Each region fades through one opacity motor of its own; linking again adds none.
    EXPECT_EQ(opacityRegionIds(), regionIds());
    window->refreshRigRenderView();
    drawUntilBaked();
    EXPECT_EQ(opacityRegionIds(), regionIds());

    // A soft-body-like deformer on the arm, which cannot follow its region by name.
    const int32_t oldArm = regionId("arm");
    ASSERT_TRUE(canvas->runUnderDrawLock([&] {
        ASSERT_TRUE(meshBoneUtil::installDeformMotor(
            0.0f, engine_state::getGlobalDeformMotorManager(), character()->getRenderCompositions().front()->getRegionsMap().at("arm"),
            &character()->getRenderCompositions().front()->getBonesMap(), "meshDeformControlPtsMotor"));
    }));
    ASSERT_EQ(engine_state::getGlobalDeformMotorManager()->getMotors().size(), 1u);
    ASSERT_TRUE(window->saveProjectFromPath(engine_state::getProjectPath()));

    ASSERT_NO_FATAL_FAILURE(loadClip(second));
    EXPECT_EQ(opacityRegionIds(), regionIds());

    // On the rig page the arm is picked in the regions list and removed, and a region of the
    // picture no region uses is dropped onto the canvas.
    BoneRenderView* rig = rigPage();
    BoneRegionView* regions = window->getBoneRegionView();
    tvk::test::clickRow(regions->getOutlineView(), "arm");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return regions->getRemoveButton()->isEnabled(); }));
    QTest::mouseClick(regions->getRemoveButton(), Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rig->getTriPackageByName("arm") == nullptr; }));
    std::string unused;
    for (const meshGridEntity& entity : engine_state::getGlobalMeshGrid()->getGridEntities())
        if (!rig->getTriPackageByName(entity.getName())) unused = entity.getName();
    ASSERT_FALSE(unused.empty());
    dropRegionName(rig, unused, rig->rect().center() + QPoint(rig->width() / 4, 0));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rig->getTriPackageByName(unused) != nullptr; }));

    animatePage();
    const std::vector<int32_t> ids = regionIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), oldArm), 0);
    EXPECT_EQ(opacityRegionIds(), ids) << "the new region has its opacity motor, the old arm's is gone";

    // The first clip still held the old arm's motors: loaded, they are gone and the new arm
    // has its opacity motor.
    ASSERT_NO_FATAL_FAILURE(loadClip(first));
    EXPECT_TRUE(engine_state::getGlobalDeformMotorManager()->getMotors().empty());
    const std::vector<int32_t> faded = opacityRegionIds();
    EXPECT_EQ(faded, regionIds());
    EXPECT_EQ(std::count(faded.begin(), faded.end(), oldArm), 0);
    saveShot(drawFrame(), "motor_resync_after.png");
}

// The arm's bone picked on the animate page, then the arm's bone and region removed on the rig
// page (Ctrl+2), and Ctrl+3: the pick and its motor went with them; the rest is picked afresh.
TEST_F(MotorResync, PartsRemovedOnTheRigPageLeaveNoPicksBehind)
{
    ASSERT_NO_FATAL_FAILURE(start());
    PartsView* parts = window->getPartsView();
    RigPartsView* bonesList = parts->getRigPartsHolderView()->getRigPartsView();
    RegionPartsView* regionsList = parts->getRegionPartsHolderView()->getRegionPartsView();
    const auto pick = [&](partsOutlineView* list, const char* tab, const char* row) {
        QTabBar* bar = parts->getTabView()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == tab) QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        list->expandAll();
        tvk::test::clickRow(list, row);
        tvk::test::runQueued();
    };
    pick(bonesList, "Bones", "arm_bone");
    ASSERT_EQ(engine_state::getSelectedBones().size(), 1u);
    ASSERT_NE(engine_state::getSelectedBoneMotor(), nullptr);
    drawFrame();

    ASSERT_TRUE(tvk::test::madeActive(window));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART; }));
    BoneRenderView* rig = window->getBoneRenderView();
    const int shown = rig->getDrawnFrames() + 3;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        rig->update();
        return rig->getDrawnFrames() >= shown;
    }));
    BoneRegionView* rigRegions = window->getBoneRegionView();
    tvk::test::clickRow(rigRegions->getOutlineView(), "arm");
    // The canvas takes the pick in its next frame.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        rig->update();
        const int picked = rig->getSelectTriDataIndex();
        return picked >= 0 && (*rig->getTriPackages())[std::size_t(picked)].package->getName() == "arm";
    }));
    QTest::mouseClick(rigRegions->getRemoveButton(), Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rig->getTriPackageByName("arm") == nullptr; }));
    QTest::mouseClick(window->getBoneModeSegmentControl()->segmentButton(1), Qt::LeftButton);
    BoneBoneView* rigBones = window->getBoneBoneView();
    rigBones->getOutlineView()->expandAll();
    tvk::test::clickRow(rigBones->getOutlineView(), "arm_bone");
    // The canvas takes the pick in its next frame.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        rig->update();
        return rig->getSelectedBone() && rig->getSelectedBone()->getName() == "arm_bone";
    }));
    QTest::mouseClick(rigBones->getRemoveButton(), Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getGlobalBoneComposition()->getRootBone()->findBoneByName("arm_bone") == nullptr; }));

    ASSERT_TRUE(tvk::test::madeActive(window));
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    canvas->stopDrawing();
    drawUntilBaked();
    tvk::test::runQueued();
    EXPECT_TRUE(engine_state::getSelectedRegions().empty());
    EXPECT_TRUE(engine_state::getSelectedBones().empty());
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
    EXPECT_TRUE(regionsList->selectedItems().empty());
    EXPECT_TRUE(bonesList->selectedItems().empty());
    // The bone motor panel names no motor and offers nothing to do with the one that went.
    MotorEditView* motorPanel = window->getMotorEditView();
    EXPECT_EQ(motorPanel->nameValueLabel->text(), "<EMPTY>");
    EXPECT_EQ(motorPanel->typeValueLabel->text(), "<EMPTY>");
    EXPECT_FALSE(motorPanel->getConvertFKBtn()->isEnabled());
    EXPECT_FALSE(motorPanel->removeMotorBtn->isEnabled());
    saveShot(drawFrame(), "picks_after_rig_removals.png");

    // The body is picked as before.
    pick(bonesList, "Bones", "root");
    ASSERT_EQ(engine_state::getSelectedBones().size(), 1u);
    EXPECT_EQ(engine_state::getSelectedBones().front()->getName(), "root");
    pick(regionsList, "Regions", "body");
    ASSERT_EQ(engine_state::getSelectedRegions().size(), 1u);
    EXPECT_EQ(engine_state::getSelectedRegions().front(), character()->getRenderCompositions().front()->getRegionsMap().at("body"));
    drawFrame();
}

} // namespace
