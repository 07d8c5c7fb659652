#pragma once

// A layered PSD file turned into what the importers take: one PNG per layer and a layout file
// with the canvas size and every layer's rectangle and name. Free functions over one value
// type; no state between calls. Any thread (the main thread in every caller).

#include <cstdint>
#include <string>
#include <vector>

struct psdLayerRegion {
    // The layer's rectangle in canvas pixels as the file stores it: origin top left, y down,
    // right and bottom exclusive; it may reach outside the canvas.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // Byte for byte as the reader gives it.
    std::string name;
    // The folder string followed by the name (with '/' and '\' made '_') and ".png".
    std::string imagePath;
};

struct psdLayout {
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    // Topmost layer first.
    std::vector<psdLayerRegion> regions;
};

namespace psdUtil {

// The file's canvas size and its layers with pixels (empty layers and group markers are left
// out; hidden layers are kept). With a folder string (ending in a separator), each listed layer
// is also written there as a PNG at its image path, for packing into one atlas: layers of more
// pixels together than the largest atlas holds are then refused before any is decoded. A file
// that cannot be read, is no PSD this program reads, is damaged, or whose layer image cannot be
// written gives the empty layout and, when error is given, the reason there.
psdLayout extractLayers(const std::string& psdPath, const std::string& folder, std::string* error = nullptr);

// Writes the PSD's layout file (no images). False when the PSD gave no layer with pixels or the
// file could not be written; an existing file at layoutPath then stays as it was.
bool exportLayersAndLayout(const std::string& psdPath, const std::string& layoutPath, std::string* error = nullptr);

// The layout as compact JSON: "header" {"canvasWidth", "canvasHeight"}, then "regions", each
// {"width", "height", "x", "y", "name"} with integers truncated toward zero.
std::string layoutFileText(const psdLayout& layout);
// Writes layoutFileText beside path and renames it over; false when that failed.
bool writeLayoutFile(const psdLayout& layout, const std::string& path);

// A width by height PNG whose RGBA bytes are all zero; false when it could not be written.
bool writeBlankPNG(const std::string& path, int width, int height);

} // namespace psdUtil
