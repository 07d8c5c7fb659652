#pragma once

#include <cstdint>

#include "motors/framework/mesh_deform_motor.h"

// Blinks a region like an eyelid: at moments drawn from a small deterministic generator it
// squashes the rest shape onto the lowest rest point and opens it again along half a cosine
// wave, so every bake blinks at the same frames.
class meshDeformBlinkMotor : public meshDeformMotor {
public:
    meshDeformBlinkMotor();

    void runMotor() override;
    bool canReattachByName() const override { return true; }
    void onInstall() override;
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    float getBlinkAngle() const { return blinkAngle; }
    int32_t getRngState() const { return rngState; }

private:
    // Degrees added to the blink angle per step.
    float speed = 0.0f;
    // Chance of starting a blink per idle step, in thousandths.
    float frequency = 0.0f;
    float phase = 0.0f;
    float lastPhase = 0.0f;
    float baseY = 0.0f;
    float blinkAngle = 0.0f;
    int32_t rngState = 0;
    int32_t seed = 1000;
};
