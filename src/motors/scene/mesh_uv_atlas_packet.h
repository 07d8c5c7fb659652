#pragma once

// The UV swaps of a clip re-based onto a game-engine export's packed atlas, and the image
// list the export writes into its metadata file.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_cache_managers.h"
#include "motors/scene/uv_swap_item.h"

class meshRenderRegion;
class meshUVImage;
class meshUVMotorManager;

// What the re-basing reads of the export's packed atlas, which the exporter fills: its size in
// pixels and its members by image id.
class uvAtlasContainer {
public:
    struct member {
        int32_t img_id = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    virtual ~uvAtlasContainer() = default;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // The last member of that image id, or null.
    virtual const member* findMember(int32_t imageId) const = 0;
};

// One clip's UVs on the packed atlas.
struct meshUVAtlasPacket {
    // The character texture's UVs, two floats a point.
    std::vector<float> referenceUvs;
    // The same points on the atlas.
    std::vector<float> atlasUvs;
    // The clip's UV warps of every frame, computed on the atlas.
    meshUVWarpCacheManager uvWarpCache;
    bool ready = false;
};

namespace meshBoneUtil {

// Moves the shared UV buffer (n points) and the manager's images onto the atlas, where the
// character texture is placed at offset with size (w, h) in an atlas of (W, H); bakes the
// clip's UV warps from start to end there into the packet; fills swapTable (region name -> one
// item per image, for every motor's region) and images (the moved images). Afterwards the
// buffer and the image table are as they were, the regions in the state of the last frame on
// the character texture, and the packet is ready. False, with a message and nothing changed,
// for an atlas or texture size that is not positive.
bool bakeAtlasPacket(meshUVAtlasPacket& packet, int start, int end,
                     const std::unordered_map<std::string, meshRenderRegion*>& regions, meshUVMotorManager& manager,
                     float w, float h, float W, float H, const uvAtlasContainer& container, float* uvBuffer, int n,
                     const glm::vec2& offset, std::map<std::string, std::vector<uvSwapItem>>& swapTable,
                     std::map<int32_t, meshUVImage>& images);

// Sets "UVsData" of the metadata file at path (kept members stay) to the images in tag order,
// each as "tag_id", "uv0" (lower corner) and "uv1" (upper corner). No images: the file is not
// touched. False, with a message and the file left as it was, when it holds no JSON object or
// cannot be written.
bool writeUVsData(const std::string& path, const std::map<int32_t, meshUVImage>& images);

} // namespace meshBoneUtil
