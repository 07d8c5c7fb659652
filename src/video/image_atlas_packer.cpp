/*
 * Packs pictures in one pass: their sizes are read first, grown by the padding and given to the
 * bin packer, and the first bin becomes a list of placements. That one list drives both the JSON
 * text and the drawing, so the two outputs agree on every position. Sizes stay in input order
 * while placements come in the packer's order; a placement's index links the two. Both files go
 * through a single replaceFiles call, so a refusal before it touches neither.
 */
#include "video/image_atlas_packer.h"
#include "platform/report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/bin_packer.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"

namespace {

// The largest atlas side: our own image reader takes nothing larger back.
constexpr int kMaxAtlasSide = 8192;

// The log gets the text even when why is null, so a caller that passes no string still leaves a
// trace.
void say(std::string* why, const std::string& text)
{
    tvk::report() << "packImagesIntoAtlas() - " << text;
    if (why) *why = text;
}

// Each picture's size is found through placement.index, not through its position in the list:
// index 3 reads sizes[6] and sizes[7]. The width and height are the picture's own, without
// padding, and so match x and y, which are already moved in.
std::string sheetText(const std::vector<atlasPlacement>& placements, const std::vector<int>& sizes, int size,
                      int padding)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("frames");
    writer.StartArray();
    for (const atlasPlacement& placement : placements) {
        writer.StartObject();
        writer.Key("filename");
        writer.String(placement.fileName.c_str(), static_cast<rapidjson::SizeType>(placement.fileName.size()));
        writer.Key("frame");
        writer.StartObject();
        writer.Key("x");
        writer.Int(placement.x);
        writer.Key("y");
        writer.Int(placement.y);
        writer.Key("w");
        writer.Int(sizes[2 * placement.index]);
        writer.Key("h");
        writer.Int(sizes[2 * placement.index + 1]);
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("meta");
    writer.StartObject();
    writer.Key("size");
    writer.StartObject();
    writer.Key("w");
    writer.Int(size);
    writer.Key("h");
    writer.Int(size);
    writer.Key("padding");
    writer.Int(padding);
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

std::vector<int> readImageSizes(const std::vector<std::string>& imagePaths)
{
    std::vector<int> sizes;
    for (const std::string& path : imagePaths) {
        int w = 0, h = 0;
        // The sizes are those the drawing can use: the image reader refuses pictures under two
        // pixels a side and beyond its pixel limit, so they reserve no room they cannot fill.
        if (!readImageSize(path, w, h) || w < 2 || h < 2 || static_cast<long long>(w) * h > kMaxImagePixels) {
            tvk::report() << "readImageSizes() - " << path << " cannot be drawn; it is packed as 0 x 0.";
            w = h = 0;
        }
        // Refused pictures get a pair too, so picture i stays at entries 2i and 2i + 1.
        sizes.insert(sizes.end(), {w, h});
    }
    return sizes;
}

// A bin is a flat run of four integers per picture: input index, x, y and one value not used here.
// Later bins are ignored, so a result shorter than the input tells the caller that one atlas was
// not enough.
std::vector<atlasPlacement> collectAtlasPlacements(const std::vector<std::string>& imagePaths,
                                                   const std::vector<std::vector<int>>& bins, int padding)
{
    std::vector<atlasPlacement> placements;
    if (bins.empty()) return placements;
    const std::vector<int>& first = bins.front();
    for (size_t i = 0; i + 3 < first.size(); i += 4) {
        // The index is used unchecked: the bins must come from packing this same list.
        const std::string& path = imagePaths[first[i]];
        placements.push_back({first[i + 1] + padding, first[i + 2] + padding, getFileNameFromPath(path), path, first[i]});
    }
    return placements;
}

bool drawAtlasImage(const std::vector<atlasPlacement>& placements, int size, const std::string& pngPath)
{
    // Zeroed bytes are transparent black, so whatever no picture covers stays clear. A side of
    // 1024 takes 4,194,304 bytes.
    std::vector<unsigned char> canvas(static_cast<size_t>(size) * size * 4, 0);
    for (const atlasPlacement& placement : placements) {
        int w = 0, h = 0;
        // Straight alpha, so the pictures' pixels reach the file as they are. The cells never
        // overlap and the canvas is transparent, so drawing source-over is a copy.
        std::unique_ptr<unsigned char, decltype(&std::free)> pixels(loadAppleImage(placement.path, w, h, false),
                                                                     &std::free);
        // A picture that does not load leaves its cell transparent and does not fail the atlas.
        if (!pixels) continue;
        // The decoded size may differ from the one packed, so the copy is cut at the canvas edge:
        // with size 128 and x 100, at most 28 columns are taken.
        const int rows = std::min(h, size - placement.y);
        const int columns = std::min(w, size - placement.x);
        // Negative values must go before the casts to size_t below, which would turn them into
        // huge offsets.
        if (rows <= 0 || columns <= 0 || placement.x < 0 || placement.y < 0) continue;
        for (int row = 0; row < rows; ++row)
            std::memcpy(canvas.data() + (static_cast<size_t>(placement.y + row) * size + placement.x) * 4,
                        pixels.get() + static_cast<size_t>(row) * w * 4, static_cast<size_t>(columns) * 4);
    }
    return saveAppleImage(pngPath, canvas.data(), size, size, false);
}

bool packImagesIntoAtlas(const std::vector<std::string>& imagePaths, const std::string& pngPath,
                         const std::string& jsonPath, int padding, int size, std::string* why)
{
    if (imagePaths.empty()) {
        say(why, "There are no pictures to pack.");
        return false;
    }
    // These bounds also keep the sums below small: the padding adds at most 16,384 to a side.
    if (size < 1 || size > kMaxAtlasSide || padding < 0 || padding > kMaxAtlasSide) {
        say(why, "An atlas of " + std::to_string(size) + " x " + std::to_string(size) + " pixels with a padding of " +
                     std::to_string(padding) + " cannot be made; the side goes from 1 to " +
                     std::to_string(kMaxAtlasSide) + " and the padding from 0 to " + std::to_string(kMaxAtlasSide) + ".");
        return false;
    }
    const std::vector<int> sizes = readImageSizes(imagePaths);
    if (sizes.size() != 2 * imagePaths.size()) return false;

    // Cells are a grown copy, as the sheet and the messages need the bare sizes. With padding 2 a
    // 100 x 50 picture reserves 104 x 54, and a 0 x 0 one still takes 4 x 4.
    std::vector<int> cells = sizes;
    for (int& side : cells) side += 2 * padding;
    BinPacker packer;
    std::vector<std::vector<int>> bins;
    if (!packer.Pack(cells, bins, size, false)) {
        // Names the first picture whose padded cell exceeds the side, giving its unpadded size.
        for (size_t i = 0; i < imagePaths.size(); ++i) {
            if (cells[2 * i] <= size && cells[2 * i + 1] <= size) continue;
            say(why, getFileNameFromPath(imagePaths[i]) + " is " + std::to_string(sizes[2 * i]) + " x " +
                         std::to_string(sizes[2 * i + 1]) + " pixels; with a padding of " + std::to_string(padding) +
                         " it is larger than the " + std::to_string(size) + " x " + std::to_string(size) + " atlas.");
            break;
        }
        return false;
    }
    const std::vector<atlasPlacement> placements = collectAtlasPlacements(imagePaths, bins, padding);
    if (placements.size() != imagePaths.size()) {
        say(why, "The " + std::to_string(imagePaths.size()) + " pictures need more room than one " +
                     std::to_string(size) + " x " + std::to_string(size) + " atlas.");
        return false;
    }

    const std::string sheet = sheetText(placements, sizes, size, padding);
    const bool written = replaceFiles(
        {{pngPath, [&](const std::string& temp) { return drawAtlasImage(placements, size, temp); }},
         {jsonPath, [&](const std::string& temp) { return writeStringToFile(temp, sheet); }}});
    if (!written) say(why, "The atlas could not be written to " + pngPath + " and " + jsonPath + ".");
    return written;
}

namespace AppSideUtil {

// Size comes before padding here and after it in packImagesIntoAtlas. Both are plain integers, so
// the compiler would not notice a mix-up.
std::pair<std::string, std::string> packImagesToAtlasFiles(const std::vector<std::string>& imagePaths, int size,
                                                           int padding, const std::string& folder,
                                                           const std::string& baseName, std::string* why)
{
    const std::string pngPath = folder + baseName + ".png";
    const std::string jsonPath = folder + baseName + ".json";
    if (!packImagesIntoAtlas(imagePaths, pngPath, jsonPath, padding, size, why)) return {};
    return {pngPath, jsonPath};
}

} // namespace AppSideUtil
