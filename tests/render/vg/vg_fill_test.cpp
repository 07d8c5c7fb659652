/*
 * Draws shapes with NanoVG on a GL canvas and again with Qt's raster painter, and compares the two
 * images. An entry of kShapes holds the same outline once for either side, so both halves must be
 * changed together. The parameterised test fills every entry with an opaque and then a translucent
 * colour, building the path afresh each time. Two more tests cover a pixel ratio of 2 and image
 * calls with unusable input.
 */
#include "vg_pixels.h"

#include <QPainterPath>

#include <cmath>

using vgtest::Canvas;
using vgtest::expectSame;
using vgtest::reference;
using vgtest::kSize;

namespace {

constexpr float kPi = 3.14159265f;

// Both functions only add to a path: starting it and filling it is left to the test. The name
// becomes part of the test's name, so it must be unique, and GoogleTest allows only letters,
// digits and underscores there once the hyphens are replaced.
struct Shape {
    const char* name;
    std::function<void(NVGcontext*)> path;
    std::function<void(QPainterPath&)> qt;
};

void star(NVGcontext* vg, float cx, float cy, float r0, float r1, int points, int step)
{
    // Vertices of a regular polygon visited `step` apart: step 1 with alternating radii is
    // a concave star, step 2 on one radius crosses itself.
    const int n = step == 1 ? points * 2 : points;
    for (int i = 0; i < n; ++i) {
        // Starts at the top, since y runs downwards. Five points with step 1 give ten vertices 36°
        // apart, the odd ones on r1. With step 2 there are five vertices 144° apart, all on r0,
        // and r1 is not used.
        const float a = -kPi / 2 + 2 * kPi * float(i * step) / float(n);
        const float r = (step == 1 && (i & 1)) ? r1 : r0;
        if (i == 0) nvgMoveTo(vg, cx + r * std::cos(a), cy + r * std::sin(a));
        else nvgLineTo(vg, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    nvgClosePath(vg);
}

// Has to repeat the arithmetic of star() exactly, or the images would differ because of their
// vertices and not their filling.
void qtStar(QPainterPath& p, float cx, float cy, float r0, float r1, int points, int step)
{
    const int n = step == 1 ? points * 2 : points;
    for (int i = 0; i < n; ++i) {
        const float a = -kPi / 2 + 2 * kPi * float(i * step) / float(n);
        const float r = (step == 1 && (i & 1)) ? r1 : r0;
        if (i == 0) p.moveTo(cx + r * std::cos(a), cy + r * std::sin(a));
        else p.lineTo(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    p.closeSubpath();
}

const Shape kShapes[] = {
    {"rect", [](NVGcontext* vg) { nvgRect(vg, 10.5f, 12.25f, 70.3f, 60.6f); },
     [](QPainterPath& p) { p.addRect(10.5, 12.25, 70.3, 60.6); }},
    {"rounded-rect", [](NVGcontext* vg) { nvgRoundedRect(vg, 8, 10, 80, 70, 14); },
     [](QPainterPath& p) { p.addRoundedRect(8, 10, 80, 70, 14, 14); }},
    {"circle", [](NVGcontext* vg) { nvgCircle(vg, 48, 48, 37.5f); },
     [](QPainterPath& p) { p.addEllipse(QPointF(48, 48), 37.5, 37.5); }},
    {"ellipse", [](NVGcontext* vg) { nvgEllipse(vg, 48, 46, 40, 22); },
     [](QPainterPath& p) { p.addEllipse(QPointF(48, 46), 40, 22); }},
    {"triangle", [](NVGcontext* vg) { nvgMoveTo(vg, 10, 85); nvgLineTo(vg, 86, 70); nvgLineTo(vg, 30, 8); nvgClosePath(vg); },
     [](QPainterPath& p) { p.moveTo(10, 85); p.lineTo(86, 70); p.lineTo(30, 8); p.closeSubpath(); }},
    {"concave-star", [](NVGcontext* vg) { star(vg, 48, 50, 42, 18, 5, 1); },
     [](QPainterPath& p) { qtStar(p, 48, 50, 42, 18, 5, 1); }},
    {"self-crossing-star", [](NVGcontext* vg) { star(vg, 48, 50, 42, 0, 5, 2); },
     [](QPainterPath& p) {
         qtStar(p, 48, 50, 42, 0, 5, 2);
         // Qt's default odd-even rule would leave the star's middle empty, as the outline winds
         // round it twice; NanoVG fills it.
         p.setFillRule(Qt::WindingFill);
     }},
    {"bezier-blob",
     [](NVGcontext* vg) {
         nvgMoveTo(vg, 10, 50);
         nvgBezierTo(vg, 10, -10, 90, 10, 80, 50);
         nvgQuadTo(vg, 60, 100, 10, 50);
         nvgClosePath(vg);
     },
     [](QPainterPath& p) {
         p.moveTo(10, 50);
         p.cubicTo(10, -10, 90, 10, 80, 50);
         p.quadTo(60, 100, 10, 50);
         p.closeSubpath();
     }},
    {"pie-arc",
     [](NVGcontext* vg) {
         nvgMoveTo(vg, 48, 48);
         // The path already has a point, so NanoVG joins the arc to it with a line, which becomes
         // the first straight edge of the pie.
         nvgArc(vg, 48, 48, 40, 0, kPi * 1.5f, NVG_CW);
         nvgClosePath(vg);
     },
     [](QPainterPath& p) {
         p.moveTo(48, 48);
         p.arcTo(8, 8, 80, 80, 0, -270); // Qt's angles run counter-clockwise on screen
         p.closeSubpath();
     }},
    {"arcto-corners",
     [](NVGcontext* vg) {
         // Starts in the middle of the top edge, so a straight piece leads into every corner,
         // including the first. Each call names the corner and the point to head for after it.
         nvgMoveTo(vg, 48, 8);
         nvgArcTo(vg, 88, 8, 88, 88, 15);
         nvgArcTo(vg, 88, 88, 8, 88, 15);
         nvgArcTo(vg, 8, 88, 8, 8, 15);
         nvgArcTo(vg, 8, 8, 88, 8, 15);
         nvgClosePath(vg);
     },
     [](QPainterPath& p) { p.addRoundedRect(8, 8, 80, 80, 15, 15); }},
    {"ring-with-hole",
     [](NVGcontext* vg) {
         nvgCircle(vg, 48, 48, 40);
         nvgRect(vg, 30, 30, 36, 36);
         // Applies to the sub-path added last, so it must follow the rectangle; called before it,
         // the circle would become the hole.
         nvgPathWinding(vg, NVG_HOLE);
     },
     [](QPainterPath& p) {
         p.addEllipse(QPointF(48, 48), 40, 40);
         p.addRect(30, 30, 36, 36);
         // The rectangle lies within the circle and is thus covered twice, which odd-even filling
         // leaves empty.
         p.setFillRule(Qt::OddEvenFill);
     }},
    {"overlapping-circles",
     [](NVGcontext* vg) {
         nvgCircle(vg, 35, 48, 28);
         nvgCircle(vg, 61, 48, 28);
     },
     [](QPainterPath& p) {
         p.addEllipse(QPointF(35, 48), 28, 28);
         p.addEllipse(QPointF(61, 48), 28, 28);
         // The centres are 26 apart with radii of 28, so the circles overlap; the winding rule
         // keeps the shared part filled.
         p.setFillRule(Qt::WindingFill);
     }},
    // Separate shapes far apart, each covered on its own.
    {"row-of-dots",
     [](NVGcontext* vg) {
         // Neighbours are 15 across and 10 down from each other, about 18 between centres, so dots
         // 10 wide do not touch.
         for (int i = 0; i < 6; ++i)
             nvgCircle(vg, 10.5f + 15.0f * float(i), 20.0f + 10.0f * float(i), 5.0f);
     },
     [](QPainterPath& p) {
         for (int i = 0; i < 6; ++i)
             p.addEllipse(QPointF(10.5 + 15.0 * i, 20.0 + 10.0 * i), 5.0, 5.0);
         p.setFillRule(Qt::WindingFill);
     }},
};

class FillShapes : public testing::TestWithParam<Shape> {};

// GoogleTest finds this through the namespace of Shape, so it must stay beside the type. Failures
// then print the name and not the raw bytes.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

} // namespace

TEST_P(FillShapes, MatchesRasterPainter)
{
    const Shape& shape = GetParam();
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    // Paired by index with qcolors. The translucent colour would show up pixels that were painted
    // twice, for instance along inner edges, which the opaque one hides.
    const NVGcolor colors[] = {nvgRGBA(200, 60, 30, 255), nvgRGBA(20, 90, 220, 140)};
    const QColor qcolors[] = {QColor(200, 60, 30, 255), QColor(20, 90, 220, 140)};
    for (int i = 0; i < 2; ++i) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            nvgBeginPath(vg);
            shape.path(vg);
            nvgFillColor(vg, colors[i]);
            nvgFill(vg);
        });
        const QImage ref = reference(kSize, kSize, [&](QPainter& p) {
            QPainterPath path;
            shape.qt(path);
            p.fillPath(path, qcolors[i]);
        });
        expectSame(std::string("fill-") + shape.name + (i ? "-translucent" : ""), ours, ref);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FillShapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) {
                             // Turns a name such as "pie-arc" into "pie_arc", as hyphens are not
                             // allowed in test names.
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Points of a view twice as dense as its pixels: the same picture at twice the size.
TEST(Fill, PixelRatioScalesTheDrawing)
{
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    const QImage ours = canvas.draw(
        [](NVGcontext* vg) {
            nvgBeginPath(vg);
            // In pixels the box runs from (12, 16) to (80, 76) with a corner radius of 14, the
            // same as Qt draws after scale(2, 2).
            nvgRoundedRect(vg, 6, 8, 34, 30, 7);
            nvgFillColor(vg, nvgRGBA(60, 160, 90, 255));
            nvgFill(vg);
        },
        2.0f);
    const QImage ref = reference(kSize, kSize, [](QPainter& p) {
        p.scale(2, 2);
        QPainterPath path;
        path.addRoundedRect(6, 8, 34, 30, 7, 7);
        p.fillPath(path, QColor(60, 160, 90));
    });
    expectSame("fill-pixel-ratio-2", ours, ref);
}

TEST(Images, UnreadableImagesAreRefused)
{
    Canvas canvas(8, 8);
    TVK_REQUIRE_GL(canvas);
    NVGcontext* vg = canvas.context();
    // Only the first four bytes resemble a PNG; the remaining 28 are zero. A handle of 0 stands
    // for failure in the calls below.
    unsigned char junk[32] = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(nvgCreateImageMem(vg, 0, junk, sizeof junk), 0);
    EXPECT_EQ(nvgCreateImage(vg, "/nonexistent/picture.png", 0), 0);
    // An image without width is refused even though no pixel data was passed that could be read.
    EXPECT_EQ(nvgCreateImageRGBA(vg, 0, 4, 0, nullptr), 0);
    // Starting from -1 shows that the call itself writes the zeros for an unknown handle.
    int w = -1, h = -1;
    nvgImageSize(vg, 12345, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    nvgDeleteImage(vg, 12345); // unknown handles are ignored
}
