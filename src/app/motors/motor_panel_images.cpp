/*
 * Paints the motor panels' icons with QPainter and finds them by image name. Each name maps to a
 * function that draws in a square whose middle is (32, 32), and drawnImage turns that function
 * into an icon when the name is asked for. Motor types share one parametrised drawing, badge,
 * while the panel buttons have a lambda each. A name missing from the table is passed on to
 * toolbarImage.
 */
#include "app/motors/motor_panel_images.h"

#include "app/controls/toolbar_images.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace {

using drawing = std::function<void(QPainter&)>;

// A motor type's picture: a short chain of bones and the type's initials, so that the rows of
// a sheet tell apart at a glance.
drawing badge(const QString& initials, const QColor& tint)
{
    // Initials and tint are captured by value because the lambda outlives this call: it is kept in
    // the static table and run much later.
    return [initials, tint](QPainter& p) {
        p.drawRoundedRect(QRectF(6, 6, 52, 52), 10, 10);
        // The frame above takes the painter's own pen; only the chain and the initials are tinted,
        // and restore puts pen and font back.
        p.save();
        p.setPen(QPen(tint, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(14, 50), QPointF(26, 42), QPointF(40, 46), QPointF(50, 38)}));
        QFont font = p.font();
        // Three letters need a smaller font to fit the 52-wide frame: "FFK" is set at 17 pixels,
        // "FK" at 22.
        font.setPixelSize(initials.size() > 2 ? 17 : 22);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(6, 8, 52, 30), Qt::AlignCenter, initials);
        p.restore();
    };
}

const std::map<QString, drawing>& drawings()
{
    const QColor bone(120, 190, 255), deform(255, 175, 90);
    // Built on the first call and kept, so the references and iterators into it stay valid for the
    // rest of the run. A new picture needs just one more entry, under the exact name the callers
    // pass.
    static const std::map<QString, drawing> table = {
        // Bone motor types.
        {"ui-toolbar-bendphysicsmotor.png", badge("BP", bone)},
        {"ui-toolbar-customcyclemotor.png", badge("CC", bone)},
        {"ui-toolbar-fkmotor.png", badge("FK", bone)},
        {"ui-toolbar-free-fkmotor.png", badge("FFK", bone)},
        {"ui-toolbar-ikmotor.png", badge("IK", bone)},
        {"ui-toolbar-ikrotatemotor.png", badge("IKR", bone)},
        {"ui-toolbar-leg-motor.png", badge("LEG", bone)},
        {"ui-toolbar-movebonemotor.png", badge("MB", bone)},
        {"ui-toolbar-path-bones-motor.png", badge("PB", bone)},
        {"ui-toolbar-pinropephysicsmotor.png", badge("PR", bone)},
        {"ui-toolbar-rotatecyclemotor.png", badge("RC", bone)},
        {"ui-toolbar-smoothbendphysicsmotor.png", badge("SBP", bone)},
        {"ui-toolbar-smoothikmotor.png", badge("SIK", bone)},
        {"ui-toolbar-smoothikrotatemotor.png", badge("SIR", bone)},
        // Deform motor types.
        {"ui-toolbar-deform-blink.png", badge("BL", deform)},
        {"ui-toolbar-deform-cage.png", badge("CG", deform)},
        {"ui-toolbar-deform-nodes.png", badge("CP", deform)},
        {"ui-toolbar-deform-flap.png", badge("FL", deform)},
        {"ui-toolbar-deform-grid.png", badge("GR", deform)},
        {"ui-toolbar-deform-physics.png", badge("PH", deform)},
        {"ui-toolbar-deform-poly.png", badge("PO", deform)},
        {"ui-toolbar-deform-transform.png", badge("ST", deform)},
        // Panel buttons.
        {"ui-toolbar-calculator.png",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(14, 6, 36, 52), 5, 5);
             p.drawRect(QRectF(20, 12, 24, 10));
             // Nine keys as dots, at x 22, 32 and 42 and y 32, 40 and 48, below the display and
             // inside the body, which ends at y 58.
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c)
                     p.drawPoint(QPointF(22 + 10 * c, 32 + 8 * r));
         }},
        {"ui-toolbar-question-button.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(32, 32), 24, 24);
             QFont font = p.font();
             font.setPixelSize(32);
             font.setBold(true);
             p.setFont(font);
             p.drawText(QRectF(8, 8, 48, 48), Qt::AlignCenter, "?");
         }},
        {"ui-toolbar-motor-button.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(32, 32), 18, 18);
             p.drawEllipse(QPointF(32, 32), 6, 6);
             // Eight teeth, one every 45 degrees. Moving the origin to the centre makes the
             // rotation turn about the wheel, and each tooth runs from the rim at radius 18 out to
             // 26. Save and restore around each tooth keep the moves from adding up: without them
             // the second would start from an already shifted origin.
             for (int i = 0; i < 8; ++i) {
                 p.save();
                 p.translate(32, 32);
                 p.rotate(45.0 * i);
                 p.drawLine(QPointF(0, -18), QPointF(0, -26));
                 p.restore();
             }
         }},
        {"ui-toolbar-path.png",
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(10, 50);
             path.cubicTo(20, 10, 44, 54, 54, 14);
             p.drawPath(path);
             p.drawEllipse(QPointF(10, 50), 4, 4);
             p.drawEllipse(QPointF(54, 14), 4, 4);
         }},
        {"ui-toolbar-path-edit.png",
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(10, 50);
             path.cubicTo(20, 10, 44, 54, 54, 14);
             p.drawPath(path);
             // The middle node lies on the curve: at its halfway point x is (10 + 3*20 + 3*44 +
             // 54) / 8 = 32, and y is (50 + 3*10 + 3*54 + 14) / 8 = 32. If the control points
             // change, this node must move with them.
             for (const QPointF& node : {QPointF(10, 50), QPointF(32, 32), QPointF(54, 14)})
                 p.drawRect(QRectF(node - QPointF(4, 4), QSizeF(8, 8)));
         }},
        {"ui-toolbar-force-direction.png",
         [](QPainter& p) {
             p.drawEllipse(QPointF(32, 32), 24, 24);
             // Three arrows pointing right, 10 apart. Each head reaches 5 above and below its
             // shaft, so neighbouring heads just meet, the first ending at y 27 where the second
             // begins.
             for (int y : {22, 32, 42}) {
                 p.drawLine(18, y, 44, y);
                 p.drawPolyline(QPolygonF({QPointF(38, y - 5), QPointF(45, y), QPointF(38, y + 5)}));
             }
         }},
        {"ui-toolbar-guide.png",
         [](QPainter& p) {
             // The cross runs 6 past the frame on every side, so it reads as guide lines rather
             // than as a divided box.
             p.drawRect(QRectF(10, 14, 44, 36));
             p.drawLine(32, 8, 32, 56);
             p.drawLine(4, 32, 60, 32);
         }},
        {"ui-toolbar-cinema.png",
         [](QPainter& p) {
             p.drawRect(QRectF(8, 16, 48, 32));
             // Film perforations along both edges. The last gap is 8 instead of 10, so the final
             // hole ends at 53, clear of the strip's edge at 56.
             for (int x : {12, 22, 32, 42, 50}) {
                 p.drawRect(QRectF(x, 19, 3, 3));
                 p.drawRect(QRectF(x, 42, 3, 3));
             }
             p.drawPolygon(QPolygonF({QPointF(27, 26), QPointF(39, 32), QPointF(27, 38)}));
         }},
        {"ui-toolbar-delete-button.png",
         [](QPainter& p) {
             p.drawLine(18, 18, 46, 46);
             p.drawLine(46, 18, 18, 46);
         }},
        {"ui-toolbar-next.png", [](QPainter& p) { p.drawPolyline(QPolygonF({QPointF(24, 14), QPointF(44, 32), QPointF(24, 50)})); }},
        {"ui-toolbar-prev.png", [](QPainter& p) { p.drawPolyline(QPolygonF({QPointF(40, 14), QPointF(20, 32), QPointF(40, 50)})); }},
        {"ui-toolbar-up.png", [](QPainter& p) { p.drawPolyline(QPolygonF({QPointF(14, 40), QPointF(32, 20), QPointF(50, 40)})); }},
        {"ui-toolbar-key-button.png",
         [](QPainter& p) { p.drawPolygon(QPolygonF({QPointF(32, 10), QPointF(54, 32), QPointF(32, 54), QPointF(10, 32)})); }},
        {"ui-toolbar-edit-motor.png",
         [](QPainter& p) {
             // The first point is repeated at the end because a polyline doesn't close itself.
             p.drawPolyline(QPolygonF({QPointF(14, 50), QPointF(18, 38), QPointF(44, 12), QPointF(52, 20),
                                       QPointF(26, 46), QPointF(14, 50)}));
             p.drawLine(40, 16, 48, 24);
         }},
    };
    return table;
}

} // namespace

QIcon motorPanelImage(const QString& name)
{
    // Both calls return the same static map, which is what makes comparing the iterator with end()
    // valid.
    const auto found = drawings().find(name);
    return found == drawings().end() ? toolbarImage(name) : drawnImage(found->second);
}
