/*
 * Provides a deform motor with a predictable effect that also records how often it ran and what it
 * found when installed.
 */
#pragma once

#include <atomic>

#include <glm/glm.hpp>

#include "model/mesh_render_region.h"
#include "motors/framework/mesh_deform_motor.h"

// A deform motor that adds one fixed displacement to every point of its region.
class offsetTestMotor : public meshDeformMotor {
public:
    explicit offsetTestMotor(glm::vec2 offset, bool physics = false) : offset(offset), physics(physics) {}

    void runMotor() override
    {
        ++runs;
        for (glm::vec2& d : getRegion()->getLocalDisplacements())
            d += offset;
        useLocalDisplacementsOnly();
    }
    bool isPhysicsMotor() const override { return physics; }
    void onInstall() override { installedPts = getRegion() ? getRegion()->getNumPts() : -1; }

    glm::vec2 offset;
    bool physics;
    // Atomic, so runs on several threads are counted without loss.
    std::atomic<int> runs{0};
    // -2 means onInstall() has not run, -1 that it ran without a region.
    int installedPts = -2;
};
