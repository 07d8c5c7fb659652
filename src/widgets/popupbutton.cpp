/*
 * Ties a toggle button to a popup that it creates hidden on the screen. Layout hands the popup its
 * anchor, and every draw copies the pushed state into the popup's visibility, so code that opens
 * or closes the popup has to change the pushed state.
 */
#include "widgets/popupbutton.h"

#include "render/vg/nanovg.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"

#include <stdexcept>

namespace nanogui {

PopupButton::PopupButton(Widget* parent, const std::string& caption, int buttonIcon)
    : Button(parent, caption, buttonIcon)
{
    // The flag needs its Button:: qualifier, since inside this class the plain name PopupButton
    // means the class itself.
    setFlags(ToggleButton | Button::PopupButton);
    ScreenX* s = screen();
    if (!s)
        throw std::runtime_error("PopupButton: the button must be on a screen");
    mPopup = new Popup(s, window());
    mPopup->setSize(Vector2i(320, 250));
    mPopup->setVisible(false);
    mPopup->setOwnerButton(this);
}

void PopupButton::setSide(Popup::Side side)
{
    // The default chevron follows the side; a chosen one stays.
    if (side == Popup::Left && mChevronIcon == icon::ChevronRight)
        mChevronIcon = icon::ChevronLeft;
    else if (side == Popup::Right && mChevronIcon == icon::ChevronLeft)
        mChevronIcon = icon::ChevronRight;
    // The anchor is not touched here; it follows the new side at the next performLayout.
    mPopup->setSide(side);
}

Vector2i PopupButton::preferredSize(NVGcontext* ctx) const
{
    return Button::preferredSize(ctx) + Vector2i(15, 0);
}

void PopupButton::performLayout(NVGcontext* ctx)
{
    Widget::performLayout(ctx);
    const Window* w = window();
    // The button's middle, measured from the window's top: a button at 150 with height 20 in a
    // window at 100 gives 60. The 15 added sideways below leaves room for the popup's arrow.
    const int anchorY = absolutePosition().y() - w->position().y() + mSize.y() / 2;
    if (mPopup->side() == Popup::Right)
        mPopup->setAnchorPos(Vector2i(w->width() + 15, anchorY));
    else
        mPopup->setAnchorPos(Vector2i(-15, anchorY));
}

void PopupButton::draw(NVGcontext* ctx)
{
    // Disabling a pushed button also closes its popup, through the next line.
    if (!mEnabled && mPushed)
        mPushed = false;
    mPopup->setVisible(mPushed);
    Button::draw(ctx);
    if (!mChevronIcon)
        return;
    const std::string glyph = utf8(mChevronIcon);
    const Color color = mEnabled ? (mTextColor.a() == 0.f ? mTheme->mTextColor : mTextColor) : mTheme->mDisabledTextColor;
    nvgFontSize(ctx, float(buttonFontSize()) * iconScale());
    nvgFontFace(ctx, "icons");
    nvgFillColor(ctx, color);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    // Font size and face must be set before this, as the measured width depends on them.
    const float iw = nvgTextBounds(ctx, 0, 0, glyph.c_str(), nullptr, nullptr);
    const float y = float(mPos.y()) + float(mSize.y()) * 0.5f - 1;
    const float x = mPopup->side() == Popup::Right ? float(mPos.x() + mSize.x()) - iw - 8 : float(mPos.x()) + 8;
    nvgText(ctx, x, y, glyph.c_str(), nullptr);
}

} // namespace nanogui
