#pragma once

#include "motors/framework/mesh_deform_motor.h"

// Flaps a region like a wing: each step its rest shape is scaled vertically about its lowest
// rest point by the sine of an angle that grows with time.
class meshDeformFlapMotor : public meshDeformMotor {
public:
    meshDeformFlapMotor();

    void runMotor() override;
    bool canReattachByName() const override { return true; }
    void onInstall() override;
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getAngle() const { return angle; }
    float getBaseY() const { return baseY; }

private:
    // Radians per second, and the angle offset.
    float speed = 0.0f;
    float phase = 0.0f;
    float baseY = 0.0f;
    float angle = 0.0f;
};
