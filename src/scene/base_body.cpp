#include "scene/base_body.h"

#include "scene/body_manager.h"

#include <box2d/b2_body.h>

baseBody::~baseBody() = default;

b2Vec2 baseBody::getCentre() const
{
    b2Vec2 centre(0.0f, 0.0f);
    if (simBodies.empty())
        return centre;
    for (const b2Body* body : simBodies)
        centre += body->GetPosition();
    centre *= 1.0f / float(simBodies.size());
    if (useWorldScale && manager)
        centre *= manager->worldScale;
    return centre;
}
