/*
 * Serves components with sprites and textures, keeping one texture per file name and passing each
 * new sprite to the render manager. The sprites draw with textures held here, so the cache has to
 * live as long as they do.
 */
#include "render/components/component_game.h"

#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/texture_object.h"
#include "scene/canvas_scene_groups.h"

#include <algorithm>
#include <cstdio>

componentGame::componentGame(canvasSceneGroups* groups, renderManager* renderer, shaderProgram* spriteProgram)
    : groups(groups), renderer(renderer), spriteProgram(spriteProgram)
{
}

componentGame::~componentGame() = default;

// A failed load is not remembered, so the next request for that name tries again.
textureObject* componentGame::getGameTexture(const std::string& fileName)
{
    const auto found = textures.find(fileName);
    if (found != textures.end()) return found->second.get();
    std::unique_ptr<textureObject> loaded = loadTextureFromBundleImage(fileName, true, true, 0.0f, 1.0f, 0.0f, 1.0f);
    if (!loaded) {
        std::printf("componentGame::getGameTexture() - ERROR! No picture named %s.\n", fileName.c_str());
        return nullptr;
    }
    loaded->name = fileName;
    // The map keeps ownership; callers get a borrowed pointer, which stays valid as more textures
    // are added.
    return textures.emplace(fileName, std::move(loaded)).first->second.get();
}

textureObject* componentGame::getPlainTexture()
{
    if (!plainTexture) plainTexture = makePlainWhiteTexture();
    return plainTexture.get();
}

void componentGame::addToUi(basicGameProcessInterface* component)
{
    groups->addGameProcessObject("ui", component);
}

renderBasicTextureEntity* componentGame::makeSprite(const std::string& fileName, float hitMargin)
{
    return makeSprite(getGameTexture(fileName), hitMargin);
}

renderBasicTextureEntity* componentGame::makeSprite(textureObject* texture, float hitMargin)
{
    std::unique_ptr<renderBasicTextureEntity> sprite = renderBasicTextureEntity::create(nullptr, spriteProgram, texture);
    if (!sprite) return nullptr;
    sprite->tag = 2;
    sprite->hitMargin = hitMargin;
    // Ownership passes to the render manager here, so the returned pointer is for use, not for
    // deletion.
    renderBasicTextureEntity* entity = sprite.release();
    renderer->addEntity(entity, false);
    return entity;
}

float componentGame::getZoomRatio() const
{
    const float defaultWidth = renderer->defaultView[2] - renderer->defaultView[0];
    // An empty default view gives a ratio of 1 instead of a division by zero.
    if (defaultWidth == 0.0f) return 1.0f;
    return (renderer->cameraView[2] - renderer->cameraView[0]) / defaultWidth;
}

float clampUnit(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}
