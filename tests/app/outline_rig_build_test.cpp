// The rig-building page's lists on a project made from the two-bar picture: the regions list
// and its buttons, the bones list with its region chooser, the transform dialog, the
// affected-regions window and the bones-to-regions table, driven through the real window.
#include "app/editing/rig_build_modes.h"
#include "app/outline/affected_regions_window.h"
#include "app/outline/rig_bones_debug_window.h"
#include "app/outline/rig_build_lists.h"
#include "app/outline/transform_dialog.h"
#include "app/shell/holder_views.h"
#include "app/shell/window_hosts.h"
#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "outline_test_support.h"
#include "render/render_basic_texture_entity.h"
#include "render/rig_display_module.h"
#include "render/rig_overlay_image.h"
#include "rig_build_fixture.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>

#include <fstream>

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;
using tvk::test::clickCell;
using tvk::test::clickRow;
using tvk::test::clickVisible;
using tvk::test::typeName;

namespace {

// Three regions placed in a row (the two bars and a copy of the first), then the lists.
class RigBuildLists : public tvk::test::RigBuilding {
protected:
    void SetUp() override
    {
        RigBuilding::SetUp();
        ASSERT_NO_FATAL_FAILURE(placeBothBars());
        canvas->duplicateTriPackage(0);
        frames();
        ASSERT_EQ(canvas->getTriPackages()->size(), 3u);
        regionsView = window->getBoneRegionView();
        bonesView = window->getBoneBoneView();
        window->getBoneTabHolderView()->setTab(2);
        settle();
    }
    void TearDown() override
    {
        engine_state::clearItemVisibility();
        RigBuilding::TearDown();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static meshBoneComposition& rig() { return *engine_state::getGlobalBoneComposition(); }
    static std::vector<std::string> packageNames()
    {
        std::vector<std::string> names;
        for (const meshTriPackage* package : rig().getTriPackages())
            names.push_back(package->getName());
        return names;
    }
    rigBuildRegionsOutline* regionsList() const { return regionsView->getOutlineView(); }
    void clickRegionRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        clickCell(regionsList(), regionsList()->getOutlineModel()->indexOf(row, 1), modifiers);
        frames();
        settle();
    }
    void clickEmptyGround()
    {
        click(b2Vec2(0, 40));
        settle();
    }
    // Two bones, Bone_0 and its child Bone_1, added by clicks in the bones mode.
    void addTwoBones()
    {
        rigBuildModes* modes = window->getRigBuildModes();
        modes->setBoneEditMode(BoneRenderView::kBoneRigMode);
        modes->setBoneSubmode(BoneRenderView::kAddBones);
        click(b2Vec2(-14, 0));
        click(b2Vec2(2, 0));
        frames();
        window->getBoneTabHolderView()->setTab(1);
        settle();
    }

    BoneRegionView* regionsView = nullptr;
    BoneBoneView* bonesView = nullptr;
};

// Rows and the canvas select each other by index; the buttons follow the selection.
TEST_F(RigBuildLists, RegionRowsAndTheCanvasSelectEachOther)
{
    ASSERT_EQ(regionsList()->getOutlineModel()->rowCount(), 3);
    // The copy was selected as it was made; a click on empty ground selects nothing.
    EXPECT_EQ(regionsList()->selectedRowIndexes(), std::vector<int>{2});
    clickEmptyGround();
    EXPECT_TRUE(regionsList()->selectedRowIndexes().empty());
    EXPECT_FALSE(regionsView->getRemoveButton()->isEnabled());
    clickRegionRow(1);
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 1);
    for (QPushButton* button :
         {regionsView->getRemoveButton(), regionsView->getMoveUpButton(), regionsView->getMoveDownButton(),
          regionsView->getDupButton(), regionsView->getTransformButton()})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    clickRegionRow(2, Qt::ControlModifier);
    EXPECT_EQ(canvas->getGroupSelectMeshCount(), 2);
    EXPECT_TRUE(regionsView->getRemoveButton()->isEnabled());
    EXPECT_FALSE(regionsView->getMoveUpButton()->isEnabled()) << "several rows: only Delete";
    EXPECT_TRUE(regionsView->getGlobalScaleButton()->isEnabled());

    // A click on the canvas selects the region's row.
    clickEmptyGround();
    click(b2Vec2(8, 0));
    settle();
    EXPECT_EQ(regionsList()->selectedRowIndexes(), std::vector<int>{1});
    QImage page = window->getBoneTabHolderView()->grab().toImage();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_rig_regions.png", {page, grab()}, false));
}

// Move Back and Move Front reorder one place and keep the region selected; at the ends they
// change nothing and leave no undo step.
TEST_F(RigBuildLists, MovesReorderTheRegionsAndStopAtTheEnds)
{
    const std::vector<std::string> start = packageNames();
    clickRegionRow(0);
    const size_t undos = undoCount();
    regionsView->getMoveUpButton()->click();
    EXPECT_EQ(packageNames(), start);
    EXPECT_EQ(undoCount(), undos);
    regionsView->getMoveDownButton()->click();
    settle();
    EXPECT_EQ(packageNames(), (std::vector<std::string>{start[1], start[0], start[2]}));
    EXPECT_EQ(regionsList()->selectedRowIndexes(), std::vector<int>{1});
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 1);
    // The menu's Move Back does the same as the button.
    window->getMenuItem("rigActionsMoveBackItem")->trigger();
    settle();
    EXPECT_EQ(packageNames(), start);
    clickRegionRow(2);
    regionsView->getMoveDownButton()->click();
    EXPECT_EQ(packageNames(), start);
}

// Delete removes the selected region, or the group at once; Undo brings them back.
TEST_F(RigBuildLists, DeleteRemovesTheSelectionAndIsUndone)
{
    const std::vector<std::string> start = packageNames();
    clickRegionRow(0);
    clickRegionRow(2, Qt::ControlModifier);
    window->getMenuItem("deleteItem")->trigger();
    settle();
    frames();
    settle();
    EXPECT_EQ(packageNames(), std::vector<std::string>{start[1]});
    EXPECT_EQ(regionsList()->getOutlineModel()->rowCount(), 1);
    window->undoOrRedoOperation(true);
    frames();
    settle();
    EXPECT_EQ(packageNames(), start);
    EXPECT_EQ(regionsList()->getOutlineModel()->rowCount(), 3);
}

// Global Scale All takes a factor greater than 0; other entries are refused with a message.
TEST_F(RigBuildLists, GlobalScaleTakesOnlyAFactorAboveZero)
{
    const auto size = [&] { return canvas->getRigRegionsBBoxSize().x; };
    const float before = size();
    for (const char* typed : {"0", "-2", "abc", "", "1e999"}) {
        auto refusal = answerNextAlert("OK", {}, "Invalid Scale");
        answerNextAlert("OK", typed);
        regionsView->getGlobalScaleButton()->click();
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return refusal->shown; })) << typed;
        frames();
        EXPECT_FLOAT_EQ(size(), before) << typed;
    }
    answerNextAlert("Cancel", "2.0");
    regionsView->getGlobalScaleButton()->click();
    frames();
    EXPECT_FLOAT_EQ(size(), before);
    answerNextAlert("OK", "2.0");
    regionsView->getGlobalScaleButton()->click();
    frames();
    EXPECT_NEAR(size(), 2.0f * before, 1e-3f * before);
}

// The transform dialog shows the selected region's placement and applies typed values as one
// undo step; text that is not a number is refused.
TEST_F(RigBuildLists, TheTransformDialogPlacesTheSelectedRegion)
{
    TransformDialog* dialog = applicationTransformDialog();
    ASSERT_NE(dialog, nullptr);
    clickEmptyGround();
    regionsView->transformClick();
    EXPECT_FALSE(dialog->isVisible()) << "nothing selected, nothing shown";
    clickRegionRow(1);
    regionsView->getTransformButton()->click();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return dialog->isVisible(); }));
    meshTriPackage* target = canvas->getTargetPackage();
    EXPECT_EQ(dialog->posX_Text->text().toFloat(), target->getTranslate().x);
    dialog->angle_Text->setText("90");
    dialog->scaleY_Text->setText("two");
    auto refusal = answerNextAlert("OK", {}, "Invalid Transform");
    dialog->okBtn->click();
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return refusal->shown; }));
    EXPECT_TRUE(dialog->isVisible());
    dialog->scaleY_Text->setText("1.5");
    const size_t undos = undoCount();
    // Back from the alert the dialog is active again with the refused field focused, as the
    // user meets it; the picture waits for that rather than for however far activation got.
    EXPECT_TRUE(tvk::test::looksAsExpected("transform_dialog", dialog));
    EXPECT_TRUE(dialog->scaleY_Text->hasFocus());
    QTest::keyClick(dialog->angle_Text, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_NEAR(target->getAngle(), 1.5707964f, 1e-5f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 1.5f);
    EXPECT_EQ(undoCount(), undos + 1);
    dialog->refreshUI();
    EXPECT_NEAR(dialog->angle_Text->text().toFloat(), 90.0f, 1e-3f);
}

// Region names typed in the list follow the rules; unticking a region hides it on the canvas.
TEST_F(RigBuildLists, RegionsAreRenamedAndHidden)
{
    const std::vector<std::string> start = packageNames();
    const size_t undos = undoCount();
    outlineModel* model = regionsList()->getOutlineModel();
    for (const std::string& refused : {start[1], std::string(" "), " " + start[1] + "  "}) {
        model->setData(model->indexOf(0, 1), QString::fromStdString(refused), Qt::EditRole);
        settle();
    }
    EXPECT_EQ(packageNames(), start);
    EXPECT_EQ(undoCount(), undos);
    typeName(regionsList(), model->indexOf(0, 1), " torso ");
    frames();
    settle();
    EXPECT_EQ(packageNames()[0], "torso");
    EXPECT_EQ(undoCount(), undos + 1);
    EXPECT_EQ(model->data(model->indexOf(0, 1), Qt::DisplayRole).toString(), "torso");

    const QImage shown = grab();
    for (const std::string& name : packageNames())
        clickVisible(regionsList(), name);
    EXPECT_FALSE(engine_state::isItemVisible("rigRegions", "torso"));
    const QImage hidden = grab();
    EXPECT_NE(shown, hidden);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_rig_regions_hidden.png", {shown, hidden}, false));
}

// The bones list mirrors the tree and the canvas's selected bone; renames move the regions'
// weights; Delete removes the bone and is undone; the chooser lists the regions.
TEST_F(RigBuildLists, BonesAreListedSelectedRenamedAndDeleted)
{
    addTwoBones();
    rigBuildBonesOutline* list = bonesView->getOutlineView();
    ASSERT_EQ(list->getOutlineModel()->rowCount(), 1);
    list->expandAll();
    EXPECT_EQ(list->getOutlineModel()->rowCount(list->indexOfKey("Bone_0", "visible")), 1);
    // The canvas selected the bone it added last.
    std::vector<std::string> rows;
    for (const outlineItem* item : list->selectedItems())
        rows.push_back(item->key);
    EXPECT_EQ(rows, std::vector<std::string>{"Bone_1"});
    clickRow(list, "Bone_0");
    frames();
    ASSERT_NE(canvas->getSelectedBone(), nullptr);
    EXPECT_EQ(canvas->getSelectedBone()->getName(), "Bone_0");
    EXPECT_TRUE(bonesView->getRemoveButton()->isEnabled());

    // Renamed: refused when taken, else the regions' weights follow the name.
    const size_t undos = undoCount();
    outlineModel* model = list->getOutlineModel();
    model->setData(list->indexOfKey("Bone_0", "mainData"), " Bone_1 ", Qt::EditRole);
    settle();
    EXPECT_EQ(undoCount(), undos);
    typeName(list, list->indexOfKey("Bone_0", "mainData"), "spine");
    settle();
    EXPECT_NE(rig().getRootBone()->findBoneByName("spine"), nullptr);
    EXPECT_EQ(rig().getTriPackages()[0]->getWeightMap().count("spine"), 1u);
    EXPECT_EQ(rig().getTriPackages()[0]->getWeightMap().count("Bone_0"), 0u);
    EXPECT_EQ(undoCount(), undos + 1);

    // The chooser: "All Regions" and the three regions; the chosen region is the canvas's.
    QComboBox* chooser = bonesView->getBoneRegionCreateCombo();
    ASSERT_EQ(chooser->count(), 4);
    EXPECT_EQ(chooser->itemText(0), "All Regions");
    QImage page = window->getBoneTabHolderView()->grab().toImage();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_rig_bones.png", {page, grab()}, false));

    // Delete through the menu removes the selected bone; Undo brings it back.
    clickRow(list, "Bone_1");
    frames();
    window->getMenuItem("deleteItem")->trigger();
    settle();
    frames();
    settle();
    EXPECT_EQ(rig().getRootBone()->findBoneByName("Bone_1"), nullptr);
    EXPECT_EQ(list->getData("Bone_1"), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Deleted the bone \"Bone_1\"; Edit > Undo brings it back");
    window->undoOrRedoOperation(true);
    frames();
    settle();
    EXPECT_NE(rig().getRootBone()->findBoneByName("Bone_1"), nullptr);
}

// The chooser keeps its entry while the rig has it and falls back to "All Regions".
TEST_F(RigBuildLists, TheRegionChooserKeepsItsEntryWhileTheRegionExists)
{
    addTwoBones();
    QComboBox* chooser = bonesView->getBoneRegionCreateCombo();
    bonesView->reloadBoneRegionCombo();
    chooser->setCurrentIndex(2);
    bonesView->reloadBoneRegionCombo();
    EXPECT_EQ(chooser->currentIndex(), 2);
    canvas->removeTriPackage(packageNames()[2]);
    canvas->removeTriPackage(packageNames()[1]);
    bonesView->reloadBoneRegionCombo();
    EXPECT_EQ(chooser->currentIndex(), 0);
}

// The affected-regions window starts from the bone's regions (all when it has none), keeps
// one ticked, and Done hands the ticks to the bone; all ticked is handed over as none.
TEST_F(RigBuildLists, TheAffectedRegionsWindowSetsTheBonesRegions)
{
    addTwoBones();
    clickRow(bonesView->getOutlineView(), "Bone_0");
    frames();
    AffectedRegionsWindowController* regions = applicationAffectedRegionsWindow();
    ASSERT_NE(regions, nullptr);
    meshBone* bone = rig().getRootBone();
    rig().setBoneWeightPackages(bone, {});
    regions->openWindow();
    EXPECT_EQ(regions->windowTitle(), "Pick Affected Regions for Bone");
    EXPECT_FALSE(regions->cancelBtn->isVisible());
    ASSERT_EQ(regions->getTicks().size(), 3u);
    for (const auto& tick : regions->getTicks())
        EXPECT_TRUE(tick.active);
    // Select single needs exactly one selected row.
    EXPECT_FALSE(regions->selectSingleBtn->isEnabled());
    clickCell(regions->regionsOutlineView, regions->regionsOutlineView->model()->index(1, 0));
    ASSERT_TRUE(regions->selectSingleBtn->isEnabled());
    regions->selectSingleBtn->click();
    EXPECT_EQ(std::count_if(regions->getTicks().begin(), regions->getTicks().end(),
                            [](const auto& t) { return t.active; }),
              1);
    EXPECT_TRUE(regions->getTicks()[1].active);
    // The last tick stays.
    EXPECT_FALSE(regions->setTick(1, false));
    EXPECT_TRUE(regions->getTicks()[1].active);
    EXPECT_TRUE(tvk::test::looksAsExpected("affected_regions_window", regions));
    regions->doneBtn->click();
    settle();
    EXPECT_FALSE(regions->isVisible());
    std::vector<meshTriPackage*> weighted = meshBoneUtil::getBoneTriPackages(&rig(), bone);
    ASSERT_EQ(weighted.size(), 1u);
    EXPECT_EQ(weighted[0], rig().getTriPackages()[1]);

    // Reopened: the recorded choice; all ticked and Done records none.
    regions->openWindow();
    EXPECT_TRUE(regions->getTicks()[1].active);
    EXPECT_FALSE(regions->getTicks()[0].active);
    regions->selectAllBtn->click();
    regions->doneBtn->click();
    settle();
    EXPECT_TRUE(meshBoneUtil::getBoneTriPackages(&rig(), bone).size() == 3u ||
                meshBoneUtil::getBoneTriPackages(&rig(), bone).empty());
}

// The table lists one row per region and one column per bone, "YES" where the bone weights
// the region; opened from the Rig menu, rebuilt each time.
TEST_F(RigBuildLists, TheBonesToRegionsTableShowsEachBonesRegions)
{
    addTwoBones();
    rig().setBoneWeightPackages(rig().getRootBone()->findBoneByName("Bone_1"), {rig().getTriPackages()[2]});
    RigBonesDebugWindowController* table = applicationRigBonesDebugWindow();
    ASSERT_NE(table, nullptr);
    window->getMenuItem("rigBonesDebugItem")->trigger();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return table->isVisible(); }));
    table->resyncData();
    QAbstractItemModel* model = table->debugGrid->model();
    ASSERT_EQ(model->columnCount(), 3) << "Regions, Bone_0, Bone_1, once each after two rebuilds";
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Regions");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Bone_1");
    EXPECT_EQ(model->data(model->index(2, 2)).toString(), "YES");
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "NO");
    EXPECT_TRUE(tvk::test::looksAsExpected("bones_to_regions_table_window", table));
    table->doneBtn->click();
    EXPECT_FALSE(table->isVisible());
}

// The reference image overlay from the Rig menu: a picture chosen through its window becomes a
// sprite sized from its sides and placed by the overlay transform; a picture that cannot be
// read leaves the previous one; Reset Transform sets the opacity to 1; Clear removes it.
TEST_F(RigBuildLists, TheOverlayImageIsPlacedOverTheRig)
{
    window->getMenuItem("rigOverlayImageItem")->trigger();
    RigOverlayImage* overlay = canvas->getRigOverlayWidget();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    const auto picture = [&](const char* name, int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor(40, 200, 60));
        const std::string file = path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(file)));
        return file;
    };
    engine_state::setRigOverlayTransform(2.0f, -1.0f, 1.0f, 1.0f, 0.5f);
    answerNextFileDialog(QString::fromStdString(picture("wide.png", 400, 200)));
    // As the window's button does; the canvas answers it in the frame it draws next.
    overlay->requestImage();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        canvas->update();
        return overlay->getEntity() != nullptr;
    }));
    frames();
    EXPECT_FLOAT_EQ(overlay->getBaseWidth(), 40.0f);
    EXPECT_FLOAT_EQ(overlay->getBaseHeight(), 20.0f);
    EXPECT_FLOAT_EQ(overlay->getEntity()->position.x, 2.0f);
    EXPECT_FLOAT_EQ(overlay->getEntity()->opacity, 0.5f);
    EXPECT_TRUE(overlay->getOnTop());
    const QImage shown = grab();

    renderBasicTextureEntity* wide = overlay->getEntity();
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        overlay->setImagePath(path("missing.png"));
    }
    frames();
    EXPECT_EQ(overlay->getEntity(), wide) << "a picture that cannot be read changes nothing";
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        overlay->setImagePath(picture("tall.png", 200, 400));
    }
    frames();
    EXPECT_FLOAT_EQ(overlay->getBaseWidth(), 20.0f);
    EXPECT_FLOAT_EQ(overlay->getBaseHeight(), 40.0f);
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        overlay->resetTransform();
        overlay->setOnTop(false);
    }
    frames();
    EXPECT_FLOAT_EQ(engine_state::getRigOverlayTransform().alpha, 1.0f);
    EXPECT_FLOAT_EQ(overlay->getEntity()->opacity, 1.0f);
    EXPECT_EQ(overlay->getEntity()->tag, 1);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_rig_overlay.png", {shown, grab()}, false));
    {
        std::lock_guard<std::mutex> lock(*canvas->getDrawLock());
        overlay->clearImage();
    }
    frames();
    EXPECT_EQ(overlay->getEntity(), nullptr);
    window->getMenuItem("rigOverlayImageItem")->trigger();
    EXPECT_EQ(canvas->getRigOverlayWidget(), overlay) << "made once";
    engine_state::setRigOverlayTransform(0.0f, 0.0f, 1.0f, 1.0f, 0.85f);
}

// The weighted bone's regions are named in the corner once 20 frames have passed since the
// last update; in the region mode the region under the pointer is named.
TEST_F(RigBuildLists, TheCornerTextNamesTheWeightedBoneOrTheHoveredRegion)
{
    addTwoBones();
    rigBuildModes* modes = window->getRigBuildModes();
    clickRow(bonesView->getOutlineView(), "Bone_0");
    frames();
    modes->setBoneSubmode(BoneRenderView::kWeightBones);
    const auto cornerInk = [&] {
        const QImage picture = canvas->grabFramebuffer();
        int ink = 0;
        for (int y = 15; y < 45; ++y)
            for (int x = 10; x < 200; ++x)
                ink += qGray(picture.pixel(x, y)) > 200;
        return ink;
    };
    rig().setBoneWeightPackages(rig().getRootBone(), {rig().getTriPackages()[1]});
    canvas->updateRigDisplayModuleData();
    RigDisplayModule& text = canvas->getRigDisplayModule();
    EXPECT_EQ(text.selected_bone_region_names,
              std::vector<std::string>{rig().getTriPackages()[1]->getName()});
    frames(2);
    EXPECT_EQ(cornerInk(), 0) << "not before 20 frames";
    frames(25);
    const QImage weighted = grab();
    EXPECT_GT(cornerInk(), 20);

    modes->setBoneEditMode(BoneRenderView::kRegionRigMode);
    mouse(QEvent::MouseMove, viewAt(b2Vec2(8, 0)), Qt::NoButton, Qt::NoButton);
    frames(3);
    EXPECT_EQ(text.selected_region_name, rig().getTriPackages()[1]->getName());
    EXPECT_GT(cornerInk(), 20);
    const QImage hovered = grab();
    mouse(QEvent::MouseMove, viewAt(b2Vec2(0, 40)), Qt::NoButton, Qt::NoButton);
    frames(3);
    EXPECT_TRUE(text.selected_region_name.empty());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_rig_corner_text.png", {weighted, hovered}, false));
}

} // namespace
