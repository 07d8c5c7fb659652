#pragma once

#include "motors/bone/mesh_ik_rotate_motor.h"

// A walking leg of exactly three bones (thigh, shin, foot) from a few numbers. The hip stays on
// the posed parent; the ankle follows the travelling arc target, thigh and shin solved exactly;
// the foot turns between a lifted and a landed angle (degrees, absolute: 0 points along +x)
// by where the ankle is in its cycle. With the smart ground on, the ankle travels at constant
// speed along the arc's outline and neither the ankle nor the toe goes below the ground line.
// The chain's joints are hip, knee, ankle and toe.
class meshLegMotor : public meshIKRotateMotor {
public:
    meshLegMotor();

    int minBoneCount() const override;
    // Also starts the next foot placement from the cycle directly.
    void setupMotor() override;
    // The arc's handle, which also shows the ground line.
    void syncGuiNodes(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // Thigh and shin solved exactly towards the arc target; the toe turns with the shin.
    void solveChain() override;
    // Places the foot.
    void afterSolve() override;
    // Along the outline with the smart ground on, else along the arc.
    void advanceArc() override;

    // Where the ankle is in its cycle, in percent: 0 to 100 around the arc, shifted by footPhase.
    float cyclePosition() const;
    float getFootAngle() const { return footAngle; }

private:
    // The foot angle straight from the cycle position, as after a set-up.
    void setFootFromCycle(float c);
    // The foot turns a fixed fraction of what remains towards its goal.
    void easeFoot(float c);
    // Ankle and toe on or above the ground, the foot angled by how far along the outline the ankle is.
    void placeOnSmartGround();
    // The toe at angle degrees from the ankle, length times the foot's length away.
    void placeToe(float angle, float length);

    // The values the installer keys, so that a leg run before its curves are read still walks.
    float liftTime = 50.0f;
    float liftSpeed = 10.0f;
    float landTime = 10.0f;
    float landSpeed = 10.0f;
    float liftAngle = -70.0f;
    float landAngle = 10.0f;
    float footPhase = 30.0f;
    float footAngle = 0.0f;
    float smartGroundActive = 0.0f;
    float smartGroundY = -1.0f;
    float smartFootScale = 1.0f;
    bool footReset = false;
};
