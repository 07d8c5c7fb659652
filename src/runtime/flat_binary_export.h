#pragma once

#include <map>
#include <string>
#include <vector>

#include "motors/scene/uv_swap_item.h"

class anchorPointHolder;
class meshBoneExportPacket;
class meshRenderBoneComposition;

// Rebuilds a runtime JSON file (see writeRuntimeJSON) as the flat binary ("FlatRoot" of
// runtime/character_data.fbs), written beside the output path and renamed over it. False,
// with a message on the error stream, when the input cannot be read, is not a runtime JSON
// document (a member missing or of the wrong type) or the output cannot be written; the
// previous output file is then kept.
bool convertJSONToFlatBinary(const std::string& jsonPath, const std::string& outputPath);

// The flat binary of the character writeRuntimeJSON writes with the same arguments, made from
// the data in memory without writing or reading the JSON text: the bytes convertJSONToFlatBinary
// makes of that file. Written beside the output path and renamed over it; false, with a
// message, when a value is not a finite number or the file cannot be written.
bool writeRuntimeFlatBinary(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                            int indexCount, int pointCount, const int* indices, const float* points, float scale,
                            const float* uvs, const std::string& outputPath, bool fullPrecision,
                            const std::map<std::string, std::vector<uvSwapItem>>& uvSwapItems,
                            const anchorPointHolder& anchorPoints, bool flipWinding, int gapStep);
