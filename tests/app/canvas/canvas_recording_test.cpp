// The rig canvas's recordings: a handle drag recorded in mode 110 and replayed as keys, and
// clip frames rendered off screen and written as PNG images, compared with the canvas's own.
#include "app/app_test_support.h"
#include "app/canvas/frame_recording.h"
#include "app/canvas/rig_render_view.h"
#include "app/rig_canvas_fixture.h"
#include "model/mesh_cache_managers.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "support/report_capture.h"

#include <QSignalSpy>
#include <QStatusBar>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

namespace engine_state = tvk::engine_state;

namespace {

// Point i lands on the start frame plus i times the speed, rounded to a whole frame, and the list
// ends before the first frame past the end.
TEST(TransformReplay, KeysLandOnRoundedFramesAndStopPastTheRange)
{
    struct Case {
        int32_t start;
        size_t points;
        float speed;
        int32_t end;
        std::vector<int32_t> frames;
    };
    // Half frames round up: from 10 at speed 0.5 the five points fall at 10, 10.5, 11, 11.5 and
    // 12, giving 10, 11, 11, 12, 12, so two points may share a frame. From 15 at speed 2 the
    // fourth point would be frame 21, past 20, so the rest are dropped. A range of one frame still
    // keeps its first point, and no points give no frames.
    const Case cases[] = {
        {10, 5, 0.5f, 100, {10, 11, 11, 12, 12}},
        {15, 6, 2.0f, 20, {15, 17, 19}},
        {4, 3, 1.0f, 4, {4}},
        {0, 0, 1.0f, 12, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppSideUtil::transformReplayFrames(c.start, c.points, c.speed, c.end), c.frames)
            << "from " << c.start << " at speed " << c.speed;
}

TEST(FrameRecordSize, TheLongerSideGetsTheSizeAndAFixedBoxIsSquare)
{
    // The shorter side follows the box's proportions: 512 * 50 / 100 = 256.
    const AppSideUtil::recordSize wide = AppSideUtil::computeRecordSize(512, 100.0f, 50.0f);
    EXPECT_EQ(wide.width, 512);
    EXPECT_EQ(wide.height, 256);
    // Here the height is the longer side: 100 * 30 / 70 is about 42.86, which becomes 43.
    const AppSideUtil::recordSize tall = AppSideUtil::computeRecordSize(100, 30.0f, 70.0f);
    EXPECT_EQ(tall.width, 43) << "rounded up";
    EXPECT_EQ(tall.height, 100);

    b2Vec2 low(0.0f, 0.0f), high(100.0f, 50.0f);
    // The box is changed in place. The shorter side grows about its own centre: y 0 to 50 has its
    // centre at 25, so a height of 100 runs from -25 to 75 while x stays as it was.
    AppSideUtil::squareRecordBox(low, high);
    EXPECT_EQ(low, b2Vec2(0.0f, -25.0f));
    EXPECT_EQ(high, b2Vec2(100.0f, 75.0f));
    const AppSideUtil::recordSize square = AppSideUtil::computeRecordSize(512, high.x - low.x, high.y - low.y);
    EXPECT_EQ(square.width, 512);
    EXPECT_EQ(square.height, 512);
}

TEST(FrameRecordPixels, RowsComeUprightAndMirroredTurnsLeftToRight)
{
    // Two by two, bottom row first: 1 2 / 3 4 read from the bottom.
    const uint8_t bottomUp[] = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
    // The source starts with the bottom row and an image file with the top one, so the rows swap:
    // 3 4 comes first, then 1 2. Mirroring then reverses each row to 4 3 and 2 1.
    const std::vector<uint8_t> upright = AppSideUtil::orientRecordedPixels(bottomUp, 2, 2, false);
    const std::vector<uint8_t> mirrored = AppSideUtil::orientRecordedPixels(bottomUp, 2, 2, true);
    // Each pixel has four bytes and only its first one differs here, so indexes 0, 4, 8 and 12
    // identify the pixels.
    EXPECT_EQ((std::vector<uint8_t>{upright[0], upright[4], upright[8], upright[12]}), (std::vector<uint8_t>{3, 4, 1, 2}));
    EXPECT_EQ((std::vector<uint8_t>{mirrored[0], mirrored[4], mirrored[8], mirrored[12]}),
              (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(TempRecordBitmaps, ImagesGoToAPrivateFolderOfTheirOwnAndWriteErrorsAreReported)
{
    const uint8_t red[] = {255, 0, 0, 255};
    // Two objects live at once so that a shared folder would show up as equal paths or mixed
    // files.
    AppSideUtil::tempRecordBitmaps first, second;
    std::string error;
    ASSERT_TRUE(first.add(red, 1, 1, error)) << error;
    ASSERT_TRUE(first.add(red, 1, 1, error)) << error;
    ASSERT_TRUE(second.add(red, 1, 1, error)) << error;
    EXPECT_NE(first.getFolder(), second.getFolder());
    EXPECT_EQ(first.getFolder().parent_path(), std::filesystem::temp_directory_path());
    struct stat info {};
    ASSERT_EQ(::stat(first.getFolder().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must give access to the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(first.getFiles().size(), 2u);
    // Numbering starts at 0, so the second image of a folder is number 1.
    EXPECT_EQ(first.getFiles()[1].filename(), "raw_img_1.png");
    // The file is decoded again, which proves that a readable image with the right channel order
    // reached the disk.
    const QImage written(QString::fromStdString(first.getFiles()[0].string()));
    EXPECT_EQ(written.pixel(0, 0), qRgba(255, 0, 0, 255));

    // The folder gone and a file in its place: the next image cannot be written.
    const std::filesystem::path folder = second.getFolder();
    std::filesystem::remove_all(folder);
    // A plain file at the folder's path makes any write below it fail, whatever rights the test
    // runs with.
    std::ofstream(folder) << "not a folder";
    EXPECT_FALSE(second.add(red, 1, 1, error));
    EXPECT_NE(error.find("raw_img_1.png"), std::string::npos) << error;
    // The image that failed is not listed, so the list names only files that were written.
    EXPECT_EQ(second.getFiles().size(), 1u);
    std::filesystem::remove(folder);

    // The path is copied first, because it is needed after removeAll has cleared the object.
    const std::filesystem::path kept = first.getFolder();
    first.removeAll();
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(first.getFiles().empty());
}

// Adds to the scaled rig project a count of the "export rendered" notifications, which tells a
// recording that ran to its end from one that was stopped or failed, and helpers that read keys,
// baked angles and the images on disk.
class CanvasRecording : public tvk::test::rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        // The callback captures this fixture, so the registration must not outlive it. TearDown
        // removes it under the same key.
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this](const tvk::Notification&) { ++renderedPosts; }, MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED);
    }
    void TearDown() override
    {
        // Removed before the base class takes the project down, so nothing posted on the way
        // reaches the counter.
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        rigCanvasScaledProject::TearDown();
    }

    bezierPathSplineInterpolator* swayAngle() const
    {
        // The project must hold a motor named "sway". It is looked up again on each call, so
        // callers do not keep a pointer from before an undo or redo. The result is null if the
        // "angle" curve is of another type.
        meshBonesMotor* sway = engine_state::getGlobalBonesMotorManager()->findMotorByName("sway");
        return dynamic_cast<bezierPathSplineInterpolator*>(sway->getInterpolator("angle"));
    }
    float bakedAngle(const std::string& name, float frame) const
    {
        // The angle comes from the baked bone cache, not from the live bone, so a caller must let
        // the bake finish after changing keys. It is in degrees from the x axis, between -180 and
        // 180: a bone pointing straight up gives 90.
        const auto [s, e] = character()->getBoneCacheManager()->interpolateBoneAtTime(name, frame);
        return std::atan2(e.y - s.y, e.x - s.x) * 180.0f / float(M_PI);
    }
    // Frames drawn until the recording has ended (and the frame after it has cleaned up).
    void recordToTheEnd()
    {
        // The limit turns a recording that never ends into a failed check instead of a hang. A
        // failed ASSERT returns from this helper only, not from the test that called it.
        for (int i = 0; i < 200 && canvas->isRecording(); ++i)
            drawFrame();
        ASSERT_FALSE(canvas->isRecording());
        drawFrame();
    }
    std::vector<QImage> recordedImages() const
    {
        std::vector<QImage> images;
        // Each image is decoded into memory here, so it stays usable after the next recording has
        // deleted the files.
        for (const std::filesystem::path& file : canvas->getRecordBitmaps())
            images.emplace_back(QString::fromStdString(file.string()));
        return images;
    }

    int renderedPosts = 0;
};

// Follows one recording through its whole life: the menu starts it, a drag collects points, the
// frame after the release turns them into keys, and undo and redo treat them as one step.
TEST_F(CanvasRecording, AHandleDragRecordedInTheRecordModeReplaysAsKeysOnSuccessiveFrames)
{
    start();
    showFrame(2);
    drawFrame();
    click(middle("root"));
    ASSERT_TRUE(canvas->canTransformRecord()) << "the root's FK motor is selected";
    // Taken before the recording starts, so that the later count shows exactly what the recording
    // pushed.
    const size_t undos = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();

    // Started from the Animate menu at the speed typed.
    auto prompt = tvk::test::answerNextAlert("OK", "1");
    window->getMenuItem("animateMouseRecord")->trigger();
    ASSERT_TRUE(prompt->shown);
    EXPECT_EQ(prompt->message, "Enter Record speed (0.1 - 10, Smaller is faster):");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(canvas->getRigMode(), rigModes::kBoneRecord);
    EXPECT_EQ(canvas->getModeCaption(), "Bone Record Mode");
    EXPECT_FALSE(window->getAllowMenus()) << "the menus are locked while recording";

    // The tip's centre handle swept from 0 to 90 degrees about the joint, in four drags.
    const glm::vec2 joint = bone("root")->getWorldStartPt(), tip = bone("root")->getWorldEndPt();
    // Keeping the handle at the bone's own length from the joint makes the drag a pure rotation,
    // so only the angle has to be compared later.
    const float length = glm::length(tip - joint);
    press(tip);
    ASSERT_EQ(canvas->getTransformSubmode(), 3);
    std::vector<float> angles;
    for (int step = 1; step <= 4; ++step) {
        // The steps are 22.5, 45, 67.5 and 90 degrees.
        const float a = 90.0f * float(step) / 4.0f;
        angles.push_back(a);
        dragTo(joint + length * glm::vec2(std::cos(glm::radians(a)), std::sin(glm::radians(a))));
        drawFrame();
    }
    release(joint + glm::vec2(0.0f, length));
    // One point for each drag step: the press before them and the release after them add none.
    EXPECT_EQ(canvas->getRecordedTransformPoints().size(), 4u);

    // The next frame replays the points at frames 2, 3, 4 and 5, then the bones mode is back.
    drawFrame();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(canvas->getRigMode(), rigModes::kBones);
    EXPECT_EQ(canvas->getModeCaption(), "Bone Mode");
    EXPECT_TRUE(window->getAllowMenus());
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), undos + 1) << "one undo step a recording";
    // The new keys reach the bone cache only with the next bake, and bakedAngle reads that cache.
    drawUntilBaked();
    for (int i = 0; i < 4; ++i) {
        // At speed 1 point i lands on frame 2 + i, the frame shown when the recording started
        // being the first.
        EXPECT_TRUE(swayAngle()->hasKeyAtTime(float(2 + i))) << "frame " << 2 + i;
        EXPECT_NEAR(bakedAngle("root", float(2 + i)), angles[size_t(i)], 2.0f) << "frame " << 2 + i;
    }
    // Between the recorded frames the earlier animation goes on.
    EXPECT_TRUE(swayAngle()->hasKeyAtTime(12.0f));
    // The status bar says what the recording keyed.
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Recorded the drag as keys of \"sway\" from frame 2 to 5.");

    // Undone from the Edit menu, the status bar says so once the bake that follows is done.
    window->getMenuItem("undoMenuItem")->trigger();
    // The undo is waited for, not assumed to be done when trigger returns. The motor may be
    // missing while the state is being replaced, hence the null check.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !swayAngle() || !swayAngle()->hasKeyAtTime(3.0f); }));
    drawUntilBaked();
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Undid the last change on the Animate page"))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(swayAngle()->hasKeyAtTime(3.0f));
    window->getMenuItem("redoMenuItem")->trigger();
    // For the redo a missing motor means not ready yet, so here the null check goes the other way.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return swayAngle() && swayAngle()->hasKeyAtTime(3.0f); }));
    drawUntilBaked();

    // The whole swing in view: the body turns about the root's joint at (−12, 0).
    canvas->frameCameraOn(b2Vec2(-30.0f, -8.0f), b2Vec2(20.0f, 28.0f));
    showFrame(3);
    drawFrame();
    saveShot(drawFrame(), "canvas_transform_replayed.png");
}

// Covers the ways into a recording: refused without a suitable motor, cancelled at the prompt, and
// accepted with the typed speed brought into range.
TEST_F(CanvasRecording, TheMenuTakesASpeedWithinItsRangeAndNeedsAnFKOrIKMotor)
{
    start();
    QAction* record = window->getMenuItem("animateMouseRecord");
    auto refusal = tvk::test::answerNextAlert("OK");
    record->trigger();
    ASSERT_TRUE(refusal->shown) << "no motor selected";
    EXPECT_EQ(canvas->getRigMode(), rigModes::kBones);

    // A bake still running holds the pick back.
    drawUntilBaked();
    click(middle("root"));
    ASSERT_TRUE(canvas->canTransformRecord()) << "the root's FK motor is selected";
    auto cancelled = tvk::test::answerNextAlert("Cancel", "5");
    record->trigger();
    ASSERT_TRUE(cancelled->shown);
    EXPECT_EQ(canvas->getRigMode(), rigModes::kBones);
    // The 5 typed before Cancel is discarded and the speed stays at 1.
    EXPECT_EQ(canvas->getTransformRecordSpeed(), 1.0f);

    // Values outside 0.1 to 10 go to the nearer limit, so 0 and -3 give 0.1 and 50 gives 10.
    // Blanks around a number are ignored, and text that is no number ends at the lower limit.
    const struct {
        const char* typed;
        float speed;
    } cases[] = {{"0", 0.1f}, {"50", 10.0f}, {" 2.5 ", 2.5f}, {"fast", 0.1f}, {"-3", 0.1f}};
    for (const auto& c : cases) {
        // An answer serves one alert only, so each case sets up its own.
        auto prompt = tvk::test::answerNextAlert("OK", c.typed);
        record->trigger();
        ASSERT_TRUE(prompt->shown) << c.typed;
        EXPECT_EQ(canvas->getTransformRecordSpeed(), c.speed) << c.typed;
        EXPECT_EQ(canvas->getRigMode(), rigModes::kBoneRecord) << c.typed;
        // An empty recording ends in the bones mode again.
        click(middle("root"));
        drawFrame();
        QCoreApplication::sendPostedEvents();
        // An ASSERT, because the next case can start only from the bones mode.
        ASSERT_EQ(canvas->getRigMode(), rigModes::kBones) << c.typed;
        drawUntilBaked();
        EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
                  "Recorded nothing: drag a handle of the selected motor while recording.")
            << c.typed;
        // The motor must still be selected, or the next trigger would be refused instead of asking
        // for a speed.
        ASSERT_TRUE(canvas->canTransformRecord()) << c.typed;
    }
}

TEST_F(CanvasRecording, ClipFramesMatchTheCanvasesOwnAndMirrorLeftToRight)
{
    start();
    // The canvas's own frames without the editing decoration, as the recording draws them.
    ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
    drawFrame();
    // With the canvas's longer side as the size, the recording gets the canvas's exact dimensions
    // and can be compared pixel by pixel.
    const int size = std::max(canvas->width(), canvas->height());

    canvas->startRecord(size, 0, 10, 2.5f, false, false, false);
    EXPECT_EQ(canvas->getRecordWidth(), canvas->width());
    EXPECT_EQ(canvas->getRecordHeight(), canvas->height());
    recordToTheEnd();
    EXPECT_EQ(renderedPosts, 1);
    const std::vector<QImage> upright = recordedImages();
    // The last frame is included: 10 / 2.5 = 4 steps make five images. The loop below indexes a
    // table of five, so the count must hold.
    ASSERT_EQ(upright.size(), 5u) << "frames 0, 2.5, 5, 7.5 and 10";

    // The canvas shows its frame over its background colour made opaque; the frames keep the
    // background's opacity, with straight alpha.
    const glm::vec4 background = engine_state::getGLClearColor();
    const float frames[] = {0.0f, 2.5f, 5.0f, 7.5f, 10.0f};
    for (size_t i = 0; i < upright.size(); ++i) {
        canvas->updateToTime(frames[i]);
        const QImage own = drawFrame().convertToFormat(QImage::Format_RGBA8888);
        const QImage recorded = upright[i].convertToFormat(QImage::Format_RGBA8888);
        // The pixel loop reads both images with one set of coordinates, which needs equal sizes.
        ASSERT_EQ(recorded.size(), own.size());
        // Composited over that colour, alike but for the edges supersampling softens.
        int differing = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) {
                const QColor a = own.pixelColor(x, y), b = recorded.pixelColor(x, y);
                const float alpha = b.alphaF();
                // Straight alpha blending: a recorded pixel with alpha 0 shows the background
                // alone, one with alpha 1 its own colour, and one with alpha 0.25 a quarter of its
                // colour and three quarters of the background.
                const float shown[3] = {b.redF() * alpha + background.r * (1.0f - alpha),
                                        b.greenF() * alpha + background.g * (1.0f - alpha),
                                        b.blueF() * alpha + background.b * (1.0f - alpha)};
                // The three channel differences are added on a 0 to 255 scale, so a pixel counts
                // once their sum passes 24, for example 9 in each channel.
                if (255.0f * (std::abs(a.redF() - shown[0]) + std::abs(a.greenF() - shown[1]) +
                              std::abs(a.blueF() - shown[2])) >
                    24.0f)
                    ++differing;
            }
        // Fewer than one pixel in a hundred may differ, which leaves room for edges but not for a
        // shifted or missing shape.
        EXPECT_LT(differing, own.width() * own.height() / 100) << "frame " << frames[i];
        if (i == 2) saveShot(recorded, "canvas_recorded_frame.png");
    }
    // A copy of the paths, as the canvas replaces its own list with the next recording.
    const std::vector<std::filesystem::path> first = canvas->getRecordBitmaps();

    canvas->startRecord(size, 0, 10, 2.5f, false, true, false);
    for (const std::filesystem::path& file : first)
        EXPECT_FALSE(std::filesystem::exists(file)) << "a new recording frees the last one's images";
    recordToTheEnd();
    const std::vector<QImage> mirrored = recordedImages();
    ASSERT_EQ(mirrored.size(), upright.size());
    // Exact equality is possible because both recordings draw the same frames. The upright images
    // are still in memory although their files are gone.
    for (size_t i = 0; i < upright.size(); ++i)
        EXPECT_EQ(mirrored[i], upright[i].mirrored(true, false)) << "frame " << frames[i];
    canvas->freeRecordBitmaps();
}

// Checks the square box around the character, the early stop, and that world positions map through
// that box onto the recorded pixels.
TEST_F(CanvasRecording, AFocusedRecordingFramesTheCharacterOverTheFramesAndEndsEarlyOnStop)
{
    start();
    canvas->startRecord(256, 0, 12, 1.0f, true, false, true);
    EXPECT_EQ(canvas->getRecordWidth(), 256);
    EXPECT_EQ(canvas->getRecordHeight(), 256);
    const auto [low, high] = canvas->getRecordBox();
    // The box is square, which is why both sides of the image come out at 256.
    EXPECT_NEAR(high.x - low.x, high.y - low.y, 1e-3f);
    // The whole picture at rest lies inside the box: x −11.5 … 14.3.
    EXPECT_LE(low.x, -11.4f);
    EXPECT_GE(high.x, 14.3f);
    EXPECT_FALSE(canvas->getBoneRendersShown());

    drawFrame();
    drawFrame();
    drawFrame();
    canvas->stopRecord();
    drawFrame();
    // Three drawn frames gave three images, and the frame drawn after the stop added none.
    EXPECT_EQ(canvas->getRecordBitmaps().size(), 3u);
    EXPECT_EQ(renderedPosts, 0) << "stopped before the end";
    EXPECT_TRUE(canvas->getBoneRendersShown()) << "the bones mode's decoration is back";
    const QImage image = recordedImages()[0];
    saveShot(image, "canvas_recorded_focus.png");

    // Frame 0's leftmost coloured column on the canvas, in world units, lands where the box
    // puts it in the recorded image.
    const auto leftmost = [](const QImage& picture) {
        const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
        int left = picture.width();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < left; ++x)
                if (picture.pixelColor(x, y) != background) left = x;
        return left;
    };
    ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
    // Only the character: the text read-outs off.
    canvas->showFrameInfoRender(false);
    // Frame 0 again, to match the first recorded image.
    const QImage own = showFrame(0);
    // Pixel column to world x: with a camera centred at 0 and 40 units wide, column 100 of 400 is
    // -20 + 0.25 * 40 = -10.
    const float worldLeft = canvas->getCameraPos().x - 0.5f * canvas->getCameraWidth() +
                            float(leftmost(own)) / float(own.width()) * canvas->getCameraWidth();
    // World x to recorded column: in a box from -12 to 14, the position -10 falls at 2 / 26 * 256,
    // about column 20. Two pixels of slack cover the rounding to whole columns in both pictures.
    EXPECT_NEAR(float(leftmost(image)), (worldLeft - low.x) / (high.x - low.x) * 256.0f, 2.0f);
}

TEST_F(CanvasRecording, AFrameThatCannotBeWrittenEndsTheRecordingWithItsReason)
{
    start();
    // The spy is connected before the recording starts, so no early signal is missed.
    QSignalSpy failed(canvas, &RigRenderView::recordFailed);
    canvas->startRecord(128, 0, 12, 1.0f, true, false, false);
    drawFrame();
    ASSERT_EQ(canvas->getRecordBitmaps().size(), 1u);
    // The private folder gone and a file in its place.
    const std::filesystem::path folder = canvas->getRecordBitmaps().front().parent_path();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    // Capturing starts right before the frame that fails, so the printed text is that frame's.
    tvk::test::captureReports();
    drawFrame();
    const std::string printed = tvk::test::takeReports();
    EXPECT_FALSE(canvas->isRecording());
    // An ASSERT, since the lines below read the first signal's argument.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_NE(failed.front().front().toString().indexOf("raw_img_1.png"), -1);
    EXPECT_NE(printed.find("raw_img_1.png"), std::string::npos);
    // The signal and the canvas's stored error carry the same text, so either can be shown to the
    // user.
    EXPECT_EQ(canvas->getRecordError(), failed.front().front().toString().toStdString());
    EXPECT_EQ(renderedPosts, 0) << "an export of missing frames is not announced";
    drawFrame();
    EXPECT_TRUE(canvas->getBoneRendersShown()) << "the decoration is back";
    // The plain file put in the folder's place is the test's own, so the test removes it.
    std::filesystem::remove(folder);
}

} // namespace
