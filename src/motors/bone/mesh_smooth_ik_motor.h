#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "motors/bone/mesh_ik_motor.h"

// Reaches for the IK target with a chain of any length that bends as one smooth curve rather
// than at every joint. The chain is reduced to two virtual segments meeting at a knee a
// fraction "bendRatio" of the way from its rest start to its rest end; those are solved
// exactly, and every point of the chain is laid on the quadratic curve of the three solved
// points. The solve has no memory: it depends only on the curves and the parent's pose.
class meshSmoothIKMotor : public meshIKMotor {
public:
    meshSmoothIKMotor();

    // The chain path, its curve parameters and the rest chain the knee is placed on.
    void setupMotor() override;
    void runMotor() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The three joints become the curve's controls and the chain is laid along the curve.
    void applyJoints() override;

protected:
    std::vector<glm::vec3> restChainPoints;
    float bendRatio = 0.5f;
};
