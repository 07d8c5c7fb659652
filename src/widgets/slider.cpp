/*
 * Converts pointer positions to values and draws the track and knob. Presses, drags and releases
 * go through valueAt, store mValue and then call the callbacks. valueAt and draw compute the knob
 * radius and margins separately, so a change to one must be made in the other or the knob drifts
 * from the pointer.
 */
#include "widgets/slider.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

Slider::Slider(Widget* parent) : Widget(parent), mHighlightColor(255, 80, 80, 70) {}

Vector2i Slider::preferredSize(NVGcontext*) const
{
    return Vector2i(70, 16);
}

float Slider::valueAt(const Vector2i& p) const
{
    // Height 16 gives a radius of 6, so with the shadow 9 points are kept free on each side and a
    // width of 70 leaves 52 to travel.
    const float kr = float(int(float(mSize.y()) * 0.4f)), kshadow = 3;
    const float startX = kr + kshadow + float(mPos.x()) - 1;
    const float widthX = float(mSize.x()) - 2 * (kr + kshadow);
    // With the slider at x 0, startX is 8, so a point at 34 gives 26/52, the middle of the range.
    // Without room to travel the range's start is used.
    const float t = widthX > 0 ? (float(p.x()) - startX) / widthX : 0.f;
    // std::clamp needs the range in ascending order.
    return std::clamp(t * (mRange.second - mRange.first) + mRange.first, mRange.first, mRange.second);
}

bool Slider::mouseDragEvent(const Vector2i& p, const Vector2i&, int, int)
{
    if (!mEnabled)
        return false;
    mValue = valueAt(p);
    if (mCallback)
        mCallback(mValue);
    return true;
}

bool Slider::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    // Runs even when the slider is disabled; its answer is not used.
    Widget::mouseButtonEvent(p, button, down, modifiers);
    if (!mEnabled)
        return false;
    // A release sets the value again from its own position, so the final callback hears the latest
    // one.
    mValue = valueAt(p);
    if (mCallback)
        mCallback(mValue);
    if (mFinalCallback && !down)
        mFinalCallback(mValue);
    return true;
}

void Slider::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    const Theme& t = *mTheme;
    const Vector2f center = mPos.cast<float>() + mSize.cast<float>() * 0.5f;
    const float kr = float(int(float(mSize.y()) * 0.4f)), kshadow = 3;
    const float startX = kr + kshadow + float(mPos.x());
    const float widthX = float(mSize.x()) - 2 * (kr + kshadow);
    const float span = mRange.second - mRange.first;
    // An empty range puts the knob at the start instead of dividing by zero.
    const float t01 = span != 0.f ? (mValue - mRange.first) / span : 0.f;
    const Vector2f knobPos(startX + t01 * widthX, center.y() + 0.5f);

    // Track, its filled part, and the highlighted range.
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, startX, center.y() - 3 + 1, widthX, 6, 2);
    nvgFillColor(ctx, t.mSliderTrack);
    nvgFill(ctx);
    nvgStrokeColor(ctx, t.mBorderDark);
    nvgStrokeWidth(ctx, 1.f);
    nvgStroke(ctx);

    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, startX, center.y() - 3 + 1, knobPos.x() - startX, 6, 2);
    nvgFillColor(ctx, mEnabled ? t.mSelectionColor : t.mBorderLight);
    nvgFill(ctx);

    // Equal ends, as by default, mean no highlight.
    if (mHighlightedRange.second != mHighlightedRange.first && span != 0.f) {
        const float a = (mHighlightedRange.first - mRange.first) / span;
        const float b = (mHighlightedRange.second - mRange.first) / span;
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, startX + a * widthX, center.y() - kshadow + 1, widthX * (b - a), kshadow * 2, 2);
        nvgFillColor(ctx, mHighlightColor);
        nvgFill(ctx);
    }

    // Knob with a soft shadow.
    NVGpaint shadow = nvgRadialGradient(ctx, knobPos.x(), knobPos.y(), kr - kshadow, kr + kshadow, Color(0, 64),
                                        t.mTransparent);
    nvgBeginPath(ctx);
    nvgRect(ctx, knobPos.x() - kr - 5, knobPos.y() - kr - 5, kr * 2 + 10, kr * 2 + 10 + kshadow);
    nvgCircle(ctx, knobPos.x(), knobPos.y(), kr);
    // Cuts the knob's circle out of the rectangle, so the shadow is painted only around it.
    nvgPathWinding(ctx, NVG_HOLE);
    nvgFillPaint(ctx, shadow);
    nvgFill(ctx);

    nvgBeginPath(ctx);
    nvgCircle(ctx, knobPos.x(), knobPos.y(), kr);
    nvgFillPaint(ctx, nvgLinearGradient(ctx, mPos.x(), center.y() - kr, mPos.x(), center.y() + kr,
                                        mEnabled ? t.mSliderKnobOuter : t.mBorderLight,
                                        mEnabled ? t.mSliderKnobInner : t.mBorderMedium));
    nvgFill(ctx);
    nvgStrokeColor(ctx, t.mBorderDark);
    nvgStroke(ctx);
}

} // namespace nanogui
