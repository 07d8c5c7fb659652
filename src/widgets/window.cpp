/*
 * Measures, lays out, drags and draws a titled panel. The row of title buttons is a child widget,
 * but it is hidden while the base class measures or places the content, and performLayout then
 * puts it in the header by hand. A left press in the header sets mDrag, which later drag events
 * read to move the window inside its parent. Drawing paints the frame and title first and leaves
 * the children to the base class.
 */
#include "widgets/window.h"

#include "render/vg/nanovg.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"

#include <algorithm>

namespace nanogui {

Window::Window(Widget* parent, const std::string& title) : Widget(parent), mTitle(title) {}

Widget* Window::buttonPanel()
{
    if (!mButtonPanel) {
        mButtonPanel = new Widget(this);
        mButtonPanel->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 0, 4));
    }
    return mButtonPanel;
}

void Window::center()
{
    if (ScreenX* s = screen())
        s->centerWindow(this);
}

Vector2i Window::preferredSize(NVGcontext* ctx) const
{
    // The panel of title buttons is placed by performLayout, not by the layout.
    if (mButtonPanel)
        mButtonPanel->setVisible(false);
    Vector2i result = Widget::preferredSize(ctx);
    // The panel is shown again whatever its state was before, so hiding it from outside does not
    // outlast a measurement.
    if (mButtonPanel)
        mButtonPanel->setVisible(true);

    // nvgTextBounds measures with the current font, so the size and face must be set first and
    // match those in draw().
    nvgFontSize(ctx, 18.0f * (mTheme ? mTheme->scale() : 1.f));
    nvgFontFace(ctx, "sans-bold");
    float bounds[4];
    nvgTextBounds(ctx, 0, 0, mTitle.c_str(), nullptr, bounds);
    // The larger value wins on each axis: content of 100 x 80 with a title of 150 x 18 gives 170 x
    // 80.
    return result.cwiseMax(Vector2i(int(bounds[2] - bounds[0]) + 20, int(bounds[3] - bounds[1])));
}

void Window::performLayout(NVGcontext* ctx)
{
    if (!mButtonPanel) {
        Widget::performLayout(ctx);
        return;
    }
    mButtonPanel->setVisible(false);
    Widget::performLayout(ctx);
    mButtonPanel->setVisible(true);
    const int header = mTheme ? mTheme->mWindowHeaderHeight : 30;
    for (Widget* w : mButtonPanel->children()) {
        // The buttons get their sizes before the panel is measured, since its preferred size
        // depends on them.
        w->setFixedSize(Vector2i(22, 22));
        w->setFontSize(15);
    }
    mButtonPanel->setSize(mButtonPanel->preferredSize(ctx));
    // In a window 200 wide with a header of 30, a panel of 48 x 22 lands at x 147, y 4.
    mButtonPanel->setPosition(Vector2i(width() - (mButtonPanel->width() + 5), (header - mButtonPanel->height()) / 2));
    mButtonPanel->performLayout(ctx);
}

bool Window::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    // Children come first, so a press taken by a title button starts no drag.
    if (Widget::mouseButtonEvent(p, button, down, modifiers))
        return true;
    if (button == 0) {
        const int header = mTheme ? mTheme->mWindowHeaderHeight : 30;
        // The point is in the parent's coordinates, hence the subtraction. A release that gets
        // here clears mDrag, because down is false.
        mDrag = down && mDraggable && !mTitle.empty() && (p.y() - mPos.y()) < header;
        return true;
    }
    return false;
}

bool Window::mouseDragEvent(const Vector2i&, const Vector2i& rel, int button, int)
{
    // Here button is a mask whose bit 0 is tested, unlike the index compared in mouseButtonEvent.
    if (mDrag && (button & 1)) {
        mPos += rel;
        mPos = mPos.cwiseMax(Vector2i::Zero());
        // In a parent 800 wide, a window 200 wide stops at x 600.
        if (mParent)
            mPos = mPos.cwiseMin(mParent->size() - mSize);
        return true;
    }
    return false;
}

bool Window::mouseEnterEvent(const Vector2i& p, bool enter)
{
    Widget::mouseEnterEvent(p, enter);
    return true;
}

bool Window::scrollEvent(const Vector2i& p, const Vector2f& rel)
{
    // The children's answer is dropped: a scroll over the window counts as handled even when none
    // of them used it.
    Widget::scrollEvent(p, rel);
    return true;
}

void Window::draw(NVGcontext* ctx)
{
    const Theme& t = *mTheme;
    const float ds = float(t.mWindowDropShadowSize), cr = float(t.mWindowCornerRadius);
    const float hh = float(t.mWindowHeaderHeight);
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());

    nvgSave(ctx);
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x, y, w, h, cr);
    nvgFillColor(ctx, mMouseFocus ? t.mWindowFillFocused : t.mWindowFillUnfocused);
    nvgFill(ctx);

    // Drop shadow around the body.
    NVGpaint shadow = nvgBoxGradient(ctx, x, y, w, h, cr * 2, ds * 2, t.mDropShadow, t.mTransparent);
    nvgSave(ctx);
    // The shadow reaches outside the body, so clipping is lifted for it; the inner save and
    // restore bring the clip back.
    nvgResetScissor(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, x - ds, y - ds, w + 2 * ds, h + 2 * ds);
    nvgRoundedRect(ctx, x, y, w, h, cr);
    // Cuts the body out of the path, so only the ring around it is painted.
    nvgPathWinding(ctx, NVG_HOLE);
    nvgFillPaint(ctx, shadow);
    nvgFill(ctx);
    nvgRestore(ctx);

    if (!mTitle.empty()) {
        NVGpaint header = nvgLinearGradient(ctx, x, y, x, y + hh, t.mWindowHeaderGradientTop, t.mWindowHeaderGradientBot);
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, x, y, w, hh, cr);
        nvgFillPaint(ctx, header);
        nvgFill(ctx);

        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, x, y, w, hh, cr);
        nvgStrokeColor(ctx, t.mWindowHeaderSepTop);
        nvgSave(ctx);
        // Clips the outline to a strip half a unit high, which leaves just its top edge visible.
        nvgIntersectScissor(ctx, x, y, w, 0.5f);
        nvgStroke(ctx);
        nvgRestore(ctx);

        nvgBeginPath(ctx);
        nvgMoveTo(ctx, x + 0.5f, y + hh - 1.5f);
        nvgLineTo(ctx, x + w - 0.5f, y + hh - 1.5f);
        nvgStrokeColor(ctx, t.mWindowHeaderSepBot);
        nvgStroke(ctx);

        nvgFontSize(ctx, 18.0f * t.scale());
        nvgFontFace(ctx, "sans-bold");
        nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        // A blurred dark copy goes under the sharp title, which is drawn one unit higher. The blur
        // must return to 0 in between.
        nvgFontBlur(ctx, 2);
        nvgFillColor(ctx, t.mDropShadow);
        nvgText(ctx, x + w / 2, y + hh / 2, mTitle.c_str(), nullptr);
        nvgFontBlur(ctx, 0);
        nvgFillColor(ctx, mFocused ? t.mWindowTitleFocused : t.mWindowTitleUnfocused);
        nvgText(ctx, x + w / 2, y + hh / 2 - 1, mTitle.c_str(), nullptr);
    }
    nvgRestore(ctx);
    Widget::draw(ctx);
}

} // namespace nanogui
