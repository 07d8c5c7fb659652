#pragma once

// Shows its one child through a window of its own height, scrolled by the wheel or by
// dragging, with a thin bar at the right edge. The child is offset by scrollOffset(),
// so hit tests and absolute positions follow the scroll.

#include "widgets/widget.h"

namespace nanogui {

class VScrollPanel : public Widget {
public:
    explicit VScrollPanel(Widget* parent);

    // Scroll position 0 (top) to 1 (bottom).
    float scroll() const { return mScroll; }
    void setScroll(float scroll) { mScroll = scroll; }

    Vector2i scrollOffset() const override;
    void performLayout(NVGcontext* ctx) override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;

protected:
    int mChildPreferredHeight = 0;
    float mScroll = 0.f;
};

} // namespace nanogui
