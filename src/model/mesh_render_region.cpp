#include "model/mesh_render_region.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/mesh_bone.h"

namespace {

// A bone's weight must exceed this for the fast path to consider it at a point.
constexpr float kFastWeightThreshold = 0.05f;

// Below this squared length the blended rotation is undefined (no bone weights the point,
// or the weights cancel out), and the point keeps its unskinned position.
constexpr float kMinBlendNorm2 = std::numeric_limits<float>::min();

// Applies the normalised blend of `acc` to p; false when it cannot be normalised.
// Every term of the transform is quadratic in the dual quaternion, so dividing once by
// |real|² at the end equals normalising first, without the square root and eight
// divisions per point.
inline bool applyBlend(const dualQuat& acc, const glm::vec3& p, glm::vec3& q)
{
    const glm::vec3 r(acc.real.x, acc.real.y, acc.real.z);
    const float w = acc.real.w;
    const float len2 = glm::dot(r, r) + w * w;
    if (!(len2 >= kMinBlendNorm2)) {
        return false;
    }
    const glm::vec3 d(acc.dual.x, acc.dual.y, acc.dual.z);
    const glm::vec3 rp = glm::cross(r, p);
    const glm::vec3 moved = w * rp + glm::cross(r, rp) + w * d - acc.dual.w * r + glm::cross(r, d);
    q = p + (2.0f / len2) * moved;
    return true;
}

// The same blend for planar dual quaternions, as it reduces with the zero components
// dropped: about a quarter of the arithmetic.
template <typename Planar> inline bool applyPlanarBlend(const Planar& acc, const glm::vec3& p, glm::vec3& q)
{
    const float len2 = acc.rz * acc.rz + acc.rw * acc.rw;
    if (!(len2 >= kMinBlendNorm2)) {
        return false;
    }
    const float s = 2.0f / len2;
    const float rz2 = acc.rz * acc.rz;
    const float wrz = acc.rw * acc.rz;
    q.x = p.x + s * (-wrz * p.y - rz2 * p.x + acc.rw * acc.dx - acc.rz * acc.dy);
    q.y = p.y + s * (wrz * p.x - rz2 * p.y + acc.rw * acc.dy + acc.rz * acc.dx);
    return true;
}

// Rest point i with its local displacement, for the first numLocal points.
inline glm::vec3 displacedRestPt(const float* rest, const std::vector<glm::vec2>& local, int32_t numLocal,
                                 int32_t i)
{
    glm::vec3 p(rest[3 * i], rest[3 * i + 1], rest[3 * i + 2]);
    if (i < numLocal) {
        p.x += local[i].x;
        p.y += local[i].y;
    }
    return p;
}

// Writes posed point i, with its post displacement for the first numPost points.
inline void writePosedPt(float* out, int32_t i, const glm::vec3& q, const std::vector<glm::vec2>& post,
                         int32_t numPost)
{
    out[3 * i] = q.x;
    out[3 * i + 1] = q.y;
    out[3 * i + 2] = q.z;
    if (i < numPost) {
        out[3 * i] += post[i].x;
        out[3 * i + 1] += post[i].y;
    }
}

// How many entries of a per-point vector may be read: none when its use is off.
inline int32_t usableCount(bool use, const std::vector<glm::vec2>& v, int32_t numPts)
{
    return use ? std::min<int32_t>(numPts, static_cast<int32_t>(v.size())) : 0;
}

} // namespace

meshRenderRegion::meshRenderRegion(uint32_t* indices, float* restPts, float* uvs, int32_t startPt,
                                   int32_t endPt, int32_t startIdx, int32_t endIdx)
    : startPtIndex(startPt), endPtIndex(endPt), startIndex(startIdx), endIndex(endIdx), storeIndices(indices),
      storeRestPts(restPts), storeUvs(uvs)
{
    const int32_t n = std::max(0, getNumPts());
    const float* regionUvs = getUVs();
    uvWarpRefUvs.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        uvWarpRefUvs.emplace_back(regionUvs[2 * i], regionUvs[2 * i + 1]);
    }
}

glm::vec2 meshRenderRegion::getRestPtXY(int i) const
{
    const float* p = getRestPts() + 3 * i;
    return glm::vec2(p[0], p[1]);
}

glm::vec2 meshRenderRegion::getGlobalRestPtXY(int i) const
{
    const float* p = storeRestPts + 3 * i;
    return glm::vec2(p[0], p[1]);
}

bool meshRenderRegion::toPlanar(const dualQuat& dq, planarDq& out)
{
    // Bones pose in the plane, so their deltas always reduce; a dual quaternion set by
    // other means may not, and then the full blend runs.
    if (dq.real.x != 0.0f || dq.real.y != 0.0f || dq.dual.z != 0.0f || dq.dual.w != 0.0f) {
        return false;
    }
    out = planarDq{dq.real.z, dq.real.w, dq.dual.x, dq.dual.y};
    return true;
}

void meshRenderRegion::renameWeightBone(const std::string& oldName, const std::string& newName)
{
    auto it = normalWeightMap.find(oldName);
    if (it == normalWeightMap.end()) {
        return;
    }
    std::vector<float> weights = std::move(it->second);
    normalWeightMap.erase(it);
    normalWeightMap[newName] = std::move(weights);
}

void meshRenderRegion::buildFastWeights(const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    const int32_t n = std::max(0, getNumPts());
    fillBones.clear();
    fastPointWeights.clear();
    fastPointOffsets.assign(static_cast<size_t>(n) + 1, 0);

    // Weights are read bone by bone (each bone's array is contiguous); a missing bone or
    // a short array counts as weight 0 where it has no entry.
    std::vector<const std::vector<float>*> boneWeights;
    boneWeights.reserve(bonesMap.size());
    for (const auto& [boneName, bone] : bonesMap) {
        fillBones.push_back(bone);
        auto it = normalWeightMap.find(boneName);
        boneWeights.push_back(it == normalWeightMap.end() ? nullptr : &it->second);
    }
    fillDqArray.assign(fillBones.size(), dualQuat());

    // Count the relevant bones per point, then lay the runs out in bone order so that
    // each point's run ascends by bone index.
    for (const std::vector<float>* weights : boneWeights) {
        if (weights == nullptr) {
            continue;
        }
        const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(weights->size()));
        for (int32_t i = 0; i < count; ++i) {
            if ((*weights)[i] > kFastWeightThreshold) {
                ++fastPointOffsets[i + 1];
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        fastPointOffsets[i + 1] += fastPointOffsets[i];
    }
    fastPointWeights.resize(fastPointOffsets[n]);
    std::vector<uint32_t> cursor(fastPointOffsets.begin(), fastPointOffsets.end() - 1);
    for (size_t j = 0; j < boneWeights.size(); ++j) {
        const std::vector<float>* weights = boneWeights[j];
        if (weights == nullptr) {
            continue;
        }
        const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(weights->size()));
        for (int32_t i = 0; i < count; ++i) {
            const float w = (*weights)[i];
            if (w > kFastWeightThreshold) {
                fastPointWeights[cursor[i]++] = fastWeight{static_cast<uint32_t>(j), w};
            }
        }
    }
}

void meshRenderRegion::resolveMainBone(meshBone* root)
{
    mainBone = root ? root->findBoneByName(mainBoneName) : nullptr;
}

void meshRenderRegion::setUseLocalDisplacements(bool value)
{
    useLocalDisplacements = value;
    if (value && static_cast<int32_t>(localDisplacements.size()) != getNumPts()) {
        localDisplacements.resize(std::max(0, getNumPts()), glm::vec2(0.0f));
    }
}

void meshRenderRegion::setUsePostDisplacements(bool value)
{
    usePostDisplacements = value;
    if (value && static_cast<int32_t>(postDisplacements.size()) != getNumPts()) {
        postDisplacements.resize(std::max(0, getNumPts()), glm::vec2(0.0f));
    }
}

void meshRenderRegion::clearLocalDisplacements()
{
    std::fill(localDisplacements.begin(), localDisplacements.end(), glm::vec2(0.0f));
}

void meshRenderRegion::clearPostDisplacements()
{
    std::fill(postDisplacements.begin(), postDisplacements.end(), glm::vec2(0.0f));
}

void meshRenderRegion::setUseUvWarp(bool value)
{
    useUvWarp = value;
    if (!value) {
        restoreRefUvs();
    }
}

void meshRenderRegion::restoreRefUvs()
{
    float* uvs = getUVs();
    for (size_t i = 0; i < uvWarpRefUvs.size(); ++i) {
        uvs[2 * i] = uvWarpRefUvs[i].x;
        uvs[2 * i + 1] = uvWarpRefUvs[i].y;
    }
}

void meshRenderRegion::runUvWarp()
{
    float* uvs = getUVs();
    for (size_t i = 0; i < uvWarpRefUvs.size(); ++i) {
        const glm::vec2 uv = (uvWarpRefUvs[i] - uvWarpLocalOffset) * uvWarpScale + uvWarpGlobalOffset;
        uvs[2 * i] = uv.x;
        uvs[2 * i + 1] = uv.y;
    }
}

void meshRenderRegion::poseFinalPts(float* out, const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    const int32_t n = std::max(0, getNumPts());
    const float* rest = getRestPts();
    const int32_t numLocal = usableCount(useLocalDisplacements, localDisplacements, n);
    const int32_t numPost = usableCount(usePostDisplacements, postDisplacements, n);

    // Resolve each bone's weights once. A bone without weights here adds nothing, and
    // a weight array shorter than the region is read only as far as it goes.
    poseInfluences.clear();
    for (const auto& [boneName, bone] : bonesMap) {
        auto it = normalWeightMap.find(boneName);
        if (it == normalWeightMap.end() || it->second.empty()) {
            continue;
        }
        const int32_t count = std::min<int32_t>(n, static_cast<int32_t>(it->second.size()));
        poseInfluences.push_back(poseInfluence{bone, {}, it->second.data(), count});
    }
    bool planar = true;
    for (poseInfluence& inf : poseInfluences) {
        planar = toPlanar(inf.bone->getWorldDq(), inf.planar) && planar;
    }

    for (int32_t i = 0; i < n; ++i) {
        const glm::vec3 p = displacedRestPt(rest, localDisplacements, numLocal, i);

        glm::vec3 q = p;
        if (useDq && planar) {
            planarDq acc{0.0f, 0.0f, 0.0f, 0.0f};
            for (const poseInfluence& inf : poseInfluences) {
                const float w = i < inf.count ? inf.weights[i] : 0.0f;
                acc.rz += w * inf.planar.rz;
                acc.rw += w * inf.planar.rw;
                acc.dx += w * inf.planar.dx;
                acc.dy += w * inf.planar.dy;
            }
            applyPlanarBlend(acc, p, q);
        } else if (useDq) {
            dualQuat acc;
            for (const poseInfluence& inf : poseInfluences) {
                const float w = i < inf.count ? inf.weights[i] : 0.0f;
                if (w != 0.0f) {
                    acc.accumulate(inf.bone->getWorldDq(), w, w);
                }
            }
            applyBlend(acc, p, q);
        } else {
            // Only the rows that produce x, y and z are blended.
            glm::vec4 row0(0.0f), row1(0.0f), row2(0.0f);
            bool weighted = false;
            for (const poseInfluence& inf : poseInfluences) {
                const float w = i < inf.count ? inf.weights[i] : 0.0f;
                if (w != 0.0f) {
                    const glm::mat4& m = inf.bone->getWorldDeltaMat();
                    row0 += w * glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
                    row1 += w * glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
                    row2 += w * glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]);
                    weighted = true;
                }
            }
            if (weighted) {
                const glm::vec4 ph(p, 1.0f);
                q = glm::vec3(glm::dot(row0, ph), glm::dot(row1, ph), glm::dot(row2, ph));
            }
        }

        writePosedPt(out, i, q, postDisplacements, numPost);
    }

    if (useUvWarp) {
        runUvWarp();
    }
}

void meshRenderRegion::poseFastFinalPts(float* out, bool applyLocal, bool applyPost, bool applyUvWarp)
{
    const int32_t n = std::max(0, getNumPts());
    const float* rest = getRestPts();
    const int32_t numLocal = applyLocal ? usableCount(useLocalDisplacements, localDisplacements, n) : 0;
    const int32_t numPost = applyPost ? usableCount(usePostDisplacements, postDisplacements, n) : 0;
    // Before buildFastWeights has run for this point count no bone weights any point.
    const bool built = fastPointOffsets.size() == static_cast<size_t>(n) + 1;

    bool planar = true;
    fillPlanarDqArray.resize(fillBones.size());
    for (size_t j = 0; j < fillBones.size(); ++j) {
        fillDqArray[j] = fillBones[j]->getWorldDq();
        planar = toPlanar(fillDqArray[j], fillPlanarDqArray[j]) && planar;
    }
    const dualQuat* dqs = fillDqArray.data();
    const planarDq* planarDqs = fillPlanarDqArray.data();
    const fastWeight* weights = fastPointWeights.data();
    const uint32_t* offsets = fastPointOffsets.data();

    for (int32_t i = 0; i < n; ++i) {
        const glm::vec3 p = displacedRestPt(rest, localDisplacements, numLocal, i);

        glm::vec3 q = p;
        if (built && planar) {
            planarDq acc{0.0f, 0.0f, 0.0f, 0.0f};
            for (uint32_t k = offsets[i], end = offsets[i + 1]; k < end; ++k) {
                const planarDq& dq = planarDqs[weights[k].boneIndex];
                const float w = weights[k].weight;
                acc.rz += w * dq.rz;
                acc.rw += w * dq.rw;
                acc.dx += w * dq.dx;
                acc.dy += w * dq.dy;
            }
            applyPlanarBlend(acc, p, q);
        } else if (built) {
            dualQuat acc;
            for (uint32_t k = offsets[i], end = offsets[i + 1]; k < end; ++k) {
                acc.accumulate(dqs[weights[k].boneIndex], weights[k].weight, weights[k].weight);
            }
            applyBlend(acc, p, q);
        }

        q.z = 1.0f; // this path always writes z = 1
        writePosedPt(out, i, q, postDisplacements, numPost);
    }

    if (useUvWarp && applyUvWarp) {
        runUvWarp();
    }
}
