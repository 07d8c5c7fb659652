#pragma once

// What the display shows of a window: the X server's own pixels of the widget's area, read
// back from the screen. QWidget::grab() paints the widget again and takes a GL view's picture
// from the view's own framebuffer, so a view whose frames never reach the screen still looks
// right there; these pixels are what the user sees.

#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "support/test_paths.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tvk::test {

// The screen's pixels under the widget, whatever window is on top there.
inline QImage displayedPicture(const QWidget* widget)
{
    QScreen* screen = widget->screen();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    return screen->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The display's pixels of the widget against the expected picture of that name (the one its
// own grab is compared with), once the display has caught up with the frames already drawn;
// cover, when given, paints over what the comparison leaves out, as it did on the grab. The
// pixels are saved as <build>/screenshots/<name>.display.png to be looked at.
inline testing::AssertionResult displayShowsExpected(const std::string& name, const QWidget* widget,
                                                     const std::function<void(QImage&)>& cover = {},
                                                     PictureTolerance tol = {})
{
    const std::filesystem::path expectedPath = dataPath("pictures") / (name + ".png");
    const QImage expected(QString::fromStdString(expectedPath.string()));
    if (expected.isNull()) return testing::AssertionFailure() << "no expected picture " << expectedPath.string();
    QImage shown;
    testing::AssertionResult same = testing::AssertionFailure();
    (void)processEventsUntil([&] {
        shown = displayedPicture(widget);
        if (cover) cover(shown);
        same = picturesMatch(shown, expected, tol);
        return bool(same);
    });
    shown.save(QString::fromStdString(screenshotPath(name + ".display.png").string()));
    if (same) return same;
    return testing::AssertionFailure() << "the display shows " << name << " unlike " << expectedPath.string() << ": "
                                       << same.message() << keepFailedPictures(name + ".display", shown, expected);
}

} // namespace tvk::test
