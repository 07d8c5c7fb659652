/*
 * Applies brush strokes to regions of the texture's mesh grid and keeps the one unfinished region
 * until it is committed or dropped. A stroke first settles its target (region, wireframe and
 * grid), then the triangles it may change; the preview takes the same two steps as adding and
 * removing, so it shows what a stroke would do. Each change is made to the region's table and to
 * its wireframe, which must stay in step. A new region stays outside the grid until commitToGrid
 * copies it in, and ending the edit does not commit it.
 */
#include "app/canvas/meshing/texture_grid_mesh_edit.h"

#include "model/mesh_triangle_select.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"
#include "state/texture_grid_selection.h"

#include <memory>

#include <glm/geometric.hpp>

namespace AppSideUtil {

namespace {

// Null whenever no new region is being painted; the getters below then return null, which sends
// the brush to the selected region.
std::unique_ptr<meshTriEdit> new_mesh_edit;

// What a brush stroke works on: the region, its wireframe and the grid its keys index.
struct brushTarget {
    renderGeneralTrianglesEntity* render = nullptr;
    // Null means there is nothing to paint on; the brush functions test this field alone.
    meshGridEntity* entity = nullptr;
    meshGrid* grid = nullptr;
    bool newRegion = false;
};

brushTarget findBrushTarget(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                            renderGeneralTrianglesEntity* render, meshGridEntity* entity)
{
    meshGrid* global = tvk::engine_state::getGlobalMeshGrid();
    if (!global) return {};
    // A region being painted takes precedence over the selection and always works on the global
    // grid.
    if (render && entity) return {render, entity, global, true};
    const int index = getFirstSelectedRegionIndex();
    // The wireframe list runs parallel to the grid's regions, so one index serves both and is
    // checked against the list.
    if (index < 0 || index >= int(regionRenders.size())) return {};
    meshGridEntity& region = global->getGridEntities()[std::size_t(index)];
    meshGrid* grid =
        region.hasPrivateGrid() && region.getUsePrivateGrid() ? region.getPrivateGrid().get() : global;
    return {regionRenders[std::size_t(index)], &region, grid, false};
}

// The triangles a stroke at (x, y) changes: for adding those the region lacks (a new region
// never those another region holds, counted in refused), for removing those it holds.
std::vector<int> strokeTriangles(const brushTarget& target, float x, float y, float radius, bool adding,
                                 int* refused = nullptr)
{
    std::vector<int> found;
    const meshGridEntity::triTable& held = target.entity->getTable();
    // Say the region holds 3 and 4, the brush finds 4, 5 and 6, and another region holds 5.
    // Removing gives 4. Adding to a new region gives 6 and counts 5 as refused; adding to an
    // existing region gives 5 and 6, since those may overlap.
    for (int t : target.grid->findTrisNearPoint(glm::vec2(x, y), radius)) {
        const bool holds = held.count(t) > 0;
        if (!adding) {
            if (holds) found.push_back(t);
            continue;
        }
        if (holds) continue;
        if (target.newRegion && target.grid->isTriInAnyEntity(t)) {
            if (refused) ++*refused;
            continue;
        }
        found.push_back(t);
    }
    return found;
}

// The shortest edge of the grid's triangles the brush at p finds; 0 when it finds none.
float shortestEdgeNear(const meshGrid& grid, const glm::vec2& p, float radius)
{
    // Zero stands for no edge so far, so the first edge measured replaces it whatever its length.
    float shortest = 0.0f;
    const std::vector<glm::vec2>& points = grid.getGridPts();
    for (int t : grid.findTrisNearPoint(p, radius)) {
        const meshGridTri& tri = grid.getGridTris()[std::size_t(t)];
        // The remainder closes the triangle: corners 0-1, 1-2 and 2-0.
        for (int k = 0; k < 3; ++k) {
            const float edge = glm::distance(points[std::size_t(tri.getIndex(k))],
                                             points[std::size_t(tri.getIndex((k + 1) % 3))]);
            if (shortest == 0.0f || edge < shortest) shortest = edge;
        }
    }
    return shortest;
}

void appendTriangle(renderGeneralTrianglesEntity& render, const meshGridTri& tri)
{
    render.addTriangle(unsigned(tri.getIndex(0)), unsigned(tri.getIndex(1)), unsigned(tri.getIndex(2)));
}

} // namespace

meshTriEdit::meshTriEdit(meshGrid& grid, renderManager& manager, shaderProgram* program,
                         textureObject* texture)
{
    triangles_render = new renderGeneralTrianglesEntity(program, texture);
    triangles_render->tag = 2;
    // The manager deletes the wireframe, and the edit keeps a plain pointer that it may use until
    // it marks the entity for removal.
    manager.addEntity(triangles_render, false);
    // Room for each grid point but no triangles yet. With the points in grid order, a triangle's
    // corner numbers serve as vertex numbers unchanged.
    triangles_render->resize(int(grid.getGridPts().size()), 0);
    triangles_render->setWireframe(true);
    const std::vector<glm::vec2>& points = grid.getGridPts();
    for (std::size_t i = 0; i < points.size(); ++i)
        triangles_render->setPoint(int(i), points[i].x, points[i].y, points[i].x, 1.0f - points[i].y);
    grid_entity.setName(grid.makeUniqueEntityName());
}

meshTriEdit::~meshTriEdit()
{
    triangles_render->removeMark = true;
}

bool meshTriEdit::commitToGrid(meshGrid& grid) const
{
    return !grid_entity.getTable().empty() && grid.addGridEntity(grid_entity);
}

bool meshTriEdit::coversPicture(const meshGrid& grid) const
{
    // The picture is opened anew on each call, so this suits the end of painting rather than each
    // stroke.
    meshTriangleImageSelectCriteria picture(grid.getTextureFilename(true));
    if (!picture.hasImage()) return true;
    // Any pixel that is not wholly clear, whatever its colour.
    picture.setMatchColor(255, 255, 255, 0);
    // The first triangle with a visible pixel settles the answer.
    for (const auto& entry : grid_entity.getTable())
        if (picture.coversArtwork(grid, entry.second)) return true;
    return false;
}

void createNewMeshEdit(meshGrid& grid, renderManager& manager, shaderProgram* program, textureObject* texture)
{
    if (!new_mesh_edit) new_mesh_edit = std::make_unique<meshTriEdit>(grid, manager, program, texture);
}

meshTriEdit* getNewMeshEdit()
{
    return new_mesh_edit.get();
}

renderGeneralTrianglesEntity* getNewMeshRender()
{
    return new_mesh_edit ? new_mesh_edit->getRender() : nullptr;
}

meshGridEntity* getNewMeshEntity()
{
    return new_mesh_edit ? &new_mesh_edit->getEntity() : nullptr;
}

void endNewMeshEdit()
{
    // Runs the destructor, so pointers obtained from the getters above must not be used
    // afterwards. Without an edit it does nothing.
    new_mesh_edit.reset();
}

brushCoverage coverageAtBrush(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                              renderGeneralTrianglesEntity* render, meshGridEntity* entity, float x, float y,
                              float radius, bool adding)
{
    const brushTarget target = findBrushTarget(regionRenders, render, entity);
    if (!target.entity) return {};
    brushCoverage coverage;
    // Borrowed, not copied: the coverage must not outlive the grid, while the corner lists are
    // copies.
    coverage.grid = target.grid;
    for (const auto& entry : target.entity->getTable())
        coverage.held.push_back(entry.second.getIndices());
    const std::vector<meshGridTri>& tris = target.grid->getGridTris();
    for (int t : strokeTriangles(target, x, y, radius, adding, &coverage.refused))
        coverage.changed.push_back(tris[std::size_t(t)].getIndices());
    // With radius 0.05 and a shortest edge of 0.02 the circle is drawn at 0.06. Off the grid the
    // edge is 0 and the radius stays 0.05.
    coverage.circleRadius = radius + shortestEdgeNear(*target.grid, glm::vec2(x, y), radius) / 2.0f;
    return coverage;
}

bool addTrianglesAtBrush(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                         renderGeneralTrianglesEntity* render, meshGridEntity* entity, float x, float y,
                         float radius)
{
    const brushTarget target = findBrushTarget(regionRenders, render, entity);
    if (!target.entity) return false;
    std::vector<meshGridTri>& tris = target.grid->getGridTris();
    bool changed = false;
    for (int t : strokeTriangles(target, x, y, radius, true)) {
        // A triangle the region does not accept is not drawn either, so the wireframe matches the
        // table.
        if (!target.entity->addTri(t, tris[std::size_t(t)])) continue;
        tris[std::size_t(t)].setActive(true);
        // The table holds its own copy, made before the grid's triangle was activated, so both
        // have to be set.
        target.entity->getTable()[t].setActive(true);
        appendTriangle(*target.render, tris[std::size_t(t)]);
        changed = true;
    }
    return changed;
}

bool removeTrianglesAtBrush(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                            renderGeneralTrianglesEntity* render, meshGridEntity* entity, float x, float y,
                            float radius)
{
    const brushTarget target = findBrushTarget(regionRenders, render, entity);
    if (!target.entity) return false;
    bool changed = false;
    for (int t : strokeTriangles(target, x, y, radius, false))
        changed = target.entity->removeTri(t) || changed;
    if (!changed) return false;
    // The wireframe is emptied and refilled from the table, which costs the whole region, so
    // strokes that removed nothing return before this. The grid's triangles keep their active
    // flag.
    target.render->setIndices({});
    for (const auto& entry : target.entity->getTable())
        appendTriangle(*target.render, entry.second);
    return true;
}

void fillRegionRender(renderGeneralTrianglesEntity& render, const meshGrid& global,
                      const meshGridEntity& region)
{
    // These are the points of the region's own grid when it is meshed on one, and the corner
    // numbers below count in that same list.
    const std::vector<glm::vec2>& points = region.getGridPts(global);
    render.resize(int(points.size()), 0);
    for (std::size_t i = 0; i < points.size(); ++i)
        render.setPoint(int(i), points[i].x, points[i].y, points[i].x, 1.0f - points[i].y);
    std::vector<unsigned> indices;
    // Three corners per triangle: 200 triangles reserve 600 indices.
    indices.reserve(region.getTable().size() * 3);
    for (const auto& entry : region.getTable())
        for (int corner : entry.second.getIndices())
            indices.push_back(unsigned(corner));
    render.setIndices(indices);
}

} // namespace AppSideUtil
