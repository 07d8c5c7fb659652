/*
 * Each pick empties the hit list, then tests the candidates in order.
 */
#include "render/interaction_manager.h"

#include "render/render_basic_entity.h"

void interactionManager::pick(const b2Vec2& point)
{
    hits.clear();
    for (renderBasicEntity* candidate : candidates)
        if (candidate->hitTest(point)) hits.push_back(candidate);
}
