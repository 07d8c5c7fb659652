#pragma once

#include "motors/framework/mesh_bones_motor.h"

// Pulses the vertical extent of each of its bones with a sine of its manager's time. Nothing
// creates it: it has no descriptor, no installer and no factory entry, and it saves under the
// base type name, which reading refuses.
class meshScaleBounceMotor : public meshBonesMotor {
public:
    meshScaleBounceMotor();

    void runMotor() override;

private:
    float phase = 0.0f;
    float speed = 0.0f;
    float scale = 0.0f;
};
