// Draws the sprite pictures of the editing canvases, the label font picture and the start
// screen's tiles and banner into the resource folder at build time:
// make_pictures <output folder> <monospace TrueType font> <bold TrueType font>.
// Pictures are white (or the colour they are named for) with alpha, so that the sprites'
// tint colours them; edges are anti-aliased from signed distances.
#include "render/font_texture_glyphs.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pictures are built one after another as float canvases with straight (not premultiplied) alpha
// and channels from 0 to 1, and become bytes only when saved. Shapes are functions that return a
// signed distance; picture::paint turns the distance into coverage and blend lays the colour over
// what is there, so the order of paint calls is the order of layers. Text goes through
// stb_truetype into the same blend, or straight into the font atlas. main carries on after a
// failed picture and reports the failure in its exit code.
struct rgba {
    float r, g, b, a;
};

// A new picture is fully transparent. Pixels are stored row by row from the top, and staying in
// floats keeps stacked layers from adding up rounding errors.
class picture {
public:
    picture(int width, int height) : width(width), height(height), pixels(std::size_t(width) * height, {0, 0, 0, 0}) {}

    // Paints colour over the picture with the coverage the distance function gives at each
    // pixel centre (negative inside, in pixels).
    void paint(const std::function<float(float, float)>& distance, rgba colour)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                blend(x, y, 0.5f - distance(x + 0.5f, y + 0.5f), colour);
    }

    // Replaces colour and alpha outright, with no blending, so a fill after a paint would wipe it
    // out. The shade function gets pixel centres such as 0.5, not whole indices.
    void fill(const std::function<rgba(float, float)>& shade)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * width + x] = shade(x + 0.5f, y + 0.5f);
    }

    // Lays colour over one pixel with the given coverage (0 to 1).
    void blend(int x, int y, float coverage, rgba colour)
    {
        // Pixels off the picture are skipped, so callers such as paintText may hand over glyphs
        // that stick out.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        coverage = std::clamp(coverage, 0.0f, 1.0f) * colour.a;
        rgba& p = pixels[std::size_t(y) * width + x];
        const float a = coverage + p.a * (1.0f - coverage);
        // Both layers are transparent here; going on would divide by zero.
        if (a <= 0.0f)
            return;
        // The colours are weighted by alpha, summed, then divided by the new alpha to make them
        // straight again. White at coverage 0.5 over opaque 0.15 gives 0.5 + 0.075 = 0.575. Over
        // an empty pixel it gives 0.5 / 0.5 = 1, so an edge keeps its pure colour and fades in
        // alpha alone.
        p.r = (colour.r * coverage + p.r * p.a * (1.0f - coverage)) / a;
        p.g = (colour.g * coverage + p.g * p.a * (1.0f - coverage)) / a;
        p.b = (colour.b * coverage + p.b * p.a * (1.0f - coverage)) / a;
        // Written last, because the three colour lines above still need the old alpha.
        p.a = a;
    }

    // Returns false when the PNG cannot be written. Channels are clamped before rounding, so a
    // shade slightly out of range cannot wrap around as a byte; 0.5 becomes 128.
    bool save(const std::string& path) const
    {
        std::vector<unsigned char> bytes(pixels.size() * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const rgba& p = pixels[i];
            const float channels[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < 4; ++c)
                bytes[i * 4 + c] = static_cast<unsigned char>(std::lround(std::clamp(channels[c], 0.0f, 1.0f) * 255.0f));
        }
        return stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4) != 0;
    }

    // The size of pixels and the index y * width + x both rest on these, so they are fixed for the
    // object's life.
    const int width, height;

private:
    std::vector<rgba> pixels;
};

constexpr rgba kWhite{1, 1, 1, 1};
constexpr rgba kOutline{0.15f, 0.15f, 0.15f, 1};

float circle(float x, float y, float cx, float cy, float radius) { return std::hypot(x - cx, y - cy) - radius; }

// The radius is the outer edge and the thickness goes inwards: radius 30 with thickness 8 has its
// middle line at 26 and covers 22 to 30.
float ring(float x, float y, float cx, float cy, float radius, float thickness)
{
    return std::fabs(circle(x, y, cx, cy, radius - thickness / 2.0f)) - thickness / 2.0f;
}

// Rounded corners stay within the given sides, because the half sizes shrink by the corner radius
// and the distance is lowered by it again at the end. The corner must not exceed half the shorter
// side, or the half sizes go negative.
float box(float x, float y, float left, float top, float right, float bottom, float corner = 0.0f)
{
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const float hx = (right - left) / 2.0f - corner, hy = (bottom - top) / 2.0f - corner;
    const float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
    // The first term counts outside the shrunken box and is zero inside it; the second is the
    // negative depth inside and zero outside.
    return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - corner;
}

// Distance to a convex polygon whose corners go clockwise as seen (y downwards).
float polygon(float x, float y, const std::vector<std::pair<float, float>>& points)
{
    // Start values that any edge replaces. With no points at all the result would be -1e9, which
    // paint takes as full coverage.
    float inside = -1e9f, outside = 1e9f;
    bool in = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [ax, ay] = points[i];
        const auto [bx, by] = points[(i + 1) % points.size()];
        const float ex = bx - ax, ey = by - ay, length = std::hypot(ex, ey);
        // Signed distance to the edge's line, positive on the outer side. For a top edge from (0,
        // 0) to (10, 0), the point (5, 5) below it gives -50 / 10 = -5, so it is inside. Corners
        // in the other direction would flip the sign, and two equal neighbouring corners would
        // divide by zero.
        const float side = ((x - ax) * ey - (y - ay) * ex) / length;
        inside = std::max(inside, side);
        if (side > 0.0f)
            in = false;
        // Clamping to the ends of the edge makes a point beyond a corner measure to the corner
        // itself, not to the endless line.
        const float t = std::clamp(((x - ax) * ex + (y - ay) * ey) / (length * length), 0.0f, 1.0f);
        outside = std::min(outside, std::hypot(x - (ax + t * ex), y - (ay + t * ey)));
    }
    // Inside, the largest of the negative values belongs to the nearest edge; outside, the nearest
    // point on the outline counts.
    return in ? inside : outside;
}

// A file that cannot be opened and an empty file both give an empty vector, which initFont turns
// into a failure.
std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

// stb_truetype keeps a pointer into font instead of copying it, so the vector must stay alive and
// unchanged as long as info is used. The emptiness test comes first because the offset lookup
// reads the data.
bool initFont(stbtt_fontinfo& info, const std::vector<unsigned char>& font)
{
    return !font.empty() && stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0));
}

// One line of text centred on centreX with its base line at baseline, pixelHeight tall.
void paintText(picture& target, const stbtt_fontinfo& info, const std::string& text, float centreX, int baseline,
               float pixelHeight, rgba colour)
{
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    float width = 0.0f;
    // A first pass adds up the advances to find the left end. Neither pass applies kerning, so the
    // measured and the drawn width agree. Each char is taken as a code point, so the text has to
    // be plain ASCII.
    for (char c : text) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        width += advance * scale;
    }
    float pen = centreX - width / 2.0f;
    for (char c : text) {
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&info, c, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A space has an empty box: nothing is drawn, but the pen still moves on below.
        if (w > 0 && h > 0) {
            std::vector<unsigned char> alpha(std::size_t(w) * h);
            stbtt_MakeCodepointBitmap(&info, alpha.data(), w, h, w, scale, scale, c);
            // Only the drawing position is rounded, while pen keeps its fraction, so rounding
            // errors do not build up along the line. y0 counts from the base line and is negative
            // above it.
            const int left = int(std::lround(pen)) + x0, top = baseline + y0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    target.blend(left + x, top + y, alpha[std::size_t(y) * w + x] / 255.0f, colour);
        }
        pen += advance * scale;
    }
}

// Glyphs are rendered into a plane of alpha values first and given the colour shade afterwards, so
// two calls that differ only in shade have the same layout. Returns false if the font cannot be
// loaded or the picture cannot be saved.
bool fontPicture(const std::string& fontPath, const std::string& outPath, float shade)
{
    const std::vector<unsigned char> font = readFile(fontPath);
    stbtt_fontinfo info;
    if (!initFont(info, font))
        return false;
    const float scale = stbtt_ScaleForPixelHeight(&info, float(kFontGlyphHeight));

    std::vector<unsigned char> alpha(std::size_t(kFontTextureWidth) * kFontTextureHeight, 0);
    for (int code = kFontFirstCode; code < kFontFirstCode + kFontGlyphCount; ++code) {
        // 127 is a control code; it keeps an empty cell rather than the missing-glyph box.
        if (code == 127 || stbtt_FindGlyphIndex(&info, code) == 0)
            continue;
        // The table starts at kFontFirstCode, so that code has index 0. Cell positions come from
        // this shared table and not from the font file.
        const fontGlyph& glyph = getFontTextureGlyphs()[std::size_t(code - kFontFirstCode)];
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointHMetrics(&info, code, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&info, code, scale, scale, &x0, &y0, &x1, &y1);
        // Centred in the box by its advance; the base line at the layout's row.
        const int left = glyph.x + (glyph.width - int(std::lround(advance * scale))) / 2 + x0;
        const int top = glyph.y + kFontBaseline + y0;
        // Width and height are cut at the right and bottom sides of the cell, so a large glyph
        // cannot run into its neighbours.
        const int w = std::min(x1 - x0, glyph.x + glyph.width - left);
        const int h = std::min(y1 - y0, glyph.y + glyph.height - top);
        // The bitmap call can be cut short only on the right and at the bottom, so a glyph that
        // would start left of or above its cell is left out.
        if (w <= 0 || h <= 0 || left < glyph.x || top < glyph.y)
            continue;
        // Rendered straight into the atlas: the stride is the atlas width, so successive glyph
        // rows land in successive atlas rows.
        stbtt_MakeCodepointBitmap(&info, &alpha[std::size_t(top) * kFontTextureWidth + left], w, h, kFontTextureWidth,
                                  scale, scale, code);
    }
    picture atlas(kFontTextureWidth, kFontTextureHeight);
    atlas.fill([&](float x, float y) {
        // The coordinates are pixel centres; converting 10.5 to an integer gives back index 10.
        const unsigned char a = alpha[std::size_t(y) * kFontTextureWidth + std::size_t(x)];
        // Transparent pixels get the shade too, so smoothing between neighbouring texels brings in
        // no foreign colour at the letters' edges.
        return rgba{shade, shade, shade, a / 255.0f};
    });
    return atlas.save(outPath);
}

// The start screen's six tiles (a symbol over a caption on a dark card) and its banner (the
// program's name and what it is for).
bool splashPictures(const std::string& boldFontPath, const std::function<void(const picture&, const char*)>& save)
{
    const std::vector<unsigned char> font = readFile(boldFontPath);
    stbtt_fontinfo info;
    // Without a usable font nothing is saved, not even the tiles' symbols.
    if (!initFont(info, font))
        return false;
    const rgba card{0.16f, 0.19f, 0.25f, 1}, rim{0.36f, 0.42f, 0.52f, 1}, symbol{0.92f, 0.94f, 0.97f, 1};
    const rgba accent{0.35f, 0.65f, 0.95f, 1};
    // draw adds just the symbol; the loop further down paints the card before it and the caption
    // after it.
    struct tile {
        const char* file;
        const char* caption;
        std::function<void(picture&)> draw;
    };
    const float cx = 100, cy = 82;
    const tile tiles[] = {
        {"ui-splash-create.png", "Create Project",
         [&](picture& p) {
             // The disc comes first, then the two bars that cross over it as a plus sign.
             p.paint([&](float x, float y) { return circle(x, y, cx, cy, 46); }, accent);
             p.paint([&](float x, float y) { return box(x, y, cx - 6, cy - 30, cx + 6, cy + 30, 3); }, symbol);
             p.paint([&](float x, float y) { return box(x, y, cx - 30, cy - 6, cx + 30, cy + 6, 3); }, symbol);
         }},
        {"ui-splash-open.png", "Open Project",
         [&](picture& p) {
             p.paint([&](float x, float y) { return box(x, y, 48, 44, 96, 64, 5); }, symbol);
             p.paint([&](float x, float y) { return box(x, y, 48, 56, 152, 124, 6); }, symbol);
             // The front panel goes over the tab and the body, leaving a frame of 8 pixels at the
             // sides and bottom.
             p.paint([&](float x, float y) { return box(x, y, 56, 70, 144, 116, 4); }, accent);
         }},
        {"ui-splash-runtimes.png", "Runtimes",
         [&](picture& p) {
             p.paint([&](float x, float y) { return polygon(x, y, {{70, 50}, {80, 60}, {52, 82}, {44, 82}}); }, symbol);
             p.paint([&](float x, float y) { return polygon(x, y, {{44, 82}, {52, 82}, {80, 104}, {70, 114}}); }, symbol);
             p.paint([&](float x, float y) { return polygon(x, y, {{120, 60}, {130, 50}, {156, 82}, {148, 82}}); }, symbol);
             p.paint([&](float x, float y) { return polygon(x, y, {{148, 82}, {156, 82}, {130, 114}, {120, 104}}); },
                     symbol);
             p.paint([&](float x, float y) { return polygon(x, y, {{106, 40}, {118, 40}, {94, 124}, {82, 124}}); }, accent);
         }},
        {"ui-splash-samples.png", "Samples",
         [&](picture& p) {
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 2; ++col) {
                     // Squares of 40 at a pitch of 46 leave gaps of 6: the left sides are at 56
                     // and 102, the tops at 38 and 84.
                     const float left = 56 + col * 46.0f, top = 38 + row * 46.0f;
                     p.paint([&](float x, float y) { return box(x, y, left, top, left + 40, top + 40, 6); },
                             (row + col) % 2 ? accent : symbol);
                 }
         }},
        {"ui-splash-tutorials.png", "Tutorials",
         [&](picture& p) {
             p.paint([&](float x, float y) { return box(x, y, 40, 40, 160, 124, 10); }, symbol);
             p.paint([&](float x, float y) { return polygon(x, y, {{86, 60}, {124, 82}, {86, 104}}); }, accent);
         }},
        {"ui-splash-docs.png", "Documentation",
         [&](picture& p) {
             p.paint([&](float x, float y) { return box(x, y, 62, 32, 138, 132, 6); }, symbol);
             for (int line = 0; line < 5; ++line) {
                 // The fifth line stops at 106 instead of 126, like the short last line of a
                 // paragraph.
                 const float top = 50 + line * 15.0f, right = line == 4 ? 106.0f : 126.0f;
                 p.paint([&](float x, float y) { return box(x, y, 74, top, right, top + 6, 3); }, accent);
             }
         }},
    };
    for (const tile& t : tiles) {
        picture p(200, 210);
        // The tiles are drawn 200 wide on 186 wide buttons side by side: the card leaves room.
        p.paint([](float x, float y) { return box(x, y, 11, 4, 189, 206, 18); }, rim);
        // Inset by 3 on all sides with a corner radius 3 smaller than the rim's, so the visible
        // rim keeps an even width around the corners.
        p.paint([](float x, float y) { return box(x, y, 14, 7, 186, 203, 15); }, card);
        t.draw(p);
        paintText(p, info, t.caption, 100, 178, 21, symbol);
        save(p, t.file);
    }

    // No background is painted, so the banner is transparent around its letters. 483.5 is half of
    // its width.
    picture banner(967, 169);
    paintText(banner, info, "Tarvick", 483.5f, 112, 118, symbol);
    paintText(banner, info, "2D skeletal animation", 483.5f, 160, 34, rgba{0.7f, 0.75f, 0.82f, 1});
    save(banner, "ui-splash-screen.png");
    // True means that the font was usable. A picture that could not be written is recorded by the
    // save callback instead.
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_pictures <output folder> <font file> <bold font file>\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    bool ok = true;
    // Notes a failure and lets the run go on, so one run names all pictures that could not be
    // written. It is also handed to splashPictures, which thereby shares the same ok flag.
    const auto save = [&](const picture& p, const char* name) {
        if (!p.save(out + name)) {
            std::fprintf(stderr, "make_pictures: cannot write %s%s\n", out.c_str(), name);
            ok = false;
        }
    };

    // A bone from its joint (left) to its tip (right), widest near the joint.
    picture arrow(128, 64);
    const std::vector<std::pair<float, float>> bone = {{4, 32}, {36, 6}, {124, 32}, {36, 58}};
    arrow.paint([&](float x, float y) { return polygon(x, y, bone); }, kOutline);
    // Adding 3 to a distance moves the edge inwards by 3, so the white shape leaves a dark border
    // of that width from the layer below.
    arrow.paint([&](float x, float y) { return polygon(x, y, bone) + 3.0f; }, kWhite);
    save(arrow, "bone-arrow.png");

    picture boneCircle(64, 64);
    boneCircle.paint([](float x, float y) { return circle(x, y, 32, 32, 30); }, kOutline);
    boneCircle.paint([](float x, float y) { return circle(x, y, 32, 32, 25); }, kWhite);
    save(boneCircle, "bone-circle.png");

    picture select(64, 64);
    select.paint([](float x, float y) { return ring(x, y, 32, 32, 30, 8); }, kWhite);
    save(select, "bone-select-circle.png");

    picture radius(64, 64);
    radius.paint([](float x, float y) { return circle(x, y, 32, 32, 30); }, {1, 1, 1, 0.3f});
    // The ring covers 29 to 31 and so straddles the translucent disc's edge at 30.
    radius.paint([](float x, float y) { return ring(x, y, 32, 32, 31, 2); }, kWhite);
    save(radius, "bone-radius.png");

    picture dark(64, 64);
    dark.paint([](float x, float y) { return circle(x, y, 32, 32, 30); }, {0.55f, 0.55f, 0.55f, 1});
    dark.paint([](float x, float y) { return circle(x, y, 32, 32, 26); }, {0.12f, 0.12f, 0.12f, 1});
    save(dark, "bone-dark-circle.png");

    picture black(8, 8);
    black.fill([](float, float) { return rgba{0, 0, 0, 1}; });
    save(black, "black.png");
    picture block(8, 8);
    block.fill([](float, float) { return kWhite; });
    save(block, "line-block.png");
    picture redBlock(8, 8);
    redBlock.fill([](float, float) { return rgba{1, 0, 0, 1}; });
    save(redBlock, "line-red-block.png");

    picture stop(64, 64);
    stop.paint([](float x, float y) { return box(x, y, 12, 12, 52, 52, 6); }, kWhite);
    save(stop, "ui-toolbar-stop.png");

    // Download: an arrow down into an open tray.
    picture download(128, 128);
    download.paint([](float x, float y) {
        // The smaller of two distances is the union of the shapes. polygon handles convex outlines
        // only, so the arrow is put together from a triangle and a shaft.
        const float arrow = std::min(polygon(x, y, {{64, 92}, {32, 56}, {96, 56}}), box(x, y, 54, 12, 74, 60));
        const float tray = std::min({box(x, y, 14, 100, 114, 114, 4), box(x, y, 14, 76, 28, 114, 4),
                                     box(x, y, 100, 76, 114, 114, 4)});
        return std::min(arrow, tray);
    }, kWhite);
    save(download, "ui-toolbar-save.png");

    picture node(64, 64);
    // Halving the distance doubles the soft edge: coverage falls from full at 1 pixel inside to
    // none at 1 pixel outside.
    node.paint([](float x, float y) { return circle(x, y, 32, 32, 28) / 2.0f; }, kWhite);
    save(node, "plain-node.png");

    picture dotted(64, 8);
    // The remainder repeats an 8 pixel dash and an 8 pixel gap. The width of 64 holds four whole
    // periods, so the picture can be repeated end to end without a seam.
    dotted.paint([](float x, float y) { return box(std::fmod(x, 16.0f), y, 0, 1, 8, 7); }, kWhite);
    save(dotted, "dotted-line.png");

    picture handle(64, 64);
    handle.paint([](float x, float y) { return box(x, y, 4, 4, 60, 60); }, kOutline);
    // This lies over the opaque dark square, so the inside stays opaque and turns grey: 0.35 +
    // 0.15 x 0.65 = about 0.45.
    handle.paint([](float x, float y) { return box(x, y, 9, 9, 55, 55); }, {1, 1, 1, 0.35f});
    // The absolute value makes a frame out of the box: 2 pixels to either side of the outline at
    // 8, so 6 to 10. Dark stays visible from 4 to 6.
    handle.paint([](float x, float y) { return std::fabs(box(x, y, 8, 8, 56, 56)) - 2.0f; }, kWhite);
    save(handle, "square-handle.png");

    picture weight(64, 64);
    weight.fill([](float x, float y) {
        // t runs from 0 at the centre to 1 at radius 31 and is clamped beyond, so the alpha falls
        // from 1 through 0.375 at t = 0.5 to 0 before the picture's border.
        const float t = std::clamp(std::hypot(x - 32.0f, y - 32.0f) / 31.0f, 0.0f, 1.0f);
        return rgba{1, 1, 1, (1.0f - t * t) * (1.0f - t)};
    });
    save(weight, "bone-weight-circle.png");

    // The move gizmo: an arrow up (its picture is as tall as the arrow), an arrow right and
    // a centre ball, outlined so that they read over any picture.
    picture arrowUp(32, 64);
    // The shaft starts at 20, above the head's base at 24, and this overlap is needed: the white
    // layer shrinks both parts by 2, after which they just meet at 22. With less overlap a dark
    // line would cut the arrow.
    const auto upArrow = [&](float x, float y) {
        // Concave: the union of the head and the shaft.
        return std::min(polygon(x, y, {{16, 2}, {30, 24}, {2, 24}}), box(x, y, 11, 20, 21, 62));
    };
    arrowUp.paint(upArrow, kOutline);
    arrowUp.paint([&](float x, float y) { return upArrow(x, y) + 2.0f; }, kWhite);
    save(arrowUp, "ui-translate-arrow1.png");
    // A pixel (x, y) looks up the upright arrow at (32 - y, 64 - x), so the tip from (16, 2) lands
    // at (62, 16). The two sizes are swapped to match.
    picture arrowRight(64, 32);
    // The up arrow turned a quarter clockwise.
    arrowRight.paint([&](float x, float y) { return upArrow(32.0f - y, 64.0f - x); }, kOutline);
    arrowRight.paint([&](float x, float y) { return upArrow(32.0f - y, 64.0f - x) + 2.0f; }, kWhite);
    save(arrowRight, "ui-translate-arrow2.png");
    picture ball(64, 64);
    ball.paint([](float x, float y) { return circle(x, y, 32, 32, 30); }, kOutline);
    ball.paint([](float x, float y) { return circle(x, y, 32, 32, 25); }, kWhite);
    save(ball, "ui-translate-ball.png");
    picture rotate(128, 128);
    rotate.paint([](float x, float y) { return ring(x, y, 64, 64, 62, 12); }, kOutline);
    // The dark ring covers 50 to 62 and this one 52 to 60, which leaves an outline of 2 on both
    // sides.
    rotate.paint([](float x, float y) { return ring(x, y, 64, 64, 60, 8); }, kWhite);
    save(rotate, "ui-rotate.png");
    // The scale gizmo's bars: a vertical and a horizontal one.
    picture barUp(16, 64);
    barUp.paint([](float x, float y) { return box(x, y, 2, 2, 14, 62); }, kOutline);
    barUp.paint([](float x, float y) { return box(x, y, 4, 4, 12, 60); }, kWhite);
    save(barUp, "ui-scale-arrow1.png");
    picture barRight(64, 16);
    barRight.paint([](float x, float y) { return box(x, y, 2, 2, 62, 14); }, kOutline);
    barRight.paint([](float x, float y) { return box(x, y, 4, 4, 60, 12); }, kWhite);
    save(barRight, "ui-scale-arrow2.png");

    // The meshing canvas's backdrop tile: four squares in two greys.
    picture checker(16, 16);
    checker.fill([](float x, float y) {
        // Whole-number division gives the square's column and row, 0 or 1, and an even sum is
        // light. Opposite corners match, so the pattern continues when tiled.
        const bool light = (int(x) / 8 + int(y) / 8) % 2 == 0;
        const float grey = light ? 0.8f : 0.55f;
        return rgba{grey, grey, grey, 1};
    });
    save(checker, "checkerboard2.png");

    // The meshing canvas's sample character: a body with head and tail, and a wing apart.
    picture dragon(256, 192);
    const rgba scales{0.25f, 0.6f, 0.3f, 1}, belly{0.85f, 0.75f, 0.35f, 1}, wing{0.55f, 0.3f, 0.6f, 1};
    // An ellipse as a scaled circle: zero lies on the outline, but the distance is true only at
    // the top and bottom. At the left and right ends it grows 70 / 38 times too slowly, so the
    // edge there is about 1.8 pixels soft.
    dragon.paint([](float x, float y) { return std::hypot((x - 120) / 70.0f, (y - 120) / 38.0f) * 38.0f - 38.0f; },
                 scales);
    dragon.paint([](float x, float y) { return circle(x, y, 205, 92, 26); }, scales);
    // The neck overlaps the body, which ends at x = 190, and the head, which starts at 179, so the
    // three make one connected shape.
    dragon.paint([](float x, float y) { return box(x, y, 176, 98, 208, 116, 6); }, scales);
    dragon.paint([](float x, float y) { return polygon(x, y, {{58, 112}, {56, 130}, {6, 170}}); }, scales);
    dragon.paint([](float x, float y) { return std::hypot((x - 120) / 50.0f, (y - 134) / 16.0f) * 16.0f - 16.0f; },
                 belly);
    dragon.paint([](float x, float y) { return circle(x, y, 212, 86, 5); }, rgba{0.1f, 0.1f, 0.1f, 1});
    // The wing's lowest corner is at y = 66 and the body's top at 82, so transparent pixels keep
    // the two apart.
    dragon.paint([](float x, float y) { return polygon(x, y, {{80, 10}, {150, 62}, {96, 66}}); }, wing);
    save(dragon, "character-dragon2.png");

    // The light marker of the video tool: a glass bulb over a screw base.
    picture bulb(64, 64);
    bulb.paint([](float x, float y) { return std::min(circle(x, y, 32, 24, 20), box(x, y, 22, 30, 42, 50, 3)); },
               kOutline);
    bulb.paint([](float x, float y) { return std::min(circle(x, y, 32, 24, 17), box(x, y, 25, 32, 39, 46, 2)); },
               rgba{1.0f, 0.92f, 0.45f, 1});
    // Painted last so that the base covers the lower end of the glass and its outline.
    bulb.paint([](float x, float y) { return box(x, y, 24, 48, 40, 60, 3); }, rgba{0.6f, 0.6f, 0.62f, 1});
    save(bulb, "lightbulb.png");

    // The shimmer filter's distortion map: smooth offsets in red and green that tile.
    picture heat(128, 128);
    heat.fill([](float x, float y) {
        // One full turn over 128 pixels. The factors below must stay whole numbers, so that whole
        // waves fit and opposite edges join up.
        const float tau = 6.2831853f / 128.0f;
        // The amplitudes add up to 0.4 around the middle value 0.5, so the result lies between 0.1
        // and 0.9 and the clamp below does not cut any wave.
        const float r = 0.5f + 0.25f * std::sin(x * tau * 2.0f) * std::cos(y * tau * 3.0f) +
                        0.15f * std::sin((x + y) * tau * 5.0f);
        const float g = 0.5f + 0.25f * std::cos(x * tau * 3.0f) * std::sin(y * tau * 2.0f) +
                        0.15f * std::cos((x - y) * tau * 4.0f);
        return rgba{std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), 0.5f, 1};
    });
    save(heat, "heatmap.png");

    // White letters, and black ones of the same layout for text shadows.
    for (const auto& [name, shade] :
         {std::pair<const char*, float>{"fontTexture.png", 1.0f}, {"fontTexture2.png", 0.0f}}) {
        if (!fontPicture(argv[2], out + name, shade)) {
            std::fprintf(stderr, "make_pictures: cannot make %s from %s\n", name, argv[2]);
            ok = false;
        }
    }
    // Runs even if an earlier picture failed.
    if (!splashPictures(argv[3], save)) {
        std::fprintf(stderr, "make_pictures: cannot make the start screen pictures from %s\n", argv[3]);
        ok = false;
    }
    // 0 means that all pictures were written, 1 that at least one failed; 2 is kept for a wrong
    // number of arguments.
    return ok ? 0 : 1;
}
