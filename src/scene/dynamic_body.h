#pragma once

#include "scene/base_body.h"

// A body of one box or circle simulation body, with an optional row of collision circles
// along its local x axis.
class basicDynamicBody : public baseBody {
public:
    enum shape : int32_t { boxShape = 0, circleShape = 1 };

    basicDynamicBody(int32_t group, bool collideAll, const b2Vec2& position, float angle, float width, float height,
                     float friction, float restitution, float angularDamping, float linearDamping);

    float getWidth() override { return width; }
    float getHeight() override { return height; }
    int getBodyType() override { return 15; }
    // Places the circles on the simulation body, then clears their hit flags.
    void updateCollisionPackages() override;

    // Makes the simulation body at `position` (the origin when it is not finite): a box of
    // width × height, or a circle of radius (width + height) / 4, after shapeKind. A positive
    // mass makes it dynamic, 0 static. Needs the body to be added to a manager.
    void createSimulationBody(float mass, float inertia);
    // A row of count circles of diameter width / count along the local x axis, each of radius
    // diameter / 2 × radiusScale; the inner ones push only across the row. Enters the body into
    // the package pass.
    virtual void buildCollisionPackages(int32_t count, void* data, float radiusScale, float stiffness);

    float angularDamping;
    float linearDamping;
    float friction;
    float restitution;
    float width;
    float height;
    // Made by createSimulationBody; null before. Not owned: one of simBodies.
    b2Body* simBody = nullptr;
    int32_t shapeKind = boxShape;
    int32_t packageCount = 0;
    int32_t packageColumns = 0;
    float packageRadius = 0.0f;
};

// A massless dynamic body: it does not move.
class basicStaticBody : public basicDynamicBody {
public:
    basicStaticBody(int32_t group, bool collideAll, const b2Vec2& position, float angle, float width, float height,
                    float friction, float restitution);

    int getBodyType() override { return 7; }
    void createSimulationBody();
};
