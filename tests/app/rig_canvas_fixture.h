#pragma once

// The rig canvas with a real project: the fixture project of two clips (tests/data/formats/
// project) copied to a folder of the test's own and opened in the main window as the desktop
// starts it, animating; frames are then drawn one at a time by the test.
#include "app/canvas/rig_render_view.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace tvk::test {

class rigCanvasProject : public testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::useBuiltResources();
        tvk::engine_state::setPlaybackSpeed(0);
        folder = std::filesystem::temp_directory_path() / ("tvk_rig_canvas_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::copy(projectSource(), folder, std::filesystem::copy_options::recursive);
    }
    void TearDown() override
    {
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
        tvk::engine_state::setCurrentTime(0);
        std::filesystem::remove_all(folder);
    }

    // As the desktop starts it on the folder, animating; waits for the first bake to end.
    void start()
    {
        tvk::engine_state::setProjectPath("");
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_FULL_BODY);
        ASSERT_FALSE(delegate.openFile(folder.string()));
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        canvas = window->getRigRenderView();
        // The character asks for its bake before the next frame starts it.
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return character() && !canvas->getRecomputeCache() && !canvas->isRecomputing(); }));
        // Its last progress report is queued: delivered now, not to a test's listener.
        QCoreApplication::sendPostedEvents();
        // Frames drawn one at a time from here on.
        canvas->stopDrawing();
        drawFrame();
    }

    // Its bones are much longer than its picture: the camera frames the bones.
    virtual std::filesystem::path projectSource() const { return tvk::test::dataPath("formats") / "project"; }

    renderPoseMeshEntity* character() const { return canvas->getPoseAnimRender(); }
    QImage drawFrame() { return canvas->grabFramebuffer(); }

    // Draws frames until the running bake has ended and the window has taken in its end (the
    // panels held during the bake are back).
    void drawUntilBaked()
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            drawFrame();
            return !canvas->isRecomputing() && !canvas->getRecomputeCache();
        })) << "still baking";
        tvk::test::runQueued();
    }

    // Whether step() asked the canvas for a bake: still asked for, running, or begun already,
    // since the frames a window's repaint draws (after an alert or a menu) may run it whole.
    testing::AssertionResult asksForBake(const std::function<void()>& step)
    {
        QSignalSpy began(canvas, &RigRenderView::progressIndicatorShown);
        step();
        if (tvk::test::processEventsUntil(
                [&] { return canvas->getRecomputeCache() || canvas->isRecomputing() || !began.isEmpty(); }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no bake was asked for";
    }

    // Where a world point shows in the canvas's picture.
    QPointF toScreen(glm::vec2 world) const
    {
        const b2Vec2 centre = canvas->getCameraPos();
        const float w = canvas->getCameraWidth(), h = canvas->getCameraHeight();
        const double x = (world.x - (centre.x - w / 2)) / w * canvas->width();
        const double y = (1.0 - (world.y - (centre.y - h / 2)) / h) * canvas->height();
        return QPointF(x, y);
    }


    QImage showFrame(int frame)
    {
        tvk::engine_state::setCurrentTime(frame);
        canvas->updateToTime(float(frame));
        return drawFrame();
    }

    meshBone* bone(const std::string& name) const
    {
        return character()->getRenderCompositions().front()->getBonesMap().at(name);
    }
    // Where the bone lies in the pose shown: a bake poses these bones frame after frame on its
    // own thread until it ends.
    glm::vec2 middle(const std::string& name) const
    {
        EXPECT_TRUE(tvk::test::processEventsUntil([this] { return !canvas->isRecomputing(); }));
        return 0.5f * (glm::vec2(bone(name)->getWorldStartPt()) + glm::vec2(bone(name)->getWorldEndPt()));
    }
    QPointF at(glm::vec2 world) const { return toScreen(world); }
    // The middle of a region as the character stands posed: its points skinned from the
    // caches at the frame it was last drawn at.
    glm::vec2 posedRegionMiddle(const std::string& region) const
    {
        const meshRenderRegion& r = *character()->getRenderCompositions().front()->getRegionsMap().at(region);
        glm::vec2 middle(0.0f);
        for (int p = r.getStartPtIndex(); p < r.getStartPtIndex() + r.getNumPts(); ++p)
            middle += glm::vec2(character()->getPosedPoints()[3 * p], character()->getPosedPoints()[3 * p + 1]);
        return middle / float(r.getNumPts());
    }

    // Synthetic mouse events at world points, through the window as a user sends them.

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, glm::vec2 world,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        sendAt(type, button, buttons, at(world), modifiers);
    }
    // The same at view points (from the top left).
    void sendAt(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF local,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, local, canvas->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(canvas, &event);
    }
    // A click that the canvas's immediate-mode windows see: the pointer there in one frame,
    // down in the next, up in the next.
    void clickAt(QPointF local)
    {
        sendAt(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, local);
        drawFrame();
        sendAt(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, local);
        drawFrame();
        sendAt(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, local);
        drawFrame();
    }
    void press(glm::vec2 world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, world, modifiers);
    }
    void dragTo(glm::vec2 world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, world, modifiers);
    }
    void release(glm::vec2 world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, world, modifiers);
    }
    void click(glm::vec2 world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(world, modifiers);
        release(world, modifiers);
        // Looks, motor and handles follow in the frames after.
        drawFrame();
        drawFrame();
    }
    void wheel(int angleY)
    {
        const QPointF local(canvas->width() / 2.0, canvas->height() / 2.0);
        QWheelEvent event(local, canvas->mapToGlobal(local), QPoint(), QPoint(0, angleY), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    }

    void saveShot(const QImage& image, const char* name)
    {
        ASSERT_TRUE(image.save(QString::fromStdString(tvk::test::screenshotPath(name).string())));
    }

    std::filesystem::path folder;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
    RigRenderView* canvas = nullptr;
};

// The same project with its picture scaled to its bones (tests/data/canvas/project): the body
// block over the root bone (x −11.5 … −0.5, y ±7.1), the arm block over the arm bone
// (x 0.7 … 14.3, y ±4.3), swinging about the shoulder at the origin.
class rigCanvasScaledProject : public rigCanvasProject {
protected:
    std::filesystem::path projectSource() const override { return tvk::test::dataPath("canvas") / "project"; }
};

} // namespace tvk::test
