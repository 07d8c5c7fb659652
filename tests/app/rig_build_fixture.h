#pragma once

// The application started with a project made from the two-bar picture and its rig-building
// page shown, with helpers that act on the rig-building canvas as a user does: synthetic Qt
// mouse, key and drop events at world points, waiting for drawn frames, and screenshots.

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "document/live_clip_fixture.h"
#include "model/mesh_grid.h"
#include "platform/qt/qt_user_defaults.h"
#include "render/render_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tvk::test {

class RigBuilding : public LiveClip {
protected:
    void SetUp() override
    {
        LiveClip::SetUp();
        useBuiltResources();
        setStartFilePath("");
        AppSideUtil::getHotKeyTable().clear();
        tvk::engine_state::setProjectPath("");
        tvk::engine_state::setCharacterFilePath("");
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getFirstTimeRun(); }));
        const std::string image = path("bars.png");
        ASSERT_TRUE(writeBarsImage(image));
        ASSERT_TRUE(window->createProjectFromPath(path("rig.tvkProj"), image));
        ASSERT_EQ(tvk::engine_state::getGlobalMeshGrid()->getGridEntities().size(), 2u);
        tvk::engine_state::setBoneEditMode(BoneRenderView::kRegionRigMode);
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_BODY_PART);
        window->focusSplitView();
        canvas = window->getBoneRenderView();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            // The canvas draws when asked; nothing else asks here.
            canvas->update();
            return canvas->getDrawnFrames() > 2;
        })) << canvas->isVisible()
            << canvas->getInitReady() << canvas->getDrawActive() << canvas->width();
    }
    void TearDown() override
    {
        tvk::setStandardUserDefaults(nullptr);
        AppSideUtil::getHotKeyTable().clear();
        AppSideUtil::getHotKeyActions().clear();
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
        LiveClip::TearDown();
    }

    // Has the canvas draw count more frames (it draws when something changed, and a frame is
    // asked for here); the deadline only stops a canvas that draws nothing from hanging the
    // test, however loaded the machine.
    void frames(int count = 2)
    {
        const int target = canvas->getDrawnFrames() + count;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            canvas->update();
            return canvas->getDrawnFrames() >= target;
        }));
    }
    // Drops the picture's two bars side by side: each is about 14.5 by 4.4, with a gap of 1.4.
    void placeBothBars()
    {
        canvas->setDelayAddMeshStringsAndPositions({regionName(0), regionName(1)}, {b2Vec2(-8, 0), b2Vec2(8, 0)});
        frames();
        ASSERT_EQ(canvas->getTriPackages()->size(), 2u);
    }
    static std::string regionName(int index)
    {
        return tvk::engine_state::getGlobalMeshGrid()->getGridEntities()[std::size_t(index)].getName();
    }
    // The view pixel (y from the top) over the world point.
    QPointF viewAt(const b2Vec2& world) const
    {
        const b2Vec2 p = canvas->getRenderManager()->worldToScreen(world, float(canvas->width()),
                                                                   float(canvas->height()));
        return QPointF(p.x, canvas->height() - p.y);
    }
    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(canvas, &event);
    }
    void press(const b2Vec2& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
    {
        held = button;
        mouse(QEvent::MouseButtonPress, viewAt(world), button, button, modifiers);
        at = viewAt(world);
    }
    // Moves the held mouse in steps of at most 8 pixels to the world point.
    void dragTo(const b2Vec2& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF target = viewAt(world);
        const int steps = std::max(1, int(std::ceil(QLineF(at, target).length() / 8.0)));
        const QPointF from = at;
        for (int i = 1; i <= steps; ++i) {
            at = from + (target - from) * (double(i) / steps);
            mouse(QEvent::MouseMove, at, Qt::NoButton, held, modifiers);
        }
    }
    void release(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonRelease, at, held, Qt::NoButton, modifiers);
    }
    void click(const b2Vec2& world, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(world, modifiers);
        release(modifiers);
        frames();
    }
    void drag(const b2Vec2& from, const b2Vec2& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(from, modifiers);
        dragTo(to, modifiers);
        release(modifiers);
        frames();
    }
    // Drops the text onto the canvas at the view pixel.
    void drop(const std::string& text, const QPointF& view)
    {
        QMimeData data;
        data.setText(QString::fromStdString(text));
        QDragEnterEvent enter(view.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(canvas)->event(&enter);
        ASSERT_TRUE(enter.isAccepted());
        // Straight to the canvas: the application hands on only the drops its drag manager runs.
        QDropEvent event(view, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(canvas)->event(&event);
        frames();
    }
    QImage grab()
    {
        frames();
        return canvas->grabFramebuffer();
    }
    static size_t undoCount()
    {
        auto& lists = tvk::engine_state::getUndoStates();
        const auto found = lists.find(tvk::engine_state::MAIN_MODE_BODY_PART);
        return found == lists.end() ? 0 : found->second.size();
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
    BoneRenderView* canvas = nullptr;
    QPointF at;
    Qt::MouseButton held = Qt::LeftButton;
};

} // namespace tvk::test
