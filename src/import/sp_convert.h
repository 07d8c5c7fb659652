#pragma once

// Converts an export of the skeleton tool (its texture atlas, the atlas page image and the
// skeleton JSON) into a new project folder: the page image meshed into regions named after the
// atlas regions, the bone tree in rest pose, one region per slot attachment placed on its bone
// and weighted to it, and every animation's bone rotate and translate timelines as one clip of
// FK motors. Everything is reported through the log callback; the new project is written only
// once the whole export has been read, so a damaged or hostile file leaves the file system as it
// was. The objects it builds are its own: nothing of the open project is touched. Any thread.

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <rapidjson/document.h>

#include "import/sp_atlas.h"
#include "model/mesh_grid.h"
#include "motors/framework/bezier_path_spline_interpolator.h"

namespace SPConvert {

// The file names a converted project folder holds.
inline constexpr const char* kProjectImageName = "character.png";
inline constexpr const char* kProjectDocumentName = "character.csf";

// Keys are refused beyond this frame: one sample a frame is kept for every curve.
inline constexpr int kMaxTimelineFrame = 1 << 16;

// Writes the project into projectPath (made with its missing parents) as "character.png" and
// "character.csf". gridX, gridY: the meshing grid's resolution (2 to 1000); fps turns timeline
// seconds into frames (0 or more); docScale sizes the regions (above 0). True when the project
// was written. The two stages below, one after the other.
bool convertToProject(const std::string& atlasPath, const std::string& jsonPath, const std::string& projectPath,
                      int gridX, int gridY, const logCallback& log, float fps, float docScale);

// The first stage: the atlas read and its page picture meshed, each meshed region named after
// the atlas region whose rectangle it is centred nearest to.
struct meshedAtlas {
    std::unique_ptr<atlas> pages;
    // The page picture beside the atlas file.
    std::string imagePath;
    meshGrid grid;
    // Atlas units (the grid's, where the picture's shorter side is 1) per page pixel.
    glm::vec2 unitsPerPixel{1.0f};
};
// False, with the reason logged at level -1, when the atlas or its picture cannot be read.
bool meshAtlasPage(const std::string& atlasPath, int gridX, int gridY, const logCallback& log, meshedAtlas& out);

// The second stage: the skeleton JSON over a meshed page, written as the project. The page is
// left as it is, so one can serve several conversions.
bool convertSkeleton(const meshedAtlas& page, const std::string& jsonPath, const std::string& projectPath,
                     const logCallback& log, float fps, float docScale);

// One timeline array as a key curve over frames: every entry's "time" (seconds, default 0)
// times fps rounded half away from zero is its frame, its valueKey member (default 0) times
// valueScale its value, turned into -180 .. 180 degrees with wrapAngle. Keys go in frame order;
// of entries on one frame the later replaces the earlier. A "curve" array of an entry shapes
// the segment to the next key. lastFrame receives the last key's frame. Null for an empty
// array, and null with the reason in error (naming place) for a damaged one.
struct timelineRead {
    std::unique_ptr<bezierPathSplineInterpolator> curve;
    int lastFrame = 0;
    std::string error;
};
timelineRead readTimeline(const rapidjson::Value& timeline, const std::string& place, const char* valueKey,
                          float fps, float valueScale, bool wrapAngle);

} // namespace SPConvert
