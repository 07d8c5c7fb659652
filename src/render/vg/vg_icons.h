#pragma once

// Symbols the interface shows through the "icons" font that the packaged fonts do not
// have, drawn by us from outlines under the same code points.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace tvk::vg {

bool hasIcon(uint32_t codepoint);

struct IconBitmap {
    std::vector<uint8_t> pixels; // width * height coverage, rows from the top
    int width = 0, height = 0;
    int left = 0, top = 0; // from the pen position on the baseline, y up
    float advance = 0;
};

// The icon rasterised for an em of emPixels; advance one em.
IconBitmap renderIcon(FT_Library library, uint32_t codepoint, float emPixels);

} // namespace tvk::vg
