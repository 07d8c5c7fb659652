#pragma once

// The clips of the open project baked one at a time as the runtime exports take them: the
// clip made the project's active one, posed on a character of the baker's own bound to the
// clip's motor managers as the canvas binds them, its whole range baked into caches, and a
// packet of its export range kept (a stored range only shortens the packet).
//
// When the project has a sprite atlas and a clip swaps sprites (or the atlas is asked for from
// the start), every clip goes onto the repacked atlas: the atlas, the character picture and
// the sprites packed into one picture written to the atlas image path, and the clip's UVs and
// UV swaps moved onto it. The first clip that needs the atlas asks for the clips before it to
// be baked again. Both the game export window and the export sheet bake through this, so the
// two write the same files for the same character. Main thread only: it switches the
// project's active clip.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "motors/scene/mesh_uv_atlas_packet.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "runtime/mesh_bone_export_packet.h"
#include "state/posed_character_mesh.h"

namespace gameExport {

// The clip's range for the export: the stored pair kept inside the clip where it makes a
// range, else the clip's own.
std::pair<int32_t, int32_t> exportRangeFor(int32_t clipStart, int32_t clipEnd, int32_t start, int32_t end);

class exportClipBaker {
public:
    enum class outcome {
        baked,
        // The clip needed the atlas the clips before it were baked without: bake them all again.
        bakeAgain,
        // The character picture and the sprites do not fit in an atlas of the size asked.
        atlasDoesNotFit,
        failed,
    };

    // The repacked atlas, atlasSize pixels a side, goes to atlasImagePath; atlasAlways puts
    // every clip on it even without sprite swaps (when the project has an atlas).
    exportClipBaker(std::string atlasImagePath, int atlasSize, bool atlasAlways);

    outcome bakeClip(const std::string& clip);
    // Why the last bake failed.
    const std::string& getError() const { return error; }

    // The character the last clip was baked on (null before the first).
    std::unique_ptr<posedCharacterMesh> entity;
    // One per clip baked, in the order baked.
    std::vector<meshBoneExportPacket> packets;
    // The clips are on the repacked atlas.
    bool needAtlas = false;
    // The points' UVs, two floats a point: the character picture's, or the atlas's.
    std::vector<float> uvs;
    // Region name -> the swaps' items on the atlas, for the runtime JSON.
    std::map<std::string, std::vector<uvSwapItem>> swapTable;
    // The sprites as placed on the atlas, for the meta data.
    std::map<int32_t, meshUVImage> images;

private:
    std::string atlasImagePath;
    int atlasSize = 0;
    bool atlasAlways = false;
    std::string error;
};

} // namespace gameExport
