/*
 * Shows a region's mesh moved by the offsets stored for the current frame, and keeps a brush
 * circle sprite at a given radius and position. The constructor copies the region's rest shape
 * into a preview entity. The functions at the end find the region's motor and let a bake write
 * into previewOffsets, which update reads by whole frame and copies into the entity. Entities
 * handed to the renderer are not deleted here, only marked for removal.
 */
#include "render/components/deform_render_component.h"

#include "model/mesh_render_region.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cmath>

deformRenderComponent::deformRenderComponent(basicGame* game, textureObject* texture,
                                             meshRenderRegion* region)
    : game(game), region(region)
{
    meshPreview = new renderGeneralTrianglesEntity(game->getPlainProgram(), texture);
    game->getRenderer()->addEntity(meshPreview, false);
    const int pointCount = region->getNumPts();
    meshPreview->resize(pointCount, region->getNumIndices() / 3);
    meshPreview->setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
    // Indices count from the region's first point.
    std::vector<int> indices(std::size_t(region->getNumIndices()));
    // With a start index of 100, the region's index 102 becomes 2, which matches the points array
    // filled below from 0.
    for (int i = 0; i < region->getNumIndices(); ++i)
        indices[std::size_t(i)] = int(region->getIndices()[i]) - region->getStartPtIndex();
    const std::size_t n = std::size_t(pointCount);
    std::vector<glm::vec2> points(n), uvs(n);
    for (int i = 0; i < pointCount; ++i) {
        // Rest points take three floats each, of which x and y are used; UVs take two. Point 2
        // reads rest floats 6 and 7 and UV floats 4 and 5.
        points[std::size_t(i)] = glm::vec2(region->getRestPts()[3 * i], region->getRestPts()[3 * i + 1]);
        uvs[std::size_t(i)] = glm::vec2(region->getUVs()[2 * i], region->getUVs()[2 * i + 1]);
    }
    meshPreview->fillData(points, indices, uvs, false);
    meshPreview->setUseOffsets(true);
}

deformRenderComponent::~deformRenderComponent()
{
    meshPreview->removeMark = true;
}

void deformRenderComponent::update()
{
    meshBoneUtil::whileNoBakeRuns([this] { followMotor(); });
    // Frame 12.9 reads entry 12. The handles come first, so a frame without offsets does not hold
    // them back.
    const auto entry = previewOffsets.find(int32_t(std::trunc(currentFrame)));
    if (entry == previewOffsets.end()) return;
    std::vector<b2Vec2>& offsets = meshPreview->getOffsets();
    // The table is filled separately from the mesh, so its point count may differ. The shorter
    // length keeps reads and writes in range, and points past it keep their former offsets.
    const std::size_t count = std::min(offsets.size(), entry->second.size());
    for (std::size_t i = 0; i < count; ++i)
        offsets[i] = b2Vec2(entry->second[i].x, entry->second[i].y);
    const float* uvs = region->getUVs();
    for (int i = 0; i < std::min(meshPreview->pointCount, region->getNumPts()); ++i)
        meshPreview->setUV(i, uvs[2 * i], uvs[2 * i + 1]);
}

boneWeightCircleRender::boneWeightCircleRender(basicGame* game) : game(game)
{
    circle = game->makeSprite("bone-weight-circle.png", 0.0f);
    game->addToUi(this);
}

boneWeightCircleRender::~boneWeightCircleRender()
{
    if (circle) circle->removeMark = true;
}

void boneWeightCircleRender::update()
{
    if (!circle) return;
    // The sprite's size is a full width, so radius 0.35 gives 0.7.
    circle->size = b2Vec2(2.0f * radius, 2.0f * radius);
    circle->position = position;
}

void boneWeightCircleRender::setVisible(bool flag)
{
    if (!circle) return;
    circle->visible = flag;
    if (flag) game->getRenderer()->moveEntityToListTail(circle);
}

namespace AppSideUtil {

namespace {

// Null stands for no editor, no motor manager or no motor found; both callers then leave the table
// untouched.
meshDeformMotor* previewedMotor(deformRenderComponent* editor)
{
    meshDeformMotorManager* motors = tvk::engine_state::getGlobalDeformMotorManager();
    if (!editor || !motors) return nullptr;
    return motors->findMotorForRegion(editor->getRegion());
}

} // namespace

void previewDeformMotorRange(deformRenderComponent* editor, int startFrame, int endFrame)
{
    meshDeformMotor* motor = previewedMotor(editor);
    if (!motor) return;
    meshBoneUtil::bakeDeformMotorRange(startFrame, endFrame, tvk::engine_state::getGlobalDeformMotorManager(),
                                       motor, editor->previewOffsets);
}

void previewDeformMotorFrame(deformRenderComponent* editor, int startFrame, int frame)
{
    meshDeformMotor* motor = previewedMotor(editor);
    if (!motor || motor->isPhysicsMotor()) return;
    meshBoneUtil::bakeDeformMotorFrame(startFrame, frame, tvk::engine_state::getGlobalDeformMotorManager(),
                                       motor, editor->previewOffsets);
}

} // namespace AppSideUtil
