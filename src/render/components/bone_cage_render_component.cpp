/*
 * Lays a shaded quad and eight handles over a cage's four points, which it reads afresh on each
 * update and does not change. Hit tests use the places of the last update, and the handle they
 * record is drawn a tenth larger from the next one. Without a cage of exactly four points the old
 * layout stays.
 */
#include "render/components/bone_cage_render_component.h"

#include "motors/bone_cage.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"

boneCageRenderComponent::boneCageRenderComponent(const std::string& name, basicGame* game,
                                                 meshBoneUtil::boneMeanValueCage* cage)
    : directibleGameProcessInterface(name), game(game), cage(cage)
{
    quad = game->makeSprite("black.png", 0.1f);
    if (quad) {
        quad->opacity = 0.3f;
        quad->corners.assign(4, b2Vec2(0.0f, 0.0f));
    }
    for (renderBasicTextureEntity*& handle : handles)
        handle = game->makeSprite("bone-dark-circle.png", 0.2f);
    setVisible(false);
}

boneCageRenderComponent::~boneCageRenderComponent()
{
    if (quad) quad->removeMark = true;
    for (renderBasicTextureEntity* handle : handles)
        if (handle) handle->removeMark = true;
}

void boneCageRenderComponent::update()
{
    if (!cage || cage->cagePts.size() != 4) return;
    const float* view = game->getRenderer()->cameraView;
    // Three hundredths of the view's width, so handles keep their share of the screen at any zoom.
    // A view 100 wide gives 3 for a corner and 4.5 for an edge handle at full pulse.
    const float k = 0.03f * (view[2] - view[0]);
    const float v = pulse.getValue();
    const auto& c = cage->cagePts;
    for (int i = 0; i < 8; ++i) {
        renderBasicTextureEntity* handle = handles[std::size_t(i)];
        if (!handle) continue;
        const float s = i == selectedHandle ? 1.1f : 1.0f;
        glm::vec2 at;
        float size;
        if (i < 4) {
            at = c[std::size_t(i)];
            size = s * sizeFactor * v * k;
        } else {
            const auto& edge = kEdgeCorners[std::size_t(i - 4)];
            at = 0.5f * (c[std::size_t(edge[0])] + c[std::size_t(edge[1])]);
            size = s * sizeFactor * 1.5f * v * k;
        }
        handle->position = b2Vec2(at.x, at.y);
        handle->size = b2Vec2(size, size);
    }
    // Cage points run round the outline while the quad wants them row by row, hence point 3 before
    // point 2.
    if (quad) {
        // Bottom-left, bottom-right, top-left, top-right.
        quad->corners = {b2Vec2(c[0].x, c[0].y), b2Vec2(c[1].x, c[1].y), b2Vec2(c[3].x, c[3].y),
                         b2Vec2(c[2].x, c[2].y)};
    }
    pulse.step();
}

int boneCageRenderComponent::hitTestHandles(const b2Vec2& point)
{
    // Corners are tested before midpoints and win where they overlap. To tell a miss from an
    // earlier pick, call clearSelectedHandle first.
    for (int i = 0; i < 8; ++i)
        if (handles[std::size_t(i)] && handles[std::size_t(i)]->hitTest(point)) {
            selectedHandle = i;
            break;
        }
    return selectedHandle;
}

void boneCageRenderComponent::setVisible(bool visible)
{
    if (quad) quad->visible = visible;
    for (renderBasicTextureEntity* handle : handles)
        if (handle) handle->visible = visible;
}

bool boneCageRenderComponent::isVisible() const
{
    return quad && quad->visible;
}

b2Vec2 boneCageRenderComponent::getHandlePosition(int handle) const
{
    // A bad index or missing sprite gives the origin, which is also a possible real position.
    if (handle < 0 || handle >= 8 || !handles[std::size_t(handle)]) return b2Vec2(0.0f, 0.0f);
    return handles[std::size_t(handle)]->position;
}
