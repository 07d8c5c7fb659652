/*
 * Keeps a wireframe entity in step with the motor's display object: the constructor sizes the
 * entity from the rest mesh, and each update poses the object, recomputes its vertices and copies
 * them over flattened to x and y.
 */
#include "render/components/warp_render_component.h"

#include "motors/deform/mesh_object.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/framework/basic_interpolator.h"
#include "render/basic_game.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"

warpRenderComponent::warpRenderComponent(basicGame* game, meshWarpMotor* motor) : motor(motor)
{
    meshSceneGraph::meshObject& object = motor->getDisplayObject();
    mesh = new renderGeneralTrianglesEntity(game->getPlainProgram(), game->getGameTexture("bone-circle.png"));
    mesh->tag = 2;
    mesh->setWireframe(true);
    game->getRenderer()->addEntity(mesh, false);
    const int pointCount = int(object.getRestVerts().size());
    mesh->resize(pointCount, object.getTriangleCount());
    mesh->setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
    uvs.assign(std::size_t(pointCount), glm::vec2(0.5f, 0.5f));
}

warpRenderComponent::~warpRenderComponent()
{
    // Marked rather than deleted, because the renderer was given the entity too.
    mesh->removeMark = true;
}

void warpRenderComponent::update()
{
    meshSceneGraph::meshObject& object = motor->getDisplayObject();
    if (!useBindPose) {
        glm::vec3 rotation(0.0f);
        const char* names[3] = {"RotateX", "RotateY", "RotateZ"};
        // An axis without a curve stays at 0, since setRotate replaces all three angles at once.
        for (int k = 0; k < 3; ++k)
            if (basicInterpolator* curve = motor->getInterpolator(names[k]))
                rotation[k] = curve->valueAtStep(float(tvk::engine_state::getCurrentTime()));
        object.setRotate(rotation);
    }
    object.updateWorld();
    // The transformed points carry the object's translation already.
    std::vector<glm::vec2> points;
    for (const glm::vec4& v : object.getVerts())
        points.emplace_back(v.x, v.y);
    // When the point count no longer matches the one uvs was sized for at construction, the fill
    // is skipped and the entity keeps its earlier data.
    if (points.size() == uvs.size()) mesh->fillData(points, object.getIndices(), uvs, false);
    mesh->visible = shown;
}
