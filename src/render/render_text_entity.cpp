/*
 * Lays out a line of text from a glyph table and draws one textured quad per visible glyph. A pen
 * position runs through the text, and offsets keeps where it stands after each character. setText
 * clears the offsets, so getRenderWidth gives 0 until computeOffsets or a visible draw has filled
 * them. update lets an optional fade drive the opacity that draw uses.
 */
#include "render/render_text_entity.h"

#include "foundation/single_bounce_value.h"
#include "platform/report.h"
#include "render/render_manager.h"
#include "render/texture_object.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<renderTextEntity> renderTextEntity::create(shaderProgram* program, textureObject* fontTexture,
                                                           const glyphTable* glyphs)
{
    // Refused here because glyphOf and draw use these two pointers without testing them; the
    // program is not checked.
    if (!fontTexture || !glyphs) {
        tvk::report() << "renderTextEntity::create() - ERROR! No font texture or glyph table given; the text "
                         "is not made.";
        return nullptr;
    }
    return std::unique_ptr<renderTextEntity>(new renderTextEntity(program, fontTexture, glyphs));
}

renderTextEntity::renderTextEntity(shaderProgram* program, textureObject* fontTexture, const glyphTable* glyphs)
    : renderBasicEntity(nullptr), program(program), fontTexture(fontTexture), glyphs(glyphs)
{
    name = "BasicText";
    tag = 2;
}

renderTextEntity::~renderTextEntity() = default;

// Takes an unsigned char so that bytes above 127 do not turn into negative indices. Codes outside
// the table give null, which callers treat as zero width.
const fontGlyph* renderTextEntity::glyphOf(unsigned char code) const
{
    const int index = int(code) - kFontFirstCode;
    if (index < 0 || index >= kFontGlyphCount)
        return nullptr;
    return &(*glyphs)[std::size_t(index)];
}

void renderTextEntity::setText(const std::string& newText)
{
    text = newText;
    offsets.assign(text.size(), 0);
}

void renderTextEntity::setColor(float r, float g, float b)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

void renderTextEntity::computeOffsets()
{
    offsets.resize(text.size());
    // The pen stays a float and just the stored copy is truncated, so errors do not add up. Two
    // advances of 10 at scale 0.75 store 7 and 15. A character without a glyph repeats the offset
    // before it.
    float pen = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const fontGlyph* glyph = glyphOf(static_cast<unsigned char>(text[i])))
            pen += float(glyph->xAdvance) * scale;
        offsets[i] = std::int32_t(pen);
    }
}

int renderTextEntity::getRenderWidth(int count) const
{
    const int length = int(text.size());
    // A negative or too large count means the whole text.
    if (count > length || count < 0)
        count = length;
    if (length == 0 || count == 0)
        return 0;
    return offsets[std::size_t(count - 1)];
}

// In font texture pixels, without the scale that the widths include.
int renderTextEntity::getMaxGlyphHeight() const
{
    int tallest = 0;
    for (char c : text)
        if (const fontGlyph* glyph = glyphOf(static_cast<unsigned char>(c)))
            tallest = std::max(tallest, glyph->height);
    return tallest;
}

float renderTextEntity::getGlyphAdvance(int code) const
{
    // Checked before the cast, which would wrap 321 round to 65 and return the wrong glyph's
    // advance.
    const fontGlyph* glyph = code >= 0 && code < 256 ? glyphOf(static_cast<unsigned char>(code)) : nullptr;
    return glyph ? float(glyph->xAdvance) * scale : 0.0f;
}

void renderTextEntity::setFade(std::unique_ptr<singleBounceValue> newFade) { fade = std::move(newFade); }

void renderTextEntity::update(renderManager* renderer)
{
    if (fade) {
        fade->step();
        // While a fade is set, its value replaces the opacity on every update.
        opacity = fade->getValue();
    }
    renderBasicEntity::update(renderer);
}

void renderTextEntity::draw()
{
    // Reads the manager before anything else, so it must be set even for text that is fully
    // transparent.
    quad.resources = manager->resources.get();
    if (opacity <= 0.0f)
        return;
    static const unsigned indices[6] = {0, 1, 2, 1, 3, 2};
    float colours[16];
    for (int v = 0; v < 4; ++v) {
        // Colour is premultiplied by opacity: (1, 0.5, 0) at opacity 0.5 becomes (0.5, 0.25, 0,
        // 0.5).
        colours[v * 4] = color[0] * opacity;
        colours[v * 4 + 1] = color[1] * opacity;
        colours[v * 4 + 2] = color[2] * opacity;
        colours[v * 4 + 3] = opacity;
    }
    quad.setProgramAndTextures(program, fontTexture, nullptr, nullptr, nullptr, true);

    // At least 1, so a texture of size zero does not cause a division by zero.
    const float textureWidth = float(std::max(fontTexture->width, 1));
    const float textureHeight = float(std::max(fontTexture->height, 1));
    // Glyph rows count from the picture's top, whichever way it was uploaded.
    const auto rowToV = [&](float row) {
        return fontTexture->bottomRowFirst ? 1.0f - row / textureHeight : row / textureHeight;
    };
    // The mask counts when it is as long as the text. A space in it hides that glyph, but the pen
    // still advances, so the rest keep their places.
    const bool masked = maskText.size() == text.size();
    offsets.resize(text.size());
    float pen = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const fontGlyph* glyph = glyphOf(static_cast<unsigned char>(text[i]));
        if (glyph && !(masked && maskText[i] == ' ')) {
            const float w = float(glyph->width), h = float(glyph->height), s = scale;
            // The sampled rectangle reaches 15 % past the glyph box; the drawn quad does not.
            const float left = float(glyph->x) / textureWidth;
            // A glyph at x = 10 with width 30 is sampled up to floor(44.5) = 44, so 34 texels are
            // squeezed into a quad 30 wide at scale 1.
            const float right = std::floor(float(glyph->x) + w + 0.15f * w) / textureWidth;
            const float top = rowToV(float(glyph->y));
            const float bottom = rowToV(std::floor(float(glyph->y) + h + 0.15f * h));
            const float centreX = position[0] + pen + offset[0] + w * s / 2.0f;
            // yOffset runs downwards from the position. At y = 100 with yOffset 4, height 10 and
            // scale 2, the centre is 100 - 9 × 2 = 82 and the quad spans 72 to 92.
            const float centreY = position[1] + offset[1] - (float(glyph->yOffset) + h / 2.0f) * s;
            const float hw = w * s / 2.0f, hh = h * s / 2.0f;
            const float positions[12] = {centreX - hw, centreY - hh, 0, centreX + hw, centreY - hh, 0,
                                         centreX - hw, centreY + hh, 0, centreX + hw, centreY + hh, 0};
            const float uvs[8] = {left, bottom, right, bottom, left, top, right, top};
            quad.gl3Component::drawMesh::draw(mvpMatrix, 6, 0, indices, positions, uvs, colours);
        }
        if (glyph)
            pen += float(glyph->xAdvance) * scale;
        // The same rule as computeOffsets, so widths are up to date after a draw.
        offsets[i] = std::int32_t(pen);
    }
}
