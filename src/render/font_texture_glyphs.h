#pragma once

#include <array>

// The glyph table of the resource picture "fontTexture.png", the bitmap font of the
// canvases' text labels. The picture is made at build time from these numbers: one cell
// per character code 32..127, sixteen to a row, each glyph box drawn with its base line
// kFontBaseline pixels below the box's top. The cells leave room to the right of and below
// each box, because the text draw samples 15 % beyond it. GL-free, header-only.

// One record per character code, indexed by code − 32; pixels, y downwards.
struct fontGlyph {
    int x, y;     // top-left corner of the glyph box in the picture
    int xOffset;  // left bearing; the boxes include it, so always 0
    int yOffset;  // the box's top below the base line (negative: above it)
    int width, height;
    int xAdvance; // pen move to the next character
    int page;     // the picture the glyph is in; there is one
};

constexpr int kFontFirstCode = 32;
constexpr int kFontGlyphCount = 96;
constexpr int kFontColumns = 16;
constexpr int kFontCellWidth = 24, kFontCellHeight = 40;
constexpr int kFontGlyphWidth = 17, kFontGlyphHeight = 32;
constexpr int kFontBaseline = 26;
constexpr int kFontTextureWidth = kFontColumns * kFontCellWidth;
constexpr int kFontTextureHeight = (kFontGlyphCount / kFontColumns) * kFontCellHeight;

inline const std::array<fontGlyph, kFontGlyphCount>& getFontTextureGlyphs()
{
    static const std::array<fontGlyph, kFontGlyphCount> table = [] {
        std::array<fontGlyph, kFontGlyphCount> glyphs{};
        for (int i = 0; i < kFontGlyphCount; ++i)
            glyphs[std::size_t(i)] = {(i % kFontColumns) * kFontCellWidth,
                                      (i / kFontColumns) * kFontCellHeight,
                                      0,
                                      -kFontBaseline,
                                      kFontGlyphWidth,
                                      kFontGlyphHeight,
                                      kFontGlyphWidth,
                                      0};
        return glyphs;
    }();
    return table;
}
