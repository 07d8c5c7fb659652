/*
 * Stores a colour as a hue, a share of white and a share of black, and lets the mouse change them
 * on a ring and a triangle. Setting a colour splits it into these three, and reading it mixes them
 * again. Drawing and hit testing use the same radii and corner positions, so a change to one must
 * be made in the other. A press chooses the ring or the triangle, and the drag stays with that
 * part until the release.
 */
#include "widgets/colorwheel.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>
#include <cmath>

namespace nanogui {

namespace {

constexpr float Pi = 3.14159265358979f;

// Maps a hue from 0 to 1 to a fully saturated colour by three clamped ramps. For 0.25, h is 1.5,
// giving red 0.5, green 1 and blue 0. Hues 0 and 1 both give red, which closes the ring.
Color hueColor(float hue)
{
    const float h = hue * 6.f;
    const float r = std::clamp(std::abs(h - 3.f) - 1.f, 0.f, 1.f);
    const float g = std::clamp(2.f - std::abs(h - 2.f), 0.f, 1.f);
    const float b = std::clamp(2.f - std::abs(h - 4.f), 0.f, 1.f);
    return Color(r, g, b, 1.f);
}

} // namespace

ColorWheel::ColorWheel(Widget* parent, const Color& color) : Widget(parent)
{
    setColor(color);
}

float ColorWheel::outerRadius() const
{
    return float(std::min(mSize.x(), mSize.y())) * 0.5f - 5.f;
}

float ColorWheel::innerRadius() const
{
    // The ring is a fifth of the half size thick: a 100 by 100 widget has radii 45 and 35.
    return outerRadius() - float(std::min(mSize.x(), mSize.y())) * 0.5f * 0.2f;
}

Color ColorWheel::color() const
{
    const Color pure = hueColor(mHue);
    // The pure hue gets what white and black leave over. Red with white 0.2 and black 0.3 keeps
    // 0.5 and becomes (0.7, 0.2, 0.2); setting that colour gives the same shares back.
    const float k = 1.f - mWhite - mBlack;
    return Color(pure.r() * k + mWhite, pure.g() * k + mWhite, pure.b() * k + mWhite, 1.f);
}

void ColorWheel::setColor(const Color& c)
{
    const float maxc = std::max({c.r(), c.g(), c.b()}), minc = std::min({c.r(), c.g(), c.b()});
    mWhite = minc;
    mBlack = 1.f - maxc;
    const float d = maxc - minc;
    if (d <= 0.f)
        return; // grey: keep the hue
    float h;
    if (maxc == c.r())
        h = std::fmod((c.g() - c.b()) / d, 6.f);
    else if (maxc == c.g())
        h = (c.b() - c.r()) / d + 2.f;
    else
        h = (c.r() - c.g()) / d + 4.f;
    h /= 6.f;
    mHue = h < 0.f ? h + 1.f : h;
}

Vector2i ColorWheel::preferredSize(NVGcontext*) const
{
    return Vector2i(100, 100);
}

void ColorWheel::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    if (!mVisible)
        return;
    const float cx = float(mPos.x()) + float(mSize.x()) * 0.5f, cy = float(mPos.y()) + float(mSize.y()) * 0.5f;
    const float r1 = innerRadius(), r0 = outerRadius();
    // About half a unit of arc at the outer edge; each sector is widened by it at both ends so
    // that no seam shows between neighbours.
    const float aeps = 0.5f / r0;

    // The shift and rotation further down would otherwise carry over to whatever is drawn next.
    nvgSave(ctx);
    for (int i = 0; i < 6; ++i) {
        const float a0 = float(i) / 6.f * Pi * 2.f - aeps;
        const float a1 = float(i + 1) / 6.f * Pi * 2.f + aeps;
        nvgBeginPath(ctx);
        nvgArc(ctx, cx, cy, r0, a0, a1, NVG_CW);
        nvgArc(ctx, cx, cy, r1, a1, a0, NVG_CCW);
        nvgClosePath(ctx);
        const float ax = cx + std::cos(a0) * (r0 + r1) * 0.5f, ay = cy + std::sin(a0) * (r0 + r1) * 0.5f;
        const float bx = cx + std::cos(a1) * (r0 + r1) * 0.5f, by = cy + std::sin(a1) * (r0 + r1) * 0.5f;
        // The gradient runs between the middles of the sector's two end edges, so each sector
        // starts in the colour where the one before it ended.
        nvgFillPaint(ctx, nvgLinearGradient(ctx, ax, ay, bx, by, hueColor(float(i) / 6.f), hueColor(float(i + 1) / 6.f)));
        nvgFill(ctx);
    }
    nvgBeginPath(ctx);
    nvgCircle(ctx, cx, cy, r0 - 0.5f);
    nvgCircle(ctx, cx, cy, r1 + 0.5f);
    nvgStrokeColor(ctx, Color(0, 64));
    nvgStrokeWidth(ctx, 1.f);
    nvgStroke(ctx);

    // Hue marker on the ring, then the triangle turned to the hue.
    nvgTranslate(ctx, cx, cy);
    nvgRotate(ctx, mHue * Pi * 2.f);
    nvgBeginPath(ctx);
    nvgRect(ctx, r1 - 1, -2, r0 - r1 + 2, 4);
    nvgStrokeColor(ctx, Color(255, 192));
    nvgStrokeWidth(ctx, 2.f);
    nvgStroke(ctx);

    const float ax = r1, ay = 0;
    const float bx = std::cos(120.f / 180.f * Pi) * r1, by = std::sin(120.f / 180.f * Pi) * r1;
    const float qx = std::cos(-120.f / 180.f * Pi) * r1, qy = std::sin(-120.f / 180.f * Pi) * r1;
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, ax, ay);
    nvgLineTo(ctx, bx, by);
    nvgLineTo(ctx, qx, qy);
    nvgClosePath(ctx);
    nvgFillPaint(ctx, nvgLinearGradient(ctx, ax, ay, bx, by, hueColor(mHue), Color(255, 255)));
    nvgFill(ctx);
    // A second fill of the same path darkens from the middle of the hue and white side towards the
    // black corner, over the blend of hue to white.
    nvgFillPaint(ctx, nvgLinearGradient(ctx, (ax + bx) * 0.5f, (ay + by) * 0.5f, qx, qy, Color(0, 0), Color(0, 255)));
    nvgFill(ctx);
    nvgStrokeColor(ctx, Color(0, 64));
    nvgStroke(ctx);

    // The shade marker at the barycentric point.
    const float k = 1.f - mWhite - mBlack;
    const float sx = ax * k + bx * mWhite + qx * mBlack, sy = ay * k + by * mWhite + qy * mBlack;
    nvgStrokeWidth(ctx, 2.f);
    nvgBeginPath(ctx);
    nvgCircle(ctx, sx, sy, 5);
    nvgStrokeColor(ctx, Color(255, 192));
    nvgStroke(ctx);
    nvgRestore(ctx);
}

ColorWheel::Region ColorWheel::pick(const Vector2i& p, Region only, bool adjust)
{
    const float x = float(p.x() - mPos.x()) - float(mSize.x()) * 0.5f;
    const float y = float(p.y() - mPos.y()) - float(mSize.y()) * 0.5f;
    const float r0 = outerRadius(), r1 = innerRadius();
    const float dist = std::sqrt(x * x + y * y);

    // The distance counts only for a fresh press. A drag that began on the ring keeps setting the
    // hue wherever the pointer goes.
    if ((only == Region::None && dist >= r1 && dist <= r0) || only == Region::Ring) {
        if (adjust) {
            const float a = std::atan2(y, x);
            // The arc tangent gives -π to π, and negative angles are moved up a turn: -π/2 becomes
            // 0.75.
            mHue = a < 0 ? a / (2.f * Pi) + 1.f : a / (2.f * Pi);
        }
        return Region::Ring;
    }

    // Into the triangle's frame (turned by the hue) and to barycentric weights.
    const float angle = -mHue * 2.f * Pi;
    const float tx = std::cos(angle) * x - std::sin(angle) * y;
    const float ty = std::sin(angle) * x + std::cos(angle) * y;
    const float ax = r1, ay = 0;
    const float bx = std::cos(120.f / 180.f * Pi) * r1, by = std::sin(120.f / 180.f * Pi) * r1;
    const float qx = std::cos(-120.f / 180.f * Pi) * r1, qy = std::sin(-120.f / 180.f * Pi) * r1;
    const float det = (by - qy) * (ax - qx) + (qx - bx) * (ay - qy);
    // The weights belong to the hue, white and black corners in that order and add up to 1; a
    // negative one means that the point lies beyond the opposite side.
    float l0 = ((by - qy) * (tx - qx) + (qx - bx) * (ty - qy)) / det;
    float l1 = ((qy - ay) * (tx - qx) + (ax - qx) * (ty - qy)) / det;
    float l2 = 1.f - l0 - l1;
    const bool inside = l0 >= 0 && l1 >= 0 && l2 >= 0;
    if (!inside && only != Region::Triangle)
        return Region::None;
    if (adjust) {
        // A drag outside the triangle is pulled back to its edge. Weights of 0.8, 0.6 and -0.4
        // become 0.8, 0.6 and 0, and dividing by 1.4 gives white 0.43 and black 0. Clamping can
        // only raise the sum above 1, so the divisor is not zero.
        l0 = std::max(l0, 0.f);
        l1 = std::max(l1, 0.f);
        l2 = std::max(l2, 0.f);
        const float sum = l0 + l1 + l2;
        mWhite = l1 / sum;
        mBlack = l2 / sum;
    }
    return Region::Triangle;
}

bool ColorWheel::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    Widget::mouseButtonEvent(p, button, down, modifiers);
    if (!mEnabled || button != 0)
        return false;
    if (!down) {
        mDragRegion = Region::None;
        return true;
    }
    // Picks the region afresh and sets the colour at once, so a plain click works without a drag.
    // A press that hits neither part is left to others.
    mDragRegion = pick(p, Region::None, true);
    if (mDragRegion != Region::None && mCallback)
        mCallback(color());
    return mDragRegion != Region::None;
}

bool ColorWheel::mouseDragEvent(const Vector2i& p, const Vector2i&, int, int)
{
    if (mDragRegion == Region::None)
        return false;
    pick(p, mDragRegion, true);
    if (mCallback)
        mCallback(color());
    return true;
}

} // namespace nanogui
