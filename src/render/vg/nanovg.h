#pragma once

// Vector drawing on OpenGL 3.3: paths filled and stroked with anti-aliased edges, paints
// (colour, gradients, image patterns), scissoring, transforms and FreeType text. The calls
// follow the familiar immediate-mode shape: nvgBeginFrame, build paths, nvgFill/nvgStroke,
// nvgEndFrame, with a state stack (nvgSave/nvgRestore) holding paint, transform, scissor
// and text settings. Drawing is recorded during the frame and sent to GL at nvgEndFrame.
//
// Coordinates are in points with the origin at the top left, y down; a point is
// devicePixelRatio pixels. Angles are in radians. Colours are straight (not premultiplied)
// floats in 0..1.
//
// A font size is the height from the font's ascender to its descender. Characters no font
// has are drawn from our own outlines where we have one (symbols the interface uses).

#include <cstddef>

struct NVGcontext;

struct NVGcolor {
    union {
        float rgba[4];
        struct {
            float r, g, b, a;
        };
    };
};

// A paint is a colour ramp or an image placed by a 2x3 transform (a, b, c, d, e, f maps
// (x, y) to (a x + c y + e, b x + d y + f)). Made by the gradient and pattern calls.
struct NVGpaint {
    float xform[6];
    float extent[2];
    float radius;
    float feather;
    NVGcolor innerColor;
    NVGcolor outerColor;
    int image;
    int kind; // which of the paint makers built it (solid, linear, box, radial, image)
};

enum NVGwinding {
    NVG_CCW = 1, // solid shapes
    NVG_CW = 2,  // holes
};

enum NVGsolidity {
    NVG_SOLID = 1, // same as NVG_CCW
    NVG_HOLE = 2,  // same as NVG_CW
};

enum NVGlineCap {
    NVG_BUTT,
    NVG_ROUND,
    NVG_SQUARE,
    NVG_BEVEL,
    NVG_MITER,
};

enum NVGalign {
    // Horizontal: where the x given to the text calls lies on the text.
    NVG_ALIGN_LEFT = 1 << 0,
    NVG_ALIGN_CENTER = 1 << 1,
    NVG_ALIGN_RIGHT = 1 << 2,
    // Vertical: where the y given lies on the line.
    NVG_ALIGN_TOP = 1 << 3,
    NVG_ALIGN_MIDDLE = 1 << 4,
    NVG_ALIGN_BOTTOM = 1 << 5,
    NVG_ALIGN_BASELINE = 1 << 6, // the default
};

enum NVGblendFactor {
    NVG_ZERO = 1 << 0,
    NVG_ONE = 1 << 1,
    NVG_SRC_COLOR = 1 << 2,
    NVG_ONE_MINUS_SRC_COLOR = 1 << 3,
    NVG_DST_COLOR = 1 << 4,
    NVG_ONE_MINUS_DST_COLOR = 1 << 5,
    NVG_SRC_ALPHA = 1 << 6,
    NVG_ONE_MINUS_SRC_ALPHA = 1 << 7,
    NVG_DST_ALPHA = 1 << 8,
    NVG_ONE_MINUS_DST_ALPHA = 1 << 9,
    NVG_SRC_ALPHA_SATURATE = 1 << 10,
};

enum NVGcompositeOperation {
    NVG_SOURCE_OVER,
    NVG_SOURCE_IN,
    NVG_SOURCE_OUT,
    NVG_ATOP,
    NVG_DESTINATION_OVER,
    NVG_DESTINATION_IN,
    NVG_DESTINATION_OUT,
    NVG_DESTINATION_ATOP,
    NVG_LIGHTER,
    NVG_COPY,
    NVG_XOR,
};

struct NVGcompositeOperationState {
    int srcRGB;
    int dstRGB;
    int srcAlpha;
    int dstAlpha;
};

struct NVGglyphPosition {
    const char* str; // where the glyph's character starts in the string
    float x;         // the glyph's pen position
    float minx, maxx; // the glyph's extent, for hit testing
};

struct NVGtextRow {
    const char* start; // first character of the row
    const char* end;   // one past the last character of the row
    const char* next;  // where the next row starts
    float width;       // advance of the row
    float minx, maxx;  // extent of the row's glyphs
};

enum NVGimageFlags {
    NVG_IMAGE_GENERATE_MIPMAPS = 1 << 0,
    NVG_IMAGE_REPEATX = 1 << 1,
    NVG_IMAGE_REPEATY = 1 << 2,
    NVG_IMAGE_FLIPY = 1 << 3,         // drawn upside down (for bottom-up rows)
    NVG_IMAGE_PREMULTIPLIED = 1 << 4, // pixels are already premultiplied by alpha
    NVG_IMAGE_NEAREST = 1 << 5,       // no filtering
    NVG_IMAGE_NODELETE = 1 << 16,     // a wrapped GL texture the context does not delete
};

// Flags of nvgCreateGL3.
enum NVGcreateFlags {
    NVG_ANTIALIAS = 1 << 0,       // a one-pixel alpha fringe on every edge
    NVG_STENCIL_STROKES = 1 << 1, // translucent strokes cover each pixel once
    NVG_DEBUG = 1 << 2,           // report GL errors on standard error
};

// Context on the current GL 3.3 core context; null when it cannot be made. The GL
// context must stay current for every call that follows, up to nvgDeleteGL3.
NVGcontext* nvgCreateGL3(int flags);
void nvgDeleteGL3(NVGcontext* ctx);
// An image drawn from an existing RGBA GL texture (the context deletes it with the image
// unless NVG_IMAGE_NODELETE is given), and the GL texture of an image.
int nvglCreateImageFromHandleGL3(NVGcontext* ctx, unsigned int textureId, int w, int h, int imageFlags);
unsigned int nvglImageHandleGL3(NVGcontext* ctx, int image);

// Frames. Drawing happens in nvgEndFrame, into the framebuffer bound then, which needs an
// 8-bit stencil. The frame leaves the caller's GL state as it was at nvgBeginFrame.
void nvgBeginFrame(NVGcontext* ctx, float windowWidth, float windowHeight, float devicePixelRatio);
void nvgCancelFrame(NVGcontext* ctx);
void nvgEndFrame(NVGcontext* ctx);

// Layers: what is drawn between nvgBeginLayer and nvgEndLayer goes through a picture the
// context keeps under `key` from frame to frame, and is drawn again only when it changed.
// The picture covers the rectangle (in the current transform, rounded out to whole pixels,
// cut to the viewport); nothing of the layer shows outside it. It is put over what lies
// below with ordinary source-over blending. A key not used in a frame loses its picture.
// Layers do not nest: inside one, nvgBeginLayer and nvgEndLayer do nothing.
void nvgBeginLayer(NVGcontext* ctx, const void* key, float x, float y, float w, float h);
void nvgEndLayer(NVGcontext* ctx);

// Compositing of what is drawn next with what is there.
void nvgGlobalCompositeOperation(NVGcontext* ctx, int op);
void nvgGlobalCompositeBlendFunc(NVGcontext* ctx, int sfactor, int dfactor);
void nvgGlobalCompositeBlendFuncSeparate(NVGcontext* ctx, int srcRGB, int dstRGB, int srcAlpha, int dstAlpha);

// Colours.
NVGcolor nvgRGB(unsigned char r, unsigned char g, unsigned char b);
NVGcolor nvgRGBf(float r, float g, float b);
NVGcolor nvgRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
NVGcolor nvgRGBAf(float r, float g, float b, float a);
NVGcolor nvgLerpRGBA(NVGcolor c0, NVGcolor c1, float u);
NVGcolor nvgTransRGBA(NVGcolor c0, unsigned char a);
NVGcolor nvgTransRGBAf(NVGcolor c0, float a);
NVGcolor nvgHSL(float h, float s, float l);
NVGcolor nvgHSLA(float h, float s, float l, unsigned char a);

// State stack: paints, stroke settings, transform, scissor, text settings, global alpha.
void nvgSave(NVGcontext* ctx);
void nvgRestore(NVGcontext* ctx);
void nvgReset(NVGcontext* ctx);

// Render styles.
void nvgShapeAntiAlias(NVGcontext* ctx, int enabled);
void nvgStrokeColor(NVGcontext* ctx, NVGcolor color);
void nvgStrokePaint(NVGcontext* ctx, NVGpaint paint);
void nvgFillColor(NVGcontext* ctx, NVGcolor color);
void nvgFillPaint(NVGcontext* ctx, NVGpaint paint);
void nvgMiterLimit(NVGcontext* ctx, float limit);
void nvgStrokeWidth(NVGcontext* ctx, float size);
void nvgLineCap(NVGcontext* ctx, int cap);   // NVG_BUTT, NVG_ROUND or NVG_SQUARE
void nvgLineJoin(NVGcontext* ctx, int join); // NVG_MITER, NVG_ROUND or NVG_BEVEL
void nvgGlobalAlpha(NVGcontext* ctx, float alpha);

// Transforms: each call multiplies the current transform on the right, so the last one
// given applies to the shape first.
void nvgResetTransform(NVGcontext* ctx);
void nvgTransform(NVGcontext* ctx, float a, float b, float c, float d, float e, float f);
void nvgTranslate(NVGcontext* ctx, float x, float y);
void nvgRotate(NVGcontext* ctx, float angle);
void nvgSkewX(NVGcontext* ctx, float angle);
void nvgSkewY(NVGcontext* ctx, float angle);
void nvgScale(NVGcontext* ctx, float x, float y);
void nvgCurrentTransform(NVGcontext* ctx, float* xform);

// 2x3 matrix helpers on float[6].
void nvgTransformIdentity(float* dst);
void nvgTransformTranslate(float* dst, float tx, float ty);
void nvgTransformScale(float* dst, float sx, float sy);
void nvgTransformRotate(float* dst, float a);
void nvgTransformSkewX(float* dst, float a);
void nvgTransformSkewY(float* dst, float a);
void nvgTransformMultiply(float* dst, const float* src);    // dst = dst then src
void nvgTransformPremultiply(float* dst, const float* src); // dst = src then dst
int nvgTransformInverse(float* dst, const float* src);      // 0 when src cannot be inverted
void nvgTransformPoint(float* dstx, float* dsty, const float* xform, float srcx, float srcy);
float nvgDegToRad(float deg);
float nvgRadToDeg(float rad);

// Images. Handles are positive; 0 means failure.
int nvgCreateImage(NVGcontext* ctx, const char* filename, int imageFlags);
int nvgCreateImageMem(NVGcontext* ctx, int imageFlags, unsigned char* data, int ndata);
int nvgCreateImageRGBA(NVGcontext* ctx, int w, int h, int imageFlags, const unsigned char* data);
void nvgUpdateImage(NVGcontext* ctx, int image, const unsigned char* data);
void nvgImageSize(NVGcontext* ctx, int image, int* w, int* h);
void nvgDeleteImage(NVGcontext* ctx, int image);

// Paints. Coordinates are taken in the transform current when the paint is set.
NVGpaint nvgLinearGradient(NVGcontext* ctx, float sx, float sy, float ex, float ey, NVGcolor icol, NVGcolor ocol);
NVGpaint nvgBoxGradient(NVGcontext* ctx, float x, float y, float w, float h, float r, float f, NVGcolor icol, NVGcolor ocol);
NVGpaint nvgRadialGradient(NVGcontext* ctx, float cx, float cy, float inr, float outr, NVGcolor icol, NVGcolor ocol);
NVGpaint nvgImagePattern(NVGcontext* ctx, float ox, float oy, float ex, float ey, float angle, int image, float alpha);

// Scissoring: a rectangle in the current transform; drawing outside it is cut away.
void nvgScissor(NVGcontext* ctx, float x, float y, float w, float h);
void nvgIntersectScissor(NVGcontext* ctx, float x, float y, float w, float h);
void nvgResetScissor(NVGcontext* ctx);

// Paths.
void nvgBeginPath(NVGcontext* ctx);
void nvgMoveTo(NVGcontext* ctx, float x, float y);
void nvgLineTo(NVGcontext* ctx, float x, float y);
void nvgBezierTo(NVGcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y);
void nvgQuadTo(NVGcontext* ctx, float cx, float cy, float x, float y);
void nvgArcTo(NVGcontext* ctx, float x1, float y1, float x2, float y2, float radius);
void nvgClosePath(NVGcontext* ctx);
void nvgPathWinding(NVGcontext* ctx, int dir); // NVG_SOLID / NVG_HOLE for the current sub-path
void nvgArc(NVGcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir);
void nvgRect(NVGcontext* ctx, float x, float y, float w, float h);
void nvgRoundedRect(NVGcontext* ctx, float x, float y, float w, float h, float r);
void nvgRoundedRectVarying(NVGcontext* ctx, float x, float y, float w, float h, float radTopLeft,
                           float radTopRight, float radBottomRight, float radBottomLeft);
void nvgEllipse(NVGcontext* ctx, float cx, float cy, float rx, float ry);
void nvgCircle(NVGcontext* ctx, float cx, float cy, float r);
void nvgFill(NVGcontext* ctx);   // non-zero winding; holes are the sub-paths marked NVG_HOLE
void nvgStroke(NVGcontext* ctx);

// Fonts. Font data is copied and kept by the context; with freeData non-zero the context
// also frees the caller's buffer (malloc'ed) once it has its copy. -1 on failure.
int nvgCreateFont(NVGcontext* ctx, const char* name, const char* filename);
int nvgCreateFontAtIndex(NVGcontext* ctx, const char* name, const char* filename, int fontIndex);
int nvgCreateFontMem(NVGcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData);
int nvgCreateFontMemAtIndex(NVGcontext* ctx, const char* name, unsigned char* data, int ndata, int freeData, int fontIndex);
int nvgFindFont(NVGcontext* ctx, const char* name);
int nvgAddFallbackFontId(NVGcontext* ctx, int baseFont, int fallbackFont);
int nvgAddFallbackFont(NVGcontext* ctx, const char* baseFont, const char* fallbackFont);
void nvgResetFallbackFontsId(NVGcontext* ctx, int baseFont);
void nvgResetFallbackFonts(NVGcontext* ctx, const char* baseFont);

// Text settings (part of the state).
void nvgFontSize(NVGcontext* ctx, float size);
void nvgFontBlur(NVGcontext* ctx, float blur);
void nvgTextLetterSpacing(NVGcontext* ctx, float spacing);
void nvgTextLineHeight(NVGcontext* ctx, float lineHeight); // a multiple of the font's line height
void nvgTextAlign(NVGcontext* ctx, int align);
void nvgFontFaceId(NVGcontext* ctx, int font);
void nvgFontFace(NVGcontext* ctx, const char* font);

// Text in UTF-8; end may be null for a zero-terminated string. nvgText returns the x where
// the next character would go.
float nvgText(NVGcontext* ctx, float x, float y, const char* string, const char* end);
void nvgTextBox(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end);
// Advance of the text; bounds (xmin, ymin, xmax, ymax) when not null.
float nvgTextBounds(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds);
void nvgTextBoxBounds(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string,
                      const char* end, float* bounds);
int nvgTextGlyphPositions(NVGcontext* ctx, float x, float y, const char* string, const char* end,
                          NVGglyphPosition* positions, int maxPositions);
void nvgTextMetrics(NVGcontext* ctx, float* ascender, float* descender, float* lineh);
int nvgTextBreakLines(NVGcontext* ctx, const char* string, const char* end, float breakRowWidth,
                      NVGtextRow* rows, int maxRows);
