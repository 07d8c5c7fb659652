#pragma once

// A horizontal bar filled to its value (0 to 1), for the progress of long work.

#include "widgets/widget.h"

namespace nanogui {

class ProgressBar : public Widget {
public:
    explicit ProgressBar(Widget* parent);

    float value() const { return mValue; }
    // Clamped to 0..1.
    void setValue(float value);

    Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;

private:
    float mValue = 0.0f;
};

} // namespace nanogui
