#pragma once

#include <string>

// The clip metadata file of a game-engine export: one JSON object beside the runtime JSON,
// built by several writers in turn, each reading the file, setting its own members
// (replacing members of the same names) and writing it back.
namespace TarvickModule {

// Sets "meshes" (each region's tag id and triangle-index range), "regionOrders" (each clip's
// draw-order switches) and "eventTriggers" (each clip's events), taking the regions and clip
// names from the runtime JSON and each clip's layer and event motors from the project data
// (a character document). A missing project data file gives every clip empty lists; a
// metadata file that is missing or not a JSON object starts as an empty object. False, with a
// message and the metadata file left as it was, when the runtime JSON cannot be loaded, the
// project data is not a character document or holds a damaged section or the file cannot be written.
bool writeClipMetadata(const std::string& runtimeJsonPath, const std::string& metadataPath,
                       const std::string& projectDataPath);

// Sets "physicsData": per clip of the runtime JSON, each bend-physics motor (smooth and pin
// rope included) of the clip in the project data whose bones form a simple chain (no bone but
// the last has more than one child, the last has none), under its name, with its bone names
// in its own order. A clip without such motors gets an empty object. False, with a message
// and the metadata file left as it was, as for writeClipMetadata.
bool writePhysicsData(const std::string& runtimeJsonPath, const std::string& metadataPath,
                      const std::string& projectDataPath);

} // namespace TarvickModule
