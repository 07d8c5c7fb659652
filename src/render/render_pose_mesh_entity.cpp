/*
 * Draws a posed character mesh, choosing its drawing path anew each frame. update refreshes the
 * pose; draw then fits the mesh to the current counts, draws the onion skins and takes one main
 * path: plain, lit or region by region. The lighting block and its maps decide the shading, which
 * the region path applies as well. drawRegions and drawRegionParticles share one mesh upload
 * through the meshUploaded flag, which must match whether the mesh's draw is open.
 */
#include "render/render_pose_mesh_entity.h"

#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/skin_swap_collection.h"
#include "motors/scene/mesh_layer_motor.h"
#include "particles/particles_solver.h"
#include "render/entity_lighting.h"
#include "render/render_manager.h"

#include <epoxy/gl.h>

#include <cstdint>

// Both meshes start with zero counts; draw and drawRegionParticles size them before use.
renderPoseMeshEntity::renderPoseMeshEntity(shaderProgram* mainProgram, textureObject* texture)
    : renderBasicEntity(nullptr), mainProgram(mainProgram), texture(texture),
      drawMesh(std::make_shared<gl3Component::drawMesh>(0, 0)),
      particleMesh(std::make_shared<gl3Component::drawMesh>(0, 0))
{
    lighting = defaultEntityLighting();
}

renderPoseMeshEntity::~renderPoseMeshEntity() = default;

// Sizing follows the base call because the counts come from what it binds. Without resizeMesh the
// mesh is sized by the next draw.
void renderPoseMeshEntity::initFromRenderManager(meshBoneRenderManager* renderManager,
                                                 bool posedBuffersShared, int flipV, bool resizeMesh)
{
    posedCharacterMesh::initFromRenderManager(renderManager, posedBuffersShared, flipV);
    if (resizeMesh) sizeMeshForPoints();
}

// The entity fields are copied one by one, so a new field that mirrors should carry over needs its
// own line here.
void renderPoseMeshEntity::copyFrom(const renderPoseMeshEntity& other)
{
    owner = other.owner;
    removeMark = other.removeMark;
    visible = other.visible;
    manager = other.manager;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            mvpMatrix[row][column] = other.mvpMatrix[row][column];
    useWorldCamera = other.useWorldCamera;
    keepOwnMatrix = other.keepOwnMatrix;
    useOwnViewport = other.useOwnViewport;
    name = other.name;
    tag = other.tag;
    usePerspective = other.usePerspective;
    prepareProps = other.prepareProps;
    hitMargin = other.hitMargin;
    ownViewport[0] = other.ownViewport[0];
    ownViewport[1] = other.ownViewport[1];

    copyMeshFrom(other);
    lighting = other.lighting;
    cullFaces = other.cullFaces;
    linearFiltering = other.linearFiltering;
    regionOrder = other.regionOrder;
    // A separate object, so changing counts or program on this mesh leaves the other entity's mesh
    // object alone. The particle mesh starts empty and is sized when particles are first drawn.
    drawMesh = std::make_shared<gl3Component::drawMesh>(*other.drawMesh);
    particleMesh = std::make_shared<gl3Component::drawMesh>(0, 0);
}

void renderPoseMeshEntity::update(renderManager*)
{
    updatePose();
}

// A mirror that borrows its buffers leaves the draw resources alone.
void renderPoseMeshEntity::releaseDrawResources()
{
    if (!borrowedBuffers) drawMesh->releaseResources();
}

// setCounts takes points and triangles, hence the division: 1200 indices are 400 triangles.
void renderPoseMeshEntity::sizeMeshForPoints()
{
    drawMesh->setCounts(getPointCount(), getIndexCount() / 3);
}

// Drawing per region takes precedence over lighting, yet loses none of it: drawRegions asks
// chooseShading itself.
renderPoseMeshEntity::mainDraw renderPoseMeshEntity::chooseMainDraw() const
{
    if (posedCharacterMesh::drawPerRegion) return mainDraw::perRegion;
    return chooseShading();
}

// Falls back step by step to what the given maps allow. Full maps with an ambient but no specular
// texture give normalMapped; without a normal texture the result is plain, whatever the full maps
// hold.
renderPoseMeshEntity::mainDraw renderPoseMeshEntity::chooseShading() const
{
    if (!lighting.lightingEnabled || !lighting.normalProgram || !lighting.normalTexture)
        return mainDraw::plain;
    if (!lighting.fullMapsEnabled || !lighting.fullProgram || !lighting.ambientTexture)
        return mainDraw::normalMapped;
    return lighting.specularTexture ? mainDraw::fullyMapped : mainDraw::normalMapped;
}

void renderPoseMeshEntity::bindShading(mainDraw shading)
{
    switch (shading) {
    case mainDraw::fullyMapped:
        drawMesh->setProgramAndTextures(lighting.fullProgram, texture, lighting.normalTexture,
                                        lighting.ambientTexture, lighting.specularTexture, linearFiltering);
        break;
    case mainDraw::normalMapped:
        drawMesh->setProgramAndTextures(lighting.normalProgram, texture, lighting.normalTexture, nullptr, nullptr,
                                        linearFiltering);
        break;
    // perRegion is listed to complete the switch; the callers here pass plain or a result of
    // chooseShading, which does not return it.
    case mainDraw::plain:
    case mainDraw::perRegion:
        drawMesh->setProgramAndTextures(mainProgram, texture, nullptr, nullptr, nullptr, linearFiltering);
        break;
    }
}

void renderPoseMeshEntity::draw()
{
    if (!manager || getIndexCount() == 0) return;
    drawMesh->resources = manager->resources.get();
    // Mirrors share arrays that a rebinding may have resized.
    sizeMeshForPoints();

    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    if (cullFaces) glEnable(GL_CULL_FACE);
    // Ghosts go first, so the character itself is drawn after them.
    if (cachePlayback) drawGhosts();
    switch (const mainDraw kind = chooseMainDraw()) {
    case mainDraw::perRegion:
        drawRegions();
        break;
    case mainDraw::plain:
        drawPlain();
        break;
    case mainDraw::normalMapped:
    case mainDraw::fullyMapped:
        drawLit(kind);
        break;
    }
    // Culling is switched off again so that it does not carry over to whatever is drawn next.
    if (cullFaces) glDisable(GL_CULL_FACE);
}

void renderPoseMeshEntity::drawGhosts()
{
    if (!ghostProgram) return;
    // Counts the ghosts drawn, not the offsets visited, so the ghost arrays must be filled with
    // the same skipping. If offsets -2, -1, 1 and 2 are given and the first two are out of range,
    // offset 1 uses arrays 0 and offset 2 uses arrays 1.
    int k = 0;
    for (const float offset : getGhostOffsets()) {
        if (!isGhostTimeInRange(offset)) continue;
        const glm::vec3 tint = offset > 0.0f ? ghostNextColor : ghostPrevColor;
        const std::vector<uint32_t>& visibleIndices = buildVisibleIndices();
        drawMesh->setProgramAndTextures(ghostProgram, texture, nullptr, nullptr, nullptr, linearFiltering);
        drawMesh->drawAmbient(mvpMatrix, getVisibleIndexCount(), 0, visibleIndices.data(),
                              getGhostPoints(k).data(), getUVs(), tint.r, tint.g, tint.b,
                              getGhostColors(k).data());
        ++k;
    }
}

void renderPoseMeshEntity::drawPlain()
{
    // The index list is built before its count is read, an order drawGhosts and drawLit keep too.
    const std::vector<uint32_t>& visibleIndices = buildVisibleIndices();
    bindShading(mainDraw::plain);
    drawMesh->draw(mvpMatrix, getVisibleIndexCount(), 0, visibleIndices.data(), getPosedPoints(), getUVs(),
                   getColors());
}

// kind must be normalMapped or fullyMapped; bindShading and the draw call have to agree on the
// maps in use.
void renderPoseMeshEntity::drawLit(mainDraw kind)
{
    const std::vector<uint32_t>& visibleIndices = buildVisibleIndices();
    bindShading(kind);
    if (kind == mainDraw::fullyMapped)
        drawMesh->drawFullLit(mvpMatrix, getVisibleIndexCount(), 0, visibleIndices.data(), getPosedPoints(),
                              getUVs(), getColors(), lighting);
    else
        drawMesh->drawNormalLit(mvpMatrix, getVisibleIndexCount(), 0, visibleIndices.data(), getPosedPoints(),
                                getUVs(), getColors(), lighting);
}

textureObject* renderPoseMeshEntity::regionTexture(const meshRenderRegion& region) const
{
    // Any slot but the second texture's draws with the character's texture, never with
    // whatever the unit held from an earlier draw.
    if (region.getUvLevel() == 1 && atlasTexture) return atlasTexture;
    return texture;
}

void renderPoseMeshEntity::drawRegions()
{
    std::vector<meshRenderBoneComposition*>& compositions = getRenderCompositions();
    // The main program is required even for lit regions, because plain regions and particles draw
    // with it. The first composition is the one used.
    if (compositions.empty() || !mainProgram) return;
    meshRenderBoneComposition& composition = *compositions.front();
    // The caches are brought to the render time once, before the loop, so that drawRegionParticles
    // just looks up finished buffers by tag.
    const bool particles = !particleObjects.empty() && particlesEnabled;
    if (particles)
        for (const auto& object : particleObjects)
            if (auto* solver = dynamic_cast<ParticleEngine::ParticlesSolver*>(object.get()))
                solver->getParticleCache().refreshRenderBuffers(false, int32_t(renderTime));
    // An active layer motor sets the order; otherwise the composition's own region order holds.
    // The ids pass through uniqueLayerIds because the loop below would draw a region again for
    // each repeat of its id.
    regionOrder.clear();
    if (const meshLayerMotor* motor = getActiveLayerMotor())
        regionOrder = uniqueLayerIds(motor->getOrder());
    else
        for (const meshRenderRegion* region : composition.getRegions())
            regionOrder.push_back(region->getTagId());

    // The whole mesh is uploaded once and each region draws its own range; a region's
    // particles share the buffers, so the mesh goes up again after them. The regions are lit
    // as the whole mesh would be: the maps stay on their units while each region binds its
    // own colour texture.
    const mainDraw shading = chooseShading();
    bool meshUploaded = false;
    for (const int id : regionOrder) {
        const meshRenderRegion* region = composition.getRegionWithId(id);
        // Ids without a region are passed over, as are regions hidden by the skin swaps; with no
        // swaps set, nothing is hidden.
        if (!region || (skinSwaps && !skinSwaps->isRegionShown(region->getName()))) continue;
        // Uploads on first need, so a character with no shown region uploads nothing. With regions
        // A, B and C and particles on B alone, the mesh goes up before A and again before C.
        if (!meshUploaded) {
            // The full index list is uploaded, not the visible one, and each region's start index
            // is an offset into it.
            bindShading(shading);
            if (shading == mainDraw::plain)
                drawMesh->beginDraw(mvpMatrix, getIndices(), getPosedPoints(), getUVs(), getColors());
            else
                drawMesh->beginLitDraw(mvpMatrix, getIndices(), getPosedPoints(), getUVs(), getColors(), lighting,
                                       shading == mainDraw::fullyMapped);
            meshUploaded = true;
        }
        if (textureObject* chosen = regionTexture(*region))
            gl3Component::drawMesh::bindTextureUnit(chosen, 0, linearFiltering);
        // The last argument is a byte offset into the bound index buffer, at 4 bytes per index:
        // start index 300 becomes 1200.
        glDrawElements(GL_TRIANGLES, region->getNumIndices(), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(std::uintptr_t(region->getStartIndex()) * 4));
        if (particles) drawRegionParticles(id, meshUploaded);
    }
    // If the last region's particles already ended the draw, the flag is false and it is not ended
    // twice.
    if (meshUploaded) drawMesh->endDraw();
}

void renderPoseMeshEntity::drawRegionParticles(int tagId, bool& meshUploaded)
{
    for (const auto& object : particleObjects) {
        auto* solver = dynamic_cast<ParticleEngine::ParticlesSolver*>(object.get());
        if (!solver) continue;
        const auto& buffers = solver->getParticleCache().renderBuffers;
        const auto found = buffers.find(tagId);
        // Tested before the mesh's draw is ended, so a region without particles costs no second
        // upload.
        if (found == buffers.end() || found->second.indexCount < 1) continue;
        const ParticleEngine::RenderBuffers& b = found->second;
        // The first solver with particles ends the draw; further solvers find the flag cleared.
        if (meshUploaded) {
            drawMesh->endDraw();
            meshUploaded = false;
        }
        particleMesh->resources = manager->resources.get();
        // The mesh stores component counts while setCounts takes points and triangles: 120
        // position floats are 40 points, compared as 3 × 40. The mesh is resized when either count
        // differs.
        const int points = int(b.positions.size() / 3), triangles = int(b.indices.size() / 3);
        if (particleMesh->positionCount != 3 * points || particleMesh->indexCount != 3 * triangles)
            particleMesh->setCounts(points, triangles);
        // Particles use the main program without maps, so they are unlit even between lit regions.
        particleMesh->setProgramAndTextures(mainProgram, atlasTexture, nullptr, nullptr, nullptr,
                                            linearFiltering);
        // The mesh is sized from the whole arrays, but b.indexCount decides how much of them is
        // drawn.
        particleMesh->draw(mvpMatrix, b.indexCount, 0, b.indices.data(), b.positions.data(), b.uvs.data(),
                           b.colors.data());
    }
}
