// Text: fonts through FreeType, glyphs in an atlas, layout, and the text calls.
//
// A font size is the height from the font's ascender to its descender, so text of a given
// size takes the same line space in every font.

#include "render/vg/vg_text.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "render/vg/vg_icons.h"
#include "render/vg/vg_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tvk::vg {

namespace {

// Turns strings into textured quads and measurements, using glyphs rasterised on demand and kept
// in one atlas. The nvg calls build a TextStyle from the current state through styleFor, then let
// TextEngine::layout walk the string and hand each placed glyph to a callback. Glyph positions
// come back in raster pixels and are divided by the style's scale to reach user units. TextEngine
// owns the fonts, the glyph cache and the atlas, which share one lifetime rule: when the atlas
// starts over, the cached glyphs go with it. Fonts must be added before text can be measured or
// drawn.
constexpr int kAtlasWidth = 1024;
constexpr int kAtlasStartHeight = 512;
constexpr int kAtlasMaxHeight = 4096;
constexpr unsigned kIconGlyph = 0x80000000u; // glyph indices of our drawn icons

// Two passes of a box blur of the given radius, in place.
void blur(std::vector<uint8_t>& px, int w, int h, int radius)
{
    if (radius <= 0) return;
    // Each line is copied out first, because the pass writes over the pixels that its window still
    // has to read.
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](int count, int length, int stride, int step) {
        for (int c = 0; c < count; ++c) {
            uint8_t* base = px.data() + size_t(c) * size_t(stride);
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = base[size_t(i) * size_t(step)];
            int sum = 0;
            const int window = radius * 2 + 1;
            // A running sum covers the pixels from i - radius to i + radius, adding one and
            // dropping one per step, so the cost does not grow with the radius. Starting at
            // -radius fills the window before the first write. Pixels beyond the ends count as 0
            // but the divisor stays the full window: with radius 1, a lone 255 becomes 85, 85, 85.
            for (int i = -radius; i < length + radius; ++i) {
                const int add = i + radius < length && i + radius >= 0 ? line[size_t(i + radius)] : 0;
                const int sub = i - radius - 1 >= 0 && i - radius - 1 < length ? line[size_t(i - radius - 1)] : 0;
                sum += add - sub;
                if (i >= 0 && i < length) base[size_t(i) * size_t(step)] = uint8_t(sum / window);
            }
        }
    };
    for (int k = 0; k < 2; ++k) {
        pass(h, w, w, 1); // rows
        pass(w, h, 1, w); // columns
    }
}

} // namespace

struct TextEngine::Library {
    FT_Library ft = nullptr;
    Library() { FT_Init_FreeType(&ft); }
    ~Library()
    {
        if (ft) FT_Done_FreeType(ft);
    }
};

// The destructor body runs before the members are destroyed, so the face is closed while the bytes
// it reads from still exist.
struct TextEngine::Font {
    std::string name;
    std::vector<uint8_t> data; // FreeType reads the face from here for as long as it lives
    FT_Face face = nullptr;
    std::vector<int> fallbacks;
    float unitsPerSize = 1; // font units from descender to ascender
    ~Font()
    {
        if (face) FT_Done_Face(face);
    }
};

// Decodes one UTF-8 character and moves p past it; p must be below end on entry. The lead byte
// gives the number of bytes that follow, and each of those adds six bits: e2 82 ac goes 0x2, 0x82,
// 0x20ac.
uint32_t nextCodepoint(const char*& p, const char* end)
{
    const auto byte = [](const char* c) { return uint32_t(static_cast<unsigned char>(*c)); };
    const uint32_t b0 = byte(p);
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xe ? 2 : (b0 >> 3) == 0x1e ? 3 : -1;
    // A stray byte or a sequence cut off by end gives U+FFFD and moves on by a single byte, so
    // decoding picks up again at the next valid lead byte and nothing past end is read.
    if (extra < 0 || p + extra >= end + (extra == 0 ? 1 : 0)) {
        ++p;
        return extra == 0 ? b0 : 0xfffd;
    }
    uint32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1f) : extra == 2 ? (b0 & 0x0f) : (b0 & 0x07);
    for (int i = 1; i <= extra; ++i) {
        const uint32_t b = byte(p + i);
        if ((b & 0xc0) != 0x80) {
            ++p;
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    p += extra + 1;
    return cp;
}

TextEngine::TextEngine() : library(std::make_unique<Library>())
{
    atlas.width = kAtlasWidth;
    atlas.height = kAtlasStartHeight;
    atlas.pixels.assign(size_t(atlas.width) * size_t(atlas.height), 0);
}

TextEngine::~TextEngine()
{
    fonts.clear(); // faces go before the library
}

// Returns the new font's id, which is its index in fonts, or -1 when the data is empty, cannot be
// opened or has no scalable outlines. The bytes move into the Font before the face is opened, as
// the face keeps pointing into them.
int TextEngine::addFont(const std::string& name, std::vector<uint8_t> data, int faceIndex)
{
    if (!library->ft || data.empty()) return -1;
    auto font = std::make_unique<Font>();
    font->name = name;
    font->data = std::move(data);
    if (FT_New_Memory_Face(library->ft, font->data.data(), FT_Long(font->data.size()), faceIndex, &font->face) != 0)
        return -1;
    if (!FT_IS_SCALABLE(font->face)) return -1;
    const FT_Face f = font->face;
    // With an ascender of 800 and a descender of -200 this is 1000, so metrics() reports 0.8 and
    // -0.2 and the two span exactly one font size. A font without a usable height falls back to
    // its em.
    font->unitsPerSize = f->ascender - f->descender > 0 ? float(f->ascender - f->descender) : float(f->units_per_EM);
    fonts.push_back(std::move(font));
    return int(fonts.size()) - 1;
}

int TextEngine::findFont(const std::string& name) const
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i]->name == name) return int(i);
    return -1;
}

bool TextEngine::addFallback(int font, int fallback)
{
    if (!validFont(font) || !validFont(fallback) || font == fallback) return false;
    fonts[size_t(font)]->fallbacks.push_back(fallback);
    return true;
}

void TextEngine::resetFallbacks(int font)
{
    if (validFont(font)) fonts[size_t(font)]->fallbacks.clear();
}

VerticalMetrics TextEngine::metrics(int font) const
{
    const Font& f = *fonts[size_t(font)];
    return {f.face->ascender / f.unitsPerSize, f.face->descender / f.unitsPerSize, f.face->height / f.unitsPerSize};
}

// Tries the font itself, then its fallbacks in the order they were added, then the drawn icons.
// Fallbacks of fallbacks are not searched. Glyph index 0 means missing to FreeType, which is why
// it works as the test. An icon keeps the asked-for font, whose measures glyph() uses to size it.
std::pair<int, unsigned> TextEngine::resolve(int font, uint32_t codepoint)
{
    if (!validFont(font)) return {-1, 0};
    if (unsigned index = FT_Get_Char_Index(fonts[size_t(font)]->face, codepoint)) return {font, index};
    for (int fb : fonts[size_t(font)]->fallbacks)
        if (unsigned index = FT_Get_Char_Index(fonts[size_t(fb)]->face, codepoint)) return {fb, index};
    if (hasIcon(codepoint)) return {font, kIconGlyph | codepoint};
    // The font's own missing-glyph box.
    return {font, 0};
}

// Unscaled kerning is in font units, so the same division as in metrics() brings it to the text
// size. The two indices must belong to the same font, and icons have no kerning pairs.
float TextEngine::kerning(int font, unsigned left, unsigned right, float size)
{
    const Font& f = *fonts[size_t(font)];
    if (!FT_HAS_KERNING(f.face) || (left & kIconGlyph) || (right & kIconGlyph)) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(f.face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return float(delta.x) * size / f.unitsPerSize;
}

// Cached glyphs hold positions in the atlas, so they must go when its pixels do. The changed
// generation shows that Glyph pointers taken earlier are no longer valid, and the whole atlas is
// marked for upload.
void TextEngine::reset()
{
    ++generation;
    glyphs.clear();
    std::fill(atlas.pixels.begin(), atlas.pixels.end(), 0);
    shelfX = shelfY = shelfHeight = 0;
    atlas.dirtyX0 = atlas.dirtyY0 = 0;
    atlas.dirtyX1 = atlas.width;
    atlas.dirtyY1 = atlas.height;
}

// Shelf packing with a pixel of space around each glyph; the atlas grows downwards, and
// starts over when it cannot (glyphs already placed in this frame may then show wrongly
// until the next one).
bool TextEngine::place(int w, int h, int& x, int& y)
{
    if (w + 2 > atlas.width) return false;
    // The shelf is full: the next one starts below its tallest glyph.
    if (shelfX + w + 1 > atlas.width) {
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
    }
    while (shelfY + h + 2 > atlas.height) {
        if (atlas.height >= kAtlasMaxHeight) {
            reset();
            if (h + 2 > atlas.height) return false;
            break;
        }
        // Only the height grows. With the width unchanged, the existing rows keep their offsets in
        // the pixel array and placed glyphs keep their positions.
        atlas.height *= 2;
        atlas.pixels.resize(size_t(atlas.width) * size_t(atlas.height), 0);
    }
    x = shelfX + 1;
    y = shelfY + 1;
    shelfX += w + 1;
    shelfHeight = std::max(shelfHeight, h + 1);
    return true;
}

const Glyph* TextEngine::glyph(int font, unsigned index, uint32_t codepoint, const TextStyle& style)
{
    // rasterSize comes from styleFor in quarter pixels, so multiplying by 4 gives a whole number
    // and nearly equal sizes share one entry. Blur is part of the key because the blurred pixels
    // are what the atlas stores.
    const Key key{font, index, int(std::lround(style.rasterSize * 4)), style.blur};
    if (auto it = glyphs.find(key); it != glyphs.end()) return &it->second;

    Font& f = *fonts[size_t(font)];
    Glyph g;
    std::vector<uint8_t> bitmap;
    int bw = 0, bh = 0;
    if (index & kIconGlyph) {
        const IconBitmap icon = renderIcon(library->ft, codepoint, style.rasterSize * f.face->units_per_EM / f.unitsPerSize);
        bitmap = icon.pixels;
        bw = icon.width;
        bh = icon.height;
        g.left = icon.left;
        g.top = icon.top;
        g.advance = icon.advance;
    } else {
        // FreeType sizes by the em, while our size spans ascender to descender. At 16 pixels, with
        // 1000 units per em and 1250 from descender to ascender, the em is 12.8 pixels.
        const float em = style.rasterSize * f.face->units_per_EM / f.unitsPerSize;
        // At 72 dpi a point is a pixel; the size is in 1/64 pixel units.
        FT_Set_Char_Size(f.face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72);
        if (FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot slot = f.face->glyph;
            // The linear advance is 16.16 fixed point and is not rounded by hinting, so spacing
            // scales evenly with size.
            g.advance = float(slot->linearHoriAdvance) / 65536.0f;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                bw = int(slot->bitmap.width);
                bh = int(slot->bitmap.rows);
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                bitmap.resize(size_t(bw) * size_t(bh));
                // Copied row by row, since pitch can differ from the width.
                for (int row = 0; row < bh; ++row)
                    std::memcpy(&bitmap[size_t(row) * size_t(bw)], slot->bitmap.buffer + row * slot->bitmap.pitch, size_t(bw));
            }
        }
    }
    if (style.blur > 0 && bw > 0) {
        // Two passes each spread the glyph by the radius, so twice the radius on every side holds
        // the whole blur. left and top move out by the same amount to keep the glyph in its place.
        const int pad = style.blur * 2;
        std::vector<uint8_t> padded(size_t(bw + 2 * pad) * size_t(bh + 2 * pad), 0);
        for (int row = 0; row < bh; ++row)
            std::memcpy(&padded[size_t(row + pad) * size_t(bw + 2 * pad) + size_t(pad)], &bitmap[size_t(row) * size_t(bw)], size_t(bw));
        bw += 2 * pad;
        bh += 2 * pad;
        g.left -= pad;
        g.top += pad;
        bitmap = std::move(padded);
        tvk::vg::blur(bitmap, bw, bh, style.blur);
    }
    // A glyph with no bitmap, or one too large for the atlas, keeps w at 0. It is cached all the
    // same, so its advance still counts and it is not rendered again, and the drawing code skips
    // it.
    if (bw > 0 && bh > 0 && place(bw, bh, g.x, g.y)) {
        g.w = bw;
        g.h = bh;
        for (int row = 0; row < bh; ++row)
            std::memcpy(&atlas.pixels[size_t(g.y + row) * size_t(atlas.width) + size_t(g.x)], &bitmap[size_t(row) * size_t(bw)], size_t(bw));
        // The dirty rectangle grows to cover all glyphs added since it was last clean.
        if (!atlas.dirty()) {
            atlas.dirtyX0 = g.x;
            atlas.dirtyY0 = g.y;
            atlas.dirtyX1 = g.x + bw;
            atlas.dirtyY1 = g.y + bh;
        } else {
            atlas.dirtyX0 = std::min(atlas.dirtyX0, g.x);
            atlas.dirtyY0 = std::min(atlas.dirtyY0, g.y);
            atlas.dirtyX1 = std::max(atlas.dirtyX1, g.x + bw);
            atlas.dirtyY1 = std::max(atlas.dirtyY1, g.y + bh);
        }
    }
    // The glyph must be stored after place(), because a reset in there empties the cache and would
    // take the new entry with it.
    return &glyphs.emplace(key, g).first->second;
}

} // namespace tvk::vg

using namespace tvk::vg;

namespace {

// The square root of the area scale, so a stretch of 4 by 1 counts as 2. Rotation does not change
// it, and a mirrored transform gives the same value.
float transformScale(const float* t) { return std::sqrt(std::abs(t[0] * t[3] - t[1] * t[2])); }

// Returns false when no text can be laid out, and callers must then leave s alone. Past this check
// the font id is valid, which metrics() relies on.
bool styleFor(NVGcontext* ctx, TextStyle& s)
{
    const State& st = ctx->state();
    if (!ctx->text->validFont(st.fontId) || st.fontSize <= 0) return false;
    s.font = st.fontId;
    s.scale = std::max(1e-4f, transformScale(st.xform) * ctx->glyphPxRatio);
    s.size = st.fontSize * s.scale;
    // Rounds to quarter pixels so that a smooth zoom reuses glyphs: 15.9 becomes 16. The unrounded
    // size stays in s.size.
    s.rasterSize = std::max(0.25f, std::round(s.size * 4.0f) / 4.0f);
    s.spacing = st.letterSpacing * s.scale;
    // Whole pixels, cut down: a blur under a pixel leaves the text sharp.
    s.blur = int(std::min(st.fontBlur * s.scale, 20.0f));
    return true;
}

const char* stringEnd(const char* str, const char* end) { return end ? end : str + std::strlen(str); }

// Where the baseline goes relative to y, in user units.
float baselineOffset(NVGcontext* ctx, int align)
{
    const State& st = ctx->state();
    const VerticalMetrics m = ctx->text->metrics(st.fontId);
    // With a size of 20, an ascender of 0.8 and a descender of -0.2, the baseline moves by 16 for
    // top, 6 for middle and -4 for bottom. Without any of these flags y is the baseline itself.
    if (align & NVG_ALIGN_TOP) return m.ascender * st.fontSize;
    if (align & NVG_ALIGN_MIDDLE) return (m.ascender + m.descender) * 0.5f * st.fontSize;
    if (align & NVG_ALIGN_BOTTOM) return m.descender * st.fontSize;
    return 0;
}

float alignShift(int align, float width)
{
    if (align & NVG_ALIGN_CENTER) return -width * 0.5f;
    if (align & NVG_ALIGN_RIGHT) return -width;
    return 0;
}

// Collects the horizontal span of the visible pixels, in raster pixels. Until a glyph with pixels
// is added x0 stays above x1, which marks the span as empty.
struct Ink {
    float x0 = 1e30f, x1 = -1e30f;
    void add(const PlacedGlyph& pg)
    {
        if (!pg.glyph || pg.glyph->w == 0) return;
        x0 = std::min(x0, pg.x + float(pg.glyph->left));
        x1 = std::max(x1, pg.x + float(pg.glyph->left + pg.glyph->w));
    }
};

float measure(NVGcontext* ctx, const TextStyle& s, const char* str, const char* end, Ink* ink = nullptr)
{
    return ctx->text->layout(s, str, end, [&](const PlacedGlyph& pg) {
        if (ink) ink->add(pg);
    });
}

int fontFromFile(NVGcontext* ctx, const char* name, const char* filename, int faceIndex)
{
    if (!name || !filename) return -1;
    std::string unread;
    std::vector<uint8_t> data = readFileToVector(filename, fileLimits::kFont, &unread);
    if (!unread.empty()) return -1;
    return ctx->text->addFont(name, std::move(data), faceIndex);
}

} // namespace

int nvgCreateFont(NVGcontext* ctx, const char* name, const char* filename)
{
    return fontFromFile(ctx, name, filename, 0);
}

int nvgCreateFontAtIndex(NVGcontext* ctx, const char* name, const char* filename, int fontIndex)
{
    return fontFromFile(ctx, name, filename, fontIndex);
}

int nvgCreateFontMem(NVGcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData)
{
    return nvgCreateFontMemAtIndex(ctx, name, data, ndata, freeData, 0);
}

// The font gets its own copy of the bytes. With freeData set the caller's buffer is given up on
// every path, failures included, so the free comes before the check of name; the buffer must then
// come from malloc.
int nvgCreateFontMemAtIndex(NVGcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData, int fontIndex)
{
    std::vector<uint8_t> copy;
    if (data && ndata > 0) copy.assign(data, data + ndata);
    if (freeData) std::free(data);
    if (!name) return -1;
    return ctx->text->addFont(name, std::move(copy), fontIndex);
}

int nvgFindFont(NVGcontext* ctx, const char* name) { return name ? ctx->text->findFont(name) : -1; }

int nvgAddFallbackFontId(NVGcontext* ctx, int baseFont, int fallbackFont)
{
    return ctx->text->addFallback(baseFont, fallbackFont) ? 1 : 0;
}

int nvgAddFallbackFont(NVGcontext* ctx, const char* baseFont, const char* fallbackFont)
{
    return nvgAddFallbackFontId(ctx, nvgFindFont(ctx, baseFont), nvgFindFont(ctx, fallbackFont));
}

void nvgResetFallbackFontsId(NVGcontext* ctx, int baseFont) { ctx->text->resetFallbacks(baseFont); }

void nvgResetFallbackFonts(NVGcontext* ctx, const char* baseFont)
{
    nvgResetFallbackFontsId(ctx, nvgFindFont(ctx, baseFont));
}

void nvgFontSize(NVGcontext* ctx, float size) { ctx->state().fontSize = size; }
void nvgFontBlur(NVGcontext* ctx, float blur) { ctx->state().fontBlur = blur; }
void nvgTextLetterSpacing(NVGcontext* ctx, float spacing) { ctx->state().letterSpacing = spacing; }
void nvgTextLineHeight(NVGcontext* ctx, float lineHeight) { ctx->state().lineHeight = lineHeight; }
void nvgTextAlign(NVGcontext* ctx, int align) { ctx->state().textAlign = align; }
void nvgFontFaceId(NVGcontext* ctx, int font) { ctx->state().fontId = font; }
// A name that is not found stores -1 in place of the previous font, so the old one is not kept.
void nvgFontFace(NVGcontext* ctx, const char* font) { ctx->state().fontId = nvgFindFont(ctx, font); }

float nvgText(NVGcontext* ctx, float x, float y, const char* string, const char* end)
{
    TextStyle s;
    if (!string || !styleFor(ctx, s)) return x;
    end = stringEnd(string, end);
    const State& st = ctx->state();
    // Centre and right alignment need the full width before the first glyph can be placed, hence
    // one layout pass to measure and a second to draw.
    const float width = measure(ctx, s, string, end) / s.scale;
    const float ox = x + alignShift(st.textAlign, width);
    const float oy = y + baselineOffset(ctx, st.textAlign);
    // Outside a frame nothing is drawn, but the caller still gets the right end of the text.
    if (!ctx->inFrame) return ox + width;

    const float* t = st.xform;
    const float dpr = ctx->glyphPxRatio;
    // With no rotation, skew or mirroring, glyph pixels can be matched one to one with device
    // pixels, which keeps the text sharp. Other transforms map the four corners instead.
    const bool axisAligned = t[1] == 0 && t[2] == 0 && t[0] > 0 && t[3] > 0;
    float bx, by; // the baseline start in device pixels
    nvgTransformPoint(&bx, &by, t, ox, oy);
    bx *= dpr;
    by *= dpr;
    // Kept between calls to reuse its memory, so it has to be cleared first.
    static thread_local std::vector<Vertex> quads;
    quads.clear();
    auto corner = [&](float px, float py, float u, float v) { return Vertex{px, py, u, v, -1.0f, 0, 0, 0}; };
    ctx->text->layout(s, string, end, [&](const PlacedGlyph& pg) {
        if (!pg.glyph || pg.glyph->w == 0) return;
        const Glyph& g = *pg.glyph;
        // Texture coordinates are in atlas pixels, not fractions, so these numbers do not change
        // when the atlas grows taller.
        const float u0 = float(g.x), v0 = float(g.y), u1 = float(g.x + g.w), v1 = float(g.y + g.h);
        Vertex a, b, c, d; // top left, top right, bottom left, bottom right
        if (axisAligned) {
            // Glyph pixels on device pixels.
            const float gx = std::round(bx + pg.x + float(g.left)), gy = std::round(by) - float(g.top);
            // Dividing by dpr brings the rounded device position back to the units the other
            // branch produces. A left edge at 15.7 rounds to 16 and comes out as 8 at a ratio of
            // 2.
            a = corner(gx / dpr, gy / dpr, u0, v0);
            b = corner((gx + float(g.w)) / dpr, gy / dpr, u1, v0);
            c = corner(gx / dpr, (gy + float(g.h)) / dpr, u0, v1);
            d = corner((gx + float(g.w)) / dpr, (gy + float(g.h)) / dpr, u1, v1);
        } else {
            // pg.x, left and top are in raster pixels, so they are scaled to user units before the
            // transform is applied. top counts upwards from the baseline and is therefore
            // subtracted.
            const float x0 = ox + (pg.x + float(g.left)) / s.scale, y0 = oy - float(g.top) / s.scale;
            const float x1 = x0 + float(g.w) / s.scale, y1 = y0 + float(g.h) / s.scale;
            float px, py;
            nvgTransformPoint(&px, &py, t, x0, y0);
            a = corner(px, py, u0, v0);
            nvgTransformPoint(&px, &py, t, x1, y0);
            b = corner(px, py, u1, v0);
            nvgTransformPoint(&px, &py, t, x0, y1);
            c = corner(px, py, u0, v1);
            nvgTransformPoint(&px, &py, t, x1, y1);
            d = corner(px, py, u1, v1);
        }
        quads.insert(quads.end(), {a, c, d, a, d, b});
    });
    if (!quads.empty()) appendGlyphQuads(ctx, st.fill, quads);
    return ox + width;
}

// Returns the advance width in user units. The sides of the box follow the ink, widened to include
// the aligned start, while top and bottom come from the font and do not depend on the letters. On
// unusable input the box is a point at (x, y).
float nvgTextBounds(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds)
{
    TextStyle s;
    if (!string || !styleFor(ctx, s)) {
        if (bounds) bounds[0] = bounds[2] = x, bounds[1] = bounds[3] = y;
        return 0;
    }
    end = stringEnd(string, end);
    const State& st = ctx->state();
    Ink ink;
    const float width = measure(ctx, s, string, end, &ink) / s.scale;
    if (bounds) {
        const float ox = x + alignShift(st.textAlign, width);
        const float base = y + baselineOffset(ctx, st.textAlign);
        const VerticalMetrics m = ctx->text->metrics(st.fontId);
        bounds[0] = ox + std::min(0.0f, ink.x0 / s.scale);
        bounds[2] = ox + std::max(0.0f, ink.x1 / s.scale);
        if (ink.x0 > ink.x1) bounds[0] = ox, bounds[2] = ox;
        bounds[1] = base - m.ascender * st.fontSize;
        bounds[3] = base - m.descender * st.fontSize;
    }
    return width;
}

int nvgTextGlyphPositions(NVGcontext* ctx, float x, float y, const char* string, const char* end,
                          NVGglyphPosition* positions, int maxPositions)
{
    TextStyle s;
    if (!string || !positions || maxPositions <= 0 || !styleFor(ctx, s)) return 0;
    end = stringEnd(string, end);
    const State& st = ctx->state();
    const float width = measure(ctx, s, string, end) / s.scale;
    const float ox = x + alignShift(st.textAlign, width);
    int n = 0;
    ctx->text->layout(s, string, end, [&](const PlacedGlyph& pg) {
        // Layout cannot be stopped from the callback, so glyphs beyond the limit are passed over.
        if (n >= maxPositions) return;
        NVGglyphPosition& p = positions[n++];
        p.str = pg.str;
        p.x = ox + pg.x / s.scale;
        p.minx = p.x;
        p.maxx = ox + pg.nextX / s.scale;
        if (pg.glyph && pg.glyph->w > 0) {
            // Ink that reaches past the advance, as with slanted letters, widens the range on that
            // side.
            p.minx = std::min(p.minx, ox + (pg.x + float(pg.glyph->left)) / s.scale);
            p.maxx = std::max(p.maxx, ox + (pg.x + float(pg.glyph->left + pg.glyph->w)) / s.scale);
        }
    });
    return n;
}

void nvgTextMetrics(NVGcontext* ctx, float* ascender, float* descender, float* lineh)
{
    const State& st = ctx->state();
    VerticalMetrics m{0, 0, 0};
    if (ctx->text->validFont(st.fontId)) m = ctx->text->metrics(st.fontId);
    if (ascender) *ascender = m.ascender * st.fontSize;
    if (descender) *descender = m.descender * st.fontSize;
    if (lineh) *lineh = m.lineHeight * st.fontSize;
}

// Lays the text out once as a single line, then cuts it into rows by comparing positions within
// that line. Rows point into the caller's string and their measures are in user units from the
// row's start. When maxRows is reached, the last row's next tells where to carry on.
int nvgTextBreakLines(NVGcontext* ctx, const char* string, const char* end, float breakRowWidth, NVGtextRow* rows,
                      int maxRows)
{
    TextStyle s;
    if (!string || !rows || maxRows <= 0 || !styleFor(ctx, s)) return 0;
    end = stringEnd(string, end);

    struct Item {
        const char* str;
        const char* next;
        uint32_t cp;
        float x, nextX, ink0, ink1;
    };
    static thread_local std::vector<Item> items;
    items.clear();
    ctx->text->layout(s, string, end, [&](const PlacedGlyph& pg) {
        const char* p = pg.str;
        const uint32_t cp = nextCodepoint(p, end);
        Item it{pg.str, p, cp, pg.x, pg.nextX, pg.x, pg.nextX};
        if (pg.glyph && pg.glyph->w > 0) {
            it.ink0 = pg.x + float(pg.glyph->left);
            it.ink1 = pg.x + float(pg.glyph->left + pg.glyph->w);
        }
        items.push_back(it);
    });
    auto isSpace = [](uint32_t c) { return c == ' ' || c == '\t' || c == 0xa0; };
    auto isNewline = [](uint32_t c) { return c == '\n' || c == '\r'; };
    // The width is brought to raster pixels to match the positions of the items.
    const float limit = breakRowWidth * s.scale;
    const size_t n = items.size();
    int count = 0;
    size_t i = 0;
    bool afterWrap = false;
    while (i < n && count < maxRows) {
        // Spaces at a soft break belong to neither row. After a newline they are kept, so
        // indentation survives.
        if (afterWrap)
            while (i < n && isSpace(items[i].cp)) ++i;
        if (i >= n) break;
        const size_t start = i;
        size_t rowEnd = n, next = n;
        size_t wordEnd = start; // one past the last character before the latest space
        bool wrapped = false;
        for (size_t j = start; j < n; ++j) {
            const Item& it = items[j];
            if (isNewline(it.cp)) {
                rowEnd = j;
                next = j + 1;
                // A carriage return followed by a line feed counts as one break.
                if (it.cp == '\r' && next < n && items[next].cp == '\n') ++next;
                break;
            }
            if (isSpace(it.cp)) {
                if (j > start && !isSpace(items[j - 1].cp)) wordEnd = j;
                continue;
            }
            // The row breaks where ink passes the limit, so spaces alone do not cause a wrap. With
            // characters 12 wide and a limit of 50, "aa bb" overflows at the last b, which ends at
            // 60, and the row goes back to "aa". The test j > start leaves at least one character
            // in a row, however narrow, so the loop moves forward.
            if (it.ink1 - items[start].x > limit && j > start) {
                wrapped = true;
                if (wordEnd > start) {
                    rowEnd = wordEnd;
                    next = wordEnd;
                } else {
                    // No space to go back to: a word wider than the row is cut before the
                    // character that did not fit.
                    rowEnd = j;
                    next = j;
                }
                break;
            }
        }
        while (rowEnd > start && isSpace(items[rowEnd - 1].cp)) --rowEnd;
        NVGtextRow& row = rows[count++];
        row.start = items[start].str;
        row.end = rowEnd > start ? items[rowEnd - 1].next : items[start].str;
        row.next = next < n ? items[next].str : end;
        const float x0 = items[start].x;
        // Trailing spaces were trimmed above, so they do not push centred or right-aligned rows to
        // the side. An empty line has zero width and still takes a row.
        row.width = rowEnd > start ? (items[rowEnd - 1].nextX - x0) / s.scale : 0.0f;
        // Starting from 0 and the row's width, minx and maxx cover at least the advance box, plus
        // ink that sticks out of it.
        float ink0 = 0, ink1 = row.width * s.scale;
        for (size_t k = start; k < rowEnd; ++k) {
            ink0 = std::min(ink0, items[k].ink0 - x0);
            ink1 = std::max(ink1, items[k].ink1 - x0);
        }
        row.minx = ink0 / s.scale;
        row.maxx = ink1 / s.scale;
        afterWrap = wrapped;
        i = next;
        if (next == n && !wrapped && rowEnd == n) break;
    }
    return count;
}

namespace {

// Breaks the text in batches of eight rows and calls row with each one's aligned x and its
// distance below the first baseline. The next batch starts at the last row's next. end must be a
// real pointer here, so callers settle it through stringEnd.
template <class Row> void forEachBoxRow(NVGcontext* ctx, float x, float breakRowWidth, const char* string, const char* end, Row row)
{
    NVGtextRow rows[8];
    // Read once before the loop, because the callback of nvgTextBox changes the alignment in the
    // state while rows are still being placed.
    const int halign = ctx->state().textAlign & (NVG_ALIGN_LEFT | NVG_ALIGN_CENTER | NVG_ALIGN_RIGHT);
    float ascender, descender, lineh;
    nvgTextMetrics(ctx, &ascender, &descender, &lineh);
    // The font's own line distance times the state's factor: 24 with a factor of 1.5 moves each
    // row down by 36.
    lineh *= ctx->state().lineHeight;
    float dy = 0;
    for (int n; (n = nvgTextBreakLines(ctx, string, end, breakRowWidth, rows, 8)) > 0; string = rows[n - 1].next) {
        for (int i = 0; i < n; ++i) {
            float rx = x;
            if (halign & NVG_ALIGN_CENTER) rx = x + breakRowWidth * 0.5f - rows[i].width * 0.5f;
            else if (halign & NVG_ALIGN_RIGHT) rx = x + breakRowWidth - rows[i].width;
            row(rows[i], rx, dy);
            dy += lineh;
        }
        if (rows[n - 1].next >= end) break;
    }
}

} // namespace

void nvgTextBox(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end)
{
    TextStyle s;
    if (!string || !styleFor(ctx, s)) return;
    end = stringEnd(string, end);
    State& st = ctx->state();
    const int align = st.textAlign;
    forEachBoxRow(ctx, x, breakRowWidth, string, end, [&](const NVGtextRow& row, float rx, float dy) {
        // rx already holds the horizontal alignment, so nvgText must see left or it would shift
        // the row twice. The vertical flags stay and apply to each row. The caller's alignment is
        // put back after the last row.
        st.textAlign = NVG_ALIGN_LEFT | (align & ~(NVG_ALIGN_LEFT | NVG_ALIGN_CENTER | NVG_ALIGN_RIGHT));
        nvgText(ctx, rx, y + dy, row.start, row.end);
    });
    st.textAlign = align;
}

void nvgTextBoxBounds(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end,
                      float* bounds)
{
    TextStyle s;
    if (!bounds) return;
    // Written before the checks, so that null text or an unusable font leaves an empty box at (x,
    // y).
    bounds[0] = bounds[2] = x;
    bounds[1] = bounds[3] = y;
    if (!string || !styleFor(ctx, s)) return;
    end = stringEnd(string, end);
    const State& st = ctx->state();
    const VerticalMetrics m = ctx->text->metrics(st.fontId);
    const float base = y + baselineOffset(ctx, st.textAlign);
    // maxy starts equal to miny, so text without rows has no height.
    float minx = 1e30f, maxx = -1e30f, miny = base - m.ascender * st.fontSize, maxy = miny;
    forEachBoxRow(ctx, x, breakRowWidth, string, end, [&](const NVGtextRow& row, float rx, float dy) {
        minx = std::min(minx, rx + row.minx);
        maxx = std::max(maxx, rx + row.maxx);
        // Each row overwrites this, leaving the bottom of the last one. At size 20 with a
        // descender of -0.2, a second row 24 lower ends 28 below the first baseline.
        maxy = base + dy - m.descender * st.fontSize;
    });
    // No rows at all: the span collapses to x.
    if (minx > maxx) minx = maxx = x;
    bounds[0] = minx;
    bounds[1] = miny;
    bounds[2] = maxx;
    bounds[3] = maxy;
}
