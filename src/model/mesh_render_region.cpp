/*
 * Moves a region's rest points to their posed positions by blending bone transforms, as dual
 * quaternions or as matrices. Posing runs in a fixed order: a prepare call captures transforms,
 * weights and displacements and picks a pass, poseBlocks writes the points, and finishPose warps
 * the texture coordinates and resets the pass. What the prepare call gathers sits in a skin state
 * created on demand, partly as pointers into the weight and displacement arrays, so these must not
 * be resized before finishPose. The fast route also needs buildFastWeights to have run for the
 * current point count.
 */
#include "model/mesh_render_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "model/mesh_bone.h"

namespace {

using tvk::skin::planarDq;
using tvk::skin::planarMat;

// A bone's weight must exceed this for the fast path to consider it at a point.
constexpr float kFastWeightThreshold = 0.05f;

// Below this squared length the blended rotation is undefined (no bone weights the point,
// or the weights cancel out), and the point keeps its unskinned position.
constexpr float kMinBlendNorm2 = std::numeric_limits<float>::min();

// Bones pose in the plane, so their deltas always reduce to these forms; a transform set by
// other means may not, and then the point-by-point pass blends it whole.
bool toPlanar(const dualQuat& dq, planarDq& out)
{
    // The planar form is a rotation about z with an offset in x and y, so these four components
    // must be exactly zero; even a tiny value rejects it.
    if (dq.real.x != 0.0f || dq.real.y != 0.0f || dq.dual.z != 0.0f || dq.dual.w != 0.0f) {
        return false;
    }
    out = planarDq{dq.real.z, dq.real.w, dq.dual.x, dq.dual.y};
    return true;
}

bool toPlanar(const glm::mat4& m, planarMat& out)
{
    // glm indexes by column and then row. These tests make z pass through unchanged, so the x and
    // y rows are all that need keeping.
    if (m[0][2] != 0.0f || m[1][2] != 0.0f || m[2][0] != 0.0f || m[2][1] != 0.0f || m[2][2] != 1.0f ||
        m[3][2] != 0.0f) {
        return false;
    }
    out = planarMat{m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1]};
    return true;
}

// Applies the normalised blend of `acc` to p; false when it cannot be normalised.
// Every term of the transform is quadratic in the dual quaternion, so dividing once by
// |real|² at the end equals normalising first, without the square root and eight
// divisions per point.
inline bool applyBlend(const dualQuat& acc, const glm::vec3& p, glm::vec3& q)
{
    const glm::vec3 r(acc.real.x, acc.real.y, acc.real.z);
    const float w = acc.real.w;
    const float len2 = glm::dot(r, r) + w * w;
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(len2 >= kMinBlendNorm2)) {
        return false;
    }
    const glm::vec3 d(acc.dual.x, acc.dual.y, acc.dual.z);
    const glm::vec3 rp = glm::cross(r, p);
    // The first two terms rotate p and the other three are the translation, each at half size; the
    // factor 2 / len2 restores the scale and normalises at once.
    const glm::vec3 moved = w * rp + glm::cross(r, rp) + w * d - acc.dual.w * r + glm::cross(r, d);
    q = p + (2.0f / len2) * moved;
    return true;
}

// The same blend for planar dual quaternions, as it reduces with the zero components
// dropped: about a quarter of the arithmetic.
inline bool applyPlanarBlend(const planarDq& acc, const glm::vec3& p, glm::vec3& q)
{
    const float len2 = acc.rz * acc.rz + acc.rw * acc.rw;
    if (!(len2 >= kMinBlendNorm2)) {
        return false;
    }
    // Dividing by the squared length makes the weight sum irrelevant. With rz = rw = 1 and no
    // offset, s is 1 and the point (1, 0) goes to (0, 1), the same quarter turn that 0.7071 in
    // both would give.
    const float s = 2.0f / len2;
    const float rz2 = acc.rz * acc.rz;
    const float wrz = acc.rw * acc.rz;
    // q.z is left untouched, so the caller has to set q beforehand. The dual part holds half the
    // translation: rw = 1 and dx = 1.5 move the point by 3.
    q.x = p.x + s * (-wrz * p.y - rz2 * p.x + acc.rw * acc.dx - acc.rz * acc.dy);
    q.y = p.y + s * (wrz * p.x - rz2 * p.y + acc.rw * acc.dy + acc.rz * acc.dx);
    return true;
}

// A plain sum with no sign check. A dual quaternion and its negative are the same transform but
// cancel out when added, so the bones' signs must be aligned beforehand.
inline void accumulate(planarDq& acc, const planarDq& dq, float w)
{
    acc.rz += w * dq.rz;
    acc.rw += w * dq.rw;
    acc.dx += w * dq.dx;
    acc.dy += w * dq.dy;
}

// Rest point i with its local displacement (2 floats a point, or null).
inline glm::vec3 displacedRestPt(const float* rest, const float* local, int32_t i)
{
    glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
    if (local) {
        p.x += local[2 * i];
        p.y += local[2 * i + 1];
    }
    return p;
}

// Writes posed point i with its post displacement (2 floats a point, or null).
inline void writePosedPt(float* out, int32_t i, const glm::vec3& q, const float* post)
{
    // The post displacement is added after skinning, so the bones do not rotate it. The index
    // counts from the region's first point, so out must point there.
    out[3 * i] = q.x;
    out[3 * i + 1] = q.y;
    out[3 * i + 2] = q.z;
    if (post) {
        out[3 * i] += post[2 * i];
        out[3 * i + 1] += post[2 * i + 1];
    }
}

} // namespace

// Keeps a private copy of the texture coordinates as they are now, because the warp later
// overwrites the live ones. The arrays passed in are kept as pointers, not copied, and must
// outlive the region.
meshRenderRegion::meshRenderRegion(uint32_t* indices, float* restPts, float* uvs, int32_t startPt,
                                   int32_t endPt, int32_t startIdx, int32_t endIdx)
    : startPtIndex(startPt), endPtIndex(endPt), startIndex(startIdx), endIndex(endIdx), storeIndices(indices),
      storeRestPts(restPts), storeUvs(uvs)
{
    const int32_t n = std::max(0, getNumPts());
    const float* regionUvs = getUVs();
    ownRefUvs.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        ownRefUvs.emplace_back(regionUvs[2 * i], regionUvs[2 * i + 1]);
    }
}

// Copies no coordinates: the reference ones are read from the shared array, which must outlive the
// region. Two floats per point, so a region starting at point 10 begins at float 20.
meshRenderRegion::meshRenderRegion(uint32_t* indices, float* restPts, float* uvs, const float* refUvs,
                                   int32_t startPt, int32_t endPt, int32_t startIdx, int32_t endIdx)
    : startPtIndex(startPt), endPtIndex(endPt), startIndex(startIdx), endIndex(endIdx), storeIndices(indices),
      storeRestPts(restPts), storeUvs(uvs), sharedRefUvs(refUvs + 2 * startPt)
{
}

// The skin state is duplicated, while the point, index and texture arrays stay shared, so a warp
// run on the copy writes the same coordinates. Pointers gathered by an earlier prepare call still
// lead to the original's arrays, so the copy needs its own prepare call before posing.
meshRenderRegion::meshRenderRegion(const meshRenderRegion& other)
    : startPtIndex(other.startPtIndex), endPtIndex(other.endPtIndex), startIndex(other.startIndex),
      endIndex(other.endIndex), storeIndices(other.storeIndices), storeRestPts(other.storeRestPts),
      storeUvs(other.storeUvs), localDisplacements(other.localDisplacements),
      useLocalDisplacements(other.useLocalDisplacements), postDisplacements(other.postDisplacements),
      usePostDisplacements(other.usePostDisplacements), useUvWarp(other.useUvWarp),
      uvWarpLocalOffset(other.uvWarpLocalOffset), uvWarpGlobalOffset(other.uvWarpGlobalOffset),
      uvWarpScale(other.uvWarpScale), ownRefUvs(other.ownRefUvs), sharedRefUvs(other.sharedRefUvs),
      uvLevel(other.uvLevel), opacity(other.opacity), red(other.red), green(other.green), blue(other.blue),
      pass(other.pass), skinData(other.skinData ? std::make_unique<skinState>(*other.skinData) : nullptr),
      mainBoneName(other.mainBoneName), mainBone(other.mainBone), useDq(other.useDq), name(other.name),
      tagId(other.tagId)
{
}

meshRenderRegion::~meshRenderRegion() = default;

// Created on first use, even through a const region. The prepare calls go through here, which is
// what lets poseBlocks dereference skinData directly.
meshRenderRegion::skinState& meshRenderRegion::skin() const
{
    if (!skinData) {
        skinData = std::make_unique<skinState>();
    }
    return *skinData;
}

std::unordered_map<std::string, std::vector<float>>& meshRenderRegion::getWeights()
{
    return skin().normalWeightMap;
}

// Returns a shared empty list when there is no skin state, so that a mere query does not create
// one.
const std::vector<meshBone*>& meshRenderRegion::getFastBones() const
{
    static const std::vector<meshBone*> none;
    return skinData ? skinData->fastBones : none;
}

const tvk::skin::influenceTable& meshRenderRegion::getFastInfluences() const
{
    static const tvk::skin::influenceTable none;
    return skinData ? skinData->fastInfluences : none;
}

// The index counts from the start of the whole store, not from the region's first point.
glm::vec2 meshRenderRegion::getGlobalRestPtXY(int i) const
{
    const float* p = storeRestPts + 3 * i;
    return glm::vec2(p[0], p[1]);
}

void meshRenderRegion::renameWeightBone(const std::string& oldName, const std::string& newName)
{
    skinState& s = skin();
    auto it = s.normalWeightMap.find(oldName);
    if (it == s.normalWeightMap.end()) {
        return;
    }
    // Moved out before the erase that would destroy it. Any weights already stored under the new
    // name are replaced, and renaming to the same name keeps the array.
    std::vector<float> weights = std::move(it->second);
    s.normalWeightMap.erase(it);
    s.normalWeightMap[newName] = std::move(weights);
}

// Builds the compact table the fast passes read. It covers the weights as they are now, so it has
// to be built again after they or the point count change.
void meshRenderRegion::buildFastWeights(const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    skinState& s = skin();
    // A missing bone or a short array counts as weight 0 where it has no entry.
    s.fillBones.clear();
    std::vector<const float*> weights;
    std::vector<int32_t> counts;
    for (const auto& [boneName, bone] : bonesMap) {
        // fillBones, weights and counts grow together, so one index means the same bone in all
        // three.
        s.fillBones.push_back(bone);
        auto it = s.normalWeightMap.find(boneName);
        weights.push_back(it == s.normalWeightMap.end() ? nullptr : it->second.data());
        counts.push_back(it == s.normalWeightMap.end() ? 0 : static_cast<int32_t>(it->second.size()));
    }
    s.fastInfluences.build(weights, counts, std::max(0, getNumPts()), kFastWeightThreshold);
    s.fastBones.clear();
    // Narrows the list to the bones the table uses. If usedBones is 1 and 4, fastBones becomes
    // fillBones[1] and fillBones[4], and the transforms captured for a fast pass follow that same
    // order.
    for (int32_t j : s.fastInfluences.usedBones()) {
        s.fastBones.push_back(s.fillBones[static_cast<size_t>(j)]);
    }
}

void meshRenderRegion::resolveMainBone(meshBone* root)
{
    // A null root clears the pointer instead of leaving the previous bone in place.
    mainBone = root ? root->findBoneByName(mainBoneName) : nullptr;
}

void meshRenderRegion::setUseLocalDisplacements(bool value)
{
    useLocalDisplacements = value;
    // Resizing keeps the displacements already there and adds zeros for new points. Switching off
    // leaves the values stored, so they return when switched on again.
    if (value && static_cast<int32_t>(localDisplacements.size()) != getNumPts()) {
        localDisplacements.resize(std::max(0, getNumPts()), glm::vec2(0.0f));
    }
}

void meshRenderRegion::setUsePostDisplacements(bool value)
{
    usePostDisplacements = value;
    // Same sizing rule as for the local displacements.
    if (value && static_cast<int32_t>(postDisplacements.size()) != getNumPts()) {
        postDisplacements.resize(std::max(0, getNumPts()), glm::vec2(0.0f));
    }
}

// Zero bytes are zero points; memset clears a big field without reading it in first.
static_assert(std::is_standard_layout_v<glm::vec2> && sizeof(glm::vec2) == 2 * sizeof(float));

void meshRenderRegion::clearLocalDisplacements()
{
    // Zeroes the values but keeps the array's size and the use flag. An empty vector may hand out
    // a null pointer, which memset must not be given.
    if (!localDisplacements.empty()) std::memset(static_cast<void*>(localDisplacements.data()), 0, localDisplacements.size() * sizeof(glm::vec2));
}

void meshRenderRegion::clearPostDisplacements()
{
    if (!postDisplacements.empty()) std::memset(static_cast<void*>(postDisplacements.data()), 0, postDisplacements.size() * sizeof(glm::vec2));
}

void meshRenderRegion::setUseUvWarp(bool value)
{
    useUvWarp = value;
    // The last warp overwrote the live coordinates, so switching off has to put the reference ones
    // back. Switching on changes nothing until the next pose that applies the warp.
    if (!value) {
        restoreRefUvs();
    }
}

void meshRenderRegion::restoreRefUvs()
{
    float* uvs = getUVs();
    const size_t n = size_t(std::max(0, getNumPts()));
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 ref = refUv(i);
        uvs[2 * i] = ref.x;
        uvs[2 * i + 1] = ref.y;
    }
}

void meshRenderRegion::runUvWarp()
{
    float* uvs = getUVs();
    const size_t n = size_t(std::max(0, getNumPts()));
    for (size_t i = 0; i < n; ++i) {
        // Starts from the reference coordinates, not the live ones, so repeated runs do not add
        // up. A reference of 0.75 with local offset 0.5, scale 2 and global offset 0.5 gives 1.0.
        const glm::vec2 uv = (refUv(i) - uvWarpLocalOffset) * uvWarpScale + uvWarpGlobalOffset;
        uvs[2 * i] = uv.x;
        uvs[2 * i + 1] = uv.y;
    }
}

// Returns one displacement per point, or null when they are off or there are none, which the
// passes read as no displacement. The pointer leads into values or padded and holds until that
// vector is resized.
const float* meshRenderRegion::displacementsFor(bool use, std::vector<glm::vec2>& values,
                                               std::vector<glm::vec2>& padded) const
{
    const size_t n = static_cast<size_t>(std::max(0, getNumPts()));
    const size_t count = use ? std::min(n, values.size()) : 0;
    if (count == 0) {
        return nullptr;
    }
    // An array at least as long as the region is used in place, without a copy.
    if (count == n) {
        return &values[0].x;
    }
    // A short array is completed with zeros: for 10 points and 6 values, the last 4 points are not
    // displaced.
    padded.assign(n, glm::vec2(0.0f));
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), padded.begin());
    return &padded[0].x;
}

void meshRenderRegion::resolveInfluences(const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    skinState& s = skin();
    // A bone without weights here adds nothing, and a weight array shorter than the region
    // is read only as far as it goes.
    const int32_t n = std::max(0, getNumPts());
    s.poseInfluences.clear();
    for (const auto& [boneName, bone] : bonesMap) {
        auto it = s.normalWeightMap.find(boneName);
        if (it == s.normalWeightMap.end() || it->second.empty()) {
            continue;
        }
        const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(it->second.size()));
        // Keeps a pointer to the weights, not a copy, so the weight map must stay unchanged until
        // the pose is finished.
        s.poseInfluences.push_back(poseInfluence{bone, it->second.data(), count});
    }
}

// Gathers what the full pose needs from every bone with weights here, then picks a block kernel if
// the data allows it and the point-by-point pass otherwise.
void meshRenderRegion::prepareFinalPose(const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    skinState& s = skin();
    const int32_t n = std::max(0, getNumPts());
    resolveInfluences(bonesMap);
    s.passLocal = displacementsFor(useLocalDisplacements, localDisplacements, s.paddedLocal);
    s.passPost = displacementsFor(usePostDisplacements, postDisplacements, s.paddedPost);
    s.passUvWarp = useUvWarp;

    const size_t count = s.poseInfluences.size();
    s.passDqs.resize(count);
    s.passMats.resize(count);
    s.passFullDqs.resize(count);
    s.passPlanar = true;
    for (size_t k = 0; k < count; ++k) {
        meshBone* bone = s.poseInfluences[k].bone;
        s.passFullDqs[k] = bone->getWorldDq();
        // The conversion stands first so that it runs for each bone whatever the earlier results.
        // A single bone that does not reduce switches the whole region to the point-by-point pass.
        s.passPlanar = (useDq ? toPlanar(s.passFullDqs[k], s.passDqs[k]) : toPlanar(bone->getWorldDeltaMat(), s.passMats[k])) &&
                     s.passPlanar;
    }
    // The kernels work on whole blocks, so a region with fewer points than one block goes point by
    // point as well.
    if (!s.passPlanar || n < tvk::skin::kBlock) {
        pass = passKind::generalScalar;
        return;
    }

    // The kernels read every bone's weights for every point: short arrays are padded.
    s.passWeights.resize(count);
    s.paddedWeights.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const poseInfluence& inf = s.poseInfluences[k];
        // Full-length arrays are read in place; just the short ones cost a copy.
        if (inf.count == n) {
            s.passWeights[k] = inf.weights;
        } else {
            s.paddedWeights[k].assign(static_cast<size_t>(n), 0.0f);
            std::copy(inf.weights, inf.weights + inf.count, s.paddedWeights[k].begin());
            s.passWeights[k] = s.paddedWeights[k].data();
        }
    }
    pass = useDq ? passKind::dqKernel : passKind::matKernel;
}

// Captures the fast bones' current transforms. This route blends dual quaternions whatever useDq
// says.
void meshRenderRegion::prepareFastPose(bool applyLocal, bool applyPost, bool applyUvWarp)
{
    skinState& s = skin();
    s.passDqs.resize(s.fastBones.size());
    s.passFullDqs.resize(s.fastBones.size());
    s.passPlanar = true;
    for (size_t k = 0; k < s.fastBones.size(); ++k) {
        s.passFullDqs[k] = s.fastBones[k]->getWorldDq();
        s.passPlanar = toPlanar(s.passFullDqs[k], s.passDqs[k]) && s.passPlanar;
    }
    chooseFastPass(applyLocal, applyPost, applyUvWarp);
}

// Takes ready-made transforms instead of reading the bones. fastDqs must hold one entry per fast
// bone, in the order of getFastBones.
void meshRenderRegion::prepareFastPose(bool applyLocal, bool applyPost, bool applyUvWarp,
                                       const tvk::skin::planarDq* fastDqs)
{
    skinState& s = skin();
    const size_t count = s.fastBones.size();
    s.passDqs.assign(fastDqs, fastDqs + count);
    s.passFullDqs.resize(count);
    for (size_t k = 0; k < count; ++k) {
        // glm's quaternion constructor takes w first, so this sets w and z of the real part, and
        // the next line sets x and y of the dual part. It is the reverse of toPlanar.
        s.passFullDqs[k].real = glm::quat(fastDqs[k].rw, 0.0f, 0.0f, fastDqs[k].rz);
        s.passFullDqs[k].dual = glm::quat(0.0f, fastDqs[k].dx, fastDqs[k].dy, 0.0f);
    }
    s.passPlanar = true;
    chooseFastPass(applyLocal, applyPost, applyUvWarp);
}

void meshRenderRegion::chooseFastPass(bool applyLocal, bool applyPost, bool applyUvWarp)
{
    skinState& s = skin();
    const int32_t n = std::max(0, getNumPts());
    s.passLocal = applyLocal ? displacementsFor(useLocalDisplacements, localDisplacements, s.paddedLocal) : nullptr;
    s.passPost = applyPost ? displacementsFor(usePostDisplacements, postDisplacements, s.paddedPost) : nullptr;
    // Both the region's own setting and the caller must ask for the warp; finishPose reads the
    // result.
    s.passUvWarp = useUvWarp && applyUvWarp;
    // Before buildFastWeights has run for this point count no bone weights any point, which
    // the point-by-point pass reads from the empty table.
    const bool built = s.fastInfluences.pointCount() == n;
    // The kernel needs a table built for this point count, planar transforms and at least one full
    // block; failing any of these, the point-by-point pass is used.
    pass = built && s.passPlanar && n >= tvk::skin::kBlock ? passKind::fastKernel : passKind::fastScalar;
}

// Tells the caller how far the block range of the prepared pass reaches. It is 0 before a prepare
// call and after finishPose.
int32_t meshRenderRegion::getNumBlocks() const
{
    const int32_t n = std::max(0, getNumPts());
    switch (pass) {
    case passKind::fastKernel:
    case passKind::dqKernel:
    case passKind::matKernel:
        return tvk::skin::blockCount(n);
    case passKind::fastScalar:
    case passKind::generalScalar:
        // A point-by-point pass handles the whole region in one go, so it counts as a single
        // block.
        return n > 0 ? 1 : 0;
    case passKind::none:
        break;
    }
    return 0;
}

// Poses the given range of blocks with the prepared pass. The kernels can be given the range in
// parts, while the point-by-point passes ignore its bounds and write every point.
void meshRenderRegion::poseBlocks(float* out, int32_t firstBlock, int32_t endBlock) const
{
    // Leaving here when nothing is prepared also protects the dereference below, since a pass is
    // set by a prepare call, which creates the skin state.
    if (firstBlock >= endBlock || pass == passKind::none) {
        return;
    }
    const skinState& s = *skinData;
    tvk::skin::pointRun run;
    run.rest = getRestPts();
    run.local = s.passLocal;
    run.post = s.passPost;
    run.out = out;
    run.count = std::max(0, getNumPts());
    // Counts the bones of the last full pose, so it is meant for the dense kernels; the sparse one
    // gets its bones from the table.
    const int32_t numBones = static_cast<int32_t>(s.passWeights.size());
    switch (pass) {
    case passKind::fastKernel:
        tvk::skin::skinSparseDq(s.fastInfluences, s.passDqs.data(), run, firstBlock, endBlock);
        break;
    case passKind::dqKernel:
        tvk::skin::skinDenseDq(s.passWeights.data(), s.passDqs.data(), numBones, run, firstBlock, endBlock);
        break;
    case passKind::matKernel:
        tvk::skin::skinDenseMat(s.passWeights.data(), s.passMats.data(), numBones, run, firstBlock, endBlock);
        break;
    case passKind::fastScalar:
        poseFastScalarPoints(out, s.passLocal, s.passPost);
        break;
    case passKind::generalScalar:
        poseGeneralScalarPoints(out, s.passLocal, s.passPost);
        break;
    case passKind::none:
        break;
    }
}

// Call once, after all blocks are done: the warp covers the whole region. Resetting the pass makes
// a further poseBlocks do nothing until the next prepare call.
void meshRenderRegion::finishPose()
{
    if (skinData && skinData->passUvWarp) {
        runUvWarp();
    }
    pass = passKind::none;
}

void meshRenderRegion::poseFinalPts(float* out, const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    prepareFinalPose(bonesMap);
    poseBlocks(out, 0, getNumBlocks());
    finishPose();
}

void meshRenderRegion::poseFastFinalPts(float* out, bool applyLocal, bool applyPost, bool applyUvWarp)
{
    prepareFastPose(applyLocal, applyPost, applyUvWarp);
    poseBlocks(out, 0, getNumBlocks());
    finishPose();
}

void meshRenderRegion::poseFinalPtsScalar(float* out, const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    prepareFinalPose(bonesMap);
    // Overrides the pass just chosen. This is possible because the general pass reads nothing but
    // data that prepareFinalPose gathers in every case.
    pass = passKind::generalScalar;
    poseBlocks(out, 0, getNumBlocks());
    finishPose();
}

void meshRenderRegion::poseFastFinalPtsScalar(float* out, bool applyLocal, bool applyPost)
{
    // Passes false for the warp, so this variant leaves the texture coordinates alone.
    prepareFastPose(applyLocal, applyPost, false);
    pass = passKind::fastScalar;
    poseBlocks(out, 0, getNumBlocks());
    finishPose();
}

void meshRenderRegion::poseGeneralScalarPoints(float* out, const float* local, const float* post) const
{
    const skinState& s = skin();
    const int32_t n = std::max(0, getNumPts());
    const float* rest = getRestPts();
    for (int32_t i = 0; i < n; ++i) {
        const glm::vec3 p = displacedRestPt(rest, local, i);

        // Starts from the unskinned position, so the result of the blend functions can be ignored:
        // on failure they leave q as it is.
        glm::vec3 q = p;
        // Points blend in the planar form when every bone reduced to it, and otherwise in the full
        // form captured at the same time.
        if (useDq && s.passPlanar) {
            planarDq acc{0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t k = 0; k < s.poseInfluences.size(); ++k) {
                const poseInfluence& inf = s.poseInfluences[k];
                // Points past the end of a short weight array count as weight 0, matching the
                // padding made for the kernels.
                accumulate(acc, s.passDqs[k], i < inf.count ? inf.weights[i] : 0.0f);
            }
            applyPlanarBlend(acc, p, q);
        } else if (useDq) {
            dualQuat acc;
            for (size_t k = 0; k < s.poseInfluences.size(); ++k) {
                const poseInfluence& inf = s.poseInfluences[k];
                const float w = i < inf.count ? inf.weights[i] : 0.0f;
                if (w != 0.0f) {
                    acc.accumulate(s.passFullDqs[k], w, w);
                }
            }
            applyBlend(acc, p, q);
        } else {
            // Only the rows that produce x, y and z are blended.
            glm::vec4 row0(0.0f), row1(0.0f), row2(0.0f);
            // Without any weight the rows stay zero and would send the point to the origin, so q
            // is replaced just when a bone contributed.
            bool weighted = false;
            for (const poseInfluence& inf : s.poseInfluences) {
                const float w = i < inf.count ? inf.weights[i] : 0.0f;
                if (w != 0.0f) {
                    // Read from the bone at this moment, not captured earlier, so the bones must
                    // not move between the prepare call and this pass.
                    const glm::mat4& m = inf.bone->getWorldDeltaMat();
                    row0 += w * glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
                    row1 += w * glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
                    row2 += w * glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
                    weighted = true;
                }
            }
            if (weighted) {
                const glm::vec4 ph(p, 1.0f);
                // The sum is not divided by the total weight, unlike the dual-quaternion blend: an
                // identity matrix at weight 0.5 takes (2, 4) to (1, 2).
                q = glm::vec3(glm::dot(row0, ph), glm::dot(row1, ph), glm::dot(row2, ph));
            }
        }
        writePosedPt(out, i, q, post);
    }
}

void meshRenderRegion::poseFastScalarPoints(float* out, const float* local, const float* post) const
{
    const skinState& sk = skin();
    const int32_t n = std::max(0, getNumPts());
    const float* rest = getRestPts();
    // A table built for another point count, or not at all, is not read; the points then keep
    // their displaced rest position in x and y.
    const bool built = sk.fastInfluences.pointCount() == n;
    const std::vector<int32_t>& slots = sk.fastInfluences.getBlockSlots();
    const std::vector<int32_t>& bones = sk.fastInfluences.getSlotBones();
    const std::vector<float>& weights = sk.fastInfluences.getSlotWeights();
    for (int32_t i = 0; i < n; ++i) {
        const glm::vec3 p = displacedRestPt(rest, local, i);
        glm::vec3 q = p;
        if (built) {
            // The block holding the point: the last one where blocks overlap.
            const int32_t block = std::min(i / tvk::skin::kBlock, sk.fastInfluences.tableBlocks() - 1);
            // The point's place within its block, measured from the block's real first point,
            // because an overlapping block does not start at a multiple of the block size.
            const int32_t lane = i - sk.fastInfluences.firstPointOf(block);
            if (sk.passPlanar) {
                planarDq acc{0.0f, 0.0f, 0.0f, 0.0f};
                // The slots of a block run from its own entry up to the next block's, so slots
                // needs one entry more than there are blocks.
                for (int32_t s = slots[block]; s < slots[block + 1]; ++s) {
                    // Each slot holds one bone and one weight per lane. If a block had 8 lanes,
                    // slot 3 and lane 5 would be entry 29.
                    const size_t at = static_cast<size_t>(s * tvk::skin::kBlock + lane);
                    // bones[at] indexes the captured transforms, which are in fastBones order, not
                    // the full bone map.
                    accumulate(acc, sk.passDqs[static_cast<size_t>(bones[at])], weights[at]);
                }
                applyPlanarBlend(acc, p, q);
            } else {
                dualQuat acc;
                for (int32_t s = slots[block]; s < slots[block + 1]; ++s) {
                    const size_t at = static_cast<size_t>(s * tvk::skin::kBlock + lane);
                    if (weights[at] != 0.0f) {
                        acc.accumulate(sk.passFullDqs[static_cast<size_t>(bones[at])], weights[at], weights[at]);
                    }
                }
                applyBlend(acc, p, q);
            }
        }
        q.z = 1.0f; // this path always writes z = 1
        writePosedPt(out, i, q, post);
    }
}
