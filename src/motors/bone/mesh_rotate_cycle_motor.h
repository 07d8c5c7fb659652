#pragma once

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_motor.h"

class meshBone;

// Swings each of its bones between startAngle and endAngle (degrees) along a sine, about the
// bone's start shifted by (pivotX, pivotY) in its parent's space: a wagging tail, a beating fin.
// It keeps its own phase, which restarts at every set-up.
class meshRotateCycleMotor : public meshBonesMotor {
public:
    meshRotateCycleMotor();

    // Also clears the six property fields and the phase; the curves set them again at the next update.
    void setupMotor() override;
    void runMotor() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

private:
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    float phase = 0.0f;
    float speed = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float time = 0.0f;
};

// How the oscillating motors pose a bone: s and e are its start and end in its parent's space
// (where its local rest points live), carried into world space by the parent's posed frame.
void setBoneFromLocalPoints(meshBone* bone, const glm::vec3& s, const glm::vec3& e);
