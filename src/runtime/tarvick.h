#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/flat_bone_pose.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/scene/uv_swap_item.h"

class meshBone;
struct TarvickJSONData;

namespace TarvickModule {

// A character as the runtime player holds it: the mesh of a runtime character file, its
// skeleton and regions as a posable composition, the names of its clips and its anchor
// points and the swap items of its atlas regions. Posing writes the render points (see
// TarvickManager).
class Tarvick {
public:
    // Loads the character from a parsed file. Throws TarvickLoadError, naming the offending
    // member, when the file lacks a member, holds a value of the wrong type, a range outside
    // its arrays or a skeleton that is not a tree. The data may be released afterwards.
    explicit Tarvick(const TarvickJSONData& data);
    Tarvick(const Tarvick&) = delete;
    Tarvick& operator=(const Tarvick&) = delete;
    virtual ~Tarvick();

    uint32_t* GetGlobalIndices() { return globalIndices.data(); }
    // Rest points, 3 floats a point (z = 0).
    float* GetGlobalPts() { return globalPts.data(); }
    // Texture coordinates, 2 floats a point; UV warps and item swaps rewrite them.
    float* GetGlobalUvs() { return globalUvs.data(); }
    // Posed points, 3 floats a point.
    float* GetRenderPts() { return renderPts.data(); }
    // RGBA, 4 bytes a point.
    uint8_t* GetRenderColours() { return renderColours.data(); }
    int GetPointCount() const { return pointCount; }
    int GetIndexCount() const { return indexCount; }

    meshRenderBoneComposition& GetRenderComposition() { return composition; }
    // The composition's bones as flat arrays, and its regions by name (the last region of a
    // repeated name), resolved once here for the player's every frame.
    flatBonePose& GetBonePose() { return bonePose; }
    const cacheNameIndex& GetRegionIndex() const { return regionIndex; }
    // The pose indices of the bones the fast skinning of the composition's i-th region blends
    // (its getFastBones()), found again when its fast weights were rebuilt since.
    const std::vector<int32_t>& GetFastBoneIndices(size_t region);
    const std::vector<std::string>& GetAnimationNames() const { return animationNames; }

    void FillRenderColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Per region, the atlas images its UV warp can be pointed at, each under a tag.
    std::map<std::string, std::vector<uvSwapItem>>& GetUvSwapItems() { return uvSwapItems; }
    // Shows the region's swap item of that tag from the next playback step on.
    void SetActiveItemSwap(const std::string& regionName, int tag) { activeItemSwaps[regionName] = tag; }
    // False when the region showed no swap item.
    bool RemoveActiveItemSwap(const std::string& regionName) { return activeItemSwaps.erase(regionName) > 0; }
    std::map<std::string, int>& GetActiveItemSwaps() { return activeItemSwaps; }

    void SetAnchorPointsActive(bool active) { anchorPointsActive = active; }
    bool GetAnchorPointsActive() const { return anchorPointsActive; }
    // The clip's anchor point, (0, 0) when it has none.
    glm::vec2 GetAnchorPoint(const std::string& clipName) const;

private:
    std::vector<uint32_t> globalIndices;
    std::vector<float> globalPts;
    std::vector<float> globalUvs;
    std::vector<float> renderPts;
    std::vector<uint8_t> renderColours;
    int pointCount = 0;
    int indexCount = 0;
    // Every bone read, in the tree or not (a later bone of the same id replaces an earlier
    // one in the tree); declared before the composition, which points into them.
    std::vector<std::unique_ptr<meshBone>> bones;
    meshRenderBoneComposition composition;
    flatBonePose bonePose;
    cacheNameIndex regionIndex;
    std::vector<std::vector<int32_t>> fastBoneIndices;
    std::vector<std::string> animationNames;
    std::map<std::string, std::vector<uvSwapItem>> uvSwapItems;
    std::map<std::string, int> activeItemSwaps;
    std::map<std::string, glm::vec2> anchorPoints;
    bool anchorPointsActive = false;
};

} // namespace TarvickModule
