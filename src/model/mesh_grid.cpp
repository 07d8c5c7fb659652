/*
 * Builds and queries a triangulated point grid laid over a texture, and holds the value-type
 * plumbing of its triangles and named regions. Triangles refer to points by index and regions key
 * their triangles by triangle index, so replacing or renumbering one list leaves the others stale
 * until the caller updates them. Generation puts a lattice on the unit square; loading the image
 * size then stretches those points into aspect space, in that order. The queries are linear scans
 * over the current lists, and several test corner indices before reading points, because stored
 * indices can be out of range.
 */
#include "model/mesh_grid.h"
#include "platform/report.h"

#include <cstdlib>

#include "foundation/image_file.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_grid_pixel_regions.h"

// meshGridTri

meshGridTri::meshGridTri() = default;

// The active flag keeps its default of false, so a new triangle stays out of active-only searches
// until setActive is called.
meshGridTri::meshGridTri(int i0, int i1, int i2) : indices{i0, i1, i2} {}

// The dataNode base is default-constructed here and left alone by the assignment below; copies
// carry the indices and the flag.
meshGridTri::meshGridTri(const meshGridTri& other) : indices(other.indices), active(other.active) {}

meshGridTri& meshGridTri::operator=(const meshGridTri& other)
{
    indices = other.indices;
    active = other.active;
    return *this;
}

meshGridTri::~meshGridTri() = default;

// meshGridEntity: the parts that do not build or edit regions

meshGridEntity::meshGridEntity() = default;

meshGridEntity::meshGridEntity(const std::string& name) : name(name) {}

// The private grid is copied as a pointer, so editing it through one copy shows up in the other
// until setPrivateGrid gives one of them a different grid.
meshGridEntity::meshGridEntity(const meshGridEntity& other)
    : tris(other.tris), name(other.name), use_private_grid(other.use_private_grid),
      private_grid(other.private_grid)
{
}

meshGridEntity& meshGridEntity::operator=(const meshGridEntity& other)
{
    tris = other.tris;
    name = other.name;
    use_private_grid = other.use_private_grid;
    private_grid = other.private_grid;
    return *this;
}

meshGridEntity::~meshGridEntity() = default;

std::vector<meshGridTri> meshGridEntity::getTris() const
{
    std::vector<meshGridTri> list;
    list.reserve(tris.size());
    for (const auto& entry : tris)
        list.push_back(entry.second);
    return list;
}

// An existing key wins: emplace then leaves the stored triangle as it was and the result is false.
bool meshGridEntity::addTri(int key, const meshGridTri& tri)
{
    return tris.emplace(key, tri).second;
}

bool meshGridEntity::containsTri(int key) const
{
    return tris.count(key) != 0;
}

bool meshGridEntity::removeTri(int key)
{
    return tris.erase(key) != 0;
}

// Leaves the use flag alone, so getMeshingGrid keeps answering with the parent until
// setUsePrivateGrid(true) is called as well.
void meshGridEntity::setPrivateGrid(std::shared_ptr<meshGrid> grid)
{
    private_grid = std::move(grid);
}

// Returns a reference into either grid, so it must not outlive the parent or the private grid this
// region holds.
const meshGrid& meshGridEntity::getMeshingGrid(const meshGrid& parent) const
{
    // The flag without a grid only arises from damaged input; the parent is the safe answer.
    return use_private_grid && private_grid ? *private_grid : parent;
}

const std::vector<glm::vec2>& meshGridEntity::getGridPts(const meshGrid& parent) const
{
    return getMeshingGrid(parent).getGridPts();
}

// meshGrid: data, lattice and queries

meshGrid::meshGrid() = default;

// Points start on the unit square, unstretched. A resolution below 2 gives no return value here;
// it shows as empty point and triangle lists.
meshGrid::meshGrid(int rx, int ry) : res_x(rx), res_y(ry)
{
    generateGrid();
}

meshGrid::meshGrid(const meshGrid& other)
{
    *this = other;
}

meshGrid& meshGrid::operator=(const meshGrid& other)
{
    if (this == &other) return *this;
    mesh_type = other.mesh_type;
    polycustom_border_pts = other.polycustom_border_pts;
    res_x = other.res_x;
    res_y = other.res_y;
    grid_pts = other.grid_pts;
    grid_tris = other.grid_tris;
    // Regions are copied by value, but their private grids stay shared with the source grid.
    grid_entities = other.grid_entities;
    texture_filename = other.texture_filename;
    texture_folder = other.texture_folder;
    image_width = other.image_width;
    image_height = other.image_height;
    pixel_regions = other.pixel_regions;
    return *this;
}

meshGrid::~meshGrid() = default;

std::string meshGrid::getTextureFilename(bool withFolder) const
{
    return withFolder ? texture_folder + "/" + texture_filename : texture_filename;
}

// The reference stays good until the record is replaced or cleared; the fallback is one static
// object shared by all grids.
const meshGridPixelRegions& meshGrid::getPixelRegions() const
{
    static const meshGridPixelRegions empty;
    return pixel_regions ? *pixel_regions : empty;
}

// Puts a new record in place instead of changing the old one, so grids copied earlier keep the
// record they had.
void meshGrid::setPixelRegions(meshGridPixelRegions regions)
{
    pixel_regions = std::make_shared<const meshGridPixelRegions>(std::move(regions));
}

void meshGrid::clearPixelRegions()
{
    pixel_regions.reset();
}

// Region keys still number the triangles of the previous lattice afterwards, so the caller has to
// rebuild or drop the regions.
void meshGrid::setResolution(int rx, int ry)
{
    res_x = rx;
    res_y = ry;
    generateGrid();
}

bool meshGrid::generateGrid()
{
    // Cleared before the check, so a refused resolution leaves empty lists and not the old
    // lattice.
    grid_pts.clear();
    grid_tris.clear();
    if (res_x < 2 || res_y < 2) {
        tvk::report() << "ERROR! meshGrid::generateGrid() - res_x < 2 || res_y < 2 !";
        return false;
    }

    grid_pts.reserve(static_cast<size_t>(res_x) * res_y);
    // Dividing by res_x - 1 puts the last column exactly on the far side: 3 columns give a step of
    // 0.5 and x values 0, 0.5 and 1. The check above keeps the divisor from being 0.
    const float stepX = 1.0f / static_cast<float>(res_x - 1);
    const float stepY = 1.0f / static_cast<float>(res_y - 1);
    for (int i = 0; i < res_y; ++i)
        for (int j = 0; j < res_x; ++j)
            grid_pts.emplace_back(static_cast<float>(j) * stepX, static_cast<float>(i) * stepY);

    grid_tris.reserve(2 * static_cast<size_t>(res_x - 1) * (res_y - 1));
    for (int i = 0; i < res_y - 1; ++i) {
        for (int j = 0; j < res_x - 1; ++j) {
            // Points are stored row by row, so p + res_x is the point one row on. With res_x = 3
            // the first cell (p = 0) gives (0, 1, 3) and (3, 1, 4), which share the diagonal 1-3.
            const int p = i * res_x + j;
            grid_tris.emplace_back(p, p + 1, p + res_x);
            grid_tris.emplace_back(p + res_x, p + 1, p + res_x + 1);
        }
    }
    return true;
}

// The shorter side keeps factor 1. A 400 x 200 image gives (2, 1) when stretching and (0.5, 1) for
// the way back; an unknown size gives (1, 1), which changes nothing.
glm::vec2 meshGrid::getAspectScale(bool stretch) const
{
    if (image_width == 0 || image_height == 0) return glm::vec2(1.0f, 1.0f);
    const float w = static_cast<float>(image_width);
    const float h = static_cast<float>(image_height);
    if (stretch) return image_height < image_width ? glm::vec2(w / h, 1.0f) : glm::vec2(1.0f, h / w);
    return image_height < image_width ? glm::vec2(h / w, 1.0f) : glm::vec2(1.0f, w / h);
}

void meshGrid::loadImageSize(bool withFolder)
{
    int width = 0;
    int height = 0;
    // Only the header is read; an image too small to mesh counts as none.
    if (readImageSize(getTextureFilename(withFolder), width, height) && width >= 2 && height >= 2) {
        image_width = width;
        image_height = height;
    } else {
        image_width = 0;
        image_height = 0;
    }
    // Each call multiplies the points again, so they are expected fresh from generateGrid. When
    // the size could not be read the factor is 1 and they stay put.
    const glm::vec2 stretch = getAspectScale(true);
    for (glm::vec2& p : grid_pts)
        p *= stretch;
}

// Maps each axis on its own, so proportions may change. The points must spread along both axes
// because their extent is the divisor. With x from 0 to 2 fitted to 1 to 2, the factor is 0.5 and
// x = 1 lands on 1.5.
void meshGrid::fitPtsToBox(const glm::vec2& min, const glm::vec2& max)
{
    const auto [bmin, bmax] = VectorUtil::getMinMaxPts(grid_pts);
    const glm::vec2 factor = (max - min) / (bmax - bmin);
    for (glm::vec2& p : grid_pts)
        p = min + (p - bmin) * factor;
}

std::pair<glm::vec2, glm::vec2> meshGrid::getPtsBounds() const
{
    return VectorUtil::getMinMaxPts(grid_pts);
}

namespace {

} // namespace

void meshGrid::makeTrisCounterClockwise()
{
    for (meshGridTri& tri : grid_tris) {
        if (!tri.cornersBelow(grid_pts.size())) continue;
        const auto& [i0, i1, i2] = tri.getIndices();
        const glm::vec2& p0 = grid_pts[i0];
        // A negative cross product means clockwise; swapping the last two corners turns (4, 7, 5)
        // into (4, 5, 7). Zero-area triangles are left alone. The names refer into the triangle
        // itself, which works because setIndices takes its arguments by value.
        if (VectorUtil::crossVec2(grid_pts[i1] - p0, grid_pts[i2] - p0) < 0.0f) tri.setIndices(i0, i2, i1);
    }
}

// Corner order counts: (1, 2, 3) does not find a triangle stored as (2, 3, 1). The result is -1
// when there is no match.
int meshGrid::findTriByIndices(int a, int b, int c) const
{
    const meshGridTri wanted(a, b, c);
    for (size_t t = 0; t < grid_tris.size(); ++t)
        if (grid_tris[t].sameIndices(wanted)) return static_cast<int>(t);
    return -1;
}

std::vector<meshGridTri> meshGrid::getTrisWithVertex(int v) const
{
    std::vector<meshGridTri> found;
    for (const meshGridTri& tri : grid_tris)
        if (tri.hasIndex(v)) found.push_back(tri);
    return found;
}

std::vector<int> meshGrid::getTriNeighbors(int t, bool active) const
{
    std::vector<int> neighbours;
    neighbours.reserve(1000);
    if (t < 0 || static_cast<size_t>(t) >= grid_tris.size()) return neighbours;
    // In a 3 x 2 lattice with equal flags, triangle 1 (3, 1, 4) yields 0, 0, 2, 2, 3: triangles 0
    // and 2 share an edge with it and appear twice, triangle 3 shares one point.
    for (int v : grid_tris[t].getIndices()) {
        for (size_t j = 0; j < grid_tris.size(); ++j) {
            if (static_cast<int>(j) == t || grid_tris[j].getActive() != active) continue;
            for (int w : grid_tris[j].getIndices())
                if (w == v) neighbours.push_back(static_cast<int>(j));
        }
    }
    return neighbours;
}

// The given triangle is returned too when the grid holds it, since it contains its own edges. The
// break keeps a triangle that matches several edges from being listed twice.
std::vector<meshGridTri> meshGrid::getEdgeNeighborTris(const meshGridTri& tri) const
{
    const auto& [i0, i1, i2] = tri.getIndices();
    const std::pair<int, int> edges[3] = {{i0, i1}, {i1, i2}, {i2, i0}};
    std::vector<meshGridTri> found;
    for (const meshGridTri& other : grid_tris) {
        for (const auto& [a, b] : edges) {
            if (other.hasIndex(a) && other.hasIndex(b)) {
                found.push_back(other);
                break;
            }
        }
    }
    return found;
}

// Passing the triangle on one side of an edge as excluded finds the one across it. The exclusion
// compares indices in order, so it needs the triangle exactly as stored.
int meshGrid::findTriWithEdge(int a, int b, const meshGridTri& excluded) const
{
    for (size_t t = 0; t < grid_tris.size(); ++t) {
        const meshGridTri& tri = grid_tris[t];
        if (tri.hasIndex(a) && tri.hasIndex(b) && !tri.sameIndices(excluded)) return static_cast<int>(t);
    }
    return -1;
}

std::vector<std::pair<int, int>> meshGrid::getBoundaryEdges(const std::vector<meshGridTri>& tris)
{
    std::map<std::pair<int, int>, int> counts;
    for (const meshGridTri& tri : tris) {
        const auto& idx = tri.getIndices();
        for (int k = 0; k < 3; ++k) {
            const int a = idx[k];
            const int b = idx[(k + 1) % 3];
            // Ordering the pair makes both directions of an edge count as one. For (0, 1, 3) and
            // (3, 1, 4), edge 1-3 reaches 2 and drops out, leaving 0-1, 0-3, 1-4 and 3-4.
            ++counts[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::vector<std::pair<int, int>> edges;
    for (const auto& [edge, count] : counts)
        if (count == 1) edges.push_back(edge);
    return edges;
}

std::vector<int> meshGrid::getBoundaryLoop(int skip, const std::vector<meshGridTri>& tris, bool skipFlag)
{
    const std::vector<std::pair<int, int>> edges = getBoundaryEdges(tris);
    if (edges.empty()) {
        tvk::report() << "meshGrid::getBoundaryLoop() - ERROR! No outline to walk.";
        return {};
    }

    const size_t n = edges.size();
    std::vector<bool> used(n, false);
    // Those four edges start the loop as 0, 1; the walk then adds 4 by 1-4 and 3 by 3-4, and edge
    // 0-3 leads back to 0, giving 0, 1, 4, 3.
    std::vector<int> loop{edges[0].first, edges[0].second};
    used[0] = true;
    const int first = edges[0].first;
    int current = edges[0].second;

    // A closed outline always offers an unwalked edge at the current vertex; a whole scan
    // without one means the outline is open, where walking on would never end.
    size_t k = 1 % n;
    for (size_t misses = 0; misses < n; k = (k + 1) % n) {
        const auto& [a, b] = edges[k];
        if (used[k] || (a != current && b != current)) {
            ++misses;
            continue;
        }
        misses = 0;
        const int next = a == current ? b : a;
        // Tested before recording, so the starting point is not repeated at the end of the loop.
        if (next == first) return loop;
        if (!(skipFlag && next == skip)) loop.push_back(next);
        used[k] = true;
        current = next;
    }
    tvk::report() << "meshGrid::getBoundaryLoop() - ERROR! The outline does not close.";
    return {};
}

void meshGrid::removeUnreferencedPts(std::vector<meshGridTri>& tris)
{
    const size_t count = grid_pts.size();
    std::vector<bool> usedPts(count, false);
    for (const meshGridTri& tri : tris)
        for (int v : tri.getIndices())
            if (v >= 0 && static_cast<size_t>(v) < count) usedPts[v] = true;

    // removedBelow[i]: how many points below i go, which is how far index i moves down.
    std::vector<int> removedBelow(count + 1, 0);
    std::vector<glm::vec2> kept;
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // With points 0 to 4 of which 0, 2 and 4 are used, the table reads 0, 0, 1, 1, 2, 2, so
        // index 4 becomes 2 and index 2 becomes 1. The extra last entry is the total removed; an
        // index past the end moves down by it and so stays out of range.
        removedBelow[i + 1] = removedBelow[i] + (usedPts[i] ? 0 : 1);
        if (usedPts[i]) kept.push_back(grid_pts[i]);
    }
    for (meshGridTri& tri : tris) {
        std::array<int, 3> idx = tri.getIndices();
        for (int& v : idx)
            if (v >= 0) v -= removedBelow[std::min(static_cast<size_t>(v), count)];
        tri.setIndices(idx[0], idx[1], idx[2]);
    }
    grid_pts = std::move(kept);
}

bool meshGrid::containsTriIndices(const std::vector<meshGridTri>& list, const meshGridTri& tri)
{
    for (const meshGridTri& entry : list)
        if (entry.sameIndices(tri)) return true;
    return false;
}

// A scale above 1 enlarges each triangle, so a point slightly outside still hits. Enlarged
// triangles overlap, and the lowest index then wins.
int meshGrid::findActiveTriAtPoint(const glm::vec2& p, float scale) const
{
    std::vector<glm::vec2> corners(3);
    for (size_t t = 0; t < grid_tris.size(); ++t) {
        const meshGridTri& tri = grid_tris[t];
        if (!tri.getActive() || !tri.cornersBelow(grid_pts.size())) continue;
        for (int k = 0; k < 3; ++k)
            corners[k] = grid_pts[tri.getIndex(k)];
        const glm::vec2 centre = VectorUtil::averagePoint(corners);
        for (glm::vec2& q : corners)
            q = (q - centre) * scale + centre;
        if (VectorUtil::ptInPolygon(p, corners)) return static_cast<int>(t);
    }
    return -1;
}

// Measures distance to the corners and not to the edges: a triangle whose edge passes close to p
// is found only if a corner lies within radius or p is inside it. The active flag plays no part.
std::set<int> meshGrid::findTrisNearPoint(const glm::vec2& p, float radius) const
{
    std::set<int> found;
    std::vector<glm::vec2> corners(3);
    const float radiusSq = radius * radius;
    for (size_t t = 0; t < grid_tris.size(); ++t) {
        const meshGridTri& tri = grid_tris[t];
        if (!tri.cornersBelow(grid_pts.size())) continue;
        bool near = false;
        for (int k = 0; k < 3; ++k) {
            corners[k] = grid_pts[tri.getIndex(k)];
            const glm::vec2 d = corners[k] - p;
            near = near || d.x * d.x + d.y * d.y <= radiusSq;
        }
        if (near || VectorUtil::ptInPolygon(p, corners)) found.insert(static_cast<int>(t));
    }
    return found;
}
