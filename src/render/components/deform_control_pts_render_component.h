#pragma once

// The editor of the control-point deform motor. Control points show as circles with four
// square corner handles; in mode 0 a click adds one, in mode 1 (or with Shift) a click adds
// one, a drag moves the selected one and a corner drag changes its radius. Modes 2 to 4 show
// the pose points: a press picks one, and the canvas's move (2), scale (3) or rotate (4) gizmo,
// placed on it, keys its position, scales or angle at the shown frame as it is dragged, one
// undo step a drag.

#include "render/components/deform_render_component.h"

#include <glm/vec2.hpp>

#include <vector>

class axisHandleComponent;
class meshDeformControlPtsMotor;

// A circular handle with corner handles 0 top-left, 1 bottom-left, 2 bottom-right,
// 3 top-right. Registered in the "ui" group by its creator.
class deformCircleNode : public basicGameProcessInterface {
public:
    deformCircleNode(basicGame* game, const glm::vec2& position, float radius);
    ~deformCircleNode() override;

    void update() override;
    // The first corner under p becomes the active one.
    bool pickCorner(const b2Vec2& p);
    // byRadius: within the radius of the centre; else the circle sprite's own test.
    bool hitTest(const b2Vec2& p, bool byRadius);
    void clearSelected() { selected = false; }
    void clearActiveCorner() { activeCorner = -1; }
    void setScale(const glm::vec2& s) { scale = s; }
    void setHidden(bool flag);
    void setCornersHidden(bool flag) { cornersHidden = flag; }
    // Drawn under the other sprites of its layer.
    void bringToFront();

    renderBasicTextureEntity* circle = nullptr;
    renderBasicTextureEntity* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    glm::vec2 position;
    float radius;
    int activeCorner = -1;
    bool selected = false;

private:
    basicGame* game;
    bool cornersHidden = false;
    glm::vec2 scale{1.0f, 1.0f};
};

class deformControlPtsRenderComponent : public deformRenderComponent {
public:
    deformControlPtsRenderComponent(basicGame* game, textureObject* texture, meshRenderRegion* region);
    ~deformControlPtsRenderComponent() override;

    void setMode(int m);
    int getMode() const { return mode; }
    void onMouse(gesturePhase phase, bool shift, bool command, float x, float y) override;
    // Removes the selected control point with its curves and renumbers the curves of the rest.
    void removeSelected();
    int getSelected() const { return selected; }
    // The gizmo the mode drags ("node_translate_component", "node_scale_component" or
    // "node_rotate_component" of the canvas's "ui" group); null in modes 0 and 1.
    axisHandleComponent* getModeGizmo() const;

    std::vector<deformCircleNode*> controlNodes;
    std::vector<deformCircleNode*> poseNodes;

private:
    void followMotor() override;
    void addControlPoint(float x, float y);
    void editPress(float x, float y);
    void editDrag(float x, float y);
    // Modes 2 to 4.
    void posePick(float x, float y);
    void hidePickers();
    void placeGizmo();
    void posePress(float x, float y);
    void poseDrag(float x, float y);
    void poseRelease();
    void keyPose(int curve, float value);

    meshDeformControlPtsMotor* motor = nullptr;
    int selected = -1;
    int mode = 1;
    // Mode 1: 100 move, 101 resize.
    int operation = -1;
    glm::vec2 lastPoint{0.0f, 0.0f};
    float grabDistance = 0.0f;
    float grabRadius = 0.0f;
    // Modes 2 to 4: a press with no release yet; the drag's undo step taken.
    bool dragging = false;
    bool undoTaken = false;
};
