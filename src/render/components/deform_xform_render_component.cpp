#include "render/components/deform_xform_render_component.h"

#include "motors/deform/mesh_deform_xform_motor.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"

#include <tuple>

deformXformRenderComponent::deformXformRenderComponent(basicGame* game, textureObject* texture,
                                                       meshRenderRegion* region)
    : deformRenderComponent(game, texture, region)
{
    showPreview = true;
    handle = game->makeSprite("ui-toolbar-stop.png", 0.2f);
    motor = dynamic_cast<meshDeformXformMotor*>(tvk::engine_state::getSelectedRegionDeformMotor());
    if (motor) std::tie(boxMin, boxMax) = motor->getRestBounds();
}

deformXformRenderComponent::~deformXformRenderComponent()
{
    if (handle) handle->removeMark = true;
}

void deformXformRenderComponent::followMotor()
{
    if (!motor || !handle) return;
    const glm::vec2 origin = motor->getOriginAt(boxMin, boxMax, float(tvk::engine_state::getCurrentTime()));
    handle->position = b2Vec2(origin.x, origin.y);
}

void deformXformRenderComponent::update()
{
    if (motor && handle) {
        pulse.step();
        spin += 0.1f;
        // 5 % of the mean side of the view: the same size on screen at every zoom.
        const float* view = game->getRenderer()->cameraView;
        const float size = ((view[2] - view[0]) + (view[3] - view[1])) * 0.5f * 0.05f;
        handle->size = b2Vec2(size, size);
        const float v = pulse.getValue();
        handle->setColor(v, v, v);
        handle->rotation = spin;
    }
    deformRenderComponent::update();
}

void deformXformRenderComponent::onMouse(gesturePhase phase, bool, bool, float x, float y)
{
    // No hit test: the origin jumps to the pointer. A box without extent on an axis keys the
    // value the curve already has there.
    if (motor && (phase == gesturePhase::press || phase == gesturePhase::drag))
        motor->keyOriginAt(glm::vec2(x, y), boxMin, boxMax, currentFrame);
}
