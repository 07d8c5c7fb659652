/*
 * Hit-tests and paints the region handles from one set of proportions, which toWorld and the radii
 * scale by the current size. Both pick and draw are const and read the same tool, placement and
 * visibility, so what is shown and what can be hit follow each other. Picking measures in world
 * units, while drawing projects through the render manager and measures in pixels. Opacity
 * restarts at zero when the handles appear and rises only through stepFade, so they stay
 * transparent until that is called.
 */
#include "app/canvas/rig_build/rig_build_handles.h"

#include "render/render_manager.h"
#include "render/vg/nanovg.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kTargetAlpha = 0.8f;
// Lengths from here on are multiples of the handles' size, not world units.
constexpr float kArrowLength = 1.0f;
constexpr float kTipRadius = 0.16f;
constexpr float kBallRadius = 0.2f;
constexpr float kRingRadius = 1.4f;
constexpr float kPickBand = 0.15f;
constexpr float kGrabOffset = 0.2f;

float distanceToSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 ab = b - a;
    const float lengthSquared = b2Dot(ab, ab);
    // Clamping keeps the nearest point on the segment: for a (0,0), b (2,0) and p (3,1), t is 6/4,
    // cut to 1, so the distance is taken to b. A segment of no length uses a, avoiding a division
    // by zero.
    const float t =
        lengthSquared > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, b2Dot(p - a, ab) / lengthSquared)) : 0.0f;
    return (p - (a + t * ab)).Length();
}

} // namespace

void rigTransformHandles::setVisible(bool flag)
{
    // Only a change from hidden to shown restarts the fade; repeated calls with true leave the
    // opacity alone.
    if (flag && !visible) alpha = 0.0f;
    visible = flag;
    // Dropping the grab keeps a handle from reappearing pulled out.
    if (!flag) grabbed = kNone;
}

void rigTransformHandles::place(const b2Vec2& newPosition, float newAngle, float newSize)
{
    position = newPosition;
    angle = newAngle;
    size = newSize;
}

void rigTransformHandles::setShownValues(float x, float y)
{
    shown[0] = x;
    shown[1] = y;
}

void rigTransformHandles::stepFade()
{
    // From 0 the opacity goes to 0.24, then 0.408, nearing 0.8 without passing it.
    alpha += 0.3f * (kTargetAlpha - alpha);
}

b2Vec2 rigTransformHandles::toWorld(float x, float y) const
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Turns, scales, then shifts: with a quarter turn and size 2, (1, 0) lands 2 above the
    // position.
    return position + size * b2Vec2(c * x - s * y, s * x + c * y);
}

int rigTransformHandles::pick(const b2Vec2& point) const
{
    if (!visible) return kNone;
    const float distance = (point - position).Length();
    const bool arrows = tool == kMoveTool || tool == kScaleTool;
    // Tested before the arrows, whose 0.21 bands start at the centre and would swallow the whole
    // 0.2 ball.
    if (arrows && distance <= kBallRadius * size) return kCentre;
    if (arrows) {
        const float bandWidth = (kTipRadius + 0.05f) * size;
        // Where the two bands overlap, the y arrow wins. A band ends at most 1.21 sizes from the
        // centre, short of the ring's band, which begins at 1.25.
        if (distanceToSegment(point, position, toWorld(0.0f, kArrowLength)) <= bandWidth) return kYArrow;
        if (distanceToSegment(point, position, toWorld(kArrowLength, 0.0f)) <= bandWidth) return kXArrow;
    }
    if (std::fabs(distance - kRingRadius * size) <= kPickBand * size) return kRing;
    return kNone;
}

void rigTransformHandles::draw(NVGcontext* ctx, float viewWidth, float viewHeight,
                               const renderManager& manager) const
{
    if (!ctx || !visible || size <= 0.0f) return;
    // World to view pixels with y from the top.
    const auto screen = [&](const b2Vec2& world) {
        const b2Vec2 p = manager.worldToScreen(world, viewWidth, viewHeight);
        return b2Vec2(p.x, viewHeight - p.y);
    };
    // Pixels per handle size, not per world unit; multiplying the proportions by it makes radii
    // follow the zoom.
    const float pixelsPerUnit = (screen(position + b2Vec2(size, 0.0f)) - screen(position)).Length();
    const auto offsetFor = [&](int handle) { return grabbed == handle ? kGrabOffset : 0.0f; };
    const unsigned char a = static_cast<unsigned char>(255.0f * alpha);

    nvgBeginFrame(ctx, viewWidth, viewHeight, 1.0f);
    const b2Vec2 centre = screen(position);
    if (tool == kMoveTool || tool == kScaleTool) {
        struct arrow {
            int handle;
            float dx, dy;
            NVGcolor colour;
        };
        const arrow arrows[2] = {{kXArrow, 1.0f, 0.0f, nvgRGBA(230, 60, 60, a)},
                                 {kYArrow, 0.0f, 1.0f, nvgRGBA(60, 200, 60, a)}};
        for (const arrow& item : arrows) {
            const float reach = kArrowLength + offsetFor(item.handle);
            const b2Vec2 tip = screen(toWorld(item.dx * reach, item.dy * reach));
            nvgBeginPath(ctx);
            nvgMoveTo(ctx, centre.x, centre.y);
            nvgLineTo(ctx, tip.x, tip.y);
            nvgStrokeColor(ctx, item.colour);
            nvgStrokeWidth(ctx, grabbed == item.handle ? 4.0f : 2.5f);
            nvgStroke(ctx);
            nvgBeginPath(ctx);
            const float r = kTipRadius * pixelsPerUnit;
            // The squares stay upright on screen even when the arrows are turned.
            if (tool == kScaleTool)
                nvgRect(ctx, tip.x - r, tip.y - r, 2.0f * r, 2.0f * r);
            else
                nvgCircle(ctx, tip.x, tip.y, r);
            nvgFillColor(ctx, item.colour);
            nvgFill(ctx);
        }
        nvgBeginPath(ctx);
        nvgCircle(ctx, centre.x, centre.y, (kBallRadius + offsetFor(kCentre) * 0.5f) * pixelsPerUnit);
        nvgFillColor(ctx, nvgRGBA(240, 220, 60, a));
        nvgFill(ctx);
        // The ring turns rather than scales, so dragging it shows no numbers.
        if (tool == kScaleTool && grabbed != kNone && grabbed != kRing) {
            char text[48];
            std::snprintf(text, sizeof(text), "%+.2f %+.2f", double(shown[0]), double(shown[1]));
            nvgFontFace(ctx, "bold");
            nvgFontSize(ctx, 16.0f);
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_BOTTOM);
            nvgFillColor(ctx, nvgRGBA(255, 255, 155, a));
            nvgText(ctx, centre.x + 8.0f, centre.y - 8.0f, text, nullptr);
        }
    }
    nvgBeginPath(ctx);
    nvgCircle(ctx, centre.x, centre.y, (kRingRadius + offsetFor(kRing)) * pixelsPerUnit);
    nvgStrokeColor(ctx, nvgRGBA(80, 160, 255, a));
    nvgStrokeWidth(ctx, grabbed == kRing ? 4.0f : 2.5f);
    nvgStroke(ctx);
    nvgEndFrame(ctx);
}
