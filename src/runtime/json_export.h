#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "motors/scene/uv_swap_item.h"

class anchorPointHolder;
class meshBoneExportPacket;
class meshRenderBoneComposition;

// Writes the runtime JSON file of a character: its mesh (points of 3 floats, of which x and
// y are written times the scale), skeleton, one baked animation per packet, the atlas's
// UV-swap items and the anchor points. Bone, displacement and opacity tracks are written
// every gapStep frames (and at the clip's last frame); UV swaps at every frame. The file is
// written beside the target and renamed over it: false, with a message, when it could not
// be written or a value to write is not a finite number, and any previous file is kept.
bool writeRuntimeJSON(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                      int indexCount, int pointCount, const int* indices, const float* points, float scale,
                      const float* uvs, const std::string& outputPath, bool fullPrecision,
                      const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                      const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep);

// The document the file writeRuntimeJSON writes reads back as (every number as a reader gets it
// from the printed digits), built in `document` without the text; false when a value to write
// is not a finite number. The flat binary is written from it.
bool buildRuntimeDocument(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                          int indexCount, int pointCount, const int* indices, const float* points, float scale,
                          const float* uvs, bool fullPrecision,
                          const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                          const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep,
                          rapidjson::Document& document);
