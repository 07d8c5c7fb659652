// The export sheet's advanced road as the user meets it on the animating page of a project with
// two clips: Advanced Export writes the temporary export and opens the resolution window over
// the sheet; a remesh asked with the slider (once refused, once accepted) and per region in the
// reduction window shows the reduced character in the preview; the preview's panel switches
// wireframe and the clip; the reduced character is exported as an FBX scene (read back by
// assimp, its picture named by a video clip) and as the runtime file set (read back by the runtime player).
#include "app/app_test_support.h"
#include "app/export/export_json_window.h"
#include "app/export/export_main_mode_popover.h"
#include "app/export/res_render_view.h"
#include "app/export/res_window_controller.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/main_mode_popover.h"
#include "foundation/fbx_document.h"
#include "foundation/file_util.h"
#include "render/render_general_triangles_entity.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "support/event_wait.h"
#include "support/fbx_text_layout.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "tools/game_export/res_display_module.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableWidget>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Region name -> triangles of a runtime JSON file.
std::map<std::string, int> regionTriangles(const std::string& path)
{
    std::map<std::string, int> counts;
    const nlohmann::json doc = nlohmann::json::parse(tvk::test::fileBytes(path));
    for (const auto& [name, region] : doc["mesh"]["regions"].items())
        counts[name] = (region["end_index"].get<int>() - region["start_index"].get<int>() + 1) / 3;
    return counts;
}

class ResRemeshWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
    }
    void TearDown() override
    {
        if (res) res->renderView->setDrawActive(false);
        if (exporter) exporter->hide();
        rigCanvasScaledProject::TearDown();
    }

    // The toolbar's Export, the chooser's game engine export, the sheet's Export and its
    // Advanced Export; the preview shows the temporary export.
    void openResWindow()
    {
        ExportMainModeViewController* content = tvk::test::openExportChooser(*window);
        ASSERT_NE(content, nullptr);
        QTest::mouseClick(content->gameEngineExportBtn, Qt::LeftButton);
        exporter = delegate.getExportJSONWindowController();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return exporter->isVisible(); }));
        tvk::test::answerNextAlert("OK", QString(), ExportJSONWindowController::kTextureSizePrompt);
        ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(exporter->exportBtn, Qt::LeftButton); },
                                              "Advanced Export (Resolution Remeshing)"));
        res = exporter->getResWindowController();
        ASSERT_NE(res, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(res, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return display() != nullptr;
        }));
        frame();
    }

    ResRenderView* view() const { return res->renderView; }
    ResDisplayModule* display() const { return view()->getDisplayModule(); }
    ResDisplayUI& panel() const
    {
        return *std::dynamic_pointer_cast<ResDisplayUI>(display()->getPanelHost()->getClient("res_ui"));
    }
    QImage frame() { return view()->grabFramebuffer(); }
    void shot(const QImage& image, const char* name)
    {
        ASSERT_TRUE(image.save(QString::fromStdString(tvk::test::screenshotPath(name).string())));
    }

    void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // The slider's handle dragged to the value and let go.
    void dragSliderTo(int value)
    {
        QSlider* slider = res->resSlider;
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.subControls = QStyle::SC_All;
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const QRect groove =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        const int span = groove.width() - handle.width();
        const QPointF from = handle.center();
        const QPointF to(
            groove.x() + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span) +
                handle.width() / 2.0,
            from.y());
        mouse(slider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(slider, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(slider, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        ASSERT_EQ(slider->value(), value);
        mouse(slider, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A click the panel sees: the pointer there in one frame, down in the next, up in the next.
    void panelClick(const ResDisplayUI::box& box)
    {
        const QPointF at((box.x0 + box.x1) / 2.0, (box.y0 + box.y1) / 2.0);
        mouse(view(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        frame();
        mouse(view(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        frame();
        mouse(view(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        frame();
    }
    // Pixels of the picture other than the canvas's backdrop, outside the panel.
    int characterPixels(const QImage& image) const
    {
        const ResDisplayUI::box& window = panel().getWindowBox();
        const qreal ratio = image.devicePixelRatio();
        int count = 0;
        for (int y = 0; y < view()->height(); y += 2)
            for (int x = 0; x < view()->width(); x += 2) {
                if (x >= window.x0 && x <= window.x1 && y >= window.y0 && y <= window.y1) continue;
                const QColor c = image.pixelColor(int(x * ratio), int(y * ratio));
                count += std::abs(c.red() - 38) + std::abs(c.green() - 38) + std::abs(c.blue() - 38) > 12;
            }
        return count;
    }

    ExportJSONWindowController* exporter = nullptr;
    ResWindowController* res = nullptr;
};

} // namespace

TEST_F(ResRemeshWindow, TheSliderAndTheRegionsRemeshThePreviewWhoseReducedCharacterIsExported)
{
    openResWindow();
    const std::string tempJson = ResRenderView::tempExportFolder() + "character_data.json";
    ASSERT_TRUE(fs::exists(tempJson));
    EXPECT_EQ(display()->getMode(), 0);
    EXPECT_EQ(res->resLabel->text(), "Resolution: 100");
    EXPECT_FALSE(res->exportBtn->isEnabled());
    const QImage unreduced = frame();
    EXPECT_GT(characterPixels(unreduced), 200) << "the character shows";
    shot(unreduced, "res_remesh_unreduced.png");

    // Every region may shrink.
    QTest::keyClick(res->minTriText, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(res->minTriText, "0");

    // Refused: the slider goes back and nothing changes.
    {
        const auto asked = tvk::test::answerNextAlert("Cancel", QString(), "Remesh to the new resolution?");
        dragSliderTo(50);
        EXPECT_TRUE(asked->shown);
    }
    EXPECT_EQ(res->resSlider->value(), 100);
    EXPECT_EQ(res->resLabel->text(), "Resolution: 100");
    EXPECT_FALSE(res->exportBtn->isEnabled());
    EXPECT_EQ(display()->getMode(), 0);

    // Accepted: the reduced character shows, with its counts in the panel.
    {
        const auto asked = tvk::test::answerNextAlert("OK", QString(), "Remesh to the new resolution?");
        dragSliderTo(50);
        EXPECT_TRUE(asked->shown);
    }
    EXPECT_EQ(res->resLabel->text(), "Resolution: 50");
    EXPECT_TRUE(res->exportBtn->isEnabled());
    EXPECT_EQ(display()->getMode(), 1);
    const int before = display()->getTriangleCount(false), after = display()->getTriangleCount(true);
    EXPECT_LT(after, before);
    EXPECT_GT(after, 0);
    frame();
    const std::vector<std::string> lines = display()->getStatisticsLines();
    EXPECT_EQ(lines[0], "Original Tris: " + std::to_string(before));
    EXPECT_EQ(lines[1], "New Tris: " + std::to_string(after));
    EXPECT_EQ(lines[2], std::to_string(int(float(after) / float(before) * 100.0f)) + " percent of original");
    const QImage reduced = frame();
    EXPECT_GT(characterPixels(reduced), 200);
    shot(reduced, "res_remesh_reduced.png");
    EXPECT_TRUE(display()->getEntity(true)->visible);
    EXPECT_FALSE(display()->getEntity(false)->visible);

    // The panel's wireframe draws lines in white, with less of the canvas covered.
    EXPECT_FALSE(display()->getWireframe());
    panelClick(panel().getWireframeBox());
    EXPECT_TRUE(display()->getWireframe());
    // The meshes take the switch in the frame after the panel's, and show it in the next.
    frame();
    const QImage wire = frame();
    shot(wire, "res_remesh_wireframe.png");
    EXPECT_TRUE(display()->getEntity(true)->wireframe);
    for (float c : display()->getEntity(true)->colors)
        ASSERT_EQ(c, 1.0f);
    EXPECT_LT(2 * characterPixels(wire), characterPixels(reduced)) << "lines, not filled triangles";
    panelClick(panel().getWireframeBox());
    EXPECT_FALSE(display()->getWireframe());

    // The clip box switches both characters.
    const std::vector<std::string> clips = display()->getClipNames();
    ASSERT_GE(clips.size(), 2u);
    EXPECT_EQ(display()->getActiveClip(true), clips[0]);
    panelClick(panel().getClipComboBox());
    ASSERT_EQ(panel().getClipItemBoxes().size(), clips.size());
    shot(frame(), "res_remesh_clip_box.png");
    panelClick(panel().getClipItemBoxes()[1]);
    EXPECT_EQ(panel().selectedClip, 1);
    EXPECT_EQ(display()->getActiveClip(true), clips[1]);
    EXPECT_EQ(display()->getActiveClip(false), clips[1]);

    // The reduction window: the first region active at its own 100 %, so only the others shrink;
    // closing it remeshes and the clip box starts again on the first clip.
    std::string kept;
    QImage reductionShot;
    tvk::test::answerNextModal<ReductionWindowController>(
        "the reduction window", [&](ReductionWindowController& reduction) {
            // Keys go where the user's focus is only once the application has made the window
            // its active one.
            EXPECT_TRUE(tvk::test::settledForPicture(&reduction));
            QTableWidget* table = reduction.reductionList;
            EXPECT_GE(table->rowCount(), 2);
            kept = table->item(0, ReductionWindowController::nameColumn)->text().toStdString();
            table->setFocus();
            table->setCurrentCell(0, ReductionWindowController::activeColumn);
            QTest::keyClick(table, Qt::Key_Space);
            table->setCurrentCell(0, ReductionWindowController::percentColumn);
            QTest::keyClick(table, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            EXPECT_NE(editor, nullptr) << "F2 opens the cell's editor";
            if (editor) {
                editor->selectAll();
                QTest::keyClicks(editor, "100");
                QTest::keyClick(editor, Qt::Key_Return);
            }
            // The table closes the editor on Return through the event queue.
            tvk::test::runQueued();
            EXPECT_TRUE(tvk::test::settledForPicture(&reduction));
            reductionShot = reduction.grab().toImage();
            QTest::mouseClick(reduction.doneBtn, Qt::LeftButton);
        });
    QTest::mouseClick(res->specificBtn, Qt::LeftButton);
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("res_reduction_window", reductionShot));
    EXPECT_EQ(res->reductionWindow->getResolutionMap().size(), 1u);
    frame();
    EXPECT_EQ(panel().selectedClip, 0);
    EXPECT_EQ(display()->getActiveClip(true), clips[0]);
    const std::map<std::string, int> full = regionTriangles(tempJson),
                                     partly = regionTriangles(view()->getOutputJsonFilename());
    ASSERT_EQ(full.size(), partly.size());
    for (const auto& [name, count] : full) {
        if (name == kept)
            EXPECT_EQ(partly.at(name), count) << name;
        else
            EXPECT_LT(partly.at(name), count) << name;
    }
    // Once active again after the reduction window, its preview back at the clip's start: it
    // steps each time it draws, and the waits draw as often as the machine lets them. A frame
    // draws what the frame before it posed, so one more poses the start.
    ASSERT_TRUE(tvk::test::settledForPicture(res));
    display()->resetPanelClip();
    frame();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("res_remesh_window", res->grab().toImage()));

    // FBX: the scene read back by assimp holds every clip and the reduced triangles; its
    // picture lies beside it.
    const fs::path exports = folder / "exports";
    fs::create_directories(exports);
    const std::string fbx = (exports / "hero.fbx").string();
    tvk::test::answerNextFileDialog(QString::fromStdString(fbx));
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(res->exportBtn, Qt::LeftButton); },
                                          "FBX Export (Bone Motors Only)"));
    ASSERT_TRUE(fs::exists(fbx));
    EXPECT_TRUE(fs::exists(exports / "hero.fbx.png"));
    EXPECT_FALSE(fs::exists(folder / "hero.fbx.png"));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(fbx, aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(scene->mNumAnimations, clips.size());
    unsigned faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        faces += scene->mMeshes[m]->mNumFaces;
    EXPECT_EQ(int(faces), display()->getTriangleCount(true));
    // Each texture's video clip names the picture beside the scene.
    fbx::Document document;
    std::string error;
    ASSERT_TRUE(fbx::readBinary(tvk::test::fileVector(fbx), document, error)) << error;
    EXPECT_EQ(fbxtext::picturesBeside(fbxtext::nodesOf(document), fbx, "hero.fbx.png"), "");

    // The runtime set: the reduced character plays in the runtime player; the packed file
    // marks the picture premultiplied.
    const fs::path set = exports / "hero.TvkExport";
    tvk::test::answerNextFileDialog(QString::fromStdString(set.string()));
    ASSERT_TRUE(
        tvk::test::chooseFromMenu([&] { QTest::mouseClick(res->exportBtn, Qt::LeftButton); }, "JSON Export"));
    for (const char* ending :
         {"_character_data.json", "_character_img.png", "_character_data.bytes",
          "_character_data.tarvick_pack", "_character_data.abc", "_character_data_meta.mdata"})
        EXPECT_TRUE(fs::exists(set / (std::string("hero") + ending))) << ending;
    EXPECT_FALSE(fs::exists(view()->getOutputJsonFilename())) << "moved into the set";
    EXPECT_EQ(regionTriangles((set / "hero_character_data.json").string()), partly);
    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData((set / "hero_character_data.json").string(), data));
    auto runtime = std::make_shared<TarvickModule::Tarvick>(data);
    TarvickModule::TarvickManager player(runtime);
    for (const std::string& name : clips) {
        player.MakeAnimation(data, name);
        std::vector<float> posed(3 * size_t(runtime->GetPointCount()));
        EXPECT_TRUE(player.PoseTarvick(name, posed.data(), 3.0f)) << name;
    }
    const std::string pack = tvk::test::fileBytes(set / "hero_character_data.tarvick_pack");
    const msgpack::object_handle handle = msgpack::unpack(pack.data(), pack.size());
    const auto header = handle.get().via.array.ptr[0].as<std::vector<std::string>>();
    EXPECT_EQ(header.back(), "premultiplied_alpha");

    // A second export finds nothing left to move and says so.
    const auto refused = tvk::test::answerNextAlert("OK", QString(), "Error in Export");
    tvk::test::answerNextFileDialog(QString::fromStdString((exports / "again.TvkExport").string()));
    ASSERT_TRUE(
        tvk::test::chooseFromMenu([&] { QTest::mouseClick(res->exportBtn, Qt::LeftButton); }, "JSON Export"));
    EXPECT_TRUE(refused->shown);
    EXPECT_FALSE(fs::exists(exports / "again.TvkExport"));

    // Done: the sheet closes and the preview stops drawing.
    QTest::mouseClick(res->DoneBtn, Qt::LeftButton);
    EXPECT_FALSE(res->isVisible());
    EXPECT_FALSE(view()->getDrawActive());
}
