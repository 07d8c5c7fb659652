#pragma once

// Texture atlases on disk: each is a pair of the container JSON and a PNG of the atlas pixels
// (8-bit RGBA, straight alpha, rows from the top). Loading, the members' rectangles as the
// sprite swaps' UV images, adding a picture, saving, finding the smallest atlas that still takes
// the character picture, and repacking the project's sprite atlas with the character picture
// for one clip of a game export. Each call works on its own containers; any thread.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/texture_atlas.h"
#include "motors/scene/mesh_uv_atlas_packet.h"

// The container of the JSON file with its pixels cut from the PNG; without a readable PNG the
// members get no pixels. Null, with a message, when the JSON file is refused or the PNG's size
// is not the file's.
std::shared_ptr<TextureAtlas::Container> loadContainerWithImage(const std::string& jsonPath, const std::string& pngPath);

// Sets the manager's atlas image of every member of the JSON file to the member's rectangle
// (tag -img_id), as the sprite swaps show them. False, with a message and the manager
// unchanged, when the file is refused; an atlas one pixel wide or high gives no rectangles.
bool loadAtlasPortions(const std::string& jsonPath, meshUVMotorManager& manager);

// Adds the picture file as a member and packs. When the packing fails the member is taken out
// again and null returned; the identity counter stays raised.
std::shared_ptr<TextureAtlas::Member> addImageToContainer(TextureAtlas::Container& container,
                                                          const std::string& imagePath, bool strict);

std::shared_ptr<TextureAtlas::Container> createContainer(int size);

// Writes the JSON and the atlas PNG; both files are replaced together, or neither is.
bool saveContainerAndImage(const TextureAtlas::Container& container, const std::string& jsonPath,
                           const std::string& pngPath);

// The smallest of the sizes S/2, S/2 + S/(2n), ... (below S) at which the picture packs
// strictly beside the atlas's members; S when none does, when the atlas file is missing or
// when steps < 1. Writes nothing.
int searchAtlasSize(const std::string& jsonPath, const std::string& pngPath, const std::string& imagePath,
                    int requestedSize, int steps);

// Repacks the sprite atlas with the character picture at atlasSize, bakes the clip's UVs onto
// it into the returned packet and writes the repacked atlas to outputPngPath. A packet that is
// not ready (nothing written) when the picture does not pack beside at least one sprite.
std::shared_ptr<meshUVAtlasPacket> repackExportAtlas(
    const std::string& jsonPath, const std::string& pngPath, const std::string& characterImagePath,
    const std::string& outputPngPath, int startFrame, float atlasSize, int endFrame,
    const std::unordered_map<std::string, meshRenderRegion*>& regions, meshUVMotorManager& manager, float* uvs,
    int pointCount, std::map<std::string, std::vector<uvSwapItem>>& swapTable, std::map<int32_t, meshUVImage>& images);
