// Building regions from the selected triangles, naming them, growing them and turning
// them into triangle packages.

#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "foundation/index_checks.h"
#include "foundation/string_util.h"
#include "foundation/vector_util.h"
#include "model/mesh_grid.h"
#include "model/mesh_grid_pixel_regions.h"
#include "model/mesh_tri_package.h"

namespace {

// Guards the region-membership test and the appending of label-based regions.
std::mutex& regionLock()
{
    // Initialised once on first use, which the language makes thread-safe. The mutex is not
    // recursive, so code that holds it must not call isTriInAnyEntity, which takes it again.
    static std::mutex lock;
    return lock;
}

// The triangles at each vertex, in grid order, once per corner on that vertex: the lists
// meshGrid::getTriNeighbors scans the whole grid for, so that growing a region costs its
// size rather than its size times the grid.
class vertexTriIndex {
public:
    // A counting sort: count the corners at each vertex, turn the counts into start offsets, then
    // fill in the triangle numbers. Triangles (0,1,2) and (1,2,3) give offsets 0,1,3,5,6 and
    // entries 0,0,1,0,1,1, so vertex 1 owns entries 1 and 2. The triangle vector is held by
    // reference and must outlive the index.
    explicit vertexTriIndex(const std::vector<meshGridTri>& tris) : tris(tris)
    {
        int maxIndex = -1;
        for (const meshGridTri& tri : tris)
            for (int v : tri.getIndices())
                maxIndex = std::max(maxIndex, v);
        // One slot per vertex plus a closing end offset. With no triangles maxIndex stays -1,
        // which leaves a single zero, so offsets.back() below is still valid.
        offsets.assign(static_cast<size_t>(maxIndex) + 2, 0);
        for (const meshGridTri& tri : tris)
            for (int v : tri.getIndices())
                if (v >= 0) ++offsets[v + 1];
        for (size_t i = 1; i < offsets.size(); ++i)
            offsets[i] += offsets[i - 1];
        entries.resize(offsets.back());
        // A moving write position for each vertex, kept apart so that offsets still holds the
        // starts afterwards.
        std::vector<int> fill(offsets.begin(), offsets.end() - 1);
        for (size_t t = 0; t < tris.size(); ++t)
            for (int v : tris[t].getIndices())
                if (v >= 0) entries[fill[v]++] = static_cast<int>(t);
    }

    // Appends what meshGrid::getTriNeighbors(t, active) returns, in the same order.
    void appendNeighbours(int t, bool active, std::vector<int>& out) const
    {
        // A neighbour sharing two corners with t is appended twice, so callers have to tolerate
        // duplicates.
        for (int v : tris[t].getIndices()) {
            if (v < 0 || static_cast<size_t>(v) + 1 >= offsets.size()) continue;
            for (int k = offsets[v]; k < offsets[v + 1]; ++k) {
                const int j = entries[k];
                // The active flag is read from the grid at call time, so a change made after the
                // index was built is seen here.
                if (j != t && tris[j].getActive() == active) out.push_back(j);
            }
        }
    }

private:
    const std::vector<meshGridTri>& tris;
    std::vector<int> offsets;
    std::vector<int> entries;
};

} // namespace

// A breadth-first flood fill from the seed over active triangles that share at least one vertex.
// The seed itself is tested neither for being active nor for being in the allowed set.
meshGridEntity::meshGridEntity(const meshGrid& grid, int seed, const std::set<int>& allowed)
{
    const std::vector<meshGridTri>& gridTris = grid.getGridTris();
    // A seed outside the grid leaves the region empty.
    if (!inRange(seed, gridTris.size())) return;
    const vertexTriIndex index(gridTris);

    std::vector<int> frontier;
    index.appendNeighbours(seed, true, frontier);
    addTri(seed, gridTris[seed]);

    std::vector<int> added;
    added.reserve(1000);
    while (true) {
        added.clear();
        for (int t : frontier) {
            // An empty allowed set means no restriction, not that nothing is allowed.
            if (!allowed.empty() && allowed.count(t) == 0) continue;
            // Just the triangles that addTri reports as new feed the next pass. The loop ends on a
            // pass that adds none, so it relies on addTri returning false for a triangle already
            // held.
            if (addTri(t, gridTris[t])) added.push_back(t);
        }
        if (added.empty()) break;
        frontier.clear();
        for (int t : added)
            index.appendNeighbours(t, true, frontier);
    }
}

// Adds one ring: the inactive triangles that share a vertex with the region become active and join
// it.
void meshGridEntity::growRegion(meshGrid& grid)
{
    std::vector<meshGridTri>& gridTris = grid.getGridTris();
    const vertexTriIndex index(gridTris);
    // The ring is collected in full before anything changes, because the loop below both inserts
    // into the table being walked here and flips the flag the search tests.
    std::vector<int> ring;
    for (const auto& entry : tris)
        if (inRange(entry.first, gridTris.size())) index.appendNeighbours(entry.first, false, ring);
    for (int t : ring) {
        gridTris[t].setActive(true);
        // Copied after activation, so the region's own copy is active too. A triangle listed twice
        // is simply assigned again.
        tris[t] = gridTris[t];
    }
}

// Each triangle not yet in a piece seeds a flood fill limited to this region's triangles, so
// pieces touching at a single vertex stay together. An empty region gives no pieces.
std::vector<meshGridEntity> meshGridEntity::splitConnected(const meshGrid& grid) const
{
    std::set<int> allowed;
    for (const auto& entry : tris)
        allowed.insert(entry.first);

    std::vector<meshGridEntity> pieces;
    for (const auto& entry : tris) {
        bool held = false;
        for (const meshGridEntity& piece : pieces)
            held = held || piece.containsTri(entry.first);
        if (!held) pieces.emplace_back(grid, entry.first, allowed);
    }
    return pieces;
}

// Points come in order of first use. Uniqueness goes by index, so two grid points at the same
// position are both returned.
std::vector<glm::vec2> meshGridEntity::getUniquePts(const meshGrid& parent) const
{
    const std::vector<glm::vec2>& pts = getGridPts(parent);
    std::vector<bool> seen(pts.size(), false);
    std::vector<glm::vec2> unique;
    for (const auto& entry : tris) {
        for (int v : entry.second.getIndices()) {
            if (inRange(v, pts.size()) && !seen[v]) {
                seen[v] = true;
                unique.push_back(pts[v]);
            }
        }
    }
    return unique;
}

std::pair<glm::vec2, glm::vec2> meshGridEntity::computeBoundingBox(const meshGrid& parent) const
{
    return VectorUtil::getMinMaxPts(getUniquePts(parent));
}

// Renumbers the grid points in use to a compact range, in order of first use. Triangles (7,3,9)
// and (3,9,12) give points 7,3,9,12 and indices 0,1,2,1,2,3.
std::unique_ptr<meshTriPackage> meshGridEntity::makeTriPackage(const meshGrid& parent, bool centre) const
{
    const std::vector<glm::vec2>& source = getGridPts(parent);
    std::unordered_map<int, int> renumbered;
    std::vector<glm::vec2> pts;
    std::vector<int> indices;
    indices.reserve(tris.size() * 3);
    for (const auto& entry : tris) {
        const auto& corners = entry.second.getIndices();
        bool valid = true;
        for (int v : corners)
            valid = valid && inRange(v, source.size());
        // One bad corner drops the whole triangle, which keeps the index list a multiple of three.
        if (!valid) continue;
        for (int v : corners) {
            // For a point already seen, emplace leaves the entry alone and returns it, so
            // found->second is the package index in both cases.
            auto [found, isNew] = renumbered.emplace(v, static_cast<int>(pts.size()));
            if (isNew) pts.push_back(source[v]);
            indices.push_back(found->second);
        }
    }
    return std::make_unique<meshTriPackage>(name, pts, indices, parent.getAspectScale(false), centre);
}

// Builds a whole package for the sake of its texture coordinates, so each call costs the size of
// the region.
std::pair<glm::vec2, glm::vec2> meshGridEntity::computePackageBoundingBox(const meshGrid& parent) const
{
    return VectorUtil::getMinMaxPts(makeTriPackage(parent, true)->getTriUvs());
}

// boundaryCut matters just when pixel labels exist; regions grown from connectivity are connected
// already.
void meshGrid::rebuildGridEntities(bool boundaryCut)
{
    if (getPixelRegions().label_boxes.empty())
        rebuildFromConnectivity();
    else
        rebuildFromPixelLabels(boundaryCut);
}

void meshGrid::rebuildFromConnectivity()
{
    grid_entities.clear();
    // Testing against the regions built so far gives one region per island: if triangles 0 to 4
    // are connected, 0 seeds them all and 1 to 4 are skipped.
    for (size_t t = 0; t < grid_tris.size(); ++t)
        if (grid_tris[t].getActive() && !isTriInAnyEntity(static_cast<int>(t)))
            grid_entities.emplace_back(*this, static_cast<int>(t), std::set<int>());
    nameUnnamedEntities();
}

// Gives each active triangle to the lowest claiming label found in its pixel box, optionally
// splits the results into connected pieces, then appends the distinct ones and names them.
void meshGrid::rebuildFromPixelLabels(bool boundaryCut)
{
    grid_entities.clear();
    // Held for the whole rebuild: a new selection replaces the record, not this copy.
    const std::shared_ptr<const meshGridPixelRegions> keep = pixel_regions;
    const meshGridPixelRegions& regions = getPixelRegions();
    const size_t labelCount = regions.label_boxes.size();
    std::vector<meshGridEntity> candidates(labelCount);

    // Labels that may claim triangles: 2 .. labelCount + 1, unless small.
    std::vector<bool> claims(labelCount + 2, true);
    // Excluding 0 and 1 also keeps best - 2 below from going negative. With three boxes, labels 2,
    // 3 and 4 map to candidates 0, 1 and 2.
    claims[0] = claims[1] = false;
    for (int small : regions.small_labels)
        if (inRange(small, claims.size())) claims[small] = false;

    const cv::Mat& labels = regions.label_img;
    const int rows = labels.rows;
    const int cols = labels.cols;
    const glm::vec2 uvScale = getAspectScale(false);
    std::vector<glm::vec2> corners(3);
    for (size_t d = 0; d < grid_tris.size() && rows > 0 && cols > 0; ++d) {
        const meshGridTri& tri = grid_tris[d];
        if (!tri.getActive() || isTriInAnyEntity(static_cast<int>(d))) continue;
        bool valid = true;
        for (int k = 0; k < 3 && valid; ++k) {
            valid = inRange(tri.getIndex(k), grid_pts.size());
            if (valid) corners[k] = grid_pts[tri.getIndex(k)] * uvScale;
        }
        if (!valid) continue;
        const auto [mn, mx] = VectorUtil::getMinMaxPts(corners);
        // Clamped to the image: grid points may lie outside the texture.
        const int x0 = std::max(roundHalfAway(mn.x * static_cast<float>(cols - 1)), 0);
        // With 101 columns, a box from 0.25 to 0.5 covers columns 25 to 50. A box wholly outside
        // the image ends before it starts, so the loops below do not run.
        const int x1 = std::min(roundHalfAway(mx.x * static_cast<float>(cols - 1)), cols - 1);
        const int y0 = std::max(roundHalfAway(mn.y * static_cast<float>(rows - 1)), 0);
        const int y1 = std::min(roundHalfAway(mx.y * static_cast<float>(rows - 1)), rows - 1);
        int best = INT_MAX;
        for (int y = y0; y <= y1; ++y) {
            // y counts up from the bottom while image rows count down from the top: of 100 rows, y
            // = 0 reads row 99.
            const int* row = labels.ptr<int>(rows - 1 - y);
            for (int x = x0; x <= x1; ++x) {
                const int label = row[x];
                if (label < best && inRange(label, claims.size()) && claims[label]) best = label;
            }
        }
        // A triangle whose box holds no claiming label joins no region.
        if (best != INT_MAX) candidates[best - 2].addTri(static_cast<int>(d), tri);
    }

    if (boundaryCut) {
        std::vector<meshGridEntity> cut;
        for (const meshGridEntity& candidate : candidates) {
            if (candidate.getTable().empty()) continue;
            std::vector<meshGridEntity> pieces = candidate.splitConnected(*this);
            if (pieces.size() < 2)
                cut.push_back(candidate);
            else
                cut.insert(cut.end(), pieces.begin(), pieces.end());
        }
        candidates = std::move(cut);
    }

    for (const meshGridEntity& candidate : candidates) {
        if (candidate.getTable().empty()) continue;
        // Keeps the test and the append one step under the lock; isDistinctEntity takes no lock
        // itself.
        std::lock_guard<std::mutex> hold(regionLock());
        if (isDistinctEntity(candidate)) grid_entities.push_back(candidate);
    }
    nameUnnamedEntities();
}

// Compares triangle numbers and their corner indices. Equal sizes are required first, so finding
// every triangle of one table in the other proves the two sets equal.
bool meshGrid::isDistinctEntity(const meshGridEntity& region) const
{
    if (region.hasPrivateGrid()) return true;
    const meshGridEntity::triTable& table = region.getTable();
    for (const meshGridEntity& existing : grid_entities) {
        const meshGridEntity::triTable& other = existing.getTable();
        if (existing.hasPrivateGrid() || other.size() != table.size()) continue;
        bool same = true;
        for (auto it = table.begin(); it != table.end() && same; ++it) {
            auto found = other.find(it->first);
            same = found != other.end() && found->second.sameIndices(it->second);
        }
        if (same) return false;
    }
    return true;
}

bool meshGrid::isTriInAnyEntity(int t) const
{
    std::lock_guard<std::mutex> hold(regionLock());
    for (const meshGridEntity& region : grid_entities)
        if (region.containsTri(t)) return true;
    return false;
}

std::string meshGrid::makeUniqueEntityName() const
{
    std::vector<std::string> names;
    names.reserve(grid_entities.size());
    for (const meshGridEntity& region : grid_entities)
        names.push_back(region.getName());
    return getUniqueName("TextureMesh", names);
}

void meshGrid::nameUnnamedEntities()
{
    // Each new name is stored before the next is requested, so later requests take it into
    // account.
    for (meshGridEntity& region : grid_entities)
        if (region.getName().empty()) region.setName(makeUniqueEntityName());
}

// The pointer refers into the region vector, so appending or rebuilding regions can invalidate it.
meshGridEntity* meshGrid::findGridEntity(const std::string& name)
{
    const int index = findGridEntityIndex(name);
    return index < 0 ? nullptr : &grid_entities[index];
}

const meshGridEntity* meshGrid::findGridEntity(const std::string& name) const
{
    const int index = findGridEntityIndex(name);
    return index < 0 ? nullptr : &grid_entities[index];
}

// Where several regions share a name, the first in list order is returned.
int meshGrid::findGridEntityIndex(const std::string& name) const
{
    for (size_t i = 0; i < grid_entities.size(); ++i)
        if (grid_entities[i].getName() == name) return static_cast<int>(i);
    return -1;
}

int meshGrid::countEntitiesNamed(const std::string& name) const
{
    int count = 0;
    for (const meshGridEntity& region : grid_entities)
        count += region.getName() == name ? 1 : 0;
    return count;
}

bool meshGrid::addGridEntity(const meshGridEntity& region)
{
    // An empty name is compared like any other, so an unnamed region is refused while another
    // unnamed one is listed.
    if (findGridEntity(region.getName())) return false;
    grid_entities.push_back(region);
    return true;
}
