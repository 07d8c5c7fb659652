#pragma once

// Screenshots of GL tests: written to the build's screenshots folder for a person to look
// at, and compared with an expected picture committed under tests/data. Setting
// TVK_UPDATE_SCREENSHOTS=1 (scripts/update-screenshots does) writes the expected picture
// instead of comparing; that is done only on purpose, after looking at the new one.

#include <cstdint>
#include <string>
#include <vector>

namespace tvk::test {

struct PixelComparison {
    bool sizeMatches = false;
    size_t differing = 0; // pixels with a channel further off than the tolerance
    size_t total = 0;
    std::string error;    // set when the expected picture cannot be read
};

// Saves top-down RGBA rows as <build>/screenshots/<name>.png and returns the path.
std::string saveScreenshot(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height);

// Compares top-down RGBA rows with tests/data/<expected>; with TVK_UPDATE_SCREENSHOTS set,
// writes them there and reports a match.
PixelComparison compareWithExpected(const std::string& expected, const std::vector<uint8_t>& rgba, int width,
                                    int height, int channelTolerance);

// Bottom-up rows (as glReadPixels gives them) turned top-down, alpha made opaque.
std::vector<uint8_t> topDownOpaque(const std::vector<uint8_t>& bottomUp, int width, int height);

} // namespace tvk::test
