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
#include "runtime/tarvick_mesh.h"

class meshBone;
class meshRenderRegion;
struct TarvickJSONData;

namespace TarvickModule {

class TarvickManager;

// A character as the runtime player holds it: the mesh of a runtime character file, shared
// with every other character made from the same TarvickMesh, and what is its own: its flat
// bone pose, its regions' switches, displacements, UV warps and opacities, its posed points
// and the swap items it shows. Posing writes the render points (see TarvickManager). Used by
// one thread at a time; characters sharing a mesh may be used on different threads at once.
//
// A crowd holds little beside its mesh, so what a character may never need is made when first
// asked for: its skeleton as bone objects with the composition's maps and the regions'
// weights (GetRenderComposition, GetBonePose, a bones override callback), its texture
// coordinates (the mesh's serve until a UV warp or item swap rewrites them or they are asked
// for) and its colours (white, the mesh's, until asked for). A renderer of a crowd reads
// GetCurrentUvs and GetCurrentColours, which make nothing.
class Tarvick {
public:
    // Loads the character from a parsed file into a mesh of its own. Throws TarvickLoadError,
    // naming the offending member, when the file lacks a member, holds a value of the wrong
    // type, a range outside its arrays or a skeleton that is not a tree. The data may be
    // released afterwards.
    explicit Tarvick(const TarvickJSONData& data);
    // Another character of a loaded mesh (GetMesh of a character made from the file): a crowd
    // made this way holds the rest points, weights and skinning tables once.
    explicit Tarvick(std::shared_ptr<const TarvickMesh> mesh);
    Tarvick(const Tarvick&) = delete;
    Tarvick& operator=(const Tarvick&) = delete;
    virtual ~Tarvick();

    const std::shared_ptr<const TarvickMesh>& GetMesh() const { return mesh; }

    const uint32_t* GetGlobalIndices() const { return mesh->GetIndices().data(); }
    // Rest points, 3 floats a point (z = 0).
    const float* GetGlobalPts() const { return mesh->GetRestPts().data(); }
    // Texture coordinates, 2 floats a point; UV warps and item swaps rewrite them. The
    // character's own, made on the first call (or the first such rewrite) and kept.
    float* GetGlobalUvs()
    {
        ownUvsBeforeWriting();
        return ownUvs.data();
    }
    // The same values without making the character's own copy: the mesh's until a UV warp or
    // item swap rewrites them. Ask again after each step.
    const float* GetCurrentUvs() const { return ownUvs.empty() ? mesh->GetUvs().data() : ownUvs.data(); }
    // Posed points, 3 floats a point.
    float* GetRenderPts() { return renderPts.data(); }
    // RGBA, 4 bytes a point, white until filled; made on the first call.
    uint8_t* GetRenderColours();
    // The same values without making the character's own: the mesh's white ones until the
    // character's are made.
    const uint8_t* GetCurrentColours() const
    {
        return renderColours.empty() ? mesh->GetWhiteColours().data() : renderColours.data();
    }
    int GetPointCount() const { return mesh->GetPointCount(); }
    int GetIndexCount() const { return mesh->GetIndexCount(); }

    // The composition as of the last posing: its bones get the posed world points and its
    // regions their weights (and fast weights) here, on demand, since the player poses the
    // flat pose and skins from the shared mesh. Call it again after each posing; the player
    // skins from the mesh's tables whatever is done to the regions' weights.
    meshRenderBoneComposition& GetRenderComposition();
    // The composition's bones as flat arrays (the bone objects made for it), and its regions
    // by name (the last region of a repeated name), resolved once for the player's every frame.
    flatBonePose& GetBonePose();
    const cacheNameIndex& GetRegionIndex() const { return mesh->GetRegionIndex(); }
    // The pose indices of the bones the fast skinning of the i-th region blends, in its
    // table's order (-1 for a bone the pose lacks); found when the mesh was loaded.
    const std::vector<int32_t>& GetFastBoneIndices(size_t region) const
    {
        return mesh->GetRegions()[region].poseBones;
    }
    const std::vector<std::string>& GetAnimationNames() const { return mesh->GetAnimationNames(); }

    void FillRenderColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Per region, the atlas images its UV warp can be pointed at, each under a tag.
    const std::map<std::string, std::vector<uvSwapItem>>& GetUvSwapItems() const { return mesh->GetUvSwapItems(); }
    // Shows the region's swap item of that tag from the next playback step on.
    void SetActiveItemSwap(const std::string& regionName, int tag) { activeItemSwaps[regionName] = tag; }
    // False when the region showed no swap item.
    bool RemoveActiveItemSwap(const std::string& regionName) { return activeItemSwaps.erase(regionName) > 0; }
    std::map<std::string, int>& GetActiveItemSwaps() { return activeItemSwaps; }

    void SetAnchorPointsActive(bool active) { anchorPointsActive = active; }
    bool GetAnchorPointsActive() const { return anchorPointsActive; }
    // The clip's anchor point, (0, 0) when it has none.
    glm::vec2 GetAnchorPoint(const std::string& clipName) const { return mesh->GetAnchorPoint(clipName); }

private:
    friend class TarvickManager;
    // Before anything writes the texture coordinates: the character's own copy of them.
    void ownUvsBeforeWriting();
    // For the player's step: the regions as they are (no weights filled), the flat pose with or
    // without bone objects, and the note that the flat pose moved past the bone objects.
    std::vector<meshRenderRegion*>& posedRegions() { return composition.getRegions(); }
    flatBonePose& pose() { return bonePose; }
    void bonesPosed() { boneObjectsBehind = true; }
    // The bone objects and the composition's maps, made on the first call.
    meshRenderBoneComposition& rig();

    std::shared_ptr<const TarvickMesh> mesh;
    // Empty while the mesh's are the character's.
    std::vector<float> ownUvs;
    std::vector<float> renderPts;
    std::vector<uint8_t> renderColours;
    // Every bone made, in the tree or not; declared before the composition, which points into
    // them.
    std::vector<std::unique_ptr<meshBone>> bones;
    meshRenderBoneComposition composition;
    flatBonePose bonePose;
    bool rigBuilt = false;
    bool boneObjectsBehind = false;
    bool weightsFilled = false;
    std::map<std::string, int> activeItemSwaps;
    bool anchorPointsActive = false;
};

} // namespace TarvickModule
