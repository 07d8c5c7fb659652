#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "motors/bone/mesh_ik_rotate_motor.h"
#include "motors/bone/mesh_smooth_ik_motor.h"

// The smooth IK chain reaching for the travelling arc target of the IK rotate motor: the chain
// bends as one curve towards a point circling the keyed centre. It has no outline travel.
class meshSmoothIKRotateMotor : public meshSmoothIKMotor {
public:
    meshSmoothIKRotateMotor();

    // Also restarts the travel.
    void setupMotor() override;
    void runMotor() override;
    void keyGuiNode(float frame, int nodeIndex) override;
    void syncGuiNodes(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The IK motor's joints, with a handle on the arc's centre.
    void buildJoints(const std::vector<glm::vec3>& points) override;
    glm::vec3 getTarget() const override;

    const ikArcTarget& getArc() const { return arc; }

protected:
    ikArcTarget arc;
};
