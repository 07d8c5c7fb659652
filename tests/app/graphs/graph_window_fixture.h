/*
 * Opens one tool window over a running, baked project and feeds its view mouse, wheel and key
 * events at positions in the view's own coordinates. A test calls openTool first, since it sets
 * the window and view pointers that the input helpers use. Each input helper except the raw
 * pointer sender ends by drawing, so a test reads the module's state after a frame has handled the
 * input.
 */
#pragma once

// The rig graph tools as the user meets them on the animating page of the "walk" and "run"
// project: a tool window opened from its menu item and driven with synthetic Qt events
// through its OpenGL view, one frame drawn at a time by the test.
#include "app/app_test_support.h"
#include "app/rig_canvas_fixture.h"
#include "support/event_wait.h"
#include "widgets/qv_base_process_module.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/ui/module_host_view.h"
#include "widgets/widget.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace tvk::test {

class graphWindowProject : public rigCanvasScaledProject {
protected:
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
    }
    void TearDown() override
    {
        // The pointer is still null when a test opened no tool. Hiding comes before the queue is
        // run, so work posted by the hide is delivered while the base fixture is still up.
        if (toolWindow && toolWindow->isVisible()) toolWindow->hide();
        tvk::test::runQueued();
        rigCanvasScaledProject::TearDown();
    }

    // The menu item triggered; waits until the tool's view draws its module with its widgets.
    void openTool(const char* menuItem, const char* controllerName)
    {
        QAction* item = window->getMenuItem(menuItem);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->toolTip().toStdString();
        item->trigger();
        toolWindow = delegate.getControllers().getController(controllerName);
        ASSERT_NE(toolWindow, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(toolWindow, tvk::test::kWaitDeadlineMs));
        toolView = toolWindow->findChild<moduleHostView*>();
        ASSERT_NE(toolView, nullptr);
        // The condition draws on each pass, so the wait does not depend on the view repainting by
        // itself. The module is tested before its screen is read, because it may still be null.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            toolFrame();
            return toolView->isActive() && toolView->getStartModule() && toolView->getStartModule()->screen;
        }));
        toolFrame();
    }

    QImage toolFrame() { return toolView->grabFramebuffer(); }

    // `button` is the one that changed and `buttons` those held afterwards: a left release passes
    // LeftButton and NoButton, a move passes NoButton and the held one. sendEvent returns only
    // after the view has handled the event.
    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, toolView->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(toolView, &event);
    }
    void clickAt(const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
        tvk::test::runQueued();
        toolFrame();
        toolFrame();
    }
    void clickWidget(nanogui::Widget* widget)
    {
        ASSERT_TRUE(widget->visibleRecursive());
        ASSERT_TRUE(widget->enabled());
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        clickAt(QPointF(centre.x(), centre.y()));
    }
    void dragFromTo(const QPointF& from, const QPointF& to, Qt::MouseButton button = Qt::LeftButton)
    {
        pointer(QEvent::MouseButtonPress, from, button, button);
        toolFrame();
        // A drag from (0, 0) to (100, 40) moves through (50, 20) first, with a frame drawn after
        // each step.
        pointer(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        toolFrame();
        pointer(QEvent::MouseMove, to, Qt::NoButton, button);
        toolFrame();
        pointer(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        tvk::test::runQueued();
        toolFrame();
    }
    void scroll(int notches)
    {
        const QPointF at(toolView->width() / 2.0, toolView->height() / 2.0);
        // Qt counts 120 units per wheel notch, so scroll(-5) sends -600.
        QWheelEvent event(at, toolView->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(toolView, &event);
        toolFrame();
    }
    // The box's text replaced as typed.
    void typeInto(nanogui::TextBox* box, const QString& text)
    {
        const nanogui::Vector2i at = box->absolutePosition() + nanogui::Vector2i(box->width() - 3, box->height() / 2);
        clickAt(QPointF(at.x(), at.y()));
        // Wherever the click left the caret, the Right presses take it to the end, so the
        // Backspaces clear up to 40 characters.
        for (int i = 0; i < 40; ++i) QTest::keyClick(toolView, Qt::Key_Right);
        for (int i = 0; i < 40; ++i) QTest::keyClick(toolView, Qt::Key_Backspace);
        QTest::keyClicks(toolView, text);
        toolFrame();
    }

    QWidget* toolWindow = nullptr;
    moduleHostView* toolView = nullptr;
};

} // namespace tvk::test
