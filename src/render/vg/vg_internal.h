#pragma once

// What the drawing calls record between nvgBeginFrame and nvgEndFrame, shared by the
// path tessellator, the text layout and the GL back end.

#include "render/vg/nanovg.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tvk::vg {

constexpr float kPi = 3.14159265358979323846f;

// One vertex of everything drawn. Shapes: coverage is clamp((1 - |2u - 1|) m) * clamp(v),
// which gives a one-pixel ramp across an edge (u) and along a stroke's end (v). Glyphs
// have m < 0 and take their coverage from the glyph atlas at (u, v). Discs: (u, v) is the
// offset from the centre and m the radius, both in fringe widths; the coverage ramps across
// the rim. g is the position along a linear gradient, between inner (g <= 0) and outer
// (g >= 1) colours, which are premultiplied bytes.
struct Vertex {
    float x, y;
    float u, v;
    float m, g;
    uint32_t inner, outer;
};

enum class PaintKind : int { Solid = 0, Linear, Box, Radial, Image };

// A paint the fragment shader evaluates; solid and linear paints live in the vertices.
struct ShaderPaint {
    int kind = 0;        // 0 vertex colours, 1 box gradient, 2 radial gradient, 3 image
    float inverse[6] = {}; // device pixels to paint space
    float extent[2] = {};
    float radius = 0, feather = 0;
    float inner[4] = {}, outer[4] = {}; // premultiplied
    int image = 0;
    float scissorInverse[6] = {};
    float scissorExtent[2] = {1, 1}; // with a zero inverse every pixel is inside
    float scissorScale[2] = {1, 1};
    bool operator==(const ShaderPaint&) const = default;
};

struct Blend {
    unsigned srcRGB, dstRGB, srcAlpha, dstAlpha; // GL enums
    bool operator==(const Blend&) const = default;
};

struct Box {
    float x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

struct VertexRange {
    int first = 0, count = 0;
};

// One or more shapes sharing paint and blending, drawn together.
//  Triangles: `main` drawn as it is.
//  Fill: stencil-then-cover: `main` counts winding into the stencil, `fringe` draws the
//        anti-aliased edge outside the counted area, `cover` paints where the count is set.
//  Stroke: `main` drawn so each pixel is painted once (translucent strokes).
// Fill and Stroke calls gather shapes whose areas (`boxes`) do not overlap.
struct Call {
    enum Kind { Triangles, Fill, Stroke } kind = Triangles;
    ShaderPaint paint;
    Blend blend{};
    // Runs of the frame's lists of the same names.
    VertexRange main, fringe, cover;
    std::vector<Box> boxes;
    // How `main` gets its coverage: edge ramps alone, or some glyphs from the atlas among
    // them, or discs measured from their centres (which share no call with the others), or
    // whole, from a layer's picture.
    enum class Coverage { edges, glyphs, discs, picture } coverage = Coverage::edges;
};

struct Renderer;
class TextEngine;

struct Scissor {
    float xform[6];
    float extent[2]; // negative: no scissor
};

struct State {
    NVGcompositeOperationState composite;
    bool shapeAntiAlias;
    NVGpaint fill;
    NVGpaint stroke;
    float strokeWidth;
    float miterLimit;
    int lineJoin;
    int lineCap;
    float alpha;
    float xform[6];
    Scissor scissor;
    float fontSize;
    float letterSpacing;
    float lineHeight;
    float fontBlur;
    int textAlign;
    int fontId;
};

enum class Command : int { MoveTo, LineTo, BezierTo, Close, Winding };

struct PathCommand {
    Command kind;
    float p[6]; // points already in device pixels
    int winding;
};

// A flattened point of a sub-path: direction and length to the next point.
struct FlatPoint {
    float x, y;
    float dx, dy;
    float len;
};

// A circle recorded by nvgCircle under a transform that keeps it round, in device units,
// with the index of its first path command.
struct Disc {
    float x, y, r;
    size_t firstCommand;
};

struct SubPath {
    int first = 0, count = 0;
    bool closed = false;
    int winding = NVG_SOLID;
};

// Everything one frame records, and the draw calls gathered for nvgEndFrame.
// The calls of a frame and their vertices, kept in three lists that go to the GL buffer one
// after another. Only the last call grows, so each call's runs stay whole.
// Calls [firstCall, compositeCall) of a frame drawn into the picture kept under `key`, and
// the calls from compositeCall on (up to the next layer or the end) that put it on screen.
struct Layer {
    const void* key = nullptr;
    size_t firstCall = 0, compositeCall = 0;
    int x = 0, y = 0, width = 0, height = 0; // framebuffer pixels from the viewport's top left
    uint64_t content = 0;                    // hash of what the calls draw
    bool kept = true;                        // false: drawn again whatever the hash
};

struct Frame {
    std::vector<Call> calls; // entries past callCount keep their buffers for reuse
    size_t callCount = 0;
    // Calls before this index take no more shapes (a layer starts or ends there).
    size_t joinFloor = 0;
    std::vector<Vertex> main, fringe, cover;
    std::vector<Layer> layers;

    Call& append(Call::Kind kind, const ShaderPaint& paint, const Blend& blend);
    Call* last() { return callCount > joinFloor ? &calls[callCount - 1] : nullptr; }
    void clear()
    {
        callCount = 0;
        joinFloor = 0;
        layers.clear();
        main.clear();
        fringe.clear();
        cover.clear();
    }
};

} // namespace tvk::vg

struct NVGcontext {
    int flags = 0;
    std::vector<tvk::vg::State> states;
    std::vector<tvk::vg::PathCommand> commands;
    std::vector<tvk::vg::Disc> discs; // the path's whole circles
    float commandX = 0, commandY = 0; // last point, in user space
    std::vector<tvk::vg::FlatPoint> points;
    std::vector<tvk::vg::SubPath> paths;
    float tessTol = 0.25f, distTol = 0.01f, fringeWidth = 1.0f, devicePxRatio = 1.0f;
    // Glyph pixels per unit: the pixel ratio, but no more than the framebuffer has, since a glyph
    // rasterised larger than it is shown only crowds the atlas.
    float glyphPxRatio = 1.0f;
    float viewWidth = 0, viewHeight = 0;
    bool inFrame = false;
    int layerDepth = 0; // nvgBeginLayer calls not yet ended; only the outermost records
    tvk::vg::Frame frame;
    std::unique_ptr<tvk::vg::Renderer> renderer;
    std::unique_ptr<tvk::vg::TextEngine> text;
    int drawCallCount = 0; // of the last frame, for measurements

    tvk::vg::State& state() { return states.back(); }
    NVGcontext();
    ~NVGcontext();
};

namespace tvk::vg {

// Premultiplied colour bytes, red in the lowest byte.
uint32_t packPremultiplied(const NVGcolor& c);
ShaderPaint shaderPaintFor(NVGcontext* ctx, const NVGpaint& paint, const Scissor& scissor, float alpha);
Blend blendFor(const NVGcompositeOperationState& op);
// Gradient position of a device point under a linear paint (inverse transform given).
inline float linearGradientAt(const float* inverse, float x, float y)
{
    return inverse[0] * x + inverse[2] * y + inverse[4];
}

// Flat colours of a paint for the vertices (solid: both inner; linear: the two ends),
// with global alpha applied.
void vertexColors(const NVGpaint& paint, float alpha, uint32_t& inner, uint32_t& outer);

// Appends the triangles of glyph quads, drawn with the given paint, to the frame, batching
// them with the previous call when they can share it.
void appendGlyphQuads(NVGcontext* ctx, const NVGpaint& paint, const std::vector<Vertex>& triangles);

} // namespace tvk::vg
