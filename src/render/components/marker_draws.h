#pragma once

// Small markers of the rig canvas: a force field's force as a grid of arrows, the active
// clip's anchor point, the mesh points while vertex attachments are edited, a point embedded
// in a mesh triangle, and the rubber band that selects bones. Each is registered in the "ui"
// group by the canvas, under its name.

#include "foundation/single_bounce_value.h"
#include "scene/directible_game_process_interface.h"

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

class basicGame;
class forceFieldMotor;
class meshBone;
class renderBasicTextureEntity;

class forceFieldDraw : public directibleGameProcessInterface {
public:
    static constexpr int kArrowCount = 100;

    forceFieldDraw(const std::string& name, basicGame* game, forceFieldMotor* motor);
    ~forceFieldDraw() override;

    // A 10 × 10 grid of arrows from the field's lower left corner, each along the force at
    // its foot; arrows where there is no force are hidden.
    void update() override;
    void show(bool flag);
    // Runs the field's curves from the start frame to the frame shown.
    void setTime(float startFrame, float currentFrame);

    std::vector<renderBasicTextureEntity*> arrows;

private:
    forceFieldMotor* motor;
    bool shown = false;
    float lastTime = 0.0f;
    singleBounceValue pulse{0.5f, 1.0f, 0.01f};
};

class anchorPointDraw : public directibleGameProcessInterface {
public:
    anchorPointDraw(const std::string& name, basicGame* game);
    ~anchorPointDraw() override;

    // Spins and pulses the marker on the anchor of the clip named; nothing without a name.
    void update() override;
    void setAnchorName(const std::string& clipName) { anchorName = clipName; }
    // Writes the clip's anchor into the project, adding it when the clip has none.
    void setAnchorPoint(const b2Vec2& point);
    void setActive(bool flag);

    renderBasicTextureEntity* marker = nullptr;

private:
    singleBounceValue pulse{0.0f, 1.0f, 0.05f};
    float spin = 0.0f;
    bool active = false;
    std::string anchorName;
};

class vertAttachDraw : public directibleGameProcessInterface {
public:
    // One dot per point of the posed character as it is now.
    vertAttachDraw(const std::string& name, basicGame* game);
    ~vertAttachDraw() override;

    // Dots on the posed points; the selected attachment's point or group in red. Dots beyond
    // the posed points the character has now are hidden.
    void update() override;
    void setShown(bool flag) { shown = flag; }
    // Mode 0 makes the first dot under the point the attachment's point; mode 1 adds every
    // dot under it to the attachment's group (unless another group has it), or removes them.
    void press(const b2Vec2& point, bool remove);

    std::vector<renderBasicTextureEntity*> dots;

private:
    basicGame* game;
    bool shown = false;
    float dotFactor = 0.5f;
};

class baryCentricTriDraw : public directibleGameProcessInterface {
public:
    // Triangle index and the weights of its three corners.
    using embedCallback = std::function<void(int, const glm::vec3&)>;
    struct embedding {
        int triangle = -1;
        float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    };

    baryCentricTriDraw(const std::string& name, basicGame* game);
    ~baryCentricTriDraw() override;

    void update() override;
    void setShown(bool flag) { shown = flag; }
    // Embeds the point in the posed triangle under it and tells the callback; a press off the
    // mesh changes nothing.
    void press(const b2Vec2& point);
    // Where the embedding lies on the posed character now; the origin without a triangle of it.
    b2Vec2 getEmbeddedPoint() const;
    void refreshMarker();

    embedCallback callback;
    embedding embedded;
    renderBasicTextureEntity* marker = nullptr;

private:
    basicGame* game;
    bool shown = false;
    float markerFactor = 0.5f;
    singleBounceValue pulse{0.0f, 1.0f, 0.05f};
};

class boneBoundsDraw : public directibleGameProcessInterface {
public:
    boneBoundsDraw(const std::string& name, basicGame* game);
    ~boneBoundsDraw() override;

    void update() override;
    void beginBox(const b2Vec2& point);
    void dragBox(const b2Vec2& point);
    void setCorners(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& d);
    void setActive(bool flag);
    // The bones whose posed start and end both lie in the box (edges included), in the
    // map's order.
    void collectBones(const std::map<std::string, meshBone*>& bones);

    const std::vector<meshBone*>& getBonesInside() const { return bonesInside; }
    b2Vec2 getMin() const { return min; }
    b2Vec2 getMax() const { return max; }

    renderBasicTextureEntity* box = nullptr;

private:
    void boundCorners();

    bool active = false;
    b2Vec2 corners[4] = {};
    b2Vec2 min{0.0f, 0.0f}, max{0.0f, 0.0f};
    b2Vec2 anchor{0.0f, 0.0f};
    std::vector<meshBone*> bonesInside;
};
