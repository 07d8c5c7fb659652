/*
 * Implements curves that carry their own state from one update to the next, so their value depends
 * on how many updates have run and cannot be computed from a time alone; that is why they report
 * themselves as not stateless. An update first runs the base update, which clears the value and
 * advances t, then applies the curve's rule and publishes the result in value. Where reset() is
 * overridden, it restores the curve's starting state along with the base's.
 */
#include "motors/framework/procedural_interpolators.h"

#include "foundation/single_bounce_value.h"

#include <cmath>

// The sign of the speed is dropped because update() picks the direction itself. Start and first
// target are both random draws.
randomInterpolator::randomInterpolator(float lo_in, float hi_in, float speed_in)
    : lo(lo_in), hi(hi_in), speed(std::fabs(speed_in))
{
    current = draw();
    target = draw();
}

float randomInterpolator::draw() const
{
    return randomStepInRange(lo, hi);
}

void randomInterpolator::update()
{
    basicInterpolator::update();
    // Closer than one step, the curve lands on the target instead of overshooting: at speed 2,
    // going from 9 to 10 gives 10. For a range of 0 to 10 the next target should then lie more
    // than 2 away; after ten failed tries the last draw stands.
    if (speed > std::fabs(target - current)) {
        current = target;
        // A new target well away from here, but give up after ten tries: a narrow
        // range may have none.
        const double minDistance = 0.2 * (double(hi) - double(lo));
        for (int i = 0; i < 10; ++i) {
            target = draw();
            if (std::fabs(double(target) - double(current)) > minDistance) {
                break;
            }
        }
    } else {
        current = target - current < 0.0f ? current - speed : current + speed;
    }
    value = current;
}

bool randomInterpolator::isStateless()
{
    return false;
}

void randomInterpolator::setCurrent(float x)
{
    current = x;
}

gradualInterpolator::gradualInterpolator(float initial_in, float target_in, float rate_in)
    : initial(initial_in), current(initial_in), target(target_in), rate(rate_in)
{
}

void gradualInterpolator::update()
{
    basicInterpolator::update();
    // Approaches by shrinking steps: from 0 to 10 at rate 0.25 it gives 2.5, then 4.375.
    current = current + (target - current) * rate;
    value = current;
}

bool gradualInterpolator::isStateless()
{
    return false;
}

void gradualInterpolator::reset()
{
    basicInterpolator::reset();
    current = initial;
}

springInterpolator::springInterpolator(float initial_in, float target_in, float stiffness_in,
                                       float damping_in)
    : stiffness(stiffness_in), damping(damping_in), current(initial_in), initial(initial_in),
      target(target_in)
{
}

void springInterpolator::update()
{
    basicInterpolator::update();
    const float dt = step;
    // Velocity is updated first and the new one moves the position. Damping multiplies once per
    // update and is not scaled by dt. From rest at 0 with target 10, stiffness 4, damping 0.5 and
    // dt 0.5, velocity becomes 10 and the position 5.
    velocity = (velocity - (current - target) * stiffness * dt) * damping;
    current = current + velocity * dt;
    value = current;
}

bool springInterpolator::isStateless()
{
    return false;
}

void springInterpolator::reset()
{
    basicInterpolator::reset();
    velocity = 0.0f;
    current = initial;
}

// The curve owns the bounce object and deletes it in its destructor, which is why copying is
// disabled.
bounceInterpolator::bounceInterpolator(float from, float to, float speed)
    : bounce(new singleBounceValue(from, to, speed))
{
}

bounceInterpolator::~bounceInterpolator()
{
    delete bounce;
}

void bounceInterpolator::update()
{
    basicInterpolator::update();
    bounce->step();
    value = bounce->getValue();
}

bool bounceInterpolator::isStateless()
{
    return false;
}

void bounceInterpolator::reset()
{
    basicInterpolator::reset();
    bounce->resetToStart();
}

deltaInterpolator::deltaInterpolator(float delta_in) : delta(delta_in) {}

void deltaInterpolator::update()
{
    basicInterpolator::update();
    // Adds before publishing, so the first update already yields delta, not 0.
    total = total + delta;
    value = total;
}

bool deltaInterpolator::isStateless()
{
    return false;
}

void deltaInterpolator::reset()
{
    basicInterpolator::reset();
    total = 0.0f;
}

sinInterpolator::sinInterpolator(float amplitude_in, float frequency_in, float phase_in, float decay_in,
                                 float offset_in)
    : amplitude(amplitude_in), frequency(frequency_in), phase(phase_in), decay(decay_in), offset(offset_in),
      factor(decay_in)
{
    loop = false;
    clampEnd = false;
}

void sinInterpolator::update()
{
    basicInterpolator::update();
    // The factor starts at decay and is multiplied again before use, so with amplitude 8 and decay
    // 0.5 the first update swings by 2, the next by 1.
    factor = factor * decay;
    value = std::sin(frequency * t + phase) * (factor * amplitude) + offset;
}

bool sinInterpolator::isStateless()
{
    return false;
}

void sinInterpolator::reset()
{
    basicInterpolator::reset();
    factor = decay;
}

gravityCollideInterpolator::gravityCollideInterpolator(float position_in, float floor_in, float velocity_in,
                                                       float gravity_in, float restitution_in)
    : floor(floor_in), gravity(gravity_in), position(position_in), velocity(velocity_in),
      restitution(restitution_in)
{
}

void gravityCollideInterpolator::update()
{
    basicInterpolator::update();
    const float dt = step;
    // Positive gravity pulls down. From position 1 at rest with gravity 10, dt 0.5, floor 0 and
    // restitution 0.5, velocity becomes -5 and the position -1.5, which is put back to 0 with an
    // upward velocity of 2.5.
    velocity = velocity - gravity * dt;
    position = position + velocity * dt;
    if (floor > position) {
        position = floor;
        velocity = std::fabs(velocity) * restitution;
    }
    value = position;
}

bool gravityCollideInterpolator::isStateless()
{
    return false;
}
