/*
 * Packs the packages of the added rigs into common buffers and builds a posed rig for each. A
 * first pass over all packages sizes the buffers; a second fills them, with running point and
 * index offsets that place each package right after the one before. Both passes must walk the same
 * packages and see the same counts, or the writes would leave the buffers. The set methods write
 * into the buffers of the latest build and so need one to exist.
 */
#include "model/mesh_bone_render_manager.h"

#include <string>

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"

meshBoneRenderManager::meshBoneRenderManager() = default;

meshBoneRenderManager::~meshBoneRenderManager() = default;

void meshBoneRenderManager::addRender(meshBoneComposition* composition)
{
    compositions.push_back(composition);
}

void meshBoneRenderManager::setPoint(int i, float x, float y)
{
    // Three floats per point: i = 4 fills 12 to 14. The index is not checked.
    points[3 * i] = x;
    points[3 * i + 1] = y;
    points[3 * i + 2] = 0.0f;
}

void meshBoneRenderManager::setUv(int i, float u, float v, bool flipV)
{
    uvs[2 * i] = u;
    uvs[2 * i + 1] = flipV ? 1.0f - v : v;
}

void meshBoneRenderManager::setIndex(int i, uint32_t value)
{
    indices[i] = value;
}

void meshBoneRenderManager::buildRenderCompositions(std::vector<meshRenderBoneComposition*>& out, bool flipV)
{
    // The placed points are brought up to date before counting, so the buffers fit them.
    num_pts = 0;
    num_indices = 0;
    for (meshBoneComposition* composition : compositions) {
        for (meshTriPackage* package : composition->getTriPackages()) {
            package->computeFinalPts();
            num_pts += static_cast<int>(package->getFinalTriPts().size());
            num_indices += static_cast<int>(package->getTriIndices().size());
        }
    }
    points.reset(new float[3 * static_cast<size_t>(num_pts)]);
    uvs.reset(new float[2 * static_cast<size_t>(num_pts)]);
    indices.reset(new uint32_t[static_cast<size_t>(num_indices)]);

    int ptOffset = 0;
    int indexOffset = 0;
    for (meshBoneComposition* composition : compositions) {
        const std::vector<std::string> boneNames = composition->getAllBoneNames();
        meshBone* root = composition->getRootBone();
        auto* posed = new meshRenderBoneComposition();
        // Appended before it is filled, so a rig without packages still gives an entry and out
        // keeps the order of addRender.
        out.push_back(posed);

        for (meshTriPackage* package : composition->getTriPackages()) {
            const std::vector<glm::vec2>& finalPts = package->getFinalTriPts();
            const std::vector<glm::vec2>& packageUvs = package->getTriUvs();
            const int n = static_cast<int>(finalPts.size());
            for (int k = 0; k < n; ++k) {
                setPoint(ptOffset + k, finalPts[k].x, finalPts[k].y);
                // Points beyond the texture coordinates get (0, 0), which flipV turns into (0, 1).
                const glm::vec2 uv =
                    k < static_cast<int>(packageUvs.size()) ? packageUvs[k] : glm::vec2(0.0f);
                setUv(ptOffset + k, uv.x, uv.y, flipV);
            }

            // A mirror along one axis turns the triangles over; swapping two corners turns
            // them back.
            const std::vector<int>& packageIndices = package->getTriIndices();
            const int m = static_cast<int>(packageIndices.size());
            // Two mirrors amount to a half turn and keep the winding, so only differing signs
            // count.
            const bool mirrored = (package->getScaleX() < 0.0f) != (package->getScaleY() < 0.0f);
            std::shared_ptr<int[]> flipped;
            const int* source = packageIndices.data();
            if (mirrored) {
                flipped = meshBoneUtil::copyFlippedIndices(packageIndices.data(), m);
                source = flipped.get();
            }
            for (int j = 0; j < m; ++j) {
                // Local index 5 of a package that starts at point 40 becomes 45.
                setIndex(indexOffset + j, static_cast<uint32_t>(ptOffset + source[j]));
            }

            // Both ranges include their last element: 10 points from 40 on give 40 to 49, and an
            // empty package ends one before its start.
            auto* region = new meshRenderRegion(indices.get(), points.get(), uvs.get(), ptOffset,
                                                ptOffset + n - 1, indexOffset, indexOffset + m - 1);
            region->setName(package->getName());
            region->setTagId(package->getTagId());

            // Skinning expects one weight per point for every bone.
            auto& weights = region->getWeights();
            for (const std::string& boneName : boneNames) {
                std::vector<float>& w = weights[boneName];
                auto found = package->getWeightMap().find(boneName);
                if (found != package->getWeightMap().end()) {
                    // A copy, so the normalising below leaves the editor's own weights alone.
                    w = found->second;
                }
                w.resize(static_cast<size_t>(n), 0.0f);
            }
            // Needs the vectors at full length, hence after the padding.
            meshBoneUtil::normalizeWeights(weights, n);
            posed->addRegion(region);

            ptOffset += n;
            indexOffset += m;
        }

        // Without a root or regions there is nothing to skin, and only the region map is built.
        if (root && !posed->getRegions().empty()) {
            posed->setRootBone(root);
            posed->initBoneMap();
            root->computeRestParentTransforms();
            for (meshRenderRegion* region : posed->getRegions()) {
                region->setMainBoneName(root->getName());
                region->resolveMainBone(root);
            }
        }
        posed->initRegionsMap();
    }
}
