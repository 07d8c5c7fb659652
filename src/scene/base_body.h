#pragma once

#include <box2d/b2_math.h>

#include <vector>

class b2Body;
class bodyManager;

// A game object of a body manager's rigid-body world. So far it holds what the renderer
// reads of a body: the removal mark, its kind, its size and its centre. The world itself
// (making simulation bodies, contacts, actions, health) is not built yet.
class baseBody {
public:
    baseBody() = default;
    virtual ~baseBody();
    baseBody(const baseBody&) = delete;
    baseBody& operator=(const baseBody&) = delete;

    virtual float getWidth() = 0;
    virtual float getHeight() = 0;
    // 15 for a dynamic body, 7 for a static one.
    virtual int getBodyType() = 0;

    // Mean position of the simulation bodies, times the manager's world scale when
    // useWorldScale is set; (0, 0) without simulation bodies.
    b2Vec2 getCentre() const;

    // Not owned; they live in the manager's world.
    std::vector<b2Body*> simBodies;
    // The manager holding the body; not owned.
    bodyManager* manager = nullptr;
    bool useWorldScale = false;
    // Marked for removal; render entities showing the body then mark themselves too.
    bool dead = false;
};
