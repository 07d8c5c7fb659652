// Recording through the post-process tool: the clip rendered through its filter chain (with
// motion blur when asked) into a movie FFmpeg reads back, encoded on a thread of its own while
// the tool keeps drawing; 2D lighting changing the picture where the character is and nowhere
// else; Cancel ending a recording, and stopping the writer when it comes with the last frame.

#include "postfx_fixture.h"

#include "foundation/file_util.h"
#include "platform/picture_limits.h"
#include "state/engine_state.h"
#include "support/event_wait.h"

#include <QImage>

#include <cmath>
#include <filesystem>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::PostProcessTool;

// A flat normal map: every normal straight out of the picture.
std::string writeFlatNormalMap(const std::filesystem::path& folder)
{
    QImage normal(32, 32, QImage::Format_RGBA8888);
    normal.fill(QColor(128, 128, 255, 255));
    const std::string path = (folder / "flat_normal.png").string();
    EXPECT_TRUE(normal.save(QString::fromStdString(path)));
    return path;
}

int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST_F(PostProcessTool, RecordsTheClipThroughItsFiltersWithMotionBlurIntoAMovie)
{
    openFromToolbar();
    EXPECT_FALSE(engine_state::getVideoSuperSample());
    auto* picker = pressForDialog<VideoFilterPicker>("Add");
    ASSERT_NE(picker, nullptr);
    clickWidget(buttonIn(picker, "Brightness & Contrast"));
    EXPECT_EQ(module()->filterList->items(), std::vector<std::string>{"Brightness/Contrast"});
    EXPECT_EQ(openDialog<VideoFilterPicker>(), nullptr);
    chooseOutputKind("Movie");
    EXPECT_EQ(module()->outputKind, QVVideoProcessModule::kMovie);
    saveShot(frame(), "post_process_tool.png");

    const std::string movie = (folder / "clip.mov").string();
    exportRange(2, 6, movie, "1", true);
    EXPECT_TRUE(module()->motionBlur);
    EXPECT_EQ(module()->motionBlurSamples, 3);
    ASSERT_TRUE(module()->recording);
    frame();
    auto* progress = openDialog<VideoEncodeProgress>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->label->caption(), "Preprocessed " + std::to_string(module()->recordedFrames) + " frames...");
    saveShot(frame(), "post_process_recording.png");
    drawUntilEncoded();

    // Frames 2 to 6, each of the off-screen target's output size, through to the end.
    EXPECT_EQ(module()->recordedFrames, 5);
    // The writer reports the share of frames before the last one with its done.
    EXPECT_EQ(module()->outputHelper->progress, 80);
    EXPECT_EQ(openDialog<VideoEncodeProgress>(), nullptr);
    EXPECT_TRUE(module()->outputHelper->failure.empty());
    EXPECT_TRUE(view()->getRecordBitmaps().getFiles().empty()) << "the frames are freed once encoded";
    const tvk::test::decodedMovie clip = tvk::test::decodeWithFfmpeg(movie);
    ASSERT_EQ(clip.rgba.size(), 5u);
    EXPECT_EQ(clip.width, module()->offscreen->getOutputWidth());
    EXPECT_EQ(clip.height, module()->offscreen->getOutputHeight());
    // The arm swings over the range: the first and last pictures differ.
    int changed = 0;
    for (std::size_t i = 0; i < clip.rgba.front().size(); i += 4)
        if (std::abs(int(clip.rgba.front()[i]) - int(clip.rgba.back()[i])) > 40) ++changed;
    EXPECT_GT(changed, 50);
}

TEST_F(PostProcessTool, LightingChangesThePictureWhereTheCharacterIsAndNowhereElse)
{
    openFromToolbar();
    const std::string normal = writeFlatNormalMap(folder);
    const auto recordFrame = [&](const std::string& name) {
        const std::filesystem::path out = folder / name;
        std::filesystem::create_directories(out);
        exportRange(3, 4, out.string());
        drawUntilEncoded();
        QImage picture((out / "Image_00000.png").string().c_str());
        EXPECT_FALSE(picture.isNull()) << name;
        return picture.convertToFormat(QImage::Format_RGBA8888);
    };
    const QImage unlit = recordFrame("unlit");

    auto* lighting = pressForDialog<VideoLightingDialog>("3D Lighting");
    ASSERT_NE(lighting, nullptr);
    tvk::test::answerNextFileDialog(QString::fromStdString(normal));
    clickWidget(buttonIn(lighting->normalField->parent(), "..."));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return lighting->normalField->value() == normal;
    }));
    clickSliderAt(lighting->zSlider, 0.5f);
    clickWidget(lighting->enabledBox);
    saveShot(frame(), "post_process_lighting_dialog.png");
    clickWidget(buttonIn(lighting, "Close"));
    frame();
    ASSERT_TRUE(module()->lighting()->lightingEnabled);
    EXPECT_NEAR(module()->lighting()->lightPos[2], 10.0f, 1.0f);
    EXPECT_NE(module()->lighting()->normalTexture, nullptr);
    // The maps are set by any load, a normal map alone too; the character draws normal-mapped.
    EXPECT_TRUE(module()->lighting()->fullMapsEnabled);
    EXPECT_EQ(module()->lighting()->ambientTexture, nullptr);
    EXPECT_EQ(module()->lighting()->specularTexture, nullptr);
    EXPECT_TRUE(module()->lightIcon->visible);
    saveShot(frame(), "post_process_lit.png");
    const QImage lit = recordFrame("lit");
    ASSERT_EQ(lit.size(), unlit.size());

    // The background is the canvas colour; the character is whatever differs from it.
    const glm::vec4 clear = engine_state::getGLClearColor();
    const QColor background = QColor::fromRgbF(clear.r, clear.g, clear.b);
    int character = 0, changedOnCharacter = 0, changedElsewhere = 0;
    for (int y = 0; y < unlit.height(); ++y)
        for (int x = 0; x < unlit.width(); ++x) {
            const QColor before = unlit.pixelColor(x, y), after = lit.pixelColor(x, y);
            const bool onCharacter = channelDistance(before, background) > 3;
            const bool changed = channelDistance(before, after) > 3;
            character += onCharacter;
            if (changed) (onCharacter ? changedOnCharacter : changedElsewhere)++;
        }
    ASSERT_GT(character, 500);
    EXPECT_GT(changedOnCharacter, character / 2);
    EXPECT_EQ(changedElsewhere, 0);
}

TEST_F(PostProcessTool, CancelEndsARecordingAndStopsTheWriterItStarts)
{
    openFromToolbar();
    chooseOutputKind("Movie");
    const std::string dropped = (folder / "dropped.mov").string();
    // The whole animation: long enough to be cancelled in its middle.
    const int last = engine_state::getGlobalTimeRange().second;
    ASSERT_GT(last, 8);
    exportRange(0, last, dropped);
    frame();
    frame();
    auto* progress = openDialog<VideoEncodeProgress>();
    ASSERT_NE(progress, nullptr);
    clickBetweenFrames(progress->cancelButton);
    drawUntilEncoded();
    EXPECT_EQ(module()->recordedFrames, 4) << "the frame after Cancel is the last one recorded";
    EXPECT_FALSE(fileExists(dropped)) << "a cancelled recording encodes nothing";

    // Cancel pressed before the last frame: that frame still ends the range and starts the
    // writer, which stops after its first frame.
    const std::string lastMovie = (folder / "last.mov").string();
    exportRange(0, 3, lastMovie);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return module()->recording && module()->recordTime == 3.0f && openDialog<VideoEncodeProgress>();
    }));
    clickBetweenFrames(openDialog<VideoEncodeProgress>()->cancelButton);
    drawUntilEncoded();
    EXPECT_EQ(module()->recordedFrames, 4);
    ASSERT_TRUE(fileExists(lastMovie));
    EXPECT_EQ(tvk::test::decodeWithFfmpeg(lastMovie).rgba.size(), 1u);
}

} // namespace
