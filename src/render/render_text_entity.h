#pragma once

#include "render/font_texture_glyphs.h"
#include "render/gl3_component.h"
#include "render/render_basic_entity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class shaderProgram;
class singleBounceValue;
class textureObject;

// A line of text in a bitmap font (a font texture and its glyph table for the codes
// 32..127). Keeps the pen position after every character for layout and carets; drawn in
// the last layer (tag 2).
class renderTextEntity : public renderBasicEntity {
public:
    using glyphTable = std::array<fontGlyph, kFontGlyphCount>;

    // The text entity, or null with a message without a font texture or glyph table.
    static std::unique_ptr<renderTextEntity> create(shaderProgram* program, textureObject* fontTexture,
                                                    const glyphTable* glyphs);
    ~renderTextEntity() override;

    // Stores the text, with offsets zeroed to its length.
    void setText(const std::string& newText);
    const std::string& getText() const { return text; }
    void setColor(float r, float g, float b);
    // offsets[i] = pen position after character i, truncated.
    void computeOffsets();
    // The pen position after count characters (count cut to the text, all when negative);
    // 0 for an empty text or a count of 0.
    int getRenderWidth(int count) const;
    // The tallest glyph of the text, unscaled; 0 for an empty text.
    int getMaxGlyphHeight() const;
    float getGlyphAdvance(int code) const;
    // Owned; when set it drives opacity.
    void setFade(std::unique_ptr<singleBounceValue> newFade);
    void update(renderManager* manager) override;
    void draw() override;
    int getObjectType() override { return 19; }
    void releaseDrawResources() override { quad.releaseResources(); }

    // Pen origin: the left end of the base line.
    float position[2] = {0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};
    // Glyph pixels to world units.
    float scale = 5.0f;
    // When as long as the text, a space hides the character at its position (the pen still
    // moves on).
    std::string maskText;
    shaderProgram* program = nullptr;
    textureObject* fontTexture = nullptr;
    const glyphTable* glyphs = nullptr;
    float opacity = 1.0f;
    float color[3] = {1.0f, 1.0f, 1.0f};
    std::vector<std::int32_t> offsets;
    gl3Component::drawQuad quad;

private:
    renderTextEntity(shaderProgram* program, textureObject* fontTexture, const glyphTable* glyphs);
    // The glyph of a character; codes outside the table have none (null).
    const fontGlyph* glyphOf(unsigned char code) const;

    std::string text;
    std::unique_ptr<singleBounceValue> fade;
};
