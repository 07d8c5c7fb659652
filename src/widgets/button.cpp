/*
 * Turns mouse presses into pushed states and callbacks, and draws the button from that state. One
 * press routine serves every flag combination: it first releases competing buttons, then changes
 * its own state, and reports the change last. Drawing cuts the caption, paints the frame, then
 * places icon and text side by side from their measured widths. Drawing reads the theme without a
 * check, so one must be set by then, while the size setters and the font size lookup also work
 * without it.
 */
#include "widgets/button.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

namespace nanogui {

Button::Button(Widget* parent, const std::string& caption, int icon)
    : Widget(parent), mCaption(caption), mIcon(icon)
{
}

void Button::setIconSize(int w, int h)
{
    // The scale is applied once, when the size is set, so a later change of scale needs a new
    // call. At scale 1.5 a width of 20 is stored as 30. Values of zero or less are kept unscaled,
    // so -1 still means that the icon has no set size.
    const float s = mTheme ? mTheme->scale() : 1.f;
    mIconSize = Vector2i(w > 0 ? int(float(w) * s) : w, h > 0 ? int(float(h) * s) : h);
}

void Button::setIconOffset(int x, int y)
{
    const float s = mTheme ? mTheme->scale() : 1.f;
    mIconOffset = Vector2i(int(float(x) * s), int(float(y) * s));
}

int Button::buttonFontSize() const
{
    if (mFontSize > 0 || !mTheme)
        return mFontSize;
    return mTheme->mButtonFontSize;
}

void Button::applyMaxCaptionLength()
{
    // Lengths count characters, not bytes, so a multi-byte character is not split. With a maximum
    // of 10, a caption of 15 characters becomes 8 plus the two dots, which is exactly 10 and is
    // left alone on the next draw. Captions of one or two characters are not cut, as the dots
    // alone would be as long.
    const size_t length = utf8Length(mCaption);
    if (mMaxCaptionLength >= 0 && length > size_t(mMaxCaptionLength) && length > 2)
        mCaption = utf8Prefix(mCaption, size_t(std::max(mMaxCaptionLength - 2, 0))) + "..";
}

// Adds the caption and icon widths, with 20 units of room across and 10 down. The height follows
// the font size alone, so a tall image icon does not make the button grow.
Vector2i Button::preferredSize(NVGcontext* ctx) const
{
    const float fs = float(buttonFontSize());
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans-bold");
    const float tw = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);
    float iw = 0.f, ih = fs;
    if (mIcon) {
        if (nvgIsFontIcon(mIcon)) {
            ih *= iconScale();
            nvgFontFace(ctx, "icons");
            nvgFontSize(ctx, ih);
            // The gap beside a glyph is 15% of the current height, so the answer depends on the
            // size the button already has.
            iw = nvgTextBounds(ctx, 0, 0, utf8(mIcon).c_str(), nullptr, nullptr) + float(mSize.y()) * 0.15f;
        } else if (mIconSize.x() > 0 && mIconSize.y() > 0) {
            iw = float(mIconSize.x());
        } else {
            int w = 0, h = 0;
            // An image without a set size is fitted to 90% of the font size and keeps its
            // proportions: a 64 by 32 image at font size 20 becomes 18 high and 36 wide. If the
            // image reports no height, the width falls to 0 instead of dividing by zero.
            ih *= 0.9f;
            nvgImageSize(ctx, mIcon, &w, &h);
            iw = h > 0 ? float(w) * ih / float(h) : 0.f;
        }
    }
    return Vector2i(int(tw + iw) + 20, int(fs) + 10);
}

bool Button::handlePress(const Vector2i& p, int button, bool down)
{
    if (button != 0 || !mEnabled)
        return false;
    // Kept so that the change callback at the end fires only when this event really altered the
    // state.
    const bool pushedBefore = mPushed;
    if (down) {
        if (mFlags & RadioButton) {
            // Releases another pushed radio button and tells it so through its own change
            // callback, before this button changes. The cast skips widgets that are not buttons.
            const auto release = [this](Widget* w) {
                auto* b = dynamic_cast<Button*>(w);
                if (b && b != this && (b->flags() & RadioButton) && b->mPushed) {
                    b->mPushed = false;
                    if (b->mChangeCallback)
                        b->mChangeCallback(false);
                }
            };
            // Without an explicit group, the children of the same parent act as the group.
            if (mButtonGroup.empty()) {
                if (mParent)
                    for (Widget* w : mParent->children())
                        release(w);
            } else {
                for (Button* b : mButtonGroup)
                    release(b);
            }
        }
        // Only one popup button under a parent stays pushed; a button group plays no part here.
        if (mFlags & PopupButton) {
            if (mParent)
                for (Widget* w : mParent->children()) {
                    auto* b = dynamic_cast<Button*>(w);
                    if (b && b != this && (b->flags() & PopupButton) && b->mPushed) {
                        b->mPushed = false;
                        if (b->mChangeCallback)
                            b->mChangeCallback(false);
                    }
                }
        }
        // A toggle flips on the press, while the other kinds stay pushed however often they are
        // pressed.
        mPushed = (mFlags & ToggleButton) ? !mPushed : true;
    } else if (mPushed) {
        // A release outside the button cancels the click. The callback runs while the button still
        // counts as pushed. A toggle that was just switched off does not get here, so its callback
        // runs only for the click that switches it on.
        if (contains(p) && mCallback)
            mCallback();
        // Radio, toggle and popup buttons without the normal flag stay pushed after the release.
        if (mFlags & NormalButton)
            mPushed = false;
    }
    if (pushedBefore != mPushed && mChangeCallback)
        mChangeCallback(mPushed);
    return true;
}

bool Button::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    Widget::mouseButtonEvent(p, button, down, modifiers);
    return handlePress(p, button, down);
}

void Button::drawFrame(NVGcontext* ctx)
{
    const Theme& t = *mTheme;
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());
    const float r = float(t.mButtonCornerRadius);
    if (!mDrawBackground)
        return;
    Color top = t.mButtonGradientTopUnfocused, bot = t.mButtonGradientBotUnfocused;
    if (mPushed) {
        top = t.mButtonGradientTopPushed;
        bot = t.mButtonGradientBotPushed;
    } else if (mMouseFocus && mEnabled) {
        top = t.mButtonGradientTopFocused;
        bot = t.mButtonGradientBotFocused;
    }
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 1, y + 1, w - 2, h - 2, r - 1);
    // A background colour with alpha above zero is filled opaque first, and the gradient over it
    // is thinned by that alpha. At alpha 0.25 the gradient keeps 0.75, or 0.875 when disabled,
    // which mutes the colour. Both fills use the same path, so no new path may begin between them.
    if (mBackgroundColor.a() != 0.f) {
        nvgFillColor(ctx, Color(mBackgroundColor.r(), mBackgroundColor.g(), mBackgroundColor.b(), 1.f));
        nvgFill(ctx);
        const float v = 1.f - mBackgroundColor.a();
        top.a() = bot.a() = mEnabled ? v : v * 0.5f + 0.5f;
    }
    nvgFillPaint(ctx, nvgLinearGradient(ctx, x, y, x, y + h, top, bot));
    nvgFill(ctx);

    nvgBeginPath(ctx);
    nvgStrokeWidth(ctx, 1.f);
    // The half units centre the one-unit strokes on pixels. Unless pushed, the light outline sits
    // one unit below the dark one and shows as a bright lower edge.
    nvgRoundedRect(ctx, x + 0.5f, y + (mPushed ? 0.5f : 1.5f), w - 1, h - 1 - (mPushed ? 0.f : 1.f), r);
    nvgStrokeColor(ctx, t.mBorderLight);
    nvgStroke(ctx);
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 0.5f, y + 0.5f, w - 1, h - 2, r);
    nvgStrokeColor(ctx, t.mBorderDark);
    nvgStroke(ctx);
}

void Button::drawImageIcon(NVGcontext* ctx, float x, float y, float h, float fallbackHeight)
{
    int w = 0, ih = 0;
    nvgImageSize(ctx, mIcon, &w, &ih);
    float iw, iht;
    const bool sized = mIconSize.x() > 0 && mIconSize.y() > 0;
    // A set size also brings the set offset into play; a fitted icon ignores the offset.
    if (sized) {
        iw = float(mIconSize.x());
        iht = float(mIconSize.y());
        x += float(mIconOffset.x());
        y += float(mIconOffset.y());
    } else {
        iht = fallbackHeight;
        iw = ih > 0 ? float(w) * iht / float(ih) : 0.f;
    }
    const float alpha = mEnabled ? 1.f : (sized ? 0.35f : 0.25f);
    const float top = y + (h - iht) / 2;
    nvgBeginPath(ctx);
    nvgRect(ctx, x, top, iw, iht);
    // The pattern has the same origin and size as the rectangle, so the image fills it exactly
    // once.
    nvgFillPaint(ctx, nvgImagePattern(ctx, x, top, iw, iht, 0, mIcon, alpha));
    nvgFill(ctx);
}

void Button::draw(NVGcontext* ctx)
{
    // Must come before the measuring below, or the text would be centred by the width of the uncut
    // caption.
    applyMaxCaptionLength();
    Widget::draw(ctx);
    drawFrame(ctx);

    const Theme& t = *mTheme;
    const float fs = float(buttonFontSize());
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans-bold");
    const float tw = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);

    const Vector2f center = mPos.cast<float>() + mSize.cast<float>() * 0.5f;
    Vector2f textPos(center.x() - tw * 0.5f, center.y() - 1);
    // An alpha of zero means that no own text colour is set. The disabled colour overrides either
    // choice.
    Color textColor = mTextColor.a() == 0.f ? t.mTextColor : mTextColor;
    if (!mEnabled)
        textColor = t.mDisabledTextColor;

    if (mIcon) {
        const std::string glyph = utf8(mIcon);
        float ih = fs, iw = 0;
        if (nvgIsFontIcon(mIcon)) {
            ih *= iconScale();
            nvgFontSize(ctx, ih);
            nvgFontFace(ctx, "icons");
            iw = nvgTextBounds(ctx, 0, 0, glyph.c_str(), nullptr, nullptr);
        } else if (mIconSize.x() > 0 && mIconSize.y() > 0) {
            iw = float(mIconSize.x());
        } else {
            int w = 0, h = 0;
            ih *= 0.9f;
            nvgImageSize(ctx, mIcon, &w, &h);
            iw = h > 0 ? float(w) * ih / float(h) : 0.f;
        }
        if (!mCaption.empty())
            iw += float(mSize.y()) * 0.15f;
        Vector2f iconPos = center;
        iconPos.y() -= 1;
        switch (mIconPosition) {
        case IconPosition::LeftCentered:
            // Icon and caption are centred as one group. With a caption 60 wide and an icon 20
            // wide including its gap, the icon starts 40 left of the centre and the text 20 left
            // of it, ending 40 to the right.
            iconPos.x() -= (tw + iw) * 0.5f;
            textPos.x() += iw * 0.5f;
            break;
        case IconPosition::RightCentered:
            textPos.x() -= iw * 0.5f;
            iconPos.x() += tw * 0.5f;
            break;
        // At the outer edges the icon keeps 8 units of margin and the caption stays centred on the
        // whole button.
        case IconPosition::Left: iconPos.x() = float(mPos.x()) + 8; break;
        case IconPosition::Right: iconPos.x() = float(mPos.x() + mSize.x()) - iw - 8; break;
        }
        if (nvgIsFontIcon(mIcon)) {
            nvgFillColor(ctx, textColor);
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
            nvgText(ctx, iconPos.x(), iconPos.y() + 1, glyph.c_str(), nullptr);
        } else {
            // The full button height is passed because the helper centres the image vertically by
            // itself.
            drawImageIcon(ctx, iconPos.x(), float(mPos.y()), float(mSize.y()), ih);
        }
    }

    // A glyph icon has changed the font face and size, so both are set again for the caption.
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans-bold");
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgFillColor(ctx, t.mTextColorShadow);
    nvgText(ctx, textPos.x(), textPos.y(), mCaption.c_str(), nullptr);
    nvgFillColor(ctx, textColor);
    nvgText(ctx, textPos.x(), textPos.y() + 1, mCaption.c_str(), nullptr);
}

// Without the normal flag a press latches: it releases the other radio buttons and flips this one,
// so a second press can leave none of them pushed.
ToolButton::ToolButton(Widget* parent, int icon, const std::string& caption) : Button(parent, caption, icon)
{
    setFlags(RadioButton | ToggleButton);
    setFixedSize(Vector2i(25, 25));
}

} // namespace nanogui
