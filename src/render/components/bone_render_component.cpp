/*
 * Draws a bone from its start and end points and answers picks on its body and its two ends. The
 * setters mostly store state, and update turns it into sprite positions, sizes, colours and
 * opacities, so a change shows after the next update. Draw order and most visibility changes act
 * at once. A separate pass colours the bones by their pose controllers through the same setColor,
 * so it overwrites a colour set before it.
 */
#include "render/components/bone_render_component.h"

#include "foundation/image_file.h"
#include "model/mesh_bone.h"
#include "platform/platform_services.h"
#include "render/basic_game.h"
#include "render/components/controller_bone_highlights.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/texture_pixels.h"
#include "state/controller_bone_marks.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// The arrow picture's pixels for the alpha pick, bottom row first as the pick reads them;
// empty when the picture cannot be read.
struct arrowPicture {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
};

const arrowPicture& getArrowPicture()
{
    static arrowPicture picture;
    static std::once_flag loaded;
    // One picture is shared by all bones and read once. A failed read is not tried again: the
    // pixels stay empty and hitTest falls back to the plain sprite test.
    std::call_once(loaded, [] {
        int width = 0, height = 0;
        unsigned char* image = loadAppleImage(getResourcePathString("bone-arrow.png", ""), width, height);
        if (!image) return;
        // Four bytes per pixel are copied out, because the loaded buffer is freed right after.
        picture.pixels.assign(image, image + std::size_t(width) * std::size_t(height) * 4);
        std::free(image);
        flipPixelRows(picture.pixels, width, height);
        picture.width = width;
        picture.height = height;
    });
    return picture;
}

b2Vec2 xy(const glm::vec4& p)
{
    return b2Vec2(p.x, p.y);
}

} // namespace

float boneHandleSize(float displayScale, bool selectedHandle)
{
    const float d = displayScale;
    const float e = selectedHandle ? d : 0.8f * d;
    // The growth factor is exactly 1 at a scale of 1, so the size does not jump there. At a scale
    // of 2 it is 5, giving 10 for the selected handle and 8 for the other.
    return d > 1.0f ? e * (4.0f * d - 3.0f) : e;
}

boneRenderComponent::boneRenderComponent(basicGame* game, meshBone* bone) : bone(bone), game(game)
{
    arrow = game->makeSprite("bone-arrow.png", 0.0f);
    outline = game->makeSprite("bone-arrow.png", 0.2f);
    if (outline) {
        game->getRenderer()->moveEntityToListTail(outline);
        outline->visible = false;
        outline->opacity = 1.0f;
    }
    // Loads the pixels now, so that the first pick does not have to wait for the file.
    getArrowPicture();
    circle = game->makeSprite("bone-circle.png", 0.0f);
    if (circle) circle->size = b2Vec2(0.35f, 0.35f);
    game->addToUi(this);
    for (renderBasicTextureEntity*& handle : handles) {
        handle = game->makeSprite("bone-select-circle.png", 0.0f);
        if (!handle) continue;
        handle->opacity = 0.0f;
        handle->size = b2Vec2(0.55f, 0.55f);
    }
    radius = game->makeSprite("bone-radius.png", 0.2f);
    if (radius) {
        radius->visible = false;
        radius->opacity = 0.35f;
    }
}

boneRenderComponent::~boneRenderComponent()
{
    for (renderBasicTextureEntity* sprite : {arrow, outline, circle, handles[0], handles[1], radius})
        if (sprite) sprite->removeMark = true;
}

void boneRenderComponent::update()
{
    // A frozen bone keeps its last layout. Past this check the six sprites are used without
    // further tests.
    if (frozen || !arrow || !outline || !circle || !handles[0] || !handles[1] || !radius) return;
    const b2Vec2 s = xy(useRestPose ? bone->getWorldRestStartPt() : bone->getWorldStartPt());
    const b2Vec2 e = xy(useRestPose ? bone->getWorldRestEndPt() : bone->getWorldEndPt());
    // Highlighting doubles the width. At scales of 1 the arrow is 0.4 wide and its outline 0.625,
    // or 0.8 and 1.25 when highlighted, so the outline shows round the arrow's edge.
    const float w = (highlighted ? displayScale : displayScale * 0.5f) * viewScale;

    arrow->setAsLine(s, e, 0.8f * w);
    outline->setAsLine(s, e, 1.25f * w);
    // setVisible leaves the outline alone; its visibility is settled here from both flags.
    outline->visible = visible && outlined;
    circle->position = s;
    const float circleSize = circleFactor * displayScale * viewScale;
    circle->size = b2Vec2(circleSize, circleSize);
    radius->setAsLine(s, e, weightRadius);
    handles[0]->position = s;
    handles[1]->position = e;

    // An unselected bone keeps 0.3 of its colour, and its end handles turn transparent but are
    // still placed and sized.
    const float f = selected ? 1.0f : 0.3f;
    const float handleOpacity = selected ? 0.75f : 0.0f;
    float fade = opacityFactor;
    // The pulse advances only while in use, so it resumes where it stopped.
    if (pulsing) {
        pulse.step();
        fade *= pulse.getValue();
    }
    circle->opacity = clampUnit(0.9f * fade);
    // The arrow lies along the art it moves, so the art must show through it.
    arrow->opacity = clampUnit(kBoneArrowOpacity * fade * arrowOpacity);
    arrow->setColor(colour[0] * f, colour[1] * f, colour[2] * f);
    handles[0]->opacity = handleOpacity;
    handles[1]->opacity = handleOpacity;
    if (highlighted)
        circle->setColor(1.0f, 1.0f, 1.0f);
    else
        circle->setColor(0.0f, 0.0f, 0.0f);

    for (int i = 0; i < 2; ++i) {
        const float size = boneHandleSize(displayScale, selectedHandle == i) * viewScale;
        handles[i]->size = b2Vec2(size, size);
    }
    handleSize = handles[1]->size.x;
}

bool boneRenderComponent::hitTest(const b2Vec2& point)
{
    if (circle && circle->hitTest(point)) return true;
    if (!arrow) return false;
    const arrowPicture& picture = getArrowPicture();
    if (!picture.pixels.empty())
        return arrow->hitTestAlpha(point, picture.pixels.data(), picture.width, picture.height, 1, 5);
    return arrow->hitTest(point);
}

int boneRenderComponent::hitTestHandles(const b2Vec2& point)
{
    // The start is tested first and wins when the handles of a short bone overlap.
    if (handles[0] && handles[0]->hitTest(point)) return 0;
    if (handles[1] && handles[1]->hitTest(point)) return 1;
    return -1;
}

void boneRenderComponent::setSelected(bool flag)
{
    selected = flag;
    if (!flag) return;
    // Moved in this order, the end handles finish on top. Deselecting does not move anything back.
    for (renderBasicTextureEntity* sprite : {circle, arrow, outline, handles[0], handles[1]})
        if (sprite) game->getRenderer()->moveEntityToListTail(sprite);
}

void boneRenderComponent::setVisible(bool flag)
{
    visible = flag;
    // The radius line is left out so that showing a bone does not bring it up unasked.
    for (renderBasicTextureEntity* sprite : {arrow, circle, handles[0], handles[1]})
        if (sprite) sprite->visible = flag;
    if (!flag && radius) radius->visible = false;
}

void boneRenderComponent::setRadiusVisible(bool flag)
{
    if (radius) radius->visible = flag;
}

void boneRenderComponent::setColor(float r, float g, float b)
{
    // Kept undimmed; update applies the factor for unselected bones when it colours the arrow.
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

// ---- Controller marks ----

namespace AppSideUtil {

namespace {

// Shared by all bones, so the selected ones pulse in step. At 0.1 a call, a full cycle takes about
// 63 calls.
float controllerPulsePhase = 0.0f;

} // namespace

void updateControllerBoneHighlights(const std::vector<boneRenderComponent*>& renders)
{
    controllerPulsePhase += 0.1f;
    const std::unordered_set<int32_t>& driven = getControllerDrivenBoneIds();
    const std::unordered_set<int32_t>& selected = getSelectedControllerBoneIds();
    for (boneRenderComponent* render : renders) {
        const int32_t id = render->getBone()->getTagId();
        const bool isDriven = driven.count(id) > 0;
        render->setControllerDriven(isDriven);
        // Bones without a controller go back to white on each call, which clears the tint once a
        // controller lets go of them.
        if (!isDriven) {
            render->setColor(1.0f, 1.0f, 1.0f);
            continue;
        }
        float c = 1.0f;
        if (selected.count(id)) {
            // Brings the sine into 0 to 1. A phase of 0 gives t 0.5 and c 0.5; over a cycle red
            // and green swing between full and none while blue stays at 0.1. Driven bones that are
            // not selected hold a steady yellow.
            const float t = (std::sin(controllerPulsePhase) + 1.0f) * 0.5f;
            c = 1.0f - t;
        }
        render->setColor(c, c, 0.1f);
    }
}

} // namespace AppSideUtil
