// Icon outlines in a 100 x 100 box (y down), one em wide, centred on the font's middle
// line. A little path language keeps them short:
//   M x y / L x y / Z   polygon          R x y w h        rectangle
//   O cx cy r           circle           E cx cy rx ry    ellipse
//   A cx cy r0 r1 a0 a1 ring sector between radii r0 and r1, degrees clockwise from +x
//   S cx cy r0 r1 n     star of n points, tips at r0
//   H                   the next shape is a hole
// Shapes are filled with the non-zero rule: solids add up, holes cut out.

#include "render/vg/vg_icons.h"
#include "render/vg/vg_internal.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace tvk::vg {

namespace {

// Keeps a table of icon outlines written in a small path language and turns one into an 8-bit
// coverage bitmap on request. The work runs in one direction: the table string is parsed into
// flattened polygons in box units, these are scaled and flipped into a FreeType outline, and
// FreeType rasterises that into a buffer fitted to whole pixels. Solids and holes differ only in
// winding direction, which parsing settles and the non-zero fill relies on. Nothing but the
// constant table outlives a call, so each render parses its string again.
constexpr float kMiddle = 0.346f; // em above the baseline where the box is centred

// The table is built on the first call and then shared, so the returned reference stays valid.
// Each string has to start a polygon with M before any L or C, because parse() does not check for
// it.
const std::map<uint32_t, const char*>& iconTable()
{
    static const std::map<uint32_t, const char*> table = {
        {0x274C, "M22 30 L30 22 L50 42 L70 22 L78 30 L58 50 L78 70 L70 78 L50 58 L30 78 L22 70 L42 50 Z"},
        {0x2795, "M42 18 L58 18 L58 42 L82 42 L82 58 L58 58 L58 82 L42 82 L42 58 L18 58 L18 42 L42 42 Z"},
        {0x2796, "R18 42 64 16"},
        {0xE003, "R14 20 14 14 R34 23 52 8 R14 43 14 14 R34 46 52 8 R14 66 14 14 R34 69 52 8"},
        {0xE4AF, "M50 12 L84 50 L62 50 L62 88 L38 88 L38 50 L16 50 Z"},
        {0xE4B0, "M50 88 L84 50 L62 50 L62 12 L38 12 L38 50 L16 50 Z"},
        {0xE70A, "O50 50 38 H O50 50 30 O50 50 22 H O50 50 14 O50 50 6"},
        {0xE715, "M12 22 L50 50 L12 78 Z M50 22 L88 50 L50 78 Z"},
        {0xE729, "R42 9 16 7 R22 16 56 8 M26 28 L74 28 L70 90 L30 90 Z H R37 36 6 46 H R47 36 6 46 H R57 36 6 46"},
        {0xE730, "R18 24 64 10 R18 45 64 10 R18 66 64 10"},
        {0xE736, "M30 14 L86 14 L86 70 L30 70 Z H R38 22 40 40 M14 30 L22 30 L22 78 L70 78 L70 86 L14 86 Z"},
        {0xE744, "O50 50 36 H O50 50 28 O50 50 12"},
        {0xE74D, "A50 52 24 36 -50 230 M56 8 L88 20 L62 42 Z"},
        {0xE771, "M14 60 L24 60 L24 78 L76 78 L76 60 L86 60 L86 88 L14 88 Z "
                 "M50 10 L72 34 L58 34 L58 64 L42 64 L42 34 L28 34 Z"},
        {0xE778, "M22 10 L62 10 L80 28 L80 90 L22 90 Z H M30 18 L56 18 L56 34 L72 34 L72 82 L30 82 Z "
                 "M46 42 L54 42 L54 54 L66 54 L66 62 L54 62 L54 74 L46 74 L46 62 L34 62 L34 54 L46 54 Z"},
        {0x1F304, "O35 38 12 M8 84 L38 50 L54 68 L68 54 L92 84 Z"},
        {0x1F30E, "O50 50 38 H O50 50 33 E50 50 16 33 H E50 50 11 29 R17 48 66 4"},
        {0x1F3AC, "R14 40 72 46 M14 22 L82 12 L84 24 L16 34 Z"},
        {0x1F4A1, "O50 38 26 R38 64 24 8 R40 75 20 6 R44 84 12 5"},
        {0x1F4A5, "S50 50 42 18 8"},
        {0x1F4A8, "R10 30 60 8 R24 46 66 8 R10 62 50 8"},
        {0x1F4BB, "M20 20 L80 20 L80 64 L20 64 Z H R26 26 48 32 M10 70 L90 70 L84 80 L16 80 Z"},
        {0x1F4BE, "M14 14 L76 14 L86 24 L86 86 L14 86 Z H R26 54 48 26 H R30 14 38 22"},
        {0x1F4C1, "M10 24 L38 24 L46 32 L90 32 L90 84 L10 84 Z"},
        {0x1F4C8, "M12 12 L20 12 L20 80 L90 80 L90 88 L12 88 Z M26 66 L44 46 L58 58 L84 26 L90 32 L58 70 L44 58 L32 72 Z"},
        {0x1F4CB, "M18 16 L82 16 L82 92 L18 92 Z H R26 24 48 60 R36 8 28 10 R34 40 32 5 R34 54 32 5 R34 68 24 5"},
        {0x1F4E5, "M14 60 L24 60 L24 78 L76 78 L76 60 L86 60 L86 88 L14 88 Z "
                  "M50 66 L72 40 L58 40 L58 10 L42 10 L42 40 L28 40 Z"},
        {0x1F4F7, "M10 28 L32 28 L38 18 L62 18 L68 28 L90 28 L90 82 L10 82 Z H O50 54 20 O50 54 13"},
        {0x1F501, "M12 44 L12 24 L68 24 L68 12 L88 30 L68 48 L68 36 L24 36 L24 44 Z "
                  "M88 56 L88 76 L32 76 L32 88 L12 70 L32 52 L32 64 L76 64 L76 56 Z"},
        {0x1F512, "R22 46 56 44 A50 46 16 26 180 360 H O50 64 7"},
        {0x1F513, "R22 46 56 44 A50 28 16 26 180 360 R66 28 10 18 H O50 64 7"},
        {0x1F519, "M10 50 L40 20 L40 38 L90 38 L90 62 L40 62 L40 80 Z"},
        {0x1F56A, "M14 38 L30 38 L50 20 L50 80 L30 62 L14 62 Z A50 50 14 20 -45 45 A50 50 26 32 -45 45 A50 50 38 44 -45 45"},
        {0x1F680, "M50 6 C66 20 68 44 64 70 L36 70 C32 44 34 20 50 6 Z H O50 36 7 "
                  "M36 50 L20 70 L20 86 L38 72 Z M64 50 L80 70 L80 86 L62 72 Z"},
    };
    return table;
}

using Polygon = std::vector<std::pair<float, float>>;

// Stops at 47/48 of a turn: contours close by themselves, and a 49th point would repeat the first.
void ellipse(std::vector<Polygon>& out, float cx, float cy, float rx, float ry)
{
    Polygon p;
    for (int i = 0; i < 48; ++i) {
        const float a = 2 * kPi * float(i) / 48.0f;
        p.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    out.push_back(std::move(p));
}

void cubic(Polygon& p, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Copies the start point. A reference would dangle or go stale, since emplace_back below may
    // move the storage and changes what back() is.
    const auto [x0, y0] = p.back();
    // Starts at 1 because the curve's first point is already in the polygon; t = 1 lands on the
    // end point, from which the next C or L carries on.
    for (int i = 1; i <= 12; ++i) {
        const float t = float(i) / 12.0f, s = 1 - t;
        p.emplace_back(s * s * s * x0 + 3 * s * s * t * x1 + 3 * s * t * t * x2 + t * t * t * x3,
                       s * s * s * y0 + 3 * s * s * t * y1 + 3 * s * t * t * y2 + t * t * t * y3);
    }
}

// Shoelace sum. With y down, a positive result means clockwise on screen, the order in which R
// lists its corners.
float area(const Polygon& p)
{
    float a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += p[j].first * p[i].second - p[i].first * p[j].second;
    return a * 0.5f;
}

// The icon's outline as closed polygons, solids wound one way and holes the other.
std::vector<Polygon> parse(const char* source)
{
    std::vector<Polygon> shapes;
    // Runs parallel to shapes: one flag for each polygon, in the same order.
    std::vector<bool> holes;
    std::istringstream in(source);
    bool hole = false;
    // Flags the polygons that the current command pushed, then drops the hole state, so one H
    // affects a single shape command.
    auto add = [&](size_t from) {
        for (size_t i = from; i < shapes.size(); ++i)
            holes.push_back(hole);
        hole = false;
    };
    std::string cmd;
    while (in >> cmd) {
        const char c = cmd[0];
        std::istringstream args(cmd.substr(1));
        float v[6] = {};
        // The first number may be attached to the letter. For "R18 42 64 16" the token is "R18",
        // so 18 comes from its tail and 42, 64, 16 from the main stream. Numbers missing at the
        // end stay 0.
        auto read = [&](int n) {
            if (cmd.size() > 1) {
                args >> v[0];
                for (int i = 1; i < n; ++i) in >> v[i];
            } else {
                for (int i = 0; i < n; ++i) in >> v[i];
            }
        };
        const size_t before = shapes.size();
        switch (c) {
        case 'H': hole = true; continue;
        case 'M': read(2); shapes.push_back({{v[0], v[1]}}); break;
        // L and C extend the latest polygon and skip add(), as its flag was recorded when M pushed
        // it.
        case 'L': read(2); shapes.back().emplace_back(v[0], v[1]); continue;
        case 'C': read(6); cubic(shapes.back(), v[0], v[1], v[2], v[3], v[4], v[5]); continue;
        // Nothing to do: every polygon is treated as closed.
        case 'Z': continue;
        case 'R':
            read(4);
            shapes.push_back({{v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}});
            break;
        case 'O': read(3); ellipse(shapes, v[0], v[1], v[2], v[2]); break;
        case 'E': read(4); ellipse(shapes, v[0], v[1], v[2], v[3]); break;
        case 'A': {
            read(6);
            Polygon p;
            // Roughly one step per 5 degrees, at least two: a sweep from -45 to 45 gives 18 steps,
            // hence 19 points on each radius.
            const int steps = std::max(2, int(std::abs(v[5] - v[4]) / 5.0f));
            for (int i = 0; i <= steps; ++i) {
                const float a = (v[4] + (v[5] - v[4]) * float(i) / float(steps)) * kPi / 180.0f;
                p.emplace_back(v[0] + v[3] * std::cos(a), v[1] + v[3] * std::sin(a));
            }
            // Walks back along the inner radius so both arcs form a single loop, joined by
            // straight ends.
            for (int i = steps; i >= 0; --i) {
                const float a = (v[4] + (v[5] - v[4]) * float(i) / float(steps)) * kPi / 180.0f;
                p.emplace_back(v[0] + v[2] * std::cos(a), v[1] + v[2] * std::sin(a));
            }
            shapes.push_back(std::move(p));
            break;
        }
        case 'S': {
            read(5);
            Polygon p;
            // Tips and notches alternate, so 8 tips need 16 points. Even ones lie on r0, and the
            // first points straight up: (50, 8) for "S50 50 42 18 8".
            const int n = int(v[4]) * 2;
            for (int i = 0; i < n; ++i) {
                const float a = -kPi / 2 + 2 * kPi * float(i) / float(n);
                const float r = (i & 1) ? v[3] : v[2];
                p.emplace_back(v[0] + r * std::cos(a), v[1] + r * std::sin(a));
            }
            shapes.push_back(std::move(p));
            break;
        }
        // Unknown tokens are skipped one at a time, including any numbers that follow an unknown
        // letter.
        default: continue;
        }
        add(before);
    }
    // Shapes begun with M got their hole flag when they were started.
    holes.resize(shapes.size(), false);
    // Solids end with positive area and holes with negative, so they add +1 and -1 to the winding
    // count. For 0xE70A the count from the rim inwards goes 1, 0, 1, 0, 1, which gives rings round
    // a dot. A hole takes away just one, so where two solids overlap it would leave the area
    // filled.
    for (size_t i = 0; i < shapes.size(); ++i)
        if ((area(shapes[i]) < 0) != holes[i]) std::reverse(shapes[i].begin(), shapes[i].end());
    return shapes;
}

} // namespace

// True only says an outline exists; renderIcon can still return no pixels, for instance without a
// library.
bool hasIcon(uint32_t codepoint) { return iconTable().count(codepoint) != 0; }

IconBitmap renderIcon(FT_Library library, uint32_t codepoint, float emPixels)
{
    IconBitmap icon;
    // Set before the early returns, so even an empty result moves the pen by one em.
    icon.advance = emPixels;
    const auto it = iconTable().find(codepoint);
    if (it == iconTable().end() || !library) return icon;

    std::vector<FT_Vector> points;
    std::vector<short> contours;
    for (const Polygon& poly : parse(it->second)) {
        // Converts to FreeType's 26.6 units with y up. At an em of 20, x = 50 becomes 640 (10
        // pixels) and y = 50 becomes 443, about 6.9 pixels above the baseline.
        for (const auto& [x, y] : poly)
            points.push_back({FT_Pos(std::lround(x / 100.0f * emPixels * 64.0f)),
                              FT_Pos(std::lround((kMiddle + 0.5f - y / 100.0f) * emPixels * 64.0f))});
        // FreeType wants the index of each contour's last point. Indices and counts are shorts, so
        // an icon must stay within 32767 points.
        contours.push_back(short(points.size() - 1));
    }
    // Curves are already flattened, so every point is on the outline.
    std::vector<char> tags(points.size(), FT_CURVE_TAG_ON);
    FT_Outline outline{};
    outline.n_points = short(points.size());
    outline.n_contours = short(contours.size());
    // The outline only borrows these vectors; they must not be resized or destroyed while it is in
    // use.
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = contours.data();
    outline.flags = FT_OUTLINE_NONE;

    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // Rounds outwards to whole pixels, also for negative values. "R18 42 64 16" at an em of 20
    // spans x 230 to 1050 and y 340 to 545, which widens to 192..1088 and 320..576: 14 by 4
    // pixels, left 3, top 9.
    const FT_Pos x0 = box.xMin & ~63, y0 = box.yMin & ~63, x1 = (box.xMax + 63) & ~63, y1 = (box.yMax + 63) & ~63;
    icon.width = int((x1 - x0) / 64);
    icon.height = int((y1 - y0) / 64);
    icon.left = int(x0 / 64);
    icon.top = int(y1 / 64);
    if (icon.width <= 0 || icon.height <= 0) return icon;
    // Moves the box's lower left corner to the origin, where the bitmap begins; left and top
    // already hold the offset.
    FT_Outline_Translate(&outline, -x0, -y0);
    // Must start at zero, as FreeType draws into the buffer without clearing it.
    icon.pixels.assign(size_t(icon.width) * size_t(icon.height), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = unsigned(icon.height);
    bitmap.width = unsigned(icon.width);
    // A positive pitch makes the first row the top one, as IconBitmap promises, with no padding
    // between rows.
    bitmap.pitch = icon.width;
    bitmap.buffer = icon.pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // On failure the icon keeps its size and advance but turns blank, so no half-drawn pixels get
    // out.
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) icon.pixels.assign(icon.pixels.size(), 0);
    return icon;
}

} // namespace tvk::vg
