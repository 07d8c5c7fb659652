#include "app/canvas/rig_render_view.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/gl3_component.h"
#include "render/imgui_layer.h"
#include "render/render_basic_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/basic_game_process_interface.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// A picture stretched over a rectangle of the world, centred on the origin.
class pictureEntity : public renderBasicEntity {
public:
    pictureEntity(shaderProgram* program, textureObject* texture, float width, float height)
        : renderBasicEntity(nullptr), program(program),
          texture(texture), corners{-width / 2, -height / 2, 0, width / 2, -height / 2, 0,
                                    -width / 2, height / 2,  0, width / 2, height / 2,  0}
    {
    }
    void draw() override
    {
        quad.resources = manager->resources.get();
        quad.setProgramAndTextures(program, texture, nullptr, nullptr, nullptr, true);
        quad.draw(mvpMatrix, corners, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    int getObjectType() override { return 7; }

private:
    gl3Component::drawQuad quad;
    shaderProgram* program;
    textureObject* texture;
    float corners[12];
};

// An ImGui layer that counts the frames it is drawn in.
class countingLayer : public canvasImGuiLayer {
public:
    explicit countingLayer(int& drawn) : drawn(drawn) {}
    bool hasClients() const override { return true; }
    void setDisplaySize(float w, float h) override { size = QSizeF(w, h); }
    void setMouse(float, float, bool) override {}
    void render() override { ++drawn; }
    int& drawn;
    QSizeF size;
};

// A scene object that logs its per-frame update.
class loggingObject : public basicGameProcessInterface {
public:
    explicit loggingObject(std::vector<std::string>& log) : log(log) {}
    void update() override { log.push_back("scene"); }
    std::vector<std::string>& log;
};

// The smallest rectangle holding every pixel that differs from the background colour.
QRect differingPixels(const QImage& image, QColor background)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) <=
                6)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class RigCanvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::useBuiltResources();
        tvk::engine_state::setPlaybackSpeed(0);
        window.resize(1000, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
        tvk::test::showAnimatePage(window);
        canvas = window.getRigRenderView();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getInitReady(); }));
    }
    void TearDown() override
    {
        tvk::engine_state::setPlaybackSpeed(0);
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
    }

    // Draws display ticks by hand, the timer stopped, and answers how many drew a frame.
    int drawnFramesOf(int ticks)
    {
        int drawn = 0;
        canvas->setImManager(std::make_unique<countingLayer>(drawn));
        canvas->stopDrawing();
        for (int i = 0; i < ticks; ++i)
            canvas->grabFramebuffer();
        canvas->setImManager(nullptr);
        return drawn;
    }

    MainWindowController window;
    RigRenderView* canvas = nullptr;
};

// A task appended from anywhere asks for the frame that runs it; the canvas draws nothing
// otherwise.
TEST_F(RigCanvas, ADeferredTaskAsksForAFrameAndRunsOnceAfterTheFramesOtherSteps)
{
    EXPECT_EQ(canvas->getRigMode(), 100);
    std::vector<std::string> log;
    auto* object = new loggingObject(log);
    canvas->getGame()->addGameProcessObject("ui", object);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !canvas->isFramePending(); }));

    log.clear();
    std::thread([&] { canvas->getRunTasks()->append([&] { log.push_back("task"); }); }).join();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return log.size() >= 2; }));
    EXPECT_EQ(log[0], "scene");
    EXPECT_EQ(log[1], "task");
    // Each drawn frame runs the list: three more frames would have run it again.
    const int ranBy = canvas->paintedFrames();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        canvas->update();
        return canvas->paintedFrames() >= ranBy + 3;
    }));
    EXPECT_EQ(std::count(log.begin(), log.end(), "task"), 1);
    object->markedForRemoval = true;
}

TEST_F(RigCanvas, AnInactiveCanvasDrawsNothingAndRunsNoTask)
{
    canvas->setDrawActive(false);
    bool ran = false;
    canvas->getRunTasks()->append([&] { ran = true; });
    EXPECT_EQ(drawnFramesOf(4), 0);
    EXPECT_FALSE(ran);
    canvas->setDrawActive(true);
    EXPECT_EQ(drawnFramesOf(1), 1);
    EXPECT_TRUE(ran);
}

// A clip of frames 0 to 12 played from its first frame, the clock moved by the case's seconds.
class playedClip : public rigPlaybackHost {
public:
    std::pair<int32_t, int32_t> playbackRange() const override { return {0, 12}; }
    int32_t playbackFrame() const override { return frame; }
    void playbackMoveTo(int32_t to) override { frame = std::clamp(to, 0, 12); }
    int32_t frame = 0;
};

TEST(RigPlayback, ShowsTheFrameTheClipsTimeHasReached)
{
    const struct {
        int speed;
        bool repeating;
        double seconds;
        int frame;
    } cases[] = {
        {0, false, 0.0, 0},
        {0, false, 5.5 / 60, 5},      // the frames between are dropped
        {-1, false, 5.5 / 60, 5},     // a negative speed plays as 0 does
        {2, false, 5.5 / 20, 5},      // 20 frames a second
        {0, false, 2.0, 12},          // held on the last frame
        {0, true, 14.5 / 60, 1},      // 0 .. 12 and round again to 1
        {0, true, 39.5 / 60, 0},      // three times round
    };
    for (const auto& c : cases) {
        playedClip clip;
        double now = 50.0;
        rigPlayback playback(clip);
        playback.setClock([&] { return now; });
        playback.setRepeating(c.repeating);
        playback.setPlaying(true);
        now += c.seconds;
        playback.advance(c.speed);
        EXPECT_EQ(clip.frame, c.frame) << "speed " << c.speed << ", " << c.seconds << " s";
    }

    // A frame moved meanwhile (a scrub) is where the time counts from again.
    playedClip clip;
    double now = 0.0;
    rigPlayback playback(clip);
    playback.setClock([&] { return now; });
    playback.setPlaying(true);
    now = 3.5 / 60;
    EXPECT_TRUE(playback.advance(0));
    EXPECT_EQ(clip.frame, 3);
    clip.frame = 8;
    EXPECT_FALSE(playback.advance(0));
    EXPECT_EQ(clip.frame, 8);
    now += 2.5 / 60;
    EXPECT_TRUE(playback.advance(0));
    EXPECT_EQ(clip.frame, 10);
    // Held on the last frame, each step announces it again: whoever stops playback there hears.
    now += 1.0;
    EXPECT_TRUE(playback.advance(0));
    EXPECT_EQ(clip.frame, 12);
    EXPECT_TRUE(playback.advance(0));
    EXPECT_EQ(clip.frame, 12);
}

// Notifications posted inside a frame reach observers after it, when the draw lock is free, so
// an observer taking it neither deadlocks nor runs inside the frame.
TEST_F(RigCanvas, AnObserverOfAFramesNotificationMayTakeTheDrawLock)
{
    bool heard = false, lockWasFree = false, insideFrame = true;
    int observer = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&](const tvk::Notification&) {
            heard = true;
            insideFrame = canvas->isInsideDrawnFrame();
            lockWasFree = canvas->runUnderDrawLock([] {});
        },
        MAIN_NOTIFY_FRAME_CHANGE);
    canvas->getRunTasks()->append([&] {
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_FRAME_CHANGE, canvas);
        EXPECT_FALSE(heard) << "delivered inside the frame";
        // Locked work asked for inside the frame is refused instead of deadlocking.
        EXPECT_FALSE(canvas->runUnderDrawLock([] {}));
    });
    drawnFramesOf(1);
    tvk::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_TRUE(heard);
    EXPECT_FALSE(insideFrame);
    EXPECT_TRUE(lockWasFree);
}

TEST_F(RigCanvas, AnObserverOfARecomputeNotificationMayTakeTheRecomputeLock)
{
    int observer = 0, requests = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const tvk::Notification&) { canvas->runUnderRecomputeCacheLock([&] { ++requests; }); },
        MAIN_NOTIFY_ANIM_START_PLAYING);
    canvas->runUnderRecomputeCacheLock([&] {
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_START_PLAYING, canvas);
        EXPECT_EQ(requests, 0);
    });
    tvk::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(requests, 1);
}

// Before a character exists a recompute request has nothing to bake: it is dropped.
TEST_F(RigCanvas, ARecomputeRequestedBeforeACharacterDoesNothing)
{
    ASSERT_EQ(canvas->getPoseAnimRender(), nullptr);
    int observer = 0, started = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const tvk::Notification&) { ++started; }, MAIN_NOTIFY_ANIM_START_PLAYING);
    canvas->setRecomputeCache(true);
    canvas->setRunBlockRecomputeCache(true);
    canvas->setRunSingleNonHistoryCompute(true);
    EXPECT_EQ(drawnFramesOf(2), 2);
    tvk::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(canvas->getRecomputeCache());
    EXPECT_FALSE(canvas->isRecomputing());
    EXPECT_FALSE(canvas->setRigMode(102)) << "nor does a mode change";
    EXPECT_EQ(canvas->getRigMode(), 100);
    EXPECT_TRUE(canvas->getModeCaption().empty());
}

TEST_F(RigCanvas, SelectionAndVisibilityNotificationsRaiseTheCanvasFlags)
{
    auto& centre = tvk::NotificationCenter::defaultCenter();
    for (const char* name : {MAIN_NOTIFY_BONE_SELECTION_CHANGE, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                             MAIN_NOTIFY_REGION_SELECTION_CHANGE, MAIN_NOTIFY_ANIM_VIS_CHANGE})
        centre.postNotificationName(name, nullptr);
    EXPECT_TRUE(canvas->getBoneSelectionChange());
    EXPECT_TRUE(canvas->getMotorSelectionChange());
    EXPECT_TRUE(canvas->getShouldShowSelectedRegions());
    EXPECT_TRUE(canvas->getRefreshVisible());

    // A canvas that goes away stops observing.
    const size_t observers = centre.observerCount(MAIN_NOTIFY_ANIM_VIS_CHANGE);
    {
        RigRenderView other;
        EXPECT_EQ(centre.observerCount(MAIN_NOTIFY_ANIM_VIS_CHANGE), observers + 1);
    }
    EXPECT_EQ(centre.observerCount(MAIN_NOTIFY_ANIM_VIS_CHANGE), observers);
}

TEST_F(RigCanvas, TheEngineSetHoldsItsProgramsAndTextures)
{
    textureManager* textures = canvas->getTextureManager();
    ASSERT_NE(textures, nullptr);
    EXPECT_NE(textures->findTexture("dotted-line.png"), nullptr);
    EXPECT_NE(textures->findTexture("plain"), nullptr);
    renderManager* renderer = canvas->getRenderManager();
    for (const char* name :
         {"Standard Program", "Standard Ambient Program", "Base Texture Program", "Swizzle Texture Program",
          "Luminance Texture Program", "Base Ambient Texture Program", "Standard Add Normal Program",
          "Vis Texture Program", "Particle Texture Program", "Particle Distort Program",
          "Advanced Distort Program", "Blend Texture Program"}) {
        shaderProgram* program = renderer->shaders->findProgram(name);
        ASSERT_NE(program, nullptr) << name;
        EXPECT_NE(program->programId, 0u) << name;
    }
    EXPECT_NE(canvas->getWidgetController(), nullptr);
}

// The camera starts 30 units high around the origin and keeps that height as the window's
// shape changes; the world's origin is drawn in the middle of the canvas.
TEST_F(RigCanvas, TheOriginIsInTheMiddleAndResizingKeepsTheCameraHeight)
{
    EXPECT_FLOAT_EQ(canvas->getCameraHeight(), 30.0f);
    EXPECT_NEAR(canvas->getCameraWidth(), float(canvas->width()) / float(canvas->height()) * 30.0f, 1e-3f);

    std::unique_ptr<textureObject> picture =
        loadTextureFromBundleImage("bone-arrow.png", true, true, 0, 1, 0, 1);
    ASSERT_NE(picture, nullptr);
    renderManager* renderer = canvas->getRenderManager();
    auto* shown = new pictureEntity(renderer->shaders->findProgram("Base Texture Program"), picture.get(), 10, 5);
    renderer->addEntity(shown);
    // The frame and mode read-outs stay out of the measured picture.
    canvas->showFrameInfoRender(false);
    const QImage frame = canvas->grabFramebuffer();
    ASSERT_TRUE(frame.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas.png").string())));
    const QRect drawn = differingPixels(frame, frame.pixelColor(2, 2));
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_NEAR(drawn.center().x(), frame.width() / 2.0, 3.0);
    EXPECT_NEAR(drawn.center().y(), frame.height() / 2.0, 3.0);
    // 5 of the 30 units of height, less the picture's transparent margin.
    EXPECT_LT(drawn.height(), frame.height() * 5 / 30 + 2);
    EXPECT_GT(drawn.height(), frame.height() * 5 / 30 / 2);
    shown->removeMark = true;
    renderer->removeMarkedEntities();

    const QSize before = canvas->size();
    window.resize(1400, 620);
    // The window's layouts may pass through sizes on the way; the camera follows each.
    const auto cameraFitsCanvas = [&] {
        return std::abs(canvas->getCameraWidth() - float(canvas->width()) / float(canvas->height()) * 30.0f) < 1e-3f;
    };
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->size() != before && cameraFitsCanvas(); }))
        << "camera " << canvas->getCameraWidth() << " wide over a canvas of " << canvas->width() << " by "
        << canvas->height();
    EXPECT_FLOAT_EQ(canvas->getCameraHeight(), 30.0f);
}

TEST_F(RigCanvas, AWorldPointIsFoundFromAViewPoint)
{
    canvas->setCameraPos(b2Vec2(3.0f, -2.0f));
    const b2Vec2 middle =
        canvas->getWorldPosFromScreen(b2Vec2(canvas->width() / 2.0f, canvas->height() / 2.0f));
    EXPECT_NEAR(middle.x, 3.0f, 1e-3f);
    EXPECT_NEAR(middle.y, -2.0f, 1e-3f);
    canvas->zoomCamera(2.0f);
    EXPECT_FLOAT_EQ(canvas->getCameraHeight(), 15.0f);
    canvas->moveCamera(b2Vec2(-3.0f, 2.0f));
    EXPECT_FLOAT_EQ(canvas->getCameraPos().x, 0.0f);
    EXPECT_FLOAT_EQ(canvas->getCameraPos().y, 0.0f);
}

} // namespace
