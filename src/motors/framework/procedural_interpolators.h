#pragma once

#include "motors/framework/basic_interpolator.h"

class singleBounceValue;

// Curves whose value evolves by a rule at every update rather than being a function of
// time. Each update runs the base update first (value 0, t advanced) and then its rule,
// which writes `value`. dt is the curve's `step`.

// Wanders between random targets in [lo, hi] at `speed` per update.
class randomInterpolator : public basicInterpolator {
public:
    randomInterpolator(float lo, float hi, float speed);

    void update() override;
    bool isStateless() override;

    void setCurrent(float x);

    float lo;
    float hi;
    float target = 0.0f;
    float speed;
    float current = 0.0f;

private:
    float draw() const;
};

// Moves the fraction `rate` of the remaining way to `target` at every update.
class gradualInterpolator : public basicInterpolator {
public:
    gradualInterpolator(float initial, float target, float rate);

    void update() override;
    bool isStateless() override;
    void reset() override;

    float initial;
    float current;
    float target;
    float rate;
};

// A damped spring pulling `current` toward `target`.
class springInterpolator : public basicInterpolator {
public:
    springInterpolator(float initial, float target, float stiffness, float damping);

    void update() override;
    bool isStateless() override;
    void reset() override;

    float stiffness;
    float damping;
    float current;
    float velocity = 0.0f;
    float initial;
    float target;
};

// Bounces between two limits at `speed` per update.
class bounceInterpolator : public basicInterpolator {
public:
    bounceInterpolator(float from, float to, float speed);
    ~bounceInterpolator() override;
    bounceInterpolator(const bounceInterpolator&) = delete;
    bounceInterpolator& operator=(const bounceInterpolator&) = delete;

    void update() override;
    bool isStateless() override;
    void reset() override;

    singleBounceValue* bounce;
};

// A running sum: delta is added at every update.
class deltaInterpolator : public basicInterpolator {
public:
    explicit deltaInterpolator(float delta);

    void update() override;
    bool isStateless() override;
    void reset() override;

    float delta;
    float total = 0.0f;
};

// A sine over t whose amplitude is multiplied by `decay` at every update.
class sinInterpolator : public basicInterpolator {
public:
    sinInterpolator(float amplitude, float frequency, float phase, float decay, float offset);

    void update() override;
    bool isStateless() override;
    void reset() override;

    float amplitude;
    float frequency;
    float phase;
    float decay;
    float offset;
    float factor;
};

// Falls under gravity and bounces off a floor, losing speed by `restitution`.
class gravityCollideInterpolator : public basicInterpolator {
public:
    gravityCollideInterpolator(float position, float floor, float velocity, float gravity, float restitution);

    void update() override;
    bool isStateless() override;

    float floor;
    float gravity;
    float position;
    float velocity;
    float restitution;
};
