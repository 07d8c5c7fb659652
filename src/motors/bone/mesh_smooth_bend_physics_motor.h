#pragma once

#include "motors/bone/mesh_bend_physics_motor.h"

// The bend physics motor on a three-point control polygon spanning the chain: the chain's path
// points are laid on the quadratic curve of the simulated points, so a chain of any length
// bends as one smooth arc. The first segment's rest target is the first bone's posed rest end.
class meshSmoothBendPhysicsMotor : public meshBendPhysicsMotor {
public:
    meshSmoothBendPhysicsMotor();

    // Simulates the curve's control points: the chain's ends and their midpoint.
    void setupMotor() override;
    void runMotor() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    const std::vector<glm::vec3>& getCurveControls() const { return curveControls; }
    const std::vector<float>& getPathParams() const { return pathParams; }
};
