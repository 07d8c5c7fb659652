#pragma once

#include <box2d/b2_math.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class baseBody;
class baseWeaponRender;
class renderManager;

// Drawing preparations the manager applies before an entity draws.
struct renderPrepareProperties {
    // Index into the manager's scissor boxes; -1 for none.
    std::int32_t scissorIndex = -1;
};

// A drawable object of a canvas. Handed to a renderManager, which owns it from then on,
// sets its matrix before every pass and deletes it once removeMark is set (after
// releaseDrawResources). It owns the attachments drawn with it (weaponRenders). Main thread,
// inside the owning view's draw lock.
class renderBasicEntity {
public:
    explicit renderBasicEntity(baseBody* owner);
    virtual ~renderBasicEntity();
    renderBasicEntity(const renderBasicEntity&) = delete;
    renderBasicEntity& operator=(const renderBasicEntity&) = delete;

    // Marks the entity for removal once its owner body is marked dead.
    virtual void update(renderManager* manager);
    // Issues the entity's GL drawing with mvpMatrix.
    virtual void draw() = 0;
    virtual int getTag() const { return tag; }
    // The kind code of the scene layer's bodies: 7 for the posed mesh, curve and video
    // entities, 19 for text, the owner body's kind for sprites.
    virtual int getObjectType() = 0;
    // Point pick in world units.
    virtual bool hitTest(const b2Vec2& point);
    // The manager's viewport rectangle (left, bottom, right, top); zeros without a manager.
    virtual std::array<float, 4> getManagerViewport() const;
    // Frees the entity's GL objects; the manager calls it before deleting the entity.
    virtual void releaseDrawResources() {}
    // Each attachment in order gets its per-frame draw call with mvpMatrix.
    void drawAttachments();

    // The scene body this entity shows; not owned, may be null.
    baseBody* owner = nullptr;
    bool removeMark = false;
    bool visible = true;
    // Set when the entity is added to or inserted into a manager.
    renderManager* manager = nullptr;
    float mvpMatrix[4][4] = {};
    // True: world units through the camera; false: viewport pixels.
    bool useWorldCamera = true;
    // The manager leaves mvpMatrix alone.
    bool keepOwnMatrix = false;
    // Drawn with ownViewport as the GL viewport.
    bool useOwnViewport = false;
    std::string name = "BareBasicRender";
    // The layer: a frame draws tag 1, then 0, then 2; any other tag is never drawn.
    std::int32_t tag = 0;
    // With useWorldCamera: the perspective matrix instead of the orthographic camera.
    bool usePerspective = false;
    renderPrepareProperties prepareProps;
    // Pick margin as a fraction of the entity's size.
    float hitMargin = 0.2f;
    // Min and max corners in window pixels, used with useOwnViewport.
    b2Vec2 ownViewport[2] = {b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    // Deleted with the entity.
    std::vector<std::unique_ptr<baseWeaponRender>> weaponRenders;
};
