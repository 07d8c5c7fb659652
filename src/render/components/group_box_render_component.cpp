/*
 * Switches between two displays by the number of groups: below the threshold a rubber band, from
 * the threshold on one box per group. The box and band calls store corners, and update turns these
 * into sprite positions and sizes. The group map holds no null sprite, which lets the loops use
 * them unchecked.
 */
#include "render/components/group_box_render_component.h"

#include "foundation/vector_util.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"

#include <vector>

groupBoxRenderComponent::groupBoxRenderComponent(const std::string& name, basicGame* game)
    : directibleGameProcessInterface(name), game(game)
{
    band = game->makeSprite("black.png", 0.1f);
    if (band) {
        band->opacity = 0.15f;
        band->visible = false;
    }
}

groupBoxRenderComponent::~groupBoxRenderComponent()
{
    if (band) band->removeMark = true;
    for (auto& [key, g] : groups)
        g.sprite->removeMark = true;
}

void groupBoxRenderComponent::update()
{
    if (int(groups.size()) < threshold) {
        if (band && band->visible) {
            // Sorting the corners lets the drag go in any direction: from (4, 1) to (2, 5) gives
            // low (2, 1) and high (4, 5), so centre (3, 3) and size (2, 4).
            const auto [low, high] = VectorUtil::getMinMaxPts(
                {glm::vec2(bandPoints[0].x, bandPoints[0].y), glm::vec2(bandPoints[1].x, bandPoints[1].y)});
            band->position = b2Vec2(0.5f * (low.x + high.x), 0.5f * (low.y + high.y));
            band->size = b2Vec2(high.x - low.x, high.y - low.y);
        }
        for (auto& [key, g] : groups)
            g.sprite->visible = false;
        return;
    }
    for (auto& [key, g] : groups) {
        g.sprite->visible = true;
        g.sprite->position = 0.5f * (g.min + g.max);
        g.sprite->size = g.max - g.min;
    }
}

void groupBoxRenderComponent::addGroup(int key, const b2Vec2& min, const b2Vec2& max)
{
    if (groups.count(key)) return;
    renderBasicTextureEntity* sprite = game->makeSprite("black.png", 0.1f);
    // Storing nothing here keeps null sprites out of the map; the key then stays unknown to the
    // other calls.
    if (!sprite) return;
    sprite->opacity = 0.3f;
    groups[key] = {min, max, sprite};
}

void groupBoxRenderComponent::setGroupBox(int key, const b2Vec2& min, const b2Vec2& max)
{
    const auto found = groups.find(key);
    if (found == groups.end()) return;
    found->second.min = min;
    found->second.max = max;
}

void groupBoxRenderComponent::removeGroup(int key)
{
    const auto found = groups.find(key);
    if (found == groups.end()) return;
    found->second.sprite->removeMark = true;
    groups.erase(found);
}

void groupBoxRenderComponent::clearGroups()
{
    for (auto& [key, g] : groups)
        g.sprite->removeMark = true;
    groups.clear();
}

int groupBoxRenderComponent::hitTestGroups(const b2Vec2& point)
{
    // This tests the sprites, not the stored corners, so a box moved by setGroupBox is hit at its
    // new place only after an update with the threshold reached.
    for (auto& [key, g] : groups)
        if (g.sprite->hitTest(point)) return key;
    return -1;
}

void groupBoxRenderComponent::beginBand(const b2Vec2& point)
{
    if (band) band->visible = true;
    bandPoints[0] = bandPoints[1] = point;
}

void groupBoxRenderComponent::dragBand(const b2Vec2& point)
{
    bandPoints[1] = point;
}

void groupBoxRenderComponent::endBand()
{
    if (band) band->visible = false;
}
