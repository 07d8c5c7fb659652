/*
 * Stretches two thin sprites centred on the world origin, one along each axis, to suit the
 * camera's view on each update.
 */
#include "render/components/guide_lines_render_component.h"

#include "foundation/vector_util.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"

#include <algorithm>
#include <cmath>

guideLinesRenderComponent::guideLinesRenderComponent(basicGame* game) : game(game)
{
    for (int i = 0; i < 2; ++i) {
        lines[i] = game->makeSprite("black.png", 0.2f);
        if (!lines[i]) continue;
        lines[i]->position = b2Vec2(0.0f, 0.0f);
        lines[i]->rotation = i == 0 ? 0.0f : VectorUtil::degToRad(90.0f);
        lines[i]->size = b2Vec2(1.0f, 0.1f);
        lines[i]->opacity = 0.5f;
    }
}

guideLinesRenderComponent::~guideLinesRenderComponent()
{
    for (renderBasicTextureEntity* line : lines)
        if (line) line->removeMark = true;
}

void guideLinesRenderComponent::update()
{
    const float* view = game->getRenderer()->cameraView;
    // For l = 10 and r = 20 the length is (10 + 15) * 2 = 50, so the line spans -25 to 25 and
    // passes the edge at 20. Thickness is 0.3 % of the view's other side, at least 0.01: a height
    // of 10 gives 0.03.
    const float l = view[0], b = view[1], r = view[2], t = view[3];
    // Each line reaches past both edges however far the view is from the origin.
    if (lines[0])
        lines[0]->size = b2Vec2(((r - l) + std::abs((r + l) / 2.0f)) * 2.0f, std::max((t - b) * 0.003f, 0.01f));
    if (lines[1])
        lines[1]->size = b2Vec2(((t - b) + std::abs((t + b) / 2.0f)) * 2.0f, std::max((r - l) * 0.003f, 0.01f));
}

void guideLinesRenderComponent::setVisible(bool flag)
{
    for (renderBasicTextureEntity* line : lines)
        if (line) line->visible = flag;
}
