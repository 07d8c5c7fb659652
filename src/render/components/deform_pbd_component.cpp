/*
 * Paints which region points a soft-body motor holds fixed, and colours a copy of the mesh to show
 * them. A drag goes to paint, which tests the rest points against the brush circle and adds or
 * removes their indices in the motor; recolour then reads the motor's list back into the overlay.
 * The glue state lives in the motor alone, so the colours are rebuilt from it and not tracked
 * here. Hover events only show, hide and move the brush.
 */
#include "render/components/deform_pbd_component.h"

#include "model/mesh_render_region.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "render/basic_game.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"

#include <algorithm>

deformPBDComponent::deformPBDComponent(basicGame* game, textureObject* texture, textureObject* plainTexture,
                                       meshRenderRegion* region)
    : deformRenderComponent(game, texture, region)
{
    showPreview = false;
    meshPreview->setUseOffsets(false); // the rest mesh
    motor = dynamic_cast<meshDeformPBDMotor*>(tvk::engine_state::getSelectedRegionDeformMotor());

    // The same mesh, over the preview, coloured by glue.
    overlay = new renderGeneralTrianglesEntity(game->getPlainProgram(), plainTexture);
    game->getRenderer()->addEntity(overlay, false);
    overlay->resize(meshPreview->pointCount, meshPreview->triangleCount);
    meshPreview->copyTo(*overlay, false);
    // One index names a rest point here, an overlay vertex in recolour and a constrained point in
    // the motor, so the three must keep the same order.
    for (int i = 0; i < region->getNumPts(); ++i)
        restPoints.push_back(region->getRestPtXY(i));
    recolour();

    brush = new boneWeightCircleRender(game);
    brush->setVisible(false);
}

deformPBDComponent::~deformPBDComponent()
{
    overlay->removeMark = true;
    brush->markedForRemoval = true;
}

void deformPBDComponent::setBrushRadius(float r)
{
    brush->setRadius(r);
}

void deformPBDComponent::recolour()
{
    std::vector<int32_t> glued = motor ? motor->getConstrainedPoints() : std::vector<int32_t>();
    // binary_search below needs sorted input.
    std::sort(glued.begin(), glued.end());
    for (int i = 0; i < overlay->pointCount; ++i) {
        if (std::binary_search(glued.begin(), glued.end(), i))
            overlay->setPointColor(i, 1.0f, 1.0f, 1.0f, 1.0f);
        else
            overlay->setPointColor(i, 0.1f, 0.1f, 0.1f, 0.35f);
    }
}

void deformPBDComponent::paint(float x, float y)
{
    if (!motor) return;
    const float radius = brush->getRadius();
    for (std::size_t i = 0; i < restPoints.size(); ++i) {
        // The distance is taken to the rest position, not the deformed one. The rim counts as
        // inside: with the brush at (0, 0) and radius 5, a point at (3, 4) is painted.
        if (glm::length(restPoints[i] - glm::vec2(x, y)) > radius) continue;
        if (glue)
            motor->addConstrainedPoint(int32_t(i));
        else
            motor->removeConstrainedPoint(int32_t(i));
    }
    recolour();
}

void deformPBDComponent::onMouse(gesturePhase phase, bool, bool, float x, float y)
{
    if (phase != gesturePhase::drag) return;
    paint(x, y);
    brush->setPosition(b2Vec2(x, y));
}

void deformPBDComponent::onMouseTrack(hoverPhase phase, float x, float y)
{
    if (phase == hoverPhase::enter) {
        brush->setVisible(true);
        brush->setPosition(b2Vec2(x, y));
    } else if (phase == hoverPhase::move) {
        brush->setPosition(b2Vec2(x, y));
    } else if (phase == hoverPhase::leave) {
        brush->setVisible(false);
    }
}
