#pragma once

#include "render/gl3_component.h"
#include "render/render_basic_entity.h"
#include "render/render_manager.h"
#include "scene/base_body.h"

#include <string>
#include <vector>

namespace tvk::test {

// What the logging entities did, shared by all entities of one test.
struct entityLog {
    std::vector<std::string> drawn;
    int releases = 0;
    int deletions = 0;
};

// Records its draws, releases and deletion in a log.
class loggingEntity : public renderBasicEntity {
public:
    loggingEntity(entityLog& log, std::string label, int layer = 0, baseBody* owner = nullptr)
        : renderBasicEntity(owner), log(log)
    {
        name = std::move(label);
        tag = layer;
    }
    ~loggingEntity() override { ++log.deletions; }
    void draw() override { log.drawn.push_back(name); }
    int getObjectType() override { return 7; }
    void releaseDrawResources() override { ++log.releases; }

private:
    entityLog& log;
};

// A body standing still at the origin, for entities that show one.
class stillBody : public baseBody {
public:
    stillBody() : baseBody(0, false, b2Vec2(0.0f, 0.0f), 0.0f) {}
    float getWidth() override { return 1.0f; }
    float getHeight() override { return 1.0f; }
    int getBodyType() override { return 7; }
};

// A rectangle of one premultiplied colour, drawn through the shared quad with a texture
// and a program the test gives.
class colourQuadEntity : public renderBasicEntity {
public:
    colourQuadEntity(shaderProgram* program, textureObject* texture, float left, float bottom, float right, float top,
                     const float rgba[4], int layer = 0)
        : renderBasicEntity(nullptr), program(program), texture(texture)
    {
        tag = layer;
        const float corners[12] = {left, bottom, 0, right, bottom, 0, left, top, 0, right, top, 0};
        std::copy(corners, corners + 12, positions);
        std::copy(rgba, rgba + 4, colour);
    }
    void draw() override
    {
        quad.resources = manager->resources.get();
        quad.setProgramAndTextures(program, texture, nullptr, nullptr, nullptr, true);
        quad.draw(mvpMatrix, positions, colour[0], colour[1], colour[2], colour[3]);
    }
    int getObjectType() override { return 7; }

    gl3Component::drawQuad quad;
    shaderProgram* program;
    textureObject* texture;
    float positions[12];
    float colour[4];
};

} // namespace tvk::test
