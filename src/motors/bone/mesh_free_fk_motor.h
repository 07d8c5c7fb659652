#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_motor.h"

// Poses one bone like the FK motor, but in world space: "posX" and "posY" are the world position
// of its start, and its direction does not follow its parent. The track-bone tool keys it from
// sampled positions. As with the FK motor, "scale" is keyed but never read.
class meshFreeFKMotor : public meshBonesMotor {
public:
    meshFreeFKMotor();

    bool isNotFKMotor() const override;
    bool acceptsKeySamples() const override;
    // Keys "posX" from xSamples and "posY" from ySamples, (frame, value) each. Keys nothing, with
    // a message, when a list is empty or either curve is not a key curve.
    void setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                            const std::vector<glm::vec2>& ySamples) override;
    void setupMotor() override;
    void runMotor() override;
    void keyGuiNode(float frame, int nodeIndex) override;
    void syncGuiNodes(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

private:
    float posX = 0.0f;
    float posY = 0.0f;
    float angle = 0.0f;
    float scale = 1.0f;
};
