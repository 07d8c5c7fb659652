// Private grids of regions, and custom-border grids: meshing a drawn border by ear cutting or
// by constrained Delaunay triangulation with interior lattice points, and editing such a grid
// point by point.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "foundation/border_check.h"
#include "foundation/constrained_delaunay.h"
#include "foundation/ear_cut.h"
#include "foundation/index_checks.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_grid.h"
#include "model/mesh_triangle_select.h"
#include "platform/report.h"

namespace {

// Triangulation output turned back into indexed points reuses a point this close.
constexpr float mergeTolerance = 1e-5f;
// Interior lattice points this close to the border are left out: on an edge or a rounding
// step off it they would make slivers.
constexpr float borderClearance = 1e-4f;

// Finds the first listed point within a tolerance of a query through a hash of cells one
// tolerance wide, so that merging a large triangulation stays linear.
class nearPointIndex {
public:
    // The tolerance must be above zero, as cellOf divides by it.
    explicit nearPointIndex(float tolerance) : tolerance(tolerance) {}

    // The smallest index of a listed point within tolerance of p, else -1.
    int find(const glm::vec2& p) const
    {
        // Two points within the tolerance differ by at most one cell width on each axis, so the 3
        // x 3 block around the query's cell holds all candidates. With a tolerance of 1, 0.9 and
        // 1.1 lie in cells 0 and 1 though they are only 0.2 apart.
        const auto [cx, cy] = cellOf(p);
        const float limit = tolerance * tolerance;
        int best = -1;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto found = cells.find(cellKey(cx + dx, cy + dy));
                if (found == cells.end()) continue;
                for (int i : found->second) {
                    const glm::vec2 d = pts[i] - p;
                    // The distance is tested even within the same cell: its corners are farther
                    // apart than the tolerance, and different cells can share a hash key. Taking
                    // the smallest index makes the answer independent of the order in which cells
                    // are visited.
                    if (d.x * d.x + d.y * d.y <= limit && (best < 0 || i < best)) best = i;
                }
            }
        }
        return best;
    }

    // Adds without looking for a near point; the index returned is the place in points().
    int add(const glm::vec2& p)
    {
        const int index = static_cast<int>(pts.size());
        pts.push_back(p);
        const auto [cx, cy] = cellOf(p);
        cells[cellKey(cx, cy)].push_back(index);
        return index;
    }

    // The first point of a cluster stands for it: later ones get its index and their own
    // coordinates are dropped.
    int findOrAdd(const glm::vec2& p)
    {
        const int found = find(p);
        return found >= 0 ? found : add(p);
    }

    // Open to change so that the finished list can be moved out. The cells still hold the old
    // indices after that, so the index must not be searched again.
    std::vector<glm::vec2>& points() { return pts; }

private:
    std::pair<std::int64_t, std::int64_t> cellOf(const glm::vec2& p) const
    {
        // Clamped so that far-off coordinates cannot overflow the cell numbers.
        auto cell = [&](float v) {
            const double c = std::floor(static_cast<double>(v) / static_cast<double>(tolerance));
            return static_cast<std::int64_t>(std::clamp(c, -1e15, 1e15));
        };
        return {cell(p.x), cell(p.y)};
    }

    static std::uint64_t cellKey(std::int64_t x, std::int64_t y)
    {
        // The unsigned product wraps around, so separate cells may get the same key; find sorts
        // that out by distance.
        return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
    }

    float tolerance;
    std::vector<glm::vec2> pts;
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
};

// Measures from q to the nearest place on each edge, the last point being joined to the first. The
// work is done in double because the squared limit is about 1e-8.
bool nearBorder(const glm::vec2& q, const std::vector<glm::vec2>& border)
{
    const double limit = double(borderClearance) * borderClearance;
    for (size_t i = 0; i < border.size(); ++i) {
        const glm::dvec2 a(border[i]);
        const glm::dvec2 ab = glm::dvec2(border[(i + 1) % border.size()]) - a;
        const glm::dvec2 aq = glm::dvec2(q) - a;
        const double length = ab.x * ab.x + ab.y * ab.y;
        // Here length is the squared edge length, and t is where q falls along the edge, held to
        // its ends. For an edge from (0, 0) to (2, 0) and q = (3, 0.5), 6 / 4 gives 1.5, clamped
        // to 1, so the distance is taken from (2, 0). An edge of no length is treated as a point.
        const double t = length > 0.0 ? std::clamp((aq.x * ab.x + aq.y * ab.y) / length, 0.0, 1.0) : 0.0;
        const glm::dvec2 d = aq - t * ab;
        if (d.x * d.x + d.y * d.y <= limit) return true;
    }
    return false;
}

// The indices are not checked here; both callers test the corners of their triangles first.
std::vector<glm::vec2> pointsOf(const std::vector<int>& indices, const std::vector<glm::vec2>& pts)
{
    std::vector<glm::vec2> out;
    out.reserve(indices.size());
    for (int v : indices)
        out.push_back(pts[v]);
    return out;
}

// The triangles of list whose indices are not exactly those of a member of removed, in order.
std::vector<meshGridTri> withoutTris(const std::vector<meshGridTri>& list,
                                     const std::vector<meshGridTri>& removed)
{
    std::vector<meshGridTri> kept;
    kept.reserve(list.size());
    for (const meshGridTri& tri : list)
        if (!meshGrid::containsTriIndices(removed, tri)) kept.push_back(tri);
    return kept;
}

} // namespace

// meshGridEntity

bool meshGridEntity::makePrivateGrid(const meshGrid& parent, int cols, int rows,
                                     meshTriangleSelectCriteria& criteria)
{
    // The region's triangles index the grid it meshes with now, which is an earlier private grid
    // if it has one. This reference may point into that grid, so it must not be used after
    // setPrivateGrid below replaces it.
    const std::vector<glm::vec2>& src = private_grid ? private_grid->getGridPts() : parent.getGridPts();
    const std::vector<meshGridTri> regionTris = getTris();
    criteria.clipToTris(src, regionTris);

    auto grid = std::make_shared<meshGrid>(cols, rows);
    if (grid->getGridTris().empty()) return false; // the lattice generation has said why
    grid->setImageSize(parent.getImageWidth(), parent.getImageHeight());

    std::vector<glm::vec2> corners;
    corners.reserve(regionTris.size() * 3);
    for (const meshGridTri& tri : regionTris)
        if (tri.cornersBelow(src.size()))
            for (int v : tri.getIndices())
                corners.push_back(src[v]);
    // The new lattice is stretched over the bounding box of the region's present triangles, not
    // over the whole image.
    const auto [mn, mx] = VectorUtil::getMinMaxPts(corners);
    grid->fitPtsToBox(mn, mx);
    // Before anything of the region changes: a criterion without image selects nothing, and
    // taking its answer would empty the region.
    if (!criteria.applyToGrid(*grid)) return false;

    use_private_grid = true;
    setPrivateGrid(grid);
    tris.clear();
    const std::vector<meshGridTri>& gridTris = grid->getGridTris();
    // The grid keeps all its triangles, while the region takes those the criteria left active.
    // This differs from refreshFromPrivateGrid, which takes them all.
    for (size_t t = 0; t < gridTris.size(); ++t)
        if (gridTris[t].getActive()) tris.emplace(static_cast<int>(t), gridTris[t]);
    return true;
}

bool meshGridEntity::makePrivateGridInBox(const meshGrid& parent, int cols, int rows, const glm::vec2& min,
                                          const glm::vec2& max)
{
    auto grid = std::make_shared<meshGrid>(cols, rows);
    // Nothing of the region has changed yet, so a failed lattice leaves it as it was.
    if (grid->getGridTris().empty()) return false;
    grid->setImageSize(parent.getImageWidth(), parent.getImageHeight());
    grid->fitPtsToBox(min, max);
    // Done before the refresh, which copies the triangles together with their flags.
    for (meshGridTri& tri : grid->getGridTris())
        tri.setActive(true);

    use_private_grid = true;
    setPrivateGrid(grid);
    refreshFromPrivateGrid();
    return true;
}

void meshGridEntity::makePrivatePolyGrid(const meshGrid& parent)
{
    // The lattice points stay until the first custom meshing replaces them.
    auto grid = std::make_shared<meshGrid>(10, 10);
    grid->setImageSize(parent.getImageWidth(), parent.getImageHeight());
    grid->getGridTris().clear();
    // insertPtInTri and removePolyPt refuse a grid of any other mesh type, so this is what opens
    // the grid to editing point by point.
    grid->mesh_type = 1;
    use_private_grid = true;
    setPrivateGrid(grid);
    tris.clear();
}

void meshGridEntity::copyPrivateGrid(const meshGrid& grid)
{
    // A region already flagged as private keeps its grid and edits.
    if (use_private_grid) return;
    auto copy = std::make_shared<meshGrid>(grid);
    // Regions belong to the source grid, so the copy goes without them. The region's own table can
    // stay, since the copied triangles have the same places as in the source.
    copy->getGridEntities().clear();
    use_private_grid = true;
    setPrivateGrid(copy);
}

// Kind 1 cuts the border into ears and ignores cols and rows; kind 2 adds lattice points inside
// it. Any other kind meshes nothing, but still refreshes the table and returns true. When meshing
// fails, both the grid and the table stay as they were.
bool meshGridEntity::remeshPrivateGrid(int kind, int cols, int rows)
{
    if (!private_grid) return false;
    bool meshed = true;
    if (kind == 2)
        meshed = private_grid->triangulateBorderWithLattice(cols, rows);
    else if (kind == 1)
        meshed = private_grid->earcutBorder();
    if (meshed) refreshFromPrivateGrid();
    return meshed;
}

// Keys are places in the grid's triangle list. Edits erase from that list and append to it, so the
// table is built again as a whole after each one.
void meshGridEntity::refreshFromPrivateGrid()
{
    if (!private_grid) return;
    tris.clear();
    const std::vector<meshGridTri>& gridTris = private_grid->getGridTris();
    for (size_t t = 0; t < gridTris.size(); ++t)
        tris.emplace(static_cast<int>(t), gridTris[t]);
}

// Like the two edits after it, refreshes the table just when the grid reports a change; on false
// the old keys still match.
bool meshGridEntity::addPrivateGridPoint(const glm::vec2& p)
{
    if (!private_grid || !private_grid->insertPolyPt(p)) return false;
    refreshFromPrivateGrid();
    return true;
}

bool meshGridEntity::splitPrivateGridEdge(const glm::vec2& p, float tolerance)
{
    if (!private_grid || !private_grid->splitPolyEdge(p, tolerance)) return false;
    refreshFromPrivateGrid();
    return true;
}

bool meshGridEntity::removePrivateGridPoint(int v)
{
    if (!private_grid || !private_grid->removePolyPt(v)) return false;
    refreshFromPrivateGrid();
    return true;
}

// Keeps each point at its pixel distance from the left and top edges of the image, so content that
// stays anchored at the top left keeps its mesh.
void meshGridEntity::resizePrivateGridImage(const meshGrid& parent, const glm::vec2& newSize)
{
    if (!private_grid) return;
    const int w = private_grid->getImageWidth();
    const int h = private_grid->getImageHeight();
    const int newW = static_cast<int>(newSize.x);
    const int newH = static_cast<int>(newSize.y);
    // Without a size on either side there are no pixels to keep the points on: every point
    // would collapse onto one edge, or go to infinity.
    if (w <= 0 || h <= 0 || newSize.x <= 0.0f || newSize.y <= 0.0f) {
        tvk::report() << "meshGridEntity::resizePrivateGridImage() - ERROR! Cannot resize from " << w << " x "
                      << h << " to " << newW << " x " << newH << ", the points are left as they were.";
        return;
    }
    // The parent's scale is taken as the extent of the new image, and the private grid's as that
    // of the old one. The old size and scale are read before setImageSize at the end replaces the
    // size.
    const glm::vec2 b = parent.getAspectScale(true);
    const glm::vec2 f = private_grid->getAspectScale(true);
    for (glm::vec2& p : private_grid->getGridPts()) {
        const float x = p.x / f.x * static_cast<float>(w);
        // Point y runs upwards while pixel rows count from the top, hence the flip. With both
        // scales 1, an old height of 100 and a new one of 200, y = 0.75 lies 25 pixels down and
        // becomes 1 - 25 / 200 = 0.875.
        const float fromTop = (f.y - p.y) / f.y * static_cast<float>(h);
        p.x = b.x / newSize.x * x;
        p.y = b.y - b.y / newSize.y * fromTop;
    }
    private_grid->setImageSize(newW, newH);
}

// meshGrid: custom-border meshing

bool meshGrid::earcutBorder()
{
    const std::string problem = tvk::borderProblem(polycustom_border_pts);
    if (!problem.empty()) {
        tvk::report() << "meshGrid::earcutBorder() - ERROR! " << problem;
        return false;
    }
    std::vector<std::array<int, 3>> cut;
    if (!tvk::earCut({polycustom_border_pts}, cut)) {
        tvk::report() << "meshGrid::earcutBorder() - ERROR! The border could not be cut into triangles.";
        return false;
    }
    // The cut numbers its corners by border point, so taking the border as the point list lets
    // those numbers serve unchanged. Points of an earlier mesh are replaced here, after the last
    // step that can fail.
    grid_pts = polycustom_border_pts;
    grid_tris.clear();
    grid_tris.reserve(cut.size());
    for (const auto& [a, b, c] : cut)
        grid_tris.emplace_back(a, b, c);
    makeTrisCounterClockwise();
    return true;
}

// Triangulates the border together with the lattice points inside it. The border itself is left
// alone, so the same outline can be meshed again with other steps. With cols or rows at zero the
// loops add nothing and the border points are triangulated alone.
bool meshGrid::triangulateBorderWithLattice(int cols, int rows)
{
    const std::vector<glm::vec2>& border = polycustom_border_pts;
    const std::string problem = tvk::borderProblem(border);
    if (!problem.empty()) {
        tvk::report() << "meshGrid::triangulateBorderWithLattice() - ERROR! " << problem;
        return false;
    }

    const auto [bmin, bmax] = VectorUtil::getMinMaxPts(border);
    tvk::ConstrainedDelaunay cdt(border);
    // Starts on the box's low sides and stops one step short of its high sides.
    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < rows; ++j) {
            // For a box from 0 to 4 with 4 columns, x takes 0, 1, 2 and 3.
            const glm::vec2 q(bmin.x + static_cast<float>(i) * (bmax.x - bmin.x) / static_cast<float>(cols),
                              bmin.y + static_cast<float>(j) * (bmax.y - bmin.y) / static_cast<float>(rows));
            if (VectorUtil::ptInPolygon(q, border) && !nearBorder(q, border)) cdt.addPoint(q);
        }
    }
    if (!cdt.triangulate()) {
        tvk::report() << "meshGrid::triangulateBorderWithLattice() - ERROR! " << cdt.error();
        return false;
    }

    // Points are collected as triangles ask for them, so one that no triangle uses does not reach
    // the grid.
    nearPointIndex merged(mergeTolerance);
    std::vector<meshGridTri> tris;
    tris.reserve(cdt.triangles().size());
    for (const auto& tri : cdt.triangles()) {
        const int a = merged.findOrAdd(cdt.points()[tri[0]]);
        const int b = merged.findOrAdd(cdt.points()[tri[1]]);
        const int c = merged.findOrAdd(cdt.points()[tri[2]]);
        // Lattice steps below the merging distance fuse points; what they leave is flat.
        if (a != b && b != c && a != c) tris.emplace_back(a, b, c);
    }
    grid_pts = std::move(merged.points());
    grid_tris = std::move(tris);
    makeTrisCounterClockwise();
    return true;
}

// Splits the first triangle that contains p; a point outside the mesh changes nothing.
bool meshGrid::insertPolyPt(const glm::vec2& p)
{
    std::vector<glm::vec2> corners(3);
    for (size_t t = 0; t < grid_tris.size(); ++t) {
        if (!grid_tris[t].cornersBelow(grid_pts.size())) continue;
        for (int k = 0; k < 3; ++k)
            corners[k] = grid_pts[grid_tris[t].getIndex(k)];
        if (VectorUtil::ptInPolygon(p, corners)) return insertPtInTri(static_cast<int>(t), p);
    }
    return false;
}

// Replaces triangle t by three that meet in a new point, at p or, without p, at the centroid. The
// triangle is erased and the parts go to the end, so the triangles behind t move down by one and
// stored keys need a refresh.
bool meshGrid::insertPtInTri(int t, std::optional<glm::vec2> p)
{
    if (mesh_type != 1 || !inRange(t, grid_tris.size()) || !grid_tris[t].cornersBelow(grid_pts.size()))
        return false;
    // A copy, because the original is erased from the list below while its indices are still
    // needed.
    const meshGridTri split = grid_tris[t];
    const auto [i0, i1, i2] = split.getIndices();

    // Near an inner edge, the area across it is triangulated again with the new point, so a
    // point next to an edge does not leave slivers behind.
    std::vector<meshGridTri> patch;
    std::pair<int, int> nearEdge{-1, -1};
    if (p) {
        const std::pair<int, int> edges[3] = {{i0, i1}, {i1, i2}, {i2, i0}};
        float nearest = 0.0f;
        for (const auto& [a, b] : edges) {
            glm::vec2 closest;
            const float d = VectorUtil::closestPtOnSegment(*p, grid_pts[a], grid_pts[b], closest);
            if (nearEdge.first < 0 || d < nearest) {
                nearest = d;
                nearEdge = {a, b};
            }
        }
        // On the outline there is no triangle across the edge, so the patch stays empty and the
        // plain split is the result.
        const int neighbour = findTriWithEdge(nearEdge.first, nearEdge.second, split);
        if (neighbour >= 0)
            for (const meshGridTri& tri : getEdgeNeighborTris(grid_tris[neighbour]))
                if (!tri.sameIndices(split)) patch.push_back(tri);
    }

    // The index the new point is about to get. With 20 points, triangle (4, 7, 9) becomes (4, 7,
    // 20), (7, 9, 20) and (9, 4, 20), each turning the same way as the original.
    const int n = static_cast<int>(grid_pts.size());
    grid_pts.push_back(p ? *p : (grid_pts[i0] + grid_pts[i1] + grid_pts[i2]) * 0.33333334f);
    grid_tris.erase(grid_tris.begin() + t);
    const meshGridTri parts[3] = {{i0, i1, n}, {i1, i2, n}, {i2, i0, n}};
    grid_tris.insert(grid_tris.end(), std::begin(parts), std::end(parts));

    if (!patch.empty()) {
        for (const meshGridTri& part : parts) {
            // Just one part holds both ends of the near edge. It joins the new point to the area
            // across that edge; the other two parts stay as they are.
            if (part.hasIndex(nearEdge.first) && part.hasIndex(nearEdge.second)) {
                patch.push_back(part);
                break;
            }
        }
        // When the patch cannot be triangulated again the plain split stands.
        retriangulateTris(patch);
    }
    makeTrisCounterClockwise();
    return true;
}

// Replaces a patch by a constrained Delaunay triangulation of its outline. The new list is built
// beside the old one, so each return of false leaves points and triangles unchanged.
bool meshGrid::retriangulateTris(const std::vector<meshGridTri>& tris)
{
    for (const meshGridTri& tri : tris)
        if (!tri.cornersBelow(grid_pts.size())) return false;
    // Holds grid point indices, in the same order as the outline made from them.
    const std::vector<int> loop = getBoundaryLoop(-1, tris, false);
    if (loop.empty()) return false;
    const std::vector<glm::vec2> outline = pointsOf(loop, grid_pts);
    const std::string problem = tvk::borderProblem(outline);
    if (!problem.empty()) {
        tvk::report() << "meshGrid::retriangulateTris() - ERROR! " << problem;
        return false;
    }
    tvk::ConstrainedDelaunay cdt(outline);
    if (!cdt.triangulate()) {
        tvk::report() << "meshGrid::retriangulateTris() - ERROR! " << cdt.error();
        return false;
    }

    // Without interior points the triangulation's points are the loop's, in order.
    std::vector<meshGridTri> rebuilt = withoutTris(grid_tris, tris);
    for (const auto& tri : cdt.triangles())
        rebuilt.emplace_back(loop[tri[0]], loop[tri[1]], loop[tri[2]]);
    // Comes after the last use of loop, whose entries are numbers from before points are dropped.
    removeUnreferencedPts(rebuilt);
    grid_tris = std::move(rebuilt);
    makeTrisCounterClockwise();
    return true;
}

bool meshGrid::splitPolyEdge(const glm::vec2& p, float tolerance)
{
    for (const meshGridTri& tri : grid_tris) {
        if (!tri.cornersBelow(grid_pts.size())) continue;
        for (int k = 0; k < 3; ++k) {
            const int a = tri.getIndex(k);
            const int b = tri.getIndex((k + 1) % 3);
            const float t = VectorUtil::segmentFraction(tolerance, p, grid_pts[a], grid_pts[b]);
            // Takes the first edge that matches, not the nearest; a negative fraction means no
            // match. It must return at once, since the split replaces the list being walked here.
            if (t >= 0.0f) return subdivideEarCutTriByEdge(a, b, t);
        }
    }
    return false;
}

// Puts a point on the edge and halves the triangles on both sides of it, so no neighbour is left
// with an unsplit edge beside the new point.
bool meshGrid::subdivideEarCutTriByEdge(int a, int b, float t)
{
    if (!inRange(a, grid_pts.size()) || !inRange(b, grid_pts.size())) return false;
    std::vector<meshGridTri> modTris;
    for (const meshGridTri& tri : grid_tris)
        if (tri.hasIndex(a) && tri.hasIndex(b)) modTris.push_back(tri);
    // An edge of a valid mesh has one triangle on each side at most.
    if (modTris.empty() || modTris.size() > 2) {
        tvk::report() << "meshGrid::subdivideEarCutTriByEdge() - ERROR! Edge " << a << ", " << b
                      << " is held by " << modTris.size() << " triangles, not one or two.";
        return false;
    }

    const int n = static_cast<int>(grid_pts.size());
    grid_pts.push_back(VectorUtil::blendVec2(grid_pts[a], grid_pts[b], t));
    std::vector<meshGridTri> rebuilt = withoutTris(grid_tris, modTris);
    for (const meshGridTri& tri : modTris) {
        // The corner opposite the edge. For edge 1, 2 with new point 9, triangle (1, 2, 3) becomes
        // (1, 9, 3) and (9, 2, 3).
        int g = -1;
        for (int v : tri.getIndices())
            if (v != a && v != b) g = v;
        rebuilt.emplace_back(a, n, g);
        rebuilt.emplace_back(n, b, g);
    }
    grid_tris = std::move(rebuilt);
    // The halves are written from a to b on both sides, although neighbours run along a shared
    // edge in opposite directions, so one side may come out turned round until this call.
    makeTrisCounterClockwise();
    return true;
}

// Takes out the triangles around v, fills the hole from the points that surrounded it, and drops
// v. The grid is first changed after the hole has been cut, so each refusal leaves it whole.
bool meshGrid::removePolyPt(int v)
{
    if (v < 0 || mesh_type != 1 || !inRange(v, grid_pts.size())) return false;
    const std::vector<meshGridTri> fan = getTrisWithVertex(v);
    if (fan.empty()) return false;
    for (const meshGridTri& tri : fan)
        if (!tri.cornersBelow(grid_pts.size())) return false;

    bool onOutline = false;
    for (const auto& [a, b] : getBoundaryEdges(grid_tris))
        onOutline = onOutline || a == v || b == v;
    // Counts how many fan triangles each neighbour of v is in. Around an inner point the fan
    // closes and each neighbour appears twice: (5, 1, 2), (5, 2, 3) and (5, 3, 1) give 1, 2 and 3
    // two uses each.
    std::map<int, int> uses;
    for (const meshGridTri& tri : fan)
        for (int w : tri.getIndices())
            if (w != v) ++uses[w];
    bool innerFan = true;
    for (const auto& entry : uses)
        innerFan = innerFan && entry.second == 2;
    // An inner point whose fan does not close that way has no clear rim to fill.
    if (!onOutline && !innerFan) return false;

    std::vector<int> rim;
    if (onOutline) {
        rim = getBoundaryLoop(v, fan, true);
        // The walk records both ends of its first edge whatever the skip, so v is still in
        // the loop when it is the fan's smallest index; left in, v would never go.
        rim.erase(std::remove(rim.begin(), rim.end(), v), rim.end());
    } else {
        // Each fan triangle gives the edge opposite v, and these edges are chained end to end into
        // the rim. From (1, 2), (3, 1), (2, 3) the rim starts as 1, 2, then takes 3, and the last
        // edge leads back to 1, which is already there.
        std::vector<std::pair<int, int>> pairs;
        for (const meshGridTri& tri : fan) {
            std::vector<int> others;
            for (int w : tri.getIndices())
                if (w != v) others.push_back(w);
            pairs.emplace_back(others[0], others[1]);
        }
        std::vector<bool> taken(pairs.size(), false);
        rim = {pairs[0].first, pairs[0].second};
        taken[0] = true;
        int last = pairs[0].second;
        // Each round uses up one edge that touches the current end, so the walk stops at the
        // latest when all are taken.
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t k = 0; k < pairs.size() && !moved; ++k) {
                if (taken[k] || (pairs[k].first != last && pairs[k].second != last)) continue;
                taken[k] = true;
                moved = true;
                last = pairs[k].first == last ? pairs[k].second : pairs[k].first;
                if (std::find(rim.begin(), rim.end(), last) == rim.end()) rim.push_back(last);
            }
        }
    }

    // Fewer than three points enclose no hole, as when v is the tip of a single triangle and two
    // are left. The empty ring is then passed to borderProblem to judge.
    const std::vector<glm::vec2> ring = rim.size() < 3 ? std::vector<glm::vec2>() : pointsOf(rim, grid_pts);
    const std::string problem = tvk::borderProblem(ring);
    if (!problem.empty()) {
        tvk::report() << "meshGrid::removePolyPt() - ERROR! Cannot fill the hole of point " << v << ": "
                      << problem;
        return false;
    }
    std::vector<std::array<int, 3>> cut;
    if (!tvk::earCut({ring}, cut)) {
        tvk::report() << "meshGrid::removePolyPt() - ERROR! Cannot fill the hole of point " << v << ".";
        return false;
    }

    std::vector<meshGridTri> rebuilt = withoutTris(grid_tris, fan);
    // The cut numbers places in the ring, which rim turns back into grid indices. Filling a rim of
    // 6 points takes 4 triangles where an inner fan had 6.
    for (const auto& [a, b, c] : cut)
        rebuilt.emplace_back(rim[a], rim[b], rim[c]);
    // Nothing refers to v any more, so it goes here. The rim's indices must not be used past this
    // point, as dropping a point shifts those behind it.
    removeUnreferencedPts(rebuilt);
    grid_tris = std::move(rebuilt);
    makeTrisCounterClockwise();
    return true;
}
