#pragma once

// Pointing at the key editor's cells as the user does: the surface point over a frame's cell
// in a curve's row, and a click there.

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/win_spline_knots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>

namespace tvk::test {

// The row of the curve; null, failing the test, when none shows it.
inline const WinSplineKnots* keyRow(const KnotEditorHolderView& keys, const std::string& curve)
{
    for (const auto& shown : keys.getEditorViews())
        if (shown->getPropertyName() == curve) return shown.get();
    ADD_FAILURE() << "no row " << curve;
    return nullptr;
}

// The surface point (y down) over the cell of the frame in the curve's row; dx moves it along
// the cell, from -0.5 (its left edge) to 0.5 (its right edge).
inline QPointF keyCellPoint(const KnotEditorHolderView& keys, const std::string& curve, int frame, float dx = 0.0f)
{
    const WinSplineKnots* shown = keyRow(keys, curve);
    if (!shown) return {};
    for (const WinSplineKnots::frameCell& cell : shown->getCells())
        if (cell.frame == frame) {
            const float x = cell.x + shown->getScrollOffset() + (0.5f + dx) * shown->getCellWidth();
            const float y = shown->originY + keys.getVertScrollDisplace() + 0.5f * shown->getHeight();
            return QPointF(x, float(keys.gl_view->height()) - y);
        }
    ADD_FAILURE() << "no cell " << frame;
    return {};
}

// The rows scrolled with the wheel, a notch at a time as the user turns it, until the curve's
// row lies wholly between the ruler and the surface's bottom edge.
inline testing::AssertionResult keyRowScrolledIntoView(const KnotEditorHolderView& keys, const std::string& curve)
{
    const WinSplineKnots* shown = keyRow(keys, curve);
    if (!shown) return testing::AssertionFailure() << "no row " << curve;
    const float rulerHeight = 20.0f;
    for (int notch = 0; notch < 100; ++notch) {
        const float bottom = float(keys.gl_view->height()) - (shown->originY + keys.getVertScrollDisplace());
        const float top = bottom - shown->getHeight();
        if (top >= rulerHeight - 0.5f && bottom <= float(keys.gl_view->height()) + 0.5f)
            return testing::AssertionSuccess();
        // Up (away from the user) scrolls towards the top of the stack.
        const QPoint at = keys.gl_view->rect().center();
        QWheelEvent wheel(at, keys.gl_view->mapToGlobal(at), QPoint(), QPoint(0, top < rulerHeight ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(keys.gl_view, &wheel);
    }
    return testing::AssertionFailure() << "the wheel never brought the row " << curve << " into view";
}

inline void keySurfaceMouse(const KnotEditorHolderView& keys, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* surface = keys.gl_view;
    QMouseEvent event(type, at, surface->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(surface, &event);
}

} // namespace tvk::test
