// The video export window as the user meets it on the animating page: opened from the export
// chooser under the toolbar's Export button, a path chosen in each tab's panel, Record, the
// frames rendered by the rig canvas and written by the tab's writer while the wait view shows
// the progress; the files read back by their own readers.
#include "app/app_test_support.h"
#include "app/export/export_main_mode_popover.h"
#include "app/export/export_video_window.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/main_mode_popover.h"
#include "document/project_files.h"
#include "foundation/fbx_scene.h"
#include "model/mesh_anim_clip.h"
#include "platform/movie_reader.h"
#include "platform/platform_services.h"
#include "support/event_wait.h"
#include "support/fbx_text_layout.h"
#include "support/file_bytes.h"
#include "support/gif_check.h"
#include "support/picture_compare.h"
#include "video/movie_writer.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <fstream>
#include <future>
#include <set>

namespace {

// Every file and folder under root, relative to it.
std::set<std::filesystem::path> filesUnder(const std::filesystem::path& root)
{
    // Paths are kept relative in a sorted set, so two listings of the same folder compare equal
    // whatever order the iterator walked it in. Folders are entries too, so even a new empty
    // folder makes the listings differ.
    std::set<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        found.insert(std::filesystem::relative(entry.path(), root));
    return found;
}

// Drives the export window through its own controls. A test calls openFromChooser, then setRange
// and choosePath in either order, then record; every further export starts again from
// openFromChooser, because a finished recording closes the window. The ASSERT lines inside the
// helpers leave the helper alone when they fail: the test that called it goes on to its next line.
class ExportWindow : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        // The base project has to exist before the window is started and drawn, and its folder
        // before the exports folder can be made in it. Exports written to "out" therefore lie
        // inside the project folder, which is why the FBX test, comparing that folder before and
        // after, writes to scratch paths instead.
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
        out = folder / "exports";
        std::filesystem::create_directories(out);
    }
    void TearDown() override
    {
        // A test can end with the writer still busy, for instance after an assertion that returned
        // early. The wait keeps the base class from taking the project down under it. The pointer
        // is null when a test stopped before the window was opened.
        if (exporter) {
            ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !exporter->isWriting(); }));
        }
        rigCanvasScaledProject::TearDown();
    }

    // The chooser opened from the toolbar and its video choice clicked.
    void openFromChooser()
    {
        ExportMainModeViewController* content = tvk::test::openExportChooser(*window);
        ASSERT_NE(content, nullptr);
        popover* chooser = window->getExportModePopover();
        // No choice under the pointer lights up.
        ASSERT_TRUE(tvk::test::pointerOffWindow(chooser));
        // Grabbed before the click, since choosing the video export closes the chooser.
        chooserShot = chooser->grab().toImage();
        QTest::mouseClick(content->videoExportBtn, Qt::LeftButton);
        EXPECT_FALSE(chooser->isVisible());
        // Fetched from the delegate at every opening, so the helpers work on the window that has
        // just been shown and not on a pointer from an earlier export.
        exporter = delegate.getExportVideoWindowController();
        ASSERT_NE(exporter, nullptr);
        // The tests click in the window and grab it right after this, so it has to be on the
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(exporter, tvk::test::kWaitDeadlineMs));
    }
    // The tab shown and its panel given the path, as the user types it there.
    void choosePath(const QString& tab, const std::filesystem::path& path)
    {
        // A title that matches no tab leaves the current tab as it was; the check after the loop
        // turns that into a failure here instead of an export in the wrong format.
        for (int i = 0; i < exporter->tabView->count(); ++i)
            if (exporter->tabView->tabText(i) == tab) exporter->tabView->setCurrentIndex(i);
        ASSERT_EQ(exporter->tabView->tabText(exporter->tabView->currentIndex()), tab);
        auto* option = qobject_cast<ExportOptionViewController*>(exporter->tabView->currentWidget());
        ASSERT_NE(option, nullptr);
        // The field is null on the FBX tab, which has no resolution. On the other tabs 64 keeps
        // the rendered pictures small; the first test shows it to be the length of the longer
        // side.
        if (option->resolutionTextField) option->resolutionTextField->setText("64");
        QTest::mouseClick(option->pathBtn, Qt::LeftButton);
        QFileDialog* panel = nullptr;
        // The panel is looked up again after each round of events until it exists, and the
        // predicate's assignment leaves the pointer set for the lines below.
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return (panel = exporter->findChild<QFileDialog*>("exportPathPanel")); }));
        // A panel in directory mode is moved into the folder itself, which must already exist; for
        // a file the path is only selected, so it may name one that is still to be written.
        if (panel->fileMode() == QFileDialog::Directory)
            panel->setDirectory(QString::fromStdString(path.string()));
        else
            panel->selectFile(QString::fromStdString(path.string()));
        // QFileDialog declares accept as protected, but as a slot it can be called by name through
        // the meta-object. The call runs directly in this thread, so the option's path can be
        // checked on the next line.
        QMetaObject::invokeMethod(panel, "accept");
        ASSERT_EQ(option->getPath().toStdString(), path.string());
    }
    // Record pressed; frames drawn until the canvas has rendered them, then the writer runs
    // and the window closes once the file is complete.
    void record()
    {
        // Holds only after choosePath: without a path for the tab on show the button stays
        // disabled.
        ASSERT_TRUE(exporter->recordBtn->isEnabled());
        QTest::mouseClick(exporter->recordBtn, Qt::LeftButton);
        EXPECT_TRUE(exporter->waitController->isVisible());
        EXPECT_FALSE(exporter->tabView->isVisible());
        EXPECT_EQ(exporter->getMode(), ExportVideoWindowController::kRendering);
        // Rendering advances with the frames drawn here. The limit of 200 ends the loop if the
        // recording stalls, and the assertion after it then reports that.
        for (int i = 0; i < 200 && canvas->isRecording(); ++i) drawFrame();
        ASSERT_FALSE(canvas->isRecording());
        // Both conditions are needed: a hidden window alone does not mean that the writer is done,
        // as the cancel test shows. On a timeout the wait view's own text goes into the failure.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return !exporter->isVisible() && !exporter->isWriting();
        })) << exporter->waitController->textLabel->text().toStdString();
        // Events posted while the window closed are delivered before its mode and message and the
        // status bar are read.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(exporter->getMode(), ExportVideoWindowController::kIdle);
        EXPECT_TRUE(exporter->getLastMessage().startsWith("Exported")) << exporter->getLastMessage().toStdString();
        EXPECT_EQ(statusSays(), exporter->getLastMessage().toStdString()) << "the status bar says what was written";
    }
    std::string statusSays() const { return window->statusBar()->currentMessage().toStdString(); }
    void setRange(int start, int end)
    {
        // Both ends belong to the range: 0 to 5 gives six frames, and 0 to 0 gives one.
        exporter->startFrameLabel->setText(QString::number(start));
        exporter->endFrameLabel->setText(QString::number(end));
    }

    std::filesystem::path out;
    // Null until the first openFromChooser, which TearDown relies on. The fixture does not delete
    // the window.
    ExportVideoWindowController* exporter = nullptr;
    // Replaced at every opening, so a test that opens the chooser several times is left with the
    // last picture.
    QImage chooserShot;
};

} // namespace

// Runs four formats one after another in the same fixture, a new opening for each. The recorded
// width and height read after the movie serve again for the size of the sheet, so the movie has to
// come first. FBX, which renders no frames, has a test of its own.
TEST_F(ExportWindow, TheChooserOpensTheWindowWhichRecordsTheClipToEachFormat)
{
    openFromChooser();
    // Record waits for a path for the tab on show; the fields hold the animation range.
    EXPECT_FALSE(exporter->recordBtn->isEnabled());
    const auto [first, last] = tvk::engine_state::getGlobalTimeRange();
    EXPECT_EQ(exporter->startFrameLabel->text().toInt(), first);
    EXPECT_EQ(exporter->endFrameLabel->text().toInt(), last);
    EXPECT_EQ(exporter->timeDeltaLabel->text(), "1.0");
    QStringList tabs;
    for (int i = 0; i < exporter->tabView->count(); ++i) tabs << exporter->tabView->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Images", "Sheet", "Movie", "Gif", "FBX"}));
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("export_chooser", chooserShot));
    EXPECT_TRUE(tvk::test::looksAsExpected("export_video_window", exporter));

    // Movie: frames 0 to 5, one a frame.
    setRange(0, 5);
    choosePath("Movie", out / "clip.mov");
    // Taken with the movie's settings filled in, before record() closes the window.
    const QImage options = exporter->grab().toImage();
    record();
    std::string error;
    const std::unique_ptr<movieReader> movie = movieReader::open((out / "clip.mov").string(), error);
    ASSERT_TRUE(movie) << error;
    // Six frames at 60 a second last 0.1 s. The duration counts the time the last frame stays on
    // show, so it is 6/60 and not 5/60.
    EXPECT_NEAR(movie->getDuration(), 6.0 / 60.0, 1e-6);
    const int width = canvas->getRecordWidth(), height = canvas->getRecordHeight();
    // The canvas keeps the shape of the picture and fits its longer side to the 64 typed in
    // choosePath.
    EXPECT_EQ(std::max(width, height), 64);
    EXPECT_EQ(movie->getWidth(), evenMovieSide(width));
    movieFrame shown;
    // Frame 5 starts at 5/60 s and is the last of the six, so reading it shows that the movie can
    // be decoded up to its end.
    ASSERT_TRUE(movie->readFrameAt(5.0 / 60.0, shown));
    QImage movieShot(shown.width, shown.height, QImage::Format_RGBA8888);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            // The reader gives alpha first, then red, green and blue, in rows without padding.
            // qRgba takes alpha last, hence p[0] at the end. The cast makes the offset a
            // std::size_t calculation.
            const std::uint8_t* p = &shown.argb[(static_cast<std::size_t>(y) * shown.width + x) * 4];
            movieShot.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        }

    // Gif: every other frame of 0 to 8.
    openFromChooser();
    setRange(0, 8);
    exporter->timeDeltaLabel->setText("2");
    choosePath("Gif", out / "clip.gif");
    record();
    {
        // The braces end the life of the GIF handle before the next export. A step of 2 over 0 to
        // 8 takes frames 0, 2, 4, 6 and 8: five images.
        const tvk::test::gifHandle gif = tvk::test::readWithGiflib((out / "clip.gif").string());
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(gif->ImageCount, 5);
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 2) << "2/100 s a frame";
        EXPECT_EQ(std::max(gif->SWidth, gif->SHeight), 64);
    }

    // Images: frames 2 to 4 into a folder.
    openFromChooser();
    setRange(2, 4);
    exporter->timeDeltaLabel->setText("1.0");
    // The folder is made first because the panel is moved into it.
    std::filesystem::create_directories(out / "frames");
    choosePath("Images", out / "frames");
    record();
    // The files are numbered from zero by their place in the sequence, not by the clip's frame:
    // frames 2, 3 and 4 become 00000, 00001 and 00002.
    for (const char* name : {"Image_00000.png", "Image_00001.png", "Image_00002.png"})
        EXPECT_TRUE(std::filesystem::exists(out / "frames" / name)) << name;
    // A fourth picture would mean that the range had run past its last frame.
    EXPECT_FALSE(std::filesystem::exists(out / "frames" / "Image_00003.png"));
    EXPECT_EQ(statusSays(), "Exported 3 frames as pictures into " + (out / "frames").string());

    // Sheet: frames 0 to 5, three a row.
    openFromChooser();
    setRange(0, 5);
    choosePath("Sheet", out / "sheet.png");
    // Six frames at three a row fill two rows, which gives the 3 by 2 cells checked against the
    // image size below.
    exporter->exportPNGSheetController->maxPerRowTextField->setText("3");
    record();
    EXPECT_EQ(statusSays(), "Exported 6 frames as a sprite sheet to " + (out / "sheet.png").string());
    int sheetWidth = 0, sheetHeight = 0, channels = 0;
    // The last argument makes stb return four bytes a pixel whatever the file stores, so the
    // buffer matches the RGBA image made from it.
    stbi_uc* sheet = stbi_load((out / "sheet.png").string().c_str(), &sheetWidth, &sheetHeight, &channels, 4);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheetWidth, 3 * width);
    EXPECT_EQ(sheetHeight, 2 * height);
    // This QImage constructor only wraps stb's buffer. The copy owns its pixels and outlives the
    // free on the next line.
    const QImage sheetShot = QImage(sheet, sheetWidth, sheetHeight, QImage::Format_RGBA8888).copy();
    stbi_image_free(sheet);
    // The sheet's JSON lies beside the picture under the same stem and has one entry for every
    // frame placed.
    const nlohmann::json places = nlohmann::json::parse(tvk::test::fileBytes((out / "sheet.json").string()));
    EXPECT_EQ(places["frames"].size(), 6u);

    ASSERT_TRUE(tvk::test::saveScreenshotSheet("export_video_window.png",
                                               {chooserShot, options, movieShot, sheetShot}, false));
}

TEST_F(ExportWindow, FramesCarryTheCanvasBackgroundWithItsOpacitySoAClearOneLeavesThemTransparent)
{
    // Read back by stb (PNG) and giflib (GIF): pixels of the background, of the character.
    const struct {
        float alpha;
        const char* name;
    } backgrounds[] = {{0.0f, "clear"}, {1.0f, "opaque"}};
    for (const auto& background : backgrounds) {
        SCOPED_TRACE(background.name);
        // Set before the window opens, so the frame is rendered over it. Half grey is about 128 in
        // 8 bits, the value the count of character pixels below measures from.
        tvk::engine_state::setGLClearColor(0.5f, 0.5f, 0.5f, background.alpha);
        const std::filesystem::path frames = out / background.name;
        std::filesystem::create_directories(frames);
        openFromChooser();
        setRange(0, 0);
        choosePath("Images", frames);
        record();
        int width = 0, height = 0, channels = 0;
        stbi_uc* png = stbi_load((frames / "Image_00000.png").string().c_str(), &width, &height, &channels, 4);
        ASSERT_NE(png, nullptr);
        const QImage image = QImage(png, width, height, QImage::Format_RGBA8888).copy();
        stbi_image_free(png);
        // An opaque background pixel must not pass for the character. Grey at 127 or 128 differs
        // from 128 by at most 2 over red and blue together, far below the 30 asked, while a pixel
        // with red 180 and blue 120 differs by 60 and counts.
        int clear = 0, solid = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                clear += pixel.alpha() == 0;
                solid += pixel.alpha() == 255 && std::abs(pixel.red() - 128) + std::abs(pixel.blue() - 128) > 30;
            }
        // The corner pixel is taken as background, the character not reaching it. Its alpha is 0
        // for the clear case and 255 for the opaque one.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), int(background.alpha * 255.0f)) << "the background's opacity";
        // The limits are shares of the picture, so they hold for any recorded size: more than 2
        // percent character, and over the clear background more than a quarter fully transparent.
        EXPECT_GT(solid, width * height / 50) << "the character stays opaque";
        if (background.alpha == 0.0f)
            EXPECT_GT(clear, width * height / 4);
        else
            EXPECT_EQ(clear, 0);
        if (background.alpha == 0.0f) {
            ASSERT_TRUE(tvk::test::saveScreenshotSheet("export_clear_frame.png", {image}, true));
        }

        // The same single frame again as a GIF, where a pixel is either transparent or opaque and
        // the transparent ones carry one reserved palette index.
        openFromChooser();
        setRange(0, 0);
        const std::filesystem::path gifPath = frames / "clip.gif";
        choosePath("Gif", gifPath);
        record();
        const tvk::test::gifHandle gif = tvk::test::readWithGiflib(gifPath.string());
        ASSERT_NE(gif, nullptr);
        // Checked before the first saved image is touched.
        ASSERT_GE(gif->ImageCount, 1);
        GraphicsControlBlock control;
        // Without a transparent colour giflib sets the index to -1, which no raster byte can
        // equal, so the count below stays at zero for the opaque background.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &control), GIF_OK);
        const SavedImage& first = gif->SavedImages[0];
        const int pixels = first.ImageDesc.Width * first.ImageDesc.Height;
        int transparent = 0;
        for (int i = 0; i < pixels; ++i)
            transparent += first.RasterBits[i] == control.TransparentColor;
        // True on both sides over the clear background and false on both over the opaque one.
        EXPECT_EQ(first.RasterBits[0] == control.TransparentColor, background.alpha == 0.0f);
        if (background.alpha == 0.0f)
            EXPECT_GT(transparent, pixels / 4);
        else
            EXPECT_EQ(transparent, 0);
        EXPECT_LT(transparent, pixels) << "the character is not transparent";
    }
}

// A frame over a clear background stores straight alpha: composited over another colour, each
// pixel is the character drawn over that colour, with nothing of the canvas colour in its
// partly covered edge. The character's own colour and coverage come from the frame recorded
// over two opaque backgrounds; the GIF gives its edge pixels that colour, opaque.
TEST_F(ExportWindow, AClearBackgroundFrameKeepsTheCharactersOwnColourAtItsEdges)
{
    // The lambda returns an image, so it cannot use ASSERT, which returns nothing. A failed read
    // gives a null image instead; the checks after the three recordings stop the test, since a
    // null image is 0 by 0 and does not match the size of a valid one.
    const auto recordPng = [&](const char* name, const glm::vec4& background) {
        tvk::engine_state::setGLClearColor(background.r, background.g, background.b, background.a);
        const std::filesystem::path frames = out / name;
        std::filesystem::create_directories(frames);
        openFromChooser();
        setRange(0, 0);
        choosePath("Images", frames);
        record();
        int width = 0, height = 0, channels = 0;
        stbi_uc* png =
            stbi_load((frames / "Image_00000.png").string().c_str(), &width, &height, &channels, 4);
        EXPECT_NE(png, nullptr) << name;
        if (!png) return QImage();
        const QImage image = QImage(png, width, height, QImage::Format_RGBA8888).copy();
        stbi_image_free(png);
        return image;
    };
    // Yellow and blue behind the character; a green canvas, clear.
    const glm::vec4 yellow(0.9f, 0.85f, 0.1f, 1.0f), blue(0.1f, 0.2f, 0.9f, 1.0f),
        canvasGreen(0.2f, 0.8f, 0.3f, 0.0f);
    // All three recordings are of frame 0 at the same resolution, so the same x and y mean the
    // same point of the character in each of them.
    const QImage overYellow = recordPng("over_yellow", yellow);
    const QImage overBlue = recordPng("over_blue", blue);
    const QImage clear = recordPng("clear", canvasGreen);
    ASSERT_FALSE(clear.isNull());
    ASSERT_EQ(overYellow.size(), clear.size());
    ASSERT_EQ(overBlue.size(), clear.size());

    tvk::engine_state::setGLClearColor(canvasGreen.r, canvasGreen.g, canvasGreen.b, canvasGreen.a);
    openFromChooser();
    setRange(0, 0);
    const std::filesystem::path gifPath = out / "clear.gif";
    choosePath("Gif", gifPath);
    record();
    const tvk::test::gifHandle gif = tvk::test::readWithGiflib(gifPath.string());
    ASSERT_NE(gif, nullptr);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &control), GIF_OK);
    const SavedImage& first = gif->SavedImages[0];
    // The loop uses one x and y for the PNG and the GIF raster, so the GIF's first image must
    // cover the full frame.
    ASSERT_EQ(first.ImageDesc.Width, clear.width());
    ASSERT_EQ(first.ImageDesc.Height, clear.height());
    // In a GIF an image's own colour table takes the place of the global one.
    const ColorMapObject* palette = first.ImageDesc.ColorMap ? first.ImageDesc.ColorMap : gif->SColorMap;
    ASSERT_NE(palette, nullptr);

    // The largest errors over all pixels and channels are kept and judged once after the loop, so
    // a bad frame gives one failure with its worst value rather than thousands.
    int edges = 0, worstPng = 0, gifEdges = 0, worstGif = 0;
    QImage overWhite(clear.size(), QImage::Format_RGBA8888);
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x) {
            const QColor p = clear.pixelColor(x, y);
            const double alpha = p.alpha() / 255.0;
            // Over each background: the straight colour at its alpha, against the frame drawn there.
            for (const auto& [background, drawn] : {std::pair{yellow, overYellow}, {blue, overBlue}}) {
                const QColor d = drawn.pixelColor(x, y);
                const int got[3] = {p.red(), p.green(), p.blue()}, want[3] = {d.red(), d.green(), d.blue()};
                for (int c = 0; c < 3; ++c) {
                    // A worked channel: red 200 at alpha 0.5 over yellow's 0.9 gives 100 + 114.75
                    // = 214.75. Had the file stored colour already multiplied by alpha, 100 in
                    // place of 200, the sum would be 164.75 and the error far beyond the limit.
                    const double composite = got[c] * alpha + 255.0 * background[c] * (1.0 - alpha);
                    worstPng = std::max(worstPng, int(std::lround(std::abs(composite - want[c]))));
                }
            }
            // The frame over white is made for the screenshot sheet; no expectation reads it.
            const QColor w(int(std::lround(p.red() * alpha + 255 * (1 - alpha))),
                           int(std::lround(p.green() * alpha + 255 * (1 - alpha))),
                           int(std::lround(p.blue() * alpha + 255 * (1 - alpha))));
            overWhite.setPixelColor(x, y, w);
            // Fully clear and fully opaque pixels have passed through the compositing check above;
            // what follows is about partly covered ones.
            if (p.alpha() == 0 || p.alpha() == 255) continue;
            ++edges;
            // The character's coverage and own colour where it covers enough to tell them:
            // over yellow and blue the frames differ by (yellow - blue) times the uncovered share.
            const double uncovered =
                (overYellow.pixelColor(x, y).blueF() - overBlue.pixelColor(x, y).blueF()) /
                (yellow.b - blue.b);
            // For example, blue at 0.26 over yellow and 0.66 over blue gives (0.26 - 0.66) / (0.1
            // - 0.9) = 0.5 uncovered, so 0.5 covered. The character's own blue is then (0.66 - 0.9
            // * 0.5) / 0.5 = 0.42.
            const double covered = 1.0 - uncovered;
            // Finding the own colour divides by the coverage, which magnifies the rounding of the
            // 8-bit frames. At a quarter one step of 255 already becomes four, so thinner pixels
            // are left out.
            if (covered < 0.25) continue;
            const int index = first.RasterBits[y * first.ImageDesc.Width + x];
            EXPECT_NE(index, control.TransparentColor)
                << "an edge pixel is opaque in the GIF at " << x << ", " << y;
            const GifColorType shown = palette->Colors[index];
            const double own[3] = {
                (overBlue.pixelColor(x, y).redF() - blue.r * uncovered) / covered,
                (overBlue.pixelColor(x, y).greenF() - blue.g * uncovered) / covered,
                (overBlue.pixelColor(x, y).blueF() - blue.b * uncovered) / covered,
            };
            // The GIF's colour is compared without any blending, as its edge pixels are opaque and
            // should hold the character's own colour.
            const int gifColour[3] = {shown.Red, shown.Green, shown.Blue};
            for (int c = 0; c < 3; ++c)
                worstGif = std::max(worstGif, int(std::lround(std::abs(gifColour[c] - 255.0 * own[c]))));
            ++gifEdges;
        }
    // Both counts guard the error checks: with no edge pixels examined, worstGif would stay 0 and
    // pass without having tested anything.
    EXPECT_GT(edges, 100) << "the character has a soft edge";
    EXPECT_GT(gifEdges, 50);
    // Rounding to 8 bits in the frames accounts for a few steps. The GIF is allowed more because
    // its table holds at most 256 colours.
    EXPECT_LE(worstPng, 3) << "composited over yellow and blue, as the character drawn over them";
    EXPECT_LE(worstGif, 12) << "the GIF's edge pixels in the character's own colour";
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("export_clear_edges.png",
                                               {overYellow, overBlue, clear, overWhite}, false));
}

TEST_F(ExportWindow, CancelWhileWritingClosesAtOnceAndTheWriterStopsAfterItsFrame)
{
    openFromChooser();
    // 31 frames would last over half a second, so a movie cut short after one frame is plainly
    // told from a complete one.
    setRange(0, 30);
    choosePath("Movie", out / "cancelled.mov");
    // The writer held before its first frame until Cancel has been pressed (or the promise
    // goes with the test).
    std::promise<void> cancelled;
    // Sharing the future makes it copyable, so the lambda that holds it can be copied as well. The
    // hook uses wait and not get: if the test returns early, the promise is destroyed, wait comes
    // back without throwing, and the writer is let go before TearDown waits for it.
    exporter->beforeWriting = [pressed = cancelled.get_future().share()] { pressed.wait(); };
    QTest::mouseClick(exporter->recordBtn, Qt::LeftButton);
    // The limit is higher than in record() because this range has 31 frames to render.
    for (int i = 0; i < 400 && canvas->isRecording(); ++i) drawFrame();
    // Cancel has to meet the writer and not the rendering. With the hook holding it, the writer is
    // still at its start however slow the machine is.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return exporter->isWriting(); }));
    const QImage waiting = exporter->grab().toImage();
    QTest::mouseClick(exporter->waitController->cancelBtn, Qt::LeftButton);
    EXPECT_FALSE(exporter->isVisible()) << "the sheet closes at once";
    EXPECT_TRUE(exporter->shouldStopRecord());
    // The window is hidden while its writer still runs, so the two states have to be waited for
    // separately.
    EXPECT_TRUE(exporter->isWriting()) << "the writer still at its first frame";
    cancelled.set_value();
    exporter->beforeWriting = nullptr;
    // The movie can be opened only after the writer has finished and closed it.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !exporter->isWriting(); }));
    std::string error;
    const std::unique_ptr<movieReader> movie = movieReader::open((out / "cancelled.mov").string(), error);
    ASSERT_TRUE(movie) << "the frames written so far make a whole movie: " << error;
    // One frame lasts 1/60 s and passes; two would last 2/60 s and fail.
    EXPECT_LE(movie->getDuration(), 1.5 / 60.0) << "the frame it was at, and no more";
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("export_video_wait.png", {waiting}, false));
}

TEST_F(ExportWindow, AFailedWriteSaysWhyAndTheWindowCancelButtonClosesWithoutRecording)
{
    openFromChooser();
    setRange(0, 2);
    // The folder is removed after it was chosen: the sequence cannot be written.
    std::filesystem::create_directories(out / "gone");
    choosePath("Images", out / "gone");
    // This removes a folder only while it is empty, as it is here: choosing it has written nothing
    // into it.
    std::filesystem::remove(out / "gone");
    // Set up before Record is pressed, because the alert comes up while events are being processed
    // and has to find its answer waiting.
    auto alert = tvk::test::answerNextAlert("OK");
    QTest::mouseClick(exporter->recordBtn, Qt::LeftButton);
    // Rendering still runs to its end, since the canvas keeps its frames in a folder of its own;
    // the failure comes when they are written to the chosen one.
    for (int i = 0; i < 200 && canvas->isRecording(); ++i) drawFrame();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return alert->shown; }));
    EXPECT_EQ(alert->message, "The export failed");
    EXPECT_NE(alert->informativeText.find("Could not write"), std::string::npos) << alert->informativeText;
    EXPECT_FALSE(exporter->isVisible());

    // Opened again after the failure, which shows that a failed export leaves the window usable.
    openFromChooser();
    EXPECT_EQ(exporter->exportPNGFramesController->getPath(), QString()) << "each opening resets the paths";
    QTest::mouseClick(exporter->cancelBtn, Qt::LeftButton);
    EXPECT_FALSE(exporter->isVisible());
    EXPECT_EQ(exporter->result(), -1002);
    EXPECT_FALSE(exporter->getNotifyAware());
}

// A frame the canvas cannot keep ends the recording, and the window says why instead of
// waiting for the frames.
TEST_F(ExportWindow, AFrameTheCanvasCannotKeepEndsTheExportWithItsReason)
{
    openFromChooser();
    // 13 frames leave plenty still to render once the first has been kept.
    setRange(0, 12);
    choosePath("Images", out);
    auto alert = tvk::test::answerNextAlert("OK");
    QTest::mouseClick(exporter->recordBtn, Qt::LeftButton);
    // Stops as soon as the canvas has kept its first frame, so that the folder can be taken away
    // in the middle of the recording.
    for (int i = 0; i < 200 && canvas->isRecording() && canvas->getRecordBitmaps().empty(); ++i) drawFrame();
    ASSERT_EQ(canvas->getRecordBitmaps().size(), 1u);
    // The canvas's own folder of frames gone, and a file in its place.
    const std::filesystem::path frames = canvas->getRecordBitmaps().front().parent_path();
    std::filesystem::remove_all(frames);
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // next frame is drawn. With a plain file at that path the canvas can neither write into the
    // folder nor make it again.
    std::ofstream(frames) << "not a folder";
    for (int i = 0; i < 200 && canvas->isRecording(); ++i) drawFrame();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return alert->shown; }));
    EXPECT_EQ(alert->message, "The export failed");
    // The canvas numbers its frames from zero. One was kept before the folder went, so the second,
    // number 1, is the one that fails and is named.
    EXPECT_NE(alert->informativeText.find("raw_img_1.png"), std::string::npos) << alert->informativeText;
    EXPECT_FALSE(exporter->isVisible());
    EXPECT_EQ(exporter->getMode(), ExportVideoWindowController::kIdle);
    // The plain file is taken away again, because the path is the one the canvas uses for its
    // folder of frames.
    std::filesystem::remove(frames);
}

// Each scene into a folder of its own outside the project, its texture beside it and named
// from there; the project folder gains nothing.
TEST_F(ExportWindow, TheFbxTabWritesEveryClipActiveFirstWithoutRendering)
{
    const std::string active = tvk::engine_state::getActiveClipName();
    // The order expected in the file: the active clip, then the others as the engine lists them.
    // It is compared by index below with the scene's stacks and the importer's animations.
    std::vector<std::string> clips{active};
    for (const meshAnimClip& clip : tvk::engine_state::getAnimClips())
        if (clip.getName() != active) clips.push_back(clip.getName());
    // With one clip the order would prove nothing.
    ASSERT_GE(clips.size(), 2u);
    // Writing every clip must leave the active clip and the current frame as they were; both are
    // compared after each export.
    const int frameBefore = tvk::engine_state::getCurrentTime();
    const std::set<std::filesystem::path> projectBefore = filesUnder(folder);

    // Mirrored in x, scaled by 2; "Text format" and the embedded texture as asked.
    const auto exportScene = [&](const std::filesystem::path& path, bool text, bool embed, QImage* shot) {
        // Files from an earlier run are cleared, so the checks cannot pass on leftovers.
        std::filesystem::remove_all(path.parent_path());
        std::filesystem::create_directories(path.parent_path());
        openFromChooser();
        choosePath("FBX", path);
        auto* fbxTab = exporter->exportFbxController;
        EXPECT_EQ(fbxTab->resolutionTextField, nullptr) << "a scene has no resolution";
        // On the box itself: the row stretches each check box past its text.
        for (const auto& [box, wanted] : {std::pair{fbxTab->mirrorXCheck, true},
                                          {fbxTab->asciiBtn, text},
                                          {fbxTab->embedTextureBtn, embed}}) {
            // A box is clicked only when its state differs from the one wanted: the second export
            // may find it as the first left it, and a blind click would then turn it the wrong
            // way.
            if (box->isChecked() != wanted)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            EXPECT_EQ(box->isChecked(), wanted) << box->text().toStdString();
        }
        fbxTab->scaleText->setText("2");
        if (shot) *shot = exporter->grab().toImage();
        // record() does not fit here: it expects the window to go into its rendering mode and
        // draws frames, while a scene goes straight to the writer.
        ASSERT_TRUE(exporter->recordBtn->isEnabled());
        QTest::mouseClick(exporter->recordBtn, Qt::LeftButton);
        EXPECT_TRUE(exporter->waitController->isVisible());
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return !exporter->isVisible() && !exporter->isWriting();
        })) << exporter->waitController->textLabel->text().toStdString();
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(canvas->isRecording()) << "no frames are rendered for a scene";
        EXPECT_TRUE(exporter->getLastMessage().startsWith("Exported"))
            << exporter->getLastMessage().toStdString();
        EXPECT_EQ(tvk::engine_state::getActiveClipName(), active) << "the active clip comes back";
        EXPECT_EQ(tvk::engine_state::getCurrentTime(), frameBefore);
    };
    const std::filesystem::path binaryPath = tvk::test::scratchPath("fbx_binary") / "kid.fbx";
    const std::filesystem::path textPath = tvk::test::scratchPath("fbx_text") / "kid.fbx";
    QImage options;
    // The two exports set both switches opposite ways: binary with the character's texture, then
    // text without it.
    exportScene(binaryPath, false, true, &options);
    exportScene(textPath, true, false, nullptr);
    EXPECT_EQ(filesUnder(folder), projectBefore) << "nothing new in the project folder";

    fbx::Scene scene;
    std::string error;
    // Read here as a scene, with meshes, skins and stacks; further down the same file is read as
    // plain nodes to be compared with the text.
    ASSERT_TRUE(fbx::readScene(tvk::test::fileVector(binaryPath.string()), scene, error)) << error;
    EXPECT_EQ(scene.name, fbx::kNativeSceneName);
    std::vector<std::string> stacks;
    for (const fbx::AnimStack& stack : scene.stacks)
        stacks.push_back(stack.name);
    EXPECT_EQ(stacks, clips);
    ASSERT_EQ(scene.meshes.size(), 1u);
    // One control point for each point of the character, so the first point of both can be
    // compared: a y of 10 is stored as -20.
    EXPECT_EQ(int(scene.meshes[0].controlPoints.size()), character()->getPointCount());
    // Mirrored in y and scaled by 2.
    EXPECT_FLOAT_EQ(float(scene.meshes[0].controlPoints[0].y), -2.0f * character()->getPoints()[1]);
    EXPECT_FALSE(scene.meshes[0].skins.empty());
    // The texture beside each scene, named from its folder: a copy of the picture, or of
    // "black.png" without the texture embedded.
    ASSERT_EQ(scene.textures.size(), 3u);
    // A bare file name with no folder in it is what lets the scene and its picture be moved
    // together.
    EXPECT_EQ(scene.textures[0].fileName, "kid.fbx.png");
    bool nameChanged = false;
    // Equal checksums mean the picture was copied byte for byte and not encoded again. The flag is
    // an output the call requires; its value is not used.
    EXPECT_EQ(fileCrc32(binaryPath.string() + ".png"),
              fileCrc32(tvk::engine_state::getCharacterImagePath(nameChanged)));
    EXPECT_EQ(fileCrc32(textPath.string() + ".png"), fileCrc32(getResourcePathString("black", "png")));

    // The text file read line by line as the common text loaders read it: the values of the
    // binary file, less the top-level lines only binary files carry.
    EXPECT_EQ(tvk::test::fileBytes(textPath.string()).substr(0, 5), "; FBX");
    fbx::Document binary;
    ASSERT_TRUE(fbx::readBinary(tvk::test::fileVector(binaryPath.string()), binary, error)) << error;
    // A layout the reader refuses arrives as an exception. Caught here, it is reported with its
    // reason and the checks below still run.
    try {
        const fbxtext::reader text(tvk::test::fileBytes(textPath.string()));
        // The comparison returns a description of the difference, empty when there is none, so a
        // failure prints what differs.
        EXPECT_EQ(fbxtext::compare(binary, text.top()), "");
    } catch (const std::exception& refused) {
        ADD_FAILURE() << "the text layout: " << refused.what();
    }
    // Each texture's video clip names the picture beside its scene, there still once the two
    // have moved together.
    EXPECT_EQ(fbxtext::picturesBeside(fbxtext::nodesOf(binary), binaryPath, "kid.fbx.png"), "");
    const std::filesystem::path moved = tvk::test::scratchPath("fbx_moved") / "kid.fbx";
    // A folder cannot be renamed onto one that still has files in it. After the rename the text
    // scene exists only under the new path, which the later reads use.
    std::filesystem::remove_all(moved.parent_path());
    std::filesystem::rename(textPath.parent_path(), moved.parent_path());
    try {
        const fbxtext::reader text(tvk::test::fileBytes(moved.string()));
        EXPECT_EQ(fbxtext::picturesBeside(text.top(), moved, "kid.fbx.png"), "");
    } catch (const std::exception& refused) {
        ADD_FAILURE() << "the moved text layout: " << refused.what();
    }

    // An independent importer reads both files alike: the mesh with its texture named from
    // the scene's folder, and one animation per clip as long as the clip at 24 frames a second.
    Assimp::Importer importer, textImporter;
    // The FBX importer gives every polygon corner a vertex of its own. Joining identical ones
    // brings the number back to the character's points, which is compared below.
    const aiScene* imported = importer.ReadFile(binaryPath.string(), aiProcess_JoinIdenticalVertices);
    ASSERT_NE(imported, nullptr) << importer.GetErrorString();
    ASSERT_EQ(imported->mNumMeshes, 1u);
    EXPECT_EQ(int(imported->mMeshes[0]->mNumVertices), character()->getPointCount());
    aiString texture;
    ASSERT_EQ(imported->mMaterials[imported->mMeshes[0]->mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0,
                                                                                     &texture),
              aiReturn_SUCCESS);
    EXPECT_STREQ(texture.C_Str(), "kid.fbx.png");
    // Asserted before the loop, which uses the same index for the animations and the clip names.
    ASSERT_EQ(imported->mNumAnimations, clips.size());
    for (unsigned a = 0; a < imported->mNumAnimations; ++a) {
        const aiAnimation& animation = *imported->mAnimations[a];
        EXPECT_EQ(animation.mName.C_Str(), clips[a]);
        // The clip is found by name, since the engine's list need not start with the active clip
        // as the file does.
        for (const meshAnimClip& clip : tvk::engine_state::getAnimClips()) {
            if (clip.getName() == clips[a]) {
                // The importer gives the duration in ticks, and dividing by ticks per second makes
                // it seconds: a clip from 0 to 48 must last 2 s.
                EXPECT_NEAR(animation.mDuration / animation.mTicksPerSecond,
                            double(clip.end_time - clip.start_time) / 24.0, 1e-6)
                    << clips[a];
            }
        }
    }
    // A second importer is needed because each owns the scene it read and frees it at its next
    // read; both scenes have to stay alive for the comparison.
    const aiScene* fromText = textImporter.ReadFile(moved.string(), aiProcess_JoinIdenticalVertices);
    ASSERT_NE(fromText, nullptr) << textImporter.GetErrorString();
    ASSERT_EQ(fromText->mNumMeshes, 1u);
    const aiMesh& a = *imported->mMeshes[0];
    const aiMesh& b = *fromText->mMeshes[0];
    ASSERT_EQ(b.mNumVertices, a.mNumVertices);
    // The positions are compared exactly, so the digits in the text file must carry each
    // coordinate without loss.
    for (unsigned v = 0; v < a.mNumVertices; ++v)
        ASSERT_EQ(b.mVertices[v], a.mVertices[v]) << v;
    EXPECT_EQ(b.mNumBones, a.mNumBones);
    EXPECT_EQ(fromText->mNumAnimations, imported->mNumAnimations);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("export_video_fbx.png", {options}, false));
}
