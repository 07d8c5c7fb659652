/*
 * Builds a character over a shared, read-only mesh and makes its costlier parts on first use.
 * Construction sizes the posed points, builds the regions and sets up the flat pose. Bone objects,
 * regions' weights, texture coordinates and colours follow on request, with flags or empty vectors
 * recording what is still unmade.
 */
#include "runtime/tarvick.h"

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"

namespace TarvickModule {

Tarvick::Tarvick(const TarvickJSONData& data) : Tarvick(std::make_shared<const TarvickMesh>(data)) {}

Tarvick::Tarvick(std::shared_ptr<const TarvickMesh> shared) : mesh(std::move(shared))
{
    renderPts.assign(3 * size_t(mesh->GetPointCount()), 0.0f);
    // The regions read and warp the mesh's uvs until the character has its own: nothing
    // writes them before ownUvsBeforeWriting.
    mesh->BuildRegions(composition, const_cast<float*>(mesh->GetUvs().data()));
    bonePose = flatBonePose(mesh->GetPoseLayout());
}

// Defined where meshBone is a complete type, which destroying the unique_ptrs in bones requires.
Tarvick::~Tarvick() = default;

meshRenderBoneComposition& Tarvick::rig()
{
    if (!rigBuilt) {
        rigBuilt = true;
        mesh->BuildBones(bones, composition);
        bonePose.bindBones(composition);
        // Made at rest: the flat pose may have moved since.
        boneObjectsBehind = true;
    }
    return composition;
}

void Tarvick::ownUvsBeforeWriting()
{
    // An empty ownUvs means the mesh's are still in use; a mesh without uvs never gets a copy.
    if (!ownUvs.empty() || mesh->GetUvs().empty()) {
        return;
    }
    ownUvs = mesh->GetUvs();
    // Regions keep a raw pointer, so ownUvs must not reallocate after this.
    for (meshRenderRegion* region : composition.getRegions()) {
        region->setUvStore(ownUvs.data());
    }
}

flatBonePose& Tarvick::GetBonePose()
{
    rig();
    return bonePose;
}

meshRenderBoneComposition& Tarvick::GetRenderComposition()
{
    // Goes first: it marks new bone objects as behind and fills the bones map that
    // buildFastWeights takes.
    rig();
    // The regions hand out their uvs to be written.
    ownUvsBeforeWriting();
    if (boneObjectsBehind) {
        bonePose.writeWorldPoints();
        boneObjectsBehind = false;
    }
    // Filled once, so a caller's changes to the weights survive later calls.
    if (!weightsFilled) {
        weightsFilled = true;
        const std::vector<TarvickMesh::region>& regions = mesh->GetRegions();
        for (size_t i = 0; i < regions.size() && i < composition.getRegions().size(); ++i) {
            meshRenderRegion* region = composition.getRegions()[i];
            region->getWeights() = regions[i].weights;
            region->buildFastWeights(composition.getBonesMap());
        }
    }
    return composition;
}

uint8_t* Tarvick::GetRenderColours()
{
    if (renderColours.empty()) {
        renderColours.assign(4 * size_t(mesh->GetPointCount()), 255);
    }
    return renderColours.data();
}

void Tarvick::FillRenderColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Called to allocate the buffer; two points give 8 bytes, and i takes 0 and 4.
    GetRenderColours();
    for (size_t i = 0; i + 3 < renderColours.size(); i += 4) {
        renderColours[i] = r;
        renderColours[i + 1] = g;
        renderColours[i + 2] = b;
        renderColours[i + 3] = a;
    }
}

} // namespace TarvickModule
