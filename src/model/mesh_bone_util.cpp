/*
 * Supplies the rig with shared plane geometry, bone ordering, pose propagation, weight clean-up
 * and logging. The geometry functions are pure and work in x and y, passing z and w through.
 * getSortedBones builds on getSortedChildrenInList, which recurses over the same list, while
 * moveChildrenWithParent walks the real hierarchy and takes its frames from posedEndFrame. The
 * only state kept here is the project logger, which setProjectLogger replaces and logInfo reads
 * under one mutex.
 */
#include "model/mesh_bone_util.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <spdlog/spdlog.h>

#include "foundation/string_util.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"

namespace meshBoneUtil {

glm::vec2 pointInSegmentFrame(const glm::vec3& s, const glm::vec3& e, const glm::vec3& p)
{
    // The points s and e must differ, because a zero vector has no direction to normalise. They
    // should also share one z, since rotate90 keeps z and the second axis is perpendicular to u
    // only when u.z is 0. For s = (0, 0), e = (10, 0) and p = (3, 2) the result is (3, 2): a
    // length in world units, not a fraction of the segment.
    const glm::vec3 u = glm::normalize(e - s);
    const glm::vec3 d = p - s;
    return glm::vec2(glm::dot(d, u), glm::dot(d, rotate90(u)));
}

glm::vec3 pointFromSegmentFrame(const glm::vec3& s, const glm::vec3& e, const glm::vec2& local,
                                const glm::vec2& scale)
{
    // The axes are rebuilt from s and e, so passing a moved segment here carries a point along
    // with it. Local (3, 2) with scale (2, 1) on a segment from the origin along +x gives (6, 2).
    const glm::vec3 u = glm::normalize(e - s);
    return s + u * (local.x * scale.x) + rotate90(u) * (local.y * scale.y);
}

glm::vec3 rotate90(const glm::vec3& v)
{
    return glm::vec3(-v.y, v.x, v.z);
}

glm::vec4 rotate90Vec4(const glm::vec4& v)
{
    return glm::vec4(-v.y, v.x, v.z, v.w);
}

glm::vec2 perpendicular2D(const glm::vec2& v)
{
    return VectorUtil::perpVec2(v);
}

glm::vec4 toVec4Point(const glm::vec2& v)
{
    return glm::vec4(v.x, v.y, 0.0f, 1.0f);
}

glm::vec2 toVec2(const glm::vec4& v)
{
    return glm::vec2(v.x, v.y);
}

glm::vec2 toVec2(const glm::vec3& v)
{
    return glm::vec2(v.x, v.y);
}

glm::vec2 rotateVec2(const glm::vec2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return glm::vec2(c * v.x - s * v.y, c * v.y + s * v.x);
}

glm::vec3 rotateVec3Z(const glm::vec3& v, float angle)
{
    const glm::vec2 xy = rotateVec2(glm::vec2(v), angle);
    return glm::vec3(xy, v.z);
}

glm::vec4 rotateVec4Z(const glm::vec4& v, float angle)
{
    const glm::vec2 xy = rotateVec2(glm::vec2(v), angle);
    return glm::vec4(xy, v.z, v.w);
}

glm::vec2 meanPoint(const std::vector<glm::vec2>& pts)
{
    glm::vec2 sum(0.0f);
    if (pts.empty()) {
        return sum;
    }
    for (const glm::vec2& p : pts) {
        sum += p;
    }
    return sum / static_cast<float>(pts.size());
}

std::shared_ptr<int[]> copyFlippedIndices(const int* indices, int n)
{
    if (n <= 0) {
        // An empty request still yields a non-null pointer, to an array with no elements that must
        // not be read.
        return std::shared_ptr<int[]>(new int[0]);
    }
    std::shared_ptr<int[]> out(new int[n]);
    // Only complete triples are flipped. With n = 7, whole is 6, so two triangles are reversed and
    // index 6 is copied by the second loop.
    const int whole = n - n % 3;
    for (int i = 0; i < whole; i += 3) {
        out[i] = indices[i];
        out[i + 1] = indices[i + 2];
        out[i + 2] = indices[i + 1];
    }
    for (int i = whole; i < n; ++i) {
        out[i] = indices[i];
    }
    return out;
}

std::vector<meshBone*> getSortedBones(const std::vector<meshBone*>& bones)
{
    std::vector<meshBone*> sorted;
    for (meshBone* bone : bones) {
        const bool below = std::any_of(bones.begin(), bones.end(), [&](meshBone* other) {
            // Ancestry is tested by name through the other bone's subtree, so bone names must be
            // unique within the rig. Comparing pointers first keeps a bone from being counted as
            // below itself.
            return other != bone && other->findBoneByName(bone->getName()) != nullptr;
        });
        if (!below) {
            sorted.push_back(bone);
        }
    }
    // The count is fixed before the loop appends to the same vector; otherwise the appended
    // descendants would be expanded again and listed twice.
    const size_t tops = sorted.size();
    for (size_t i = 0; i < tops; ++i) {
        const std::vector<meshBone*> below = getSortedChildrenInList(sorted[i], bones);
        sorted.insert(sorted.end(), below.begin(), below.end());
    }
    return sorted;
}

std::vector<meshBone*> getSortedChildrenInList(const meshBone* bone, const std::vector<meshBone*>& bones)
{
    std::vector<meshBone*> direct;
    for (meshBone* candidate : bones) {
        if (bone->hasDirectChild(candidate)) {
            direct.push_back(candidate);
        }
    }
    // Siblings come before grandchildren: for children a and b, where a has child c, the result is
    // a, b, c. A parent therefore still precedes its own children, which is the order that matters
    // when poses are propagated.
    std::vector<meshBone*> sorted = direct;
    for (meshBone* child : direct) {
        const std::vector<meshBone*> below = getSortedChildrenInList(child, bones);
        sorted.insert(sorted.end(), below.begin(), below.end());
    }
    return sorted;
}

bool hasNoBoneWeights(meshRenderBoneComposition* composition)
{
    for (meshRenderRegion* region : composition->getRegions())
        for (const auto& [bone, weights] : region->getWeights())
            if (std::any_of(weights.begin(), weights.end(), [](float w) { return w > 0.0001f; }))
                return false;
    return true;
}

namespace {

// Shorter than this, a posed bone has no direction of its own.
constexpr float kMinBoneLength = 1.1920929e-7f;

// Unit x and y of d, or null when d is too short to give a direction.
bool unitDirection(const glm::vec4& d, glm::vec2& out)
{
    const float len = glm::length(glm::vec2(d));
    // The negated comparison also rejects a NaN length, which a plain "less than" test would let
    // through. On rejection out keeps its earlier value, and posedEndFrame relies on this for its
    // fallbacks.
    if (!(len >= kMinBoneLength)) {
        return false;
    }
    out = glm::vec2(d) / len;
    return true;
}

// The bone's posed frame: its end point, x turned along the bone. A bone posed to zero length
// keeps its rest direction, as the posed frames handed to its children do.
glm::mat4 posedEndFrame(const meshBone& bone)
{
    // The fallbacks run in order: the posed direction, then the rest direction, then +x if the
    // rest bone is also too short. The frame is therefore a proper rotation in every case.
    glm::vec2 dir(1.0f, 0.0f);
    if (!unitDirection(bone.getWorldEndPt() - bone.getWorldStartPt(), dir)) {
        unitDirection(bone.getWorldRestEndPt() - bone.getWorldRestStartPt(), dir);
    }
    glm::mat4 frame(1.0f);
    frame[0] = glm::vec4(dir.x, dir.y, 0.0f, 0.0f);
    frame[1] = glm::vec4(-dir.y, dir.x, 0.0f, 0.0f);
    const glm::vec4 end = bone.getWorldEndPt();
    frame[3] = glm::vec4(end.x, end.y, 0.0f, 1.0f);
    return frame;
}

} // namespace

void moveChildrenWithParent(meshBone* bone, const std::unordered_set<std::string>& skipNames)
{
    // A stack of its own: a chain may be deeper than the call stack.
    std::vector<meshBone*> pending{bone};
    while (!pending.empty()) {
        meshBone* parent = pending.back();
        pending.pop_back();
        // The parent's frame is read after its own points were moved, because a child is pushed
        // only once its new points are set. Taking it earlier would leave grandchildren at their
        // old place.
        const glm::mat4 frame = posedEndFrame(*parent);
        for (meshBone* child : parent->getChildren()) {
            if (skipNames.count(child->getName()) != 0) {
                // A skipped child is never pushed, which is what leaves its whole subtree
                // untouched.
                continue;
            }
            // Read right to left: the stored inverse takes the child's points into the parent's
            // local space, then the posed frame puts them back into the world.
            const glm::mat4 toWorld = frame * child->getParentWorldInvMat();
            child->setWorldStartPt(toWorld * child->getWorldStartPt());
            child->setWorldEndPt(toWorld * child->getWorldEndPt());
            pending.push_back(child);
        }
    }
}

std::vector<meshBone*> getTopBones(const std::vector<meshBone*>& bones)
{
    return getSortedBones(bones);
}

bool isBoneChain(const std::vector<meshBone*>& chain)
{
    for (size_t i = 1; i < chain.size(); ++i) {
        if (!chain[i - 1]->hasDirectChild(chain[i])) {
            tvk::report() << "meshBonesMotor::addBones() - ERROR! Not child of sequence!";
            return false;
        }
    }
    return true;
}

std::vector<meshTriPackage*> getBoneTriPackages(meshBoneComposition* composition, meshBone* bone)
{
    std::vector<meshTriPackage*>& packages = composition->getTriPackages();
    const auto& table = composition->getBoneWeightPackagesMap();
    auto entry = table.find(bone->getTagId());
    // A missing entry and an empty one differ: without an entry all packages are returned, while
    // an entry with no ids gives an empty list. Otherwise the result follows the order of the ids
    // in the entry, not that of the packages.
    if (entry == table.end()) {
        return packages;
    }
    std::vector<meshTriPackage*> listed;
    for (int id : entry->second) {
        auto found = std::find_if(packages.begin(), packages.end(),
                                  [id](const meshTriPackage* package) { return package->getTagId() == id; });
        if (found != packages.end()) {
            listed.push_back(*found);
        }
    }
    return listed;
}

void normalizeWeights(std::unordered_map<std::string, std::vector<float>>& weights, int count)
{
    if (count <= 0) {
        return;
    }
    // The sums must be complete before any division starts, hence the two passes. Weights 0.2 and
    // 0.6 on one point sum to 0.8 and become 0.25 and 0.75.
    std::vector<float> sums(static_cast<size_t>(count), 0.0f);
    for (const auto& entry : weights) {
        const size_t n = std::min(sums.size(), entry.second.size());
        for (size_t i = 0; i < n; ++i) {
            sums[i] += entry.second[i];
        }
    }
    for (auto& entry : weights) {
        const size_t n = std::min(sums.size(), entry.second.size());
        for (size_t i = 0; i < n; ++i) {
            // The test avoids dividing by zero, and a negative sum leaves the point's weights
            // alone as well.
            if (sums[i] > 0.0f) {
                entry.second[i] /= sums[i];
            }
        }
    }
}

namespace {

// Guards rigLogger, which may be replaced on one thread while another one is logging.
std::mutex loggerLock;
std::shared_ptr<spdlog::logger> rigLogger;

} // namespace

void setProjectLogger(std::shared_ptr<spdlog::logger> logger)
{
    std::lock_guard<std::mutex> hold(loggerLock);
    rigLogger = std::move(logger);
}

void logInfo(const std::string& text)
{
    // The shared pointer is copied under the lock and used outside it. Slow log output then blocks
    // no other caller, and the logger stays alive even if setProjectLogger replaces it meanwhile.
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> hold(loggerLock);
        logger = rigLogger;
    }
    // The texts carry names read from project files.
    const std::string line = escapeControlChars(text);
    if (logger) {
        logger->info(line);
        logger->flush();
    }
    tvk::report() << line;
}

} // namespace meshBoneUtil
