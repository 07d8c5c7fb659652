/*
 * Steps a float back and forth between two limits, clamping it at a limit before it turns or rests
 * there.
 */
#include "foundation/single_bounce_value.h"

singleBounceValue::singleBounceValue(float start, float end, float stepSize)
    : start(start), end(end), stepSize(stepSize), current(start)
{
}

void singleBounceValue::step()
{
    // stepSize has to carry the sign of end - start: with limits 0 and 1 and a step of 0.4 the
    // value goes 0.4, 0.8, 1 (clamped from 1.2), then 0.6.
    current += forward ? stepSize : -stepSize;
    if (start < end) {
        if (current > end) {
            current = end;
            if (!noBounce) forward = false;
        }
        if (current < start) {
            current = start;
            if (!noBounce) forward = true;
        }
    } else {
        if (current < end) {
            current = end;
            if (!noBounce) forward = false;
        }
        if (current > start) {
            current = start;
            if (!noBounce) forward = true;
        }
    }
}

float singleBounceValue::resetToStart()
{
    current = start;
    forward = true;
    return start;
}

void singleBounceValue::resetToEnd()
{
    current = end;
    forward = false;
}

// A value left outside the new limits is clamped by the next step().
void singleBounceValue::setRange(float start, float end, float stepSize)
{
    this->start = start;
    this->end = end;
    this->stepSize = stepSize;
}
