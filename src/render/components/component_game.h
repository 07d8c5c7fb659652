#pragma once

// What an editing component takes from its canvas: the scene groups that step it (the "ui"
// group), the render manager that owns and draws its entities, the sprite program, and the
// component pictures by file name, loaded once per canvas. The canvas keeps one and passes it
// to every component it makes; it must outlive them and the entities they made (it owns the
// textures they draw with). Main thread.

#include <box2d/b2_math.h>

#include <map>
#include <memory>
#include <string>

class basicGameProcessInterface;
class canvasSceneGroups;
class renderBasicTextureEntity;
class renderManager;
class shaderProgram;
class textureObject;

class componentGame {
public:
    componentGame(canvasSceneGroups* groups, renderManager* renderer, shaderProgram* spriteProgram);
    ~componentGame();
    componentGame(const componentGame&) = delete;
    componentGame& operator=(const componentGame&) = delete;

    canvasSceneGroups* getGroups() const { return groups; }
    renderManager* getRenderer() const { return renderer; }
    shaderProgram* getSpriteProgram() const { return spriteProgram; }

    // The bundle picture of that name, loaded on first use; null with a message when missing.
    textureObject* getGameTexture(const std::string& fileName);
    // A plain white texture of this canvas, made on first use.
    textureObject* getPlainTexture();
    // Into the "ui" group, which updates it every frame and deletes it once it is flagged.
    void addToUi(basicGameProcessInterface* component);

    // A sprite of the picture, without a body, added to the render manager's list in layer
    // 2 with the given pick margin; null when the picture is missing.
    renderBasicTextureEntity* makeSprite(const std::string& fileName, float hitMargin);
    renderBasicTextureEntity* makeSprite(textureObject* texture, float hitMargin);

    // Width of the camera's view over the default view's: 2 when the canvas shows twice the
    // default width.
    float getZoomRatio() const;
    // The unit of markers that keep their size on screen: 20 × the zoom ratio.
    float getMarkerUnit() const { return 20.0f * getZoomRatio(); }

private:
    canvasSceneGroups* groups;
    renderManager* renderer;
    shaderProgram* spriteProgram;
    std::map<std::string, std::unique_ptr<textureObject>> textures;
    std::unique_ptr<textureObject> plainTexture;
};

// min(max(v, 0), 1): pulse values used as opacities.
float clampUnit(float v);
