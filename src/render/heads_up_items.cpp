/*
 * Runs three kinds of animated overlay, each advanced by one update call per step and drawn
 * through entities that the renderer holds. A token's update moves its picture towards the target;
 * a title display's update then compares the boxes of its listed tokens with its frame, adds up
 * their values and asks the game to delete those that touch. Deleting a token only marks its
 * picture for removal. The describe panel settles its place and direction once, in its
 * constructor, and afterwards changes only the arrow's opacity and position.
 */
#include "render/heads_up_items.h"

#include "foundation/single_bounce_value.h"
#include "foundation/vector_util.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_layers_texture_entity.h"
#include "render/render_manager.h"
#include "render/render_text_entity.h"
#include "scene/b2_glm.h"
#include "scene/render_layer_object.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kShortest = 1.1920929e-7f;

// Vectors shorter than kShortest come back unchanged, so a zero vector stays zero instead of being
// divided by zero and turning into NaN.
b2Vec2 normalisedOrKept(const b2Vec2& v)
{
    const float length = v.Length();
    return length >= kShortest ? b2Vec2(v.x / length, v.y / length) : v;
}

} // namespace

// ---- Score token ----

basicGameScoreToken::basicGameScoreToken(textureObject* pictureA, textureObject* pictureB,
                                         const b2Vec2& position, const b2Vec2& target, const b2Vec2& velocity,
                                         float maxSpeed, basicGame* game)
    : game(game), target(target)
{
    motion.pos = glm::vec2(position.x, position.y);
    motion.vel = glm::vec2(velocity.x, velocity.y);
    motion.maxSpeed = maxSpeed;
    picture = new renderLayersTextureEntity(nullptr, game->getPlainProgram());
    picture->width = 80.0f;
    picture->height = 80.0f;
    picture->position = position;
    // Degrees to radians: the first layer gets about 0.1745, the second does not turn.
    const float spins[2] = {10.0f * 0.017453292f, 0.0f};
    textureObject* pictures[2] = {pictureA, pictureB};
    for (int i = 0; i < 2; ++i) {
        auto* layer = new renderLayerObject(pictures[i]);
        layer->scaleBounce = std::make_unique<singleBounceValue>(0.5f, 1.0f, 0.05f);
        layer->spinSpeed = spins[i];
        picture->addLayer(layer);
        picture->setLayerEnabled(i, true);
    }
    game->getRenderer()->addEntity(picture, false);
}

basicGameScoreToken::~basicGameScoreToken()
{
    picture->removeMark = true;
}

void basicGameScoreToken::update()
{
    // The pull has length 1, so the force has the same strength at any distance. With the target
    // 30 right and 40 up, the pull is (0.6, 0.8) and the default force (12000, 16000). Exactly on
    // the target it is zero.
    const b2Vec2 pull = normalisedOrKept(target - b2Vec2(motion.pos.x, motion.pos.y));
    motion.force = glm::vec2(pull.x, pull.y) * pullForce;
    // The step is fixed rather than measured, so a token's speed on screen follows how often
    // update is called.
    motion.update(1.0f / 30.0f);
    picture->position = b2Vec2(motion.pos.x, motion.pos.y);
}

void basicGameScoreToken::getBox(b2Vec2& min, b2Vec2& max) const
{
    const b2Vec2 half(picture->width / 2.0f, picture->height / 2.0f);
    min = picture->position - half;
    max = picture->position + half;
}

// ---- Title display ----

basicGameTitleDisplay::basicGameTitleDisplay(textureObject* framePicture, textureObject* font,
                                             textureObject* flashPicture, const b2Vec2& anchor, float width,
                                             float height, float textSize, const b2Vec2& textOffset,
                                             basicGame* game, bool drawFlag)
    : game(game), textOffset(textOffset)
{
    auto [frame, text] =
        game->createLabelEntities(anchor, textOffset, framePicture, font, width, height, textSize);
    frameEntity = frame;
    labelText = text;
    flashEntity = game->makeSprite(flashPicture, 0.2f);
    if (flashEntity) {
        flashEntity->size = b2Vec2(width, height);
        flashEntity->position = anchor;
        flashEntity->opacity = 0.0f;
    }
    // The casts give the three pointers one common type, which the braced list needs; any of them
    // may be null.
    for (renderBasicEntity* entity :
         {static_cast<renderBasicEntity*>(frameEntity), static_cast<renderBasicEntity*>(flashEntity),
          static_cast<renderBasicEntity*>(labelText)})
        if (entity) entity->visible = drawFlag;
}

basicGameTitleDisplay::~basicGameTitleDisplay()
{
    for (renderBasicEntity* entity :
         {static_cast<renderBasicEntity*>(frameEntity), static_cast<renderBasicEntity*>(flashEntity),
          static_cast<renderBasicEntity*>(labelText)})
        if (entity) entity->removeMark = true;
}

std::string basicGameTitleDisplay::scoreText() const
{
    if (displayMode == kNumber) return std::to_string(score);
    if (displayMode != kTimer) return {};
    // The score counts as seconds in timer mode: 125 gives 2 and 5, shown as "2:05", while 75
    // gives "1:15". The extra zero keeps two digits after the colon.
    const int32_t seconds = score % 60;
    return std::to_string(score / 60) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

void basicGameTitleDisplay::update()
{
    // The label is written before tokens are collected below, so points gained in this update show
    // from the next one.
    if (labelText && frameEntity) {
        labelText->setText(scoreText());
        labelText->computeOffsets();
        // The new text has to be set and laid out before its width is read, or it would be centred
        // by the old string. Half the width is taken off: with the frame at x 100, no offset and a
        // width of 40, the text starts at 80.
        labelText->position[0] =
            frameEntity->position.x + textOffset.x - float(labelText->getRenderWidth(-1)) / 2.0f;
        labelText->position[1] = frameEntity->position.y + textOffset.y;
    }
    if (frameEntity) {
        b2Vec2 frameMin, frameMax;
        frameEntity->getBounds(frameMin, frameMax);
        // Touching tokens are gathered first because deleting one removes it from collectList,
        // which would break the loop walking that list.
        std::vector<basicGameScoreToken*> reached;
        for (basicGameScoreToken* token : collectList) {
            b2Vec2 tokenMin, tokenMax;
            token->getBox(tokenMin, tokenMax);
            if (VectorUtil::boxesTouch(toGlm(tokenMin), toGlm(tokenMax), toGlm(frameMin), toGlm(frameMax)))
                reached.push_back(token);
        }
        for (basicGameScoreToken* token : reached) {
            // The value is read before the token is deleted. With countValues off, tokens are
            // still consumed and still set off the flash, but the score stays.
            if (countValues) score += token->value;
            flash = 1.0f;
            // Also drops it from every collect list, this one included.
            game->deleteScoreToken(token);
        }
    }
    // A flash set to 1 above is already 0.95 when shown and fades out in about 20 updates. A value
    // above 1 would hold full opacity until it drops below 1.
    flash = std::max(flash - 0.05f, 0.0f);
    if (flashEntity) flashEntity->opacity = std::min(flash, 1.0f);
}

// ---- Describe panel ----

basicDescribePanel::basicDescribePanel(basicGame* game, textureObject* arrowPicture, const b2Vec2& target,
                                       const b2Vec2& anchor, float boxWidth, float boxHeight,
                                       float arrowWidth, float arrowHeight, const b2Vec2& cornerOffset)
    : game(game), bob(std::make_unique<singleBounceValue>(0.0f, 30.0f, 1.0f))
{
    const float* screen = game->getRenderer()->viewportRect;
    const b2Vec2 around = target + anchor;
    const b2Vec2 half(boxWidth / 2.0f, boxHeight / 2.0f);
    const bool fits =
        VectorUtil::boxInsideBox(toGlm(around - half), toGlm(around + half), glm::vec2(screen[0], screen[1]),
                                 glm::vec2(screen[2], screen[3]));
    // The fallback mirrors the place through the target: with target (100, 100) and anchor (0, 80)
    // it is (100, 180) if the box fits there, otherwise (100, 20).
    const b2Vec2 place = fits ? around : target - anchor;

    const b2Vec2 corners[4] = {
        place + b2Vec2(cornerOffset.x, cornerOffset.y), place + b2Vec2(-cornerOffset.x, cornerOffset.y),
        place + b2Vec2(-cornerOffset.x, -cornerOffset.y), place + b2Vec2(cornerOffset.x, -cornerOffset.y)};
    startPoint = corners[0];
    // The strict comparison lets the earlier corner win a tie. With target (0, 0), place (100, 0)
    // and offset (40, 20), corners (60, 20) and (60, -20) are equally near and (60, 20) is kept,
    // giving a direction of about (-0.95, -0.32).
    for (const b2Vec2& corner : corners)
        if ((corner - target).Length() < (startPoint - target).Length()) startPoint = corner;
    direction = normalisedOrKept(target - startPoint);

    // The angle is in radians, measured from the positive x axis; a start point on the target
    // gives a zero direction and an angle of 0.
    const float angle = std::atan2(direction.y, direction.x);
    tvk::report() << "basicDescribePanel() - Arrow angle: " << angle * 57.29578f;
    arrowEntity = game->makeSprite(arrowPicture, 0.2f);
    if (arrowEntity) {
        arrowEntity->size = b2Vec2(arrowWidth, arrowHeight);
        arrowEntity->position = startPoint;
        arrowEntity->rotation = angle;
        arrowEntity->opacity = 0.0f;
    }
}

basicDescribePanel::~basicDescribePanel()
{
    if (arrowEntity) arrowEntity->removeMark = true;
}

void basicDescribePanel::update()
{
    bob->step();
    if (!arrowEntity) return;
    // At the default step the arrow is fully visible after about 20 updates; a negative fadeStep
    // would fade it out, and the clamp holds either end.
    arrowEntity->opacity = std::clamp(arrowEntity->opacity + fadeStep, 0.0f, 1.0f);
    // The position is worked out from the fixed startPoint each time, so the bobbing cannot drift.
    // As direction has length 1, a bob value of 15 puts the arrow 15 units towards the target.
    arrowEntity->position = startPoint + bob->getValue() * direction;
}
