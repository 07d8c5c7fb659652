#pragma once

#include "motors/framework/mesh_bones_motor.h"

// Bobs each of its bones along its parent's x and y axes, each axis by its own sine between a
// minimum and a maximum offset times an amplitude: a floating object, a head nodding in place.
// It keeps one phase per axis, which restarts at every set-up.
class meshMoveBounceMotor : public meshBonesMotor {
public:
    meshMoveBounceMotor();

    void setupMotor() override;
    void runMotor() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

private:
    float ampX = 0.0f;
    float ampY = 0.0f;
    float minX = -1.0f;
    float maxX = 1.0f;
    float minY = -1.0f;
    float maxY = 1.0f;
    float speedX = 0.0f;
    float speedY = 0.0f;
    float phaseX = 0.0f;
    float phaseY = 0.0f;
    float timeX = 0.0f;
    float timeY = 0.0f;
};
