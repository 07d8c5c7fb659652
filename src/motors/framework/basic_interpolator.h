#pragma once

#include "scene/lua_wrap_interface.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

// One of the 101 evenly spaced values from lo to hi inclusive, from the C library's
// generator (not seeded here).
float randomStepInRange(float lo, float hi);

// What the value of a table-driven curve is read from: one sample per frame from firstFrame
// to lastFrame (times need not be whole frames), or a constant where there is no table.
struct sampledCurve {
    const glm::vec2* samples = nullptr; // nullptr: the value is `constant`
    int32_t count = 0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    float constant = 0.0f;

    // The value at frame x, blended on the samples' own times.
    float valueAtFrame(float x) const
    {
        if (!samples) {
            return constant;
        }
        const float a = std::floor(x);
        const int b = int(a);
        const int next = std::min(b + 1, int(lastFrame));
        if (firstFrame >= b) {
            return samples[0].y;
        }
        if (lastFrame <= b) {
            return samples[count - 1].y;
        }
        // A frame's sample is found by its offset from the first.
        const int i0 = b - firstFrame;
        const int i1 = next - firstFrame;
        if (i1 >= count) {
            return samples[count - 1].y;
        }
        const int i = i0 + int(float(i1 - i0) * (x - a));
        if (i >= i1) {
            return samples[i1].y;
        }
        const glm::vec2& s0 = samples[i];
        const glm::vec2& s1 = samples[i + 1];
        if (s1.x - s0.x <= 0.0f) {
            return s0.y;
        }
        return s0.y + (s1.y - s0.y) * (x - s0.x) / (s1.x - s0.x);
    }
    // Where valueAtFrame(x) reads, for fetching it ahead.
    const void* readAddress(float x) const
    {
        if (!samples) {
            return nullptr;
        }
        const int offset = x > float(firstFrame) ? int(x) - firstFrame : 0;
        return samples + std::min(offset, count - 1);
    }
};

// A curve: a float `value` that changes as animation time advances. `t` is the curve's
// own normalised time; one update() moves it on by `step`, which is one frame.
class basicInterpolator {
public:
    basicInterpolator() = default;
    virtual ~basicInterpolator() = default;

    // The value at frame n.
    virtual float valueAtStep(float n);
    virtual float valueAt(float t);
    virtual void setTime(float x);
    // value = the value where the curve stands, then one frame on.
    virtual void update();
    // False for curves whose value depends on the history of updates.
    virtual bool isStateless();
    virtual void reset();
    // Asks for the data the next update() reads to be fetched into the cache; the set of
    // curves calls it a few curves ahead of updating them. Nothing here.
    virtual void prefetchUpdate() const {}
    // For a curve whose update() is value = valueAt(t) read from a table, then t += step with
    // no end rule: that table, so a set can step the curve from a copy of t and step without
    // its object. False for every other curve.
    virtual bool sampledView(sampledCurve&) const { return false; }

    float t = 0.0f;
    float step = 0.01f;
    // At the end (t past 1): restart from 0 (true) or hold at 1 (false).
    bool loop = false;
    // When false, t grows without bound and the end rule never applies.
    bool clampEnd = true;
    float value = 0.0f;
    // Free for the owner: the UV swap motor marks its image curve with 1123.
    int32_t tag = -1;
};

class constantInterpolator : public basicInterpolator, public luaWrapInterface {
public:
    explicit constantInterpolator(float c);

    float valueAt(float t) override;

    void setValue(float c);
    float getValue() const;

    float constant;
};

// One of the 101 evenly spaced values from lo to hi, drawn once at construction.
class randomConstantInterpolator : public basicInterpolator {
public:
    randomConstantInterpolator(float lo, float hi);

    float valueAt(float t) override;
    float getValue() const;

    float lo;
    float hi;
    float chosen;
};

class linearInterpolator : public basicInterpolator {
public:
    linearInterpolator(float from, float to);

    float valueAt(float t) override;

    float from;
    float to;
};

// Values spread evenly over t in [0, 1]; the x of the points is not used.
class splineInterpolator : public basicInterpolator {
public:
    splineInterpolator() = default;

    float valueAt(float t) override;

    void addPoint(float x, float y);
    void setPoint(int index, float x, float y);
    void rebuildSamples();

    std::vector<glm::vec2> points;
    std::vector<float> samples;
};

// Integer values held from their frame on (an image index, a sound trigger).
// Its times are frame numbers: setTime takes a frame.
class fixedValueInterpolator : public basicInterpolator {
public:
    fixedValueInterpolator();

    float valueAt(float t) override;
    void setTime(float x) override;

    void setValue(int frame, int v);
    bool removeValue(int frame);
    bool hasValue(int frame) const;
    std::map<int, int>& getValues();
    const std::map<int, int>& getValues() const;
    // Moves the frames in [from, to] by delta. Where two values land on one frame, the
    // one whose old frame was later wins.
    void shiftFramesInRange(int from, int to, int delta);

    std::map<int, int> values;
};
