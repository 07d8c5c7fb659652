/*
 * Writes bone weights into the packages' weight maps, either from shapes around a centre or a
 * bone's rest segment, or by growing influence from triangle to triangle. Brush and segment
 * weighting share one check of which packages they may write, and the automatic methods end in the
 * same smoothing pass. Placed points must be computed before weights are sized or compared with
 * them, since a weight belongs to the point of the same index. The growth keeps its working state
 * in one object that lives for a single run.
 */
#include "model/rig_weighting.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"

namespace meshBoneUtil {

namespace {

// Shorter than this, a rest segment has no direction.
constexpr float kMinSegmentLength = 1.1920929e-7f;

using neighbourLists = std::vector<std::vector<int>>;

glm::vec2 restStart(const meshBone* bone)
{
    return glm::vec2(bone->getWorldRestStartPt());
}

glm::vec2 restEnd(const meshBone* bone)
{
    return glm::vec2(bone->getWorldRestEndPt());
}

// The package's weights of the bone when the brush and the segment weighting may write them:
// an entry of one weight per placed point, and a name the filter lets through. Null otherwise.
std::vector<float>* paintableWeights(meshTriPackage* package, const std::string& boneName,
                                     const packageFilter& filter)
{
    // The entry is looked up with find, because getBoneWeights would add an empty one for a bone
    // the package does not know. The size check then lets callers index weights and placed points
    // with the same i.
    if (!filter.empty() && filter.count(package->getName()) == 0) return nullptr;
    auto entry = package->getWeightMap().find(boneName);
    if (entry == package->getWeightMap().end()) return nullptr;
    package->computeFinalPts();
    std::vector<float>& weights = entry->second;
    if (weights.empty() || weights.size() != package->getFinalTriPts().size()) return nullptr;
    return &weights;
}

void smoothWeights(std::vector<float>& weights, const neighbourLists& neighbours, float amount, int passes)
{
    const size_t count = std::min(weights.size(), neighbours.size());
    std::vector<float> next;
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass reads the old weights and writes to a copy, so the result does not depend on
        // the order in which points are visited.
        next = weights;
        for (size_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            int used = 0;
            for (int j : neighbours[i]) {
                // The cast turns a negative index into a huge one, so this single test rejects
                // both ends of the range.
                if (static_cast<size_t>(j) >= weights.size()) continue;
                sum += weights[j] - weights[i];
                ++used;
            }
            // A point at 0 with neighbours at 1 and 0 and an amount of 0.5 becomes 0 + 0.5 / 2 * 1
            // = 0.25, halfway to their mean of 0.5. Points without neighbours keep their weight,
            // which also avoids dividing by zero.
            if (used > 0) next[i] = weights[i] + amount / static_cast<float>(used) * sum;
        }
        weights.swap(next);
    }
}

// The package's triangles whose corners all index its points, as (first index) offsets.
template <typename Fn> void forEachTriangle(const meshTriPackage& package, Fn&& fn)
{
    const std::vector<int>& indices = package.getTriIndices();
    const int count = static_cast<int>(package.getFinalTriPts().size());
    // Indices left over after the last full triple are ignored.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int* tri = &indices[t];
        if (std::min({tri[0], tri[1], tri[2]}) < 0 || std::max({tri[0], tri[1], tri[2]}) >= count) continue;
        // The callback returns true to end the walk early.
        if (fn(tri)) return;
    }
}

// Growth of every bone's influence over the packages it weights. Points are visited in the
// order of their keys (package name, "_", point index), packages of one name in list order,
// which decides the bone that grows on from a point two bones reach at once.
class influenceGrowth {
public:
    explicit influenceGrowth(meshBoneComposition* rig) : rig(rig), bones(rig->getAllBonesList()) {}

    // The order is fixed: clearing registers the packages and sizes their lists, ranking needs
    // those sizes, seeding needs the ranks to sort its claims, and growth starts from the seeds.
    // Smoothing comes last, so it softens the finished borders of influence and does not affect
    // which bone reaches a point.
    void run(float smoothAmount, int passes)
    {
        clearWeights();
        rankPoints();
        seed();
        grow();
        for (size_t b = 0; b < bones.size(); ++b)
            for (meshTriPackage* package : getBoneTriPackages(rig, bones[b]))
                smoothWeights(package->getBoneWeights(bones[b]->getName()), work[workIndex.at(package)].neighbours,
                              smoothAmount, passes);
    }

private:
    // Working state of one package, its lists indexed by point. The owner only decides which bone
    // grows on from a point; another bone may hold weight 1 there too.
    struct packageWork {
        meshTriPackage* package;
        neighbourLists neighbours;
        std::vector<int> owner; // bone index per point, -1 while unvisited
        std::vector<int> rank;  // the point's place in key order
    };
    // A point reached by a bone, with work and bone being indices into the lists of those names.
    struct visit {
        int work;
        int point;
        int bone;
    };

    void clearWeights()
    {
        for (meshBone* bone : bones) {
            for (meshTriPackage* package : getBoneTriPackages(rig, bone)) {
                package->computeFinalPts();
                package->getBoneWeights(bone->getName()).assign(package->getFinalTriPts().size(), 0.0f);
                // A package shared by several bones is registered once, by the first of them;
                // emplace fails for the rest. The index stored is the size before the push, which
                // is the place the new entry takes.
                if (workIndex.emplace(package, static_cast<int>(work.size())).second) {
                    const size_t count = package->getFinalTriPts().size();
                    work.push_back({package, package->getAllVertexNeighbors(), std::vector<int>(count, -1),
                                    std::vector<int>(count, 0)});
                }
            }
        }
    }

    // Turns the text keys into numbers once, so that later sorts compare integers. The order is
    // that of text, not of numbers: "arm_10" comes before "arm_2". Equal keys come from packages
    // sharing a name, and their place in the rig's list separates them.
    void rankPoints()
    {
        const std::vector<meshTriPackage*>& listed = rig->getTriPackages();
        struct keyed {
            std::string key;
            size_t listPlace;
            int work;
            int point;
        };
        std::vector<keyed> keys;
        for (size_t w = 0; w < work.size(); ++w) {
            const size_t place = std::find(listed.begin(), listed.end(), work[w].package) - listed.begin();
            const std::string& name = work[w].package->getName();
            for (size_t i = 0; i < work[w].owner.size(); ++i)
                keys.push_back({name + "_" + std::to_string(i), place, static_cast<int>(w), static_cast<int>(i)});
        }
        std::sort(keys.begin(), keys.end(), [](const keyed& x, const keyed& y) {
            return x.key != y.key ? x.key < y.key : x.listPlace < y.listPlace;
        });
        // The sorted position is written back to the point it came from.
        for (size_t r = 0; r < keys.size(); ++r) work[keys[r].work].rank[keys[r].point] = static_cast<int>(r);
    }

    std::vector<float>& weightsOf(int bone, int w)
    {
        return work[w].package->getBoneWeights(bones[bone]->getName());
    }

    // Every bone writes its weights at once, but ownership is settled only after all bones are
    // through. A corner crossed by two bones has weight 1 for both, and the bone later in the list
    // owns it.
    void seed()
    {
        std::vector<visit> seeds;
        for (size_t b = 0; b < bones.size(); ++b) {
            const glm::vec2 s = restStart(bones[b]);
            const glm::vec2 e = restEnd(bones[b]);
            for (meshTriPackage* package : getBoneTriPackages(rig, bones[b])) {
                const int w = workIndex.at(package);
                std::vector<float>& weights = weightsOf(static_cast<int>(b), w);
                const std::vector<glm::vec2>& pts = package->getFinalTriPts();
                std::vector<glm::vec2> corners(3);
                forEachTriangle(*package, [&](const int* tri) {
                    corners = {pts[tri[0]], pts[tri[1]], pts[tri[2]]};
                    // The box test is looser than the triangle itself. For corners (0, 0), (1, 0)
                    // and (0, 1), a segment from (0.9, 0.9) to (1.1, 0.9) crosses the box yet
                    // misses the triangle, and still seeds its corners.
                    if (VectorUtil::segmentHitsBounds(corners, s, e)) {
                        for (int k = 0; k < 3; ++k) {
                            weights[tri[k]] = 1.0f;
                            seeds.push_back({w, tri[k], static_cast<int>(b)});
                        }
                    }
                    return false;
                });
            }
        }
        frontier = claim(seeds);
    }

    // Gives each noted point to the bone noted last for it; returns the points, in key order.
    std::vector<visit> claim(const std::vector<visit>& noted)
    {
        std::vector<visit> claimed;
        // A point is listed at its first note only, while each later note overwrites the owner. If
        // bone 2 and then bone 5 note the same point, one entry remains and bone 5 owns it.
        for (const visit& v : noted) {
            int& owner = work[v.work].owner[v.point];
            if (owner < 0) claimed.push_back(v);
            owner = v.bone;
        }
        // The entries still carry the bone of their first note, so the final owner is copied in
        // before growth uses them.
        for (visit& v : claimed) v.bone = work[v.work].owner[v.point];
        // Sorting by rank fixes the order of the next sweep's notes, and with it which bone is
        // noted last for a contested point.
        std::sort(claimed.begin(), claimed.end(),
                  [this](const visit& x, const visit& y) { return rankOf(x) < rankOf(y); });
        return claimed;
    }

    int rankOf(const visit& v) const { return work[v.work].rank[v.point]; }

    // A sweep needs only the points claimed by the one before: the neighbours of older
    // points were all claimed then.
    void grow()
    {
        std::vector<visit> noted;
        // Each claimed point had no owner before and keeps one from then on, so the frontier must
        // run empty and the loop ends.
        while (!frontier.empty()) {
            noted.clear();
            for (const visit& from : frontier) {
                packageWork& w = work[from.work];
                std::vector<float>& weights = weightsOf(from.bone, from.work);
                for (int j : w.neighbours[from.point]) {
                    // Owners are set by claim after the sweep, not here. Two bones arriving in the
                    // same sweep therefore both get weight 1, while a point claimed in an earlier
                    // sweep is closed to others.
                    if (w.owner[j] >= 0) continue;
                    weights[j] = 1.0f;
                    noted.push_back({from.work, j, from.bone});
                }
            }
            frontier = claim(noted);
        }
    }

    meshBoneComposition* rig;
    std::vector<meshBone*> bones;
    std::vector<packageWork> work;
    // Keyed by the package's address, not its name, so packages of one name keep separate state.
    // Lookups use at(), so clearWeights has to have registered the package.
    std::map<meshTriPackage*, int> workIndex;
    // The points claimed last, from which the next sweep spreads.
    std::vector<visit> frontier;
};

} // namespace

float brushPaintRadius(float a, float b)
{
    // Hardness scales the size and gives no soft edge: a = 10 with b = 1.25 paints a radius of 5,
    // and a b above 2.5 reaches beyond a.
    return b / kBrushWholeCircleHardness * a;
}

void paintBoneWeights(float paintValue, float a, float b, meshBone* bone, const glm::vec2& centre,
                      const std::vector<meshTriPackage*>& packages, const packageFilter& filter)
{
    const float radius = brushPaintRadius(a, b);
    // A weight outside [0, 1] would pull points past their bones when skinned.
    const float painted = std::clamp(paintValue, 0.0f, 1.0f);
    for (meshTriPackage* package : packages) {
        std::vector<float>* weights = paintableWeights(package, bone->getName(), filter);
        if (!weights) continue;
        const std::vector<glm::vec2>& pts = package->getFinalTriPts();
        for (size_t i = 0; i < pts.size(); ++i) {
            // A point exactly on the circle counts as inside. The painted value replaces the old
            // weight without blending, so repeated strokes do not build up.
            const bool inside = VectorUtil::lengthVec2(pts[i] - centre) <= radius;
            (*weights)[i] = inside ? painted : std::min((*weights)[i], 1.0f);
        }
    }
}

void autoWeightBone(float value, float halfWidth, float smoothAmount, meshBone* bone, int passes,
                    const std::vector<meshTriPackage*>& packages, const packageFilter& filter)
{
    const glm::vec2 s = restStart(bone);
    glm::vec2 along = restEnd(bone) - s;
    const float length = VectorUtil::lengthVec2(along);
    // A segment without length is left undivided, which avoids a division by zero.
    if (length >= kMinSegmentLength) along /= length;
    const glm::vec2 across = VectorUtil::perpVec2(along);

    for (meshTriPackage* package : packages) {
        std::vector<float>* weights = paintableWeights(package, bone->getName(), filter);
        if (!weights) continue;
        const std::vector<glm::vec2>& pts = package->getFinalTriPts();
        for (size_t i = 0; i < pts.size(); ++i) {
            // Here u runs along the bone from its start and v is the signed distance to its side.
            // For a bone from (0, 0) to (4, 0) with halfWidth 1, the point (2, 0.5) gets the
            // value, while (5, 0) has u = 5, past the length of 4, and gets 0.
            const float u = VectorUtil::scalarProjection(pts[i] - s, along);
            const float v = VectorUtil::scalarProjection(pts[i] - s, across);
            (*weights)[i] = (u >= 0.0f && u <= length && std::abs(v) <= halfWidth) ? value : 0.0f;
        }
    }
    // The step above leaves a hard edge at the strip's border, which only this smoothing softens.
    smoothBoneWeights(smoothAmount, bone, packages, passes);
}

void smoothBoneWeights(float amount, meshBone* bone, const std::vector<meshTriPackage*>& packages, int passes)
{
    for (meshTriPackage* package : packages) {
        std::vector<float>& weights = package->getBoneWeights(bone->getName());
        // Leaving here also spares building the neighbour lists when there is nothing to smooth.
        if (weights.empty() || passes <= 0) continue;
        smoothWeights(weights, package->getAllVertexNeighbors(), amount, passes);
    }
}

void fillBoneWeights(meshBone* bone, const std::vector<meshTriPackage*>& packages, const packageFilter& filter)
{
    for (meshTriPackage* package : packages) {
        if (!filter.empty() && filter.count(package->getName()) == 0) continue;
        // Using find leaves packages without an entry for the bone as they are, and the fill keeps
        // the entry's present size.
        auto entry = package->getWeightMap().find(bone->getName());
        if (entry != package->getWeightMap().end()) std::fill(entry->second.begin(), entry->second.end(), 1.0f);
    }
}

void smartWeightAllBones(float smoothAmount, int passes, meshBoneComposition* rig)
{
    influenceGrowth(rig).run(smoothAmount, passes);
}

bool boneTouchesTriPackage(const meshBone* bone, meshTriPackage* package)
{
    package->computeFinalPts();
    const glm::vec2 s = restStart(bone);
    const glm::vec2 e = restEnd(bone);
    const std::vector<glm::vec2>& pts = package->getFinalTriPts();
    // One test against the box of all points spares the walk over the triangles for bones that lie
    // elsewhere.
    if (!VectorUtil::segmentHitsBounds(pts, s, e)) return false;
    bool touches = false;
    std::vector<glm::vec2> corners(3);
    forEachTriangle(*package, [&](const int* tri) {
        // The corners are copies, so swapping two of them to fix the winding leaves the package's
        // points and indices alone.
        corners = {pts[tri[0]], pts[tri[1]], pts[tri[2]]};
        // The polygon test takes counter-clockwise corners.
        if (VectorUtil::crossVec2(corners[1] - corners[0], corners[2] - corners[0]) < 0.0f)
            std::swap(corners[1], corners[2]);
        // The first triangle touched settles the answer and ends the walk.
        touches = VectorUtil::segmentIntersectsPolygon(corners, s, e);
        return touches;
    });
    return touches;
}

void assignWeightPackagesByOverlap(const std::vector<meshBone*>& bones, const std::vector<meshTriPackage*>& packages,
                                   meshBoneComposition* rig)
{
    for (meshBone* bone : bones) {
        std::vector<meshTriPackage*> touched;
        for (meshTriPackage* package : packages)
            if (boneTouchesTriPackage(bone, package)) touched.push_back(package);
        // An empty list is passed on as well, so the bone's earlier restriction does not stay in
        // force.
        rig->setBoneWeightPackages(bone, touched);
    }
}

} // namespace meshBoneUtil
