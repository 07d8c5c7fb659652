#pragma once

// One bone on a canvas: an arrow from its start to its end, a circle at the start, a handle
// at each end and an optional weight-radius line. Canvases keep one per bone to show and pick
// bones and bone ends. Registers itself in the "ui" group; removed by its removeFlag.

#include "foundation/single_bounce_value.h"
#include "scene/basic_game_process_interface.h"

#include <box2d/b2_math.h>

class basicGame;
class meshBone;
class renderBasicTextureEntity;

class boneRenderComponent : public basicGameProcessInterface {
public:
    boneRenderComponent(basicGame* game, meshBone* bone);
    // Marks its sprites for the render manager's next sweep.
    ~boneRenderComponent() override;

    void update() override;

    // The circle, else the arrow's picture where it is not transparent (its box when the
    // picture could not be read).
    bool hitTest(const b2Vec2& point);
    // 0 start, 1 end, -1 neither.
    int hitTestHandles(const b2Vec2& point);
    // Selecting draws the bone over the others.
    void setSelected(bool flag);
    // Showing leaves the radius line as it was; hiding hides it too.
    void setVisible(bool flag);
    void setRadiusVisible(bool flag);
    void setOutlined(bool flag) { outlined = flag; }
    void setHighlighted(bool flag) { highlighted = flag; }
    void setFrozen(bool flag) { frozen = flag; }
    // true: the bone's rest points; false: its posed points.
    void setPoseSource(bool rest) { useRestPose = rest; }
    void setDisplayScale(float scale) { displayScale = scale; }
    // World units per unit of displayScale: a canvas passes what keeps bones the same size on
    // screen at any zoom (the arrow, circle and handles scale by it; the weight radius does not).
    void setViewScale(float scale) { viewScale = scale; }
    void setWeightRadius(float radius) { weightRadius = radius; }
    void setSelectedHandle(int handle) { selectedHandle = handle; }
    void setColor(float r, float g, float b);
    // A pose controller of the clip moves this bone.
    void setControllerDriven(bool flag) { controllerDriven = flag; }
    bool isControllerDriven() const { return controllerDriven; }
    const float* getColor() const { return colour; }

    meshBone* getBone() const { return bone; }
    bool getSelected() const { return selected; }
    bool isVisible() const { return visible; }
    int getSelectedHandle() const { return selectedHandle; }
    float getHandleSize() const { return handleSize; }

    // Written directly by the canvases.
    bool selected = false;
    // Extra factor on the arrow's opacity (the bone canvas blinks the bone it marks).
    float arrowOpacity = 1.0f;
    // The opacity follows the pulse.
    bool pulsing = false;
    float opacityFactor = 1.0f;
    float circleFactor = 0.35f;

    renderBasicTextureEntity* arrow = nullptr;
    renderBasicTextureEntity* outline = nullptr;
    renderBasicTextureEntity* circle = nullptr;
    renderBasicTextureEntity* handles[2] = {nullptr, nullptr};
    renderBasicTextureEntity* radius = nullptr;

private:
    meshBone* bone;
    basicGame* game;
    bool visible = true;
    bool outlined = false;
    bool highlighted = false;
    float weightRadius = 0.01f;
    bool useRestPose = true;
    bool frozen = false;
    float displayScale = 1.0f;
    float viewScale = 1.0f;
    float handleSize = 0.55f;
    int selectedHandle = -1;
    singleBounceValue pulse{0.2f, 1.0f, 0.05f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    bool controllerDriven = false;
};

// A bone arrow's opacity before the pulse and the canvas's own factors: the art under it shows.
constexpr float kBoneArrowOpacity = 0.6f;

// Screen points a displayScale of 1 spans on the canvases, whatever the zoom.
constexpr float kBonePointsPerDisplayScale = 40.0f;

// The size of a bone end handle: e = d for the selected handle, 0.8 d for the other, grown to
// e × (4d − 3) for display scales d above 1.
float boneHandleSize(float displayScale, bool selectedHandle);
