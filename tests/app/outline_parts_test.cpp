// The animate page's parts view on the fixture project (bones "root" and its child, each
// driven by a motor of the active clip, regions "body" and "arm"), driven through the real window: tabs
// chosen on the tab bar, rows clicked, check boxes ticked, names typed; checked on the engine state, the
// canvas's mode and selection, and the drawn pixels.
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "app/shell/holder_views.h"
#include "app_test_support.h"
#include "document/item_visibility.h"
#include "foundation/image_file.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/motor_install.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_guide_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "render/components/path_render_component.h"
#include "render/render_curve_entity.h"
#include "outline_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "rig_canvas_fixture.h"
#include "state/engine_state_undo.h"

#include <QApplication>
#include <QMouseEvent>
#include <set>
#include <QTabBar>
#include <QTabWidget>

namespace engine_state = tvk::engine_state;
using tvk::test::clickRow;
using tvk::test::clickVisible;
using tvk::test::typeName;

namespace {

class PartsOutlines : public tvk::test::rigCanvasProject {
protected:
    void SetUp() override
    {
        rigCanvasProject::SetUp();
        start();
        parts = window->getPartsView();
        ASSERT_NE(parts, nullptr);
        bones = parts->getRigPartsHolderView()->getRigPartsView();
        regions = parts->getRegionPartsHolderView()->getRegionPartsView();
        paths = parts->getPathPartsHolderView()->getPathPartsView();
        guides = parts->getGuidePartsHolderView()->getGuidePartsView();
        fields = parts->getForcePartsHolderView()->getForcePartsView();
        warps = parts->getWarpPartsHolderView()->getWarpPartsView();
        settle();
    }
    void TearDown() override
    {
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        engine_state::clearItemVisibility();
        rigCanvasProject::TearDown();
    }

    // Queued reloads and selection updates run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void chooseTab(const char* name)
    {
        QTabBar* bar = parts->getTabView()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == name)
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        settle();
    }
    void countPosts(const char* name)
    {
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this, name](const tvk::Notification&) { ++posts[name]; }, name);
    }
    static meshBone* rigBone(const std::string& name)
    {
        return engine_state::getGlobalBoneComposition()->getRootBone()->findBoneByName(name);
    }
    static meshBonesMotor* firstMotor(const std::string& bone)
    {
        const std::vector<meshBonesMotor*> motors =
            engine_state::getGlobalBonesMotorManager()->getMotorsWithBone(rigBone(bone));
        return motors.empty() ? nullptr : motors.front();
    }
    static std::string childName()
    {
        return engine_state::getGlobalBoneComposition()->getRootBone()->getChildren().front()->getName();
    }
    static size_t animationUndos()
    {
        const auto found = engine_state::getUndoStates().find(engine_state::MAIN_MODE_FULL_BODY);
        return found == engine_state::getUndoStates().end() ? 0 : found->second.size();
    }
    std::vector<std::string> selectedBoneNames() const
    {
        std::vector<std::string> names;
        for (const meshBone* bone : engine_state::getSelectedBones())
            names.push_back(bone->getName());
        return names;
    }
    std::vector<std::string> rowKeys(partsOutlineView* view) const
    {
        std::vector<std::string> keys;
        for (const outlineItem* item : view->selectedItems())
            keys.push_back(item->key);
        return keys;
    }
    // A path, a guide and a field, as their panels would make them, announced.
    void addPathGuideAndField()
    {
        engine_state::getPathMotorManager()->addMotor(new meshPathMotor());
        engine_state::getPathMotorManager()->addMotor(new meshPathMotor());
        for (const char* name : {"backdrop", "sketch"}) {
            auto* guide = new meshGuideMotor(nullptr, "");
            guide->setName(name);
            engine_state::getGuideMotorManager()->addMotor(guide, false);
        }
        for (const char* name : {"wind", "gust"}) {
            auto* field = new forceFieldMotor();
            field->setName(name);
            engine_state::getGlobalForceFieldMotorManager()->addMotor(field);
        }
        for (const char* name :
             {MAIN_NOTIFY_PATH_CHANGE, MAIN_NOTIFY_GUIDE_CHANGE, MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE})
            tvk::NotificationCenter::defaultCenter().postNotificationName(name, nullptr);
        settle();
    }

    meshRenderRegion* posedRegion(const char* name) const
    {
        return character()->getRenderCompositions().front()->getRegionsMap().at(name);
    }
    // The motors whose curves the timeline's keys editor lists; with highlighted, only those
    // it highlights.
    std::set<std::string> keysEditorMotors(bool highlighted = false) const
    {
        QApplication::processEvents();
        std::set<std::string> names;
        for (const auto& row : window->getTimelineView()->getKnotHolderView()->getEditorViews())
            if (!highlighted || row->getHighlighted()) names.insert(row->getMotorName());
        return names;
    }
    // Pixels of the frame tinted green: the guide's picture.
    static int greenPixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                count += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
            }
        return count;
    }

    PartsView* parts = nullptr;
    RigPartsView* bones = nullptr;
    RegionPartsView* regions = nullptr;
    PathPartsView* paths = nullptr;
    GuidePartsView* guides = nullptr;
    ForcePartsView* fields = nullptr;
    WarpPartsView* warps = nullptr;
    std::map<std::string, int> posts;
};

// Each tab sets the canvas's rig mode and the motor editors' page; while a path is edited the
// tabs are hidden. A screenshot of every tab with rows in it.
TEST_F(PartsOutlines, EachTabSetsItsRigModeAndMotorPage)
{
    addPathGuideAndField();
    std::vector<QImage> shots;
    for (const PartsView::tabInfo& tab : PartsView::kTabs) {
        chooseTab(tab.name);
        EXPECT_EQ(parts->getTabView()->tabText(parts->getTabView()->currentIndex()), tab.name);
        EXPECT_EQ(canvas->getRigMode(), tab.rigMode) << tab.name;
        EXPECT_EQ(window->getMotorEditHolderView()->getSelectedTab(), tab.motorPage) << tab.name;
        shots.push_back(parts->grab().toImage());
    }
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_parts_tabs.png", shots, false));

    chooseTab("Bones");
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.postNotificationName(MAIN_NOTIFY_RIG_PATH_MODE_SWITCH, nullptr);
    EXPECT_FALSE(parts->tabsShown());
    EXPECT_FALSE(paths->isEnabled()) << "the paths list ignores clicks while a path is edited";
    centre.postNotificationName(MAIN_NOTIFY_RIG_MODE_SWITCH, nullptr);
    EXPECT_TRUE(parts->tabsShown());
    EXPECT_TRUE(paths->isEnabled());
    centre.postNotificationName(MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH, nullptr);
    EXPECT_FALSE(parts->tabsShown());
    EXPECT_FALSE(regions->isEnabled());
    centre.postNotificationName(MAIN_NOTIFY_RIG_MODE_SWITCH, nullptr);
    EXPECT_TRUE(regions->isEnabled());
}

// Rows picked in the bones outline select the bones and their motor; a bone picked on the
// canvas selects its row; a hidden bone's row selects no bone.
TEST_F(PartsOutlines, BonesAreSelectedFromTheOutlineAndTheCanvas)
{
    countPosts(MAIN_NOTIFY_BONE_SELECTION_CHANGE);
    countPosts(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    chooseTab("Bones");
    const std::string child = childName();
    ASSERT_EQ(bones->getOutlineModel()->rowCount(), 1) << "one root row";
    bones->expandAll();
    clickRow(bones, child);
    EXPECT_EQ(selectedBoneNames(), std::vector<std::string>{child});
    ASSERT_NE(engine_state::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), firstMotor(child));
    EXPECT_EQ(posts[MAIN_NOTIFY_BONE_SELECTION_CHANGE], 1);
    EXPECT_EQ(posts[MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE], 1);
    // Both rows, the root hidden: only the child is selected.
    engine_state::setItemVisible("animateBones", "root", false);
    clickRow(bones, "root", Qt::ControlModifier);
    EXPECT_EQ(rowKeys(bones).size(), 2u);
    EXPECT_EQ(selectedBoneNames(), std::vector<std::string>{child});
    engine_state::setItemVisible("animateBones", "root", true);

    // A click on the root bone on the canvas.
    canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
    drawFrame();
    const meshBone* root = rigBone("root");
    const glm::vec2 middle = 0.5f * (glm::vec2(root->getWorldStartPt()) + glm::vec2(root->getWorldEndPt()));
    const QPointF at = toScreen(middle);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    drawFrame();
    settle();
    EXPECT_EQ(selectedBoneNames(), std::vector<std::string>{"root"});
    EXPECT_EQ(rowKeys(bones), std::vector<std::string>{"root"});
}

// Unticking "Visible" of a bone hides its render on the canvas; a region's hides the region.
TEST_F(PartsOutlines, TheVisibleBoxHidesThePartOnTheCanvas)
{
    countPosts(MAIN_NOTIFY_ANIM_VIS_CHANGE);
    canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
    chooseTab("Bones");
    bones->expandAll();
    const QImage before = drawFrame();
    for (const std::string& name : {std::string("root"), childName()})
        clickVisible(bones, name);
    EXPECT_FALSE(engine_state::isItemVisible("animateBones", "root"));
    EXPECT_EQ(posts[MAIN_NOTIFY_ANIM_VIS_CHANGE], 2);
    drawFrame();
    const QImage hidden = drawFrame();
    EXPECT_NE(before, hidden);

    chooseTab("Regions");
    for (const char* name : {"body", "arm"})
        clickVisible(regions, name);
    // The canvas's text read-outs are no part of the character.
    canvas->showFrameInfoRender(false);
    EXPECT_FALSE(engine_state::isItemVisible("animateRegions", "arm"));
    drawFrame();
    const QImage empty = drawFrame();
    // Nothing of the character is drawn: the picture is the backdrop alone.
    const QRgb ground = empty.pixel(2, 2);
    int drawn = 0;
    for (int y = 0; y < empty.height(); y += 4)
        for (int x = 0; x < empty.width(); x += 4)
            drawn += empty.pixel(x, y) != ground;
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_visible_boxes.png", {before, hidden, empty}, false));
}

// Names typed into the cells: refused when unchanged, taken (also once trimmed) or blank, with
// no undo step; stored trimmed otherwise, one undo step each. A region renamed is found by its
// new name in the posed character and the rig.
TEST_F(PartsOutlines, RenamesFollowTheRulesInEveryList)
{
    addPathGuideAndField();
    const std::string child = childName();
    // A second motor, so that a motor name can be taken.
    auto* other = new meshFKMotor();
    other->setName("other");
    engine_state::getGlobalBonesMotorManager()->addMotor(other);
    const std::string path0 = engine_state::getPathMotorManager()->getMotors()[0]->getName();
    const std::string path1 = engine_state::getPathMotorManager()->getMotors()[1]->getName();

    struct list {
        const char* tab;
        partsOutlineView* view;
        std::string key, column, other;
        std::function<std::string()> stored;
    };
    meshBone* childBone = rigBone(child);
    meshBonesMotor* dash = firstMotor(child);
    ASSERT_NE(dash, nullptr);
    // The motor first: its row is named by the bone, renamed after it.
    const std::vector<list> lists{
        {"Bones", bones, child, "motorNameData", "other", [dash] { return dash->getName(); }},
        {"Bones", bones, child, "mainData", "root", [childBone] { return childBone->getName(); }},
        {"Regions", regions, "arm", "mainData", "body", [arm = posedRegion("arm")] { return arm->getName(); }},
        {"Paths", paths, path0, "motorNameData", path1,
         [] { return engine_state::getPathMotorManager()->getMotors()[0]->getName(); }},
        {"Guides", guides, "backdrop", "motorNameData", "sketch",
         [] { return engine_state::getGuideMotorManager()->getMotors()[0]->getName(); }},
        {"Force Fields", fields, "wind", "motorNameData", "gust",
         [] { return engine_state::getGlobalForceFieldMotorManager()->getMotors()[0]->getName(); }},
    };
    for (const list& l : lists) {
        SCOPED_TRACE(std::string(l.tab) + " " + l.column);
        chooseTab(l.tab);
        l.view->expandAll();
        const std::string start = l.stored();
        const size_t undos = animationUndos();
        outlineModel* model = l.view->getOutlineModel();
        for (const std::string& refused : {start, l.other, std::string("   "), " " + l.other + " "}) {
            model->setData(l.view->indexOfKey(l.key, l.column), QString::fromStdString(refused),
                           Qt::EditRole);
            settle();
            EXPECT_EQ(l.stored(), start) << "'" << refused << "'";
        }
        EXPECT_EQ(animationUndos(), undos);
        // Typed into the editor, with blanks around it.
        const std::string renamed = start + "_new";
        typeName(l.view, l.view->indexOfKey(l.key, l.column), QString::fromStdString("  " + renamed + " "));
        EXPECT_EQ(l.stored(), renamed);
        EXPECT_EQ(animationUndos(), undos + 1);
        // The row shows it at once.
        const std::string row = l.column == "mainData" || l.view != bones ? renamed : l.key;
        EXPECT_EQ(model->data(l.view->indexOfKey(row, l.column), Qt::DisplayRole).toString().toStdString(),
                  renamed);
    }
    EXPECT_NE(rigBone(child + "_new"), nullptr);
    // The region is found by its new name in the posed character and the rig.
    meshRenderBoneComposition* posed = character()->getRenderCompositions().front();
    EXPECT_EQ(posed->getRegionsMap().count("arm"), 0u);
    ASSERT_EQ(posed->getRegionsMap().count("arm_new"), 1u);
    EXPECT_EQ(posed->getRegionsMap().at("arm_new")->getName(), "arm_new");
    EXPECT_NE(engine_state::getGlobalBoneComposition()->getTriPackageByName("arm_new"), nullptr);
}

// Long names typed into the bones list show whole: the name columns widen to them, and a
// cell's tip gives its whole text.
TEST_F(PartsOutlines, LongNamesShowWholeInTheirColumnsAndTips)
{
    chooseTab("Bones");
    const std::string child = childName();
    typeName(bones, bones->indexOfKey(child, "motorNameData"), "Rotate Cycle Motor Left");
    typeName(bones, bones->indexOfKey(child, "mainData"), "upper_arm_bone_left");
    settle();
    for (const char* column : {"mainData", "motorNameData", "motorTypeData"}) {
        const QModelIndex cell = bones->indexOfKey("upper_arm_bone_left", column);
        ASSERT_TRUE(cell.isValid()) << column;
        const QString text = cell.data(Qt::DisplayRole).toString();
        EXPECT_GE(bones->visualRect(cell).width(), bones->sizeHintForIndex(cell).width()) << text.toStdString();
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), text);
    }
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("outline_long_names.png", {bones->grab().toImage()}, false));
}

// The motors of what is picked go to the timeline's keys editor: a bone's motor highlighted, the
// motors of bones driven by two listed with none highlighted; a region's deform, UV swap and
// opacity motors with the opacity motor highlighted; a force field highlighted; a cleared pick
// highlights nothing.
TEST_F(PartsOutlines, ThePickedPartsMotorsGoToTheKeysEditor)
{
    addPathGuideAndField();
    const std::string child = childName();
    const std::string childMotor = firstMotor(child)->getName(), rootMotor = firstMotor("root")->getName();
    ASSERT_NE(childMotor, rootMotor);
    chooseTab("Bones");
    bones->expandAll();
    clickRow(bones, child);
    EXPECT_EQ(keysEditorMotors(true), std::set<std::string>{childMotor});
    clickRow(bones, "root", Qt::ControlModifier);
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(keysEditorMotors(), (std::set<std::string>{childMotor, rootMotor}));
    EXPECT_TRUE(keysEditorMotors(true).empty());

    // The arm region with a deform motor, a UV swap motor (its UVs warped) and the opacity motor
    // every region is given.
    meshRenderRegion* arm = posedRegion("arm");
    canvas->runUnderDrawLock([&] {
        ASSERT_TRUE(meshBoneUtil::installDeformMotor(0.0f, engine_state::getGlobalDeformMotorManager(), arm,
                                                     &character()->getRenderCompositions().front()->getBonesMap(),
                                                     "meshDeformControlPtsMotor"));
    });
    arm->setUseUvWarp(true);
    meshDeformMotor* deform = engine_state::getGlobalDeformMotorManager()->findMotorForRegion(arm);
    meshUVSwapMotor* uv = engine_state::getGlobalUVMotorManager()->addMotorForRegion(arm);
    meshOpacityMotor* opacity = engine_state::getGlobalOpacityMotorManager()->getMotorForRegion(arm);
    ASSERT_NE(opacity, nullptr);
    chooseTab("Regions");
    clickRow(regions, "arm");
    const std::vector<interpolatorManager*>& handed =
        window->getTimelineView()->getKnotHolderView()->getInterpolateManagers();
    for (interpolatorManager* motor : std::vector<interpolatorManager*>{deform, uv, opacity})
        EXPECT_NE(std::find(handed.begin(), handed.end(), motor), handed.end())
            << AppSideUtil::getMotorGroupWord(motor);
    EXPECT_EQ(keysEditorMotors(true), std::set<std::string>{opacity->getName()});
    clickRow(regions, "arm", Qt::ControlModifier);
    EXPECT_TRUE(engine_state::getSelectedRegions().empty());
    EXPECT_TRUE(keysEditorMotors(true).empty());
    // Picked elsewhere: the same hand-over, and the motor panel, which follows that pick
    // itself, is not told a second time.
    countPosts(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE);
    engine_state::getSelectedRegions() = {arm};
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                                                                  nullptr);
    EXPECT_EQ(keysEditorMotors(true), std::set<std::string>{opacity->getName()});
    EXPECT_EQ(posts[MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE], 0);

    forceFieldMotor* gust = engine_state::getGlobalForceFieldMotorManager()->findMotorByName("gust");
    gust->setInterpolator("radius", new bezierPathSplineInterpolator(0.0f, 10.0f));
    chooseTab("Force Fields");
    clickRow(fields, "gust");
    EXPECT_EQ(keysEditorMotors(true), std::set<std::string>{"gust"});
    clickRow(fields, "gust", Qt::ControlModifier);
    EXPECT_EQ(engine_state::getSelectedForceField(), nullptr);
    EXPECT_TRUE(keysEditorMotors(true).empty());
}

// A path or guide picked in its list shows picked on the canvas; its "Visible" box hides it there.
TEST_F(PartsOutlines, PathsAndGuidesPickedOrHiddenInTheirListsShowSoOnTheCanvas)
{
    canvas->addPathRenderWithPoints({{b2Vec2(-10, -4), b2Vec2(-2, 4)}, {0, 12}});
    canvas->addPathRenderWithPoints({{b2Vec2(2, -4), b2Vec2(10, 4)}, {0, 12}});
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_PATH_CHANGE, nullptr);
    canvas->frameCameraOn(b2Vec2(-14.0f, -8.0f), b2Vec2(14.0f, 8.0f));
    canvas->showFrameInfoRender(false);
    chooseTab("Paths");
    const std::vector<pathRenderComponent*>& drawn = canvas->getPathRenders();
    ASSERT_EQ(drawn.size(), 2u);
    const std::string second = engine_state::getPathMotorManager()->getMotors()[1]->getName();
    const QImage both = drawFrame();
    clickRow(paths, second);
    EXPECT_FALSE(drawn[0]->curve->visible);
    EXPECT_TRUE(drawn[1]->curve->visible);
    const QImage picked = drawFrame();
    EXPECT_NE(both, picked);
    clickVisible(paths, second);
    EXPECT_TRUE(drawn[0]->curve->visible) << "the visible paths show again";
    EXPECT_FALSE(drawn[1]->curve->visible);
    const QImage hidden = drawFrame();

    // A green picture guide.
    std::vector<unsigned char> green(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = green[i + 3] = 255;
    const std::string picture = (folder / "green.png").string();
    ASSERT_TRUE(saveAppleImage(picture, green.data(), 4, 4, false));
    ASSERT_TRUE(canvas->addGuide("Image Guide", picture));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_CHANGE, nullptr);
    chooseTab("Guides");
    const std::string guide = engine_state::getGuideMotorManager()->getMotors().front()->getName();
    const QImage unpicked = drawFrame();
    EXPECT_GT(greenPixels(unpicked), 0);
    clickRow(guides, guide);
    const QImage guidePicked = drawFrame();
    EXPECT_NE(unpicked, guidePicked) << "its handles show";
    clickVisible(guides, guide);
    const QImage guideHidden = drawFrame();
    EXPECT_EQ(greenPixels(guideHidden), 0);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_paths_guides_on_canvas.png",
                                               {both, picked, hidden, unpicked, guidePicked, guideHidden}, false));
}

// The lists reload on their engine's change notifications, their rows never outliving the
// parts; a reload of the guides leaves no guide selected; the force fields reload unselected.
TEST_F(PartsOutlines, ListsReloadOnChangesAndWriteTheirSelection)
{
    countPosts(MAIN_NOTIFY_FORCE_FIELD_CHANGE);
    countPosts(MAIN_NOTIFY_PATH_SELECTION_CHANGE);
    addPathGuideAndField();
    chooseTab("Paths");
    ASSERT_EQ(paths->getOutlineModel()->rowCount(), 2);
    meshPathMotor* first = engine_state::getPathMotorManager()->getMotors()[0];
    clickRow(paths, first->getName());
    EXPECT_EQ(engine_state::getSelectedPathMotor(), first);
    EXPECT_EQ(posts[MAIN_NOTIFY_PATH_SELECTION_CHANGE], 1);
    // The path goes; its row goes with the announcement, and nothing reads it after.
    engine_state::setSelectedPathMotor(nullptr);
    engine_state::getPathMotorManager()->getMotors().erase(engine_state::getPathMotorManager()->getMotors().begin());
    delete first;
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_PATH_CHANGE, nullptr);
    settle();
    EXPECT_EQ(paths->getOutlineModel()->rowCount(), 1);
    paths->grab();

    chooseTab("Guides");
    clickRow(guides, "sketch");
    EXPECT_EQ(engine_state::getSelectedGuideMotor()->getName(), "sketch");
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_CHANGE, nullptr);
    settle();
    EXPECT_EQ(engine_state::getSelectedGuideMotor(), nullptr);
    // The canvas's pick of a guide selects its row.
    engine_state::setSelectedGuideMotor(engine_state::getGuideMotorManager()->findMotorByName("backdrop"));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE,
                                                                  nullptr);
    settle();
    EXPECT_EQ(rowKeys(guides), std::vector<std::string>{"backdrop"});

    chooseTab("Force Fields");
    clickRow(fields, "gust");
    EXPECT_EQ(engine_state::getSelectedForceField()->getName(), "gust");
    EXPECT_EQ(posts[MAIN_NOTIFY_FORCE_FIELD_CHANGE], 1);
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE,
                                                                  nullptr);
    settle();
    EXPECT_TRUE(rowKeys(fields).empty());

    // A region picked in the list is the engine's; a region picked elsewhere selects its row.
    chooseTab("Regions");
    clickRow(regions, "arm");
    ASSERT_EQ(engine_state::getSelectedRegions().size(), 1u);
    EXPECT_EQ(engine_state::getSelectedRegions().front()->getName(), "arm");
    engine_state::getSelectedRegions() = {character()->getRenderCompositions().front()->getRegionsMap().at("body")};
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                                                                  nullptr);
    EXPECT_EQ(rowKeys(regions), std::vector<std::string>{"body"});
}

// Warps added on the canvas are listed in order, visible; a pick selects the warp, renames follow
// the list rules, the visible box keeps its flag over reloads, a reload deselects, and the list
// is off while a warp is edited.
TEST_F(PartsOutlines, WarpsAreListedPickedRenamedAndHidden)
{
    countPosts(MAIN_NOTIFY_WARP_SELECTION_CHANGE);
    for (int i = 0; i < 3; ++i) canvas->addWarp();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_WARP_CHANGE, nullptr);
    settle();
    chooseTab("Warps");
    const auto shownNames = [this] {
        std::vector<std::string> names;
        outlineModel* model = warps->getOutlineModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names.push_back(model->data(model->index(row, model->columnOf("motorNameData")), Qt::DisplayRole)
                                .toString()
                                .toStdString());
        return names;
    };
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"mesh_warp_1", "mesh_warp_2", "mesh_warp_3"}));
    for (const char* name : {"mesh_warp_1", "mesh_warp_2", "mesh_warp_3"})
        EXPECT_EQ(warps->getOutlineModel()->data(warps->indexOfKey(name, "visible"), Qt::CheckStateRole).toInt(),
                  int(Qt::Checked))
            << name;
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_warps.png", {parts->grab().toImage()}, false));

    clickRow(warps, "mesh_warp_2");
    ASSERT_NE(engine_state::getSelectedWarpMotor(), nullptr);
    EXPECT_EQ(engine_state::getSelectedWarpMotor()->getName(), "mesh_warp_2");
    EXPECT_EQ(posts[MAIN_NOTIFY_WARP_SELECTION_CHANGE], 1);

    // Blank and taken names are refused; a rename is one undo step and reloads unselected.
    const size_t undos = animationUndos();
    for (const char* refused : {"   ", "mesh_warp_1"}) {
        warps->getOutlineModel()->setData(warps->indexOfKey("mesh_warp_2", "motorNameData"), refused, Qt::EditRole);
        settle();
    }
    EXPECT_EQ(animationUndos(), undos);
    EXPECT_NE(engine_state::getWarpMotorManager()->findMotorByName("mesh_warp_2"), nullptr);
    typeName(warps, warps->indexOfKey("mesh_warp_2", "motorNameData"), "tail");
    settle();
    EXPECT_EQ(animationUndos(), undos + 1);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"mesh_warp_1", "tail", "mesh_warp_3"}));
    EXPECT_EQ(engine_state::getSelectedWarpMotor(), nullptr);
    EXPECT_EQ(posts[MAIN_NOTIFY_WARP_SELECTION_CHANGE], 2);

    // The flag lives in the engine: it outlasts a reload, the others stay ticked.
    clickVisible(warps, "mesh_warp_1");
    EXPECT_FALSE(engine_state::isItemVisible("animateWarps", "mesh_warp_1"));
    EXPECT_TRUE(engine_state::isItemVisible("animateWarps", "tail"));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_WARP_CHANGE, nullptr);
    settle();
    EXPECT_EQ(warps->getOutlineModel()->data(warps->indexOfKey("mesh_warp_1", "visible"), Qt::CheckStateRole).toInt(),
              int(Qt::Unchecked));

    // While a warp is edited the list takes no pick.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_RIG_WARP_MODE_SWITCH, nullptr);
    EXPECT_FALSE(warps->isEnabled());
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_RIG_MODE_SWITCH, nullptr);
    EXPECT_TRUE(warps->isEnabled());
}

} // namespace

// A region picked in its list, then Ctrl+2 and Ctrl+3: the character is posed anew from the rig,
// and the pick is the new character's region, dimming the others on the canvas as before.
TEST_F(PartsOutlines, APickedRegionIsTheNewCharactersAfterAPageRoundTrip)
{
    chooseTab("Regions");
    clickRow(regions, "arm");
    ASSERT_EQ(engine_state::getSelectedRegions().size(), 1u);
    drawFrame();
    const QImage picked = drawFrame();
    ASSERT_TRUE(tvk::test::madeActive(window));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART; }));
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    canvas->stopDrawing();
    drawUntilBaked();
    settle();
    const QImage back = drawFrame();
    ASSERT_EQ(engine_state::getSelectedRegions().size(), 1u);
    EXPECT_EQ(engine_state::getSelectedRegions().front(), posedRegion("arm"));
    EXPECT_EQ(rowKeys(regions), std::vector<std::string>{"arm"});
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("outline_region_after_page_round_trip.png", {picked, back}, false));
    EXPECT_EQ(picked, back);
}
