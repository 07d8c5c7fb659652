// The game export window as the user meets it on the animating page of a project with three
// clips: opened from the export chooser, clips picked, a clip's frame range and a region's
// resolution set in their windows, the preview playing, the export copied into a folder the
// user picks and read back by the runtime player; a folder that cannot be written is refused.
#include "app/app_test_support.h"
#include "app/export/export_main_mode_popover.h"
#include "app/export/game_export_window.h"
#include "app/rig_canvas_fixture.h"
#include "app/controls/alert_dialog.h"
#include "app/shell/main_mode_popover.h"
#include "document/clip_operations.h"
#include "export/export_preview_players.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "model/morph_shape.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "tools/game_export/morph_target_ui.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/folding_widget.h"
#include "widgets/label.h"
#include "widgets/popup.h"
#include "widgets/slider.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QWheelEvent>

#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace {

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;
using gameExportUI::QVGameExportModule;

class GameExportWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
        // The third clip: walk's motors over frames 2 to 8.
        ASSERT_TRUE(engine_state::duplicateAnimClip("jump"));
        for (meshAnimClip& clip : engine_state::getAnimClips())
            if (clip.getName() == "jump") clip.start_time = 2, clip.end_time = 8;
        engine_state::setProjectChanged(false);
        out = folder / "exports";
        fs::create_directories(out);
    }
    void TearDown() override
    {
        if (tool && tool->isVisible()) {
            tool->closeOutWindow();
            tvk::test::runQueued();
        }
        rigCanvasScaledProject::TearDown();
    }

    // The chooser opened from the toolbar's Export button and its game export choice clicked;
    // the window's first update has finished.
    void openFromChooser()
    {
        ExportMainModeViewController* content = tvk::test::openExportChooser(*window);
        ASSERT_NE(content, nullptr);
        popover* chooser = window->getExportModePopover();
        ASSERT_TRUE(content->gameExportToolBtn->isEnabled());
        QTest::mouseClick(content->gameExportToolBtn, Qt::LeftButton);
        EXPECT_FALSE(chooser->isVisible());
        tool = qobject_cast<GameExportGLWindowController*>(
            delegate.getControllers().getController("GameExportGLWindowController"));
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return view()->isActive() && module() && module()->screen; }));
        EXPECT_FALSE(canvas->getDrawActive()) << "the canvases stop while the window is open";
        waitForUpdate();
    }

    GameExportGLView* view() const { return tool->getView(); }
    QVGameExportModule* module() const { return view()->getModule(); }
    QImage viewFrame() { return view()->grabFramebuffer(); }

    // Frames drawn until the running update has ended.
    void waitForUpdate()
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            viewFrame();
            return !module()->isComputing;
        })) << module()->progressText;
        viewFrame();
    }

    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    }
    void clickAtView(const QPointF& at)
    {
        pointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        viewFrame();
    }
    void clickWidget(nanogui::Widget* widget)
    {
        ASSERT_TRUE(widget->visibleRecursive());
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        clickAtView(QPointF(centre.x(), centre.y()));
    }
    // The box's text replaced as typed: clicked, all of it selected, typed over, Return.
    void typeOver(nanogui::TextBox* box, const QString& text)
    {
        const nanogui::Vector2i at = box->absolutePosition() + box->size() / 2;
        clickAtView(QPointF(at.x(), at.y()));
        QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view(), text);
        QTest::keyClick(view(), Qt::Key_Return);
        viewFrame();
    }
    void typeInto(nanogui::TextBox* box, const QString& text)
    {
        typeOver(box, text);
        ASSERT_EQ(box->value(), text.toStdString());
    }
    // An item of the "Frame Operations" button's menu, chosen as the user does.
    void openFrameOperation(const char* item)
    {
        ASSERT_TRUE(tvk::test::chooseFromMenu(
            [&] {
                clickWidget(module()->frameOperationsButton);
                tvk::test::runQueued();
            },
            item));
        viewFrame();
    }
    // Where a morph-space point of a morph pad shows in the view.
    static QPointF padPoint(const gameExportUI::morphTargetUI* pad, glm::vec2 at)
    {
        const glm::vec2 s = pad->toScreen(at);
        const nanogui::Vector2i parent = pad->parent()->absolutePosition();
        return QPointF(parent.x() + s.x, parent.y() + s.y);
    }
    // The "Close" of a sub-window's footer.
    nanogui::Widget* closeButtonOf(nanogui::Window* subWindow) const
    {
        return subWindow->childAt(1)->childAt(0);
    }
    void shot(const char* name)
    {
        ASSERT_TRUE(viewFrame().save(QString::fromStdString(tvk::test::screenshotPath(name).string())));
    }

    fs::path out;
    GameExportGLWindowController* tool = nullptr;
};

} // namespace

TEST_F(GameExportWindow, ClipsRangesAndARegionResolutionArePickedThenThePreviewPlaysAndTheExportIsWritten)
{
    openFromChooser();
    QVGameExportModule* m = module();
    ASSERT_TRUE(m->previewReady) << m->lastError;
    EXPECT_FALSE(m->updateButton->enabled());
    EXPECT_TRUE(m->exportButton->enabled());
    EXPECT_EQ(m->clipCombo->items(), (std::vector<std::string>{"walk", "run", "jump"}));
    EXPECT_NE(m->previewMetaData, nullptr) << "the preview draws in the set's region orders";
    EXPECT_FALSE(m->runtimesButton->enabled()) << "no online service address is set";
    shot("game_export_window.png");

    // An option changed asks for an update and holds the export back.
    typeInto(m->scaleBox, "2.0");
    EXPECT_TRUE(m->updateButton->enabled());
    EXPECT_FALSE(m->exportButton->enabled());

    // Pick Clips: every clip checked at first; "run" unchecked; Close updates.
    clickWidget(m->pickClipsButton);
    ASSERT_NE(m->exportClipsWindow, nullptr);
    EXPECT_FALSE(m->exportOptionsWindow->visible());
    std::vector<nanogui::CheckBox*> boxes;
    for (nanogui::Widget* line : m->exportClipsWindow->childAt(0)->childAt(0)->children())
        boxes.push_back(static_cast<nanogui::CheckBox*>(line->childAt(0)));
    ASSERT_EQ(boxes.size(), 3u);
    for (nanogui::CheckBox* box : boxes)
        EXPECT_TRUE(box->checked()) << box->caption();
    clickWidget(boxes[1]);
    EXPECT_EQ(m->exportClipSelection, (std::set<std::string>{"jump", "walk"}));
    shot("game_export_clips.png");
    clickWidget(closeButtonOf(m->exportClipsWindow));
    EXPECT_TRUE(m->isComputing);
    shot("game_export_busy.png");
    waitForUpdate();
    EXPECT_EQ(m->clipCombo->items(), (std::vector<std::string>{"walk", "jump"}));
    EXPECT_FALSE(engine_state::getProjectChanged()) << "the clips picked are the window's, not saved with the project";

    // Frame Ranges from the frame operations menu: walk exports frames 3 to 9.
    ASSERT_NO_FATAL_FAILURE(openFrameOperation("Frame Ranges..."));
    ASSERT_NE(m->frameRangesWindow, nullptr);
    ASSERT_TRUE(m->frameRangesWindow->visible());
    auto [startBox, endBox, reset] = m->frameRangeRows.at("walk");
    typeInto(startBox, "3");
    typeInto(endBox, "9");
    shot("game_export_frame_ranges.png");
    clickWidget(closeButtonOf(m->frameRangesWindow));
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("walk"), (std::pair<int32_t, int32_t>{3, 9}));
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("jump"), (std::pair<int32_t, int32_t>{2, 8}));
    EXPECT_TRUE(engine_state::getProjectChanged()) << "a range changed goes into the project";
    waitForUpdate();

    // A region's resolution override, kept by the window, reduces that region of the set.
    typeInto(m->minTrianglesBox, "0");
    clickWidget(m->regionResolutionsButton);
    ASSERT_NE(m->regionResolutionsWindow, nullptr);
    ASSERT_FALSE(m->regionResolutionRows.empty());
    auto& [region, widgets] = *m->regionResolutionRows.begin();
    const std::string regionName = region;
    clickWidget(widgets.first);
    typeInto(widgets.second, "50");
    shot("game_export_region_resolutions.png");
    clickWidget(closeButtonOf(m->regionResolutionsWindow));
    EXPECT_EQ(m->regionResolutionOverrides.at(regionName), (std::pair<bool, int>{true, 50}));
    waitForUpdate();
    ASSERT_TRUE(m->previewReady) << m->lastError;
    const auto triangles = [&](const char* set) {
        const nlohmann::json doc =
            nlohmann::json::parse(tvk::test::fileBytes(m->workFolder + "/" + set + "_character_data.json"));
        const nlohmann::json& r = doc["mesh"]["regions"][regionName];
        return (r["end_index"].get<int>() - r["start_index"].get<int>() + 1) / 3;
    };
    EXPECT_LT(triangles("tmp_opt"), triangles("tmp_gen"));

    // The preview plays: its clock moves frame by frame and the character shows.
    const float before = m->previewManager->GetRunTime();
    viewFrame();
    EXPECT_NE(m->previewManager->GetRunTime(), before);
    const QImage playing = viewFrame();
    shot("game_export_preview.png");
    int characterPixels = 0;
    for (int y = 0; y < playing.height(); y += 4)
        for (int x = 0; x < playing.width(); x += 4)
            if (qRed(playing.pixel(x, y)) > 120 || qBlue(playing.pixel(x, y)) > 120) ++characterPixels;
    EXPECT_GT(characterPixels, 50);

    // Export: the folder panel, then the set under the folder's name.
    const fs::path hero = out / "hero.TvkExport";
    tvk::test::answerNextFileDialog(QString::fromStdString(hero.string()));
    clickWidget(m->exportButton);
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return fs::exists(hero / "hero_character_meta.mdata"); }));
    // The main window's status bar says what was written, as the window's own line does.
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Exported into " + hero.string());
    EXPECT_EQ(module()->statusLabel->caption(), "Exported into " + hero.string());
    for (const char* suffix : {"_character_img.png", "_character_data.json", "_character_data.bytes",
                               "_character_data.tarvick_pack", "_character_data.abc"})
        EXPECT_EQ(tvk::test::fileBytes(hero / (std::string("hero") + suffix)),
                  tvk::test::fileBytes(m->workFolder + "/tmp_opt" + suffix))
            << suffix;

    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData((hero / "hero_character_data.json").string(), data));
    auto character = std::make_shared<TarvickModule::Tarvick>(data);
    EXPECT_EQ(character->GetAnimationNames(), (std::vector<std::string>{"walk", "jump"}));
    const nlohmann::json runtime =
        nlohmann::json::parse(tvk::test::fileBytes(hero / "hero_character_data.json"));
    std::vector<int> walkFrames;
    for (const auto& [frame, bones] : runtime["animation"]["walk"]["bones"].items())
        walkFrames.push_back(std::stoi(frame));
    EXPECT_EQ(*std::min_element(walkFrames.begin(), walkFrames.end()), 3);
    EXPECT_EQ(*std::max_element(walkFrames.begin(), walkFrames.end()), 9);

    // Closing puts the clip that was active back and the canvases draw again.
    tool->closeOutWindow();
    tvk::test::runQueued();
    EXPECT_EQ(engine_state::getActiveClipName(), "walk");
    EXPECT_TRUE(canvas->getDrawActive());
}

// A character nothing is weighted to is reported once: closing the window, which puts the clip
// back and builds the same character again, does not bring the alert back.
TEST_F(GameExportWindow, ClosingTheWindowDoesNotRepeatTheWeightingAlert)
{
    for (meshTriPackage* region : engine_state::getGlobalBoneComposition()->getTriPackages())
        for (auto& [bone, weights] : region->getWeightMap())
            std::fill(weights.begin(), weights.end(), 0.0f);
    auto warned = tvk::test::answerNextAlert("OK", QString(), "No Bone Weighting");
    canvas->tryInstantCreatePose();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        tvk::test::runQueued();
        drawFrame();
        return warned->shown;
    }));

    // Every alert from here on is counted and closed.
    struct alertCounter : QObject {
        int shown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (auto* alert = qobject_cast<alertDialog*>(watched); alert && event->type() == QEvent::Show) {
                ++shown;
                QMetaObject::invokeMethod(alert, "reject", Qt::QueuedConnection);
            }
            return false;
        }
    } alerts;
    qApp->installEventFilter(&alerts);
    openFromChooser();
    tool->closeOutWindow();
    tvk::test::runQueued();
    drawUntilBaked();
    tvk::test::runQueued();
    qApp->removeEventFilter(&alerts);
    EXPECT_EQ(alerts.shown, 0);
}

TEST_F(GameExportWindow, AFolderThatCannotBeWrittenIsRefusedAndTheProjectStaysAsItWas)
{
    openFromChooser();
    const std::string projectBefore = tvk::test::fileBytes(folder / "character.csf");
    std::ofstream(out / "blocker") << "a file where the folder would go";
    auto refused = tvk::test::answerNextAlert("OK", QString(), "Error in Export");
    tvk::test::answerNextFileDialog(QString::fromStdString((out / "blocker" / "hero.TvkExport").string()));
    clickWidget(module()->exportButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    EXPECT_NE(refused->informativeText.find("could not be made"), std::string::npos)
        << refused->informativeText;
    EXPECT_FALSE(fs::exists(out / "blocker" / "hero.TvkExport"));
    const QImage refusedFrame = viewFrame();
    nanogui::Label* status = module()->statusLabel;
    EXPECT_EQ(status->caption().rfind("Export failed", 0), 0u) << status->caption();
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), status->caption());
    shot("game_export_refused.png");
    // The failure (a long folder name) wraps inside the options window: its label ends above the
    // window's bottom, and no text shows on the ground under the window.
    nanogui::Window* options = module()->exportOptionsWindow;
    const int bottom = options->absolutePosition().y() + options->height();
    EXPECT_LE(status->absolutePosition().y() + status->height(), bottom);
    const auto textPixels = [&](int fromY, int toY) {
        int count = 0;
        for (int y = std::max(0, fromY); y < std::min(toY, refusedFrame.height()); ++y)
            for (int x = status->absolutePosition().x(); x < status->absolutePosition().x() + status->width(); ++x) {
                const QColor c = refusedFrame.pixelColor(std::min(x, refusedFrame.width() - 1), y);
                count += std::min({c.red(), c.green(), c.blue()}) > 120;
            }
        return count;
    };
    EXPECT_GT(textPixels(status->absolutePosition().y() - 2, bottom - 2), 100) << "the failure is drawn";
    EXPECT_EQ(textPixels(bottom, bottom + 60), 0) << "nothing runs past the window";
    EXPECT_EQ(tvk::test::fileBytes(folder / "character.csf"), projectBefore);
    EXPECT_FALSE(engine_state::getProjectChanged());
}

TEST_F(GameExportWindow, AnUpdateCancelledFromItsBannerLeavesTheLastSetAndThePreviewPansAndZooms)
{
    openFromChooser();
    QVGameExportModule* m = module();
    const std::string finished = tvk::test::fileBytes(m->workFolder + "/tmp_opt_character_data.json");

    typeInto(m->scaleBox, "3.0");
    clickWidget(m->updateButton);
    ASSERT_TRUE(m->isComputing);
    EXPECT_FALSE(m->exportOptionsWindow->visible()) << "the options wait behind the banner";
    clickWidget(m->cancelButton);
    waitForUpdate();
    EXPECT_EQ(tvk::test::fileBytes(m->workFolder + "/tmp_opt_character_data.json"), finished);
    EXPECT_EQ(m->statusLabel->caption(),
              "Update cancelled: the export still holds the last finished update.");
    EXPECT_TRUE(m->updateButton->enabled());
    EXPECT_FALSE(m->exportButton->enabled());
    for (const auto& entry : fs::directory_iterator(m->workFolder))
        EXPECT_EQ(entry.path().filename().string().rfind("tmp_", 0), 0u) << entry.path() << " is left over";

    // A left drag over the preview leaves the camera; a right drag pans it; the wheel zooms.
    const QPointF from(500, 650), to(560, 620);
    const b2Vec2 centre = m->camCentre;
    const auto drag = [&](Qt::MouseButton button) {
        pointer(QEvent::MouseButtonPress, from, button, button);
        pointer(QEvent::MouseMove, to, Qt::NoButton, button);
        pointer(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        viewFrame();
    };
    drag(Qt::LeftButton);
    EXPECT_EQ(m->camCentre.x, centre.x);
    drag(Qt::RightButton);
    EXPECT_LT(m->camCentre.x, centre.x) << "the scene follows the pointer to the right";
    EXPECT_LT(m->camCentre.y, centre.y) << "and up";
    const float zoomBefore = m->zoomY;
    QWheelEvent wheel(from, view()->mapToGlobal(from), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    EXPECT_NEAR(m->zoomY, zoomBefore / 1.1f, 1e-3f * zoomBefore);
}

TEST_F(GameExportWindow, TheResolutionIsKeptInItsRangeAndAFrameRangeResetStoresNothingUntilClose)
{
    openFromChooser();
    QVGameExportModule* m = module();
    // Held still for its picture as a user would: the speed slider pulled to its left end stops
    // the preview, and "walk" picked in the clip list starts that clip again at its first frame;
    // then the pointer leaves the window.
    const nanogui::Vector2i slowest =
        m->speedSlider->absolutePosition() + nanogui::Vector2i(1, m->speedSlider->height() / 2);
    clickAtView(QPointF(slowest.x(), slowest.y()));
    EXPECT_EQ(m->speedSlider->value(), 0.0f);
    clickWidget(m->clipCombo);
    ASSERT_TRUE(m->clipCombo->popup()->visible());
    nanogui::Widget* walk = m->clipCombo->popup()->childAt(0)->childAt(0)->childAt(0);
    ASSERT_EQ(static_cast<nanogui::Button*>(walk)->caption(), "walk");
    clickWidget(walk);
    EXPECT_FALSE(m->clipCombo->popup()->visible());
    const float first = m->previewManager->GetAnimation("walk")->GetStartTime();
    EXPECT_EQ(m->previewManager->GetRunTime(), first);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view(), &leave);
    viewFrame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("game_export_window", viewFrame()));
    EXPECT_TRUE(tvk::test::displayShowsExpected("game_export_window", view()));
    EXPECT_EQ(m->previewManager->GetRunTime(), first) << "the preview stays on its frame";

    // Typing the same text again changes nothing.
    typeInto(m->minTrianglesBox, "100");
    EXPECT_FALSE(m->updateButton->enabled());
    for (const auto& [typed, shown] : {std::pair{"500", "100"}, {"3", "10"}, {"40", "40"}}) {
        typeOver(m->resolutionBox, typed);
        EXPECT_EQ(m->resolutionBox->value(), shown) << typed;
        EXPECT_FLOAT_EQ(m->resolutionSlider->value(), std::stof(shown) / 100.0f) << typed;
    }
    EXPECT_TRUE(m->updateButton->enabled());

    engine_state::getExportFrameRangeMap()["walk"] = {4, 6};
    ASSERT_NO_FATAL_FAILURE(openFrameOperation("Frame Ranges..."));
    auto [startBox, endBox, reset] = m->frameRangeRows.at("walk");
    EXPECT_EQ(startBox->value(), "4");
    EXPECT_EQ(endBox->value(), "6");
    clickWidget(reset);
    EXPECT_EQ(startBox->value(), "0");
    EXPECT_EQ(endBox->value(), "12");
    EXPECT_EQ(std::get<0>(m->frameRangeRows.at("jump"))->value(), "2") << "only its own row";
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("walk"), (std::pair<int32_t, int32_t>{4, 6}))
        << "stored at Close";
    clickWidget(closeButtonOf(m->frameRangesWindow));
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("walk"), (std::pair<int32_t, int32_t>{0, 12}));
    waitForUpdate();
}

// The window opens on the screen, and the composite clips window whole inside its view, at the
// window's own size and at one narrower and lower than the composite window's own.
TEST_F(GameExportWindow, TheCompositeClipsWindowOpensWhollyInsideTheViewAtAnySize)
{
    openFromChooser();
    QVGameExportModule* m = module();
    const QRect screen = tool->screen()->availableGeometry();
    const auto text = [](const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    for (const QSize size : {tool->size(), QSize(760, 520)}) {
        tool->resize(size);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return view()->size() == size; }));
        EXPECT_TRUE(screen.contains(tool->frameGeometry()))
            << text(tool->frameGeometry()) << " on a screen of " << text(screen);
        ASSERT_TRUE(tvk::test::chooseFromMenu(
            [&] {
                clickWidget(m->frameOperationsButton);
                tvk::test::runQueued();
            },
            "Custom Composite Clips..."));
        viewFrame();
        viewFrame();
        nanogui::Window* clips = m->compositeClipWindow;
        ASSERT_TRUE(clips && clips->visible());
        const QRect shown(clips->absolutePosition().x(), clips->absolutePosition().y(), clips->width(),
                          clips->height());
        EXPECT_TRUE(QRect(QPoint(0, 0), view()->size()).contains(shown))
            << text(shown) << " in a view of " << size.width() << "x" << size.height();
        shot(size == QSize(760, 520) ? "game_export_composite_clips_narrow.png" : "game_export_composite_clips_wide.png");
        clickWidget(clips->childAt(1)->childAt(6)); // Close
        EXPECT_FALSE(clips->visible());
        waitForUpdate();
    }
}

TEST_F(GameExportWindow, CompositeClipsAndMorphTargetsAreMadeInTheirWindowsPlayedAndExported)
{
    openFromChooser();
    QVGameExportModule* m = module();
    ASSERT_TRUE(m->previewReady) << m->lastError;
    engine_state::getCompositeClipMap().clear();
    const auto footerButton = [](nanogui::Window* window, int index) {
        return window->childAt(1)->childAt(index);
    };

    // A composite named through the prompt; the same name again adds nothing.
    openFrameOperation("Custom Composite Clips...");
    ASSERT_NE(m->compositeClipWindow, nullptr);
    ASSERT_TRUE(m->compositeClipWindow->visible());
    EXPECT_FALSE(m->addSubClipButton->enabled());
    EXPECT_FALSE(engine_state::getProjectChanged()) << "opening the window changes nothing";
    const auto addComposite = [&](const char* name) {
        const auto asked = tvk::test::answerNextAlert("OK", name, "Add Composite Clip");
        clickWidget(footerButton(m->compositeClipWindow, 0));
        tvk::test::runQueued();
        viewFrame();
        EXPECT_TRUE(asked->shown);
    };
    addComposite("combo");
    ASSERT_EQ(engine_state::getCompositeClipMap().size(), 1u);
    EXPECT_TRUE(engine_state::getProjectChanged()) << "a composite made is an edit";
    addComposite("combo");
    ASSERT_EQ(engine_state::getCompositeClipMap().size(), 1u);
    ASSERT_EQ(m->compositeClipRows.size(), 1u);

    // Its header selects it; two pieces: walk over its range, then run from 5 to 8.
    nanogui::FoldingWidget* header = m->compositeClipRows.front();
    const nanogui::Vector2i headerAt = header->absolutePosition() + nanogui::Vector2i(30, 12);
    clickAtView(QPointF(headerAt.x(), headerAt.y()));
    ASSERT_EQ(m->getSelectedCompositeClip(), "combo");
    EXPECT_TRUE(m->addSubClipButton->enabled());
    clickWidget(m->addSubClipButton);
    clickWidget(m->addSubClipButton);
    const auto& pieces = engine_state::getCompositeClipMap().at("combo");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].clip, "walk");
    EXPECT_EQ(pieces[1].order, 2) << "one more than the largest id";
    nanogui::Widget* second = header->childAt(0)->childAt(1);
    auto* clipChoice = static_cast<nanogui::ComboBox*>(second->childAt(1));
    clipChoice->setSelectedIndex(1);
    clipChoice->callback()(1);
    typeInto(static_cast<nanogui::TextBox*>(second->childAt(3)), "5");
    // An end past the clip's is kept at the clip's end, and the box says so.
    auto* endBox = static_cast<nanogui::TextBox*>(second->childAt(5));
    const int runEnd = engine_state::findAnimClip("run")->end_time;
    ASSERT_LT(runEnd, 4040280);
    typeOver(endBox, "4040280");
    EXPECT_EQ(pieces[1].end, runEnd);
    EXPECT_EQ(endBox->value(), std::to_string(runEnd));
    typeInto(endBox, "8");
    EXPECT_EQ(pieces[1].clip, "run");
    EXPECT_EQ(pieces[1].start, 5);
    EXPECT_EQ(pieces[1].end, 8);
    ASSERT_NE(m->compositePlayer, nullptr);
    EXPECT_EQ(m->previewManager->GetActiveAnimationName(), "walk") << "the player starts on the first piece";
    shot("game_export_composite_clips.png");

    // While it plays, a timeline runs along the top of the preview: a segment per piece, each its
    // share of the composite's frames, the playing piece filled as far as it has played.
    float total = 0.0f;
    for (const engine_state::compositeClipEntry& piece : pieces)
        total += float(piece.end - piece.start);
    const auto fillEnd = [&](const QImage& picture) {
        const float firstWidth = float(pieces[0].end - pieces[0].start) / total * float(picture.width()) * 0.5f;
        const float played = (m->previewManager->GetRunTime() - float(pieces[0].start)) /
                             float(pieces[0].end - pieces[0].start);
        return m->compositePlayer->getCurrentIndex() == 0 ? 10.0f + played * firstWidth : -1.0f;
    };
    QImage playing;
    // A frame whose fill ends where both its sides are in view, left of the composite window.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        playing = viewFrame();
        const float end = fillEnd(playing);
        return end > 30.0f && end < float(m->compositeClipWindow->position().x()) - 20.0f;
    }));
    const int barMiddle = 10 + int(0.04f * float(playing.height()));
    const int end = int(fillEnd(playing));
    EXPECT_GT(qBlue(playing.pixel(end - 8, barMiddle)), qBlue(playing.pixel(end + 8, barMiddle)) + 20)
        << "filled up to " << end;
    shot("game_export_composite_timeline_playing.png");
    clickWidget(footerButton(m->compositeClipWindow, 6));
    EXPECT_EQ(m->compositePlayer, nullptr);
    waitForUpdate();
    const nlohmann::json meta =
        nlohmann::json::parse(tvk::test::fileBytes(m->workFolder + "/tmp_opt_character_meta.mdata"));
    ASSERT_TRUE(meta["CompositeClips"].contains("combo")) << meta.dump().substr(0, 300);

    // Held still (the speed slider at its left end), the composite started again from its row:
    // the timeline stands on the first piece's first frame.
    const nanogui::Vector2i slowest =
        m->speedSlider->absolutePosition() + nanogui::Vector2i(1, m->speedSlider->height() / 2);
    clickAtView(QPointF(slowest.x(), slowest.y()));
    ASSERT_EQ(m->speedSlider->value(), 0.0f);
    openFrameOperation("Custom Composite Clips...");
    ASSERT_EQ(m->compositeClipRows.size(), 1u);
    const nanogui::Vector2i rowAt = m->compositeClipRows.front()->absolutePosition() + nanogui::Vector2i(30, 12);
    clickAtView(QPointF(rowAt.x(), rowAt.y()));
    ASSERT_NE(m->compositePlayer, nullptr);
    EXPECT_EQ(m->previewManager->GetRunTime(), float(engine_state::getCompositeClipMap().at("combo")[0].start));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view(), &leave);
    viewFrame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("game_export_composite_timeline", viewFrame()));
    clickWidget(footerButton(m->compositeClipWindow, 6));
    const nanogui::Vector2i middling =
        m->speedSlider->absolutePosition() + nanogui::Vector2i(m->speedSlider->width() / 2, m->speedSlider->height() / 2);
    clickAtView(QPointF(middling.x(), middling.y()));

    // Morph targets: four points, each given a clip by picking it on the edit pad.
    openFrameOperation("Morph Targets...");
    ASSERT_NE(m->morphWindow, nullptr);
    typeInto(m->morphPointNumBox, "4");
    MorphCoordsEncode::MorphShape& shape = *engine_state::getMorphShape();
    ASSERT_EQ(shape.getTargets().size(), 4u);
    const int clipItems[] = {1, 2, 1, 2}; // "---", walk, run, jump
    for (size_t i = 0; i < 4; ++i) {
        clickAtView(padPoint(m->morphEditPad, shape.getTargets()[i].pos));
        ASSERT_EQ(m->morphEditPad->selected, int(i));
        m->morphClipCombo->setSelectedIndex(clipItems[i]);
        m->morphClipCombo->callback()(clipItems[i]);
    }
    EXPECT_EQ(shape.getTargets()[1].name, "run");
    EXPECT_TRUE(shape.isValid());
    // A miss clears the selection and leaves the combo box as it was.
    clickAtView(padPoint(m->morphEditPad, {0.0f, 0.0f}));
    EXPECT_EQ(m->morphEditPad->selected, gameExportUI::morphTargetUI::noneIndex);
    EXPECT_EQ(m->morphClipCombo->selectedIndex(), 2);
    shot("game_export_morph_edit.png");

    // The Test tab's header starts the player; dragging the pad's point moves the blend.
    const nanogui::Vector2i tabs = m->morphTabs->absolutePosition();
    for (int x = 10; x < m->morphTabs->width() && m->morphTabs->activeTab() != 1; x += 10)
        clickAtView(QPointF(tabs.x() + x, tabs.y() + m->morphTabs->headerHeight() / 2));
    ASSERT_EQ(m->morphTabs->activeTab(), 1);
    ASSERT_NE(m->morphTargetsPlayer, nullptr);
    ASSERT_TRUE(m->morphTargetsPlayer->isReady());
    viewFrame();
    // The preview's points are the targets' clips posed at their times, mixed by the weights.
    const auto expectBlendedPoints = [&](const char* where) {
        const gameExportUI::MorphTargetsPlayer& player = *m->morphTargetsPlayer;
        const std::vector<float> blended = player.getBlendBuffer(), weights = player.getWeights();
        const auto clips = player.getClipStates();
        ASSERT_EQ(clips.size(), weights.size());
        std::vector<float> expected(blended.size(), 0.0f);
        for (size_t t = 0; t < clips.size(); ++t) {
            std::vector<float> posed(blended.size());
            ASSERT_TRUE(m->previewManager->PoseTarvick(clips[t].name, posed.data(), clips[t].time));
            for (size_t k = 0; k < posed.size(); ++k)
                expected[k] += weights[t] * posed[k];
        }
        float gap = 0.0f;
        for (size_t k = 0; k < blended.size(); k += 3)
            gap = std::max(
                {gap, std::abs(blended[k] - expected[k]), std::abs(blended[k + 1] - expected[k + 1])});
        EXPECT_LT(gap, 1e-3f) << where;
    };
    expectBlendedPoints("at the centre");
    const std::vector<float> atCentre = m->morphTargetsPlayer->getWeights();
    const QPointF from = padPoint(m->morphTestPad, {0.0f, 0.0f});
    const QPointF to = padPoint(m->morphTestPad, shape.getTargets()[0].pos);
    pointer(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    pointer(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    pointer(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    pointer(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    viewFrame();
    EXPECT_NEAR(m->morphTargetsPlayer->getTestPoint().x, 10.0f, 0.2f);
    EXPECT_NEAR(m->morphTargetsPlayer->getTestPoint().y, 0.0f, 0.2f);
    const std::vector<float> atTarget = m->morphTargetsPlayer->getWeights();
    ASSERT_EQ(atTarget.size(), 4u);
    EXPECT_NEAR(atCentre[0], 0.25f, 0.05f);
    EXPECT_GT(atTarget[0], 0.85f);
    expectBlendedPoints("at the first target");
    shot("game_export_morph_test.png");

    clickWidget(m->morphWindow->childAt(m->morphWindow->childCount() - 1));
    EXPECT_EQ(m->morphTargetsPlayer, nullptr);
    waitForUpdate();
    const nlohmann::json withMorph =
        nlohmann::json::parse(tvk::test::fileBytes(m->workFolder + "/tmp_opt_character_meta.mdata"));
    EXPECT_EQ(withMorph["MorphTargets"]["MorphShape"].size(), 4u);
    EXPECT_TRUE(withMorph.contains("MorphSpace"));
}

TEST_F(GameExportWindow, PremultiplyAlphaAsksForAnUpdateWhoseSetIsPremultiplied)
{
    openFromChooser();
    QVGameExportModule* m = module();
    // The project's picture made partly transparent, its colours kept, so premultiplying shows.
    bool renamed = false;
    const QString source = QString::fromStdString(engine_state::getCharacterImagePath(renamed));
    QImage straight = QImage(source).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x) {
            QColor c = straight.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            c.setAlpha(100);
            straight.setPixelColor(x, y, c);
        }
    ASSERT_TRUE(straight.save(source));
    ASSERT_FALSE(m->premultiplyAlphaBox->checked());
    EXPECT_FALSE(m->updateButton->enabled());
    clickWidget(m->premultiplyAlphaBox);
    EXPECT_TRUE(m->premultiplyAlphaBox->checked());
    EXPECT_TRUE(m->updateButton->enabled());
    EXPECT_FALSE(m->exportButton->enabled());
    shot("game_export_premultiply_alpha.png");
    clickWidget(m->updateButton);
    waitForUpdate();
    ASSERT_TRUE(m->previewReady) << m->lastError;

    const std::string pack = tvk::test::fileBytes(m->workFolder + "/tmp_opt_character_data.tarvick_pack");
    const msgpack::object_handle handle = msgpack::unpack(pack.data(), pack.size());
    const auto header = handle.get().via.array.ptr[0].as<std::vector<std::string>>();
    EXPECT_NE(std::find(header.begin(), header.end(), "premultiplied_alpha"), header.end());
    // Premultiplied, no channel is above its alpha.
    const QImage picture(QString::fromStdString(m->workFolder + "/tmp_opt_character_img.png"));
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), straight.size());
    int partial = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor was = straight.pixelColor(x, y), now = picture.pixelColor(x, y);
            partial += was.alpha() == 100 && was.red() > 0;
            ASSERT_EQ(now.alpha(), was.alpha());
            ASSERT_EQ(now.red(), (was.red() * was.alpha() + 127) / 255) << x << ", " << y;
            ASSERT_EQ(now.blue(), (was.blue() * was.alpha() + 127) / 255) << x << ", " << y;
        }
    EXPECT_GT(partial, 0);
}

TEST_F(GameExportWindow, MorphTargetsAreSetUpThroughThePanelsControls)
{
    openFromChooser();
    QVGameExportModule* m = module();
    const auto openPanel = [&] {
        ASSERT_NO_FATAL_FAILURE(openFrameOperation("Morph Targets..."));
        ASSERT_NE(m->morphWindow, nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(openPanel());
    EXPECT_FALSE(engine_state::getProjectChanged()) << "opening the panel changes nothing";
    MorphCoordsEncode::MorphShape& shape = *engine_state::getMorphShape();
    ASSERT_EQ(shape.getTargets().size(), 3u);
    const QRect view(0, 0, viewFrame().width(), viewFrame().height());

    // The second target picked, then its clip from the drop-down, which opens inside the view
    // (the panel stands at its right edge) and takes the click on an item.
    clickAtView(padPoint(m->morphEditPad, shape.getTargets()[1].pos));
    ASSERT_EQ(m->morphEditPad->selected, 1);
    EXPECT_FALSE(engine_state::getProjectChanged());
    const QImage closed = viewFrame();
    clickWidget(m->morphClipCombo);
    nanogui::Popup* list = m->morphClipCombo->popup();
    ASSERT_TRUE(list->visibleRecursive());
    const QImage opened = viewFrame();
    const QRect listArea(list->position().x(), list->position().y(), list->width(), list->height());
    EXPECT_TRUE(view.contains(listArea)) << listArea.x() << " " << listArea.width();
    int changed = 0;
    for (int y = listArea.top(); y <= listArea.bottom(); y += 2)
        for (int x = listArea.left(); x <= listArea.right(); x += 2)
            changed += closed.pixel(x, y) != opened.pixel(x, y);
    EXPECT_GT(changed, listArea.width() * listArea.height() / 8) << "the list is drawn";
    nanogui::Button* run = nullptr;
    std::vector<nanogui::Button*> items;
    std::function<void(nanogui::Widget*)> collect = [&](nanogui::Widget* w) {
        if (auto* b = dynamic_cast<nanogui::Button*>(w); b && b->caption() == "run") run = b;
        for (nanogui::Widget* child : w->children()) collect(child);
    };
    collect(list);
    ASSERT_NE(run, nullptr);
    clickWidget(run);
    EXPECT_EQ(shape.getTargets()[1].name, "run");
    EXPECT_EQ(m->morphClipCombo->caption(), "run");
    EXPECT_FALSE(list->visible());
    EXPECT_TRUE(engine_state::getProjectChanged()) << "a clip given is an edit";

    // A drag moves the first target with the pointer; the pad keeps its scale until the release.
    engine_state::setProjectChanged(false);
    const glm::vec2 before = shape.getTargets()[0].pos;
    const QPointF from = padPoint(m->morphEditPad, before), to = from + QPointF(-60, 40);
    const glm::vec2 perPixel =
        shape.getExtents() / (float(std::min(m->morphEditPad->width(), m->morphEditPad->height())) * m->morphEditPad->scale);
    pointer(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        pointer(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    const QImage held = viewFrame();
    pointer(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m->morphEditPad->selected, 0);
    EXPECT_NEAR(shape.getTargets()[0].pos.x, before.x - 60 * perPixel.x, 0.05f);
    EXPECT_NEAR(shape.getTargets()[0].pos.y, before.y + 40 * perPixel.y, 0.05f);
    const QColor under = held.pixelColor(to.toPoint());
    EXPECT_EQ(std::make_tuple(under.red(), under.green(), under.blue()), std::make_tuple(250, 220, 0))
        << "the picked target is drawn under the pointer";
    EXPECT_TRUE(engine_state::getProjectChanged()) << "a moved target is an edit";
    const QImage moved = viewFrame();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("game_export_morph_setup.png", {opened, held, moved}, false));

    // Closed and opened again: still nothing changed by the opening.
    clickWidget(m->morphWindow->childAt(m->morphWindow->childCount() - 1));
    waitForUpdate();
    engine_state::setProjectChanged(false);
    ASSERT_NO_FATAL_FAILURE(openPanel());
    EXPECT_FALSE(engine_state::getProjectChanged());
    EXPECT_EQ(shape.getTargets()[1].name, "run");

    // The window left, the edits made in it are one step of the Animate page's Edit > Undo.
    const std::string edited = shape.targetsText();
    QTest::keyClick(tool->getView(), Qt::Key_Escape);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !tool->isVisible(); }));
    EXPECT_TRUE(engine_state::getProjectChanged());
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Undo"));
    tvk::test::runQueued();
    ASSERT_EQ(shape.getTargets().size(), 3u);
    EXPECT_EQ(shape.getTargets()[0].pos, before);
    EXPECT_EQ(shape.getTargets()[1].name, "");
    EXPECT_EQ(engine_state::getActiveClipName(), "walk") << "the page's clip stays";
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Redo"));
    tvk::test::runQueued();
    EXPECT_EQ(shape.targetsText(), edited);
}
