// Text calls. Glyph rendering is not done yet: fonts are not loaded and nothing is drawn.

#include "render/vg/vg_internal.h"

int nvgCreateFont(NVGcontext*, const char*, const char*) { return -1; }
int nvgCreateFontAtIndex(NVGcontext*, const char*, const char*, int) { return -1; }
int nvgCreateFontMem(NVGcontext*, const char*, unsigned char*, int, int) { return -1; }
int nvgCreateFontMemAtIndex(NVGcontext*, const char*, unsigned char*, int, int, int) { return -1; }
int nvgFindFont(NVGcontext*, const char*) { return -1; }
int nvgAddFallbackFontId(NVGcontext*, int, int) { return 0; }
int nvgAddFallbackFont(NVGcontext*, const char*, const char*) { return 0; }
void nvgResetFallbackFontsId(NVGcontext*, int) {}
void nvgResetFallbackFonts(NVGcontext*, const char*) {}

void nvgFontSize(NVGcontext* ctx, float size) { ctx->state().fontSize = size; }
void nvgFontBlur(NVGcontext* ctx, float blur) { ctx->state().fontBlur = blur; }
void nvgTextLetterSpacing(NVGcontext* ctx, float spacing) { ctx->state().letterSpacing = spacing; }
void nvgTextLineHeight(NVGcontext* ctx, float lineHeight) { ctx->state().lineHeight = lineHeight; }
void nvgTextAlign(NVGcontext* ctx, int align) { ctx->state().textAlign = align; }
void nvgFontFaceId(NVGcontext* ctx, int font) { ctx->state().fontId = font; }
void nvgFontFace(NVGcontext* ctx, const char* font) { ctx->state().fontId = nvgFindFont(ctx, font); }

float nvgText(NVGcontext*, float x, float, const char*, const char*) { return x; }
void nvgTextBox(NVGcontext*, float, float, float, const char*, const char*) {}
float nvgTextBounds(NVGcontext*, float x, float y, const char*, const char*, float* bounds)
{
    if (bounds) bounds[0] = bounds[2] = x, bounds[1] = bounds[3] = y;
    return 0;
}
void nvgTextBoxBounds(NVGcontext*, float x, float y, float, const char*, const char*, float* bounds)
{
    if (bounds) bounds[0] = bounds[2] = x, bounds[1] = bounds[3] = y;
}
int nvgTextGlyphPositions(NVGcontext*, float, float, const char*, const char*, NVGglyphPosition*, int) { return 0; }
void nvgTextMetrics(NVGcontext*, float* ascender, float* descender, float* lineh)
{
    if (ascender) *ascender = 0;
    if (descender) *descender = 0;
    if (lineh) *lineh = 0;
}
int nvgTextBreakLines(NVGcontext*, const char*, const char*, float, NVGtextRow*, int) { return 0; }
