#pragma once

// The bone canvas's region selection: one box per selected region once at least threshold
// regions are selected, else the rubber band while it is dragged. Registered by the canvas.

#include "scene/directible_game_process_interface.h"

#include <box2d/b2_math.h>

#include <map>
#include <string>

class basicGame;
class renderBasicTextureEntity;

class groupBoxRenderComponent : public directibleGameProcessInterface {
public:
    groupBoxRenderComponent(const std::string& name, basicGame* game);
    ~groupBoxRenderComponent() override;

    void update() override;
    void setThreshold(int count) { threshold = count; }
    // A key that exists already keeps its box.
    void addGroup(int key, const b2Vec2& min, const b2Vec2& max);
    void setGroupBox(int key, const b2Vec2& min, const b2Vec2& max);
    void removeGroup(int key);
    void clearGroups();
    // The smallest key whose box is under the point; -1 for none.
    int hitTestGroups(const b2Vec2& point);
    void beginBand(const b2Vec2& point);
    void dragBand(const b2Vec2& point);
    void endBand();

    struct group {
        b2Vec2 min, max;
        renderBasicTextureEntity* sprite;
    };
    const std::map<int, group>& getGroups() const { return groups; }
    renderBasicTextureEntity* band = nullptr;

private:
    basicGame* game;
    std::map<int, group> groups;
    int threshold = 0;
    b2Vec2 bandPoints[2] = {};
};
