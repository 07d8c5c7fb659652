// The path panel and the path editing bar through the main window: paths added, duplicated and
// removed from the panel, a path replaced by a curve file through the curve import window and
// then edited node by node on the canvas; each change one undo step, and the paths read back
// after the project is saved and opened again.
#include "../outline_test_support.h"
#include "app/animate/playback_view.h"
#include "app/motors/curve_import_window.h"
#include "app/motors/motor_edit_view.h"
#include "app/motors/motor_install_window.h"
#include "app/motors/path_edit_view.h"
#include "app/motors/path_node_edit_view.h"
#include "app/motors/path_transfer_windows.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "model/mesh_cache_managers.h"
#include "motor_panel_fixture.h"
#include "motors/bone/mesh_path_bone_motor.h"
#include "motors/scene/mesh_path_motor.h"
#include "render/components/path_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_curve_entity.h"
#include "render/render_pose_mesh_entity.h"
#include "state/posed_character_mesh.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include <fstream>
#include <map>

namespace engine_state = tvk::engine_state;

namespace {

class PathPanel : public tvk::test::motorPanelProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedPathMotor(nullptr);
        motorPanelProject::TearDown();
    }
    PathEditView* panel() const { return window->getPathEditView(); }
    PathPartsView* outline() const
    {
        return window->getPartsView()->getPathPartsHolderView()->getPathPartsView();
    }
    PathNodeEditView* bar() const { return qobject_cast<PathNodeEditView*>(canvas->getPathEditView()); }
    CurveImportWIndowController* importWindow() const { return delegate.getCurveImportWindow(); }

    // The parts view's "Paths" tab, as the user picks it.
    void showPaths()
    {
        QTabBar* tabs = window->getPartsView()->getTabView()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Paths") QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        settle();
        ASSERT_EQ(holder()->getSelectedTab(), 2);
    }
    void pickInOutline(const std::string& name)
    {
        tvk::test::clickRow(outline(), name);
        settle();
    }
    static std::vector<std::string> pathNames()
    {
        std::vector<std::string> names;
        for (const meshPathMotor* path : engine_state::getPathMotorManager()->getMotors()) names.push_back(path->getName());
        return names;
    }
    static meshPathMotor* path(const std::string& name) { return engine_state::getPathMotorManager()->findMotorByName(name); }
    // Saved as the user saves it, then the folder opened again.
    void saveAndReopen()
    {
        window->saveDocument();
        ASSERT_TRUE(window->loadProjectFromPath(folder.string(), false));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return character() && !canvas->isRecomputing(); }));
        settle();
    }
    void undoOnce()
    {
        const size_t undos = animationUndoCount();
        window->myUndo();
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 1 && character(); }));
        settle();
    }
};

TEST_F(PathPanel, PathsAreAddedDuplicatedAndRemovedEachAsOneUndoStep)
{
    start();
    showPaths();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->installMotorBtn->geometry(), QRect(5, 60, 156, 45));
    EXPECT_EQ(panel()->removeMotorBtn->geometry(), QRect(185, 60, 156, 45));
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->editMotorBtn->isHidden());
    EXPECT_TRUE(panel()->duplicateMotorBtn->isHidden());

    const std::vector<std::string> before = pathNames();
    const std::string made = engine_state::getPathMotorManager()->makeUniqueName();
    size_t undos = animationUndoCount();
    clickWidget(panel()->installMotorBtn);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    ASSERT_EQ(pathNames().size(), before.size() + 1);
    ASSERT_NE(path(made), nullptr);
    EXPECT_EQ(path(made)->getPoints(), (std::map<int, glm::vec2>{{engine_state::getCurrentTime(), glm::vec2(0.0f)}}))
        << "one knot at the origin on the current frame";
    EXPECT_TRUE(outline()->indexOfKey(made, "motorNameData").isValid()) << "the outline lists it";

    // Picked in the outline, the path can be removed, edited and duplicated.
    pickInOutline(made);
    ASSERT_EQ(engine_state::getSelectedPathMotor(), path(made));
    EXPECT_TRUE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->editMotorBtn->isVisible());
    EXPECT_TRUE(panel()->duplicateMotorBtn->isVisible());
    EXPECT_EQ(panel()->editMotorBtn->geometry(), QRect(5, 110, 156, 45));
    EXPECT_EQ(panel()->duplicateMotorBtn->geometry(), QRect(185, 110, 156, 45));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("path_panel.png", {window->grab().toImage()}, false));

    undos = animationUndoCount();
    const std::string copy = engine_state::getPathMotorManager()->makeUniqueName();
    clickWidget(panel()->duplicateMotorBtn);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    ASSERT_NE(path(copy), nullptr);
    EXPECT_EQ(path(copy)->getPoints(), path(made)->getPoints());

    pickInOutline(copy);
    undos = animationUndoCount();
    clickWidget(panel()->removeMotorBtn);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(path(copy), nullptr);
    EXPECT_EQ(engine_state::getSelectedPathMotor(), nullptr);
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->editMotorBtn->isHidden());
    EXPECT_FALSE(outline()->indexOfKey(copy, "motorNameData").isValid());

    // Undo brings the removed path back; saved and opened again, the paths are those left.
    undoOnce();
    ASSERT_NE(path(copy), nullptr);
    EXPECT_EQ(path(copy)->getPoints(), path(made)->getPoints());
    const std::vector<std::string> kept = pathNames();
    saveAndReopen();
    EXPECT_EQ(pathNames(), kept);
}

TEST_F(PathPanel, APathIsImportedFromACurveFileThenEditedNodeByNodeAsOneUndoStep)
{
    start();
    showPaths();
    const std::string name = engine_state::getPathMotorManager()->makeUniqueName();
    clickWidget(panel()->installMotorBtn);
    pickInOutline(name);
    const std::map<int, glm::vec2> added = path(name)->getPoints();

    size_t undos = animationUndoCount();
    clickWidget(panel()->editMotorBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar() && bar()->isVisible(); }));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "PATH_EDIT_MODE");
    settle();

    // Three samples along x, rising in y; the window lays the curve's Y on the path's y at
    // twice its size over the clip's 12 frames.
    const std::filesystem::path file = folder / "rise.curvedata";
    std::ofstream(file) << R"({"numPts": 3,
        "data0": {"distance": 0, "posX": 0, "posY": 0, "posZ": 7, "tangentX": 10, "tangentY": 0, "tangentZ": 0},
        "data1": {"distance": 5, "posX": 3, "posY": 4, "posZ": 7, "tangentX": 10, "tangentY": 0, "tangentZ": 0},
        "data2": {"distance": 10, "posX": 6, "posY": 8, "posZ": 7, "tangentX": 10, "tangentY": 0, "tangentZ": 0}})";
    ASSERT_TRUE(bar()->importBtn->isEnabled());
    tvk::test::answerNextFileDialog(QString::fromStdString(file.string()));
    clickWidget(bar()->importBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return importWindow()->isVisible(); }));
    EXPECT_EQ(importWindow()->getImportFilename(), file.string());
    EXPECT_EQ(importWindow()->mapXCombo->currentText(), "X");
    EXPECT_EQ(importWindow()->mapYCombo->currentText(), "Z");
    // The scale offered makes the curve's box, 6 by 0 on X and Z, as large as the character's.
    const auto [low, high] = engine_state::getRenderPoseEntity()->getPointsBounds();
    const double side = std::max(high.x - low.x, high.y - low.y);
    const auto offered = [&] { return importWindow()->scaleText->text().toDouble(); };
    EXPECT_NEAR(offered(), 100.0 * side / 6.0, 1e-3 * 100.0 * side / 6.0);

    // Cancel reads nothing.
    clickWidget(importWindow()->cancelBtn);
    EXPECT_FALSE(importWindow()->isVisible());
    EXPECT_EQ(path(name)->getPoints(), added);
    // The user opens it again once the display has taken the focus from it: shown again before
    // that news arrives, it would still be the focus window and never be made active.
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return QGuiApplication::focusWindow() != importWindow()->windowHandle(); }));

    tvk::test::answerNextFileDialog(QString::fromStdString(file.string()));
    clickWidget(bar()->importBtn);
    // Active before the fields are used, so that the focus they take is the one pictured, not
    // whatever the activation arriving later restores.
    ASSERT_TRUE(tvk::test::shownAndActive(importWindow()));
    importWindow()->mapYCombo->setFocus();
    QTest::keyClick(importWindow()->mapYCombo, Qt::Key_Up);
    EXPECT_EQ(importWindow()->mapYCombo->currentText(), "Y");
    EXPECT_NEAR(offered(), 100.0 * side / 8.0, 1e-3 * 100.0 * side / 8.0) << "6 by 8 on X and Y";
    QTest::mouseDClick(importWindow()->scaleText, Qt::LeftButton);
    importWindow()->scaleText->selectAll();
    QTest::keyClicks(importWindow()->scaleText, "200");
    EXPECT_TRUE(tvk::test::looksAsExpected("curve_import_window", importWindow()));
    EXPECT_TRUE(importWindow()->scaleText->hasFocus());
    clickWidget(importWindow()->importBtn);
    EXPECT_FALSE(importWindow()->isVisible());
    meshPathMotor* imported = path(name);
    ASSERT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 12));
    EXPECT_EQ(imported->getKnotTimes(), (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(*imported->findKnotAtTime(6), glm::vec2(6.0f, 8.0f));
    EXPECT_EQ(*imported->findKnotAtTime(12), glm::vec2(12.0f, 16.0f));

    // The window keeps the user's choices; a file that is no curve is reported and changes nothing.
    const std::map<int, glm::vec2> curve = imported->getPoints();
    std::ofstream(folder / "bad.curvedata") << "[1, 2]";
    tvk::test::answerNextFileDialog(QString::fromStdString((folder / "bad.curvedata").string()));
    clickWidget(bar()->importBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return importWindow()->isVisible(); }));
    EXPECT_EQ(importWindow()->mapYCombo->currentText(), "Y");
    EXPECT_EQ(importWindow()->scaleText->text(), "200");
    const auto refusal = tvk::test::answerNextAlert("OK");
    tvk::test::captureReports();
    clickWidget(importWindow()->importBtn);
    tvk::test::takeReports();
    EXPECT_TRUE(refusal->shown);
    EXPECT_EQ(refusal->message, "Could not import the curve.");
    EXPECT_EQ(imported->getPoints(), curve);

    // The middle knot picked on the canvas: the timeline moves to its frame, and "Remove
    // Point" takes it out.
    canvas->frameCameraOn(b2Vec2(-4.0f, -4.0f), b2Vec2(16.0f, 20.0f));
    drawFrame();
    const b2Vec2 knot = canvas->getSelectedPathRender()->nodes[3]->position;
    clickCanvas(glm::vec2(knot.x, knot.y));
    ASSERT_TRUE(bar()->hasSelectedNode());
    EXPECT_EQ(bar()->getSelectedTime(), 6);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getCurrentTime() == 6 && bar()->removePtBtn->isEnabled(); }));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("path_edit_imported.png", {window->grab().toImage()}, false));
    // The grab drew a frame, and a bake it started holds the bar until it ends.
    drawUntilBaked();
    clickWidget(bar()->removePtBtn);
    EXPECT_EQ(imported->getKnotTimes(), (std::vector<int>{0, 12}));
    EXPECT_EQ(animationUndoCount(), undos + 1) << "the editing pass is the one step taken on entering it";

    clickWidget(bar()->doneBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return holder()->getSelectedTab() == 2; }));
    settle();

    // Saved and opened again, the edited path reads back; undo returns it to before the pass.
    const std::map<int, glm::vec2> edited = imported->getPoints();
    saveAndReopen();
    ASSERT_NE(path(name), nullptr);
    EXPECT_EQ(path(name)->getPoints(), edited);
}

TEST_F(PathPanel, UndoTakesBackAWholeEditingPass)
{
    start();
    showPaths();
    const std::string name = engine_state::getPathMotorManager()->makeUniqueName();
    clickWidget(panel()->installMotorBtn);
    pickInOutline(name);
    const std::map<int, glm::vec2> added = path(name)->getPoints();
    clickWidget(panel()->editMotorBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar() && bar()->isVisible(); }));
    settle();

    // The timeline slid to the clip's last frame, a knot is added there where the user clicks.
    canvas->frameCameraOn(b2Vec2(-10.0f, -10.0f), b2Vec2(10.0f, 10.0f));
    drawFrame();
    QSlider* slider = window->getPlaybackView()->timeSlider;
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getCurrentTime() == 12 && bar()->addPtBtn->isEnabled(); }));
    clickWidget(bar()->addPtBtn);
    clickCanvas(glm::vec2(5.0f, 5.0f));
    ASSERT_EQ(path(name)->getKnotTimes().size(), 2u);
    clickWidget(bar()->doneBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return holder()->getSelectedTab() == 2; }));
    undoOnce();
    ASSERT_NE(path(name), nullptr);
    EXPECT_EQ(path(name)->getPoints(), added);
}

} // namespace

namespace {

class PathTransfer : public PathPanel {
protected:
    PartsTransferWindowController* transfer() const { return delegate.getPathTransferWindowController(); }
    MotorEditView* bonePanel() const { return window->getMotorEditView(); }
};

TEST_F(PathTransfer, AnFKMotorIsKeyedToFollowAPathPickedInTheTransferWindow)
{
    startOnBones();
    // Two paths: the one transferred rises to the right over the clip.
    canvas->addPathRender(b2Vec2(-12.0f, 0.0f), 0);
    canvas->addPathRender(b2Vec2(4.0f, 4.0f), 0);
    meshPathMotor* rise = engine_state::getPathMotorManager()->getMotors()[0];
    engine_state::setSelectedPathMotor(rise);
    canvas->runUnderDrawLock([&] { canvas->addPathRenderPt(b2Vec2(-6.0f, 6.0f), 12); });
    engine_state::setSelectedPathMotor(nullptr);

    // A rotate cycle cannot follow a path; the root's FK motor can.
    clickCanvas(middle("arm_bone"));
    EXPECT_FALSE(bonePanel()->pathTransferMotorBtn->isEnabled()) << bonePanel()->typeValueLabel->text().toStdString();
    clickCanvas(middle("root"));
    ASSERT_EQ(engine_state::getSelectedBoneMotor()->getName(), "sway");
    ASSERT_TRUE(bonePanel()->pathTransferMotorBtn->isEnabled());
    clickWidget(bonePanel()->pathTransferMotorBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return transfer()->isVisible(); }));
    EXPECT_EQ(transfer()->modeBtn->currentText(), "Path");
    EXPECT_EQ(transfer()->targetMotorLabel->text(), "sway");
    EXPECT_TRUE(transfer()->orientationBtn->isVisible());
    EXPECT_FALSE(transfer()->okBtn->isEnabled()) << "no path picked yet";
    ASSERT_EQ(transfer()->pathTableView->count(), 2);

    // "Target" changes the description and hides the orientation; back to "Path".
    transfer()->modeBtn->setFocus();
    QTest::keyClick(transfer()->modeBtn, Qt::Key_Down);
    EXPECT_EQ(transfer()->descripLabel->text(), "Makes the Bone Motor target the path.");
    EXPECT_TRUE(transfer()->orientationBtn->isHidden());
    QTest::keyClick(transfer()->modeBtn, Qt::Key_Up);
    EXPECT_EQ(transfer()->descripLabel->text(), "Makes the Bone Motor follow the path.");

    // The row picked shows that path alone on the canvas.
    clickRow(transfer()->pathTableView, 0);
    EXPECT_EQ(transfer()->getSelectedName(), rise->getName());
    ASSERT_TRUE(transfer()->okBtn->isEnabled());
    ASSERT_EQ(canvas->getPathRenders().size(), 2u);
    EXPECT_TRUE(canvas->getPathRenders()[0]->curve->visible);
    EXPECT_FALSE(canvas->getPathRenders()[1]->curve->visible);
    EXPECT_TRUE(tvk::test::looksAsExpected("path_transfer_window", transfer()));

    transfer()->orientationBtn->setChecked(false);
    const size_t undos = animationUndoCount();
    clickWidget(transfer()->okBtn);
    EXPECT_FALSE(transfer()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);
    drawUntilBaked();
    // The root's start follows the path: frame 6 is halfway along it.
    const auto [start, end] = character()->getBoneCacheManager()->interpolateBoneAtTime("root", 6.0f);
    const glm::vec2 onPath = rise->getPosAtTime(6, rise->getTimes());
    EXPECT_NEAR(start.x, onPath.x, 0.3f);
    EXPECT_NEAR(start.y, onPath.y, 0.3f);

    // Undone, the motor's keys are as before.
    undoOnce();
    drawUntilBaked();
    const auto [before, unused] = character()->getBoneCacheManager()->interpolateBoneAtTime("root", 6.0f);
    EXPECT_GT(glm::length(glm::vec2(before) - onPath), 1.0f);
}

} // namespace

namespace {

TEST_F(PathTransfer, APathBoneMotorTakesItsPathFromThePicker)
{
    startOnBones();
    canvas->addPathRender(b2Vec2(-12.0f, 0.0f), 0);
    const std::string name = engine_state::getPathMotorManager()->getMotors()[0]->getName();

    // A path bone motor installed on the arm from the install sheet.
    clickCanvas(middle("arm_bone"));
    clickWidget(bonePanel()->installMotorBtn);
    MotorInstallWindowController* sheet = delegate.getMotorInstallWindowController();
    const std::vector<std::string> types = sheet->getTypeNames();
    const auto type = std::find(types.begin(), types.end(), "meshPathBoneMotor");
    ASSERT_NE(type, types.end());
    clickRow(sheet->motorListView, int(type - types.begin()));
    drawUntilBaked();
    clickCanvas(middle("arm_bone"));
    ASSERT_EQ(bonePanel()->typeValueLabel->text(), "Path Bone Motor");
    const std::vector<motorConstantsUI>& rows = bonePanel()->getConstantsUIList();
    ASSERT_FALSE(rows.empty());
    ASSERT_NE(rows.front().button, nullptr);
    ASSERT_TRUE(rows.front().button->isEnabled());
    EXPECT_TRUE(bonePanel()->pathTransferMotorBtn->isHidden() || !bonePanel()->pathTransferMotorBtn->isEnabled());

    // OK without a row is refused and the picker stays; then the path is picked.
    PathBonesListWindowController* picker = delegate.getPathBonesMotorWindow();
    auto refusal = std::make_shared<std::string>();
    tvk::test::answerNextModal<PathBonesListWindowController>(
        "OK with no path picked", [&](PathBonesListWindowController& open) {
            EXPECT_TRUE(tvk::test::looksAsExpected("path_bones_window", &open));
            const auto said = tvk::test::answerNextAlert("Ok");
            QTest::mouseClick(open.okBtn, Qt::LeftButton);
            *refusal = said->message;
            EXPECT_TRUE(open.isVisible());
            ASSERT_EQ(open.pathList->count(), 1);
            QTest::mouseClick(open.pathList->viewport(), Qt::LeftButton, Qt::NoModifier,
                              open.pathList->visualItemRect(open.pathList->item(0)).center());
            QTest::mouseClick(open.okBtn, Qt::LeftButton);
        });
    const size_t undos = animationUndoCount();
    QTest::mouseClick(rows.front().button, Qt::LeftButton);
    settle();
    EXPECT_EQ(*refusal, "Invalid Path Selected");
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->getSelectedPathName(), name);
    EXPECT_EQ(bonePanel()->getConstantsUIList().front().button->text().toStdString(), name);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    auto* motor = dynamic_cast<meshPathBoneMotor*>(engine_state::getSelectedBoneMotor());
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getPathName(), name);
}

} // namespace
