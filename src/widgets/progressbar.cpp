/*
 * Draws a dark rounded track and over it a bar whose length follows the stored value.
 */
#include "widgets/progressbar.h"

#include "render/vg/nanovg.h"

#include <algorithm>

namespace nanogui {

ProgressBar::ProgressBar(Widget* parent) : Widget(parent) {}

void ProgressBar::setValue(float value)
{
    mValue = std::clamp(value, 0.0f, 1.0f);
}

Vector2i ProgressBar::preferredSize(NVGcontext*) const
{
    return Vector2i(70, 12);
}

void ProgressBar::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 1, y + 1, w - 2, h - 2, 3);
    nvgFillColor(ctx, nvgRGBA(0, 0, 0, 90));
    nvgFill(ctx);

    // The track is inset by one pixel on each side, so a width of 70 at value 0.5 gives a bar of
    // 34. At zero no bar is drawn at all.
    const float filled = (w - 2) * mValue;
    if (filled > 0.0f) {
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, x + 1, y + 1, filled, h - 2, 3);
        nvgFillColor(ctx, nvgRGBA(90, 170, 250, 230));
        nvgFill(ctx);
    }
}

} // namespace nanogui
