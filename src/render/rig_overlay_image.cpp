/*
 * Keeps one picture sprite on the rig canvas in step with a chosen path and the shared overlay
 * transform. Each update first loads a newly requested picture, then applies the transform to the
 * sprite, then draws the tool window. The window writes its sliders back to the transform, so a
 * change there reaches the sprite on the following update. Sprites pass to the render manager and
 * are given up by setting removeMark, while their textures stay here.
 */
#include "render/rig_overlay_image.h"

#include "document/engine_values.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/texture_object.h"

#include <imgui.h>

#include <algorithm>

namespace {

// Drawn after the character when on top, before it otherwise.
constexpr int kLayerOnTop = 2;
constexpr int kLayerBelow = 1;

} // namespace

RigOverlayImage::RigOverlayImage(renderManager* manager, shaderProgram* program)
    : render_manager(manager), shader_program(program)
{
}

RigOverlayImage::~RigOverlayImage()
{
    if (entity) entity->removeMark = true;
}

// Reading clears the request, so one press leads to one file dialog.
bool RigOverlayImage::takeSetImageRequest()
{
    const bool requested = set_image_request;
    set_image_request = false;
    return requested;
}

int RigOverlayImage::update()
{
    const int count = client::update();
    // Loading comes before placing, so a new sprite gets its position and size in the frame that
    // creates it.
    syncImage();
    applyPlacement();
    if (visible) drawWindow();
    return count;
}

void RigOverlayImage::syncImage()
{
    if (requested_path == loaded_path) return;
    // Recorded before loading, so a file that fails is not read again on each frame. Choosing the
    // same path again therefore does nothing.
    loaded_path = requested_path;
    std::unique_ptr<textureObject> texture =
        loadTextureFromFile(loaded_path, "", true, true, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
    if (!texture || texture->width <= 0 || texture->height <= 0) return;
    const float w = float(texture->width), h = float(texture->height);
    // The shorter side gets kBaseSize and the other grows with the aspect ratio: 800 x 400 pixels
    // become 40 x 20 units, 400 x 800 become 20 x 40.
    width = height = kBaseSize;
    if (w > h)
        width = kBaseSize * w / h;
    else
        height = kBaseSize * h / w;
    std::unique_ptr<renderBasicTextureEntity> sprite =
        renderBasicTextureEntity::create(nullptr, shader_program, texture.get());
    if (!sprite) return;
    // The old sprite is given up only now that its successor exists, so the failures above leave
    // it on screen.
    if (entity) entity->removeMark = true;
    entity = sprite.release();
    render_manager->addEntity(entity);
    // Moving the pointer leaves the texture object where it is, so the address given to the sprite
    // stays valid.
    textures.push_back(std::move(texture));
    // A new picture starts on top, whatever the box was set to before.
    setOnTop(true);
}

void RigOverlayImage::applyPlacement()
{
    if (!entity) return;
    const tvk::engine_state::rigOverlayTransform placement = tvk::engine_state::getRigOverlayTransform();
    entity->position.Set(placement.x_offset, placement.y_offset);
    entity->size.Set(placement.x_scale * width, placement.y_scale * height);
    entity->opacity = std::clamp(placement.alpha, 0.0f, 1.0f);
}

void RigOverlayImage::setOnTop(bool flag)
{
    on_top = flag;
    if (entity) entity->tag = flag ? kLayerOnTop : kLayerBelow;
}

void RigOverlayImage::clearImage()
{
    // The path stays loaded, so the same picture is not read again until another is chosen.
    if (entity) entity->removeMark = true;
    // The manager will delete the marked sprite, so the pointer must be dropped before
    // applyPlacement could use it again.
    entity = nullptr;
}

void RigOverlayImage::resetTransform()
{
    tvk::engine_state::setRigOverlayTransform(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

void RigOverlayImage::drawWindow()
{
    const float scale = tvk::engine_state::getUIScale(2.0f);
    ImGui::SetNextWindowSize(ImVec2(360.0f * scale, 233.0f * scale));
    ImGui::Begin("Rig Image Overlay", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    if (ImGui::Button("Set Overlay Image...")) requestImage();
    const tvk::engine_state::rigOverlayTransform placement = tvk::engine_state::getRigOverlayTransform();
    // One slider serves both scales. It starts from x_scale and is written to both, so showing the
    // window evens out an unequal pair.
    float size = placement.x_scale, x = placement.x_offset, y = placement.y_offset, alpha = placement.alpha;
    ImGui::SliderFloat("Size", &size, 0.1f, 6.0f, "%.3f");
    ImGui::SliderFloat("PosX", &x, -80.0f, 80.0f, "%.3f");
    ImGui::SliderFloat("PosY", &y, -80.0f, 80.0f, "%.3f");
    ImGui::SliderFloat("Alpha", &alpha, 0.1f, 0.95f, "%.3f");
    // Stored before the buttons are handled; placed after them, it would overwrite a reset with
    // the old slider values.
    tvk::engine_state::setRigOverlayTransform(x, y, size, size, alpha);
    bool top = on_top;
    if (ImGui::Checkbox("On Top", &top)) setOnTop(top);
    if (ImGui::Button("Clear")) clearImage();
    if (ImGui::Button("Reset Transform")) resetTransform();
    // Hides the window alone; the sprite stays and is still placed by update.
    if (ImGui::Button("Close")) visible = false;
    ImGui::End();
}
