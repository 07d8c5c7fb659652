#pragma once

// A value that moves by a fixed step per update and bounces between two limits
// (or stops at them when noBounce is set). The limits may be given in either order.
class singleBounceValue {
public:
    singleBounceValue(float start, float end, float stepSize);
    virtual ~singleBounceValue() = default;

    void step();
    float resetToStart();
    void resetToEnd();
    float getValue() const { return current; }
    // Keeps the current value and direction.
    void setRange(float start, float end, float stepSize);

    float start;
    float end;
    float stepSize;
    float current;
    bool forward = true;
    bool noBounce = false;
};
