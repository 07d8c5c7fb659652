/*
 * Plots a list of values across the widget's rectangle, with up to three texts around it. draw
 * layers the parts back to front: background, line, marker, texts, border. Values are clamped only
 * while drawing, so the stored ones keep their range unless normalizeValues rewrites them.
 */
#include "widgets/graph.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

Graph::Graph(Widget* parent, const std::string& caption)
    : Widget(parent), mCaption(caption), mBackgroundColor(20, 128), mForegroundColor(255, 255, 0, 255),
      mTextColor(240, 192)
{
}

// Rewrites the values in place: 2, 4, 6 become 0, 0.5, 1.
void Graph::normalizeValues()
{
    if (mValues.empty())
        return;
    const auto [lo, hi] = std::minmax_element(mValues.begin(), mValues.end());
    // Copied out first, since lo and hi point into the values the loop overwrites.
    const float low = *lo, span = *hi - *lo;
    for (float& v : mValues)
        v = span > 0.f ? (v - low) / span : 0.f;
}

Vector2i Graph::preferredSize(NVGcontext*) const
{
    return Vector2i(180, 45);
}

void Graph::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());

    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgFillColor(ctx, mBackgroundColor);
    nvgFill(ctx);

    // Spreads the points evenly from edge to edge: five values over a width of 180 lie 45 apart,
    // and a single value sits at the left edge. As y runs down, 0.25 in a height of 40 lands 30
    // below the top.
    const auto pointAt = [&](size_t i) {
        const float vx = mValues.size() > 1 ? x + float(i) * w / float(mValues.size() - 1) : x;
        const float vy = y + (1.f - std::clamp(mValues[i], 0.f, 1.f)) * h;
        return Vector2f(vx, vy);
    };
    if (mValues.size() >= 2) {
        nvgBeginPath(ctx);
        for (size_t i = 0; i < mValues.size(); ++i) {
            const Vector2f p = pointAt(i);
            if (i == 0)
                nvgMoveTo(ctx, p.x(), p.y());
            else
                nvgLineTo(ctx, p.x(), p.y());
        }
        nvgStrokeColor(ctx, mForegroundColor);
        nvgStrokeWidth(ctx, 2.f);
        nvgStroke(ctx);
        // The border below sets no width of its own, so the thick line's width must not carry
        // over.
        nvgStrokeWidth(ctx, 1.f);
    }
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (mShowMarker && mMarkerIndex >= 0 && size_t(mMarkerIndex) < mValues.size()) {
        const Vector2f p = pointAt(size_t(mMarkerIndex));
        nvgBeginPath(ctx);
        nvgCircle(ctx, p.x(), p.y(), 10.f);
        nvgFillColor(ctx, Color(255, 0, 0, 255));
        nvgFill(ctx);
    }

    nvgFontFace(ctx, "sans");
    nvgFillColor(ctx, mTextColor);
    if (!mCaption.empty()) {
        nvgFontSize(ctx, 14.0f);
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgText(ctx, x + 3, y + 1, mCaption.c_str(), nullptr);
    }
    if (!mHeader.empty()) {
        nvgFontSize(ctx, 18.0f);
        nvgTextAlign(ctx, NVG_ALIGN_RIGHT | NVG_ALIGN_TOP);
        nvgText(ctx, x + w - 3, y + 1, mHeader.c_str(), nullptr);
    }
    if (!mFooter.empty()) {
        nvgFontSize(ctx, 15.0f);
        nvgTextAlign(ctx, NVG_ALIGN_RIGHT | NVG_ALIGN_BOTTOM);
        nvgText(ctx, x + w - 3, y + h - 1, mFooter.c_str(), nullptr);
    }
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgStrokeColor(ctx, Color(100, 255));
    nvgStroke(ctx);
}

} // namespace nanogui
