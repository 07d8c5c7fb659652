#include "runtime/tarvick.h"

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"

namespace TarvickModule {

Tarvick::Tarvick(const TarvickJSONData& data) : Tarvick(std::make_shared<const TarvickMesh>(data)) {}

Tarvick::Tarvick(std::shared_ptr<const TarvickMesh> shared) : mesh(std::move(shared))
{
    globalUvs = mesh->GetUvs();
    renderColours.assign(4 * size_t(mesh->GetPointCount()), 255);
    renderPts.assign(3 * size_t(mesh->GetPointCount()), 0.0f);
    mesh->BuildRig(bones, composition, globalUvs.data());
    bonePose = flatBonePose(composition);
}

Tarvick::~Tarvick() = default;

meshRenderBoneComposition& Tarvick::GetRenderComposition()
{
    if (boneObjectsBehind) {
        bonePose.writeWorldPoints();
        boneObjectsBehind = false;
    }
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

void Tarvick::FillRenderColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    for (size_t i = 0; i + 3 < renderColours.size(); i += 4) {
        renderColours[i] = r;
        renderColours[i + 1] = g;
        renderColours[i + 2] = b;
        renderColours[i + 3] = a;
    }
}

} // namespace TarvickModule
