/*
 * Each update first places the sprites from the stored centre, width and height, then measures the
 * rig again and stores new bounds, so the bones decide the size and the members only carry it
 * between frames. A drag goes the other way: it turns the change in corner spread into a scale and
 * an offset, works out new world rest points for all bones, and writes them down the hierarchy.
 * Both paths depend on the same corner numbering, and both take their rig from the engine state
 * unless a caller passes a bone directly.
 */
#include "render/components/bound_control_nodes.h"

#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "state/engine_state.h"

#include <cmath>
#include <vector>

namespace {

// How close a dragged corner may come to the opposite side before it is held off it.
constexpr float kMinSpread = 0.001f;

meshBone* globalRootBone()
{
    meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition();
    return rig ? rig->getRootBone() : nullptr;
}

// new / old corner spread; 1 when the old spread is empty, so a rig whose rest points lie on
// one line keeps finite rest points on that axis.
float spreadRatio(float newSpread, float oldSpread)
{
    return oldSpread != 0.0f ? newSpread / oldSpread : 1.0f;
}

} // namespace

// A picture that fails to load leaves its sprite null, so every later use of box or corners tests
// the pointer first.
boundControlNodes::boundControlNodes(const std::string& name, basicGame* game, const std::string& boxTexture,
                                     const std::string& cornerTexture, const b2Vec2& centre, float width,
                                     float height)
    : directibleGameProcessInterface(name), game(game), centre(centre), width(width), height(height)
{
    box = game->makeSprite(boxTexture, 0.2f);
    if (box) box->tag = 1;
    for (renderBasicTextureEntity*& corner : corners)
        if ((corner = game->makeSprite(cornerTexture, 0.2f))) corner->size = b2Vec2(0.6f, 0.6f);
    layoutCorners();
}

// The sprites are flagged for removal and not deleted here, because the render manager owns them.
boundControlNodes::~boundControlNodes()
{
    if (box) box->removeMark = true;
    for (renderBasicTextureEntity* corner : corners)
        if (corner) corner->removeMark = true;
}

b2Vec2 boundControlNodes::cornerPosition(int i) const
{
    // Corners run 0 (-x, +y), 1 (-x, -y), 2 (+x, -y), 3 (+x, +y), and the tables in
    // dragCornerAgainst rely on this order. With centre (0, 0), width 4, height 2 and margin 1.5,
    // corner 0 sits at (-3.5, 2.5).
    static constexpr float signs[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    return b2Vec2(centre.x + signs[i][0] * (cornerMargin + width / 2.0f),
                  centre.y + signs[i][1] * (cornerMargin + height / 2.0f));
}

void boundControlNodes::layoutCorners()
{
    for (int i = 0; i < 4; ++i)
        if (corners[i]) corners[i]->position = cornerPosition(i);
}

void boundControlNodes::update()
{
    if (box) {
        box->position = centre;
        box->size = b2Vec2(width + 2.0f * cornerMargin, height + 2.0f * cornerMargin);
        box->opacity = 0.25f;
        box->visible = !hidden;
    }
    for (int i = 0; i < 4; ++i) {
        if (!corners[i]) continue;
        const float size = i == selectedCorner ? 0.9f : 0.6f;
        corners[i]->size = b2Vec2(size, size);
        corners[i]->opacity = 0.9f;
        corners[i]->visible = !hidden;
    }
    // The box was sized before the fit: it shows the previous frame's bounds.
    fitToRig();
}

void boundControlNodes::fitToRig()
{
    fitToBone(globalRootBone());
}

void boundControlNodes::dragCorner(int corner, const b2Vec2& delta)
{
    if (meshBone* root = globalRootBone()) dragCornerAgainst(root, corner, delta);
}

void boundControlNodes::fitToBone(meshBone* bone)
{
    std::vector<glm::vec2> points;
    if (bone) {
        for (meshBone* b : bone->getAllChildren()) {
            const glm::vec4 s = b->getWorldRestStartPt(), e = b->getWorldRestEndPt();
            points.emplace_back(s.x, s.y);
            points.emplace_back(e.x, e.y);
        }
    } else {
        // This lasts until the next update, which sets the opacities again before it fits; the
        // fade therefore has to come after those lines in the frame.
        if (box) box->opacity = 0.0f;
        for (renderBasicTextureEntity* corner : corners)
            if (corner) corner->opacity = 0.0f;
    }
    VectorUtil::boundingRect rect;
    VectorUtil::getBoundingRect(rect, points);
    centre = b2Vec2((rect.minX + rect.maxX) / 2.0f, (rect.minY + rect.maxY) / 2.0f);
    width = rect.maxX - rect.minX;
    height = rect.maxY - rect.minY;
    layoutCorners();
}

void boundControlNodes::dragCornerAgainst(meshBone* root, int k, const b2Vec2& delta)
{
    if (k < 0 || k > 3) return;
    b2Vec2 P[4];
    for (int i = 0; i < 4; ++i)
        P[i] = corners[i] ? corners[i]->position : cornerPosition(i);
    // Q keeps the corners as they were before the drag, for the old spread.
    b2Vec2 Q[4] = {P[0], P[1], P[2], P[3]};
    b2Vec2 n = P[k] + delta;

    // The side the corner must not land on, and which way is inside of it.
    struct sideRule {
        int xSide;
        float xInside;
        int ySide;
        float yInside;
    };
    // Indexed by the dragged corner. For corner 0 the x limit is corner 2 with inside towards -x,
    // so landing on its x gives that x minus 0.001; the y limit is corner 1 with inside towards
    // +y.
    static constexpr sideRule rules[4] = {{2, -1, 1, 1}, {2, -1, 0, -1}, {1, 1, 0, -1}, {1, 1, 1, 1}};
    const sideRule& rule = rules[k];
    if (std::abs(n.x - P[rule.xSide].x) <= kMinSpread) n.x = P[rule.xSide].x + rule.xInside * kMinSpread;
    if (std::abs(n.y - P[rule.ySide].y) <= kMinSpread) n.y = P[rule.ySide].y + rule.yInside * kMinSpread;
    // The dragged corner shares its x with one neighbour and its y with the other, so both follow
    // and the box stays a rectangle. The opposite corner does not move.
    switch (k) {
    case 0: P[0] = n, P[1].x = n.x, P[3].y = n.y; break;
    case 1: P[1] = n, P[0].x = n.x, P[2].y = n.y; break;
    case 2: P[2] = n, P[3].x = n.x, P[1].y = n.y; break;
    default: P[3] = n, P[2].x = n.x, P[0].y = n.y; break;
    }
    for (int i = 0; i < 4; ++i)
        if (corners[i]) corners[i]->position = P[i];

    // The scale is taken on the corner spread, which includes the margins.
    const float sx = spreadRatio(P[2].x - P[0].x, Q[2].x - Q[0].x);
    // With width 4 and margin 1.5 the spread is 7; dragging corner 2 right by 7 makes it 14, so sx
    // is 2 and the width becomes 8.
    const float sy = spreadRatio(P[3].y - P[2].y, Q[3].y - Q[2].y);
    const b2Vec2 oldCentre = centre;
    // Corners 1 and 3 are diagonal, so their midpoint is the new centre. The old one is saved
    // first because the rest points are measured from it.
    centre = 0.5f * (P[1] + P[3]);
    width *= sx;
    height *= sy;

    restPositionMap positions;
    const auto moved = [&](const glm::vec4& p) {
        return glm::vec4(sx * (p.x - oldCentre.x) + centre.x, sy * (p.y - oldCentre.y) + centre.y, 0.0f, 1.0f);
    };
    // All targets are computed before any bone is written, so each is measured from the pose
    // before the drag. In the example above, with the old centre at x 0, the centre moves to 3.5
    // and a point at x 2 goes to 7.5.
    for (meshBone* b : root->getAllChildren())
        positions[b->getName()] = {moved(b->getWorldRestStartPt()), moved(b->getWorldRestEndPt())};
    applyRestPositions(positions, root, root);
}

// A parent is written and the transforms recomputed before its children are visited, so each child
// is set under its ancestors' new rest pose. A bone without an entry keeps its points, but its
// children are still visited.
void boundControlNodes::applyRestPositions(const restPositionMap& positions, meshBone* bone, meshBone* root)
{
    if (!bone || !root) return;
    const auto found = positions.find(bone->getName());
    if (found != positions.end()) {
        bone->setRestStartPt(found->second.first);
        bone->setRestEndPt(found->second.second);
    }
    root->computeRestParentTransforms();
    for (meshBone* child : bone->getChildren())
        applyRestPositions(positions, child, root);
}

// A miss leaves no corner selected. The selected corner is drawn larger from the next update.
bool boundControlNodes::hitTestCorners(const b2Vec2& point)
{
    selectedCorner = -1;
    for (int i = 0; i < 4; ++i)
        if (corners[i] && corners[i]->hitTest(point)) {
            selectedCorner = i;
            return true;
        }
    return false;
}
