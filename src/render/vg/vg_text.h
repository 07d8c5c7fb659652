#pragma once

// Fonts and glyphs for the vector renderer.

#include <cstdint>
#include <vector>

namespace tvk::vg {

// A single-channel coverage texture kept in memory; the back end uploads what changed.
struct GlyphAtlas {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;

    bool dirty() const { return dirtyX1 > dirtyX0 && dirtyY1 > dirtyY0; }
    void clean() { dirtyX0 = dirtyY0 = dirtyX1 = dirtyY1 = 0; }
};

class TextEngine {
public:
    GlyphAtlas atlas;
    void beginFrame() {}
};

} // namespace tvk::vg
