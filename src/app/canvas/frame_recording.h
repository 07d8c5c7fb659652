#pragma once

// The arithmetic and files of the rig canvas's two recordings: a handle drag replayed as keys
// over successive frames, and clip frames rendered one per drawn frame and written as PNG
// images for the export windows. Main thread.

#include <box2d/b2_math.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace AppSideUtil {

// The frames the recorded points are keyed at: start + i · speed rounded half away from zero,
// up to the first frame past the range's end (it and the rest are dropped).
std::vector<int32_t> transformReplayFrames(int32_t start, size_t pointCount, float speed, int32_t rangeEnd);

// The framing box made square around its centre, its shorter side grown to the longer.
void squareRecordBox(b2Vec2& low, b2Vec2& high);

// One image's size for content w × h: the longer side gets size pixels, the other its share,
// both rounded up.
struct recordSize {
    int32_t width = 0;
    int32_t height = 0;
};
recordSize computeRecordSize(int32_t size, float contentWidth, float contentHeight);

// Bottom-up RGBA rows turned upright; mirrored also turns them left to right (a half turn).
std::vector<uint8_t> orientRecordedPixels(const uint8_t* rgba, int32_t width, int32_t height, bool mirror);

// The recorded images of one recording: "raw_img_<n>.png" in a folder of its own, made
// private (mode 0700, a name no other user can guess) under the system's temporary folder.
class tempRecordBitmaps {
public:
    tempRecordBitmaps() = default;
    ~tempRecordBitmaps();
    tempRecordBitmaps(const tempRecordBitmaps&) = delete;
    tempRecordBitmaps& operator=(const tempRecordBitmaps&) = delete;

    // Writes the next image; false, with the reason in error, when the folder cannot be made
    // or the file cannot be written (nothing is listed then).
    bool add(const uint8_t* rgba, int32_t width, int32_t height, std::string& error);
    // Deletes every image and the folder, logging each file removed.
    void removeAll();
    const std::vector<std::filesystem::path>& getFiles() const { return files; }
    const std::filesystem::path& getFolder() const { return folder; }

private:
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files;
    int32_t counter = 0;
};

} // namespace AppSideUtil
