#include "support/screenshot.h"

#include "foundation/image_file.h"
#include "support/test_paths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tvk::test {

std::string saveScreenshot(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height)
{
    const std::string path = screenshotPath(name + ".png").string();
    saveAppleImage(path, rgba.data(), width, height, false);
    return path;
}

PixelComparison compareWithExpected(const std::string& expected, const std::vector<uint8_t>& rgba, int width,
                                    int height, int channelTolerance)
{
    PixelComparison result;
    const std::string path = dataPath(expected).string();
    const char* update = std::getenv("TVK_UPDATE_SCREENSHOTS");
    if (update && std::strcmp(update, "1") == 0) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        saveAppleImage(path, rgba.data(), width, height, false);
        result.sizeMatches = true;
        result.total = size_t(width) * size_t(height);
        return result;
    }
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(path, w, h);
    if (!pixels) {
        result.error = "cannot read the expected picture " + path;
        return result;
    }
    result.sizeMatches = w == width && h == height;
    if (result.sizeMatches) {
        result.total = size_t(w) * size_t(h);
        for (size_t i = 0; i < result.total; ++i)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(int(pixels[i * 4 + c]) - int(rgba[i * 4 + c])) > channelTolerance) {
                    ++result.differing;
                    break;
                }
    }
    std::free(pixels);
    return result;
}

std::vector<uint8_t> topDownOpaque(const std::vector<uint8_t>& bottomUp, int width, int height)
{
    std::vector<uint8_t> out(bottomUp.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

} // namespace tvk::test
