/*
 * Draws a button with its icon area above a caption at the bottom edge. Button handles the press
 * and release, after which the tile's own callback may run. preferredSize and draw both measure
 * the caption in the "sans" font first and switch to the icon font only for a glyph.
 */
#include "widgets/item_asset.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

namespace nanogui {

ItemAsset::ItemAsset(Widget* parent, const std::string& caption, int icon) : Button(parent, caption, icon)
{
    setIconPosition(IconPosition::LeftCentered);
    setFlags(NormalButton);
}

// Only the icon's width is added to the caption's. With font size 20, a caption advance of 60 and
// an image of 128x64, the icon is 18 high and 36 wide, so the width is 60 + 36 + 20 = 116.
Vector2i ItemAsset::preferredSize(NVGcontext* ctx) const
{
    const float fs = float(buttonFontSize());
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    float bounds[4];
    const float advance = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, bounds);
    const float captionHeight = bounds[3] - bounds[1];
    float iconWidth = 0;
    if (nvgIsImageIcon(mIcon)) {
        int w = 0, h = 0;
        nvgImageSize(ctx, mIcon, &w, &h);
        iconWidth = h > 0 ? float(w) * (0.9f * fs) / float(h) : 0.f;
    } else if (mIcon) {
        nvgFontFace(ctx, "icons");
        nvgFontSize(ctx, 1.5f * fs);
        iconWidth = nvgTextBounds(ctx, 0, 0, utf8(mIcon).c_str(), nullptr, nullptr) + 0.15f * float(mSize.y());
    }
    return Vector2i(int(advance + iconWidth) + 20, int(captionHeight + fs + 10));
}

bool ItemAsset::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    // Read before the base handler, which may change it. The callback needs a release inside the
    // tile that was pushed when the release arrived.
    const bool pushedBefore = mPushed;
    const bool taken = Button::mouseButtonEvent(p, button, down, modifiers);
    if (taken && !down && pushedBefore && contains(p) && mItemCallback)
        mItemCallback(this);
    return taken;
}

void ItemAsset::draw(NVGcontext* ctx)
{
    applyMaxCaptionLength();
    Widget::draw(ctx);
    drawFrame(ctx);

    const Theme& t = *mTheme;
    const float fs = float(buttonFontSize());
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    float bounds[4];
    const float tw = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, bounds);
    const float textHeight = bounds[3] - bounds[1];
    // The caption takes the bottom strip and the icon the rest: with height 60 and text height 18,
    // the caption's middle is at 51 and the icon area is 42 high.
    const float captionMiddle = y + h - textHeight * 0.5f;
    const float iconArea = h - textHeight;

    if (mIcon) {
        float iconWidth = 0, iconHeight = 0.9f * fs;
        const std::string glyph = utf8(mIcon);
        if (nvgIsImageIcon(mIcon)) {
            if (mIconSize.x() > 0 && mIconSize.y() > 0) {
                iconWidth = float(mIconSize.x());
            } else {
                int iw = 0, ih = 0;
                nvgImageSize(ctx, mIcon, &iw, &ih);
                iconWidth = ih > 0 ? float(iw) * iconHeight / float(ih) : 0.f;
            }
        } else {
            nvgFontFace(ctx, "icons");
            nvgFontSize(ctx, 1.5f * fs);
            iconWidth = nvgTextBounds(ctx, 0, 0, glyph.c_str(), nullptr, nullptr);
        }
        // Centred unless the switch picks another place. LeftCentered puts the icon just left of
        // the centred caption: width 100, caption 40 and icon 18 give an offset of 30 - 18 = 12.
        float iconX = x + (w - iconWidth) * 0.5f;
        switch (mIconPosition) {
        case IconPosition::Left: iconX = x + 8; break;
        case IconPosition::LeftCentered: iconX = x + (w - tw) * 0.5f - iconWidth; break;
        case IconPosition::RightCentered: iconX = x + (w + tw) * 0.5f; break;
        case IconPosition::Right: iconX = x + w - iconWidth - 8; break;
        }
        if (nvgIsImageIcon(mIcon)) {
            drawImageIcon(ctx, iconX, y, iconArea, iconHeight);
        } else {
            nvgFillColor(ctx, mEnabled ? t.mIconColor : t.mDisabledTextColor);
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
            nvgText(ctx, iconX, y + iconArea * 0.5f, glyph.c_str(), nullptr);
        }
    }

    std::string shown = mCaption;
    // The second test amounts to tw > w: a caption of six or more characters is cut only when
    // wider than the tile. Cutting by code points keeps multi-byte characters whole.
    if (utf8Length(mCaption) > 5 && x + (w + tw) * 0.5f > x + w)
        shown = utf8Prefix(mCaption, 5) + "...";
    // Selected again because a glyph icon leaves the icon font active.
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    // The shadow goes first, so the text one pixel lower covers it.
    nvgFillColor(ctx, t.mTextColorShadow);
    nvgText(ctx, x + w * 0.5f, captionMiddle, shown.c_str(), nullptr);
    // A text colour with zero alpha counts as unset and gives way to the theme's.
    nvgFillColor(ctx, mEnabled ? (mTextColor.a() == 0.f ? t.mTextColor : mTextColor) : t.mDisabledTextColor);
    nvgText(ctx, x + w * 0.5f, captionMiddle + 1, shown.c_str(), nullptr);
}

} // namespace nanogui
