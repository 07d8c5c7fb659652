/*
 * Turns a picture read back from GL the right way up and opaque, and writes a top-down picture
 * into the screenshots folder as a PNG.
 */
#include "support/screenshot.h"

#include "foundation/image_file.h"
#include "support/test_paths.h"

#include <cstring>

namespace tvk::test {

std::string saveScreenshot(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height)
{
    const std::string path = screenshotPath(name + ".png").string();
    saveAppleImage(path, rgba.data(), width, height, false);
    return path;
}

std::vector<uint8_t> topDownOpaque(const std::vector<uint8_t>& bottomUp, int width, int height)
{
    std::vector<uint8_t> out(bottomUp.size());
    const size_t row = size_t(width) * 4;
    // Row 0 of the result comes from row height - 1 of the input, four bytes to a pixel.
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

} // namespace tvk::test
