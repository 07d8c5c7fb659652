// The sprite-swap sheet through the deform motor panel: PNG pictures imported into the
// project's sprite atlas, picked in order on the sheet's canvas and keyed on a mouth region;
// mouth shapes tagged in the tag window and a phoneme file imported at a speed keys the
// tagged sprites at its times; the transform motor's "Auto Fit Sprite Swaps" keys the region's
// scale to the sprites' sizes; the lip-synced character goes out through the game export
// window and through the export sheet alike.
#include "app/animate/anim_range_windows.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/editing/lip_sync_window.h"
#include "app/editing/sprite_size_window.h"
#include "app/editing/sprite_swap_window.h"
#include "app/editing/win_sprite_module.h"
#include "app/export/export_json_window.h"
#include "app/export/export_main_mode_popover.h"
#include "app/export/game_export_window.h"
#include "app/motors/deform_motor_window.h"
#include "app/motors/guide_edit_view.h"
#include "app/motors/guide_install_window.h"
#include "app/outline/parts_view.h"
#include "app/shell/main_mode_popover.h"
#include "foundation/image_file.h"
#include "model/mesh_anim_clip.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/scene/mesh_guide_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "app/key_cells.h"
#include "support/armed_answers.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"
#include "support/test_movie.h"
#include "swaps_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>

#include <nlohmann/json.hpp>

#include <fstream>

namespace engine_state = tvk::engine_state;

namespace {

class SpriteSwapSheet : public tvk::test::swapsProject {
protected:
    SpriteSwapWindowController* sheet() const { return delegate.getSpriteSwapWindowController(); }
    WinSpriteModule& sprites() const { return *sheet()->getSpriteModule(); }

    // A picture of one colour, as a file in the project's folder.
    std::string picture(const std::string& name, int width, int height, unsigned char red)
    {
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 255);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = red;
            pixels[i + 1] = 80;
        }
        const std::string path = (folder / name).string();
        EXPECT_TRUE(saveAppleImage(path, pixels.data(), width, height, false));
        return path;
    }
    void openSheet()
    {
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { clickWidget(panel()->configureImageSwitchBtn); },
                                              "Sprite Frame Manager"));
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return sheet()->isVisible() && sheet()->getRenderView()->isReady(); }));
        ASSERT_TRUE(tvk::test::framesShown(sheet()->getRenderView()));
    }
    void import(const std::string& path)
    {
        tvk::test::answerNextFileDialog(QString::fromStdString(path));
        clickWidget(sheet()->importBtn);
        ASSERT_TRUE(tvk::test::framesShown(sheet()->getRenderView()));
    }
    // A click on the sprite's tile as the user makes it, Ctrl held to add it.
    void clickSprite(int index)
    {
        const b2Vec2 at = sprites().getTilePositions().at(index);
        QTest::mouseClick(sheet()->getRenderView(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(int(at.x) + 20, int(at.y) + 100));
    }
    // The sprite clicked alone and the mouth shape set on it in the tag window (compared with its
    // expected picture when one is named); the names the window offered.
    QStringList tag(int sprite, const char* shape, const char* picture = nullptr)
    {
        QTest::mouseClick(sheet()->getRenderView(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(sprites().getTilePositions().at(sprite).x) + 20, 100));
        auto offered = std::make_shared<QStringList>();
        tvk::test::answerNextModal<LipSyncwindowController>(
            std::string("the tag ") + shape, [=](LipSyncwindowController& dialog) {
                for (int row = 0; row < dialog.tagList->count(); ++row)
                    offered->append(dialog.tagList->item(row)->text());
                EXPECT_FALSE(dialog.setBtn->isEnabled()) << "no row picked yet";
                if (picture) {
                    EXPECT_TRUE(tvk::test::looksAsExpected(picture, &dialog));
                }
                dialog.tagList->setCurrentRow(int(offered->indexOf(shape)));
                dialog.setBtn->click();
            });
        clickWidget(sheet()->lipSyncTagBtn);
        return *offered;
    }
    // The phoneme file chosen with the sheet's lip-sync button at speed 1.0; the text of the
    // report of what was skipped, when one is expected.
    std::string importLipSync(const std::string& text, bool reported)
    {
        const std::string dat = (folder / "mouth.dat").string();
        std::ofstream(dat) << text;
        tvk::test::answerNextFileDialog(QString::fromStdString(dat));
        tvk::test::answerNextAlert("OK", "1.0", "Lip Sync Speed");
        const auto report = reported ? tvk::test::answerNextAlert("OK", QString(), "Lip Sync Import") : nullptr;
        clickWidget(sheet()->runLipSyncBtn);
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return !sheet()->isVisible(); }));
        return report ? report->informativeText : std::string();
    }
    // The mouth keyed from a phoneme file at speed 1.0 with three tagged sprites, the clip
    // baked; the red of the sprite each frame shows.
    std::map<int, int> lipSyncedMouth()
    {
        engine_state::setCurrentTime(0);
        openSheet();
        const std::pair<const char*, int> shapes[] = {{"rest", 250}, {"MBP", 150}, {"AI", 40}};
        for (const auto& [shape, red] : shapes)
            import(picture(std::string(shape) + ".png", 40, 40, (unsigned char)red));
        for (int sprite = 0; sprite < 3; ++sprite)
            tag(sprite, shapes[sprite].first);
        importLipSync("0 rest\n2 MBP\n4 AI\n5 rest\n", false);
        EXPECT_EQ(keys(), (std::map<int, int>{{0, -1}, {4, -2}, {9, -3}, {12, -1}}));
        drawUntilBaked();
        return {{0, 250}, {4, 150}, {9, 40}, {12, 250}};
    }
    // The runtime player on the set's runtime JSON shows, at each frame up to the last, the
    // sprite keyed at or before it in the set's picture.
    void expectSwappedSprites(const std::string& json, const std::string& image, const std::string& clip,
                              const std::string& regionName, int lastFrame, const std::map<int, int>& redFromFrame)
    {
        TarvickJSONData data;
        ASSERT_TRUE(LoadTarvickJSONData(json, data));
        auto character = std::make_shared<TarvickModule::Tarvick>(data);
        TarvickModule::TarvickManager player(character);
        player.MakeAnimation(data, clip);
        const QImage atlas(QString::fromStdString(image));
        ASSERT_FALSE(atlas.isNull());
        const TarvickModule::TarvickMesh::region& mouth =
            character->GetMesh()->GetRegions().at(character->GetRegionIndex().at(regionName));
        for (int frame = 0; frame <= lastFrame; ++frame) {
            ASSERT_TRUE(player.PoseTarvick(clip, float(frame)));
            // The middle of the region's texture box; the set's v counts down from the top row.
            glm::vec2 low(1e9f), high(-1e9f);
            for (int p = mouth.startPt; p <= mouth.endPt; ++p) {
                const glm::vec2 uv(character->GetGlobalUvs()[2 * p], character->GetGlobalUvs()[2 * p + 1]);
                low = glm::min(low, uv);
                high = glm::max(high, uv);
            }
            const glm::vec2 middle = 0.5f * (low + high);
            const QColor shown = atlas.pixelColor(int(middle.x * float(atlas.width() - 1) + 0.5f),
                                                  int(middle.y * float(atlas.height() - 1) + 0.5f));
            const int red = std::prev(redFromFrame.upper_bound(frame))->second;
            EXPECT_EQ(shown, QColor(red, 80, 255)) << "frame " << frame;
        }
    }
    // The game export window from the toolbar's export chooser, its first update finished; the
    // base of its work set's files.
    std::string gameExportSet()
    {
        ExportMainModeViewController* content = tvk::test::openExportChooser(*window);
        EXPECT_NE(content, nullptr);
        if (!content) return {};
        QTest::mouseClick(content->gameExportToolBtn, Qt::LeftButton);
        auto* tool = qobject_cast<GameExportGLWindowController*>(
            delegate.getControllers().getController("GameExportGLWindowController"));
        EXPECT_NE(tool, nullptr);
        if (!tool) return {};
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs));
        const auto module = [&] { return tool->getView()->getModule(); };
        EXPECT_TRUE(tvk::test::processEventsUntil([&] {
            tool->getView()->grabFramebuffer();
            return module() && module()->screen && !module()->isComputing;
        }));
        EXPECT_TRUE(module()->previewReady) << module()->lastError;
        EXPECT_TRUE(tvk::test::saveScreenshotSheet("sprite_swap_game_export.png", {tool->getView()->grabFramebuffer()},
                                                   false));
        const std::string set = module()->workFolder + "/tmp_opt";
        tool->closeOutWindow();
        tvk::test::runQueued();
        return set;
    }

    std::map<int, int> keys() const
    {
        std::map<int, int> all;
        for (int frame : swaps->getImageKeyFrames())
            all[frame] = int(swaps->getInterpolator("image")->valueAtStep(float(frame)));
        return all;
    }

    // A simple transform motor on the region, sprites of two widths keyed at 0 and 12.
    void keyTwoSpritesUnderATransform()
    {
        clickWidget(panel()->installMotorBtn);
        clickRow(delegate.getDeformMotorInstallWindowController()->motorListView, 7);
        drawUntilBaked();
        clickCanvas(clickPoint);
        ASSERT_NE(dynamic_cast<meshDeformXformMotor*>(
                      engine_state::getGlobalDeformMotorManager()->findMotorForRegion(region)),
                  nullptr);
        engine_state::setCurrentTime(0);
        ASSERT_NO_FATAL_FAILURE(openSheet());
        ASSERT_NO_FATAL_FAILURE(import(picture("small.png", 40, 40, 200)));
        ASSERT_NO_FATAL_FAILURE(import(picture("wide.png", 80, 40, 90)));
        clickSprite(0);
        clickSprite(1);
        sheet()->frameDeltaText->setText("12");
        sheet()->repeatText->setText("1");
        clickWidget(sheet()->setBtn);
        ASSERT_EQ(keys(), (std::map<int, int>{{0, -1}, {12, -2}}));
        drawUntilBaked();
    }
};

TEST_F(SpriteSwapSheet, SpritesImportedArePickedInOrderAndKeyedOnTheRegion)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    engine_state::setGlobalTimeRange(0, 200);
    engine_state::setCurrentTime(10);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_TRUE(sprites().getAtlas()->getMembers().empty()) << "the project has no atlas yet";
    for (const auto& [name, width, red] : {std::tuple{"mouth_a.png", 60, 250}, {"mouth_b.png", 120, 150}, {"mouth_c.png", 60, 50}})
        ASSERT_NO_FATAL_FAILURE(import(picture(name, width, 60, (unsigned char)red)));
    ASSERT_EQ(sprites().getAtlas()->getMembers().size(), 3u);

    clickSprite(2);
    clickSprite(0);
    ASSERT_EQ(sprites().getSelectedIdsInOrder(), (std::vector<int>{3, 1}));
    ASSERT_TRUE(tvk::test::framesShown(sheet()->getRenderView()));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("sprite_swap_sheet.png", {sheet()->grab().toImage()}, false));

    sheet()->frameDeltaText->setText("-3");
    sheet()->repeatText->setText("2");
    const size_t undos = animationUndoCount();
    EXPECT_TRUE(asksForBake([&] { clickWidget(sheet()->setBtn); }));
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(keys(), (std::map<int, int>{{10, -3}, {13, -1}, {16, -3}, {19, -1}}));
    EXPECT_TRUE(std::filesystem::exists(folder / "atlas.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "atlas.png"));
    meshUVMotorManager& uvs = *engine_state::getGlobalUVMotorManager();
    ASSERT_NE(uvs.getImage(-3), nullptr) << "the canvas took the sprites in";

    // The posed region shows the atlas at the keyed frames.
    drawUntilBaked();
    showFrame(13);
    EXPECT_NEAR(region->getUvWarpGlobalOffset().x, uvs.getImage(-1)->warpCentre.x, 1e-5f);
    showFrame(16);
    EXPECT_NEAR(region->getUvWarpGlobalOffset().x, uvs.getImage(-3)->warpCentre.x, 1e-5f);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("sprite_swap_keyed.png", {window->grab().toImage()}, false));
}

// A sprite keyed from the project's atlas and a video guide installed, then File > Save As into
// a new folder and the old folder removed: the copy, opened alone, shows the same sprite on the
// region and the same guide, its files in the copy's folder.
TEST_F(SpriteSwapSheet, SaveAsCarriesTheAtlasAndTheGuidesMovie)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    engine_state::setCurrentTime(0);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    for (const auto& [name, red] : {std::pair{"mouth_a.png", 250}, {"mouth_b.png", 60}})
        ASSERT_NO_FATAL_FAILURE(import(picture(name, 60, 60, (unsigned char)red)));
    clickSprite(1);
    clickWidget(sheet()->setBtn);
    ASSERT_EQ(keys(), (std::map<int, int>{{0, -2}}));

    const auto chooseTab = [&](const char* name) {
        QTabBar* tabs = window->getPartsView()->getTabView()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == name) QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        settle();
    };
    chooseTab("Guides");
    const std::filesystem::path outside = folder.string() + "_movie";
    std::filesystem::create_directories(outside);
    const std::string movie = (outside / "clip.mp4").string();
    ASSERT_TRUE(tvk::test::writeCounterMovie(movie, 10, 10, 64, 48, 5));
    clickWidget(window->getGuideEditView()->installMotorBtn);
    GuideInstallWindowController* guideSheet = delegate.getGuideInstallWindowController();
    ASSERT_TRUE(guideSheet->isVisible());
    tvk::test::answerNextFileDialog(QString::fromStdString(movie));
    tvk::test::captureReports();
    clickRow(guideSheet->guideListView, 1);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !guideSheet->isVisible(); }));
    tvk::test::takeReports();
    std::filesystem::remove_all(outside);
    ASSERT_EQ(engine_state::getGuideMotorManager()->getMotors().size(), 1u);
    const std::string copied = getFileNameFromPath(engine_state::getGuideMotorManager()->getMotors()[0]->getAssetFilename());

    // The picture to match: the original opened again, the keyed sprite on the region and the
    // guide's movie behind it.
    const auto open = [&](const std::filesystem::path& project) {
        ASSERT_TRUE(window->loadProjectFromPath(project.string(), false));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return character() && !canvas->isRecomputing(); }));
        settle();
        chooseTab("Bones");
        chooseTab("Guides");
        ASSERT_EQ(engine_state::getGuideMotorManager()->getMotors().size(), 1u);
        const meshGuideMotor* guide = engine_state::getGuideMotorManager()->getMotors()[0];
        EXPECT_EQ(guide->getAssetFilename(), (project / copied).string());
        EXPECT_TRUE(tvk::test::processEventsUntil([&] {
            drawFrame();
            return guide->isLoaded();
        })) << "the canvas shows the guide";
    };
    const auto framed = [&] {
        drawUntilBaked();
        // The character and the guide's picture, which starts from (-2, -2) to (2, 2).
        b2Vec2 low(-2.0f, -2.0f), high(2.0f, 2.0f);
        const float* points = character()->getPosedPoints();
        for (int p = 0; p < character()->getPointCount(); ++p) {
            low = b2Min(low, b2Vec2(points[3 * p], points[3 * p + 1]));
            high = b2Max(high, b2Vec2(points[3 * p], points[3 * p + 1]));
        }
        canvas->frameCameraOn(low, high);
        // The movie's first frame, decoded on a thread of its own, shows its red band.
        QImage shown;
        EXPECT_TRUE(tvk::test::processEventsUntil([&] {
            shown = showFrame(0);
            const QColor band = shown.pixelColor(shown.width() / 2, shown.height() / 6);
            return band.red() > 200 && band.green() < 60 && band.blue() < 60;
        })) << "the guide's movie shows";
        return shown;
    };
    window->saveDocument();
    ASSERT_NO_FATAL_FAILURE(open(folder));
    const QImage before = framed();

    const std::filesystem::path copy = folder.string() + "_copy.tvkProj";
    std::filesystem::remove_all(copy);
    tvk::test::answerNextFileDialog(QString::fromStdString(copy.string()));
    window->getMenuItem("saveAsDocItem")->trigger();
    ASSERT_EQ(engine_state::getProjectPath(), copy.string());
    for (const std::string& name : {std::string("atlas.json"), std::string("atlas.png"), copied})
        EXPECT_TRUE(std::filesystem::exists(copy / name)) << name;
    std::filesystem::remove_all(folder);

    ASSERT_NO_FATAL_FAILURE(open(copy));
    const QImage after = framed();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("save_as_copy_opened_alone.png", {before, after}, false));
    EXPECT_EQ(after, before);
    std::filesystem::remove_all(copy);
}

TEST_F(SpriteSwapSheet, AnImageKeysValueButtonOpensTheSheetOnItsFrameAndKeysThePickedSprite)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    engine_state::setGlobalTimeRange(0, 60);
    // Two sprites saved in the project's atlas from the sheet the panel opens.
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(import(picture("mouth_a.png", 60, 60, 250)));
    ASSERT_NO_FATAL_FAILURE(import(picture("mouth_b.png", 60, 60, 50)));
    clickWidget(sheet()->backBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !sheet()->isVisible(); }));

    // The region picked again lists its image curve in the key editor, where a cell is chosen.
    clickCanvas(clickPoint);
    KnotEditorHolderView* editor = window->getTimelineView()->getKnotHolderView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        for (const auto& row : editor->getEditorViews())
            if (row->getPropertyName() == "image") return true;
        return false;
    }));
    editor->zoom_slider->setValue(15);
    tvk::test::runQueued();
    ASSERT_TRUE(tvk::test::keyRowScrolledIntoView(*editor, "image"));
    const QPointF cell = tvk::test::keyCellPoint(*editor, "image", 20);
    tvk::test::keySurfaceMouse(*editor, QEvent::MouseButtonPress, cell, Qt::LeftButton);
    tvk::test::keySurfaceMouse(*editor, QEvent::MouseButtonRelease, cell, Qt::NoButton);
    ASSERT_TRUE(editor->keyBtn->isVisible());

    QTest::mouseClick(editor->keyBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return sheet()->isVisible() && sheet()->getRenderView()->isReady(); }));
    ASSERT_TRUE(tvk::test::framesShown(sheet()->getRenderView()));
    EXPECT_EQ(sprites().getCurFrame(), 20);
    ASSERT_EQ(sprites().getAtlas()->getMembers().size(), 2u);
    clickSprite(1);
    ASSERT_EQ(sprites().getSelectedIdsInOrder(), std::vector<int>{2});
    ASSERT_TRUE(tvk::test::framesShown(sheet()->getRenderView()));
    const QImage picking = sheet()->grab().toImage();
    const size_t undos = animationUndoCount();
    clickWidget(sheet()->setBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !sheet()->isVisible(); }));
    EXPECT_EQ(keys(), (std::map<int, int>{{20, -2}}));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("sprite_sheet_from_key_editor.png", {picking}, false));
}

TEST_F(SpriteSwapSheet, AMouthShapeTaggedSpriteIsKeyedAtEachOfItsPhonemeTimes)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    engine_state::setGlobalTimeRange(0, 200);
    engine_state::setCurrentTime(100);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    for (const auto& [name, red] : {std::pair{"rest.png", 250}, {"mbp.png", 150}})
        ASSERT_NO_FATAL_FAILURE(import(picture(name, 40, 40, (unsigned char)red)));
    ASSERT_EQ(sprites().getAtlas()->getMembers().size(), 2u);

    // Tagged one at a time: the window offers only the names no sprite carries.
    EXPECT_EQ(tag(0, "rest", "lip_sync_window").join(" "), "WQ U rest O MBP L FV etc E AI");
    EXPECT_EQ(tag(1, "MBP").size(), 9) << "rest is taken";
    EXPECT_EQ(sprites().getAtlas()->findMember(2)->tag_id, -11);
    ASSERT_TRUE(tvk::test::framesShown(sheet()->getRenderView()));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("sprite_swap_tags.png", {sheet()->grab().toImage()}, false));

    // A file with a header, an unknown shape and a time out of order: read as far as it is
    // sound, the rest said in the report.
    swaps->setImageKey(100, 7);
    swaps->setImageKey(140, 7);
    const std::string report = importLipSync("MohoSwitch1\n0 rest\n5 MBP\n12 AI\n9 rest\n20 Ooh\n", true);
    EXPECT_NE(report.find("3 keys set"), std::string::npos) << report;
    EXPECT_NE(report.find("\"Ooh\""), std::string::npos) << report;
    EXPECT_NE(report.find("AI"), std::string::npos) << report;
    // Frame = current frame + time x 24 / 10 (truncated): 100, 112 and 121; 100 .. 128 cleared.
    EXPECT_EQ(keys(), (std::map<int, int>{{100, -1}, {112, -2}, {121, -1}, {140, 7}}));
    EXPECT_EQ(sprites().getAtlas()->findMember(1)->tag_id, -13);
    ASSERT_NE(engine_state::getGlobalUVMotorManager()->getImage(-2), nullptr);
    drawUntilBaked();
    for (const auto& [frame, sprite] : {std::pair{112, -2}, {121, -1}}) {
        showFrame(frame);
        EXPECT_NEAR(region->getUvWarpGlobalOffset().y, engine_state::getGlobalUVMotorManager()->getImage(sprite)->warpCentre.y, 1e-5f)
            << frame;
    }
}

TEST_F(SpriteSwapSheet, AutoFitKeysTheTransformScaleToEachSwappedSpritesSize)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    ASSERT_NO_FATAL_FAILURE(keyTwoSpritesUnderATransform());

    SpriteSizeWindowController* dialog = delegate.getSpriteAutoSizeWindow();
    tvk::test::answerNextModal<SpriteSizeWindowController>("the fit", [](SpriteSizeWindowController& fit) {
        EXPECT_EQ(fit.startText->text(), QString::number(engine_state::getGlobalTimeRange().first));
        EXPECT_TRUE(tvk::test::looksAsExpected("sprite_size_window", &fit));
        fit.relSizeCheck->setChecked(false);
        fit.okBtn->click();
    });
    const size_t undos = animationUndoCount();
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { clickWidget(panel()->editMotorBtn); }, "Auto Fit Sprite Swaps"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    auto* transform = dynamic_cast<meshDeformXformMotor*>(engine_state::getGlobalDeformMotorManager()->findMotorForRegion(region));
    ASSERT_NE(transform, nullptr);
    EXPECT_NEAR(transform->getScaleAt(12.0f).x, 2.0f, 1e-3f) << "twice as wide a sprite";
    EXPECT_NEAR(transform->getScaleAt(12.0f).y, 1.0f, 1e-3f);
}

// A region moved by a simple transform motor and swapped between two sprites goes out with the
// game export: the bake leaves the region on its last sprite, and the set is still made from the
// region's own texture coordinates, so the player (and the window's preview) shows each sprite.
TEST_F(SpriteSwapSheet, ATransformedSwappedRegionIsExportedOnItsSprites)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    ASSERT_NO_FATAL_FAILURE(keyTwoSpritesUnderATransform());

    const std::string clip = engine_state::getActiveClipName();
    const std::string name = region->getName();
    const std::string set = gameExportSet();
    ASSERT_FALSE(set.empty());
    expectSwappedSprites(set + "_character_data.json", set + "_character_img.png", clip, name, 12,
                         {{0, 200}, {12, 90}});
}

// The mouth keyed from a phoneme file goes out with the game export: the runtime file holds
// the region's swap at every frame, and the runtime player shows at each frame the sprite of
// the last phoneme at or before it, the phoneme at time t landing on frame trunc(t x 2.4).
TEST_F(SpriteSwapSheet, ALipSyncedMouthIsExportedAndThePlayerShowsEachPhonemesSprite)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    const std::map<int, int> redFromFrame = lipSyncedMouth();
    ASSERT_FALSE(HasFailure());
    // The export window rebuilds the canvas's character: the region is known by name after it.
    const std::string clip = engine_state::getActiveClipName();
    const std::string name = region->getName();
    const std::string set = gameExportSet();
    ASSERT_FALSE(set.empty());

    std::ifstream file(set + "_character_data.json");
    const nlohmann::json runtime = nlohmann::json::parse(file);
    const nlohmann::json& swapFrames = runtime["animation"][clip]["uv_swaps"];
    for (int frame = 0; frame <= 12; ++frame)
        EXPECT_TRUE(swapFrames[std::to_string(frame)][name]["enabled"].get<bool>()) << frame;
    expectSwappedSprites(set + "_character_data.json", set + "_character_img.png", clip, name, 12, redFromFrame);
}

// The same character through the export sheet: its frame range set with the sheet's button.
// A texture size typed at the prompt gives an atlas of that size; at the size the prompt
// suggests, the folder holds the repacked atlas with the swap items, the player shows each
// phoneme's sprite over the range, and the picture, the runtime JSON and the flat binary are
// the game export window's own.
TEST_F(SpriteSwapSheet, TheExportSheetWritesTheRepackedAtlasAndSwapsAsTheGameExportDoes)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    const std::map<int, int> redFromFrame = lipSyncedMouth();
    ASSERT_FALSE(HasFailure());
    const std::string clip = engine_state::getActiveClipName();
    const std::string name = region->getName();
    const meshAnimClip* record = engine_state::findAnimClip(clip);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->end_time, 12);

    ExportMainModeViewController* content = tvk::test::openExportChooser(*window);
    ASSERT_NE(content, nullptr);
    QTest::mouseClick(content->gameEngineExportBtn, Qt::LeftButton);
    ExportJSONWindowController* exporter = delegate.getExportJSONWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return exporter->isVisible(); }));

    // The clip's export range ends at frame 10, typed into the frame-range window.
    tvk::test::answerNextModal<AnimFrameRangeWindowController>(
        "the clip's range", [&](AnimFrameRangeWindowController& ranges) {
            for (int row = 0; row < ranges.animList->rowCount(); ++row)
                if (ranges.animList->item(row, 0)->text().toStdString() == clip)
                    ranges.animList->item(row, 2)->setText("10");
            EXPECT_TRUE(tvk::test::saveScreenshotSheet("export_sheet_frame_ranges.png", {ranges.grab().toImage()},
                                                       false));
            ranges.closeBtn->click();
        });
    engine_state::setProjectChanged(false);
    clickWidget(exporter->frameRangesBtn);
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at(clip), std::make_pair(record->start_time, 10));
    EXPECT_TRUE(engine_state::getProjectChanged());

    // Full precision, as the game export writes (on the box itself: the row stretches it).
    QTest::mouseClick(exporter->fullPrecisionBtn, Qt::LeftButton, {},
                      QPoint(8, exporter->fullPrecisionBtn->height() / 2));
    ASSERT_TRUE(exporter->fullPrecisionBtn->isChecked());
    // A regular export into the folder, at the size answered to the prompt (its suggestion when
    // nothing is typed); the base of the files written.
    std::filesystem::create_directories(this->folder / "out");
    const auto exportInto = [&](const std::string& name, const QString& typed) {
        const std::string into = (this->folder / "out" / name).string();
        tvk::test::answerNextFileDialog(QString::fromStdString(into));
        auto prompt = tvk::test::answerNextAlert("OK", typed, ExportJSONWindowController::kTextureSizePrompt);
        EXPECT_TRUE(tvk::test::chooseFromMenu([&] { clickWidget(exporter->exportBtn); }, "Regular Export"));
        EXPECT_TRUE(tvk::test::processEventsUntil(
            [&] { return window->statusBar()->currentMessage().endsWith(QString::fromStdString(into)); }))
            << exporter->getLastMessage();
        EXPECT_TRUE(prompt->shown);
        return into + "/" + name.substr(0, name.find('.'));
    };
    const std::string typed = exportInto("typed.TvkExport", "1024");
    EXPECT_EQ(QImage(QString::fromStdString(typed + "_character_img.png")).size(), QSize(1024, 1024))
        << "the size typed at the prompt";
    const std::string base = exportInto("hero.TvkExport", QString());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("export_sheet_sprite_swaps.png", {exporter->grab().toImage()}, false));
    clickWidget(exporter->cancelBtn);
    for (const char* ending : {"_character_data.json", "_character_img.png", "_character_data.bytes",
                               "_character_data.tarvick_pack", "_character_data.abc", "_character_data_meta.mdata"})
        EXPECT_TRUE(std::filesystem::exists(base + ending)) << ending;

    std::ifstream file(base + "_character_data.json");
    const nlohmann::json runtime = nlohmann::json::parse(file);
    const nlohmann::json& swapFrames = runtime["animation"][clip]["uv_swaps"];
    for (int frame = 0; frame <= 10; ++frame)
        EXPECT_TRUE(swapFrames[std::to_string(frame)][name]["enabled"].get<bool>()) << frame;
    EXPECT_FALSE(swapFrames.contains("11")) << "the range ends at frame 10";
    EXPECT_FALSE(runtime["uv_swap_items"][name].empty()) << runtime["uv_swap_items"].dump().substr(0, 200);
    expectSwappedSprites(base + "_character_data.json", base + "_character_img.png", clip, name, 10, redFromFrame);

    // The canvas bakes the clip it is back on; the toolbar waits for it.
    drawUntilBaked();
    const std::string set = gameExportSet();
    ASSERT_FALSE(set.empty());
    for (const char* ending : {"_character_img.png", "_character_data.json", "_character_data.bytes"})
        EXPECT_TRUE(tvk::test::fileBytes(base + ending) == tvk::test::fileBytes(set + ending)) << ending;
}

// A sprite wider than the texture size typed at the prompt: the export sheet writes nothing, no
// runtime JSON whose UVs point at no atlas and not even the folder, says why, and is ready for
// another try on the clip the user was on.
TEST_F(SpriteSwapSheet, TheExportSheetWritesNothingWhenTheAtlasDoesNotFit)
{
    ASSERT_NO_FATAL_FAILURE(startOnRegion());
    engine_state::setCurrentTime(0);
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(import(picture("wide.png", 300, 60, 200)));
    clickSprite(0);
    clickWidget(sheet()->setBtn);
    ASSERT_FALSE(keys().empty());
    drawUntilBaked();
    const std::string clip = engine_state::getActiveClipName();

    ExportMainModeViewController* content = tvk::test::openExportChooser(*window);
    ASSERT_NE(content, nullptr);
    QTest::mouseClick(content->gameEngineExportBtn, Qt::LeftButton);
    ExportJSONWindowController* exporter = delegate.getExportJSONWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return exporter->isVisible(); }));
    const std::filesystem::path small = this->folder / "out" / "small.TvkExport";
    std::filesystem::create_directories(small.parent_path());
    tvk::test::answerNextFileDialog(QString::fromStdString(small.string()));
    const auto tooSmall =
        tvk::test::answerNextAlert("OK", "100", ExportJSONWindowController::kTextureSizePrompt);
    const auto refused = tvk::test::answerNextAlert("OK", QString(), "Error in Export");
    EXPECT_TRUE(tvk::test::chooseFromMenu([&] { clickWidget(exporter->exportBtn); }, "Regular Export"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    EXPECT_TRUE(tooSmall->shown);
    EXPECT_EQ(refused->informativeText, ExportJSONWindowController::kAtlasDoesNotFit);
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Export failed"));
    EXPECT_FALSE(std::filesystem::exists(small));
    EXPECT_TRUE(std::filesystem::is_empty(small.parent_path()));
    EXPECT_EQ(engine_state::getActiveClipName(), clip);
    EXPECT_TRUE(exporter->exportBtn->isEnabled());
    EXPECT_TRUE(exporter->cancelBtn->isEnabled());
    clickWidget(exporter->cancelBtn);
}

} // namespace
