/*
 * Lays square thumbnails out in rows, with as many columns as the current width holds. gridSize is
 * the shared basis for hit testing, preferred size and drawing, so the three agree on where a
 * thumbnail lies. Pointer motion stores the hovered index, which draw uses to highlight that
 * thumbnail.
 */
#include "widgets/imagepanel.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

ImagePanel::ImagePanel(Widget* parent) : Widget(parent) {}

void ImagePanel::setThumbSize(int size)
{
    mThumbSize = mTheme ? mTheme->scaled(float(size)) : size;
}

Vector2i ImagePanel::gridSize() const
{
    // The last column needs no spacing after it, so one spacing is added before dividing. A width
    // of 300 with thumbnails of 64 and margins and spacing of 10 gives 290 / 74 = 3 columns. The
    // minimum of 1 keeps the divisions by the column count valid.
    const int cols = std::max(1, (mSize.x() - 2 * mMargin + mSpacing) / (mThumbSize + mSpacing));
    // Rounds up: 7 images in 3 columns need 3 rows.
    const int rows = int((mImages.size() + size_t(cols) - 1) / size_t(cols));
    return Vector2i(cols, rows);
}

int ImagePanel::indexForPosition(const Vector2i& p) const
{
    const Vector2i local = p - mPos - Vector2i(mMargin, mMargin);
    // Tested before dividing, because integer division would round -5 / 74 to column 0.
    if (local.x() < 0 || local.y() < 0)
        return -1;
    const int cell = mThumbSize + mSpacing;
    const int col = local.x() / cell, row = local.y() / cell;
    // The gap between thumbnails belongs to none.
    if (local.x() % cell >= mThumbSize || local.y() % cell >= mThumbSize)
        return -1;
    const Vector2i grid = gridSize();
    if (col >= grid.x() || row >= grid.y())
        return -1;
    const int index = row * grid.x() + col;
    // The last row may be only partly filled.
    return index < int(mImages.size()) ? index : -1;
}

bool ImagePanel::mouseMotionEvent(const Vector2i& p, const Vector2i&, int, int)
{
    mMouseIndex = indexForPosition(p);
    return true;
}

bool ImagePanel::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    Widget::mouseButtonEvent(p, button, down, modifiers);
    const int index = indexForPosition(p);
    if (button == 0 && down && index >= 0 && mCallback)
        mCallback(index);
    return true;
}

// The columns come from the current width, so the height depends on the size already set. Without
// images there are 0 rows, and the max keeps the spacing from going negative.
Vector2i ImagePanel::preferredSize(NVGcontext*) const
{
    const Vector2i grid = gridSize();
    return Vector2i(grid.x() * mThumbSize + (grid.x() - 1) * mSpacing + 2 * mMargin,
                    grid.y() * mThumbSize + std::max(grid.y() - 1, 0) * mSpacing + 2 * mMargin);
}

void ImagePanel::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    const Vector2i grid = gridSize();
    const float ts = float(mThumbSize);
    for (size_t i = 0; i < mImages.size(); ++i) {
        const int col = int(i) % grid.x(), row = int(i) / grid.x();
        const float x = float(mPos.x() + mMargin + col * (mThumbSize + mSpacing));
        const float y = float(mPos.y() + mMargin + row * (mThumbSize + mSpacing));
        int w = 0, h = 0;
        nvgImageSize(ctx, mImages[i].first, &w, &h);
        float iw = ts, ih = ts, ix = 0, iy = 0;
        if (w > 0 && h > 0) {
            // Fill the square, cropping the longer side.
            if (w < h) {
                // A 100x200 image in a square of 64 is drawn 128 high and shifted up by 32, which
                // shows its middle.
                ih = ts * float(h) / float(w);
                iy = -(ih - ts) * 0.5f;
            } else {
                iw = ts * float(w) / float(h);
                ix = -(iw - ts) * 0.5f;
            }
        }
        const bool hover = int(i) == mMouseIndex;
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, x, y, ts, ts, 5);
        nvgFillPaint(ctx, nvgImagePattern(ctx, x + ix, y + iy, iw, ih, 0, mImages[i].first, hover ? 1.f : 0.8f));
        nvgFill(ctx);
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, x + 0.5f, y + 0.5f, ts - 1, ts - 1, 4.5f);
        nvgStrokeWidth(ctx, 1.f);
        nvgStrokeColor(ctx, hover ? mTheme->mSelectionColor : Color(255, 40));
        nvgStroke(ctx);
        // Runs last, so what it draws lies over the image and the border.
        if (mThumbDraw)
            mThumbDraw(ctx, int(i), x, y, ts);
    }
}

} // namespace nanogui
