#pragma once

// Packs picture files into one square atlas with a padding around each, and writes the atlas
// as a PNG and a sheet file (JSON) that says where each picture lies:
//   {"frames":[{"filename":"a.png","frame":{"x":2,"y":2,"w":100,"h":50}},...],
//    "meta":{"size":{"w":128,"h":128,"padding":2}}}
// compact, every number an integer, frames in the packer's placement order. Every reader of
// packed atlases relies on that layout. Runs on the caller's thread; no shared state.

#include <string>
#include <utility>
#include <vector>

struct atlasPlacement {
    // Top-left corner of the picture in the atlas, padding included.
    int x = 0;
    int y = 0;
    std::string fileName;
    std::string path;
    // Position in the input list.
    int index = 0;
};

// Packs the pictures into a size x size atlas, each keeping padding pixels clear on every
// side, and writes pngPath and jsonPath together, replacing earlier files only once both new
// ones are complete. False, with why filled and neither file touched, when a padded picture is
// larger than the atlas, the pictures need more than one atlas, or the request is unusable.
// A picture that cannot be read counts as 0 x 0: it is listed, and nothing is drawn for it.
bool packImagesIntoAtlas(const std::vector<std::string>& imagePaths, const std::string& pngPath,
                         const std::string& jsonPath, int padding, int size, std::string* why = nullptr);

// Width and height of each picture, in input order; 0 x 0 for one that cannot be drawn.
std::vector<int> readImageSizes(const std::vector<std::string>& imagePaths);

// The placements of the first bin of a BinPacker result, moved in by the padding.
std::vector<atlasPlacement> collectAtlasPlacements(const std::vector<std::string>& imagePaths,
                                                   const std::vector<std::vector<int>>& bins, int padding);

// Draws the pictures at their places on a transparent size x size canvas and writes it as PNG.
bool drawAtlasImage(const std::vector<atlasPlacement>& placements, int size, const std::string& pngPath);

namespace AppSideUtil {

// Packs into folder + baseName + ".png" and ".json" (folder ends with a separator). The two
// paths, or two empty strings (why filled) when the pictures do not pack; files of those names
// from an earlier packing stay until the new pair is written.
std::pair<std::string, std::string> packImagesToAtlasFiles(const std::vector<std::string>& imagePaths, int size,
                                                           int padding, const std::string& folder,
                                                           const std::string& baseName, std::string* why = nullptr);

} // namespace AppSideUtil
