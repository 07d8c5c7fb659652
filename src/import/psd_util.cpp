/*
 * Takes a layered picture apart into a layout, the canvas size and one named rectangle for each
 * layer that has pixels, and can write that layout as JSON. extractLayers does the reading for
 * both uses: given a folder it also decodes each such layer and saves it as a PNG, given an empty
 * one it collects rectangles alone, which is how exportLayersAndLayout calls it. A refusal is
 * reported, copied to the caller's error when there is one, and answered with an empty layout.
 * writeBlankPNG stands apart and makes a transparent picture.
 */
#include "import/psd_util.h"

#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "import/psd_reader.h"
#include "platform/picture_limits.h"
#include "platform/report.h"

namespace psdUtil {

namespace {

// Layer names become file names inside the folder; a separator must not lead out of it.
std::string layerFileName(const std::string& name)
{
    // Works on a copy: "a/b" gives the file a_b.png, while the region keeps the layer's own name
    // for the layout.
    std::string safe = name;
    for (char& ch : safe)
        if (ch == '/' || ch == '\\' || ch == '\0') ch = '_';
    return safe + ".png";
}

// Lets each failure in extractLayers be a single return. The empty layout it gives back also drops
// regions gathered before the fault.
psdLayout refuseLayout(const std::string& psdPath, const std::string& why, std::string* error)
{
    tvk::report() << "psdUtil::extractLayers() - ERROR! " << psdPath << ": " << why;
    if (error) *error = why;
    return psdLayout();
}

} // namespace

psdLayout extractLayers(const std::string& psdPath, const std::string& folder, std::string* error)
{
    std::string unread;
    // Must stay alive as long as document, which keeps a pointer into these bytes and reads them
    // again in decodeLayer.
    const std::vector<unsigned char> bytes = readFileToVector(psdPath, fileLimits::kPsd, &unread);
    if (!unread.empty()) return refuseLayout(psdPath, unread, error);
    if (bytes.empty()) return refuseLayout(psdPath, "the file is empty", error);
    psdReader::psdDocument document;
    std::string why;
    if (!document.parse(bytes.data(), bytes.size(), why)) return refuseLayout(psdPath, why, error);

    psdLayout layout;
    layout.canvasWidth = document.getColumns();
    layout.canvasHeight = document.getRows();
    const std::vector<psdReader::psdLayer>& layers = document.getLayers();
    if (!folder.empty()) {
        // The layers written here are packed into one atlas, which holds kMaxImagePixels at
        // most: layers that could never fit together are refused before any is decoded.
        int64_t total = 0;
        // Summed in 64 bits, since many layers that are each within the limit can together pass
        // the 32-bit range. Without a folder no atlas follows, so the sum is not taken.
        for (const psdReader::psdLayer& layer : layers)
            if (layer.width() > 0 && layer.height() > 0) total += int64_t(layer.width()) * layer.height();
        if (total > kMaxImagePixels)
            return refuseLayout(psdPath,
                                "the layers hold " + std::to_string(total) +
                                    " pixels together, more than the largest atlas (" +
                                    std::to_string(kMaxImagePixels) + " pixels) can take",
                                error);
    }
    std::vector<unsigned char> pixels;
    // i is also the index decodeLayer expects, so it counts skipped layers too and can run ahead
    // of the number of regions. Regions come out topmost first, as getLayers gives them.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const psdReader::psdLayer& layer = layers[i];
        // Empty layers and the start and end markers of groups have no pixels.
        if (layer.width() <= 0 || layer.height() <= 0) continue;
        psdLayerRegion region;
        region.left = float(layer.left);
        region.top = float(layer.top);
        region.right = float(layer.right);
        region.bottom = float(layer.bottom);
        region.name = layer.name;
        // Joined as it stands, so folder has to end with its separator. With an empty folder this
        // is a bare file name and no file is written.
        region.imagePath = folder + layerFileName(layer.name);
        if (!folder.empty()) {
            // A damaged layer or an image that cannot be written would leave the atlas short. The
            // layer pictures are scratch files the packing reads back: none is flushed to the disk.
            if (!document.decodeLayer(i, pixels, why)) return refuseLayout(psdPath, why, error);
            if (!saveAppleImage(region.imagePath, pixels.data(), layer.width(), layer.height(), false,
                                fileFlush::none))
                return refuseLayout(psdPath, "the layer image " + region.imagePath + " cannot be written", error);
        }
        layout.regions.push_back(std::move(region));
    }
    return layout;
}

bool exportLayersAndLayout(const std::string& psdPath, const std::string& layoutPath, std::string* error)
{
    const psdLayout layout = extractLayers(psdPath, "", error);
    // No regions means either a refusal or a file without drawable layers. A reason already in
    // error is kept, and the general text is used only where there is none.
    if (layout.regions.empty()) {
        if (error && error->empty()) *error = "the file has no layer with pixels";
        return false;
    }
    if (!writeLayoutFile(layout, layoutPath)) {
        if (error) *error = "the layout file " + layoutPath + " cannot be written";
        return false;
    }
    return true;
}

std::string layoutFileText(const psdLayout& layout)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("header");
    writer.StartObject();
    writer.Key("canvasWidth");
    writer.Int(layout.canvasWidth);
    writer.Key("canvasHeight");
    writer.Int(layout.canvasHeight);
    writer.EndObject();
    writer.Key("regions");
    writer.StartArray();
    for (const psdLayerRegion& region : layout.regions) {
        writer.StartObject();
        writer.Key("width");
        // The edges are whole numbers held as floats. A layer from left -5 to right 15 is written
        // with width 20 and x -5; a position off the canvas is kept, not clipped.
        writer.Int(int(region.right - region.left));
        writer.Key("height");
        writer.Int(int(region.bottom - region.top));
        writer.Key("x");
        writer.Int(int(region.left));
        writer.Key("y");
        writer.Int(int(region.top));
        writer.Key("name");
        // The length is passed along, so a name with a NUL inside is written whole instead of
        // ending there.
        writer.String(region.name.c_str(), rapidjson::SizeType(region.name.size()));
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool writeLayoutFile(const psdLayout& layout, const std::string& path)
{
    if (writeStringToFile(path, layoutFileText(layout))) return true;
    tvk::report() << "psdUtil::writeLayoutFile() - ERROR! Cannot write " << path;
    return false;
}

bool writeBlankPNG(const std::string& path, int width, int height)
{
    // Multiplied in 64 bits: 50000 x 50000 is 2.5e9, more than an int holds. Testing the signs
    // first keeps the conversion to size_t below from turning a negative side into a huge one.
    if (width <= 0 || height <= 0 || (long long)width * height > kMaxImagePixels) return false;
    // Four zero bytes a pixel, so alpha is 0 as well and the picture is fully transparent.
    const std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
    return saveAppleImage(path, pixels.data(), width, height, false);
}

} // namespace psdUtil
