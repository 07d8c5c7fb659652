#pragma once

// Fonts and glyphs for the vector renderer: FreeType faces over font data the engine owns,
// glyphs rasterised on demand (light hinting) into one coverage atlas.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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

// A glyph in the atlas, measured in pixels of the size it was rasterised at.
struct Glyph {
    int x = 0, y = 0, w = 0, h = 0; // atlas rectangle; w = 0 for a blank glyph
    int left = 0, top = 0;          // bitmap offset from the pen position, y up
    float advance = 0;
};

// How a string is set: everything in device pixels.
struct TextStyle {
    int font = -1;
    float scale = 1;      // device pixels per user unit
    float size = 0;       // font size (ascender to descender) in device pixels
    float rasterSize = 0; // the size glyph bitmaps are made at (size, rounded for caching)
    float spacing = 0;    // letter spacing
    int blur = 0;
};

struct VerticalMetrics {
    float ascender, descender, lineHeight; // per unit of font size
};

// One glyph of a laid-out string: pen positions in device pixels from the string's start.
struct PlacedGlyph {
    const char* str;
    float x, nextX;
    const Glyph* glyph; // null when no font has the character
};

class TextEngine {
public:
    GlyphAtlas atlas;
    // Counts the times the atlas was emptied, after which a glyph's place may hold another.
    unsigned generation = 0;

    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    int addFont(const std::string& name, std::vector<uint8_t> data, int faceIndex);
    int findFont(const std::string& name) const;
    bool addFallback(int font, int fallback);
    void resetFallbacks(int font);
    bool validFont(int font) const { return font >= 0 && font < int(fonts.size()); }
    VerticalMetrics metrics(int font) const;

    // Lays out [str, end) and calls visit(PlacedGlyph) for each character.
    template <class Visit> float layout(const TextStyle& style, const char* str, const char* end, Visit visit);

private:
    struct Font;
    struct Key {
        int font;
        unsigned glyph;
        int size; // quarter pixels
        int blur;
        bool operator<(const Key& o) const
        {
            return std::tie(font, glyph, size, blur) < std::tie(o.font, o.glyph, o.size, o.blur);
        }
    };

    // The font (the given one or a fallback) that has the character, and its glyph index;
    // 0 when none does.
    std::pair<int, unsigned> resolve(int font, uint32_t codepoint);
    float kerning(int font, unsigned left, unsigned right, float size);
    const Glyph* glyph(int font, unsigned index, uint32_t codepoint, const TextStyle& style);
    bool place(int w, int h, int& x, int& y);
    void reset();

    struct Library;
    std::unique_ptr<Library> library;
    std::vector<std::unique_ptr<Font>> fonts;
    std::map<Key, Glyph> glyphs;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool overflowed = false;
};

// Decodes one UTF-8 character at p (before end), moving p past it; malformed bytes read
// as U+FFFD one byte at a time.
uint32_t nextCodepoint(const char*& p, const char* end);

template <class Visit> float TextEngine::layout(const TextStyle& style, const char* str, const char* end, Visit visit)
{
    float x = 0;
    int prevFont = -1;
    unsigned prevIndex = 0;
    const float toSize = style.size / style.rasterSize;
    for (const char* p = str; p < end;) {
        const char* at = p;
        const uint32_t cp = nextCodepoint(p, end);
        const auto [font, index] = resolve(style.font, cp);
        const Glyph* g = font >= 0 ? glyph(font, index, cp, style) : nullptr;
        if (font >= 0 && font == prevFont) x += kerning(font, prevIndex, index, style.size);
        const float advance = g ? g->advance * toSize + style.spacing : 0.0f;
        visit(PlacedGlyph{at, x, x + advance, g});
        x += advance;
        prevFont = font;
        prevIndex = index;
    }
    return x;
}

} // namespace tvk::vg
