#pragma once

#include "render/gl3_component.h"
#include "render/render_basic_entity.h"
#include "state/posed_character_mesh.h"

#include <memory>
#include <vector>

class meshBoneRenderManager;
class shaderProgram;
class textureObject;

// The animated character on a canvas: the posed mesh (state/posed_character_mesh.h) drawn
// as one textured triangle mesh in its layer order, with onion skins of neighbouring frames
// (cache playback only), the normal-mapped and fully mapped lit variants, and region by region
// when regions draw from the second texture or particle solvers are attached: each region's
// particles (from the solvers' caches, at the render time) are drawn right after the region,
// from the second texture. The render manager calls update, then draw, once a frame under the
// host view's draw lock. Programs and textures are the caller's.
class renderPoseMeshEntity : public renderBasicEntity, public posedCharacterMesh {
public:
    renderPoseMeshEntity(shaderProgram* mainProgram, textureObject* texture);
    ~renderPoseMeshEntity() override;

    // Binds to the render manager's rigs (see posedCharacterMesh); resizeMesh sizes the draw
    // mesh for them.
    void initFromRenderManager(meshBoneRenderManager* renderManager, bool posedBuffersShared, int flipV,
                               bool resizeMesh);
    // A mirror of other: its entity fields, a share of its arrays, caches and onion skins, and
    // its settings; this entity keeps its own programs and textures.
    void copyFrom(const renderPoseMeshEntity& other);

    void update(renderManager* manager) override;
    void draw() override;
    int getObjectType() override { return 7; }
    void releaseDrawResources() override;

    void setGhostProgram(shaderProgram* program) { ghostProgram = program; }
    void setAtlasTexture(textureObject* value) { atlasTexture = value; }
    void setTexture(textureObject* value) { texture = value; }
    void setLinearFiltering(bool value) { linearFiltering = value; }
    void setCullFaces(bool value) { cullFaces = value; }
    // The block the lighting controls fill.
    renderShaderLightingMat* getLightingSettings() { return &lighting; }

private:
    enum class mainDraw { perRegion, plain, normalMapped, fullyMapped };
    mainDraw chooseMainDraw() const;
    // The lighting block's shading: plain, normal-mapped or fully mapped.
    mainDraw chooseShading() const;
    // Makes the shading's program current with its textures.
    void bindShading(mainDraw shading);
    void drawGhosts();
    void drawPlain();
    void drawLit(mainDraw kind);
    void drawRegions();
    // The solvers' particles of the region; ends the mesh's draw first when it has any.
    void drawRegionParticles(int tagId, bool& meshUploaded);
    // The texture a region draws with: the atlas for slot 1, the character's otherwise.
    textureObject* regionTexture(const meshRenderRegion& region) const;
    void sizeMeshForPoints();

    shaderProgram* mainProgram;
    shaderProgram* ghostProgram = nullptr;
    textureObject* texture;
    textureObject* atlasTexture = nullptr;
    renderShaderLightingMat lighting;
    bool cullFaces = true;
    std::vector<int> regionOrder;
    std::shared_ptr<gl3Component::drawMesh> drawMesh;
    std::shared_ptr<gl3Component::drawMesh> particleMesh;
    bool linearFiltering = false;
};
