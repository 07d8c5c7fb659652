#pragma once

// The rig image overlay: a reference picture placed over the rig on the rig-building canvas,
// as a textured sprite in the canvas's render manager, with a small tool window ("Rig Image
// Overlay") that sets its size, position and opacity. The placement is the process-wide rig
// overlay transform, so it outlives the window. The canvas answers the window's request for a
// picture (takeSetImageRequest) by asking the user for a file and passing it to setImagePath;
// the next frame loads it. A picture that cannot be loaded leaves the previous one in place.
// Runs inside the canvas's frame, under its draw lock, with its GL context current.

#include "render/imgui_manager.h"

#include <memory>
#include <string>
#include <vector>

class renderBasicTextureEntity;
class renderManager;
class shaderProgram;
class textureObject;

class RigOverlayImage : public IMGuiManager::client {
public:
    // The sprite's base size along its longer side, in world units.
    static constexpr float kBaseSize = 20.0f;

    RigOverlayImage(renderManager* manager, shaderProgram* program);
    // The sprite is marked for removal; the render manager deletes it.
    ~RigOverlayImage() override;

    void setVisible(bool flag) { visible = flag; }
    bool isVisible() const { return visible; }
    // True once per press of "Set Overlay Image...".
    bool takeSetImageRequest();
    void setImagePath(const std::string& path) { requested_path = path; }

    // One frame: the picture synchronised, the sprite placed, the window drawn while visible.
    int update() override;
    // The first two steps of a frame, without the window.
    void syncImage();
    void applyPlacement();

    // What the window's controls do.
    void requestImage() { set_image_request = true; }
    void setOnTop(bool flag);
    void clearImage();
    void resetTransform();

    renderBasicTextureEntity* getEntity() const { return entity; }
    float getBaseWidth() const { return width; }
    float getBaseHeight() const { return height; }
    bool getOnTop() const { return on_top; }

private:
    void drawWindow();

    // Owned by the render manager; null when there is none.
    renderBasicTextureEntity* entity = nullptr;
    renderManager* render_manager;
    shaderProgram* shader_program;
    std::string requested_path;
    std::string loaded_path;
    float width = kBaseSize;
    float height = kBaseSize;
    bool visible = false;
    bool set_image_request = false;
    bool on_top = false;
    // Every picture loaded stays until the overlay goes: a sprite marked for removal may still
    // be drawn once before the render manager deletes it.
    std::vector<std::unique_ptr<textureObject>> textures;
};
