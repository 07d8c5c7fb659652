#pragma once

// The editor of the transform deform motor: a spinning, pulsing handle on the motor's origin;
// a press or drag keys the origin at the pointer.

#include "foundation/single_bounce_value.h"
#include "render/components/deform_render_component.h"

class meshDeformXformMotor;

class deformXformRenderComponent : public deformRenderComponent {
public:
    deformXformRenderComponent(basicGame* game, textureObject* texture, meshRenderRegion* region);
    ~deformXformRenderComponent() override;

    void update() override;
    void onMouse(gesturePhase phase, bool shift, bool command, float x, float y) override;

    renderBasicTextureEntity* handle = nullptr;

private:
    void followMotor() override;

    meshDeformXformMotor* motor = nullptr;
    singleBounceValue pulse{0.0f, 1.0f, 0.05f};
    float spin = 0.0f;
    glm::vec2 boxMin{0.0f, 0.0f}, boxMax{0.0f, 0.0f};
};
