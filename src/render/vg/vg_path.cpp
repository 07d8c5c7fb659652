// Paths: recording, flattening, and tessellation of fills and strokes into triangles with
// an anti-aliasing fringe, gathered into the frame's draw calls.

#include "render/vg/vg_internal.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace tvk::vg;

namespace {

constexpr float kKappa = 0.5522847493f; // control distance of a quarter circle as a cubic
constexpr size_t kMaxGroupedShapes = 256;

float cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// ---------------------------------------------------------------------------------------
// Recording

void addCommand(NVGcontext* ctx, Command kind, std::initializer_list<float> userPoints, int winding = 0)
{
    PathCommand c{kind, {}, winding};
    const float* t = ctx->state().xform;
    int i = 0;
    for (auto it = userPoints.begin(); it != userPoints.end(); it += 2, i += 2) {
        nvgTransformPoint(&c.p[i], &c.p[i + 1], t, it[0], it[1]);
        ctx->commandX = it[0];
        ctx->commandY = it[1];
    }
    ctx->commands.push_back(c);
}

// ---------------------------------------------------------------------------------------
// Flattening

void addPoint(NVGcontext* ctx, float x, float y)
{
    if (ctx->paths.empty()) return;
    SubPath& path = ctx->paths.back();
    if (path.count > 0) {
        const FlatPoint& last = ctx->points.back();
        if (std::abs(last.x - x) < ctx->distTol && std::abs(last.y - y) < ctx->distTol) return;
    }
    ctx->points.push_back({x, y, 0, 0, 0});
    ++path.count;
}

void flattenBezier(NVGcontext* ctx, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                   float y4, int depth)
{
    // Flat enough when both control points lie close to the chord.
    const float dx = x4 - x1, dy = y4 - y1;
    const float d2 = std::abs((x2 - x4) * dy - (y2 - y4) * dx);
    const float d3 = std::abs((x3 - x4) * dy - (y3 - y4) * dx);
    if (depth >= 10 || (d2 + d3) * (d2 + d3) < ctx->tessTol * ctx->tessTol * (dx * dx + dy * dy) ||
        (dx * dx + dy * dy < 1e-12f && d2 + d3 < ctx->tessTol)) {
        addPoint(ctx, x4, y4);
        return;
    }
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float xm = (x123 + x234) * 0.5f, ym = (y123 + y234) * 0.5f;
    flattenBezier(ctx, x1, y1, x12, y12, x123, y123, xm, ym, depth + 1);
    flattenBezier(ctx, xm, ym, x234, y234, x34, y34, x4, y4, depth + 1);
}

float signedArea(const FlatPoint* p, int n)
{
    float area = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
        area += p[j].x * p[i].y - p[i].x * p[j].y;
    return area * 0.5f;
}

void flattenPaths(NVGcontext* ctx)
{
    ctx->points.clear();
    ctx->paths.clear();
    for (const PathCommand& c : ctx->commands) {
        switch (c.kind) {
        case Command::MoveTo:
            ctx->paths.push_back({int(ctx->points.size()), 0, false, NVG_SOLID});
            addPoint(ctx, c.p[0], c.p[1]);
            break;
        case Command::LineTo:
            if (ctx->paths.empty()) ctx->paths.push_back({int(ctx->points.size()), 0, false, NVG_SOLID});
            addPoint(ctx, c.p[0], c.p[1]);
            break;
        case Command::BezierTo:
            if (ctx->paths.empty() || ctx->paths.back().count == 0) {
                if (ctx->paths.empty()) ctx->paths.push_back({int(ctx->points.size()), 0, false, NVG_SOLID});
                addPoint(ctx, c.p[0], c.p[1]);
            }
            {
                const FlatPoint& last = ctx->points.back();
                flattenBezier(ctx, last.x, last.y, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], 0);
            }
            break;
        case Command::Close:
            if (!ctx->paths.empty()) ctx->paths.back().closed = true;
            break;
        case Command::Winding:
            if (!ctx->paths.empty()) ctx->paths.back().winding = c.winding;
            break;
        }
    }
    for (SubPath& path : ctx->paths) {
        FlatPoint* p = &ctx->points[path.first];
        // A last point on the first closes the path.
        if (path.count > 1 && std::abs(p[0].x - p[path.count - 1].x) < ctx->distTol &&
            std::abs(p[0].y - p[path.count - 1].y) < ctx->distTol) {
            --path.count;
            path.closed = true;
        }
        for (int i = 0; i < path.count; ++i) {
            FlatPoint& a = p[i];
            const FlatPoint& b = p[(i + 1) % path.count];
            a.dx = b.x - a.x;
            a.dy = b.y - a.y;
            a.len = std::hypot(a.dx, a.dy);
            if (a.len > 1e-6f) {
                a.dx /= a.len;
                a.dy /= a.len;
            }
        }
    }
}

// Solid sub-paths run one way and holes the other, so that the left-hand normal (dy, -dx)
// of every edge points into the filled area.
void orientForFill(NVGcontext* ctx)
{
    for (SubPath& path : ctx->paths) {
        if (path.count < 3) continue;
        FlatPoint* p = &ctx->points[path.first];
        const float area = signedArea(p, path.count);
        if ((path.winding == NVG_SOLID && area > 0) || (path.winding == NVG_HOLE && area < 0)) {
            std::reverse(p, p + path.count);
            for (int i = 0; i < path.count; ++i) {
                FlatPoint& a = p[i];
                const FlatPoint& b = p[(i + 1) % path.count];
                a.dx = b.x - a.x;
                a.dy = b.y - a.y;
                a.len = std::hypot(a.dx, a.dy);
                if (a.len > 1e-6f) {
                    a.dx /= a.len;
                    a.dy /= a.len;
                }
            }
        }
    }
}

// Convex: every turn goes the same way and the turns add up to one revolution (a
// pentagram turns one way too, twice round).
bool isConvex(const FlatPoint* p, int n)
{
    if (n < 3) return false;
    float turning = 0;
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const FlatPoint& a = p[(i + n - 1) % n];
        const FlatPoint& b = p[i];
        const float c = cross(a.dx, a.dy, b.dx, b.dy);
        const float d = a.dx * b.dx + a.dy * b.dy;
        if (std::abs(c) > 1e-6f) {
            const int s = c > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        turning += std::atan2(c, d);
    }
    return std::abs(std::abs(turning) - 2 * kPi) < 0.1f;
}

Box boundsOf(const NVGcontext* ctx, float grow)
{
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const SubPath& path : ctx->paths)
        for (int i = 0; i < path.count; ++i) {
            const FlatPoint& p = ctx->points[path.first + i];
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
    b.x0 -= grow;
    b.y0 -= grow;
    b.x1 += grow;
    b.y1 += grow;
    return b;
}

// ---------------------------------------------------------------------------------------
// Vertices and calls

Vertex vtx(float x, float y, float u, float m, float v = 1.0f) { return {x, y, u, v, m, 0, 0, 0}; }

void triangle(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

void quad(std::vector<Vertex>& out, const Vertex& a0, const Vertex& b0, const Vertex& a1, const Vertex& b1)
{
    triangle(out, a0, b0, b1);
    triangle(out, a0, b1, a1);
}

// Colours (and linear gradient positions) of the vertices for paints drawn per vertex.
void paintVertices(const NVGpaint& paint, float alpha, Vertex* v, size_t n)
{
    uint32_t inner, outer;
    vertexColors(paint, alpha, inner, outer);
    const bool linear = PaintKind(paint.kind) == PaintKind::Linear;
    float inv[6];
    if (linear) nvgTransformInverse(inv, paint.xform);
    for (size_t i = 0; i < n; ++i) {
        v[i].inner = inner;
        v[i].outer = outer;
        v[i].g = linear ? linearGradientAt(inv, v[i].x, v[i].y) : 0.0f;
    }
}

bool vertexPaint(const NVGpaint& paint)
{
    return PaintKind(paint.kind) == PaintKind::Solid || PaintKind(paint.kind) == PaintKind::Linear;
}

struct Scratch {
    std::vector<Vertex> main, fringe, cover;
    void clear()
    {
        main.clear();
        fringe.clear();
        cover.clear();
    }
};

void appendAll(std::vector<Vertex>& dst, const std::vector<Vertex>& src)
{
    dst.insert(dst.end(), src.begin(), src.end());
}

// Sends a tessellated shape to the frame: batched with the previous call when paint and
// blending agree (and, for stencil calls, when the shapes do not overlap).
void submit(NVGcontext* ctx, Call::Kind kind, const NVGpaint& paint, float alpha, Scratch& s, const Box& box,
            Call::Coverage coverage = Call::Coverage::edges)
{
    const State& st = ctx->state();
    for (auto* list : {&s.main, &s.fringe, &s.cover})
        paintVertices(paint, alpha, list->data(), list->size());
    const ShaderPaint sp = shaderPaintFor(ctx, paint, st.scissor, alpha);
    const Blend blend = blendFor(st.composite);

    Call* last = ctx->frame.last();
    // Edges and glyphs share a program; discs have their own.
    const bool discs = coverage == Call::Coverage::discs;
    bool join = last && last->kind == kind && last->paint == sp && last->blend == blend &&
                (last->coverage == Call::Coverage::discs) == discs;
    if (join && kind != Call::Triangles) {
        join = last->boxes.size() < kMaxGroupedShapes &&
               std::none_of(last->boxes.begin(), last->boxes.end(), [&](const Box& b) { return b.overlaps(box); });
    }
    Frame& frame = ctx->frame;
    Call& call = join ? *last : frame.append(kind, sp, blend);
    if (coverage != Call::Coverage::edges) call.coverage = coverage;
    for (auto [to, list, from] : {std::tuple{&call.main, &frame.main, &s.main},
                                  std::tuple{&call.fringe, &frame.fringe, &s.fringe},
                                  std::tuple{&call.cover, &frame.cover, &s.cover}}) {
        appendAll(*list, *from);
        to->count += int(from->size());
    }
    if (kind != Call::Triangles) call.boxes.push_back(box);
}

// ---------------------------------------------------------------------------------------
// Fills

// Offsets of a closed ring: for each point, where the point moves when the edges beside
// it move by `d` along their normals (into the fill for d > 0). Sharp corners get two
// points (a bevel) on the outward side.
struct RingPoint {
    float ix, iy;         // moved inwards by half the fringe
    float ox0, oy0;       // moved outwards, along the incoming edge's normal
    float ox1, oy1;       // moved outwards, along the outgoing edge's normal (same as ox0 when mitred)
};

void ringOffsets(const FlatPoint* p, int n, float half, std::vector<RingPoint>& out)
{
    out.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const FlatPoint& prev = p[(i + n - 1) % n];
        const FlatPoint& cur = p[i];
        const float n0x = prev.dy, n0y = -prev.dx, n1x = cur.dy, n1y = -cur.dx;
        float dmx = (n0x + n1x) * 0.5f, dmy = (n0y + n1y) * 0.5f;
        const float dmr2 = dmx * dmx + dmy * dmy;
        RingPoint& r = out[size_t(i)];
        // The inward point may not go further than half the shorter edge.
        const float room = std::max(half, 0.5f * std::min(prev.len, cur.len));
        float scale = dmr2 > 1e-6f ? 1.0f / dmr2 : 1e6f;
        scale = std::min(scale, (room / half) * (room / half));
        r.ix = cur.x + dmx * scale * half;
        r.iy = cur.y + dmy * scale * half;
        if (dmr2 > 0.25f) { // corners up to 120 degrees of turn are mitred
            const float s = half / dmr2;
            r.ox0 = r.ox1 = cur.x - dmx * s;
            r.oy0 = r.oy1 = cur.y - dmy * s;
        } else {
            r.ox0 = cur.x - n0x * half;
            r.oy0 = cur.y - n0y * half;
            r.ox1 = cur.x - n1x * half;
            r.oy1 = cur.y - n1y * half;
        }
    }
}

void fringeRing(const std::vector<RingPoint>& ring, std::vector<Vertex>& out)
{
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const RingPoint& a = ring[i];
        const RingPoint& b = ring[(i + 1) % n];
        const Vertex ai = vtx(a.ix, a.iy, 0.5f, 1), ao = vtx(a.ox1, a.oy1, 0.0f, 1);
        const Vertex bi = vtx(b.ix, b.iy, 0.5f, 1), bo = vtx(b.ox0, b.oy0, 0.0f, 1);
        quad(out, ai, ao, bi, bo);
        if (a.ox0 != a.ox1 || a.oy0 != a.oy1) // the bevel of a sharp corner
            triangle(out, ai, vtx(a.ox0, a.oy0, 0.0f, 1), ao);
    }
}

void fan(const FlatPoint* p, const std::vector<RingPoint>* ring, int n, std::vector<Vertex>& out)
{
    auto at = [&](int i) {
        return ring ? vtx((*ring)[size_t(i)].ix, (*ring)[size_t(i)].iy, 0.5f, 1) : vtx(p[i].x, p[i].y, 0.5f, 1);
    };
    for (int i = 2; i < n; ++i)
        triangle(out, at(0), at(i - 1), at(i));
}

// ---------------------------------------------------------------------------------------
// Strokes

struct StrokeStyle {
    float hw;     // half the visible width
    float w;      // half the drawn width (with the fringe)
    float m;      // coverage multiplier: w in fringes
    float fringe; // 0 without anti-aliasing
    int join, cap;
    float miterLimit;
    float tol;
};

int arcSegments(float radius, float angle, float tol)
{
    const float da = std::acos(std::max(-1.0f, std::min(1.0f, radius / (radius + tol)))) * 2.0f;
    return std::max(2, std::min(64, int(std::ceil(angle / std::max(da, 1e-3f)))));
}

// A fan around (cx, cy) from direction a0 through `sweep` radians at radius r.
void roundFan(std::vector<Vertex>& out, float cx, float cy, float a0, float sweep, const StrokeStyle& st, float uEdge)
{
    const int n = arcSegments(st.w, std::abs(sweep), st.tol);
    const Vertex c = vtx(cx, cy, 0.5f, st.m);
    float px = cx + std::cos(a0) * st.w, py = cy + std::sin(a0) * st.w;
    for (int i = 1; i <= n; ++i) {
        const float a = a0 + sweep * float(i) / float(n);
        const float x = cx + std::cos(a) * st.w, y = cy + std::sin(a) * st.w;
        triangle(out, c, vtx(px, py, uEdge, st.m), vtx(x, y, uEdge, st.m));
        px = x;
        py = y;
    }
}

void strokeJoin(std::vector<Vertex>& out, const FlatPoint& prev, const FlatPoint& cur, const StrokeStyle& st)
{
    const float c = cross(prev.dx, prev.dy, cur.dx, cur.dy);
    const float d = prev.dx * cur.dx + prev.dy * cur.dy;
    if (std::abs(c) < 1e-6f && d > 0) return; // straight on
    const float sgn = c < 0 ? -1.0f : 1.0f;   // the outer side, along the normals (dy, -dx)
    const float uOut = sgn > 0 ? 0.0f : 1.0f;
    const float n0x = sgn * prev.dy, n0y = -sgn * prev.dx;
    const float n1x = sgn * cur.dy, n1y = -sgn * cur.dx;
    const float px = cur.x, py = cur.y;
    const Vertex centre = vtx(px, py, 0.5f, st.m);

    if (st.join == NVG_ROUND) {
        const float a0 = std::atan2(n0y, n0x);
        float sweep = std::atan2(n1y, n1x) - a0;
        while (sweep > kPi) sweep -= 2 * kPi;
        while (sweep < -kPi) sweep += 2 * kPi;
        roundFan(out, px, py, a0, sweep, st, uOut);
        return;
    }
    const float dmx = (n0x + n1x) * 0.5f, dmy = (n0y + n1y) * 0.5f;
    const float dmr2 = dmx * dmx + dmy * dmy;
    const Vertex o0 = vtx(px + n0x * st.w, py + n0y * st.w, uOut, st.m);
    const Vertex o1 = vtx(px + n1x * st.w, py + n1y * st.w, uOut, st.m);
    if (st.join == NVG_MITER && dmr2 * st.miterLimit * st.miterLimit >= 1.0f && dmr2 > 1e-6f) {
        const Vertex tip = vtx(px + dmx * st.w / dmr2, py + dmy * st.w / dmr2, uOut, st.m);
        triangle(out, centre, o0, tip);
        triangle(out, centre, tip, o1);
        return;
    }
    // Bevel: the cut edge joins the two outer corners; v ramps across it so it is
    // anti-aliased like the sides.
    const float cosHalf = std::sqrt(std::max(dmr2, 0.0f));
    if (st.fringe <= 0 || cosHalf < 1e-4f) {
        triangle(out, centre, o0, o1);
        return;
    }
    const float reach = st.hw + st.fringe * 0.5f / cosHalf;
    const float vCentre = (st.hw * cosHalf + st.fringe * 0.5f) / st.fringe;
    Vertex cv = vtx(px, py, 0.5f, st.m, vCentre);
    triangle(out, cv, vtx(px + n0x * reach, py + n0y * reach, 0.5f, st.m, 0.0f),
             vtx(px + n1x * reach, py + n1y * reach, 0.5f, st.m, 0.0f));
}

// Where the sides of a stroke meet at each point, as offsets to multiply by the half width:
// mitred joints whose inner corner stays within half of both segments are drawn by ending the
// two segments' quads on the miter line (the miter points lie on both segments' side lines, so
// the edge ramps stay exact and nothing overlaps); other points keep the segment's own normal
// and get a join of their own. A zero offset marks such a point.
void mitredOffsets(const FlatPoint* p, int n, bool closed, const StrokeStyle& st, std::vector<glm::vec2>& out)
{
    out.assign(size_t(n), glm::vec2(0.0f));
    if (st.join != NVG_MITER) return;
    for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const FlatPoint& prev = p[(i + n - 1) % n];
        const FlatPoint& cur = p[i];
        if (prev.len <= 1e-6f || cur.len <= 1e-6f) continue;
        const float c = cross(prev.dx, prev.dy, cur.dx, cur.dy);
        const float d = prev.dx * cur.dx + prev.dy * cur.dy;
        if (d <= 0.0f) continue; // turns of a right angle or more keep their own join
        const float dmx = 0.5f * (prev.dy + cur.dy), dmy = -0.5f * (prev.dx + cur.dx);
        const float dmr2 = dmx * dmx + dmy * dmy;
        if (dmr2 * st.miterLimit * st.miterLimit < 1.0f) continue;
        // The inner corner sits w tan(turn / 2) back along each segment.
        if (st.w * std::abs(c) / (1.0f + d) > 0.5f * std::min(prev.len, cur.len)) continue;
        out[size_t(i)] = glm::vec2(dmx, dmy) / dmr2;
    }
}

// How far an anti-aliased butt end pulls the side quad back from the end point, so that
// the end's own ramp spans a pixel across the true end.
float capPull(const StrokeStyle& st)
{
    if (st.fringe <= 0 || st.cap == NVG_ROUND) return 0.0f;
    return std::max(0.0f, st.fringe * 0.5f - (st.cap == NVG_SQUARE ? st.hw : 0.0f));
}

// The cap at the end point p of an open sub-path; (ox, oy) points out of the stroke.
void strokeCap(std::vector<Vertex>& out, float px, float py, float ox, float oy, const StrokeStyle& st)
{
    const float nx = oy * st.w, ny = -ox * st.w;
    if (st.cap == NVG_ROUND) {
        roundFan(out, px, py, std::atan2(ny, nx), kPi, st, 0.0f);
        return;
    }
    const float edge = st.cap == NVG_SQUARE ? st.hw : 0.0f;
    if (st.fringe <= 0) {
        if (edge > 0) {
            const float ex = px + ox * edge, ey = py + oy * edge;
            quad(out, vtx(px + nx, py + ny, 0, st.m), vtx(px - nx, py - ny, 1, st.m), vtx(ex + nx, ey + ny, 0, st.m),
                 vtx(ex - nx, ey - ny, 1, st.m));
        }
        return;
    }
    // v falls from 1 half a pixel inside the end edge to 0 half a pixel outside it.
    const float pull = capPull(st), far = edge + st.fringe * 0.5f;
    const float sx = px - ox * pull, sy = py - oy * pull, ex = px + ox * far, ey = py + oy * far;
    const float vStart = (far + pull) / st.fringe;
    quad(out, vtx(sx + nx, sy + ny, 0, st.m, vStart), vtx(sx - nx, sy - ny, 1, st.m, vStart),
         vtx(ex + nx, ey + ny, 0, st.m, 0.0f), vtx(ex - nx, ey - ny, 1, st.m, 0.0f));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Path building

void nvgBeginPath(NVGcontext* ctx)
{
    ctx->commands.clear();
    ctx->discs.clear();
    ctx->commandX = ctx->commandY = 0;
}

void nvgMoveTo(NVGcontext* ctx, float x, float y) { addCommand(ctx, Command::MoveTo, {x, y}); }

void nvgLineTo(NVGcontext* ctx, float x, float y) { addCommand(ctx, Command::LineTo, {x, y}); }

void nvgBezierTo(NVGcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    addCommand(ctx, Command::BezierTo, {c1x, c1y, c2x, c2y, x, y});
}

void nvgQuadTo(NVGcontext* ctx, float cx, float cy, float x, float y)
{
    const float x0 = ctx->commandX, y0 = ctx->commandY;
    addCommand(ctx, Command::BezierTo,
               {x0 + 2.0f / 3.0f * (cx - x0), y0 + 2.0f / 3.0f * (cy - y0), x + 2.0f / 3.0f * (cx - x),
                y + 2.0f / 3.0f * (cy - y), x, y});
}

void nvgClosePath(NVGcontext* ctx) { addCommand(ctx, Command::Close, {}); }

void nvgPathWinding(NVGcontext* ctx, int dir) { addCommand(ctx, Command::Winding, {}, dir); }

void nvgArc(NVGcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir)
{
    float sweep = a1 - a0;
    if (dir == NVG_CW) {
        if (std::abs(sweep) >= 2 * kPi) sweep = 2 * kPi;
        else
            while (sweep < 0) sweep += 2 * kPi;
    } else {
        if (std::abs(sweep) >= 2 * kPi) sweep = -2 * kPi;
        else
            while (sweep > 0) sweep -= 2 * kPi;
    }
    // Cubic pieces of at most a quarter turn.
    const int pieces = std::max(1, std::min(5, int(std::ceil(std::abs(sweep) / (kPi * 0.5f) - 1e-4f))));
    const float step = sweep / float(pieces);
    const float k = 4.0f / 3.0f * std::tan(step / 4.0f) * r;
    float x = cx + std::cos(a0) * r, y = cy + std::sin(a0) * r;
    float tx = -std::sin(a0) * k, ty = std::cos(a0) * k;
    if (ctx->commands.empty()) nvgMoveTo(ctx, x, y);
    else nvgLineTo(ctx, x, y);
    for (int i = 1; i <= pieces; ++i) {
        const float a = a0 + step * float(i);
        const float nx = cx + std::cos(a) * r, ny = cy + std::sin(a) * r;
        const float ntx = -std::sin(a) * k, nty = std::cos(a) * k;
        nvgBezierTo(ctx, x + tx, y + ty, nx - ntx, ny - nty, nx, ny);
        x = nx;
        y = ny;
        tx = ntx;
        ty = nty;
    }
}

void nvgArcTo(NVGcontext* ctx, float x1, float y1, float x2, float y2, float radius)
{
    if (ctx->commands.empty()) return;
    const float x0 = ctx->commandX, y0 = ctx->commandY;
    // Degenerate corners become a straight line to the corner.
    float d0x = x0 - x1, d0y = y0 - y1, d1x = x2 - x1, d1y = y2 - y1;
    const float l0 = std::hypot(d0x, d0y), l1 = std::hypot(d1x, d1y);
    if (l0 < 1e-4f || l1 < 1e-4f || radius < 1e-4f) {
        nvgLineTo(ctx, x1, y1);
        return;
    }
    d0x /= l0;
    d0y /= l0;
    d1x /= l1;
    d1y /= l1;
    // The circle touching both legs: tangent points `dist` from the corner along each leg,
    // centre along the bisector.
    const float angle = std::acos(std::max(-1.0f, std::min(1.0f, d0x * d1x + d0y * d1y)));
    const float dist = radius / std::tan(angle * 0.5f);
    if (angle < 1e-4f || angle > kPi - 1e-4f || dist > 10000.0f) {
        nvgLineTo(ctx, x1, y1);
        return;
    }
    float bx = d0x + d1x, by = d0y + d1y;
    const float bl = std::hypot(bx, by);
    bx /= bl;
    by /= bl;
    const float centre = radius / std::sin(angle * 0.5f);
    const float cx = x1 + bx * centre, cy = y1 + by * centre;
    const float a0 = std::atan2(y1 + d0y * dist - cy, x1 + d0x * dist - cx);
    const float a1 = std::atan2(y1 + d1y * dist - cy, x1 + d1x * dist - cx);
    float sweep = a1 - a0;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    nvgArc(ctx, cx, cy, radius, a0, a1, sweep > 0 ? NVG_CW : NVG_CCW);
}

void nvgRect(NVGcontext* ctx, float x, float y, float w, float h)
{
    nvgMoveTo(ctx, x, y);
    nvgLineTo(ctx, x, y + h);
    nvgLineTo(ctx, x + w, y + h);
    nvgLineTo(ctx, x + w, y);
    nvgClosePath(ctx);
}

void nvgRoundedRect(NVGcontext* ctx, float x, float y, float w, float h, float r)
{
    nvgRoundedRectVarying(ctx, x, y, w, h, r, r, r, r);
}

void nvgRoundedRectVarying(NVGcontext* ctx, float x, float y, float w, float h, float rtl, float rtr,
                           float rbr, float rbl)
{
    if (rtl < 0.1f && rtr < 0.1f && rbr < 0.1f && rbl < 0.1f) {
        nvgRect(ctx, x, y, w, h);
        return;
    }
    const float half = std::min(std::abs(w), std::abs(h)) * 0.5f;
    const float sx = w < 0 ? -1.0f : 1.0f, sy = h < 0 ? -1.0f : 1.0f;
    const float tl = std::min(rtl, half), tr = std::min(rtr, half), br = std::min(rbr, half), bl = std::min(rbl, half);
    const float k = 1.0f - kKappa;
    nvgMoveTo(ctx, x, y + tl * sy);
    nvgLineTo(ctx, x, y + h - bl * sy);
    nvgBezierTo(ctx, x, y + h - bl * sy * k, x + bl * sx * k, y + h, x + bl * sx, y + h);
    nvgLineTo(ctx, x + w - br * sx, y + h);
    nvgBezierTo(ctx, x + w - br * sx * k, y + h, x + w, y + h - br * sy * k, x + w, y + h - br * sy);
    nvgLineTo(ctx, x + w, y + tr * sy);
    nvgBezierTo(ctx, x + w, y + tr * sy * k, x + w - tr * sx * k, y, x + w - tr * sx, y);
    nvgLineTo(ctx, x + tl * sx, y);
    nvgBezierTo(ctx, x + tl * sx * k, y, x, y + tl * sy * k, x, y + tl * sy);
    nvgClosePath(ctx);
}

void nvgEllipse(NVGcontext* ctx, float cx, float cy, float rx, float ry)
{
    const float kx = rx * kKappa, ky = ry * kKappa;
    nvgMoveTo(ctx, cx - rx, cy);
    nvgBezierTo(ctx, cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry);
    nvgBezierTo(ctx, cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy);
    nvgBezierTo(ctx, cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry);
    nvgBezierTo(ctx, cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy);
    nvgClosePath(ctx);
}

void nvgCircle(NVGcontext* ctx, float cx, float cy, float r)
{
    const size_t first = ctx->commands.size();
    nvgEllipse(ctx, cx, cy, r, r);
    // Turned, moved, mirrored and scaled alike in both directions, it is still a circle.
    const float* t = ctx->state().xform;
    const bool round = (std::abs(t[0] - t[3]) < 1e-6f && std::abs(t[1] + t[2]) < 1e-6f) ||
                       (std::abs(t[0] + t[3]) < 1e-6f && std::abs(t[1] - t[2]) < 1e-6f);
    if (!round || !(r > 0.0f)) return;
    Disc disc{0, 0, r * std::sqrt(std::abs(t[0] * t[3] - t[1] * t[2])), first};
    nvgTransformPoint(&disc.x, &disc.y, t, cx, cy);
    ctx->discs.push_back(disc);
}

// ---------------------------------------------------------------------------------------
// Fill and stroke

namespace {

// A path of whole circles, each drawn as one triangle round it whose fragments measure their
// distance from its centre: a dot of a few pixels costs one triangle where its polygon with a
// fringe and a stencil cover costs thirty. Overlapping discs would paint their common pixels
// twice, so several are drawn this way only in an opaque paint. False when the path is
// anything else.
bool fillDiscs(NVGcontext* ctx)
{
    const State& st = ctx->state();
    const std::vector<Disc>& discs = ctx->discs;
    constexpr size_t kCommandsPerCircle = 6; // a move, four curves and a close
    if (discs.empty() || ctx->commands.size() != discs.size() * kCommandsPerCircle) return false;
    for (size_t i = 0; i < discs.size(); ++i)
        if (discs[i].firstCommand != i * kCommandsPerCircle || discs[i].r < ctx->fringeWidth) return false;
    const NVGpaint& paint = st.fill;
    const bool opaque = paint.innerColor.a * st.alpha >= 1.0f && paint.outerColor.a * st.alpha >= 1.0f;
    if (!(ctx->flags & NVG_ANTIALIAS) || !st.shapeAntiAlias || PaintKind(paint.kind) != PaintKind::Solid ||
        (discs.size() > 1 && !opaque))
        return false;

    static thread_local Scratch s;
    s.clear();
    const float fringe = ctx->fringeWidth;
    Box box{1e30f, 1e30f, -1e30f, -1e30f};
    // The triangle's sides touch the circle where the rim's ramp ends, half a fringe outside the
    // radius (a triangle, not a square: a software rasterizer takes two triangles making an
    // upright square for a rectangle and draws it on a slower path).
    constexpr float kCorners[3][2] = {{0.0f, -2.0f}, {1.7320508f, 1.0f}, {-1.7320508f, 1.0f}};
    for (const Disc& d : discs) {
        const float reach = d.r + 0.5f * fringe, offset = reach / fringe;
        for (const auto& c : kCorners)
            s.main.push_back(vtx(d.x + c[0] * reach, d.y + c[1] * reach, c[0] * offset, d.r / fringe, c[1] * offset));
        box = {std::min(box.x0, d.x - reach), std::min(box.y0, d.y - reach), std::max(box.x1, d.x + reach),
               std::max(box.y1, d.y + reach)};
    }
    submit(ctx, Call::Triangles, paint, st.alpha, s, box, Call::Coverage::discs);
    return true;
}

} // namespace

void nvgFill(NVGcontext* ctx)
{
    if (!ctx->inFrame || fillDiscs(ctx)) return;
    const State& st = ctx->state();
    flattenPaths(ctx);
    orientForFill(ctx);
    const bool aa = (ctx->flags & NVG_ANTIALIAS) && st.shapeAntiAlias;
    const float half = ctx->fringeWidth * 0.5f;

    static thread_local Scratch s;
    static thread_local std::vector<RingPoint> ring;
    s.clear();
    int filled = 0;
    for (const SubPath& path : ctx->paths)
        filled += path.count >= 3;
    if (filled == 0) return;

    const SubPath* only = nullptr;
    for (const SubPath& path : ctx->paths)
        if (path.count >= 3) only = only ? nullptr : &path;
    const bool convex = filled == 1 && only && isConvex(&ctx->points[only->first], only->count);

    // One cover per sub-path over the box of what it marks in the stencil (its fan and its
    // fringe), not one over the whole path: many small shapes (dots along a row) leave most of
    // the path's box untouched. A cover meeting a pixel another one painted finds its count
    // cleared, so each pixel is painted once.
    for (const SubPath& path : ctx->paths) {
        if (path.count < 3) continue;
        const FlatPoint* p = &ctx->points[path.first];
        const size_t mainFrom = s.main.size(), fringeFrom = s.fringe.size();
        if (aa) {
            ringOffsets(p, path.count, half, ring);
            fan(p, &ring, path.count, s.main);
            fringeRing(ring, s.fringe);
        } else {
            fan(p, nullptr, path.count, s.main);
        }
        if (convex) continue;
        Box own{1e30f, 1e30f, -1e30f, -1e30f};
        auto grow = [&own](const std::vector<Vertex>& list, size_t from) {
            for (size_t i = from; i < list.size(); ++i)
                own = {std::min(own.x0, list[i].x), std::min(own.y0, list[i].y), std::max(own.x1, list[i].x),
                       std::max(own.y1, list[i].y)};
        };
        grow(s.main, mainFrom);
        grow(s.fringe, fringeFrom);
        quad(s.cover, vtx(own.x0, own.y0, 0.5f, 1), vtx(own.x0, own.y1, 0.5f, 1), vtx(own.x1, own.y0, 0.5f, 1),
             vtx(own.x1, own.y1, 0.5f, 1));
    }
    const Box box = boundsOf(ctx, aa ? ctx->fringeWidth : 0.0f);
    if (convex) {
        appendAll(s.main, s.fringe);
        s.fringe.clear();
        submit(ctx, Call::Triangles, st.fill, st.alpha, s, box);
        return;
    }
    submit(ctx, Call::Fill, st.fill, st.alpha, s, box);
}

void nvgStroke(NVGcontext* ctx)
{
    if (!ctx->inFrame) return;
    const State& st = ctx->state();
    const float* t = st.xform;
    const float scale = std::sqrt(std::abs(t[0] * t[3] - t[1] * t[2]));
    const bool aa = (ctx->flags & NVG_ANTIALIAS) && st.shapeAntiAlias;
    float hw = std::max(0.0f, st.strokeWidth * scale * 0.5f);
    float alpha = st.alpha;
    if (hw <= 0.0f) return;
    if (aa && hw < ctx->fringeWidth * 0.5f) {
        // Thinner than a pixel: a pixel-wide line, fainter.
        alpha *= std::max(0.0f, std::min(1.0f, hw * 2.0f / ctx->fringeWidth));
        hw = ctx->fringeWidth * 0.5f;
    }
    StrokeStyle ss;
    ss.hw = hw;
    ss.fringe = aa ? ctx->fringeWidth : 0.0f;
    ss.w = hw + ss.fringe * 0.5f;
    ss.m = aa ? ss.w / ss.fringe : 1e6f;
    ss.join = st.lineJoin;
    ss.cap = st.lineCap;
    ss.miterLimit = st.miterLimit;
    ss.tol = ctx->tessTol;

    flattenPaths(ctx);
    static thread_local Scratch s;
    static thread_local std::vector<glm::vec2> mitred;
    s.clear();
    for (const SubPath& path : ctx->paths) {
        const FlatPoint* p = &ctx->points[path.first];
        const int n = path.count;
        if (n == 0) continue;
        if (n == 1) { // a dot, for caps that reach past the point
            if (ss.cap == NVG_ROUND) roundFan(s.main, p[0].x, p[0].y, 0, 2 * kPi, ss, 0.0f);
            else if (ss.cap == NVG_SQUARE) {
                strokeCap(s.main, p[0].x, p[0].y, 1, 0, ss);
                strokeCap(s.main, p[0].x, p[0].y, -1, 0, ss);
            }
            continue;
        }
        const bool closed = path.closed && n > 2;
        const int segments = closed ? n : n - 1;
        const float pull = closed ? 0.0f : capPull(ss);
        mitredOffsets(p, n, closed, ss, mitred);
        const auto mitre = [](size_t at) { return mitred[at].x != 0.0f || mitred[at].y != 0.0f; };
        for (int i = 0; i < segments; ++i) {
            const size_t j = size_t((i + 1) % n);
            const FlatPoint& a = p[i];
            const FlatPoint& b = p[j];
            const glm::vec2 normal(a.dy, -a.dx);
            const glm::vec2 na = (mitre(size_t(i)) ? mitred[size_t(i)] : normal) * ss.w;
            const glm::vec2 nb = (mitre(j) ? mitred[j] : normal) * ss.w;
            const float ta = i == 0 ? std::min(pull, a.len * 0.5f) : 0.0f;
            const float tb = i == segments - 1 ? std::min(pull, a.len * 0.5f) : 0.0f;
            const float ax = a.x + a.dx * ta, ay = a.y + a.dy * ta, bx = b.x - a.dx * tb, by = b.y - a.dy * tb;
            quad(s.main, vtx(ax + na.x, ay + na.y, 0, ss.m), vtx(ax - na.x, ay - na.y, 1, ss.m),
                 vtx(bx + nb.x, by + nb.y, 0, ss.m), vtx(bx - nb.x, by - nb.y, 1, ss.m));
        }
        for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
            if (!mitre(size_t(i))) strokeJoin(s.main, p[(i + n - 1) % n], p[i], ss);
        if (!closed) {
            strokeCap(s.main, p[0].x, p[0].y, -p[0].dx, -p[0].dy, ss);
            strokeCap(s.main, p[n - 1].x, p[n - 1].y, p[n - 2].dx, p[n - 2].dy, ss);
        }
    }
    if (s.main.empty()) return;
    const Box box = boundsOf(ctx, ss.w * std::max(1.0f, st.miterLimit) + ss.fringe);
    const NVGpaint& paint = st.stroke;
    const bool opaque = vertexPaint(paint) && paint.innerColor.a * alpha >= 1.0f && paint.outerColor.a * alpha >= 1.0f;
    const bool stencil = (ctx->flags & NVG_STENCIL_STROKES) && !opaque;
    submit(ctx, stencil ? Call::Stroke : Call::Triangles, paint, alpha, s, box);
}

Call& Frame::append(Call::Kind kind, const ShaderPaint& paint, const Blend& blend)
{
    if (callCount == calls.size()) calls.emplace_back();
    Call& c = calls[callCount++];
    c.kind = kind;
    c.paint = paint;
    c.blend = blend;
    c.main = {int(main.size()), 0};
    c.fringe = {int(fringe.size()), 0};
    c.cover = {int(cover.size()), 0};
    c.boxes.clear();
    c.coverage = Call::Coverage::edges;
    return c;
}

namespace tvk::vg {

void appendGlyphQuads(NVGcontext* ctx, const NVGpaint& paint, const std::vector<Vertex>& triangles)
{
    static thread_local Scratch s;
    s.clear();
    s.main = triangles;
    submit(ctx, Call::Triangles, paint, ctx->state().alpha, s, Box{0, 0, 0, 0}, Call::Coverage::glyphs);
}

} // namespace tvk::vg
