#pragma once

// A hue ring around a triangle of saturation and value. Pressing or dragging on the ring
// picks the hue, inside the triangle the shade; the callback hears the new colour.

#include "widgets/widget.h"

#include <functional>

namespace nanogui {

class ColorWheel : public Widget {
public:
    ColorWheel(Widget* parent, const Color& color = Color(1.f, 0.f, 0.f, 1.f));

    // The colour shown, with alpha 1.
    Color color() const;
    void setColor(const Color& color);
    const std::function<void(const Color&)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(const Color&)>& callback) { mCallback = callback; }

    Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;

private:
    enum class Region { None, Ring, Triangle };
    // Which part a point falls on, and with `adjust` the hue or shade it sets there.
    Region pick(const Vector2i& p, Region only, bool adjust);
    float outerRadius() const;
    float innerRadius() const;

    float mHue = 0.f;
    // Barycentric weights of the pure hue (white and black corners are the other two).
    float mWhite = 0.f;
    float mBlack = 0.f;
    Region mDragRegion = Region::None;
    std::function<void(const Color&)> mCallback;
};

} // namespace nanogui
