// Editing single regions of a grid: subdividing, point compaction, making, removing and
// merging regions. Growing is with the region building, which shares its neighbour index.

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "foundation/index_checks.h"
#include "foundation/vector_util.h"
#include "model/mesh_grid.h"
#include "platform/report.h"

namespace {

// Packs the pair in order, a in the high half and b in the low: (1, 2) and (2, 1) give different
// keys, so looking up an undirected edge means trying both. Going through uint32_t keeps a
// negative b from sign-extending over the half that holds a.
std::uint64_t edgeKey(int a, int b)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

struct triIndicesHash {
    // Depends on the order of the three indices, as the equality of the arrays does: (1, 2, 3) and
    // (2, 3, 1) count as different triangles.
    size_t operator()(const std::array<int, 3>& idx) const
    {
        size_t h = std::hash<int>()(idx[0]);
        h = h * 1000003u ^ std::hash<int>()(idx[1]);
        return h * 1000003u ^ std::hash<int>()(idx[2]);
    }
};

} // namespace

void meshGridEntity::subdivideRegion(meshGrid& grid)
{
    // The keys are copied out first, since subdivideTris hands back a new table that replaces this
    // one.
    std::vector<int> keys;
    keys.reserve(tris.size());
    for (const auto& entry : tris)
        keys.push_back(entry.first);
    tris.clear();
    tris = grid.subdivideTris(keys);
    // Runs once the new table is in place: when the region is one of the grid's own, compaction
    // rewrites that table as well. It also gives the other regions fresh keys, as taking triangles
    // out has shifted the old ones.
    grid.compactGridPts();
    for (auto& entry : tris)
        entry.second.setActive(true);
}

// Takes the listed triangles out, closes the gaps and appends four quarters for each, returned
// under their new indices. With 10 triangles and the list {2, 5}, the 8 kept ones move to 0 to 7
// and the quarters get 8 to 15. Points are added at the end, so point indices still hold, but
// triangle keys kept in regions are stale until compactGridPts has run.
std::map<int, meshGridTri> meshGrid::subdivideTris(const std::vector<int>& list)
{
    std::vector<meshGridTri> picked;
    std::vector<bool> listed(grid_tris.size(), false);
    for (int t : list) {
        if (!inRange(t, grid_tris.size())) continue;
        picked.push_back(grid_tris[t]);
        listed[t] = true;
    }
    std::vector<meshGridTri> kept;
    kept.reserve(grid_tris.size() + 3 * picked.size());
    for (size_t t = 0; t < grid_tris.size(); ++t)
        if (!listed[t]) kept.push_back(grid_tris[t]);
    tvk::report() << "Removing: " << grid_tris.size() - kept.size() << " triangles.";
    grid_tris = std::move(kept);

    // Listed triangles that share an edge share its midpoint.
    std::unordered_map<std::uint64_t, int> midpoints;
    auto midpointOf = [&](int a, int b) {
        auto found = midpoints.find(edgeKey(a, b));
        if (found == midpoints.end()) found = midpoints.find(edgeKey(b, a));
        if (found != midpoints.end()) return found->second;
        const int index = static_cast<int>(grid_pts.size());
        grid_pts.push_back(VectorUtil::midPoint(grid_pts[a], grid_pts[b]));
        midpoints.emplace(edgeKey(a, b), index);
        return index;
    };

    std::map<int, meshGridTri> created;
    for (const meshGridTri& tri : picked) {
        const auto [i0, i1, i2] = tri.getIndices();
        if (!inRange(i0, grid_pts.size()) || !inRange(i1, grid_pts.size()) || !inRange(i2, grid_pts.size()))
            continue;
        const int m01 = midpointOf(i0, i1);
        const int m12 = midpointOf(i1, i2);
        const int m02 = midpointOf(i0, i2);
        // Each quarter lists its corners in the parent's turning direction, so the winding is
        // kept.
        const meshGridTri quarters[4] = {{i0, m01, m02}, {m01, i1, m12}, {m01, m12, m02}, {m02, m12, i2}};
        for (const meshGridTri& quarter : quarters) {
            created.emplace(static_cast<int>(grid_tris.size()), quarter);
            grid_tris.push_back(quarter);
        }
    }
    return created;
}

// Drops the points no triangle uses and renumbers the rest in their old order. Region triangles
// are then found again by their mapped index triple, not by their old key, which is how keys left
// stale by subdivideTris are put right.
void meshGrid::compactGridPts()
{
    std::vector<bool> used(grid_pts.size(), false);
    for (const meshGridTri& tri : grid_tris)
        for (int v : tri.getIndices())
            if (inRange(v, grid_pts.size())) used[v] = true;

    // With points 1 and 3 of five unused, this becomes 0, -1, 1, -1, 2.
    std::vector<int> remap(grid_pts.size(), -1);
    std::vector<glm::vec2> compacted;
    for (size_t i = 0; i < grid_pts.size(); ++i) {
        if (!used[i]) continue;
        remap[i] = static_cast<int>(compacted.size());
        compacted.push_back(grid_pts[i]);
    }
    // Writes to out after all three corners are mapped, so tri and out may be the same object and
    // a triangle that fails keeps its indices.
    auto mapTri = [&](const meshGridTri& tri, meshGridTri& out) {
        std::array<int, 3> idx = tri.getIndices();
        for (int& v : idx) {
            if (!inRange(v, remap.size()) || remap[v] < 0) return false;
            v = remap[v];
        }
        out.setIndices(idx[0], idx[1], idx[2]);
        return true;
    };
    for (meshGridTri& tri : grid_tris)
        mapTri(tri, tri);
    grid_pts = std::move(compacted);

    // The first triangle of each index triple, as findTriByIndices would find it.
    std::unordered_map<std::array<int, 3>, int, triIndicesHash> byIndices;
    byIndices.reserve(grid_tris.size());
    for (size_t t = 0; t < grid_tris.size(); ++t)
        byIndices.emplace(grid_tris[t].getIndices(), static_cast<int>(t));

    for (meshGridEntity& region : grid_entities) {
        // A private grid's keys index that grid, which this compaction does not touch.
        if (region.getUsePrivateGrid() || region.hasPrivateGrid()) continue;
        meshGridEntity::triTable rebuilt;
        for (const auto& entry : region.getTable()) {
            meshGridTri mapped = entry.second;
            if (!mapTri(entry.second, mapped)) continue;
            auto found = byIndices.find(mapped.getIndices());
            // A triangle the grid no longer has leaves the region rather than being kept
            // under a key that names nothing.
            if (found != byIndices.end()) rebuilt[found->second] = mapped;
        }
        region.getTable() = std::move(rebuilt);
    }
}

bool meshGrid::makeGridEntity(const std::string& name, const std::set<int>& tris)
{
    if (findGridEntity(name)) return false;
    meshGridEntity region(name);
    // Triangles out of range or already held by a region are passed over; if none are left, no
    // region is made.
    for (int t : tris)
        if (inRange(t, grid_tris.size()) && !isTriInAnyEntity(t)) region.addTri(t, grid_tris[t]);
    if (region.getTable().empty()) return false;
    return addGridEntity(region);
}

bool meshGrid::removeGridEntities(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        // Looked up anew for each name, because an erase shifts the regions behind it.
        const int index = findGridEntityIndex(name);
        if (index >= 0) grid_entities.erase(grid_entities.begin() + index);
    }
    return true;
}

void meshGrid::mergeGridEntities(const std::vector<std::string>& names, const std::string& newName)
{
    for (const std::string& name : names) {
        // The keys of a private grid number that grid's triangles and would mean others in this
        // one, so one such region stops the whole merge.
        const meshGridEntity* region = findGridEntity(name);
        if (region && region->hasPrivateGrid()) return;
    }
    // The new name may be that of a part, since the parts go before the result is added. Held by
    // another region, it stops the merge before anything changes.
    const bool reusesPart = std::find(names.begin(), names.end(), newName) != names.end();
    if (!reusesPart && findGridEntity(newName)) return;

    meshGridEntity merged(newName);
    // Where parts share a key, the triangle of the later name stands.
    for (const std::string& name : names)
        if (const meshGridEntity* region = findGridEntity(name))
            for (const auto& [key, tri] : region->getTable())
                merged.getTable()[key] = tri;
    removeGridEntities(names);
    grid_entities.push_back(merged);
}
