/*
 * Draws the toolbar's icons at run time from a table that pairs an image name with a painting
 * function. toolbarImage looks the name up and hands the function to drawnImage, which prepares a
 * transparent canvas, a light pen and no brush, runs the function and wraps the result in an icon.
 * The painting functions therefore share one coordinate space and one starting pen. The table is
 * kept between calls, while a picture is painted anew at each one.
 */
#include "app/shell/toolbar_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>

namespace {

// The side of the square canvas in pixels. The coordinates in the drawings are written for 64 and
// do not scale with it, so changing this alone would crop the pictures or leave them off centre.
constexpr int kSize = 64;

using drawing = std::function<void(QPainter&)>;

void grid(QPainter& p)
{
    // Four lines each way, at 10, 24, 38 and 52, make three by three cells of 14; the diagonals
    // below run through the corners of those cells.
    for (int i = 0; i <= 3; ++i) {
        p.drawLine(10 + i * 14, 10, 10 + i * 14, 52);
        p.drawLine(10, 10 + i * 14, 52, 10 + i * 14);
    }
    p.drawLine(10, 52, 52, 10);
    p.drawLine(10, 38, 38, 10);
    p.drawLine(24, 52, 52, 24);
}

void bone(QPainter& p)
{
    QPainterPath path;
    path.moveTo(12, 50);
    path.lineTo(22, 34);
    path.lineTo(52, 12);
    path.lineTo(30, 42);
    path.closeSubpath();
    p.drawPath(path);
    p.drawEllipse(QPointF(12, 50), 5, 5);
}

// A solid triangle pointing right (or left), for the playback pictures.
void arrowHead(QPainter& p, qreal left, qreal right, bool pointsRight)
{
    QPainterPath path;
    // The two flat corners sit on one side and the tip on the other at half height, 32. With left
    // 24, right 50 and pointsRight false, the corners are at x 50 and the tip at x 24.
    path.moveTo(pointsRight ? left : right, 14);
    path.lineTo(pointsRight ? right : left, 32);
    path.lineTo(pointsRight ? left : right, 50);
    path.closeSubpath();
    // The painter has no brush, so solid shapes take the pen's colour explicitly and stay in step
    // with the outlines.
    p.fillPath(path, p.pen().color());
}

const std::map<QString, drawing>& drawings()
{
    // Built at the first call and kept for the life of the program, so references into it stay
    // valid.
    static const std::map<QString, drawing> table = {
        {"mode-texture.png", grid},
        {"mode-rig.png", bone},
        {"mode-animate.png",
         [](QPainter& p) {
             bone(p);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock;
             // 270 * 16 is three quarters of a circle.
             p.drawArc(QRectF(30, 30, 26, 26), 0, 270 * 16);
         }},
        {"ui-toolbar-picture.png",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(8, 12, 48, 40), 4, 4);
             p.drawPolyline(QPolygonF({QPointF(12, 48), QPointF(26, 30), QPointF(36, 40), QPointF(44, 32),
                                       QPointF(52, 48)}));
             p.drawEllipse(QPointF(42, 22), 4, 4);
         }},
        {"ui-toolbar-remesh.png", grid},
        {"ui-toolbar-remesh-selection.png",
         [](QPainter& p) {
             grid(p);
             // The pen is changed after the grid is drawn and need not be restored, because each
             // picture gets its own painter.
             p.setPen(QPen(QColor(255, 200, 60), 3, Qt::DashLine));
             p.drawEllipse(QRectF(18, 18, 28, 28));
         }},
        {"ui-toolbar-cancel.png",
         [](QPainter& p) {
             p.drawEllipse(QRectF(10, 10, 44, 44));
             p.drawLine(22, 22, 42, 42);
             p.drawLine(42, 22, 22, 42);
         }},
        {"ui-toolbar-mesh-subdivide.png",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(32, 8), QPointF(56, 52), QPointF(8, 52)}));
             p.drawPolygon(QPolygonF({QPointF(20, 30), QPointF(44, 30), QPointF(32, 52)}));
         }},
        {"ui-toolbar-add-region.png",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(10, 10, 44, 44), 6, 6);
             p.drawLine(32, 20, 32, 44);
             p.drawLine(20, 32, 44, 32);
         }},
        {"ui-toolbar-export.png",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(12, 34), QPointF(12, 54), QPointF(52, 54), QPointF(52, 34)}));
             p.drawLine(32, 10, 32, 42);
             p.drawPolyline(QPolygonF({QPointF(22, 20), QPointF(32, 10), QPointF(42, 20)}));
         }},
        {"ui-toolbar-ghosting.png",
         [](QPainter& p) {
             for (int i = 0; i < 3; ++i) {
                 // The circles step right by 10 and grow more opaque: 0.35, 0.65, then 0.95.
                 p.setOpacity(0.35 + 0.3 * i);
                 p.drawEllipse(QRectF(8 + i * 10, 18, 28, 28));
             }
         }},
        {"ui-toolbar-film.png",
         [](QPainter& p) {
             p.drawRect(QRectF(8, 14, 48, 36));
             for (int i = 0; i < 5; ++i) {
                 // The holes start at x 11, 20.5, 30, 39.5 and 49; the last ends at 53, inside the
                 // frame's right edge at 56.
                 p.drawRect(QRectF(11 + i * 9.5, 17, 4, 4));
                 p.drawRect(QRectF(11 + i * 9.5, 43, 4, 4));
             }
             p.drawLine(8, 24, 56, 24);
             p.drawLine(8, 40, 56, 40);
         }},
        {"ui-toolbar-animgraph.png",
         [](QPainter& p) {
             const QPointF a(16, 16), b(48, 24), c(20, 48), d(48, 50);
             p.drawLine(a, b);
             p.drawLine(a, c);
             p.drawLine(b, d);
             p.drawLine(c, d);
             for (const QPointF& node : {a, b, c, d})
                 p.drawEllipse(node, 6, 6);
         }},
        {"ui-toolbar-motion.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(36, 12), 5, 5);
             p.drawPolyline(QPolygonF({QPointF(36, 18), QPointF(32, 34), QPointF(42, 44), QPointF(40, 56)}));
             p.drawPolyline(QPolygonF({QPointF(32, 34), QPointF(22, 44), QPointF(14, 44)}));
             p.drawPolyline(QPolygonF({QPointF(20, 26), QPointF(34, 22), QPointF(46, 30)}));
         }},
        {"ui-toolbar-play.png", [](QPainter& p) { arrowHead(p, 18, 50, true); }},
        {"ui-toolbar-stop.png", [](QPainter& p) { p.fillRect(QRectF(16, 16, 32, 32), p.pen().color()); }},
        {"ui-toolbar-forward.png",
         [](QPainter& p) {
             arrowHead(p, 14, 40, true);
             // The tip ends at 40 and the bar starts at 42, which leaves a gap of 2.
             p.fillRect(QRectF(42, 14, 6, 36), p.pen().color());
         }},
        {"ui-toolbar-backward.png",
         [](QPainter& p) {
             arrowHead(p, 24, 50, false);
             p.fillRect(QRectF(16, 14, 6, 36), p.pen().color());
         }},
        {"ui-toolbar-skip.png",
         [](QPainter& p) {
             arrowHead(p, 8, 30, true);
             arrowHead(p, 30, 52, true);
             p.fillRect(QRectF(52, 14, 5, 36), p.pen().color());
         }},
        {"ui-toolbar-backskip.png",
         [](QPainter& p) {
             // The skip picture mirrored about x 32: its heads at 8 to 30 and 30 to 52 become 34
             // to 56 and 12 to 34, and its bar at 52 to 57 becomes 7 to 12.
             arrowHead(p, 12, 34, false);
             arrowHead(p, 34, 56, false);
             p.fillRect(QRectF(7, 14, 5, 36), p.pen().color());
         }},
        {"ui-toolbar-repeat.png",
         [](QPainter& p) {
             // The arc runs from 20 to 340 degrees, leaving a gap of 40 at the right, and the
             // polyline puts an arrow head near its upper end.
             p.drawArc(QRectF(12, 14, 40, 36), 20 * 16, 320 * 16);
             p.drawPolyline(QPolygonF({QPointF(46, 10), QPointF(51, 22), QPointF(39, 23)}));
         }},
        {"ui-toolbar-clock.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(32, 32), 22, 22);
             p.drawPolyline(QPolygonF({QPointF(32, 16), QPointF(32, 32), QPointF(44, 38)}));
         }},
        {"loop-icon.png",
         [](QPainter& p) {
             p.drawArc(QRectF(12, 12, 40, 40), 30 * 16, 300 * 16);
             p.drawPolyline(QPolygonF({QPointF(44, 10), QPointF(50, 20), QPointF(39, 22)}));
         }},
    };
    return table;
}

} // namespace

QIcon toolbarImage(const QString& name)
{
    const auto found = drawings().find(name);
    return found == drawings().end() ? QIcon() : drawnImage(found->second);
}

QIcon drawnImage(const std::function<void(QPainter&)>& draw)
{
    QPixmap picture(kSize, kSize);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(225, 228, 235), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    // Painting must be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(picture);
}
