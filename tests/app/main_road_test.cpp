// The product's main road as a newcomer walks it, through the window only (clicks, drags, keys,
// menu choices and the answers to the dialogs that open): a picture made into a project from
// the start screen, meshed, its regions added to the rig, two bones drawn and weighted, an FK
// motor keyed at two frames, played, saved and exported; the exported runtime JSON is then
// posed by the runtime player as the canvas poses the character; walked at a small laptop's
// window size and at a large one. A second test opens each committed sample project and plays
// it. Every step leaves a screenshot of what the display shows in the build folder.

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/data_input_window.h"
#include "app/controls/segmented_control.h"
#include "app/editing/add_region_window.h"
#include "app/editing/remesh_window.h"
#include "app/editing/rig_build_modes.h"
#include "app/editing/rig_build_weight_panel.h"
#include "app/export/export_json_window.h"
#include "app/export/export_main_mode_popover.h"
#include "app/export/game_export_window.h"
#include "app/motors/motor_edit_view.h"
#include "app/motors/motor_install_window.h"
#include "app/outline/outline_model.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "app/outline/rig_build_lists.h"
#include "app/shell/app_delegate.h"
#include "app/shell/create_project_window.h"
#include "app/shell/main_mode_popover.h"
#include "app/start/splash_screen.h"
#include "app/start/start_screen_module.h"
#include "app_test_support.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "support/event_wait.h"
#include "widgets/button.h"

#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

namespace {

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;
using tvk::test::chooseFromMenu;
using tvk::test::framesShown;

// Types the value into the next value prompt that opens (the value dialog with its help text,
// or the plain alert for a curve without one) and confirms it.
void answerNextValuePrompt(const QString& value)
{
    tvk::test::answerWhenOpen(
        "the value " + value.toStdString() + " for the next value prompt",
        [] {
            QWidget* modal = QApplication::activeModalWidget();
            return qobject_cast<DataInputWindowController*>(modal) || qobject_cast<alertDialog*>(modal) ? modal
                                                                                                        : nullptr;
        },
        [value](QWidget& modal) {
            if (auto* dialog = qobject_cast<DataInputWindowController*>(&modal)) {
                dialog->inputTextVal->setText(value);
                dialog->okBtn->click();
                return;
            }
            modal.findChild<QLineEdit*>("alertTextField")->setText(value);
            for (QPushButton* button : modal.findChildren<QPushButton*>())
                if (button->text() == "OK") button->click();
        });
}

void clickWidget(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void mouseOn(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void clickOn(QWidget* target, QPointF at)
{
    mouseOn(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouseOn(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class MainRoad : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
    }
    void TearDown() override
    {
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    // Start-up as the program does it, on its start screen, the main window at that size.
    void launch(QSize size)
    {
        delegate.setShowsStartScreen(true);
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        splash = delegate.getSplashScreenWindow();
        ASSERT_NE(splash, nullptr);
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return splash->isVisible() && splash->getView()->getModule(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash, tvk::test::kWaitDeadlineMs));
        window->resize(size);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->size() == size; }))
            << "the window is " << window->width() << " by " << window->height();
    }
    // The step's picture, in the screenshot folder under the road's name, the window's size and
    // the step's number.
    void shot(const std::string& step, const QImage& picture)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", ++shots);
        ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_road_" + road + "_" + sizeName + "_" + number + "_" + step +
                                                       ".png",
                                                   {picture}, false));
    }
    // What the display shows of the main window as the user sees it, once its canvases have shown
    // their frames.
    void shotWindow(const std::string& step)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs)) << step;
        shot(step, tvk::test::displayedPicture(window));
    }
    // What the display shows of a dialog, once that is what the dialog draws: a view or a
    // control that never reaches the screen fails the step.
    void shotDialog(const std::string& step, QWidget* dialog)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, tvk::test::kWaitDeadlineMs)) << step;
        QImage displayed, drawn;
        testing::AssertionResult same = testing::AssertionFailure();
        const bool caughtUp = tvk::test::processEventsUntil([&] {
            displayed = tvk::test::displayedPicture(dialog);
            drawn = dialog->grab().toImage();
            same = tvk::test::picturesMatch(displayed, drawn);
            return bool(same);
        });
        shot(step, displayed);
        EXPECT_TRUE(caughtUp) << step << ": the display does not show what the dialog draws: " << same.message()
                              << tvk::test::keepFailedPictures("main_road_" + road + "_" + sizeName + "_" + step,
                                                               displayed, drawn);
    }

    QToolButton* toolbarButton(const char* identifier) const
    {
        QAction* item = window->getToolbarItem(identifier);
        if (!item) return nullptr;
        return window->findChild<QToolBar*>("mainToolbar")->widgetForAction(item)->findChild<QToolButton*>();
    }
    // A page picked with the main-mode button's popover.
    void choosePage(const char* button)
    {
        clickWidget(window->getMainModeBtn());
        QWidget* popover = window->getMainModePopOverController();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return popover->isVisible(); }));
        clickWidget(popover->findChild<QPushButton*>(button));
    }
    // The item of the menu bar's menu, chosen as the user does.
    testing::AssertionResult chooseMenuItem(const QString& menuTitle, const QString& title)
    {
        return tvk::test::chooseMenuItem(window, menuTitle, title);
    }

    // ---- The rig-building canvas ----
    BoneRenderView* rigBuilder() const { return window->getBoneRenderView(); }
    void rigFrames(int count = 2)
    {
        const int target = rigBuilder()->getDrawnFrames() + count;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            // It draws when something changed; the frames are asked for.
            rigBuilder()->update();
            return rigBuilder()->getDrawnFrames() >= target;
        }));
    }
    QPointF rigViewAt(const b2Vec2& world) const
    {
        const b2Vec2 p = rigBuilder()->getRenderManager()->worldToScreen(world, float(rigBuilder()->width()),
                                                                         float(rigBuilder()->height()));
        return QPointF(p.x, rigBuilder()->height() - p.y);
    }
    // A press at the world point, a drag in small steps to the other and a release.
    void rigDrag(const b2Vec2& from, const b2Vec2& to)
    {
        QPointF at = rigViewAt(from);
        mouseOn(rigBuilder(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        rigFrames();
        const QPointF target = rigViewAt(to);
        const int steps = std::max(1, int(std::ceil(QLineF(at, target).length() / 8.0)));
        const QPointF start = at;
        for (int i = 1; i <= steps; ++i) {
            at = start + (target - start) * (double(i) / steps);
            mouseOn(rigBuilder(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        }
        mouseOn(rigBuilder(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        rigFrames();
    }
    // The box of every region on the rig canvas, in world units.
    std::pair<glm::vec2, glm::vec2> regionBounds()
    {
        glm::vec2 low(1e9f), high(-1e9f);
        for (const AppSideUtil::triPacketData& packet : *rigBuilder()->getTriPackages())
            for (const glm::vec2& p : packet.package->getFinalTriPts()) {
                low = glm::min(low, p);
                high = glm::max(high, p);
            }
        return {low, high};
    }

    // ---- The animation canvas ----
    RigRenderView* animation() const { return window->getRigRenderView(); }
    renderPoseMeshEntity* character() const { return animation()->getPoseAnimRender(); }
    bool settled() const { return character() && !animation()->getRecomputeCache() && !animation()->isRecomputing(); }
    QPointF animationViewAt(const glm::vec2& world) const
    {
        const b2Vec2 centre = animation()->getCameraPos();
        const float w = animation()->getCameraWidth(), h = animation()->getCameraHeight();
        return QPointF((world.x - (centre.x - w / 2)) / w * animation()->width(),
                       (1.0 - (world.y - (centre.y - h / 2)) / h) * animation()->height());
    }
    // The surface point (y down) over the middle of the row's cell of the frame.
    static QPointF cellPoint(const KnotEditorHolderView& keys, const WinSplineKnots& row, int frame)
    {
        const float surfaceHeight = float(keys.gl_view->height());
        for (const WinSplineKnots::frameCell& cell : row.getCells())
            if (cell.frame == frame) {
                const float x = cell.x + row.getScrollOffset() + 0.5f * row.getCellWidth();
                const float y = row.originY + keys.getVertScrollDisplace() + 0.5f * row.getHeight();
                return QPointF(x, surfaceHeight - y);
            }
        return QPointF(-1, -1);
    }
    std::vector<float> canvasPointsAt(float frame)
    {
        std::vector<float> points;
        animation()->runUnderDrawLock([&] {
            character()->setRenderTime(frame);
            character()->updatePose();
            points.assign(character()->getPosedPoints(),
                          character()->getPosedPoints() + 3 * size_t(character()->getPointCount()));
        });
        return points;
    }

    // The whole road with the picture, which the meshing cuts into that many regions, the main
    // window at that size.
    void walk(const std::string& picture, std::size_t regions, QSize size);

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
    SplashScreenGLController* splash = nullptr;
    std::string road;
    std::string sizeName;
    int shots = 0;
    // The clock playback reads, moved on by the test a frame's time at a time (a hair more, so
    // that the sum of steps never falls short of a frame).
    static constexpr double kFrameTime = 1.0001 / 60.0;
    double playbackSeconds = 0.0;
};

void MainRoad::walk(const std::string& picture, std::size_t regions, QSize size)
{
    road = fs::path(picture).stem().string();
    sizeName = std::to_string(size.width()) + "x" + std::to_string(size.height());
    const std::string image = path(road + ".png");
    fs::copy_file(tvk::test::dataPath("road/" + road + ".png"), image);
    ASSERT_NO_FATAL_FAILURE(launch(size));
    ASSERT_TRUE(framesShown(splash->getView()));
    shotDialog("start_screen", splash);

    // A new project from the picture: the start screen's first tile, its menu, the dialog.
    nanogui::Button* create = splash->getView()->getModule()->getTiles()[0];
    const nanogui::Vector2i tile = create->absolutePosition() + create->size() / 2;
    ASSERT_TRUE(chooseFromMenu(
        [&] { QTest::mouseClick(splash->getView(), Qt::LeftButton, {}, QPoint(tile.x(), tile.y())); },
        "Create from Single Image Atlas"));
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    answerNextFileDialog(QString::fromStdString(path(road + ".tvkProj")));
    clickWidget(creator->projDirBtn);
    answerNextFileDialog(QString::fromStdString(image));
    clickWidget(creator->projImgBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->createBtn->isEnabled(); }));
    shotDialog("new_project", creator);
    clickWidget(creator->createBtn);
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return !splash->isVisible() && window->getAllowMenus(); }));
    EXPECT_EQ(engine_state::getProjectPath(), path(road + ".tvkProj"));

    // Meshed: Remesh Texture with the sheet's own settings.
    TextureGridRenderView* meshing = window->getTextureRenderView();
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return meshing->getInitReady() && meshing->isVisible(); }));
    clickWidget(toolbarButton("MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID"));
    RemeshWindowController* remesher = delegate.getRemeshWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return remesher->isVisible(); }));
    clickWidget(remesher->okBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getGlobalMeshGrid()->getGridEntities().size() == regions &&
               meshing->getNumRegions() == int(regions);
    }));
    ASSERT_TRUE(framesShown(meshing));
    // The meshing page's toolbar keeps its buttons through the remesh.
    for (const char* item : {"MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID", "MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID",
                             "MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID"}) {
        QToolButton* button = toolbarButton(item);
        ASSERT_NE(button, nullptr) << item;
        EXPECT_TRUE(button->isVisible()) << item;
    }
    shotWindow("meshed");

    // The rig page, empty; Add Region brings the meshing's regions.
    ASSERT_NO_FATAL_FAILURE(choosePage("bodyPartBtn"));
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && rigBuilder()->getDrawActive(); }));
    ASSERT_NO_FATAL_FAILURE(rigFrames());
    shotWindow("rig_page");
    // Animate (Ctrl+3) is refused without a rig: the menu keeps marking the rig page and the
    // status bar says why.
    ASSERT_TRUE(tvk::test::madeActive(window));
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return window->statusBar()->currentMessage().startsWith("\"Animate\": Animate needs"); }));
    EXPECT_TRUE(window->getMenuItem("rigItem")->isChecked());
    EXPECT_FALSE(window->getMenuItem("animateItem")->isChecked());
    EXPECT_EQ(engine_state::getMainMode(), engine_state::MAIN_MODE_BODY_PART);

    clickWidget(toolbarButton("MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID"));
    AddRegionWindowController* picker = delegate.getAddRegionWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picker->isVisible(); }));
    ASSERT_EQ(picker->regionListView->count(), int(regions));
    EXPECT_FALSE(picker->okBtn->isEnabled()) << "nothing picked yet";
    // A click on the middle of the picture picks the region there; Ctrl+A in the list picks all.
    const glm::vec2 aspect = engine_state::getGlobalMeshGrid()->getAspectScale(true);
    QTest::mouseClick(picker->regionRenderView, Qt::LeftButton, Qt::NoModifier,
                      picker->regionRenderView->viewPointOf(aspect.x / 2, aspect.y / 2).toPoint());
    ASSERT_EQ(picker->getSelectedMeshes().size(), 1u);
    if (regions > 1) {
        picker->regionListView->setFocus();
        QTest::keyClick(picker->regionListView, Qt::Key_A, Qt::ControlModifier);
    }
    ASSERT_EQ(picker->getSelectedMeshes().size(), regions);
    // The picked regions' wireframes are drawn from the next frame on.
    ASSERT_TRUE(tvk::test::framesShown(picker->regionRenderView));
    EXPECT_TRUE(tvk::test::looksAsExpected("add_region_window_" + road, picker));
    shotDialog("add_regions", picker);
    clickWidget(picker->okBtn);
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return rigBuilder()->getTriPackages()->size() == regions; }));
    ASSERT_NO_FATAL_FAILURE(rigFrames());
    // The page's regions list shows them.
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        return window->getBoneRegionView()->getOutlineView()->getOutlineModel()->rowCount(QModelIndex()) ==
               int(regions);
    }));
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Added")) << window->statusBar()->currentMessage().toStdString();

    // Sync says what it did.
    answerNextAlert("Ok", QString(), "Sync and Re-create Region Meshes");
    ASSERT_TRUE(chooseMenuItem("Tools", "Sync Mesh to Rig Regions"));
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return window->statusBar()->currentMessage().startsWith("Synced"); }));
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Synced " + std::to_string(regions) + " of " + std::to_string(regions) +
                  " regions with the meshing: 0 re-created.");
    shotWindow("regions");

    // Two bones up the character, drawn with the create tool: the body, then the head.
    const auto [low, high] = regionBounds();
    const float midX = 0.5f * (low.x + high.x), height = high.y - low.y;
    const b2Vec2 hips(midX, low.y + 0.3f * height), neck(midX, low.y + 0.7f * height), top(midX, high.y);
    clickWidget(window->getBoneModeSegmentControl()->segmentButton(1));
    clickWidget(window->getBoneEditSegmentControl()->segmentButton(0));
    ASSERT_NO_FATAL_FAILURE(rigDrag(hips, neck));
    ASSERT_NO_FATAL_FAILURE(rigDrag(neck, top));
    meshBoneComposition& rig = *engine_state::getGlobalBoneComposition();
    ASSERT_NE(rig.getRootBone(), nullptr);
    ASSERT_NE(rig.getRootBone()->findBoneByName("Bone_1"), nullptr);
    shotWindow("bones");

    // Weighted: Weight, Smart, every bone at once.
    clickWidget(window->getBoneEditSegmentControl()->segmentButton(2));
    clickWidget(window->getBoneWeightSegmentControl()->segmentButton(2));
    BoneWeightView* weights = window->getRigBuildModes()->getWeightView();
    ASSERT_NE(weights, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return weights->smartWeightAllBtn->isVisible(); }));
    clickWidget(weights->smartWeightAllBtn);
    ASSERT_NO_FATAL_FAILURE(rigFrames());
    shotWindow("rigged");

    // Animating: the character posed on the animation page.
    ASSERT_NO_FATAL_FAILURE(choosePage("fullBodyBtn"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    EXPECT_TRUE(window->getMenuItem("animateItem")->isChecked());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled(); }));
    PlaybackView* bar = window->getPlaybackView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar->isVisible(); }));
    const auto [clipStart, clipEnd] = engine_state::getGlobalTimeRange();
    EXPECT_EQ(bar->timeStartBtn->text().toInt(), clipStart);
    EXPECT_EQ(bar->timeEndBtn->text().toInt(), clipEnd);
    ASSERT_TRUE(framesShown(animation()));
    shotWindow("animate_page");

    // An FK motor installed on the head bone from the bone motor panel's install sheet; a
    // click on the bone picks it and its motor.
    auto clickBone = [&] {
        meshBone* bone = character()->getRenderCompositions().front()->getBonesMap().at("Bone_1");
        const glm::vec2 middle = 0.5f * (glm::vec2(bone->getWorldStartPt()) + glm::vec2(bone->getWorldEndPt()));
        clickOn(animation(), animationViewAt(middle));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getSelectedBoneMotor() != nullptr; }));
    };
    ASSERT_NO_FATAL_FAILURE(clickBone());
    ASSERT_EQ(engine_state::getSelectedBones().size(), 1u);
    EXPECT_EQ(engine_state::getSelectedBones().front()->getName(), "Bone_1");
    MotorEditView* motorPanel = window->getMotorEditView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return motorPanel->installMotorBtn->isEnabled(); }));
    clickWidget(motorPanel->installMotorBtn);
    MotorInstallWindowController* installer = delegate.getMotorInstallWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return installer->isVisible(); }));
    shotDialog("motor_install", installer);
    const std::vector<std::string> types = installer->getTypeNames();
    const auto fk = std::find(types.begin(), types.end(), "meshFKMotor");
    ASSERT_NE(fk, types.end());
    QListWidget* typeList = installer->motorListView;
    QListWidgetItem* fkRow = typeList->item(int(fk - types.begin()));
    typeList->scrollToItem(fkRow);
    QTest::mouseClick(typeList->viewport(), Qt::LeftButton, Qt::NoModifier, typeList->visualItemRect(fkRow).center());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !installer->isVisible() && settled(); }));
    ASSERT_NO_FATAL_FAILURE(clickBone());
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    ASSERT_EQ(motor->getTypeName(), "meshFKMotor");

    // The clip runs 0 to 24: the end frame typed into the bar's end label.
    answerNextAlert("OK", "24", "Enter End Frame:");
    clickWidget(bar->timeEndBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getGlobalTimeRange().second == 24 && bar->timeEndBtn->text() == "24"; }));

    // Its angle keyed at frames 0 and 20 in the key rows.
    KnotEditorHolderView* keys = window->getTimelineView()->getKnotHolderView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !keys->getEditorViews().empty(); }));
    auto angleRow = [&]() -> const WinSplineKnots* {
        for (const auto& row : keys->getEditorViews())
            if (row->getPropertyName() == "angle") return row.get();
        return nullptr;
    };
    ASSERT_NE(angleRow(), nullptr);
    keys->zoom_slider->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(keys->zoom_slider, Qt::Key_Right);
    for (const auto& [frame, value] : {std::pair{0, "0"}, std::pair{20, "50"}}) {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled() && !keys->getDisableView(); }));
        clickOn(keys->gl_view, cellPoint(*keys, *angleRow(), frame));
        ASSERT_EQ(keys->getSingleValIndex(), frame);
        answerNextValuePrompt(value);
        clickWidget(keys->keyBtn);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled(); }));
    }
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    EXPECT_FLOAT_EQ(angle->getPointValueAtTime(20.0f), 50.0f);

    // Frame 10 picked on the rows' header.
    const QPointF header(cellPoint(*keys, *angleRow(), 10).x(), 5.0);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled() && !keys->getDisableView(); }));
    clickOn(keys->gl_view, header);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getCurrentTime() == 10 && bar->timeCurrentBtn->text() == "10"; }));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled(); }));
    ASSERT_TRUE(framesShown(animation()));
    // The bones made on the Rig page are listed on this page too.
    const RigPartsView* bonesList = window->getPartsView()->getRigPartsHolderView()->getRigPartsView();
    for (meshBone* bone : engine_state::getGlobalBoneComposition()->getAllBonesList())
        EXPECT_NE(bonesList->getData(bone->getName()), nullptr) << bone->getName();
    // The status bar says what the last bake did.
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        return window->statusBar()->currentMessage().startsWith("Baked frames 0 to 24 of");
    })) << window->statusBar()->currentMessage().toStdString();
    shotWindow("keyed");

    // Played with the bar: the icon turns to stop, the frames run to the range's end, and the
    // bar comes back to frame 10 when it stops there. Each frame shown lets the clock playback
    // reads on by a frame's time, so that every frame is shown however slowly they draw.
    int played = 0, last = -1;
    animation()->setPlaybackClock([this] { return playbackSeconds; });
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [&](const tvk::Notification&) {
            ++played;
            last = engine_state::getCurrentTime();
            playbackSeconds += kFrameTime;
        },
        MAIN_NOTIFY_FRAME_CHANGE);
    clickWidget(bar->playBtn);
    playbackSeconds += kFrameTime;
    EXPECT_TRUE(bar->isPlaying());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return played >= 3; }));
    shotWindow("playing");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !bar->isPlaying(); }));
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(played, 14);
    EXPECT_EQ(last, 24);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getCurrentTime() == 10 && bar->timeCurrentBtn->text() == "10"; }));

    // The canvas at frame 10: the head turned half way.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled(); }));
    const std::vector<float> posed = canvasPointsAt(10.0f);
    const float* rest = character()->getPoints();
    float moved = 0.0f;
    for (size_t i = 0; i < posed.size(); i += 3)
        moved = std::max(moved, std::abs(posed[i] - rest[i]));
    EXPECT_GT(moved, 1.0f) << "the head has turned away from its rest";

    // Saved from the File menu.
    ASSERT_TRUE(chooseMenuItem("File", "Save"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !engine_state::getProjectChanged(); }));
    EXPECT_TRUE(fs::exists(engine_state::getProjectPath() + "/character.csf"));
    EXPECT_EQ(window->statusBar()->currentMessage(), QString::fromStdString("Saved " + engine_state::getProjectPath()));
    ASSERT_TRUE(chooseMenuItem("File", "Save"));
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Nothing to save: no change since the last save"));
    shotWindow("saved");

    // Exported: the toolbar's Export, its sheet's Export and Regular Export, into a folder
    // picked in the save panel.
    clickWidget(toolbarButton("MAIN_APP_TOOLBAR_EXPORT_ID"));
    auto* chooser = window->findChild<ExportMainModeViewController*>();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return chooser && chooser->isVisible(); }));
    clickWidget(chooser->gameEngineExportBtn);
    ExportJSONWindowController* exporter = delegate.getExportJSONWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return exporter->isVisible(); }));
    EXPECT_TRUE(tvk::test::looksAsExpected("export_json_window", exporter));
    shotDialog("export_window", exporter);
    const std::string folder = path("exports/hero.final.TvkExport");
    fs::create_directories(path("exports"));
    answerNextFileDialog(QString::fromStdString(folder));
    tvk::test::answerNextAlert("OK", QString(), ExportJSONWindowController::kTextureSizePrompt);
    ASSERT_TRUE(chooseFromMenu([&] { clickWidget(exporter->exportBtn); }, "Regular Export"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return window->statusBar()->currentMessage().startsWith("Exported");
    })) << exporter->getLastMessage();
    for (const char* ending : {"_character_data.json", "_character_img.png", "_character_data.bytes",
                               "_character_data.tarvick_pack", "_character_data.abc", "_character_data_meta.mdata"})
        EXPECT_TRUE(fs::exists(folder + "/hero" + ending)) << ending;
    clickWidget(exporter->cancelBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return settled() && engine_state::getCurrentTime() == 10; }));
    ASSERT_TRUE(framesShown(animation()));
    shotWindow("exported");

    // The runtime player poses the exported frame 10 as the canvas does.
    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData(folder + "/hero_character_data.json", data));
    auto runtime = std::make_shared<TarvickModule::Tarvick>(data);
    TarvickModule::TarvickManager player(runtime);
    for (const std::string& name : runtime->GetAnimationNames())
        player.MakeAnimation(data, name);
    player.SetActiveAnimationName(engine_state::getActiveClipName());
    player.SetIsPlaying(true);
    player.SetRunTime(10.0f);
    player.Update(0.0f);
    const float* runtimePoints = runtime->GetRenderPts();
    const std::vector<float> canvas = canvasPointsAt(10.0f);
    float gap = 0.0f;
    for (size_t i = 0; i < canvas.size(); i += 3)
        gap = std::max({gap, std::abs(runtimePoints[i] - canvas[i]), std::abs(runtimePoints[i + 1] - canvas[i + 1])});
    EXPECT_LT(gap, 1e-3f);

    // The export chooser's options and preview window opens on the whole character: the rows of
    // the picture's head colour start below the preview's top.
    clickWidget(toolbarButton("MAIN_APP_TOOLBAR_EXPORT_ID"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return chooser->isVisible(); }));
    clickWidget(chooser->gameExportToolBtn);
    auto* tool = qobject_cast<GameExportGLWindowController*>(
        delegate.getControllers().getController("GameExportGLWindowController"));
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
    QImage preview;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        preview = tool->getView()->grabFramebuffer();
        return tool->getView()->getModule() && tool->getView()->getModule()->screen && !tool->getView()->getModule()->isComputing;
    }));
    preview = tool->getView()->grabFramebuffer();
    // The preview plays: the display's picture as it is.
    ASSERT_TRUE(framesShown(tool->getView()));
    shot("export_preview", tvk::test::displayedPicture(tool));
    int headTop = -1;
    for (int y = 0; y < preview.height() && headTop < 0; ++y)
        for (int x = 0; x < preview.width(); ++x) {
            const QColor c = preview.pixelColor(x, y);
            if (c.red() > 215 && std::abs(c.green() - 200) < 25 && std::abs(c.blue() - 160) < 25) {
                headTop = y;
                break;
            }
        }
    EXPECT_GT(headTop, preview.height() / 20) << "the head's top shows in the preview";
    tool->closeOutWindow();
    tvk::test::runQueued();
}

// A picture, the regions the meshing cuts it into, and the main window's size.
struct RoadCase {
    const char* picture;
    std::size_t regions;
    QSize size;
};

class MainRoadWalk : public MainRoad, public testing::WithParamInterface<RoadCase> {};

TEST_P(MainRoadWalk, APictureBecomesAnAnimationExportedForTheRuntime)
{
    walk(GetParam().picture, GetParam().regions, GetParam().size);
}

// A small laptop's window and a large one: both show every control of every step.
INSTANTIATE_TEST_SUITE_P(
    PicturesAndWindowSizes, MainRoadWalk,
    testing::Values(RoadCase{"one_island.png", 1, QSize(1280, 800)}, RoadCase{"one_island.png", 1, QSize(1600, 1000)},
                    RoadCase{"several_islands.png", 6, QSize(1280, 800)},
                    RoadCase{"several_islands.png", 6, QSize(1600, 1000)}),
    [](const testing::TestParamInfo<RoadCase>& info) {
        std::string name = fs::path(info.param.picture).stem().string() + "_" +
                           std::to_string(info.param.size.width()) + "x" + std::to_string(info.param.size.height());
        std::erase(name, '_');
        return name;
    });

// Each committed sample project opened from the File menu, its animation page entered and
// its clip played to the end: the frames advance over the clip's range and the canvas changes.
TEST_F(MainRoad, EverySampleProjectOpensAndPlays)
{
    delegate.applicationDidFinishLaunching();
    window = delegate.getMainWindowController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
    window->resize(1400, 900);
    for (const char* sample : {"canvas/project", "formats/project"}) {
        SCOPED_TRACE(sample);
        road = std::string("sample_") + sample;
        std::replace(road.begin(), road.end(), '/', '_');
        const std::string folder = path(road);
        fs::copy(tvk::test::dataPath(sample), folder, fs::copy_options::recursive);
        answerNextFileDialog(QString::fromStdString(folder));
        ASSERT_TRUE(chooseMenuItem("File", "Open…"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == folder; }));
        if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) {
            ASSERT_NO_FATAL_FAILURE(choosePage("fullBodyBtn"));
        }
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY && settled(); }));
        PlaybackView* bar = window->getPlaybackView();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar->isVisible(); }));
        const auto range = engine_state::getGlobalTimeRange();
        const int32_t start = range.first, end = range.second;
        const meshAnimClip* clip = engine_state::findAnimClip(engine_state::getActiveClipName());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(start, clip->start_time);
        EXPECT_EQ(end, clip->end_time);
        EXPECT_EQ(bar->timeStartBtn->text(), QString::number(start)) << "the bar shows the opened clip's range";
        EXPECT_EQ(bar->timeEndBtn->text(), QString::number(end)) << "the bar shows the opened clip's range";
        ASSERT_TRUE(framesShown(animation()));
        const QImage before = animation()->grabFramebuffer();

        // Each frame shown lets the clock playback reads on by a frame's time: every frame is shown.
        std::set<int> frames;
        bool stopped = false;
        animation()->setPlaybackClock([this] { return playbackSeconds; });
        tvk::NotificationCenter::defaultCenter().addObserver(
            this,
            [&](const tvk::Notification&) {
                frames.insert(engine_state::getCurrentTime());
                playbackSeconds += kFrameTime;
            },
            MAIN_NOTIFY_FRAME_CHANGE);
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [&](const tvk::Notification&) { stopped = true; }, MAIN_NOTIFY_ANIM_END_PLAYING);
        // Shift+Space plays, as the Animate menu's Play/Stop.
        ASSERT_TRUE(tvk::test::madeActive(window));
        QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar->isPlaying(); }));
        playbackSeconds += kFrameTime;
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return frames.size() >= std::size_t(std::max(1, (end - start) / 2)); }));
        const QImage during = animation()->grabFramebuffer();
        shot("playing", during);
        EXPECT_NE(during, before) << "the canvas changes while playing";
        // The bar has handled the stop (icon, canvas, frame) once it says playing ended.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return stopped; }));
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_EQ(*frames.rbegin(), end);
        EXPECT_EQ(frames.size(), std::size_t(end - start));
    }
}

} // namespace
