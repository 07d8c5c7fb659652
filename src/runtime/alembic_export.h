#pragma once

#include <string>

namespace TarvickModule {

// Writes the character of a runtime JSON file as an Alembic scene: under the top object, per
// clip an Xform "<clip>_global_xform_" holding a PolyMesh "<clip>" (UV source "uvSource").
// Every gapStep-th frame from the clip's start to its end (the end only when a step lands on
// it) becomes one sample of each: the posed points as (x * scale, layer, y * scale), where the
// layer is layerStep times the position of the point's region in the character's region
// list, the triangles, face-varying UVs and normals (0, -1, 0), and child bounds of ±1000.
// Each sample is placed at its frame's time (frame / 24 s) by a time sampling of the clip, and
// the archive's metadata gives the frame rate ("_ai_DCC_FPS").
// The file is written beside outputPath and renamed over it. False, with a message on the
// error stream and any previous file kept, when the runtime JSON does not load, a value is
// unusable (a gap step below 1, a scale or layer step that is not finite, a clip name that
// cannot name an object, triangles with a missing corner) or the file cannot be written.
bool exportAlembic(const std::string& runtimeJsonPath, const std::string& outputPath, int gapStep, float scale,
                   float layerStep);

} // namespace TarvickModule
