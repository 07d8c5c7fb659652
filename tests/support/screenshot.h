#pragma once

// Screenshots of GL tests: written to the build's screenshots folder for a person to look
// at (support/picture_compare.h compares them with expected pictures).

#include <cstdint>
#include <string>
#include <vector>

namespace tvk::test {

// Saves top-down RGBA rows as <build>/screenshots/<name>.png and returns the path.
std::string saveScreenshot(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height);

// Bottom-up rows (as glReadPixels gives them) turned top-down, alpha made opaque.
std::vector<uint8_t> topDownOpaque(const std::vector<uint8_t>& bottomUp, int width, int height);

} // namespace tvk::test
