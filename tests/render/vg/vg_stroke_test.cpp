/*
 * Strokes a polyline with the vector renderer and with QPainter and compares the two pictures. One
 * test runs over a table of joins, caps and widths on a short zigzag, the other over a densely
 * sampled curve in two widths. Both draw an opaque and a translucent version. The two sides get
 * the same points and the same miter limit, so a difference comes from how the outline is built.
 */
#include "vg_pixels.h"

#include <QPainterPath>

#include <cmath>
#include <string>
#include <vector>

using vgtest::Canvas;
using vgtest::expectSame;
using vgtest::reference;
using vgtest::kSize;

namespace {

// Holds the join and cap twice, as the renderer's constants and as Qt's. Nothing checks that the
// two agree, so a new row has to name the same style in both.
struct StrokeCase {
    const char* name;
    int join, cap;
    Qt::PenJoinStyle qtJoin;
    Qt::PenCapStyle qtCap;
    float width;
    bool closed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StrokeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

// SvgMiterJoin is used because it turns into a bevel past the miter limit, as the renderer's miter
// does; Qt's plain MiterJoin cuts the tip off at the limit instead.
const StrokeCase kCases[] = {
    {"miter-butt", NVG_MITER, NVG_BUTT, Qt::SvgMiterJoin, Qt::FlatCap, 9, false},
    {"round-round", NVG_ROUND, NVG_ROUND, Qt::RoundJoin, Qt::RoundCap, 9, false},
    {"bevel-square", NVG_BEVEL, NVG_SQUARE, Qt::BevelJoin, Qt::SquareCap, 9, false},
    {"miter-closed", NVG_MITER, NVG_BUTT, Qt::SvgMiterJoin, Qt::FlatCap, 6, true},
    {"thin-round", NVG_ROUND, NVG_ROUND, Qt::RoundJoin, Qt::RoundCap, 1.5f, false},
};

// A zigzag with a right angle, a sharp turn past the miter limit and a gentle one.
const float kPoints[][2] = {{12, 80}, {12, 30}, {50, 30}, {26, 62}, {84, 70}, {86, 14}};

class Strokes : public testing::TestWithParam<StrokeCase> {};

} // namespace

TEST_P(Strokes, MatchRasterPainter)
{
    const StrokeCase& c = GetParam();
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    // The translucent colour shows up pixels covered twice: where segments overlap at a join, a
    // second coat would raise the alpha from 128 to about 192.
    const NVGcolor colors[] = {nvgRGBA(30, 120, 40, 255), nvgRGBA(150, 20, 160, 128)};
    const QColor qcolors[] = {QColor(30, 120, 40, 255), QColor(150, 20, 160, 128)};
    for (int i = 0; i < 2; ++i) {
        const QImage ours = canvas.draw([&](NVGcontext* vg) {
            nvgBeginPath(vg);
            nvgMoveTo(vg, kPoints[0][0], kPoints[0][1]);
            // The loop begins with the point already moved to, so the path starts with a
            // zero-length segment; the reference path repeats it too.
            for (const auto& p : kPoints)
                nvgLineTo(vg, p[0], p[1]);
            if (c.closed) nvgClosePath(vg);
            nvgStrokeWidth(vg, c.width);
            nvgLineJoin(vg, c.join);
            nvgLineCap(vg, c.cap);
            nvgMiterLimit(vg, 4);
            nvgStrokeColor(vg, colors[i]);
            nvgStroke(vg);
        });
        const QImage ref = reference(kSize, kSize, [&](QPainter& p) {
            QPainterPath path;
            path.moveTo(kPoints[0][0], kPoints[0][1]);
            for (const auto& pt : kPoints)
                path.lineTo(pt[0], pt[1]);
            if (c.closed) path.closeSubpath();
            QPen pen(qcolors[i], c.width, Qt::SolidLine, c.qtCap, c.qtJoin);
            pen.setMiterLimit(4);
            p.strokePath(path, pen);
        });
        expectSame(std::string("stroke-") + c.name + (i ? "-translucent" : ""), ours, ref);
    }
}

INSTANTIATE_TEST_SUITE_P(JoinsAndCaps, Strokes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StrokeCase>& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "miter-butt" becomes "miter_butt".
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// A curve sampled once a pixel, as the curve editor draws them: the gently turning points are
// mitred into their segments, the cusps keep joins of their own.
TEST(Strokes, FinelySampledCurveMatchesRasterPainter)
{
    std::vector<QPointF> points;
    // Steps of 1 are exact in float, so x reaches 90 and gives 85 points. The sine crosses zero
    // near x = 41.9 and 83.8, and taking its absolute value makes those crossings the cusps.
    for (float x = 6; x <= 90; x += 1.0f)
        points.emplace_back(x, 80.0f - 60.0f * std::abs(std::sin(0.075f * x)));
    Canvas canvas(kSize, kSize);
    TVK_REQUIRE_GL(canvas);
    for (const float width : {2.0f, 5.0f})
        for (const int alpha : {255, 128}) {
            const QImage ours = canvas.draw([&](NVGcontext* vg) {
                nvgBeginPath(vg);
                nvgMoveTo(vg, float(points[0].x()), float(points[0].y()));
                for (const QPointF& p : points)
                    nvgLineTo(vg, float(p.x()), float(p.y()));
                nvgStrokeWidth(vg, width);
                nvgMiterLimit(vg, 4);
                nvgStrokeColor(vg, nvgRGBA(0, 150, 255, uint8_t(alpha)));
                nvgStroke(vg);
            });
            const QImage ref = reference(kSize, kSize, [&](QPainter& p) {
                QPainterPath path;
                path.moveTo(points[0]);
                for (const QPointF& pt : points)
                    path.lineTo(pt);
                // The renderer's side sets no cap or join and so uses its defaults, butt and
                // miter; this pen names the matching Qt styles, since Qt's own defaults are
                // different.
                QPen pen(QColor(0, 150, 255, alpha), width, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
                pen.setMiterLimit(4);
                p.strokePath(path, pen);
            });
            expectSame("stroke-sampled-curve-" + std::to_string(int(width)) + "-" + std::to_string(alpha),
                       ours, ref);
        }
}
