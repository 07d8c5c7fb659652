#pragma once

#include <string>
#include <vector>

#include "motors/scene/force_field_motor.h"

// A force field that pushes along one general direction, its angle and strength varied over
// space and time by seeded noise. The curves "angle", "angleDelta", "turbulence", "scale",
// "freq", "falloff" and "scaleFreq" feed the members below, each in the unit the field uses.
class forceFieldDirectionMotor : public forceFieldMotor {
public:
    forceFieldDirectionMotor();
    ~forceFieldDirectionMotor() override;

    // The grid's sample at the point, within the radius; none outside it or on a field whose
    // radius is not positive.
    glm::vec2 getForceAt(const glm::vec2& point) const override;
    // A new grid with every cell's seeds drawn again from the same sequence.
    void buildField() override;
    void updateField() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getAngle() const { return angle; }
    float getAngleDelta() const { return angleDelta; }
    float getTurbulence() const { return turbulence; }
    float getScale() const { return scale; }
    float getFreq() const { return freq; }
    float getFalloff() const { return falloff; }
    float getScaleFreq() const { return scaleFreq; }
    const std::vector<float>& getAngleSeeds() const { return angleSeed; }
    const std::vector<float>& getScaleSeeds() const { return scaleSeed; }

private:
    // Degrees.
    float angle = 0.0f;
    float angleDelta = 30.0f;
    // The curve's value / 10.
    float turbulence = 1.0f;
    // The curve's value x 200.
    float scale = 1.0f;
    // The curve's value / 100.
    float freq = 10.0f;
    float falloff = 0.0f;
    // The curve's value / 100.
    float scaleFreq = 1.0f;
    // One entry per stored grid cell.
    std::vector<float> anglePhase;
    std::vector<float> scalePhase;
    std::vector<float> angleSeed;
    std::vector<float> scaleSeed;
};

namespace meshBoneUtil {
// A new force field for "forceFieldDirectionMotor", the one kind there is; else null.
forceFieldDirectionMotor* createForceFieldDirectionMotor(const std::string& type);
} // namespace meshBoneUtil
