/*
 * Supplies the defaults a drawable starts from: it asks for removal when its body dies, cannot be
 * picked, and reads its viewport from its manager.
 */
#include "render/render_basic_entity.h"

#include "render/render_manager.h"
#include "render/weapon_renders.h"
#include "scene/base_body.h"

renderBasicEntity::renderBasicEntity(baseBody* owner) : owner(owner) {}

renderBasicEntity::~renderBasicEntity() = default;

void renderBasicEntity::update(renderManager*)
{
    // Only marks; deleting is the manager's job. Without an owner nothing is marked here.
    if (owner && owner->dead)
        removeMark = true;
}

bool renderBasicEntity::hitTest(const b2Vec2&) { return false; }

void renderBasicEntity::drawAttachments()
{
    for (const std::unique_ptr<baseWeaponRender>& attachment : weaponRenders)
        attachment->prepareDraw(mvpMatrix);
}

std::array<float, 4> renderBasicEntity::getManagerViewport() const
{
    if (!manager)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {manager->viewportRect[0], manager->viewportRect[1], manager->viewportRect[2], manager->viewportRect[3]};
}
