#pragma once

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

class bezierPathSplineInterpolator;

namespace InterpUtilities {

// An easing shape. Each variant takes elapsed time t, start value b, total change c and
// duration d, and returns the value at t.
class EaseFunction {
public:
    explicit EaseFunction(std::string name);
    virtual ~EaseFunction() = default;

    virtual float easeIn(float t, float b, float c, float d) const = 0;
    virtual float easeOut(float t, float b, float c, float d) const = 0;
    virtual float easeInOut(float t, float b, float c, float d) const = 0;

    const std::string& getName() const;

private:
    std::string name;
};

class EaseCubic : public EaseFunction {
public:
    EaseCubic();
    float easeIn(float t, float b, float c, float d) const override;
    float easeOut(float t, float b, float c, float d) const override;
    float easeInOut(float t, float b, float c, float d) const override;
};

// Overshoots the ends before settling.
class EaseBack : public EaseFunction {
public:
    EaseBack();
    float easeIn(float t, float b, float c, float d) const override;
    float easeOut(float t, float b, float c, float d) const override;
    float easeInOut(float t, float b, float c, float d) const override;
};

class EaseElastic : public EaseFunction {
public:
    EaseElastic();
    float easeIn(float t, float b, float c, float d) const override;
    float easeOut(float t, float b, float c, float d) const override;
    float easeInOut(float t, float b, float c, float d) const override;
};

class EaseBounce : public EaseFunction {
public:
    EaseBounce();
    float easeIn(float t, float b, float c, float d) const override;
    float easeOut(float t, float b, float c, float d) const override;
    float easeInOut(float t, float b, float c, float d) const override;
};

// The variants, as buildEasedKeys takes them.
enum EaseKind { EASE_IN = 0, EASE_OUT = 1, EASE_IN_OUT = 2 };

// Appends one of each shape, in the order Cubic, Back, Elastic, Bounce.
void buildEaseFunctionList(std::vector<std::unique_ptr<EaseFunction>>& list);

// The shape sampled once per whole frame from startKey to endKey (frame, value), fitted
// with Bezier keys and handles. smoothing runs from 0 to 100. Empty when the keys are not
// at least one frame apart.
std::vector<glm::vec2> buildEasedKeys(const EaseFunction& function, int kind, glm::vec2 startKey,
                                      glm::vec2 endKey, float smoothing);

// Replaces the stretch of the curve from startKey to endKey by the eased keys; the points
// before and after it stay. Changes nothing when there is no eased stretch.
void applyEaseToCurve(const EaseFunction& function, bezierPathSplineInterpolator& curve, int kind,
                      glm::vec2 startKey, glm::vec2 endKey, float smoothing);

// Reads the keys as angles in degrees and gives each key after the first the turn of its angle
// nearest the key before, so no segment spins more than half a turn (350 then 10 becomes 350
// then 370). Each segment's two handles go to its midpoint, making it straight, since handles
// shaped for the old values would bulge. Key times stay. A curve of one key is left alone.
void unwrapAngleKeys(bezierPathSplineInterpolator& curve);

} // namespace InterpUtilities
