/*
 * Scrolls a single child that is taller than the panel. Layout stores the child's preferred
 * height, and scrolling, dragging and drawing compare it with the panel's height, so they follow a
 * change of content only after the next layout. The position is kept as a fraction, which
 * scrollOffset turns into the pixels that Widget uses for hit tests, absolute positions and
 * drawing alike.
 */
#include "widgets/vscrollpanel.h"

#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>
#include <stdexcept>

namespace nanogui {

VScrollPanel::VScrollPanel(Widget* parent) : Widget(parent) {}

Vector2i VScrollPanel::scrollOffset() const
{
    if (mChildren.empty() || mChildPreferredHeight <= mSize.y())
        return Vector2i::Zero();
    // A panel 200 high with a child 800 high has 600 pixels to scroll, so a position of 0.5 shifts
    // the child by 300.
    return Vector2i(0, int(mScroll * float(mChildPreferredHeight - mSize.y())));
}

void VScrollPanel::performLayout(NVGcontext* ctx)
{
    Widget::performLayout(ctx);
    if (mChildren.empty())
        return;
    if (mChildren.size() > 1)
        throw std::runtime_error("VScrollPanel should have one child.");
    Widget* child = mChildren[0];
    mChildPreferredHeight = child->preferredSize(ctx).y();
    if (mChildPreferredHeight > mSize.y()) {
        child->setPosition(Vector2i::Zero());
        // The 12 pixels kept free on the right hold the bar; preferredSize asks for the same 12.
        child->setSize(Vector2i(mSize.x() - 12, mChildPreferredHeight));
    } else {
        child->setPosition(Vector2i::Zero());
        child->setSize(mSize);
        mScroll = 0;
    }
    // The base layout above arranged the child at its preferred size, so its contents are laid out
    // again for the size just set.
    child->performLayout(ctx);
}

Vector2i VScrollPanel::preferredSize(NVGcontext* ctx) const
{
    if (mChildren.empty())
        return Vector2i::Zero();
    return mChildren[0]->preferredSize(ctx) + Vector2i(12, 0);
}

bool VScrollPanel::mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers)
{
    if (!mChildren.empty() && mChildPreferredHeight > mSize.y()) {
        const float scrollh = float(height()) * std::min(1.f, float(height()) / float(mChildPreferredHeight));
        // Divides by the knob's free travel so that the knob follows the pointer. With a height of
        // 200 and a child of 800 the knob is 50 long and travels 142, so dragging 71 pixels moves
        // the position by 0.5.
        mScroll = std::clamp(mScroll + float(rel.y()) / (float(mSize.y()) - 8 - scrollh), 0.f, 1.f);
        return true;
    }
    return Widget::mouseDragEvent(p, rel, button, modifiers);
}

bool VScrollPanel::scrollEvent(const Vector2i& p, const Vector2f& rel)
{
    if (!mChildren.empty() && mChildPreferredHeight > mSize.y()) {
        // One wheel unit moves the content by a twentieth of the panel's height: 10 pixels for a
        // height of 200, or 10/600 of the range with a child of 800. A positive value scrolls
        // towards the top.
        const float scrollAmount = rel.y() * float(mSize.y()) / 20.f;
        const float range = float(mChildPreferredHeight - mSize.y());
        mScroll = std::clamp(mScroll - scrollAmount / range, 0.f, 1.f);
        // Taken even at either end of the range, and without asking the child, which gets the
        // wheel only when it fits.
        return true;
    }
    return Widget::scrollEvent(p, rel);
}

void VScrollPanel::draw(NVGcontext* ctx)
{
    if (mChildren.empty())
        return;
    const Theme& t = *mTheme;
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());

    nvgSave(ctx);
    // Clips the child to the panel; the restore drops the clip before the bar is drawn.
    nvgIntersectScissor(ctx, x, y, w, h);
    Widget::draw(ctx);
    nvgRestore(ctx);

    if (mChildPreferredHeight <= mSize.y())
        return;
    const float scrollh = h * std::min(1.f, h / float(mChildPreferredHeight));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + w - 12 + 4, y + 4, 4, h - 8, 2);
    nvgFillColor(ctx, t.mScrollTrack);
    nvgFill(ctx);
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + w - 12 + 4, y + 4 + (h - 8 - scrollh) * mScroll, 4, scrollh, 2);
    nvgFillColor(ctx, t.mScrollKnob);
    nvgFill(ctx);
}

} // namespace nanogui
