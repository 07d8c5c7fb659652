#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "model/flat_bone_pose.h"
#include "model/mesh_cache_managers.h"
#include "model/skinning_kernels.h"
#include "motors/scene/uv_swap_item.h"

class meshBone;
class meshRenderBoneComposition;
struct TarvickJSONData;

namespace TarvickModule {

// What every character loaded from one runtime character file shares, read and checked once:
// the rest points, reference texture coordinates and triangle indices, the skeleton as read,
// the regions with their bone weights and skinning tables, the clip names, the swap items and
// the anchor points. Immutable once built: any number of characters (Tarvick) on any threads
// read it at once, each holding only its own pose and output.
class TarvickMesh {
public:
    // A bone as the file gives it.
    struct bone {
        std::string name;
        int id = 0;
        glm::mat4 restParentMat{1.0f};
        glm::vec2 localRestStart{0.0f};
        glm::vec2 localRestEnd{0.0f};
    };

    // A region as the file gives it, with the fast skinning table of its weights (the
    // regions' own buildFastWeights, so the two agree on which weights count) and, for each
    // bone the table blends, that bone's index in a character's flat pose (-1 for none).
    struct region {
        std::string name;
        int id = -1;
        int32_t startPt = 0;
        int32_t endPt = -1;
        int32_t startIndex = 0;
        int32_t endIndex = -1;
        std::unordered_map<std::string, std::vector<float>> weights;
        tvk::skin::influenceTable influences;
        std::vector<int32_t> poseBones;
        int32_t pointCount() const { return endPt - startPt + 1; }
    };

    // Loads the file's mesh, skeleton, clip names, swap items and anchor points. Throws
    // TarvickLoadError, naming the offending member, when the file lacks a member, holds a
    // value of the wrong type, a range outside its arrays or a skeleton that is not a tree.
    // The data may be released afterwards.
    explicit TarvickMesh(const TarvickJSONData& data);
    TarvickMesh(const TarvickMesh&) = delete;
    TarvickMesh& operator=(const TarvickMesh&) = delete;

    int GetPointCount() const { return pointCount; }
    int GetIndexCount() const { return int(indices.size()); }
    // Rest points, 3 floats a point (z = 0).
    const std::vector<float>& GetRestPts() const { return restPts; }
    // Texture coordinates as the file gives them, 2 floats a point.
    const std::vector<float>& GetUvs() const { return uvs; }
    const std::vector<uint32_t>& GetIndices() const { return indices; }
    // White, RGBA, 4 bytes a point: the colours of a character that has not made its own.
    const std::vector<uint8_t>& GetWhiteColours() const { return whiteColours; }
    const std::vector<region>& GetRegions() const { return regions; }
    // Region name to index; the last region of a repeated name.
    const cacheNameIndex& GetRegionIndex() const { return regionIndex; }
    // The most bones any region's table blends.
    size_t GetMostRegionBones() const { return mostRegionBones; }
    const std::vector<std::string>& GetAnimationNames() const { return animationNames; }
    const std::map<std::string, std::vector<uvSwapItem>>& GetUvSwapItems() const { return uvSwapItems; }
    // The clip's anchor point, (0, 0) when it has none.
    glm::vec2 GetAnchorPoint(const std::string& clipName) const;

    // Makes a posable rig of the mesh: every bone read (owned by `bones`; a later bone of the
    // same id replaces an earlier one in the tree) linked into the skeleton, and one region per
    // file region over the shared rest points and indices and the caller's `uvs` (2 floats a
    // point), without weights. The composition is given its root, regions and maps and is
    // put at rest.
    void BuildRig(std::vector<std::unique_ptr<meshBone>>& bones, meshRenderBoneComposition& composition,
                  float* uvs) const;
    // BuildRig in two steps, for a character that poses without bone objects: the regions
    // (over the caller's `uvs`, their UV warps reading the mesh's own as reference), then,
    // when wanted, the bones, linked and given to the composition with its maps.
    void BuildRegions(meshRenderBoneComposition& composition, float* uvs) const;
    void BuildBones(std::vector<std::unique_ptr<meshBone>>& bones, meshRenderBoneComposition& composition) const;
    // The bone tree of the rig as a flat pose lays it out, at rest.
    const std::shared_ptr<const flatBonePose::layout>& GetPoseLayout() const { return poseLayout; }

private:
    int pointCount = 0;
    std::vector<float> restPts;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    std::vector<uint8_t> whiteColours;
    std::vector<bone> bones;
    // Parent and child positions in `bones`, in the order the children are attached.
    std::vector<std::pair<int32_t, int32_t>> links;
    int32_t root = -1;
    std::vector<region> regions;
    cacheNameIndex regionIndex;
    std::shared_ptr<const flatBonePose::layout> poseLayout;
    size_t mostRegionBones = 0;
    std::vector<std::string> animationNames;
    std::map<std::string, std::vector<uvSwapItem>> uvSwapItems;
    std::map<std::string, glm::vec2> anchorPoints;
};

} // namespace TarvickModule
