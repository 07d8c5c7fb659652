#pragma once

// A wireframe of the selected warp motor's mesh over the rig canvas, posed by the mesh's own
// transform or, once the warp editor has animated it, by the motor's rotation curves at the
// current frame. Registered by the canvas.

#include "scene/basic_game_process_interface.h"

#include <glm/vec2.hpp>

#include <vector>

class basicGame;
class meshWarpMotor;
class renderGeneralTrianglesEntity;

class warpRenderComponent : public basicGameProcessInterface {
public:
    warpRenderComponent(basicGame* game, meshWarpMotor* motor);
    ~warpRenderComponent() override;

    void update() override;
    void setShown(bool flag) { shown = flag; }
    bool isShown() const { return shown; }

    renderGeneralTrianglesEntity* mesh = nullptr;
    // Pose by the mesh's own transform rather than the motor's rotation curves.
    bool useBindPose = true;

private:
    meshWarpMotor* motor;
    // Every point samples the middle of the texture.
    std::vector<glm::vec2> uvs;
    bool shown = true;
};
