#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/data_serialize.h"

// The texture-space meshing stage: a grid of points over the character's image with
// triangles over them (meshGridTri), the named regions cut from it (meshGridEntity) and the
// texture it belongs to. Grid points live in aspect space: the longer image side spans its
// ratio to the shorter instead of 1; texture coordinates run over [0, 1]² with v = 0 at the
// bottom row of the image.

class meshGrid;
class meshTriPackage;
class meshTriangleSelectCriteria; // model/mesh_triangle_select.h
struct meshGridPixelRegions;      // model/mesh_grid_pixel_regions.h

class meshGridTri : public dataExSerialize::dataNode {
public:
    // (-1, -1, -1), inactive: what the readers fill.
    meshGridTri();
    meshGridTri(int i0, int i1, int i2);
    meshGridTri(const meshGridTri& other);
    meshGridTri& operator=(const meshGridTri& other);
    ~meshGridTri() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    const std::array<int, 3>& getIndices() const { return indices; }
    int getIndex(int corner) const { return indices[corner]; }
    void setIndices(int i0, int i1, int i2) { indices = {i0, i1, i2}; }
    bool hasIndex(int v) const { return indices[0] == v || indices[1] == v || indices[2] == v; }
    // Whether every corner names one of pointCount points (stored indices can be anything).
    bool cornersBelow(size_t pointCount) const
    {
        for (int v : indices)
            if (v < 0 || static_cast<size_t>(v) >= pointCount) return false;
        return true;
    }
    // Same indices in the same order.
    bool sameIndices(const meshGridTri& other) const { return indices == other.indices; }

    bool getActive() const { return active; }
    void setActive(bool value) { active = value; }

private:
    std::array<int, 3> indices{-1, -1, -1};
    bool active = false;
};

// A named region: a set of triangles of the grid that meshes it, keyed by triangle index,
// optionally meshed on a private grid of its own. Copies share the private grid.
class meshGridEntity : public dataExSerialize::dataNode {
public:
    // Kept in key order, which makes packages, splits and saved files deterministic.
    using triTable = std::map<int, meshGridTri>;

    meshGridEntity();
    explicit meshGridEntity(const std::string& name);
    // The seed triangle plus every active triangle reachable from it through shared
    // vertices, restricted to allowed when that is not empty. The name is empty.
    meshGridEntity(const meshGrid& grid, int seed, const std::set<int>& allowed);
    meshGridEntity(const meshGridEntity& other);
    meshGridEntity& operator=(const meshGridEntity& other);
    ~meshGridEntity() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    void setName(const std::string& value) { name = value; }
    const std::string& getName() const { return name; }

    triTable& getTable() { return tris; }
    const triTable& getTable() const { return tris; }
    // The triangles in table order.
    std::vector<meshGridTri> getTris() const;
    // Inserts a copy when the key is absent.
    bool addTri(int key, const meshGridTri& tri);
    bool containsTri(int key) const;
    bool removeTri(int key);

    bool hasPrivateGrid() const { return private_grid != nullptr; }
    const std::shared_ptr<meshGrid>& getPrivateGrid() const { return private_grid; }
    // Replaces (and so releases) any previous private grid.
    void setPrivateGrid(std::shared_ptr<meshGrid> grid);
    bool getUsePrivateGrid() const { return use_private_grid; }
    void setUsePrivateGrid(bool value) { use_private_grid = value; }
    // The grid whose triangles the keys index: the private grid when it is in use.
    const meshGrid& getMeshingGrid(const meshGrid& parent) const;
    const std::vector<glm::vec2>& getGridPts(const meshGrid& parent) const;

    // Every point the triangles use, once each, in first-use order.
    std::vector<glm::vec2> getUniquePts(const meshGrid& parent) const;
    std::pair<glm::vec2, glm::vec2> computeBoundingBox(const meshGrid& parent) const;
    // The region with points renumbered in first-use order; the caller owns the package.
    std::unique_ptr<meshTriPackage> makeTriPackage(const meshGrid& parent, bool centre) const;
    // The region's bounds in texture coordinates.
    std::pair<glm::vec2, glm::vec2> computePackageBoundingBox(const meshGrid& parent) const;
    // The connected pieces of the region (unnamed), in the order of their first key.
    std::vector<meshGridEntity> splitConnected(const meshGrid& grid) const;

    // Takes one ring of the grid's inactive triangles around the region and activates them.
    void growRegion(meshGrid& grid);
    // Splits every triangle of the region into four and compacts the grid's points.
    void subdivideRegion(meshGrid& grid);

    // Private grids. The making operations return false, with a message, and leave the region
    // as it was when the grid cannot be made (a resolution below 2, a criterion without image).
    // A cols x rows lattice fitted to the region's box, filled again from the criterion's image.
    bool makePrivateGrid(const meshGrid& parent, int cols, int rows, meshTriangleSelectCriteria& criteria);
    // A cols x rows lattice fitted to the box, every triangle active and in the region.
    bool makePrivateGridInBox(const meshGrid& parent, int cols, int rows, const glm::vec2& min,
                              const glm::vec2& max);
    // An empty custom-border grid (mesh_type 1) waiting for its border; the table is cleared.
    void makePrivatePolyGrid(const meshGrid& parent);
    // Uses a copy of grid, without its regions, unless a private grid is already in use.
    void copyPrivateGrid(const meshGrid& grid);
    // Meshes the custom border: kind 1 ear cutting, kind 2 constrained Delaunay with interior
    // lattice points; then refreshes the table. False when there is no private grid or the
    // border was refused.
    bool remeshPrivateGrid(int kind, int cols, int rows);
    // The table becomes every triangle of the private grid, under its index.
    void refreshFromPrivateGrid();
    bool addPrivateGridPoint(const glm::vec2& p);
    bool splitPrivateGridEdge(const glm::vec2& p, float tolerance);
    bool removePrivateGridPoint(int v);
    // Keeps the private points on the same pixels, counted from the left and top edges, when
    // the texture canvas becomes newSize pixels.
    void resizePrivateGridImage(const meshGrid& parent, const glm::vec2& newSize);

private:
    // The flag is stored only together with the grid it announces.
    bool writesPrivateGrid() const;

    triTable tris;
    std::string name;
    bool use_private_grid = false;
    std::shared_ptr<meshGrid> private_grid;
};

class meshGrid : public dataExSerialize::dataNode {
public:
    // Empty lists, no triangles, resolution and image size 0: what the readers fill.
    meshGrid();
    // Generates the lattice; see generateGrid for a resolution below 2.
    meshGrid(int res_x, int res_y);
    meshGrid(const meshGrid& other);
    meshGrid& operator=(const meshGrid& other);
    ~meshGrid() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // A stored resolution below 2, a damaged triangle or region list, or a triangle or region
    // that refers to what its grid does not hold is refused with a message: the grid is then
    // left without points, triangles and regions.
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::vector<glm::vec2>& getGridPts() { return grid_pts; }
    const std::vector<glm::vec2>& getGridPts() const { return grid_pts; }
    std::vector<meshGridTri>& getGridTris() { return grid_tris; }
    const std::vector<meshGridTri>& getGridTris() const { return grid_tris; }
    std::vector<meshGridEntity>& getGridEntities() { return grid_entities; }
    const std::vector<meshGridEntity>& getGridEntities() const { return grid_entities; }
    int getResX() const { return res_x; }
    int getResY() const { return res_y; }
    int getImageWidth() const { return image_width; }
    int getImageHeight() const { return image_height; }
    void setImageSize(int width, int height)
    {
        image_width = width;
        image_height = height;
    }
    void setTextureFilename(const std::string& value) { texture_filename = value; }
    void setTextureFolder(const std::string& value) { texture_folder = value; }
    std::string getTextureFilename(bool withFolder) const;

    // The result of the last pixel-accurate selection; an empty record when there is none.
    const meshGridPixelRegions& getPixelRegions() const;
    void setPixelRegions(meshGridPixelRegions regions);
    void clearPixelRegions();

    // Lattice generation and the aspect space.
    void setResolution(int rx, int ry);
    // Rebuilds the lattice of res_x by res_y points, all triangles inactive and
    // counter-clockwise; the regions are left as they are. False, with a message, when
    // either resolution is below 2: the grid is then empty and must not be used.
    bool generateGrid();
    // stretch: the factor from [0, 1]² into aspect space; otherwise the one back (uvScale).
    glm::vec2 getAspectScale(bool stretch) const;
    // Reads the texture's size (0, 0 when it cannot be read) and stretches the points.
    void loadImageSize(bool withFolder);
    void fitPtsToBox(const glm::vec2& min, const glm::vec2& max);
    std::pair<glm::vec2, glm::vec2> getPtsBounds() const;
    void makeTrisCounterClockwise();

    // Triangle queries: linear scans in grid order.
    int findTriByIndices(int a, int b, int c) const;
    std::vector<meshGridTri> getTrisWithVertex(int v) const;
    // Triangles other than t sharing a vertex with it whose flag is active, listed once per
    // shared vertex: a multiset.
    std::vector<int> getTriNeighbors(int t, bool active) const;
    std::vector<meshGridTri> getEdgeNeighborTris(const meshGridTri& tri) const;
    int findTriWithEdge(int a, int b, const meshGridTri& excluded) const;
    // Outline edges (smaller index, larger index) of the triangles, in ascending order.
    static std::vector<std::pair<int, int>> getBoundaryEdges(const std::vector<meshGridTri>& tris);
    // The closed outline through the smallest outline edge; with skipFlag, skip is passed
    // through without being recorded. Empty, with a message, for no triangles or an outline
    // that does not close.
    static std::vector<int> getBoundaryLoop(int skip, const std::vector<meshGridTri>& tris, bool skipFlag);
    // Drops the points none of tris uses and renumbers tris (not grid_tris, not regions).
    void removeUnreferencedPts(std::vector<meshGridTri>& tris);
    static bool containsTriIndices(const std::vector<meshGridTri>& list, const meshGridTri& tri);
    // First active triangle that, scaled about its centroid, contains p; -1 when none.
    int findActiveTriAtPoint(const glm::vec2& p, float scale) const;
    std::set<int> findTrisNearPoint(const glm::vec2& p, float radius) const;

    // Regions.
    // By pixel labels when a pixel-accurate selection left some, else by connectivity.
    void rebuildGridEntities(bool boundaryCut);
    void rebuildFromConnectivity();
    void rebuildFromPixelLabels(bool boundaryCut);
    // No private grid on either side and no existing region with the same keys and indices.
    bool isDistinctEntity(const meshGridEntity& region) const;
    bool isTriInAnyEntity(int t) const;
    std::string makeUniqueEntityName() const;
    void nameUnnamedEntities();
    meshGridEntity* findGridEntity(const std::string& name);
    const meshGridEntity* findGridEntity(const std::string& name) const;
    int findGridEntityIndex(const std::string& name) const;
    int countEntitiesNamed(const std::string& name) const;
    // Appends a copy unless a region of that name exists.
    bool addGridEntity(const meshGridEntity& region);

    // Region editing.
    // Splits the listed triangles into four each; returns the new ones by their index.
    std::map<int, meshGridTri> subdivideTris(const std::vector<int>& list);
    // Drops the points no grid triangle uses and renumbers triangles and region keys.
    void compactGridPts();
    bool makeGridEntity(const std::string& name, const std::set<int>& tris);
    bool removeGridEntities(const std::vector<std::string>& names);
    void mergeGridEntities(const std::vector<std::string>& names, const std::string& newName);

    // Custom-border meshing. A border or outline that crosses itself, repeats a point or
    // encloses no area is refused with a message before triangulation, and the grid is left
    // as it was (false). Every change ends with makeTrisCounterClockwise; new triangles are
    // inactive.
    // grid_pts become the border's points, grid_tris its ear-cut triangles.
    bool earcutBorder();
    // Constrained Delaunay triangulation of the border with the points of a cols x rows lattice
    // over its box that lie inside it as interior points.
    bool triangulateBorderWithLattice(int cols, int rows);
    // Inserts p into the first triangle that holds it.
    bool insertPolyPt(const glm::vec2& p);
    // Splits triangle t at p (its centroid when p is absent); near an inner edge the area
    // across that edge is triangulated again. Custom-border grids only.
    bool insertPtInTri(int t, std::optional<glm::vec2> p);
    // Triangulates the outline of the triangles again, replacing them.
    bool retriangulateTris(const std::vector<meshGridTri>& tris);
    // Splits the first edge that passes within tolerance of p, at p's projection.
    bool splitPolyEdge(const glm::vec2& p, float tolerance);
    // Splits edge a-b at fraction t and each of the one or two triangles holding it in two.
    bool subdivideEarCutTriByEdge(int a, int b, float t);
    // Takes point v out of a custom-border grid and fills the hole: v on the outline, or the
    // centre of a closed fan.
    bool removePolyPt(int v);

    // Re-matching regions after the texture changes.
    // Region name -> (min, max) in texture coordinates of the new image (v up).
    using entityBoxTable = std::map<std::string, std::pair<glm::vec2, glm::vec2>>;
    // Where each region's artwork of the old image fits best in the new one. Regions whose
    // artwork is larger than the new image get no box; progress gets the fraction matched.
    entityBoxTable matchRegionsToImage(const std::string& oldImagePath, const std::string& newImagePath,
                                       const std::function<void(float)>& progress) const;
    // Gives each boxed name to the region nearest the box's centre, fresh default names to the
    // rest.
    void renameEntitiesByBoxes(const entityBoxTable& boxes);
    // The first region whose texture-coordinate box centre is nearest to point; none without
    // regions.
    meshGridEntity* findNearestEntity(const glm::vec2& point);

    // 0: lattice; 1: custom-border grid edited point by point.
    int mesh_type = 0;
    // Closed border polygon of a custom-border grid.
    std::vector<glm::vec2> polycustom_border_pts;

private:
    // Empty when the grid read is whole: every index names a point or triangle that exists.
    std::string findStructuralFault() const;
    void refuseRead(const std::string& reason);

    int res_x = 0;
    int res_y = 0;
    std::vector<glm::vec2> grid_pts;
    std::vector<meshGridTri> grid_tris;
    std::vector<meshGridEntity> grid_entities;
    std::string texture_filename;
    std::string texture_folder;
    int image_width = 0;
    int image_height = 0;
    // Shared between copies; never changed in place, only replaced.
    std::shared_ptr<const meshGridPixelRegions> pixel_regions;
};
