/*
 * Selects, drags and keys control points for the grid and poly deform editors. The base class runs
 * the mouse gesture, the sprites and the undo list, and asks the derived class where the points
 * are and how to move them. A drag goes from onMouse through moveSelection into the motor's
 * curves, and the nodes are later placed from the motor (grid) or from the mesh preview (poly).
 * selection is the ordered list handed to the motor, while selectionSet holds the same indices for
 * lookup and colouring; a press can clear the first, and the release brings both back in step.
 */
#include "render/components/deform_points_edit_component.h"

#include "foundation/mesh_coords.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cmath>

namespace {

bool inBox(const glm::vec2& p, const glm::vec2& low, const glm::vec2& high)
{
    // The borders count as inside, so a box of zero size still holds a point lying exactly on it.
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
}

std::pair<glm::vec2, glm::vec2> boundsOf(const std::vector<glm::vec2>& points)
{
    // front() needs at least one point, so the caller must rule out an empty list first.
    glm::vec2 low = points.front(), high = points.front();
    for (const glm::vec2& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    return {low, high};
}

void keyCurve(basicInterpolator* curve, float time, float value)
{
    // The cast gives null for a null curve as well as for one of another kind, so both are
    // skipped.
    if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) keyed->setKey(time, value);
}

} // namespace

// ---- the shared editor ----

deformPointsEditComponent::deformPointsEditComponent(basicGame* game, textureObject* texture,
                                                     meshRenderRegion* region, meshDeformMotor* motor)
    : deformRenderComponent(game, texture, region), motor(motor)
{
    // Turns true at the first movement of a selection and stays so past the release, until the
    // next press.
    liveRecompute = false;
    showPreview = true;
    band = game->makeSprite("black.png", 0.2f);
    if (band) {
        band->opacity = 0.7f;
        band->visible = false;
    }
}

deformPointsEditComponent::~deformPointsEditComponent()
{
    clearSprites(nodes);
    clearSprites(keyHalos);
    clearSprites(lines);
    if (band) band->removeMark = true;
}

void deformPointsEditComponent::clearSprites(std::vector<renderBasicTextureEntity*>& sprites)
{
    for (renderBasicTextureEntity* sprite : sprites)
        sprite->removeMark = true;
    sprites.clear();
}

void deformPointsEditComponent::makeNodes(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        renderBasicTextureEntity* halo = game->makeSprite("plain-node.png", 0.2f);
        renderBasicTextureEntity* node = game->makeSprite("plain-node.png", 0.2f);
        if (!halo || !node) return;
        halo->size = node->size = b2Vec2(0.15f, 0.15f);
        halo->visible = false;
        // Halo and node are added as a pair, so index i means the same point in both lists.
        keyHalos.push_back(halo);
        nodes.push_back(node);
    }
}

void deformPointsEditComponent::makeLines(std::size_t count, float opacity)
{
    for (std::size_t i = 0; i < count; ++i) {
        renderBasicTextureEntity* line = game->makeSprite("dotted-line.png", 0.2f);
        if (!line) return;
        line->opacity = opacity;
        lines.push_back(line);
    }
}

void deformPointsEditComponent::placeNodes(const std::vector<glm::vec2>& points, float selectedScale)
{
    // The floor keeps nodes from shrinking to nothing, which matters because pick uses nodeSize as
    // its radius. With a unit of 0.5 and a factor of 1, nodeSize is 0.8 * 0.5 = 0.4.
    const float unit = std::max(game->getMarkerUnit(), 0.1f);
    nodeSize = nodeSizeFactor * 0.8f * unit;
    // keyFrames holds whole frames, so the shown time is cut to one: 12.7 looks up frame 12.
    const bool onKeyFrame =
        std::find(keyFrames.begin(), keyFrames.end(), int(std::trunc(currentFrame))) != keyFrames.end();
    const std::size_t count = std::min({points.size(), nodes.size(), keyHalos.size()});
    for (std::size_t j = 0; j < count; ++j) {
        renderBasicTextureEntity* node = nodes[j];
        renderBasicTextureEntity* halo = keyHalos[j];
        node->position = halo->position = b2Vec2(points[j].x, points[j].y);
        const bool selected = selectionSet.count(int(j)) > 0;
        // With nothing selected the nodes are white; once there is a selection, the nodes outside
        // it turn grey so that the selected ones stand out.
        if (selectionSet.empty())
            node->setColor(1.0f, 1.0f, 1.0f);
        else if (selected)
            node->setColor(1.0f, 1.0f, 0.5f);
        else
            node->setColor(0.5f, 0.5f, 0.5f);
        // Only the drawn size grows: at nodeSize 0.4 and a scale of 1.2 the node is 0.48 wide,
        // while its pick radius stays 0.4.
        const float size = selected ? nodeSize * selectedScale : nodeSize;
        node->size = b2Vec2(size, size);
        halo->visible = onKeyFrame;
        if (onKeyFrame) {
            halo->setColor(0.0f, 0.0f, 0.0f);
            halo->opacity = 0.7f;
            halo->size = b2Vec2(2.5f * nodeSize, 2.5f * nodeSize);
        }
    }
}

std::optional<int> deformPointsEditComponent::pick(const glm::vec2& p) const
{
    // nodeSize is zero until placeNodes has run, so before that only an exact hit counts.
    const std::vector<glm::vec2> points = controlPoints();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (glm::length(points[i] - p) <= nodeSize) return int(i);
    return std::nullopt;
}

void deformPointsEditComponent::refreshKeyFrames()
{
    // The set merges frames keyed on several curves and leaves keyFrames in ascending order. A key
    // at 11.6 is listed as frame 12.
    std::set<int> frames;
    for (const auto& [name, curve] : motor->interpolators)
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve))
            for (int index : keyed->getKeyPointIndices())
                frames.insert(int(std::lround(keyed->getPoints()[std::size_t(index)].x)));
    keyFrames.assign(frames.begin(), frames.end());
}

// The press chooses between moving the selection and drawing the band, the drag carries that out,
// and the release settles the selection. With command held the press starts no move, and the
// release toggles the node under the press point, wherever the pointer ended.
void deformPointsEditComponent::onMouse(gesturePhase phase, bool, bool command, float x, float y)
{
    if (!canEdit()) return;
    const glm::vec2 p(x, y);
    if (phase == gesturePhase::press) {
        liveRecompute = false;
        dragging = true;
        moving = false;
        undoPending = false;
        pressPoint = lastPoint = p;
        if (band) {
            band->visible = true;
            band->position = b2Vec2(0.0f, 0.0f);
            band->size = b2Vec2(0.0f, 0.0f);
        }
        if (!selection.empty() && !command) {
            if (selection.size() == 1) {
                // An empty optional equals no index, so a press on empty space starts no move. A
                // single selected node must itself be the one picked.
                moving = pick(pressPoint) == selection.front();
            } else {
                const std::vector<glm::vec2> points = controlPoints();
                std::vector<glm::vec2> chosen;
                for (int i : selection)
                    if (i < int(points.size())) chosen.push_back(points[std::size_t(i)]);
                if (!chosen.empty()) {
                    const auto [low, high] = boundsOf(chosen);
                    // The box grows by nodeSize on each side so that the rim of an outer node can
                    // be grabbed. Nodes at (0, 0) and (4, 2) with nodeSize 0.5 give a box from
                    // (-0.5, -0.5) to (4.5, 2.5), and a press anywhere in it moves the whole
                    // selection.
                    moving = inBox(pressPoint, low - glm::vec2(nodeSize), high + glm::vec2(nodeSize));
                }
            }
            // The node colours follow at the release.
            if (!moving) selection.clear();
        }
        // The snapshot waits for the first drag event, so a click on the selection without
        // movement adds no undo step.
        undoPending = moving;
    } else if (phase == gesturePhase::drag) {
        if (!dragging) return;
        if (moving) {
            if (undoPending) {
                undoPending = false;
                pushUndoSnapshot();
            }
            // Each step runs from the last event, not from the press, because moveSelection adds
            // it to what is there. A press at x 2 and drags to 3 and 5 pass 1 and then 2.
            const glm::vec2 delta = p - lastPoint;
            lastPoint = p;
            moveSelection(delta);
            liveRecompute = true;
        } else if (band) {
            // The sprite is placed by its centre: a band from (1, 1) to (5, 3) has size 4 by 2 and
            // centre (3, 2).
            band->size = b2Vec2(std::abs(x - pressPoint.x), std::abs(y - pressPoint.y));
            band->position = b2Vec2(0.5f * (x + pressPoint.x), 0.5f * (y + pressPoint.y));
        }
    } else if (phase == gesturePhase::release) {
        dragging = false;
        if (band) band->visible = false;
        // A drag may have added keys, so the halo frames are gathered again before the early
        // returns below.
        refreshKeyFrames();
        if (command) {
            const std::optional<int> hit = pick(pressPoint);
            if (!hit) return;
            // erase returns the number removed, so one call both tests for the node and takes it
            // out.
            if (selectionSet.erase(*hit)) {
                std::erase(selection, *hit);
            } else {
                selection.push_back(*hit);
                selectionSet.insert(*hit);
            }
            return;
        }
        if (moving) {
            moving = false;
            return;
        }
        // Taking the minimum and maximum lets the band be drawn in any direction.
        const glm::vec2 low = glm::min(pressPoint, p), high = glm::max(pressPoint, p);
        const std::vector<glm::vec2> points = controlPoints();
        selection.clear();
        for (std::size_t i = 0; i < points.size(); ++i)
            if (inBox(points[i], low, high)) selection.push_back(int(i));
        // A plain click gives a box of no size, which seldom holds a point, so the node under the
        // press is tried instead.
        if (selection.empty())
            if (const std::optional<int> hit = pick(pressPoint)) selection.push_back(*hit);
        selectionSet = std::set<int>(selection.begin(), selection.end());
    }
}

void deformPointsEditComponent::clearSelection()
{
    selection.clear();
    selectionSet.clear();
}

void deformPointsEditComponent::takeSnapshot(snapshot& into)
{
    for (const auto& [name, curve] : motor->interpolators)
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
            // Each curve is copied in full, so later edits to the live one do not reach the
            // snapshot. Curves of other kinds are not recorded.
            auto copy = std::make_unique<bezierPathSplineInterpolator>(0.0f, 0.0f);
            copy->copyFrom(*keyed);
            into.curves[name] = std::move(copy);
        }
}

void deformPointsEditComponent::restoreSnapshot(const snapshot& from)
{
    // Curves added since the snapshot must go too. Their names are collected first because
    // removing entries while walking the map could invalidate the iterator.
    std::vector<std::string> gone;
    for (const auto& [name, curve] : motor->interpolators)
        if (dynamic_cast<bezierPathSplineInterpolator*>(curve) && !from.curves.count(name)) gone.push_back(name);
    for (const std::string& name : gone)
        motor->removeInterpolator(name);
    for (const auto& [name, curve] : from.curves) {
        // The motor gets a fresh copy because the snapshot owns its curves, and undoLast destroys
        // it right after the restore.
        auto* copy = new bezierPathSplineInterpolator(0.0f, 0.0f);
        copy->copyFrom(*curve);
        motor->setInterpolator(name, copy);
    }
}

void deformPointsEditComponent::pushUndoSnapshot()
{
    // The grid's takeSnapshot and restoreSnapshot use their cast motor without a null test, so
    // they may run only after canEdit has passed.
    if (!canEdit()) return;
    auto taken = std::make_unique<snapshot>();
    takeSnapshot(*taken);
    undoList.push_back(std::move(taken));
}

void deformPointsEditComponent::undoLast()
{
    if (canEdit() && !undoList.empty()) {
        // The restore comes before pop_back, which frees the snapshot being read.
        restoreSnapshot(*undoList.back());
        undoList.pop_back();
    }
    refreshKeyFrames();
}

void deformPointsEditComponent::pasteFromClipboard()
{
    if (canEdit()) {
        pushUndoSnapshot();
        pasteClipboard();
    }
    refreshKeyFrames();
}

void deformPointsEditComponent::clearAnimationAtFrame()
{
    if (canEdit()) {
        pushUndoSnapshot();
        for (const auto& [name, curve] : motor->interpolators)
            if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
                // A negative index means this curve has no key at the frame, and it is left as it
                // is.
                const int point = keyed->findKeyPointAtTime(currentFrame);
                if (point >= 0) keyed->removeKey(point, false);
            }
    }
    refreshKeyFrames();
}

void deformPointsEditComponent::breakDownAtFrame()
{
    if (canEdit()) {
        pushUndoSnapshot();
        for (const auto& [name, curve] : motor->interpolators)
            if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) keyed->keyCurrentValueAtFrame(currentFrame);
    }
    refreshKeyFrames();
}

// ---- grid ----

deformGridRenderComponent::deformGridRenderComponent(basicGame* game, textureObject* texture,
                                                     meshRenderRegion* region)
    : deformPointsEditComponent(game, texture, region, tvk::engine_state::getSelectedRegionDeformMotor())
{
}

bool deformGridRenderComponent::canEdit() const
{
    const auto* grid = dynamic_cast<const meshDeformGridMotor*>(motor);
    // Both the motor's kind and a built lattice are needed, since an edit reads the lattice's
    // points.
    return grid && grid->getGrid();
}

std::vector<glm::vec2> deformGridRenderComponent::controlPoints() const
{
    const auto* grid = dynamic_cast<const meshDeformGridMotor*>(motor);
    if (!grid || !grid->getGrid()) return {};
    return grid->getGrid()->curPts;
}

void deformGridRenderComponent::followMotor()
{
    auto* grid = dynamic_cast<meshDeformGridMotor*>(motor);
    if (grid && grid->getGrid()) {
        // ResX counts the rows and ResY the columns; the curve names and point indices follow the
        // same order.
        const int rows = grid->getGridResX(), columns = grid->getGridResY();
        // A lattice of 3 rows and 4 columns has 3 * 3 = 9 segments along rows and 4 * 2 = 8 along
        // columns, 17 in all.
        const std::size_t segments = std::size_t(rows * (columns - 1) + columns * (rows - 1));
        // Sprites are remade only when their number changes. Going from 3 by 4 to 4 by 3 keeps the
        // same 17 lines, which works because they are all placed anew below.
        if (lines.size() != segments) {
            clearSprites(lines);
            makeLines(segments, 0.8f);
        }
        const std::size_t pointCount = grid->getGrid()->restPts.size();
        if (nodes.size() != pointCount) {
            // Nodes and halos are cleared together to keep their indices paired.
            clearSprites(nodes);
            clearSprites(keyHalos);
            refreshKeyFrames();
            makeNodes(pointCount);
            for (std::size_t i = 0; i < nodes.size(); ++i)
                nodes[i]->position = b2Vec2(grid->getGrid()->curPts[i].x, grid->getGrid()->curPts[i].y);
        }
        const std::vector<glm::vec2>* points = grid->getGridPtsAtTime(currentFrame);
        if (points && !points->empty()) {
            placeNodes(*points, 1.0f);
            const float thickness = nodeSizeFactor * 0.09f;
            // Points are stored row by row: with 4 columns, row 2 and column 1 is index 2 * 4 + 1
            // = 9.
            const auto at = [&](int i, int k) {
                const glm::vec2 p = (*points)[std::size_t(i * columns + k)];
                return b2Vec2(p.x, p.y);
            };
            std::size_t line = 0;
            for (int i = 0; i < rows; ++i)
                for (int k = 0; k + 1 < columns && line < lines.size(); ++k)
                    lines[line++]->setAsLine(at(i, k), at(i, k + 1), thickness);
            // Here i is the column and k the row, so the arguments of at swap places.
            for (int i = 0; i < columns; ++i)
                for (int k = 0; k + 1 < rows && line < lines.size(); ++k)
                    lines[line++]->setAsLine(at(k, i), at(k + 1, i), thickness);
        }
    }
}

void deformGridRenderComponent::moveSelection(const glm::vec2& delta)
{
    if (auto* grid = dynamic_cast<meshDeformGridMotor*>(motor)) grid->moveGridPts(selection, delta, currentFrame);
}

void deformGridRenderComponent::takeSnapshot(snapshot& into)
{
    auto* grid = dynamic_cast<meshDeformGridMotor*>(motor);
    into.resX = grid->getGridResX();
    into.resY = grid->getGridResY();
    deformPointsEditComponent::takeSnapshot(into);
}

void deformGridRenderComponent::restoreSnapshot(const snapshot& from)
{
    auto* grid = dynamic_cast<meshDeformGridMotor*>(motor);
    // The lattice gets its old resolution back before the curves are restored, since a curve's
    // name holds its row and column. The base class then puts the saved curves over whatever the
    // rebuild left.
    if (from.resX > 0 && (from.resX != grid->getGridResX() || from.resY != grid->getGridResY())) {
        grid->clearPtCurves();
        grid->buildGrid(from.resX, from.resY, false, currentFrame);
    }
    deformPointsEditComponent::restoreSnapshot(from);
}

void deformGridRenderComponent::copyToClipboard()
{
    auto* grid = dynamic_cast<meshDeformGridMotor*>(motor);
    // The resolution is kept with the points, so a paste can still index them after the motor's
    // lattice has changed.
    if (grid && grid->getGrid()) clipboard = lattice{grid->getGridResX(), grid->getGridResY(), grid->getGrid()->curPts};
    refreshKeyFrames();
}

void deformGridRenderComponent::pasteClipboard()
{
    auto* grid = dynamic_cast<meshDeformGridMotor*>(motor);
    if (!clipboard) return;
    // A lattice copied at another resolution keys only the points this one has curves for.
    for (int i = 0; i < clipboard->rows; ++i)
        for (int k = 0; k < clipboard->columns; ++k) {
            // The index uses the clipboard's own column count, not the motor's: row 1, column 2 of
            // a 3-column copy is point 5.
            const glm::vec2 p = clipboard->points[std::size_t(i * clipboard->columns + k)];
            bezierPathSplineInterpolator* curveX = grid->getPtCurve(i, k, true);
            bezierPathSplineInterpolator* curveY = grid->getPtCurve(i, k, false);
            if (!curveX || !curveY) continue;
            curveX->setKey(currentFrame, p.x);
            curveY->setKey(currentFrame, p.y);
        }
}

void deformGridRenderComponent::createGrid(int resolution)
{
    auto* grid = dynamic_cast<meshDeformGridMotor*>(motor);
    if (!grid) return;
    // The selected indices belong to the old lattice and could name other points in the new one.
    clearSelection();
    // With no lattice yet, canEdit is false and this adds no undo step.
    pushUndoSnapshot();
    grid->initGridFromRegion(std::max(resolution, 3), true, currentFrame);
}

// ---- poly ----

deformPolyRenderComponent::deformPolyRenderComponent(basicGame* game, textureObject* texture,
                                                     meshRenderRegion* region)
    : deformPointsEditComponent(game, texture, region, tvk::engine_state::getSelectedRegionDeformMotor())
{
}

bool deformPolyRenderComponent::canEdit() const
{
    return dynamic_cast<const meshDeformPolyMotor*>(motor) != nullptr;
}

std::vector<glm::vec2> deformPolyRenderComponent::controlPoints() const
{
    // Where the preview draws each point: its rest point plus the frame's offset.
    std::vector<glm::vec2> points(std::size_t(meshPreview->pointCount));
    // The offsets may be fewer than the points; a point without one stays at its rest position.
    const std::vector<b2Vec2>& offsets = meshPreview->getOffsets();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The preview stores three floats per point, and only the first two are used: point 2
        // reads entries 6 and 7.
        points[i] = glm::vec2(meshPreview->points[3 * i], meshPreview->points[3 * i + 1]);
        if (i < offsets.size()) points[i] += glm::vec2(offsets[i].x, offsets[i].y);
    }
    return points;
}

void deformPolyRenderComponent::update()
{
    if (canEdit()) {
        // The sprites are made once, at the first update with a poly motor, and the lines come
        // before the nodes so that they lie under them.
        if (nodes.empty() && keyHalos.empty() && lines.empty()) {
            // Each triangle has its own three lines, so an edge shared by two triangles gets two.
            makeLines(std::size_t(meshPreview->triangleCount) * 3, 0.8f);
            refreshKeyFrames();
            makeNodes(std::size_t(meshPreview->pointCount));
        }
        const std::vector<glm::vec2> points = controlPoints();
        placeNodes(points, 1.2f);
        const float thickness = nodeSizeFactor * 0.05f;
        for (std::size_t t = 0; t < std::size_t(meshPreview->triangleCount); ++t)
            for (std::size_t k = 0; k < 3 && 3 * t + k < lines.size(); ++k) {
                // The modulo closes the triangle: its edges run 0 to 1, 1 to 2 and 2 to 0.
                const unsigned a = meshPreview->indices[3 * t + k], b = meshPreview->indices[3 * t + (k + 1) % 3];
                if (a >= points.size() || b >= points.size()) continue;
                lines[3 * t + k]->setAsLine(b2Vec2(points[a].x, points[a].y), b2Vec2(points[b].x, points[b].y),
                                            thickness);
            }
    }
    // This class overrides update itself, so the base update has to be called here, and it runs
    // even when the motor is of another kind.
    deformRenderComponent::update();
}

void deformPolyRenderComponent::moveSelection(const glm::vec2& delta)
{
    // The unchecked cast holds because onMouse returns early unless canEdit has found a poly
    // motor.
    static_cast<meshDeformPolyMotor*>(motor)->movePoints(selection, delta, currentFrame);
}

void deformPolyRenderComponent::copyToClipboard()
{
    // The clipboard takes offsets, unlike the grid's positions, so a paste can key them into the
    // displacement curves unchanged.
    if (auto* poly = dynamic_cast<meshDeformPolyMotor*>(motor))
        clipboard = poly->offsetsAtTime(float(tvk::engine_state::getCurrentTime()));
    refreshKeyFrames();
}

void deformPolyRenderComponent::pasteClipboard()
{
    auto* poly = static_cast<meshDeformPolyMotor*>(motor);
    // Values copied from a region of another point count fit no point here.
    if (int(clipboard.size()) != region->getNumPts()) return;
    for (std::size_t i = 0; i < clipboard.size(); ++i) {
        // Clipboard index i is region point i, which the count test above makes valid. keyCurve
        // treats each axis on its own.
        const auto [curveX, curveY] = poly->getPointCurves(int(i));
        keyCurve(curveX, currentFrame, clipboard[i].x);
        keyCurve(curveY, currentFrame, clipboard[i].y);
    }
}
