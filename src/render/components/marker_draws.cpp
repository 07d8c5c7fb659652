/*
 * Draws editing markers as sprites on the canvas: force arrows, a named anchor, mesh points for
 * attachments, a point embedded in a triangle, and a box that gathers bones. Each class makes its
 * sprites in the constructor, restyles them in update and marks them for removal in the
 * destructor. Presses and drags write to a store or to the object's own fields, which update reads
 * afresh. The barycentric marker differs: press and refreshMarker set its position, not update.
 */
#include "render/components/marker_draws.h"

#include "foundation/vector_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/vert_attach_holder.h"
#include "motors/scene/force_field_motor.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <algorithm>

namespace {

void markAll(const std::vector<renderBasicTextureEntity*>& sprites)
{
    for (renderBasicTextureEntity* sprite : sprites)
        if (sprite) sprite->removeMark = true;
}

// The attachment being edited, or null.
vertAttachPoint* selectedAttachment(vertAttachHolder* holder)
{
    if (!holder) return nullptr;
    std::vector<vertAttachPoint>& list = holder->getAttachments();
    // The index may be negative or outlast its list. The pointer returned leads into the vector,
    // so it holds only until the list changes; callers fetch it anew on each call.
    if (holder->selected_idx < 0 || holder->selected_idx >= int(list.size())) return nullptr;
    return &list[std::size_t(holder->selected_idx)];
}

} // namespace

// ---- forceFieldDraw ----

forceFieldDraw::forceFieldDraw(const std::string& name, basicGame* game, forceFieldMotor* motor)
    : directibleGameProcessInterface(name), motor(motor)
{
    for (int i = 0; i < kArrowCount; ++i) {
        renderBasicTextureEntity* arrow = game->makeSprite("line-block.png", 0.2f);
        if (!arrow) continue;
        arrow->setColor(1.0f, 1.0f, 0.35f);
        arrows.push_back(arrow);
    }
    show(true);
}

forceFieldDraw::~forceFieldDraw()
{
    markAll(arrows);
}

void forceFieldDraw::update()
{
    if (!shown) return;
    const glm::vec2 origin = motor->getOrigin();
    const float r = motor->getRadius();
    // A radius of 5 gives a spacing of 1, with ten columns from 5 left of the origin to 4 right of
    // it.
    const float spacing = 2.0f * r / 10.0f;
    pulse.step();
    const float v = pulse.getValue();
    // Row by row from the lower left; the grid ends one spacing short of the far sides.
    b2Vec2 p(origin.x - r, origin.y - r);
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        renderBasicTextureEntity* arrow = arrows[i];
        arrow->position = p;
        const glm::vec2 force = motor->getForceAt(glm::vec2(p.x, p.y));
        if (glm::length(force) > 0.0f) {
            arrow->visible = true;
            // The arrow runs from its grid point along the force, at 0.025 units per unit of
            // force: a force of (40, 0) draws 1 unit to the right. The pulse changes width and
            // opacity, not length.
            arrow->setAsLine(p, p + 0.025f * b2Vec2(force.x, force.y), 0.025f + 0.02f * v);
            arrow->opacity = clampUnit(v);
        } else {
            arrow->visible = false;
        }
        if ((i + 1) % 10 == 0)
            p = b2Vec2(origin.x - r, p.y + spacing);
        else
            p.x += spacing;
    }
}

void forceFieldDraw::show(bool flag)
{
    shown = flag;
    for (renderBasicTextureEntity* arrow : arrows)
        arrow->visible = flag;
}

void forceFieldDraw::setTime(float startFrame, float currentFrame)
{
    lastTime = currentFrame;
    // This runs the motor that was passed in; update only samples its forces and never advances
    // it.
    motor->runToTime(startFrame, currentFrame);
}

// ---- anchorPointDraw ----

anchorPointDraw::anchorPointDraw(const std::string& name, basicGame* game)
    : directibleGameProcessInterface(name)
{
    marker = game->makeSprite("ui-toolbar-stop.png", 0.2f);
}

anchorPointDraw::~anchorPointDraw()
{
    if (marker) marker->removeMark = true;
}

void anchorPointDraw::update()
{
    // Without a name there is no anchor to look up, so the marker keeps its last place and look.
    if (anchorName.empty() || !marker) return;
    pulse.step();
    spin += 0.1f;
    // Drawing only reads the store: a clip without an anchor shows the origin.
    glm::vec2 point(0.0f, 0.0f);
    if (anchorPointHolder* holder = tvk::engine_state::getAnchorPointHolder())
        if (const anchorPoint* anchor = holder->getAnchor(anchorName)) point = anchor->point;
    marker->size = b2Vec2(1.0f, 1.0f);
    marker->position = b2Vec2(point.x, point.y);
    marker->opacity = clampUnit(pulse.getValue());
    marker->rotation = spin;
}

void anchorPointDraw::setAnchorPoint(const b2Vec2& point)
{
    if (anchorPointHolder* holder = tvk::engine_state::getAnchorPointHolder())
        holder->setAnchor(anchorName, glm::vec2(point.x, point.y));
}

void anchorPointDraw::setActive(bool flag)
{
    active = flag;
    if (marker) marker->visible = flag;
}

// ---- vertAttachDraw ----

vertAttachDraw::vertAttachDraw(const std::string& name, basicGame* game)
    : directibleGameProcessInterface(name), game(game)
{
    const posedCharacterMesh* character = tvk::engine_state::getRenderPoseEntity();
    // Points are counted once, here. Dot i stands for point i in update and press, so points added
    // to the character later get no dot.
    const int count = character ? character->getPointCount() : 0;
    for (int i = 0; i < count; ++i)
        if (renderBasicTextureEntity* dot = game->makeSprite("bone-circle.png", 0.2f)) dots.push_back(dot);
}

vertAttachDraw::~vertAttachDraw()
{
    markAll(dots);
}

void vertAttachDraw::update()
{
    const float k = 1.5f * game->getMarkerUnit();
    vertAttachHolder* holder = tvk::engine_state::getVertAttachHolder();
    const vertAttachPoint* selected = selectedAttachment(holder);
    const int mode = holder ? holder->edit_mode : 0;
    const posedCharacterMesh* character = tvk::engine_state::getRenderPoseEntity();
    // Null without a character, which makes posedCount 0 and hides every dot before posed is read.
    const float* posed = character ? character->getPosedPoints() : nullptr;
    // The character may have been rebuilt with fewer points since the dots were made.
    const int posedCount = posed ? character->getPointCount() : 0;
    for (int i = 0; i < int(dots.size()); ++i) {
        renderBasicTextureEntity* dot = dots[std::size_t(i)];
        if (i >= posedCount) {
            dot->visible = false;
            continue;
        }
        dot->visible = shown;
        dot->position = b2Vec2(posed[3 * i], posed[3 * i + 1]);
        dot->size = b2Vec2(dotFactor * k, dotFactor * k);
        dot->setColor(1.0f, 1.0f, 0.0f);
        dot->opacity = 0.35f;
        // Mode 1 marks every point in the selected attachment's group, mode 0 only its single
        // point.
        if (selected && ((mode == 1 && selected->hasGroupIdx(i)) || (mode == 0 && selected->idx == i))) {
            dot->setColor(1.0f, 0.0f, 0.0f);
            dot->opacity = 1.0f;
        }
    }
}

void vertAttachDraw::press(const b2Vec2& point, bool remove)
{
    vertAttachHolder* holder = tvk::engine_state::getVertAttachHolder();
    vertAttachPoint* selected = selectedAttachment(holder);
    if (!selected) return;
    // In mode 1 the loop goes on, so one press can change all dots under the pointer. In other
    // modes the first dot hit, the one with the lowest index, becomes the attachment's point and
    // ends the search.
    for (int i = 0; i < int(dots.size()); ++i) {
        if (!dots[std::size_t(i)]->hitTest(point)) continue;
        if (holder->edit_mode == 1) {
            // A point already in some group is not added, so a press here never puts one point
            // into two groups.
            if (remove)
                selected->removeGroupIdx(i);
            else if (!holder->isIdxInAnyGroup(i))
                selected->addGroupIdx(i);
        } else {
            selected->idx = i;
            return;
        }
    }
}

// ---- baryCentricTriDraw ----

baryCentricTriDraw::baryCentricTriDraw(const std::string& name, basicGame* game)
    : directibleGameProcessInterface(name), game(game)
{
    marker = game->makeSprite("bone-circle.png", 0.2f);
}

baryCentricTriDraw::~baryCentricTriDraw()
{
    if (marker) marker->removeMark = true;
}

void baryCentricTriDraw::update()
{
    const float k = 1.5f * game->getMarkerUnit();
    pulse.step();
    if (!marker) return;
    marker->visible = shown;
    marker->size = b2Vec2(markerFactor * k, markerFactor * k);
    marker->setColor(pulse.getValue(), 0.3f, 0.0f);
}

void baryCentricTriDraw::press(const b2Vec2& point)
{
    const posedCharacterMesh* character = tvk::engine_state::getRenderPoseEntity();
    if (!character) return;
    const triangleHit hit = character->pickTriangle(glm::vec2(point.x, point.y));
    // A press that hits no triangle leaves the old embedding and marker as they are, and the
    // callback is not called.
    if (hit.triangle < 0) return;
    embedded = {hit.triangle, hit.w0, hit.w1, hit.w2};
    if (callback) callback(hit.triangle, glm::vec3(hit.w0, hit.w1, hit.w2));
    if (marker) marker->position = point;
}

b2Vec2 baryCentricTriDraw::getEmbeddedPoint() const
{
    // The check below needs three indices per triangle: with 12 indices, triangle 3 passes as 3 *
    // 3 + 3 = 12, and triangle 4 fails at 15.
    const posedCharacterMesh* character = tvk::engine_state::getRenderPoseEntity();
    // No embedding yet, or one made on another mesh: no triangle to read.
    if (!character || embedded.triangle < 0 ||
        3 * std::size_t(embedded.triangle) + 3 > std::size_t(character->getIndexCount()))
        return b2Vec2(0.0f, 0.0f);
    triangleHit hit;
    hit.triangle = embedded.triangle;
    hit.w0 = embedded.w0;
    hit.w1 = embedded.w1;
    hit.w2 = embedded.w2;
    const glm::vec2 p = character->pointFromTriangleHit(hit);
    return b2Vec2(p.x, p.y);
}

// Since update never moves the marker, this must be called to bring it back to its embedded point
// after the mesh has moved. Without a usable embedding it goes to the world origin.
void baryCentricTriDraw::refreshMarker()
{
    if (marker) marker->position = getEmbeddedPoint();
}

// ---- boneBoundsDraw ----

boneBoundsDraw::boneBoundsDraw(const std::string& name, basicGame* game)
    : directibleGameProcessInterface(name)
{
    box = game->makeSprite("black.png", 0.2f);
    if (box) {
        box->opacity = 0.35f;
        box->visible = false;
    }
}

boneBoundsDraw::~boneBoundsDraw()
{
    if (box) box->removeMark = true;
}

void boneBoundsDraw::update()
{
    if (!box || !box->visible) return;
    box->size = max - min;
    box->position = 0.5f * (min + max);
}

void boneBoundsDraw::boundCorners()
{
    std::vector<glm::vec2> points;
    for (const b2Vec2& c : corners)
        points.emplace_back(c.x, c.y);
    const auto [low, high] = VectorUtil::getMinMaxPts(points);
    min = b2Vec2(low.x, low.y);
    max = b2Vec2(high.x, high.y);
}

void boneBoundsDraw::beginBox(const b2Vec2& point)
{
    for (b2Vec2& c : corners)
        c = point;
    min = max = anchor = point;
}

void boneBoundsDraw::dragBox(const b2Vec2& point)
{
    // Dragging from (1, 1) to (4, 3) gives the corners (1, 1), (1, 3), (4, 3), (4, 1), from which
    // boundCorners makes min (1, 1) and max (4, 3).
    setCorners(anchor, b2Vec2(anchor.x, point.y), point, b2Vec2(point.x, anchor.y));
}

void boneBoundsDraw::setCorners(const b2Vec2& a, const b2Vec2& b, const b2Vec2& c, const b2Vec2& d)
{
    corners[0] = a;
    corners[1] = b;
    corners[2] = c;
    corners[3] = d;
    boundCorners();
}

void boneBoundsDraw::setActive(bool flag)
{
    active = flag;
    if (box) box->visible = flag;
}

void boneBoundsDraw::collectBones(const std::map<std::string, meshBone*>& bones)
{
    // The list is rebuilt on each call. A bone counts only when both ends lie in the box, so one
    // that crosses an edge is left out. For min (0, 0) and max (4, 2) the test uses centre (2, 1),
    // width 4 and height 2. The map must hold no null bones.
    bonesInside.clear();
    const glm::vec2 centre(0.5f * (min.x + max.x), 0.5f * (min.y + max.y));
    const float width = max.x - min.x, height = max.y - min.y;
    for (const auto& [name, bone] : bones) {
        const glm::vec4 s = bone->getWorldStartPt(), e = bone->getWorldEndPt();
        if (VectorUtil::ptInCenteredBox(width, height, glm::vec2(s.x, s.y), centre) &&
            VectorUtil::ptInCenteredBox(width, height, glm::vec2(e.x, e.y), centre))
            bonesInside.push_back(bone);
    }
}
