/*
 * Draws a caption with an arrow and shows or hides the children below it. A left press inside the
 * header goes through setFolded, which stores the state, switches the children's visibility and
 * lays out the screen; the stored callback runs after that. The state also chooses the arrow glyph
 * and the preferred size.
 */
#include "widgets/folding_widget.h"

#include "render/vg/nanovg.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

// The base constructor runs first, so mTheme can be tested here; without a theme the font size is
// stored unscaled.
FoldingWidget::FoldingWidget(Widget* parent, const std::string& caption, const std::string& font, int fontSize,
                             const Color& captionColor, int childIndent)
    : Widget(parent), mCaption(caption), mFontName(font),
      mCaptionFontSize(mTheme ? mTheme->scaled(float(fontSize)) : fontSize), mCaptionColour(captionColor),
      mChildIndent(childIndent)
{
}

void FoldingWidget::addFoldedChild(Widget* widget)
{
    addChild(widget);
    widget->setVisible(false);
}

// Applies to every child, including ones not added through addFoldedChild. It does not run
// mCallback; only a press on the header does.
void FoldingWidget::setFolded(bool folded)
{
    mFolded = folded;
    for (Widget* child : mChildren)
        child->setVisible(!folded);
    if (ScreenX* s = screen())
        s->performLayout();
}

// Leaves the caption's font and size selected in the context, so a caller drawing something else
// must select its own.
float FoldingWidget::captionAdvance(NVGcontext* ctx) const
{
    nvgFontFace(ctx, mFontName.c_str());
    nvgFontSize(ctx, float(mCaptionFontSize));
    return nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);
}

// Children get the event first, but their answer is ignored. Every left press returns true, even
// one outside the header.
bool FoldingWidget::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    Widget::mouseButtonEvent(p, button, down, modifiers);
    if (button != 0 || !down)
        return false;
    ScreenX* s = screen();
    NVGcontext* ctx = s ? s->nvgContext() : nullptr;
    if (!ctx)
        return true;
    // The clickable width is about twice the caption: an advance of 60.5 gives 2 * 62 = 124.
    const int headerWidth = 2 * int(captionAdvance(ctx) + 2);
    const Vector2i local = p - mPos;
    if (local.x() >= 0 && local.x() <= headerWidth && local.y() >= 0 && local.y() <= mCaptionFontSize) {
        setFolded(!mFolded);
        if (mHighlightOnClick)
            mHighlighted = true;
        if (mCallback)
            mCallback(mFolded);
    }
    return true;
}

// An open widget takes the largest child size, not the sum, because performLayout puts all
// children at the same position. With header width 93, font size 16 and children of 100x20 and
// 80x50, the result is 193x66.
Vector2i FoldingWidget::preferredSize(NVGcontext* ctx) const
{
    const int headerWidth = int(float(int(captionAdvance(ctx) + 2)) * 1.5f);
    if (mFolded)
        return Vector2i(headerWidth, mCaptionFontSize);
    Vector2i largest = Vector2i::Zero();
    for (const Widget* child : mChildren)
        largest = largest.cwiseMax(child->preferredSize(ctx));
    return Vector2i(largest.x() + headerWidth, largest.y() + mCaptionFontSize);
}

void FoldingWidget::performLayout(NVGcontext* ctx)
{
    for (Widget* child : mChildren) {
        child->setPosition(Vector2i(mChildIndent, mCaptionFontSize));
        child->setSize(mSize);
        child->performLayout(ctx);
    }
}

void FoldingWidget::draw(NVGcontext* ctx)
{
    const float x = float(mPos.x()), y = float(mPos.y());
    const float iconSize = float(mCaptionFontSize) * 1.5f;
    const std::string arrow = utf8(mFolded ? icon::CaretRight : icon::CaretDown);

    nvgFontFace(ctx, "icons");
    nvgFontSize(ctx, iconSize);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    if (mHighlightOnClick && mHighlighted) {
        const float width = 1.5f * nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);
        nvgBeginPath(ctx);
        nvgRect(ctx, x, y, width, iconSize);
        nvgFillColor(ctx, mHighlightColour);
        nvgFill(ctx);
    }
    // Measured while the icon font is still selected; the caption then starts 1.2 arrow advances
    // from the left edge.
    const float arrowAdvance = nvgTextBounds(ctx, 0, 0, arrow.c_str(), nullptr, nullptr);
    nvgFillColor(ctx, mCaptionColour);
    nvgText(ctx, x, y - 0.2f * iconSize, arrow.c_str(), nullptr);

    nvgFontFace(ctx, mFontName.c_str());
    nvgFontSize(ctx, float(mCaptionFontSize));
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgText(ctx, x + 1.2f * arrowAdvance, y, mCaption.c_str(), nullptr);

    Widget::draw(ctx);
}

} // namespace nanogui
