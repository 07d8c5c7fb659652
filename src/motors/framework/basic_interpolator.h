#pragma once

#include "scene/lua_wrap_interface.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <vector>

// One of the 101 evenly spaced values from lo to hi inclusive, from the C library's
// generator (not seeded here).
float randomStepInRange(float lo, float hi);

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
