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
#include <QProcess>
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

// The widget's area as `xwd -root` reads the screen: window by window, each group of windows
// sharing a visual and a colormap from the lowest of them. A window such a reader cannot read
// comes out black there although the screen shows it. A null picture, with the reason in why,
// when xwd cannot be run or its dump is not the 32-bit true-colour kind.
inline QImage xwdPicture(const QWidget* widget, std::string& why)
{
    QProcess xwd;
    xwd.start("xwd", {"-root", "-silent"});
    if (!xwd.waitForFinished(kWaitDeadlineMs) || xwd.exitCode() != 0) {
        why = "xwd did not run: " + xwd.errorString().toStdString();
        return {};
    }
    const QByteArray dump = xwd.readAllStandardOutput();
    const auto field = [&dump](int index) {
        const auto* at = reinterpret_cast<const unsigned char*>(dump.constData()) + 4 * index;
        return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]);
    };
    // A true-colour ZPixmap of 24 or 32 bits a pixel, least significant byte (blue) first.
    const quint32 bitsPerPixel = field(11);
    if (dump.size() < 100 || field(1) != 7 || field(2) != 2 || field(3) != 24 || field(7) != 0 ||
        (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        why = "xwd wrote no 24-bit true-colour ZPixmap of the least significant byte first";
        return {};
    }
    const int width = int(field(4)), height = int(field(5)), bytesPerLine = int(field(12));
    const int bytesPerPixel = int(bitsPerPixel / 8);
    const qsizetype pixels = qsizetype(field(0)) + qsizetype(field(19)) * 12;
    if (bytesPerLine < width * bytesPerPixel || dump.size() < pixels + qsizetype(bytesPerLine) * height) {
        why = "xwd's dump is cut short";
        return {};
    }
    QScreen* shown = widget->screen();
    const QRect area =
        QRect(widget->mapToGlobal(QPoint(0, 0)) - shown->geometry().topLeft(), widget->size()) &
        QRect(0, 0, width, height);
    QImage picture(widget->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    const auto* bytes = reinterpret_cast<const uchar*>(dump.constData() + pixels);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const uchar* p = bytes + qsizetype(y) * bytesPerLine + qsizetype(x) * bytesPerPixel;
            picture.setPixel(x - area.left(), y - area.top(), qRgb(p[2], p[1], p[0]));
        }
    return picture;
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

// The display shows the widget as it paints itself (its own grab): a window just mapped shows
// what lay under it until its first frame reaches the screen.
inline testing::AssertionResult displayCaughtUp(QWidget* widget)
{
    testing::AssertionResult same = testing::AssertionFailure();
    (void)processEventsUntil([&] {
        same = picturesMatch(displayedPicture(widget),
                             widget->grab().toImage().convertToFormat(QImage::Format_RGB32));
        return bool(same);
    });
    if (same) return same;
    return testing::AssertionFailure()
           << "the display does not show the widget as it paints itself: " << same.message();
}

// The display's pixels of the widget all of that colour, give or take two steps of a channel,
// once the display has caught up; what lies under `over` (a window above the widget) is left
// out. The pixels are saved as <build>/screenshots/<name>.display.png to be looked at.
inline testing::AssertionResult displayShowsOnly(const std::string& name, const QWidget* widget,
                                                 const QColor& colour, const QWidget* over = nullptr)
{
    QImage shown;
    int others = 0;
    (void)processEventsUntil([&] {
        shown = displayedPicture(widget);
        QRect covered;
        if (over && over->isVisible())
            covered =
                QRect(widget->mapFromGlobal(over->frameGeometry().topLeft()), over->frameGeometry().size());
        others = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (!covered.contains(x, y) && channelDifference(shown.pixel(x, y), colour.rgb()) > 2)
                    ++others;
        return others == 0;
    });
    shown.save(QString::fromStdString(screenshotPath(name + ".display.png").string()));
    if (others == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << others << " of the " << shown.width() * shown.height() << " pixels the display shows of "
           << name << " are not " << colour.name().toStdString();
}

} // namespace tvk::test
