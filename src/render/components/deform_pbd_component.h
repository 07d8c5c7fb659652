#pragma once

// The editor of the soft-body deform motor: a brush paints which region points are glued
// (bright) and which are free (dark) on the rest mesh.

#include "render/components/deform_render_component.h"

#include <glm/vec2.hpp>

#include <vector>

class meshDeformPBDMotor;

class deformPBDComponent : public deformRenderComponent {
public:
    // plainTexture: the canvas's plain white texture, for the glue overlay.
    deformPBDComponent(basicGame* game, textureObject* texture, textureObject* plainTexture,
                       meshRenderRegion* region);
    ~deformPBDComponent() override;

    bool isSoftBodyEditor() const override { return true; }
    // Only drags paint: a click without movement changes nothing.
    void onMouse(gesturePhase phase, bool shift, bool command, float x, float y) override;
    // The brush shows while the pointer is over the canvas, on top of everything.
    void onMouseTrack(hoverPhase phase, float x, float y) override;

    void setBrushRadius(float r);
    // true glues, false frees.
    void setGlue(bool flag) { glue = flag; }

    renderGeneralTrianglesEntity* getOverlay() const { return overlay; }
    boneWeightCircleRender* getBrush() const { return brush; }

private:
    void paint(float x, float y);
    void recolour();

    meshDeformPBDMotor* motor = nullptr;
    renderGeneralTrianglesEntity* overlay = nullptr;
    boneWeightCircleRender* brush = nullptr;
    std::vector<glm::vec2> restPoints;
    bool glue = true;
};
