// Colours, transforms, paints and the state stack.

#include "render/vg/vg_internal.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

using namespace tvk::vg;

namespace {

// Keeps the drawing state that fills, strokes and text are drawn with, and converts it for the
// back end. The setters write to ctx->state(), the top of the save stack. Paints are plain values
// built in their own space, and they are tied to the current transform when set as fill or stroke.
// For drawing, shaderPaintFor, vertexColors and blendFor turn paint, scissor and blend factors
// into shader values, packed vertex colours and GL constants. Colours stay unmultiplied until
// then, when global alpha and premultiplying are applied in one step.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The value climbs from m1 to m2 over the first sixth of the turn, holds m2 up to one half, falls
// back by two thirds and rests at m1. One wrap each way is enough, because nvgHSLA passes hues
// between -1/3 and 4/3.
float hueChannel(float h, float m1, float m2)
{
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h < 1.0f / 6.0f) return m1 + (m2 - m1) * h * 6.0f;
    if (h < 3.0f / 6.0f) return m2;
    if (h < 4.0f / 6.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
    return m1;
}

// Both ends get the same colour, so a blend between inner and outer is still flat. The zeroed
// start leaves image, radius and feather at 0.
NVGpaint solidPaint(NVGcolor color)
{
    NVGpaint p{};
    nvgTransformIdentity(p.xform);
    p.innerColor = color;
    p.outerColor = color;
    p.kind = int(PaintKind::Solid);
    return p;
}

void resetState(State& s)
{
    // Source over for premultiplied colours: the source factor is one because its alpha is already
    // multiplied in.
    s.composite = {NVG_ONE, NVG_ONE_MINUS_SRC_ALPHA, NVG_ONE, NVG_ONE_MINUS_SRC_ALPHA};
    s.shapeAntiAlias = true;
    s.fill = solidPaint(nvgRGBA(255, 255, 255, 255));
    s.stroke = solidPaint(nvgRGBA(0, 0, 0, 255));
    s.strokeWidth = 1.0f;
    s.miterLimit = 10.0f;
    s.lineJoin = NVG_MITER;
    s.lineCap = NVG_BUTT;
    s.alpha = 1.0f;
    nvgTransformIdentity(s.xform);
    std::fill(std::begin(s.scissor.xform), std::end(s.scissor.xform), 0.0f);
    // A negative extent means no scissor; shaderPaintFor and nvgIntersectScissor test for it. Zero
    // would mean a scissor that is on and empty.
    s.scissor.extent[0] = s.scissor.extent[1] = -1.0f;
    s.fontSize = 16.0f;
    s.letterSpacing = 0.0f;
    s.lineHeight = 1.0f;
    s.fontBlur = 0.0f;
    s.textAlign = NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE;
    s.fontId = 0;
}

unsigned glFactor(int factor)
{
    switch (factor) {
    case NVG_ZERO: return GL_ZERO;
    case NVG_ONE: return GL_ONE;
    case NVG_SRC_COLOR: return GL_SRC_COLOR;
    case NVG_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case NVG_DST_COLOR: return GL_DST_COLOR;
    case NVG_ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case NVG_SRC_ALPHA: return GL_SRC_ALPHA;
    case NVG_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case NVG_DST_ALPHA: return GL_DST_ALPHA;
    case NVG_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case NVG_SRC_ALPHA_SATURATE: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Alpha is scaled first, since the colour channels must be multiplied by the final alpha. For (1,
// 0.5, 0, 0.5) at alpha 0.5, a becomes 0.25 and the result is (0.25, 0.125, 0, 0.25).
NVGcolor premultiplied(NVGcolor c, float alpha)
{
    c.a *= alpha;
    c.r *= c.a;
    c.g *= c.a;
    c.b *= c.a;
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Internal helpers shared with the tessellator and the back end.

namespace tvk::vg {

// Packs with red in the lowest byte and alpha in the highest, rounding to nearest, so 0.5 gives
// 128. It does no multiplying itself; the colour must arrive premultiplied, as from vertexColors.
uint32_t packPremultiplied(const NVGcolor& c)
{
    auto byte = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.0f)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void vertexColors(const NVGpaint& paint, float alpha, uint32_t& inner, uint32_t& outer)
{
    inner = packPremultiplied(premultiplied(paint.innerColor, alpha));
    outer = packPremultiplied(premultiplied(paint.outerColor, alpha));
}

// The scissor is filled in before the early return because solid and linear paints need it too.
// When there is no scissor, those fields keep the defaults of ShaderPaint.
ShaderPaint shaderPaintFor(NVGcontext* ctx, const NVGpaint& paint, const Scissor& scissor, float alpha)
{
    ShaderPaint sp;
    if (scissor.extent[0] >= 0.0f) {
        nvgTransformInverse(sp.scissorInverse, scissor.xform);
        sp.scissorExtent[0] = scissor.extent[0];
        sp.scissorExtent[1] = scissor.extent[1];
        // One pixel of anti-aliasing along the scissor's edges, whatever its scale.
        const float* t = scissor.xform;
        sp.scissorScale[0] = std::sqrt(t[0] * t[0] + t[1] * t[1]) / ctx->fringeWidth;
        sp.scissorScale[1] = std::sqrt(t[2] * t[2] + t[3] * t[3]) / ctx->fringeWidth;
    }
    const auto kind = PaintKind(paint.kind);
    if (kind == PaintKind::Solid || kind == PaintKind::Linear)
        return sp; // vertex colours
    sp.kind = kind == PaintKind::Box ? 1 : kind == PaintKind::Radial ? 2 : 3;
    // The inverse takes a position back into the paint's own space, where extent, radius and
    // feather are measured. A paint transform with no inverse yields the identity here, as the
    // return value is not looked at.
    nvgTransformInverse(sp.inverse, paint.xform);
    sp.extent[0] = paint.extent[0];
    sp.extent[1] = paint.extent[1];
    sp.radius = paint.radius;
    sp.feather = paint.feather;
    // Global alpha is folded into both colours here. An image paint's white tint at alpha 0.5
    // becomes 0.5 in all four channels.
    const NVGcolor in = premultiplied(paint.innerColor, alpha);
    const NVGcolor out = premultiplied(paint.outerColor, alpha);
    std::copy(in.rgba, in.rgba + 4, sp.inner);
    std::copy(out.rgba, out.rgba + 4, sp.outer);
    sp.image = paint.image;
    return sp;
}

Blend blendFor(const NVGcompositeOperationState& op)
{
    return {glFactor(op.srcRGB), glFactor(op.dstRGB), glFactor(op.srcAlpha), glFactor(op.dstAlpha)};
}

} // namespace tvk::vg

// ---------------------------------------------------------------------------------------
// Colours

NVGcolor nvgRGB(unsigned char r, unsigned char g, unsigned char b) { return nvgRGBA(r, g, b, 255); }

NVGcolor nvgRGBf(float r, float g, float b) { return nvgRGBAf(r, g, b, 1.0f); }

NVGcolor nvgRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    return nvgRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

NVGcolor nvgRGBAf(float r, float g, float b, float a)
{
    NVGcolor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

NVGcolor nvgLerpRGBA(NVGcolor c0, NVGcolor c1, float u)
{
    u = clamp01(u);
    NVGcolor c;
    for (int i = 0; i < 4; ++i)
        c.rgba[i] = c0.rgba[i] * (1.0f - u) + c1.rgba[i] * u;
    return c;
}

// Replaces the alpha rather than scaling it, so the old alpha is lost.
NVGcolor nvgTransRGBA(NVGcolor c, unsigned char a)
{
    c.a = a / 255.0f;
    return c;
}

NVGcolor nvgTransRGBAf(NVGcolor c, float a)
{
    c.a = a;
    return c;
}

NVGcolor nvgHSL(float h, float s, float l) { return nvgHSLA(h, s, l, 255); }

NVGcolor nvgHSLA(float h, float s, float l, unsigned char a)
{
    // fmod keeps the sign of its input, so a hue of -0.25 needs the added turn to become 0.75.
    h = std::fmod(h, 1.0f);
    if (h < 0.0f) h += 1.0f;
    s = clamp01(s);
    l = clamp01(l);
    // m2 is the highest channel value and m1 the lowest, placed evenly around l. Full saturation
    // at l = 0.5 gives 1 and 0; zero saturation gives l for both, which is grey.
    const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
    const float m1 = 2 * l - m2;
    return nvgRGBAf(clamp01(hueChannel(h + 1.0f / 3.0f, m1, m2)), clamp01(hueChannel(h, m1, m2)),
                    clamp01(hueChannel(h - 1.0f / 3.0f, m1, m2)), a / 255.0f);
}

// ---------------------------------------------------------------------------------------
// Transforms

void nvgTransformIdentity(float* t)
{
    // Layout used by all the transform code: x' = x*t[0] + y*t[2] + t[4] and y' = x*t[1] + y*t[3]
    // + t[5].
    t[0] = 1; t[1] = 0;
    t[2] = 0; t[3] = 1;
    t[4] = 0; t[5] = 0;
}

void nvgTransformTranslate(float* t, float tx, float ty)
{
    nvgTransformIdentity(t);
    t[4] = tx;
    t[5] = ty;
}

void nvgTransformScale(float* t, float sx, float sy)
{
    nvgTransformIdentity(t);
    t[0] = sx;
    t[3] = sy;
}

void nvgTransformRotate(float* t, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    t[0] = c; t[1] = s;
    t[2] = -s; t[3] = c;
    t[4] = 0; t[5] = 0;
}

void nvgTransformSkewX(float* t, float a)
{
    nvgTransformIdentity(t);
    t[2] = std::tan(a);
}

void nvgTransformSkewY(float* t, float a)
{
    nvgTransformIdentity(t);
    t[1] = std::tan(a);
}

// Leaves in t the transform that applies t first and s second. Moving by 10 and then scaling by 2
// gives t[4] = 20. The two arrays must not be the same one, since s is still read after parts of t
// are written.
void nvgTransformMultiply(float* t, const float* s)
{
    // These three wait in locals because the lines for t[1], t[3] and t[5] still need the old
    // t[0], t[2] and t[4].
    const float r0 = t[0] * s[0] + t[1] * s[2];
    const float r2 = t[2] * s[0] + t[3] * s[2];
    const float r4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = r0;
    t[2] = r2;
    t[4] = r4;
}

// The other order: s applies first, then the old t. The current-transform calls go through here,
// so after nvgScale by 2, nvgTranslate by 10 moves things by 20.
void nvgTransformPremultiply(float* t, const float* s)
{
    float s2[6];
    std::copy(s, s + 6, s2);
    nvgTransformMultiply(s2, t);
    std::copy(s2, s2 + 6, t);
}

// Returns 0 and writes the identity when the determinant is nearly zero, as for a scale of 0 on
// one axis, so inv is usable either way. inv must not be the same array as t, which is read until
// the last line.
int nvgTransformInverse(float* inv, const float* t)
{
    const double det = double(t[0]) * t[3] - double(t[2]) * t[1];
    if (std::abs(det) < 1e-12) {
        nvgTransformIdentity(inv);
        return 0;
    }
    const double id = 1.0 / det;
    inv[0] = float(t[3] * id);
    inv[2] = float(-t[2] * id);
    inv[4] = float((double(t[2]) * t[5] - double(t[3]) * t[4]) * id);
    inv[1] = float(-t[1] * id);
    inv[3] = float(t[0] * id);
    inv[5] = float((double(t[1]) * t[4] - double(t[0]) * t[5]) * id);
    return 1;
}

void nvgTransformPoint(float* dx, float* dy, const float* t, float sx, float sy)
{
    *dx = sx * t[0] + sy * t[2] + t[4];
    *dy = sx * t[1] + sy * t[3] + t[5];
}

float nvgDegToRad(float deg) { return deg / 180.0f * kPi; }

float nvgRadToDeg(float rad) { return rad / kPi * 180.0f; }

void nvgResetTransform(NVGcontext* ctx) { nvgTransformIdentity(ctx->state().xform); }

void nvgTransform(NVGcontext* ctx, float a, float b, float c, float d, float e, float f)
{
    const float t[6] = {a, b, c, d, e, f};
    nvgTransformPremultiply(ctx->state().xform, t);
}

void nvgTranslate(NVGcontext* ctx, float x, float y)
{
    float t[6];
    nvgTransformTranslate(t, x, y);
    nvgTransformPremultiply(ctx->state().xform, t);
}

void nvgRotate(NVGcontext* ctx, float angle)
{
    float t[6];
    nvgTransformRotate(t, angle);
    nvgTransformPremultiply(ctx->state().xform, t);
}

void nvgSkewX(NVGcontext* ctx, float angle)
{
    float t[6];
    nvgTransformSkewX(t, angle);
    nvgTransformPremultiply(ctx->state().xform, t);
}

void nvgSkewY(NVGcontext* ctx, float angle)
{
    float t[6];
    nvgTransformSkewY(t, angle);
    nvgTransformPremultiply(ctx->state().xform, t);
}

void nvgScale(NVGcontext* ctx, float x, float y)
{
    float t[6];
    nvgTransformScale(t, x, y);
    nvgTransformPremultiply(ctx->state().xform, t);
}

void nvgCurrentTransform(NVGcontext* ctx, float* xform)
{
    if (xform) std::copy(ctx->state().xform, ctx->state().xform + 6, xform);
}

// ---------------------------------------------------------------------------------------
// State stack and styles

void nvgSave(NVGcontext* ctx)
{
    // Deep nesting is a caller's bug; the stack stops growing rather than running away.
    if (ctx->states.size() >= 64) return;
    ctx->states.push_back(ctx->states.back());
}

void nvgRestore(NVGcontext* ctx)
{
    // The bottom state stays, so state() has something to return after unmatched restores.
    if (ctx->states.size() > 1) ctx->states.pop_back();
}

// Resets the top state alone; the saved ones below and the depth of the stack are untouched.
void nvgReset(NVGcontext* ctx) { resetState(ctx->state()); }

void nvgShapeAntiAlias(NVGcontext* ctx, int enabled) { ctx->state().shapeAntiAlias = enabled != 0; }

void nvgStrokeWidth(NVGcontext* ctx, float width) { ctx->state().strokeWidth = width; }

void nvgMiterLimit(NVGcontext* ctx, float limit) { ctx->state().miterLimit = limit; }

void nvgLineCap(NVGcontext* ctx, int cap) { ctx->state().lineCap = cap; }

void nvgLineJoin(NVGcontext* ctx, int join) { ctx->state().lineJoin = join; }

void nvgGlobalAlpha(NVGcontext* ctx, float alpha) { ctx->state().alpha = alpha; }

void nvgStrokeColor(NVGcontext* ctx, NVGcolor color) { ctx->state().stroke = solidPaint(color); }

// The current transform is multiplied into the paint now, so later transform changes do not move
// it. Setting the same paint again under another transform places it anew.
void nvgStrokePaint(NVGcontext* ctx, NVGpaint paint)
{
    State& s = ctx->state();
    s.stroke = paint;
    nvgTransformMultiply(s.stroke.xform, s.xform);
}

void nvgFillColor(NVGcontext* ctx, NVGcolor color) { ctx->state().fill = solidPaint(color); }

void nvgFillPaint(NVGcontext* ctx, NVGpaint paint)
{
    State& s = ctx->state();
    s.fill = paint;
    nvgTransformMultiply(s.fill.xform, s.xform);
}

// The factors are those for premultiplied colours and serve colour and alpha alike. An unknown op
// falls back to source over.
void nvgGlobalCompositeOperation(NVGcontext* ctx, int op)
{
    int src = NVG_ONE, dst = NVG_ONE_MINUS_SRC_ALPHA;
    switch (op) {
    case NVG_SOURCE_OVER: break;
    case NVG_SOURCE_IN: src = NVG_DST_ALPHA; dst = NVG_ZERO; break;
    case NVG_SOURCE_OUT: src = NVG_ONE_MINUS_DST_ALPHA; dst = NVG_ZERO; break;
    case NVG_ATOP: src = NVG_DST_ALPHA; dst = NVG_ONE_MINUS_SRC_ALPHA; break;
    case NVG_DESTINATION_OVER: src = NVG_ONE_MINUS_DST_ALPHA; dst = NVG_ONE; break;
    case NVG_DESTINATION_IN: src = NVG_ZERO; dst = NVG_SRC_ALPHA; break;
    case NVG_DESTINATION_OUT: src = NVG_ZERO; dst = NVG_ONE_MINUS_SRC_ALPHA; break;
    case NVG_DESTINATION_ATOP: src = NVG_ONE_MINUS_DST_ALPHA; dst = NVG_SRC_ALPHA; break;
    case NVG_LIGHTER: src = NVG_ONE; dst = NVG_ONE; break;
    case NVG_COPY: src = NVG_ONE; dst = NVG_ZERO; break;
    case NVG_XOR: src = NVG_ONE_MINUS_DST_ALPHA; dst = NVG_ONE_MINUS_SRC_ALPHA; break;
    default: break;
    }
    nvgGlobalCompositeBlendFuncSeparate(ctx, src, dst, src, dst);
}

void nvgGlobalCompositeBlendFunc(NVGcontext* ctx, int sfactor, int dfactor)
{
    nvgGlobalCompositeBlendFuncSeparate(ctx, sfactor, dfactor, sfactor, dfactor);
}

void nvgGlobalCompositeBlendFuncSeparate(NVGcontext* ctx, int srcRGB, int dstRGB, int srcAlpha, int dstAlpha)
{
    ctx->state().composite = {srcRGB, dstRGB, srcAlpha, dstAlpha};
}

// ---------------------------------------------------------------------------------------
// Paints

NVGpaint nvgLinearGradient(NVGcontext*, float sx, float sy, float ex, float ey, NVGcolor icol, NVGcolor ocol)
{
    // The x axis of paint space runs along the gradient and the y axis at right angles with equal
    // length. From (10, 20) to (30, 20), dx is 20 and the point (1, 0) lands on (30, 20).
    NVGpaint p{};
    float dx = ex - sx, dy = ey - sy;
    if (std::hypot(dx, dy) < 1e-4f) {
        // No length: a hard step at the start point across the x axis.
        dx = 1e-4f;
        dy = 0.0f;
    }
    // Paint space: the start at the origin, the end at (1, 0).
    p.xform[0] = dx;
    p.xform[1] = dy;
    p.xform[2] = -dy;
    p.xform[3] = dx;
    p.xform[4] = sx;
    p.xform[5] = sy;
    p.innerColor = icol;
    p.outerColor = ocol;
    p.kind = int(PaintKind::Linear);
    return p;
}

NVGpaint nvgBoxGradient(NVGcontext*, float x, float y, float w, float h, float r, float f, NVGcolor icol, NVGcolor ocol)
{
    NVGpaint p{};
    // Centre plus half sizes, the same form as the scissor: x = 10 and w = 100 give a centre of 60
    // and an extent of 50.
    nvgTransformTranslate(p.xform, x + w * 0.5f, y + h * 0.5f);
    p.extent[0] = w * 0.5f;
    p.extent[1] = h * 0.5f;
    p.radius = r;
    p.feather = std::max(1.0f, f);
    p.innerColor = icol;
    p.outerColor = ocol;
    p.kind = int(PaintKind::Box);
    return p;
}

NVGpaint nvgRadialGradient(NVGcontext*, float cx, float cy, float inr, float outr, NVGcolor icol, NVGcolor ocol)
{
    NVGpaint p{};
    nvgTransformTranslate(p.xform, cx, cy);
    // The ramp runs from inr to outr; extent keeps both radii.
    p.extent[0] = inr;
    p.extent[1] = outr;
    p.radius = inr;
    // Keeps the ramp's width above zero when outr is equal to or below inr.
    p.feather = std::max(1e-4f, outr - inr);
    p.innerColor = icol;
    p.outerColor = ocol;
    p.kind = int(PaintKind::Radial);
    return p;
}

NVGpaint nvgImagePattern(NVGcontext*, float ox, float oy, float ex, float ey, float angle, int image, float alpha)
{
    NVGpaint p{};
    nvgTransformRotate(p.xform, angle);
    // Set after the rotation, which clears the offset, so the pattern turns around its own origin
    // at (ox, oy).
    p.xform[4] = ox;
    p.xform[5] = oy;
    p.extent[0] = ex;
    p.extent[1] = ey;
    p.image = image;
    p.innerColor = p.outerColor = nvgRGBAf(1, 1, 1, alpha);
    p.kind = int(PaintKind::Image);
    return p;
}

// ---------------------------------------------------------------------------------------
// Scissor

void nvgScissor(NVGcontext* ctx, float x, float y, float w, float h)
{
    State& s = ctx->state();
    // A negative size becomes zero before the centre is worked out. The extent is then 0, not
    // negative, so the scissor stays on with an empty area instead of being switched off.
    w = std::max(0.0f, w);
    h = std::max(0.0f, h);
    nvgTransformTranslate(s.scissor.xform, x + w * 0.5f, y + h * 0.5f);
    nvgTransformMultiply(s.scissor.xform, s.xform);
    s.scissor.extent[0] = w * 0.5f;
    s.scissor.extent[1] = h * 0.5f;
}

void nvgIntersectScissor(NVGcontext* ctx, float x, float y, float w, float h)
{
    State& s = ctx->state();
    if (s.scissor.extent[0] < 0) {
        nvgScissor(ctx, x, y, w, h);
        return;
    }
    // The old scissor taken into the current transform's space; the intersection of two
    // rotated rectangles is approximated by the new rectangle and the old one's bounds.
    float inv[6], rel[6];
    std::copy(s.scissor.xform, s.scissor.xform + 6, rel);
    nvgTransformInverse(inv, s.xform);
    nvgTransformMultiply(rel, inv);
    const float ex = s.scissor.extent[0], ey = s.scissor.extent[1];
    // Half sizes of the upright box around the turned rectangle. With a quarter turn, extents 50
    // and 10 become 10 and 50.
    const float tex = ex * std::abs(rel[0]) + ey * std::abs(rel[2]);
    const float tey = ex * std::abs(rel[1]) + ey * std::abs(rel[3]);
    const float ax = rel[4] - tex, ay = rel[5] - tey, aw = tex * 2, ah = tey * 2;
    // Overlap on each axis: an old range of 0 to 100 and a new one of 80 to 130 leave 80 to 100.
    // Without overlap the size clamps to 0 and everything is clipped.
    const float minx = std::max(ax, x), miny = std::max(ay, y);
    const float maxx = std::min(ax + aw, x + w), maxy = std::min(ay + ah, y + h);
    nvgScissor(ctx, minx, miny, std::max(0.0f, maxx - minx), std::max(0.0f, maxy - miny));
}

void nvgResetScissor(NVGcontext* ctx)
{
    State& s = ctx->state();
    std::fill(std::begin(s.scissor.xform), std::end(s.scissor.xform), 0.0f);
    s.scissor.extent[0] = s.scissor.extent[1] = -1.0f;
}
