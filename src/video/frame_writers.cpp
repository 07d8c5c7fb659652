/*
 * Turns recorded frame files into a numbered PNG sequence or into one sprite sheet with a JSON
 * description. Frames are decoded one at a time inside the writers' loops, so a long recording is
 * not held in memory as pixels. The sheet's layout is worked out first and its places then serve
 * both the drawing and the JSON. An unreadable frame is passed over but keeps its number or its
 * cell. After each frame the writers ask recordStep whether to stop, and they end with either
 * recordDone or recordFailure.
 */
#include "video/frame_writers.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "platform/report.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

frameBitmap appleVideoLoadFrameBitmap(const std::filesystem::path& path)
{
    // Returned unfilled on failure; callers test empty(), which looks at the pixel bytes.
    frameBitmap frame;
    int width = 0, height = 0, channels = 0;
    const std::string name = path.string();
    const std::int64_t bytes = std::streamoff(getFileSize(name));
    // stbi_info reads only the header, so an oversized picture is refused before its pixels are
    // allocated. The product is taken in long long because two large int sides can overflow an
    // int.
    if (bytes < 0 || bytes > fileLimits::kPicture || !stbi_info(name.c_str(), &width, &height, &channels) ||
        width < 1 || height < 1 ||
        static_cast<long long>(width) * height > kMaxImagePixels) {
        tvk::report() << "appleVideoLoadFrameBitmap() - Could not read the frame " << name;
        return frame;
    }
    // The last argument makes stb_image deliver four bytes a pixel whatever the file holds, while
    // channels still receives the file's own count. The size of the copy below therefore uses 4
    // and not channels.
    unsigned char* pixels = stbi_load(name.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        tvk::report() << "appleVideoLoadFrameBitmap() - Could not read the frame " << name;
        return frame;
    }
    frame.width = width;
    frame.height = height;
    frame.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return frame;
}

frameBitmap fitFrameBitmap(const frameBitmap& frame, int width, int height)
{
    if (frame.width == width && frame.height == height) return frame;
    frameBitmap fitted;
    fitted.width = width;
    fitted.height = height;
    // Zero bytes are transparent black, which is what an empty source yields at the requested
    // size.
    fitted.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    if (frame.empty()) return fitted;
    for (int y = 0; y < height; ++y) {
        // Scales by whole-number proportion, rounding down, so the result stays below
        // frame.height. Going from 2 rows to 4 reads rows 0, 0, 1, 1; going from 4 to 2 reads rows
        // 0 and 2.
        const int sy = static_cast<int>(static_cast<long long>(y) * frame.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * frame.width / width);
            std::memcpy(&fitted.rgba[(static_cast<std::size_t>(y) * width + x) * 4],
                        &frame.rgba[(static_cast<std::size_t>(sy) * frame.width + sx) * 4], 4);
        }
    }
    return fitted;
}

int recordPercent(std::size_t index, std::size_t count)
{
    // The fraction is cut off: index 1 of 3 gives 33, and the last of 4 frames gives 75, so even
    // the final report stays below 100. count must not be zero; the writers refuse an empty list
    // first.
    return static_cast<int>(static_cast<float>(index) / static_cast<float>(count) * 100.0f);
}

bool recordStep(appleVideoRecordProtocol* target, std::size_t index, std::size_t count)
{
    if (!target) return false;
    // The stop is asked first, so a frame that ends the run sends no ordinary progress report.
    if (target->shouldStopRecord()) return true;
    if (index + 1 < count) target->recordProgress(recordPercent(index, count), false);
    return false;
}

void recordDone(appleVideoRecordProtocol* target, std::size_t lastIndex, std::size_t count)
{
    // After a stop, lastIndex is the frame the loop ended on: index 4 of 10 reports 40 together
    // with done.
    if (target) target->recordProgress(recordPercent(lastIndex, count), true);
}

bool recordFailure(appleVideoRecordProtocol* target, const std::string& message)
{
    tvk::report() << message;
    if (target) target->recordFailed(message);
    return false;
}

namespace {

std::string imageFrameName(std::size_t index)
{
    char text[32];
    // Five digits are a minimum: 7 becomes Image_00007 and 123456 becomes Image_123456. The buffer
    // has room for the 20 digits of the largest 64-bit index.
    std::snprintf(text, sizeof text, "Image_%05zu", index);
    return text;
}

} // namespace

// The two size parameters are unnamed because each picture is saved at its own decoded size. The
// file number is the index in the list, so an unreadable frame leaves a gap in the sequence.
bool appleVideoWriteImageFrames(const recordFrameList& frames, int, int, const std::string& folder,
                                appleVideoRecordProtocol* target)
{
    if (frames.empty()) return recordFailure(target, "There are no recorded frames to write.");
    std::size_t last = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        last = i;
        const frameBitmap frame = appleVideoLoadFrameBitmap(frames[i]);
        if (!frame.empty()) {
            const std::string path = folder + "/" + imageFrameName(i) + ".png";
            if (!saveAppleImage(path, frame.rgba.data(), frame.width, frame.height, false))
                return recordFailure(target, "Could not write " + path);
        }
        // A stop leaves only the loop: recordDone still follows and the result is true.
        if (recordStep(target, i, frames.size())) break;
    }
    recordDone(target, last, frames.size());
    return true;
}

sheetLayout layoutImageSheet(std::size_t count, int width, int height, int maxPerRow, bool powersOfTwo,
                             float padding)
{
    sheetLayout layout;
    const std::size_t perRow = maxPerRow < 1 ? count : static_cast<std::size_t>(maxPerRow);
    std::size_t columns = count, rows = 1;
    // With fewer frames than a full row the sheet is only as wide as the frames need. Ten frames
    // at 4 a row give 4 columns and 3 rows, 2.5 rounded up.
    if (count > perRow) {
        columns = perRow;
        rows = static_cast<std::size_t>(std::ceil(static_cast<float>(count) / static_cast<float>(perRow)));
    }
    // Padding lies on both sides of a picture, so neighbours are twice the padding apart.
    const float cellWidth = static_cast<float>(width) + 2.0f * padding;
    const float cellHeight = static_cast<float>(height) + 2.0f * padding;
    layout.width = static_cast<int>(static_cast<float>(columns) * cellWidth);
    layout.height = static_cast<int>(static_cast<float>(rows) * cellHeight);
    if (powersOfTwo) {
        const auto raise = [](int side) {
            // A side of 300 has a logarithm of about 8.2, raised to 9, giving 512; 256 stays as it
            // is. Sides below 1 are passed through because they have no usable logarithm.
            return side < 1 ? side : static_cast<int>(std::pow(2.0f, std::ceil(std::log2(static_cast<float>(side)))));
        };
        layout.width = raise(layout.width);
        layout.height = raise(layout.height);
    }
    // The cursor runs from the bottom-left corner, as the rows fill.
    float x = 0.0f, y = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // Wrapping looks at the sheet's width and not at columns. Three cells of 100 widened from
        // 300 to 512 therefore take five a row.
        if (x + cellWidth > static_cast<float>(layout.width)) {
            x = 0.0f;
            y += cellHeight;
        }
        sheetFramePlace place;
        place.name = imageFrameName(i);
        place.x = static_cast<int>(std::lround(x + padding));
        // Turns the bottom-up cursor into a top-down row. On a 200 high sheet with frames of 100
        // and no padding, the first row lands at 100 and the second at 0.
        place.y = layout.height - static_cast<int>(std::lround(y + padding)) - height;
        place.width = width;
        place.height = height;
        layout.places.push_back(place);
        x += cellWidth;
    }
    return layout;
}

std::string imageSheetJsonPath(const std::string& sheetPath)
{
    return std::filesystem::path(sheetPath).replace_extension(".json").string();
}

namespace {

// Copies the frame into the sheet at its place, clipped to the sheet.
void drawSheetFrame(std::vector<std::uint8_t>& sheet, const sheetLayout& layout, const frameBitmap& frame,
                    const sheetFramePlace& place)
{
    for (int row = 0; row < frame.height; ++row) {
        const int y = place.y + row;
        if (y < 0 || y >= layout.height) continue;
        // When the place starts left of the sheet, x0 - place.x skips the hidden source columns: x
        // = -2 starts at source column 2. Pixels are overwritten, not blended.
        const int x0 = std::max(place.x, 0), x1 = std::min(place.x + frame.width, layout.width);
        if (x1 <= x0) continue;
        std::memcpy(&sheet[(static_cast<std::size_t>(y) * layout.width + x0) * 4],
                    &frame.rgba[(static_cast<std::size_t>(row) * frame.width + (x0 - place.x)) * 4],
                    static_cast<std::size_t>(x1 - x0) * 4);
    }
}

// drawn limits the list to the frames reached before a stop. A frame that could not be read is
// still listed, with its cell left transparent.
std::string sheetJson(const sheetLayout& layout, std::size_t drawn, const std::string& sheetPath)
{
    nlohmann::json frames = nlohmann::json::array();
    for (std::size_t i = 0; i < drawn; ++i) {
        const sheetFramePlace& place = layout.places[i];
        frames.push_back({{"name", place.name},
                          {"x", place.x},
                          {"y", place.y},
                          {"w", place.width},
                          {"h", place.height}});
    }
    const nlohmann::json sheet = {{"image", getFileNameFromPath(sheetPath)},
                                  {"width", layout.width},
                                  {"height", layout.height},
                                  {"frames", frames}};
    return sheet.dump(2) + "\n";
}

} // namespace

bool appleVideoWriteImageSheet(const recordFrameList& frames, int width, int height, int maxPerRow,
                               bool powersOfTwo, const std::string& path, float padding,
                               appleVideoRecordProtocol* target)
{
    if (frames.empty()) return recordFailure(target, "There are no recorded frames to write.");
    if (width < 1 || height < 1 || padding < 0.0f)
        return recordFailure(target, "The sprite sheet's frame size or padding is not valid.");
    const sheetLayout layout = layoutImageSheet(frames.size(), width, height, maxPerRow, powersOfTwo, padding);
    // Checked before the pixel buffer is allocated, with the product again in long long.
    if (layout.width < 1 || layout.height < 1 ||
        static_cast<long long>(layout.width) * layout.height > kMaxImagePixels)
        return recordFailure(target, "The sprite sheet of " + std::to_string(layout.width) + " x " +
                                         std::to_string(layout.height) +
                                         " pixels is too large; allow more frames a row or lower the resolution.");

    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(layout.width) * layout.height * 4, 0);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const frameBitmap frame = appleVideoLoadFrameBitmap(frames[i]);
        // Fitting to the cell's size first keeps a frame of another size from running into its
        // neighbours.
        if (!frame.empty()) drawSheetFrame(sheet, layout, fitFrameBitmap(frame, width, height), layout.places[i]);
        drawn = i + 1;
        if (recordStep(target, i, frames.size())) break;
    }
    if (!saveAppleImage(path, sheet.data(), layout.width, layout.height, false))
        return recordFailure(target, "Could not write " + path);
    const std::string jsonPath = imageSheetJsonPath(path);
    if (!writeStringToFile(jsonPath, sheetJson(layout, drawn, path)))
        return recordFailure(target, "Could not write " + jsonPath);
    // The list is not empty, so drawn is at least 1 here and the subtraction cannot wrap.
    recordDone(target, drawn - 1, frames.size());
    return true;
}
