/*
 * Carries bone weights across remeshing, restricts bones to packages, and pairs grid regions with
 * packages. Remeshing locates every new point on the old mesh and samples the old weights there,
 * so the old points, triangles and weights must stay untouched until all samples are taken.
 * Matching runs in two passes: regions first claim packages by texture position, then a package
 * claimed more than once is left to a single region. Packages and regions find each other by name
 * when remeshing, and by texture coordinates when matching.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "foundation/mesh_coords.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"

namespace {

// Where a point of the new mesh sits on the old one: inside a triangle (with barycentric
// weights), else at its nearest old point.
struct pointRecord {
    int tri = -1;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float b3 = 0.0f;
    // Set only when tri is -1; it too stays -1 if the old mesh has no points, and the weights then
    // stay 0.
    int nearest = -1;
};

// The first triangle found to contain the point wins, even if a later one would as well. Only when
// none fits does a second scan look for the nearest point.
pointRecord locateOnMesh(const glm::vec2& p, const std::vector<glm::vec2>& pts,
                         const std::vector<int>& indices)
{
    pointRecord record;
    const int count = static_cast<int>(pts.size());
    std::vector<glm::vec2> corners(3);
    // Written as t + 2 < size so that an empty list does not underflow and a trailing incomplete
    // triangle is ignored.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (std::min({i0, i1, i2}) < 0 || std::max({i0, i1, i2}) >= count) {
            continue;
        }
        corners = {pts[i0], pts[i1], pts[i2]};
        if (!VectorUtil::ptInPolygon(p, corners)) {
            continue;
        }
        float u, v, w;
        MeshCoords::computeBarycentric(corners[0], corners[1], corners[2], p, u, v, w);
        // A triangle without area has no barycentric coordinates.
        if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w)) {
            continue;
        }
        // t = 6 is triangle 2; rebuildPackage multiplies by 3 to get back to the corners.
        record.tri = static_cast<int>(t / 3);
        record.b1 = u;
        record.b2 = v;
        record.b3 = w;
        return record;
    }

    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float d = VectorUtil::lengthVec2(pts[i] - p);
        // The test on nearest makes the first point count whatever its distance, as best starts at
        // 0. Of equally near points the lowest index stays.
        if (record.nearest < 0 || d < best) {
            record.nearest = i;
            best = d;
        }
    }
    return record;
}

float weightAt(const std::vector<float>& weights, int i)
{
    // Vectors shorter than the mesh, or absent for a bone, read as 0.
    return i >= 0 && i < static_cast<int>(weights.size()) ? weights[i] : 0.0f;
}

// The factor that keeps a displayed extent when the mesh extent changes from oldSize to
// newSize; a mesh flat along that axis has no extent to keep.
float keepExtent(float oldSize, float newSize, float scale)
{
    // Written with ! so that NaN also ends in the unchanged scale.
    if (!(oldSize > 0.0f) || !(newSize > 0.0f)) {
        return scale;
    }
    // Extent 200 at scale 1.5 shows 300; with a new extent of 100 the scale becomes 3. The sign
    // survives, so a mirrored package stays mirrored.
    return oldSize / newSize * scale;
}

// True when the two meshes have as many points and each fresh point has one within 1e-5.
bool samePoints(const std::vector<glm::vec2>& freshPts, const std::vector<glm::vec2>& pts)
{
    // Point order and triangles are not compared, so the same points listed in another order still
    // match.
    if (freshPts.size() != pts.size()) {
        return false;
    }
    return std::all_of(freshPts.begin(), freshPts.end(), [&](const glm::vec2& p) {
        return std::any_of(pts.begin(), pts.end(),
                           [&](const glm::vec2& q) { return VectorUtil::lengthVec2(p - q) < 1e-5f; });
    });
}

// Gives the package the fresh mesh, carrying the weights of boneNames over barycentrically and
// keeping its displayed size.
void rebuildPackage(meshTriPackage& package, const meshTriPackage& fresh,
                    const std::vector<std::string>& boneNames)
{
    // Both extents are taken now because the scale needs the old one after the points have been
    // replaced.
    const auto [oldMin, oldMax] = package.getBounds();
    const auto [newMin, newMax] = fresh.getBounds();

    const std::vector<glm::vec2>& oldPts = package.getTriPts();
    const std::vector<int>& oldIndices = package.getTriIndices();
    const std::vector<glm::vec2>& newPts = fresh.getTriPts();
    std::vector<pointRecord> records;
    records.reserve(newPts.size());
    // A location depends on geometry alone, so it is found once per point and reused for every
    // bone.
    for (const glm::vec2& p : newPts) {
        records.push_back(locateOnMesh(p, oldPts, oldIndices));
    }

    // Built apart from the package's own map, which is still being read. Bones not in boneNames
    // get no entry here, so their weights end with the old map.
    std::map<std::string, std::vector<float>> newWeights;
    const std::vector<float> noWeights;
    for (const std::string& boneName : boneNames) {
        auto found = package.getWeightMap().find(boneName);
        const std::vector<float>& old = found != package.getWeightMap().end() ? found->second : noWeights;
        std::vector<float>& weights = newWeights[boneName];
        weights.assign(newPts.size(), 0.0f);
        for (size_t i = 0; i < records.size(); ++i) {
            const pointRecord& r = records[i];
            if (r.tri >= 0) {
                const int* corner = &oldIndices[3 * static_cast<size_t>(r.tri)];
                // With shares 0.5, 0.25 and 0.25 and corner weights 1, 0.4 and 0 the point gets
                // 0.6.
                weights[i] = r.b1 * weightAt(old, corner[0]) + r.b2 * weightAt(old, corner[1]) +
                             r.b3 * weightAt(old, corner[2]);
            } else if (r.nearest >= 0) {
                weights[i] = weightAt(old, r.nearest);
            }
        }
    }

    package.getTriIndices() = fresh.getTriIndices();
    package.getTriPts() = fresh.getTriPts();
    package.getTriUvs() = fresh.getTriUvs();
    package.setScale(keepExtent(oldMax.x - oldMin.x, newMax.x - newMin.x, package.getScaleX()),
                     keepExtent(oldMax.y - oldMin.y, newMax.y - newMin.y, package.getScaleY()));
    package.centerPts();
    package.computeFinalPts();
    package.getWeightMap() = std::move(newWeights);
}

} // namespace

// Also lifts every restriction. The maps must be emptied first, as fillMissingBoneWeights leaves
// vectors that have content alone.
void meshBoneComposition::resetAllBoneWeights()
{
    bone_weight_packages_map.clear();
    for (meshTriPackage* package : tri_packages) {
        package->getWeightMap().clear();
    }
    fillMissingBoneWeights();
}

void meshBoneComposition::fillMissingBoneWeights()
{
    const std::vector<std::string> boneNames = getAllBoneNames();
    for (meshTriPackage* package : tri_packages) {
        for (const std::string& name : boneNames) {
            // Only absent or empty vectors are initialised, so weights already set survive.
            if (package->getBoneWeights(name).empty()) {
                package->initBoneWeights(name);
            }
        }
    }
}

void meshBoneComposition::addBoneToTriPackages(const std::string& boneName)
{
    for (meshTriPackage* package : tri_packages) {
        package->initBoneWeights(boneName);
    }
}

void meshBoneComposition::setBoneWeightPackages(meshBone* bone, const std::vector<meshTriPackage*>& packages)
{
    if (packages.empty()) {
        bone_weight_packages_map.erase(bone->getTagId());
        return;
    }
    std::vector<int> ids;
    ids.reserve(packages.size());
    for (const meshTriPackage* package : packages) {
        ids.push_back(package->getTagId());
    }
    // The table stores tag ids, so it outlives a renaming, while the weights below are reached by
    // bone name.
    bone_weight_packages_map[bone->getTagId()] = ids;
    // A set: a rig of many regions on one bone would otherwise search the list for each.
    const std::unordered_set<const meshTriPackage*> chosen(packages.begin(), packages.end());
    for (meshTriPackage* package : tri_packages) {
        if (chosen.count(package) == 0) {
            package->resetBoneWeights(bone->getName());
        }
    }
}

bool meshBoneComposition::triPackageMatchesGridEntity(const meshGrid& grid, const std::string& name)
{
    const meshTriPackage* package = getTriPackageByName(name);
    const meshGridEntity* entity = grid.findGridEntity(name);
    if (!package || !entity) {
        return false;
    }
    return samePoints(entity->makeTriPackage(grid, true)->getTriPts(), package->getTriPts());
}

void meshBoneComposition::remeshTriPackage(const meshGrid& grid, const std::string& name)
{
    meshTriPackage* package = getTriPackageByName(name);
    const meshGridEntity* entity = grid.findGridEntity(name);
    if (!package || !entity) {
        return;
    }
    rebuildPackage(*package, *entity->makeTriPackage(grid, true), getAllBoneNames());
}

void meshBoneComposition::remeshChangedTriPackages(const meshGrid& grid)
{
    // Each region is meshed once, for both the comparison and the rebuild.
    const std::vector<std::string> boneNames = getAllBoneNames();
    for (meshTriPackage* listed : tri_packages) {
        const std::string name = listed->getName();
        // By name, as remeshTriPackage finds it: a repeated name means its first package.
        meshTriPackage* package = getTriPackageByName(name);
        const meshGridEntity* entity = grid.findGridEntity(name);
        if (!package || !entity) {
            continue;
        }
        const std::unique_ptr<meshTriPackage> fresh = entity->makeTriPackage(grid, true);
        if (!samePoints(fresh->getTriPts(), package->getTriPts())) {
            rebuildPackage(*package, *fresh, boneNames);
        }
    }
}

std::unordered_map<std::string, std::vector<std::string>>
meshBoneComposition::matchGridEntities(const meshGrid& grid)
{
    std::unordered_map<std::string, std::vector<std::string>> matches;
    for (const meshGridEntity& entity : grid.getGridEntities()) {
        const auto [freshMin, freshMax] = entity.computePackageBoundingBox(grid);
        const glm::vec2 freshMid = VectorUtil::midPoint(freshMin, freshMax);

        // Also a limit: a package whose centre is 1000 or more away is never the closest.
        float dMin = 1000.0f;
        const meshTriPackage* closest = nullptr;
        for (const meshTriPackage* package : tri_packages) {
            const auto [uvMin, uvMax] = VectorUtil::getMinMaxPts(package->getTriUvs());
            const float d = VectorUtil::lengthVec2(VectorUtil::midPoint(uvMin, uvMax) - freshMid);
            if (d < dMin) {
                closest = package;
            }
            // Several packages may sit on the region's centre, and all of them are listed.
            // Otherwise the closest alone is taken below: centres 0.00005 apart match here, 0.02
            // apart only as a fallback.
            if (d < 0.0001f) {
                matches[entity.getName()].push_back(package->getName());
            }
            dMin = std::min(dMin, d);
        }
        if (closest && matches.find(entity.getName()) == matches.end()) {
            matches[entity.getName()] = {closest->getName()};
        }
    }

    // A package stays with the region of most triangles among those claiming it; of equal
    // ones the first in the grid's order, so the outcome does not hang on the map's order.
    for (const meshTriPackage* package : tri_packages) {
        const std::string& name = package->getName();
        // Pointers to the lists in matches; they stay valid since this pass looks up with find and
        // adds no entry.
        std::vector<std::vector<std::string>*> claims;
        const meshGridEntity* winner = nullptr;
        std::vector<std::string>* winnerList = nullptr;
        for (const meshGridEntity& entity : grid.getGridEntities()) {
            const auto found = matches.find(entity.getName());
            if (found == matches.end()) {
                continue;
            }
            std::vector<std::string>& names = found->second;
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                continue;
            }
            claims.push_back(&names);
            // Strictly larger, so with tables of 12, 30 and 30 the second region wins and keeps
            // the package.
            if (!winner || entity.getTable().size() > winner->getTable().size()) {
                winner = &entity;
                winnerList = &names;
            }
        }
        if (!winner) {
            continue;
        }
        for (std::vector<std::string>* names : claims) {
            if (names != winnerList) {
                // A region that loses its only package keeps its key with an empty list.
                std::erase(*names, name);
            }
        }
    }
    return matches;
}
