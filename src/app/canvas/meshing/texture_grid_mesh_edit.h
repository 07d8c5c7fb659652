#pragma once

// Painting regions of the texture's mesh grid: the brush that adds grid triangles to a region
// or takes them out, and the one new region being painted before it joins the grid. Main
// thread, under the texture canvas's draw lock.

#include "model/mesh_grid.h"

#include <array>
#include <vector>

class renderGeneralTrianglesEntity;
class renderManager;
class shaderProgram;
class textureObject;

namespace AppSideUtil {

// A new region being painted: its wireframe over every point of the global grid, and the
// region itself, named with the grid's next free "TextureMesh" name.
class meshTriEdit {
public:
    meshTriEdit(meshGrid& grid, renderManager& manager, shaderProgram* program, textureObject* texture);
    // The wireframe is marked for removal; the render manager deletes it.
    virtual ~meshTriEdit();
    meshTriEdit(const meshTriEdit&) = delete;
    meshTriEdit& operator=(const meshTriEdit&) = delete;

    // Adds a copy of the region to the grid when it holds a triangle; false otherwise, or
    // when the grid has a region of that name already.
    bool commitToGrid(meshGrid& grid) const;
    // Whether a triangle of the region holds a pixel of the grid's picture that is not wholly
    // clear; true when the picture cannot be read, which leaves nothing to tell by.
    bool coversPicture(const meshGrid& grid) const;

    renderGeneralTrianglesEntity* getRender() const { return triangles_render; }
    meshGridEntity& getEntity() { return grid_entity; }

private:
    renderGeneralTrianglesEntity* triangles_render = nullptr;
    meshGridEntity grid_entity;
};

// Starts the edit unless one exists.
void createNewMeshEdit(meshGrid& grid, renderManager& manager, shaderProgram* program,
                       textureObject* texture);
meshTriEdit* getNewMeshEdit();
renderGeneralTrianglesEntity* getNewMeshRender();
meshGridEntity* getNewMeshEntity();
void endNewMeshEdit();

// The brush at (x, y) with the radius, over the new region when a render and an entity are
// given, else over the first selected region (its wireframe from the canvas's list, its own
// grid when it has one). Adding takes the grid's triangles with a corner within the radius or
// holding the point, never, for a new region, one that a region holds already; each it did
// not hold is activated and drawn. Removing takes the same triangles out and redraws the
// rest. False when nothing changed.
//
// What a stroke there would do, for showing it before and after: the grid the region is meshed
// on (null without a region to paint), the corners of the region's triangles and of those the
// stroke would add or take out, how many triangles under the brush a new region may not take
// because other regions hold them, and the radius to draw the brush's circle at: that of the
// disc as large as what the brush takes there, whole triangles with a corner within the
// radius, which on the whole stretch half a triangle's short side past it (the radius alone
// off the grid).
struct brushCoverage {
    const meshGrid* grid = nullptr;
    std::vector<std::array<int, 3>> held;
    std::vector<std::array<int, 3>> changed;
    int refused = 0;
    float circleRadius = 0.0f;
};
brushCoverage coverageAtBrush(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                              renderGeneralTrianglesEntity* render, meshGridEntity* entity, float x, float y,
                              float radius, bool adding);
bool addTrianglesAtBrush(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                         renderGeneralTrianglesEntity* render, meshGridEntity* entity, float x, float y,
                         float radius);
bool removeTrianglesAtBrush(const std::vector<renderGeneralTrianglesEntity*>& regionRenders,
                            renderGeneralTrianglesEntity* render, meshGridEntity* entity, float x, float y,
                            float radius);

// A region's wireframe: the points of the grid it is meshed on, each at (x, y) with texture
// coordinate (x, 1 - y), and its triangles.
void fillRegionRender(renderGeneralTrianglesEntity& render, const meshGrid& global,
                      const meshGridEntity& region);

} // namespace AppSideUtil
