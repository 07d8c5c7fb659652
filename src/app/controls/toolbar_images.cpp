/*
 * Draws the toolbar pictures in code and makes buttons that carry them. A table maps picture
 * names, which look like file names but are only keys, to functions that paint with a given
 * painter. toolbarImage looks a name up and hands the function to drawnImage, which prepares a
 * transparent square, a light round-ended pen and no brush, runs the function and wraps the result
 * as an icon. The drawing functions rely on that preparation: outlines use the pen as they find
 * it, and solid shapes take their fill from the pen's colour.
 */
#include "app/controls/toolbar_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <functional>
#include <map>

namespace {

// Side of the square canvas in pixels. The coordinates in the drawing functions are written for 64
// and do not scale with this value.
constexpr int kSize = 64;

using drawing = std::function<void(QPainter&)>;

void grid(QPainter& p)
{
    // Four lines each way, at 10, 24, 38 and 52, enclose three by three cells.
    for (int i = 0; i <= 3; ++i) {
        p.drawLine(10 + i * 14, 10, 10 + i * 14, 52);
        p.drawLine(10, 10 + i * 14, 52, 10 + i * 14);
    }
    // The long diagonal splits three cells and the two shorter ones two each, so seven of the nine
    // cells become triangle pairs; the upper left and lower right cells stay whole.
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
    // The base stands at one end and the tip at the other, halfway between 14 and 50; swapping
    // left and right in the three points turns the triangle round.
    path.moveTo(pointsRight ? left : right, 14);
    path.lineTo(pointsRight ? right : left, 32);
    path.lineTo(pointsRight ? left : right, 50);
    path.closeSubpath();
    // With no brush set, a plain drawPath would leave only an outline, so the fill colour is taken
    // from the pen.
    p.fillPath(path, p.pen().color());
}

// A magnifying glass with a plus (or a minus), for the zoom slider's ends.
void magnifier(QPainter& p, bool plus)
{
    p.drawEllipse(QPointF(26, 26), 16, 16);
    // The circle's edge crosses the diagonal at about 37.3 (26 + 16 * 0.707), so the handle starts
    // right at the rim.
    p.drawLine(38, 38, 54, 54);
    p.drawLine(18, 26, 34, 26);
    if (plus) p.drawLine(26, 18, 26, 34);
}

const std::map<QString, drawing>& drawings()
{
    // Built on the first call and kept from then on. It holds functions, not pixmaps, so nothing
    // is painted until a picture is asked for.
    static const std::map<QString, drawing> table = {
        {"mode-texture.png", grid},
        {"mode-rig.png", bone},
        {"mode-animate.png",
         [](QPainter& p) {
             bone(p);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
             // This arc runs over the top and the left to six o'clock, leaving the lower right
             // quarter open.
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
             // The pen changes only after the grid is drawn, so the grid keeps the usual colour.
             // Nothing needs restoring, since drawnImage makes a new painter for each picture.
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
             // The corners are the midpoints of the outer triangle's sides, which cuts it into
             // four.
             p.drawPolygon(QPolygonF({QPointF(20, 30), QPointF(44, 30), QPointF(32, 52)}));
         }},
        {"ui-toolbar-mesh-grow.png",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(32, 22), QPointF(42, 40), QPointF(22, 40)}));
             p.drawPolygon(QPolygonF({QPointF(32, 6), QPointF(58, 54), QPointF(6, 54)}));
         }},
        {"ui-toolbar-sculpt.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(24, 40), 14, 14);
             p.drawLine(34, 30, 54, 10);
         }},
        {"ui-toolbar-remesh-local.png",
         [](QPainter& p) {
             p.drawRect(QRectF(8, 8, 48, 48));
             p.drawLine(20, 44, 44, 20);
             p.drawLine(20, 20, 44, 20);
             p.drawLine(20, 20, 20, 44);
             p.drawLine(44, 20, 44, 44);
             p.drawLine(20, 44, 44, 44);
         }},
        {"ui-toolbar-pen.png",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(14, 50), QPointF(18, 38), QPointF(46, 10), QPointF(54, 18),
                                      QPointF(26, 46)}));
             p.drawLine(40, 16, 48, 24);
         }},
        {"mesh_merge.png",
         [](QPainter& p) {
             p.drawRect(QRectF(8, 12, 22, 22));
             p.drawRect(QRectF(34, 30, 22, 22));
             // The elbow leaves the middle of the first square's right side (30, 23) and enters
             // the middle of the second one's top (45, 30).
             p.drawLine(30, 23, 45, 23);
             p.drawLine(45, 23, 45, 30);
         }},
        {"mesh_new.png",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(26, 10), QPointF(46, 46), QPointF(6, 46)}));
             p.drawLine(50, 8, 50, 28);
             p.drawLine(40, 18, 60, 18);
         }},
        {"mesh_remove.png",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(26, 10), QPointF(46, 46), QPointF(6, 46)}));
             // The same triangle and bar as in mesh_new.png, without the upright stroke, so the
             // two read as minus and plus.
             p.drawLine(40, 18, 60, 18);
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
                 // Opacity rises 0.35, 0.65, 0.95 while the circles step 10 to the right, so the
                 // rightmost is the strongest.
                 p.setOpacity(0.35 + 0.3 * i);
                 p.drawEllipse(QRectF(8 + i * 10, 18, 28, 28));
             }
         }},
        {"ui-toolbar-film.png",
         [](QPainter& p) {
             p.drawRect(QRectF(8, 14, 48, 36));
             for (int i = 0; i < 5; ++i) {
                 // The holes start at 11, 20.5, 30, 39.5 and 49; the last ends at 53, inside the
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
             // The edges run from centre to centre and stay visible inside the rings, which are
             // drawn without a fill.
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
             // This leg and the body's line above share the point (32, 34), which joins them at
             // the hip.
             p.drawPolyline(QPolygonF({QPointF(32, 34), QPointF(22, 44), QPointF(14, 44)}));
             p.drawPolyline(QPolygonF({QPointF(20, 26), QPointF(34, 22), QPointF(46, 30)}));
         }},
        {"ui-toolbar-play.png", [](QPainter& p) { arrowHead(p, 18, 50, true); }},
        {"ui-toolbar-stop.png", [](QPainter& p) { p.fillRect(QRectF(16, 16, 32, 32), p.pen().color()); }},
        {"ui-toolbar-forward.png",
         [](QPainter& p) {
             arrowHead(p, 14, 40, true);
             p.fillRect(QRectF(42, 14, 6, 36), p.pen().color());
         }},
        {"ui-toolbar-backward.png",
         [](QPainter& p) {
             // The mirror image of the forward picture about x = 32: its span of 14 to 48 becomes
             // 16 to 50.
             arrowHead(p, 24, 50, false);
             p.fillRect(QRectF(16, 14, 6, 36), p.pen().color());
         }},
        {"ui-toolbar-skip.png",
         [](QPainter& p) {
             arrowHead(p, 8, 30, true);
             // The second triangle starts at 30, where the first one's tip ends, and the bar at 52
             // touches the second tip.
             arrowHead(p, 30, 52, true);
             p.fillRect(QRectF(52, 14, 5, 36), p.pen().color());
         }},
        {"ui-toolbar-backskip.png",
         [](QPainter& p) {
             // Mirrors the skip picture about x = 32, so a change to one needs the matching change
             // in the other: the bar's 52 to 57 becomes 7 to 12.
             arrowHead(p, 12, 34, false);
             arrowHead(p, 34, 56, false);
             p.fillRect(QRectF(7, 14, 5, 36), p.pen().color());
         }},
        {"ui-toolbar-repeat.png",
         [](QPainter& p) {
             // From 20 degrees through 320 the arc ends at 340, leaving a gap of 40 degrees at the
             // right; the arrowhead's corner sits just above the arc's start.
             p.drawArc(QRectF(12, 14, 40, 36), 20 * 16, 320 * 16);
             p.drawPolyline(QPolygonF({QPointF(46, 10), QPointF(51, 22), QPointF(39, 23)}));
         }},
        {"ui-toolbar-clock.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(32, 32), 22, 22);
             p.drawPolyline(QPolygonF({QPointF(32, 16), QPointF(32, 32), QPointF(44, 38)}));
         }},
        // The key editor's toolbar.
        {"ui-toolbar-remove.png",
         [](QPainter& p) {
             for (int y : {16, 30, 44})
                 p.drawLine(10, y, 36, y);
             // The ring's left edge is at 36, exactly where the three lines end.
             p.drawEllipse(QPointF(46, 40), 10, 10);
             p.drawLine(40, 40, 52, 40);
         }},
        {"ui-toolbar-copy-button.png",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(10, 10, 28, 34), 4, 4);
             p.drawRoundedRect(QRectF(24, 20, 28, 34), 4, 4);
         }},
        {"ui-toolbar-cut-button.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(20, 46), 8, 8);
             p.drawEllipse(QPointF(44, 46), 8, 8);
             p.drawLine(24, 39, 44, 10);
             p.drawLine(40, 39, 20, 10);
         }},
        {"ui-toolbar-paste-button.png",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(14, 12, 36, 44), 4, 4);
             p.drawRect(QRectF(24, 8, 16, 8));
             p.drawLine(22, 30, 42, 30);
             p.drawLine(22, 40, 42, 40);
         }},
        {"ui-toolbar-shift-button.png",
         [](QPainter& p) {
             p.drawLine(10, 32, 54, 32);
             p.drawPolyline(QPolygonF({QPointF(44, 22), QPointF(54, 32), QPointF(44, 42)}));
             p.drawEllipse(QPointF(20, 32), 5, 5);
         }},
        {"ui-toolbar-retime-button.png",
         [](QPainter& p) {
             p.drawLine(10, 14, 10, 50);
             p.drawLine(54, 14, 54, 50);
             p.drawLine(18, 32, 46, 32);
             p.drawPolyline(QPolygonF({QPointF(26, 24), QPointF(18, 32), QPointF(26, 40)}));
             p.drawPolyline(QPolygonF({QPointF(38, 24), QPointF(46, 32), QPointF(38, 40)}));
         }},
        {"ui-toolbar-focus.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(32, 32), 16, 16);
             p.drawLine(32, 8, 32, 22);
             p.drawLine(32, 42, 32, 56);
             p.drawLine(8, 32, 22, 32);
             p.drawLine(42, 32, 56, 32);
         }},
        {"ui-toolbar-breakdown.png",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(32, 16), QPointF(46, 32), QPointF(32, 48), QPointF(18, 32)}));
             p.drawLine(32, 6, 32, 12);
             p.drawLine(32, 52, 32, 58);
         }},
        {"ui-toolbar-magnify-up.png", [](QPainter& p) { magnifier(p, true); }},
        {"ui-toolbar-magnify-down.png", [](QPainter& p) { magnifier(p, false); }},
        {"loop-icon.png",
         [](QPainter& p) {
             // The gap here is 60 degrees, from 330 round to 30, with the arrowhead's corner again
             // close to the arc's start.
             p.drawArc(QRectF(12, 12, 40, 40), 30 * 16, 300 * 16);
             p.drawPolyline(QPolygonF({QPointF(44, 10), QPointF(50, 20), QPointF(39, 22)}));
         }},
    };
    return table;
}

} // namespace

QIcon toolbarImage(const QString& name)
{
    // The name must match a key exactly, case included; an unknown one gives a null icon rather
    // than an error. Nothing is cached, so each call paints the picture anew.
    const auto found = drawings().find(name);
    return found == drawings().end() ? QIcon() : drawnImage(found->second);
}

QIcon drawnImage(const std::function<void(QPainter&)>& draw)
{
    QPixmap picture(kSize, kSize);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn; what stays
    // untouched lets the button show through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(225, 228, 235), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Rectangles, ellipses and polygons therefore come out as outlines, and overlapping shapes do
    // not hide each other.
    painter.setBrush(Qt::NoBrush);
    // The function must not be empty, as calling an empty std::function throws.
    draw(painter);
    // Painting has to be over before the pixmap is handed to the icon.
    painter.end();
    return QIcon(picture);
}

QToolButton* makeImageButton(QWidget* parent, const QString& title, const QString& image, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    // For a name without a drawing the button is still made, showing only its title and tip.
    button->setIcon(toolbarImage(image));
    // Half of kSize, so the 3 pixel pen shows about 1.5 wide, and the picture still has enough
    // pixels for a display with a device pixel ratio of 2.
    button->setIconSize(QSize(32, 32));
    // With an empty title only the picture is shown, and no room is kept for text beside it.
    button->setToolButtonStyle(title.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setToolTip(tip);
    return button;
}
