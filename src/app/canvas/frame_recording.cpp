/*
 * Works out the frames and pixel sizes of a recording, then turns its pictures upright and stores
 * them. The arithmetic functions keep no state; tempRecordBitmaps does, making its folder on the
 * first add and listing each image once it is written. removeAll, which the destructor also calls,
 * returns it to its starting state, so the same object can record again.
 */
#include "app/canvas/frame_recording.h"
#include "platform/report.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace AppSideUtil {

std::vector<int32_t> transformReplayFrames(int32_t start, size_t pointCount, float speed, int32_t rangeEnd)
{
    // Slow speeds can repeat a frame: start 10 and speed 0.5 give 10, 11, 11, 12, as 0.5 rounds to
    // 1 and 1.5 to 2.
    std::vector<int32_t> frames;
    for (size_t i = 0; i < pointCount; ++i) {
        // std::round rounds halves away from zero.
        const int32_t frame = start + int32_t(std::round(float(i) * speed));
        if (frame > rangeEnd) break;
        frames.push_back(frame);
    }
    return frames;
}

void squareRecordBox(b2Vec2& low, b2Vec2& high)
{
    // Taken before low and high are overwritten. A box from (0, 0) to (100, 40) has centre (50,
    // 20) and side 100, and becomes (0, -30) to (100, 70).
    const b2Vec2 centre = 0.5f * (low + high);
    const float side = std::max(high.x - low.x, high.y - low.y);
    low = centre - b2Vec2(0.5f * side, 0.5f * side);
    high = centre + b2Vec2(0.5f * side, 0.5f * side);
}

recordSize computeRecordSize(int32_t size, float contentWidth, float contentHeight)
{
    recordSize out;
    // Size 256 for content 300 × 200 gives 256 × 171, from 170.67 rounded up. The longer side is a
    // divisor and must not be zero.
    if (contentWidth > contentHeight) {
        out.width = int32_t(std::ceil(float(size)));
        out.height = int32_t(std::ceil(float(size) / contentWidth * contentHeight));
    } else {
        out.width = int32_t(std::ceil(float(size) / contentHeight * contentWidth));
        out.height = int32_t(std::ceil(float(size)));
    }
    return out;
}

std::vector<uint8_t> orientRecordedPixels(const uint8_t* rgba, int32_t width, int32_t height, bool mirror)
{
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> out(row * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        // Output row 0 reads the last source row: with height 3, rows 0, 1, 2 come from 2, 1, 0.
        const uint8_t* source = rgba + size_t(height - 1 - y) * row;
        uint8_t* target = out.data() + size_t(y) * row;
        if (!mirror) {
            std::memcpy(target, source, row);
            continue;
        }
        // Whole four-byte pixels are swapped, so the channel order within each stays as it was.
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(target + size_t(x) * 4, source + size_t(width - 1 - x) * 4, 4);
    }
    return out;
}

tempRecordBitmaps::~tempRecordBitmaps()
{
    removeAll();
}

bool tempRecordBitmaps::add(const uint8_t* rgba, int32_t width, int32_t height, std::string& error)
{
    if (folder.empty()) {
        std::error_code code;
        std::string pattern = (std::filesystem::temp_directory_path(code) / "tvk_record_XXXXXX").string();
        // A fresh folder only this user may enter: the images cannot be swapped or read by others.
        if (code || !::mkdtemp(pattern.data())) {
            error = "Could not create a folder for the recorded frames: " + std::string(std::strerror(errno));
            return false;
        }
        folder = pattern;
    }
    const std::filesystem::path file = folder / ("raw_img_" + std::to_string(counter) + ".png");
    // QImage wraps the caller's buffer without copying it, so rgba must stay valid until the save
    // below has finished.
    const QImage image(rgba, width, height, width * 4, QImage::Format_RGBA8888);
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        error = "Could not write the recorded frame " + file.string();
        return false;
    }
    // Advances only after a successful save, so the next image reuses a failed one's number.
    ++counter;
    files.push_back(file);
    return true;
}

void tempRecordBitmaps::removeAll()
{
    for (const std::filesystem::path& file : files) {
        tvk::report() << "Removing Temp Record Bitmap: " << file.string();
        std::error_code code;
        // The error_code form does not throw on a failed removal, which matters because the
        // destructor comes through here.
        std::filesystem::remove(file, code);
    }
    files.clear();
    counter = 0;
    if (!folder.empty()) {
        std::error_code code;
        // remove deletes a folder only when it is empty, so the images have to go first.
        std::filesystem::remove(folder, code);
        folder.clear();
    }
}

} // namespace AppSideUtil
