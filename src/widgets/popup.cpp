/*
 * Places and draws a window that hangs beside its parent window. Layout fixes the anchor, and each
 * draw then recomputes the position from the parent window, switches sides if the screen is too
 * narrow, and paints shadow, body and arrow before the children. A press elsewhere closes it
 * through the owner button, because that button's pushed state decides the visibility.
 */
#include "widgets/popup.h"

#include "render/vg/nanovg.h"
#include "widgets/popupbutton.h"
#include "widgets/theme.h"

namespace nanogui {

Popup::Popup(Widget* parent, Window* parentWindow) : Window(parent, ""), mParentWindow(parentWindow)
{
    setNotifyOutsidePress(true);
}

void Popup::performLayout(NVGcontext* ctx)
{
    if (mLayout || mChildren.size() != 1) {
        Widget::performLayout(ctx);
    } else {
        mChildren[0]->setPosition(Vector2i::Zero());
        mChildren[0]->setSize(mSize);
        mChildren[0]->performLayout(ctx);
    }
    // For the left side the anchor marks the popup's right edge: -15 with a width of 320 becomes
    // -335. This changes the stored anchor, so it must be set anew before each layout pass, as
    // PopupButton::performLayout does.
    if (mSide == Left)
        mAnchorPos.x() -= size().x();
}

void Popup::outsidePressNotice(Widget* pressed)
{
    for (Widget* w = pressed; w; w = w->parent())
        if (w == mOwnerButton)
            return;
    // Hiding alone would not last, since PopupButton::draw sets the visibility from the pushed
    // state again.
    if (mOwnerButton)
        mOwnerButton->setPushed(false);
    setVisible(false);
}

void Popup::refreshRelativePlacement()
{
    if (!mParentWindow)
        return;
    mParentWindow->refreshRelativePlacement();
    // This can only hide the popup; showing it again takes a setVisible call.
    mVisible &= mParentWindow->visibleRecursive();
    mPos = mParentWindow->position() + mAnchorPos - Vector2i(0, mAnchorHeight);
    mShownSide = mSide;
    if (!parent())
        return;
    // The arrow's reach (15) off the window's edge, on the side the popup turns to.
    const int screenWidth = parent()->width();
    const int leftOfWindow = mParentWindow->position().x() - 15 - width();
    const int rightOfWindow = mParentWindow->position().x() + mParentWindow->width() + 15;
    // With a screen 1000 wide, a window at 600 of width 300 and a popup of 320, the right side
    // would end at 1235, so the popup moves to 265. If neither side has room, the chosen side
    // stays.
    if (mSide == Right && mPos.x() + width() > screenWidth && leftOfWindow >= 0) {
        mPos.x() = leftOfWindow;
        mShownSide = Left;
    } else if (mSide == Left && mPos.x() < 0 && rightOfWindow + width() <= screenWidth) {
        mPos.x() = rightOfWindow;
        mShownSide = Right;
    }
}

void Popup::draw(NVGcontext* ctx)
{
    // Comes before the visibility test because it can hide the popup along with its parent window.
    refreshRelativePlacement();
    if (!mVisible)
        return;
    const Theme& t = *mTheme;
    const float ds = float(t.mWindowDropShadowSize), cr = float(t.mWindowCornerRadius);
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());

    nvgSave(ctx);
    nvgResetScissor(ctx);

    NVGpaint shadow = nvgBoxGradient(ctx, x, y, w, h, cr * 2, ds * 2, t.mDropShadow, t.mTransparent);
    nvgBeginPath(ctx);
    nvgRect(ctx, x - ds, y - ds, w + 2 * ds, h + 2 * ds);
    // The rounded body is cut out as a hole, so the shadow is painted only around it.
    nvgRoundedRect(ctx, x, y, w, h, cr);
    nvgPathWinding(ctx, NVG_HOLE);
    nvgFillPaint(ctx, shadow);
    nvgFill(ctx);

    // Body with the arrow towards the anchor.
    const float ah = float(mAnchorHeight);
    const float sign = mShownSide == Left ? 1.f : -1.f;
    const float base = mShownSide == Left ? x + w : x;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x, y, w, h, cr);
    nvgFillColor(ctx, t.mWindowPopup);
    nvgFill(ctx);
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, base + 15 * sign, y + ah);
    // The arrow's base lies one pixel inside the body, so the two shapes overlap without a gap.
    nvgLineTo(ctx, base - 1 * sign, y + ah - 15);
    nvgLineTo(ctx, base - 1 * sign, y + ah + 15);
    nvgClosePath(ctx);
    nvgFillColor(ctx, t.mWindowPopup);
    nvgFill(ctx);
    nvgRestore(ctx);

    Widget::draw(ctx);
}

} // namespace nanogui
