#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "motors/bone/mesh_bend_physics_motor.h"

// A rope held at both ends: its start follows the parent bone and its end is pinned to the
// point keyed by "pinX" and "pinY" (world units) or dragged by its handle. Between them it
// sags under gravity, stretches, and is pulled towards its rest shape. It has its own solver:
// the physics mode and force fields do not move it.
class meshPinRopePhysicsMotor : public meshBendPhysicsMotor {
public:
    meshPinRopePhysicsMotor();

    int minBoneCount() const override;
    bool acceptsKeySamples() const override;
    // Keys "pinX" and "pinY", which must be key curves; empty lists key nothing.
    void setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                            const std::vector<glm::vec2>& ySamples) override;
    // Also pins both ends and puts the pin's handle on the rope's end.
    void setupMotor() override;
    void runMotor() override;
    void keyGuiNode(float frame, int nodeIndex) override;
    // The handle shows the keyed pin; only when both pin curves are key curves.
    void syncGuiNodes(float frame) override;
    // Moves the keyed pin a quarter unit per amount; only when both pin curves are key curves.
    void nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

private:
    void solveRope();
    // Puts the rope's end on the pin and the point before it at its rest distance from the pin.
    void applyPin();

    float pinX = 0.0f;
    float pinY = 0.0f;
};
