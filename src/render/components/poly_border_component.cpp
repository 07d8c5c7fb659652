/*
 * Lets the user draw a border, edit the points of the mesh made from it, and slice a region in
 * two, with mode choosing which of these the pointer events serve: 0 draws, 1 edits and 2 slices.
 * While drawing or slicing, the last point in the list follows the pointer and is dropped before
 * the list is used. While editing, marker indices stand for point indices of the selected region's
 * private grid, so markers are remade whenever points are added or removed. Undo steps are whole
 * copies of that grid's points and triangles.
 */
#include "render/components/poly_border_component.h"

#include "model/mesh_grid.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_curve_entity.h"
#include "render/render_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/texture_grid_selection.h"

#include <algorithm>

namespace {

std::vector<glm::vec2> toGlm(const std::vector<b2Vec2>& points)
{
    std::vector<glm::vec2> out;
    for (const b2Vec2& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// A region of its own private custom-border grid meshed inside the border.
meshGridEntity makePiece(const meshGrid& global, const std::string& name, const std::vector<glm::vec2>& border,
                         int cols, int rows, bool& meshed)
{
    meshGridEntity piece(name);
    piece.makePrivatePolyGrid(global);
    // The border has to be in place before the remesh, which fills it. meshed tells the caller
    // whether that worked.
    piece.getPrivateGrid()->polycustom_border_pts = border;
    meshed = piece.remeshPrivateGrid(2, cols, rows);
    return piece;
}

} // namespace

polyBorderComponent::polyBorderComponent(basicGame* game) : game(game)
{
    for (renderCurveEntity** curve : {&outlineCurve, &sliceCurve}) {
        *curve = new renderCurveEntity(game->getPlainProgram(), game->getGameTexture("line-block.png"));
        (*curve)->tag = 2;
        game->getRenderer()->addEntity(*curve, false);
    }
    sliceCurve->visible = false;
    game->addToUi(this);
}

polyBorderComponent::~polyBorderComponent()
{
    outlineCurve->removeMark = true;
    sliceCurve->removeMark = true;
    for (renderBasicTextureEntity* marker : markers)
        marker->removeMark = true;
}

// The result points into the global grid's own list, so it is fetched again for each event and
// must not be kept across adding or removing regions.
meshGridEntity* polyBorderComponent::selectedEntity() const
{
    meshGrid* global = tvk::engine_state::getGlobalMeshGrid();
    const int index = AppSideUtil::getFirstSelectedRegionIndex();
    if (index < 0) return nullptr;
    meshGridEntity* entity = &global->getGridEntities()[std::size_t(index)];
    // Only regions meshed on a private grid of their own can be edited point by point.
    if (!entity->hasPrivateGrid() || entity->getPrivateGrid()->getGridPts().empty()) return nullptr;
    return entity;
}

void polyBorderComponent::addMarker(const glm::vec2& p)
{
    renderBasicTextureEntity* marker = game->makeSprite(game->getPlainTexture(), 0.2f);
    if (!marker) return;
    marker->setColor(1.0f, 1.0f, 0.0f);
    marker->opacity = 0.9f;
    marker->position = b2Vec2(p.x, p.y);
    const float s = 1.5f * game->getMarkerUnit();
    marker->size = b2Vec2(s, s);
    markers.push_back(marker);
}

void polyBorderComponent::clearMarkers()
{
    for (renderBasicTextureEntity* marker : markers)
        marker->removeMark = true;
    markers.clear();
}

int polyBorderComponent::markerAt(const b2Vec2& p) const
{
    // The reach is the full marker width measured from its centre, so a marker of size 0.3 is hit
    // up to 0.3 away. The lowest index wins where markers overlap.
    for (std::size_t i = 0; i < markers.size(); ++i)
        if ((markers[i]->position - p).Length() <= markers[i]->size.x) return int(i);
    return -1;
}

float polyBorderComponent::markerSize() const
{
    return 1.5f * game->getMarkerUnit();
}

bool polyBorderComponent::onFirstPoint(const b2Vec2& p) const
{
    // Two points placed at least, the third following the pointer.
    return outlinePoints.size() >= 3 && (p - outlinePoints.front()).Length() <= markerSize();
}

void polyBorderComponent::colourMarkers()
{
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // Yellow and red differ only in the green channel, which is all that is switched here.
        const bool red = int(i) == selectedPoint || (i == 0 && mode == 0 && closing);
        markers[i]->setColor(1.0f, red ? 0.0f : 1.0f, 0.0f);
    }
}

void polyBorderComponent::update()
{
    outlineCurve->visible = mode == 0;
    sliceCurve->visible = mode == 2;
    const float s = markerSize();
    for (renderBasicTextureEntity* marker : markers)
        marker->size = b2Vec2(s, s);
    colourMarkers();
}

void polyBorderComponent::refreshOutline()
{
    // Markers are remade only when the number of points changes. While the last point merely
    // follows the pointer, the curve is redrawn and its marker stays where it was pressed.
    if (outlinePoints.size() != markers.size()) {
        clearMarkers();
        for (const b2Vec2& p : outlinePoints)
            addMarker(glm::vec2(p.x, p.y));
    }
    outlineCurve->setPoints(outlinePoints, 0.3f);
}

// Passing null means the selected region. Markers are added in grid point order, which is what
// lets markerAt return a point index.
void polyBorderComponent::rebuildMarkers(meshGridEntity* entity)
{
    clearMarkers();
    if (!entity) entity = selectedEntity();
    if (!entity || !entity->hasPrivateGrid()) return;
    for (const glm::vec2& p : entity->getPrivateGrid()->getGridPts())
        addMarker(p);
}

// The private grid is dereferenced unchecked; callers pass regions from selectedEntity, which
// returns only those that have one.
std::unique_ptr<polyUndoRedoData> polyBorderComponent::snapshotOf(const meshGridEntity& entity) const
{
    const meshGrid& grid = *entity.getPrivateGrid();
    return std::make_unique<polyUndoRedoData>(polyUndoRedoData{grid.getGridPts(), grid.getGridTris()});
}

// Only the private grid is rewritten, so refreshRegion has to follow to bring the region and its
// markers into line.
void polyBorderComponent::restore(meshGridEntity& entity, const polyUndoRedoData& data)
{
    meshGrid& grid = *entity.getPrivateGrid();
    grid.getGridPts() = data.points;
    grid.getGridTris() = data.triangles;
}

// Call this before the change, since the copy must hold the old state. A new edit starts another
// course, so the steps waiting to be redone no longer fit and are discarded.
void polyBorderComponent::pushUndo(const meshGridEntity& entity)
{
    undoList.push_back(snapshotOf(entity));
    redoList.clear();
}

void polyBorderComponent::refreshRegion(meshGridEntity& entity)
{
    // The region is updated first, so the callback receives it with its new mesh.
    entity.refreshFromPrivateGrid();
    rebuildMarkers(&entity);
    if (onRegionChanged) onRegionChanged(entity);
}

// The steps do not record which region they came from, and undoRedo applies them to whichever is
// selected, so the lists need clearing before another region is edited.
void polyBorderComponent::clearUndo()
{
    undoList.clear();
    redoList.clear();
}

void polyBorderComponent::closeBorder()
{
    meshGrid* global = tvk::engine_state::getGlobalMeshGrid();
    if (!global) return;
    // The border is the placed points; the last one only followed the pointer.
    std::vector<glm::vec2> border = toGlm(outlinePoints);
    border.pop_back();
    bool meshed = false;
    // The piece is built apart from the global grid, so a refused border leaves the grid, the undo
    // history and the mode as they were.
    meshGridEntity piece = makePiece(*global, global->makeUniqueEntityName(), border, xRes, yRes, meshed);
    if (!meshed) return; // a border that crosses itself was refused with a message
    // The state is pushed before the region is added, so that undoing takes the region away again.
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_TEXTURE, false, true);
    global->addGridEntity(piece);
    // The new region need not be the selected one, so the copy now in the grid is passed
    // explicitly.
    rebuildMarkers(&global->getGridEntities().back());
    mode = 1;
    if (onBorderClosed) onBorderClosed();
}

void polyBorderComponent::mouseDown(const b2Vec2& p, bool shift, bool command)
{
    if (mode == 0) {
        // Decided on the press itself: the pointer may have come onto the first point with no
        // frame drawn since.
        closing = onFirstPoint(p);
        if (closing) {
            closeBorder();
            return;
        }
        // The first press stores its point twice: one stays, the other follows the pointer. After
        // presses at A, B and C the list is A, B, C and a follower; a press back on A drops the
        // follower and closes A, B, C.
        if (outlinePoints.empty()) outlinePoints.push_back(p);
        outlinePoints.push_back(p);
        refreshOutline();
    } else if (mode == 1) {
        selectedPoint = -1;
        lastPointer = p;
        dragging = true;
        meshGridEntity* entity = selectedEntity();
        if (shift || command) {
            if (!entity || markers.empty()) return;
            pushUndo(*entity);
            bool changed = false;
            // Shift wins when both keys are held.
            if (shift) {
                const glm::vec2 q(p.x, p.y);
                // An edge within half a marker's width is split first; only if that fails is a
                // free point tried, so one press never does both.
                changed = entity->splitPrivateGridEdge(q, 0.5f * markers.front()->size.x) ||
                          entity->addPrivateGridPoint(q);
            } else {
                const int i = markerAt(p);
                // The index is checked first, as -1 means that no marker was hit.
                changed = i >= 0 && entity->getPrivateGrid()->mesh_type == 1 && entity->removePrivateGridPoint(i);
            }
            if (changed)
                refreshRegion(*entity);
            else
                dropLastUndo();
            return;
        }
        // The copy is taken at the press because pointerMoved writes straight into the grid's
        // points; a whole drag is thus one undo step.
        if (entity) pushUndo(*entity);
        selectedPoint = markerAt(p);
    } else if (mode == 2) {
        if (slicePoints.empty()) slicePoints.push_back(p);
        slicePoints.push_back(p);
        sliceCurve->setPoints(slicePoints, 0.3f);
    }
}

void polyBorderComponent::pointerMoved(const b2Vec2& p)
{
    if (mode == 0) {
        if (outlinePoints.empty()) return;
        outlinePoints.back() = p;
        refreshOutline();
        // The first point turns red as soon as the pointer is on it.
        closing = onFirstPoint(p);
        colourMarkers();
    } else if (mode == 1) {
        meshGridEntity* entity = selectedEntity();
        if (!entity || selectedPoint < 0 || !dragging) return;
        std::vector<glm::vec2>& points = entity->getPrivateGrid()->getGridPts();
        // The grid may have lost points since the marker was picked, so the index is checked again
        // before use.
        if (selectedPoint >= int(points.size())) return;
        const b2Vec2 d = p - lastPointer;
        lastPointer = p;
        glm::vec2& moved = points[std::size_t(selectedPoint)];
        moved += glm::vec2(d.x, d.y);
        if (selectedPoint < int(markers.size())) markers[std::size_t(selectedPoint)]->position = b2Vec2(moved.x, moved.y);
    } else if (mode == 2) {
        if (slicePoints.size() < 2) return;
        slicePoints.back() = p;
        sliceCurve->setPoints(slicePoints, 0.3f);
    }
}

void polyBorderComponent::mouseUp(const b2Vec2&)
{
    // selectedPoint stays set, so the marker remains red while further pointer moves no longer
    // shift it.
    if (mode == 1) dragging = false;
}

void polyBorderComponent::undoRedo(bool undo)
{
    // One routine serves both directions by swapping the lists. With A and B to undo and C
    // showing, an undo shows B, leaves A to undo and puts C on the redo list.
    auto& from = undo ? undoList : redoList;
    auto& to = undo ? redoList : undoList;
    meshGridEntity* entity = selectedEntity();
    if (from.empty() || !entity) return;
    std::unique_ptr<polyUndoRedoData> step = std::move(from.back());
    from.pop_back();
    // The present state has to be saved before restore overwrites it, or the step could not be
    // reversed.
    to.push_back(snapshotOf(*entity));
    restore(*entity, *step);
    refreshRegion(*entity);
}

bool polyBorderComponent::slicePolygon()
{
    if (slicePoints.size() < 2) return false;
    meshGridEntity* entity = selectedEntity();
    meshGrid* global = tvk::engine_state::getGlobalMeshGrid();
    if (!entity || !global) return false;
    std::vector<glm::vec2> line = toGlm(slicePoints);
    line.pop_back();
    // The cut is worked out before anything is changed, so a line that does not yield two parts
    // returns false with the region intact.
    const auto [first, second] = AppSideUtil::sliceSelectedRegionOutline(line);
    if (first.empty() || second.empty()) return false;

    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_TEXTURE, false, true);
    // From here on entity may no longer point at a live region and must not be used.
    global->removeGridEntities(AppSideUtil::getSelectedTextureRegionNames());
    AppSideUtil::clearSelectedTextureRegions();
    // Each name is asked for after the previous piece has been added, so the second request
    // already sees the first name as taken.
    for (const std::vector<glm::vec2>* polygon : {&first, &second}) {
        bool meshed = false;
        global->addGridEntity(makePiece(*global, global->makeUniqueEntityName(), *polygon, 0, 0, meshed));
    }
    return true;
}
