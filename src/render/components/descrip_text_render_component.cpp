/*
 * Keeps two text entities, one a shifted shadow of the other, in step with a single position, size
 * and view transform. The setters for text, opacity and visibility write to both entities at once,
 * while position, size and view size are only stored and reach the entities at the next update.
 * Either entity may be missing, so each use checks for null.
 */
#include "render/components/descrip_text_render_component.h"

#include "render/basic_game.h"
#include "render/font_texture_glyphs.h"
#include "render/render_manager.h"
#include "render/render_text_entity.h"

#include <initializer_list>

namespace {

renderTextEntity* makeText(basicGame* game, const char* fontName, const b2Vec2& position, float size)
{
    std::unique_ptr<renderTextEntity> text = renderTextEntity::create(
        game->getPlainProgram(), game->getGameTexture(fontName), &getFontTextureGlyphs());
    if (!text) return nullptr;
    text->position[0] = position.x;
    text->position[1] = position.y;
    text->scale = size;
    text->tag = 2;
    // Drawn in view space with the transform the component gives it.
    text->keepOwnMatrix = true;
    // The renderer gets the raw pointer, so the unique_ptr must let go first or it would delete
    // the entity on return.
    renderTextEntity* entity = text.release();
    game->getRenderer()->addEntity(entity, false);
    return entity;
}

} // namespace

descripTextRenderComponent::descripTextRenderComponent(basicGame* game, const b2Vec2& position, float size)
    : game(game), textPosition(position), textSize(size)
{
    // Added first, so the shadow comes before the main text in the renderer's list.
    shadowText = makeText(game, "fontTexture2.png", position, size);
    mainText = makeText(game, "fontTexture.png", position, size);
}

descripTextRenderComponent::~descripTextRenderComponent()
{
    for (renderTextEntity* text : {shadowText, mainText})
        if (text) text->removeMark = true;
}

void descripTextRenderComponent::update()
{
    float transform[4][4];
    game->getCameraTransform(transform, viewWidth, viewHeight);
    // With the default offset, text at (10, 20) puts its shadow at (11, 19).
    const b2Vec2 places[2] = {textPosition + shadowOffset, textPosition};
    renderTextEntity* texts[2] = {shadowText, mainText};
    for (int i = 0; i < 2; ++i) {
        if (!texts[i]) continue;
        std::copy(&transform[0][0], &transform[0][0] + 16, &texts[i]->mvpMatrix[0][0]);
        texts[i]->position[0] = places[i].x;
        texts[i]->position[1] = places[i].y;
        texts[i]->scale = textSize;
    }
    ++updateCount;
    // Runs at counts 10, 20 and so on. Only the main text moves, so it stays later in the list
    // than its shadow.
    if (updateCount % 10 == 0 && mainText) game->getRenderer()->moveEntityToListTail(mainText);
}

void descripTextRenderComponent::setText(const std::string& text)
{
    for (renderTextEntity* entity : {shadowText, mainText})
        if (entity) entity->setText(text);
}

void descripTextRenderComponent::setAlpha(float alpha)
{
    for (renderTextEntity* entity : {shadowText, mainText})
        if (entity) entity->opacity = alpha;
}

float descripTextRenderComponent::getAlpha() const
{
    return mainText ? mainText->opacity : 0.0f;
}

void descripTextRenderComponent::setVisible(bool flag)
{
    for (renderTextEntity* entity : {shadowText, mainText})
        if (entity) entity->visible = flag;
}

void descripTextRenderComponent::setViewSize(float width, float height)
{
    viewWidth = width;
    viewHeight = height;
}
