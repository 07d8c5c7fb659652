/*
 * Measures and draws a caption either as a single line or, with a fixed width, as a text box.
 * preferredSize, shownCaption and draw all select the font through applyFont, so measuring and
 * drawing use the same font, size and alignment. Colour and size come from the theme until they
 * are set explicitly.
 */
#include "widgets/label.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

namespace nanogui {

// A negative font size keeps the theme's standard size.
Label::Label(Widget* parent, const std::string& caption, const std::string& font, int fontSize)
    : Widget(parent), mCaption(caption), mFont(font)
{
    if (mTheme) {
        mFontSize = mTheme->mStandardFontSize;
        mColor = mTheme->mTextColor;
    }
    if (fontSize >= 0)
        setFontSize(fontSize);
}

void Label::setColor(const Color& color)
{
    mColor = color;
    mColorSet = true;
}

// A colour given through setColor survives a theme change. The standard font size is taken only
// with the first theme, and only if no size is set yet.
void Label::setTheme(std::shared_ptr<Theme> theme)
{
    // Must be read before the base call stores the new theme.
    const bool first = !mTheme;
    Widget::setTheme(theme);
    if (mTheme && !mColorSet)
        mColor = mTheme->mTextColor;
    if (mTheme && first && mFontSize == 0)
        mFontSize = mTheme->mStandardFontSize;
}

void Label::applyFont(NVGcontext* ctx) const
{
    nvgFontFace(ctx, mFont.c_str());
    nvgFontSize(ctx, float(fontSize()));
    nvgTextAlign(ctx, mAlignment | NVG_ALIGN_MIDDLE);
}

Vector2i Label::preferredSize(NVGcontext* ctx) const
{
    if (mCaption.empty())
        return Vector2i::Zero();
    applyFont(ctx);
    if (mFixedSize.x() > 0) {
        float bounds[4];
        // Without wrapping, the very large width keeps the text from breaking at the fixed width.
        const float wrap = mNoWrap ? 10000.f : float(mFixedSize.x());
        nvgTextBoxBounds(ctx, float(mPos.x()), float(mPos.y()), wrap, mCaption.c_str(), nullptr, bounds);
        return Vector2i(mFixedSize.x(), int(bounds[3] - bounds[1]));
    }
    return Vector2i(int(nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr)),
                    mTheme ? mTheme->mStandardFontSize : fontSize());
}

std::string Label::shownCaption(NVGcontext* ctx) const
{
    // Fewer than six characters are never shortened, nor is a label without a fixed width.
    if (mFixedSize.x() <= 0 || utf8Length(mCaption) < 6)
        return mCaption;
    applyFont(ctx);
    float bounds[4];
    nvgTextBoxBounds(ctx, float(mPos.x()), float(mPos.y()) + float(mSize.y()) * 0.5f, float(mFixedSize.x()),
                     mCaption.c_str(), nullptr, bounds);
    if (bounds[2] > float(mPos.x() + mSize.x()))
        return utf8Prefix(mCaption, 5) + "...";
    return mCaption;
}

void Label::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    if (mBackgroundColor.a() > 0.f) {
        nvgBeginPath(ctx);
        nvgRect(ctx, float(mPos.x()), float(mPos.y()), float(mSize.x()), float(mSize.y()));
        nvgFillColor(ctx, mBackgroundColor);
        nvgFill(ctx);
    }
    const std::string text = shownCaption(ctx);
    applyFont(ctx);
    nvgFillColor(ctx, mColor);
    float y = float(mPos.y()) + float(mSize.y()) * 0.5f;
    if (mFixedSize.x() > 0) {
        // Rows of a wrapped caption run down from the first: the block of them is centred, not
        // the first row.
        NVGtextRow rows[2];
        // Two rows are enough to tell whether the text wraps.
        if (!mNoWrap && nvgTextBreakLines(ctx, text.c_str(), nullptr, float(mFixedSize.x()), rows, 2) > 1) {
            float bounds[4];
            nvgTextBoxBounds(ctx, float(mPos.x()), y, float(mFixedSize.x()), text.c_str(), nullptr, bounds);
            // Mirrors the block's middle around y. With y at 100 and bounds from 92 to 140, the
            // middle is 116, so y becomes 84 and the block runs from 76 to 124, centred on 100.
            y += y - 0.5f * (bounds[1] + bounds[3]);
        }
        nvgTextBox(ctx, float(mPos.x()), y, float(mFixedSize.x()), text.c_str(), nullptr);
    } else
        nvgText(ctx, float(mPos.x()), y, text.c_str(), nullptr);
}

} // namespace nanogui
