#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "model/dual_quat.h"
#include "model/skinning_kernels.h"

class meshBone;

// One meshed image region of a posed rig: a range of points, UVs and triangle indices
// inside buffers shared by all regions of the rig (owned by the rig's creator), with its
// per-bone weights, displacement fields, UV warp and tints. Its skinning writes the posed
// points into the caller's output buffer.
class meshRenderRegion {
public:
    meshRenderRegion(uint32_t* indices, float* restPts, float* uvs, int32_t startPtIndex, int32_t endPtIndex,
                     int32_t startIndex, int32_t endIndex);
    // The same with the reference uvs of the UV warp read from `refUvs` (2 floats a point,
    // indexed as `uvs`, which must outlive the region and not change) instead of a copy of
    // its own: the characters of one mesh share them.
    meshRenderRegion(uint32_t* indices, float* restPts, float* uvs, const float* refUvs, int32_t startPtIndex,
                     int32_t endPtIndex, int32_t startIndex, int32_t endIndex);
    meshRenderRegion(const meshRenderRegion& other);
    meshRenderRegion& operator=(const meshRenderRegion&) = delete;
    virtual ~meshRenderRegion();

    int32_t getStartPtIndex() const { return startPtIndex; }
    int32_t getEndPtIndex() const { return endPtIndex; }
    int32_t getStartIndex() const { return startIndex; }
    int32_t getEndIndex() const { return endIndex; }
    int32_t getNumPts() const { return endPtIndex - startPtIndex + 1; }
    int32_t getNumIndices() const { return endIndex - startIndex + 1; }

    uint32_t* getIndices() const { return storeIndices + startIndex; }
    float* getRestPts() const { return storeRestPts + 3 * startPtIndex; }
    float* getUVs() const { return storeUvs + 2 * startPtIndex; }
    // Points the region at another uv buffer laid out as the first (a copy of it).
    void setUvStore(float* uvs) { storeUvs = uvs; }
    uint32_t getIndex(int i) const { return storeIndices[startIndex + i]; }
    // Inline: the deform motors read it for every point of every frame.
    glm::vec2 getRestPtXY(int i) const
    {
        const float* p = getRestPts() + 3 * i;
        return glm::vec2(p[0], p[1]);
    }
    glm::vec2 getGlobalRestPtXY(int i) const;

    std::unordered_map<std::string, std::vector<float>>& getWeights();
    void renameWeightBone(const std::string& oldName, const std::string& newName);
    // Prepares the influence table of poseFastFinalPts (the weights above the threshold, of the
    // map's bones); run again whenever the weights or the bone set change.
    void buildFastWeights(const std::unordered_map<std::string, meshBone*>& bonesMap);

    void setMainBoneName(const std::string& boneName) { mainBoneName = boneName; }
    const std::string& getMainBoneName() const { return mainBoneName; }
    void resolveMainBone(meshBone* root);
    meshBone* getMainBone() const { return mainBone; }

    bool getUseDq() const { return useDq; }
    void setUseDq(bool value) { useDq = value; }
    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    int32_t getTagId() const { return tagId; }
    void setTagId(int32_t id) { tagId = id; }
    int32_t getUvLevel() const { return uvLevel; }
    void setUvLevel(int32_t level) { uvLevel = level; }

    void setUseLocalDisplacements(bool value);
    void setUsePostDisplacements(bool value);
    bool getUseLocalDisplacements() const { return useLocalDisplacements; }
    bool getUsePostDisplacements() const { return usePostDisplacements; }
    std::vector<glm::vec2>& getLocalDisplacements() { return localDisplacements; }
    std::vector<glm::vec2>& getPostDisplacements() { return postDisplacements; }
    void clearLocalDisplacements();
    void clearPostDisplacements();

    void setUseUvWarp(bool value);
    bool getUseUvWarp() const { return useUvWarp; }
    void restoreRefUvs();
    void setUvWarpLocalOffset(const glm::vec2& v) { uvWarpLocalOffset = v; }
    glm::vec2 getUvWarpLocalOffset() const { return uvWarpLocalOffset; }
    void setUvWarpGlobalOffset(const glm::vec2& v) { uvWarpGlobalOffset = v; }
    glm::vec2 getUvWarpGlobalOffset() const { return uvWarpGlobalOffset; }
    void setUvWarpScale(const glm::vec2& v) { uvWarpScale = v; }
    glm::vec2 getUvWarpScale() const { return uvWarpScale; }
    void runUvWarp();

    void setOpacity(float v) { opacity = v; }
    float getOpacity() const { return opacity; }
    void setRed(float v) { red = v; }
    float getRed() const { return red; }
    void setGreen(float v) { green = v; }
    float getGreen() const { return green; }
    void setBlue(float v) { blue = v; }
    float getBlue() const { return blue; }

    // Skins every point over all bones of the map (dual quaternions or matrices per
    // useDq); `out` is the caller's buffer advanced to this region's first point.
    void poseFinalPts(float* out, const std::unordered_map<std::string, meshBone*>& bonesMap);
    // Dual-quaternion skinning over the bones above the fast-weight threshold only;
    // writes z = 1.
    void poseFastFinalPts(float* out, bool applyLocal, bool applyPost, bool applyUvWarp);

    // The same two skinnings in steps, for callers that share one region among threads:
    // prepare takes the bones' transforms and the displacements of this frame (the bones map
    // must outlive the pass), poseBlocks skins blocks [first, end) of getNumBlocks() and may
    // run on disjoint ranges at once, finishPose applies the UV warp as the one-call form does.
    void prepareFinalPose(const std::unordered_map<std::string, meshBone*>& bonesMap);
    void prepareFastPose(bool applyLocal, bool applyPost, bool applyUvWarp);
    // The fast pass with the transforms of the bones its table blends given by the caller
    // (fastDqs[k] for getFastBones()[k]), as a flat pose has them.
    void prepareFastPose(bool applyLocal, bool applyPost, bool applyUvWarp, const tvk::skin::planarDq* fastDqs);
    const std::vector<meshBone*>& getFastBones() const;
    // The influence table buildFastWeights made, its local bones those of getFastBones().
    const tvk::skin::influenceTable& getFastInfluences() const;
    int32_t getNumBlocks() const;
    void poseBlocks(float* out, int32_t firstBlock, int32_t endBlock) const;
    void finishPose();

    // Point by point without the vector kernels: what the kernels stand in for when a bone
    // leaves the plane or the region has fewer points than a block, and the reference they
    // are checked against.
    void poseFinalPtsScalar(float* out, const std::unordered_map<std::string, meshBone*>& bonesMap);
    void poseFastFinalPtsScalar(float* out, bool applyLocal, bool applyPost);

private:
    // A bone of poseFinalPts with its weights resolved once per call, not per point.
    struct poseInfluence {
        meshBone* bone;
        const float* weights;
        int32_t count;
    };

    // What poseBlocks runs: the kernel of the prepared skinning, or the point-by-point form.
    enum class passKind { none, fastKernel, fastScalar, dqKernel, matKernel, generalScalar };

    void resolveInfluences(const std::unordered_map<std::string, meshBone*>& bonesMap);
    void chooseFastPass(bool applyLocal, bool applyPost, bool applyUvWarp);
    const float* displacementsFor(bool use, std::vector<glm::vec2>& values, std::vector<glm::vec2>& padded) const;
    glm::vec2 refUv(size_t i) const
    {
        return sharedRefUvs ? glm::vec2(sharedRefUvs[2 * i], sharedRefUvs[2 * i + 1]) : ownRefUvs[i];
    }
    void poseFastScalarPoints(float* out, const float* local, const float* post) const;
    void poseGeneralScalarPoints(float* out, const float* local, const float* post) const;

    int32_t startPtIndex;
    int32_t endPtIndex;
    int32_t startIndex;
    int32_t endIndex;
    uint32_t* storeIndices;
    float* storeRestPts;
    float* storeUvs;
    std::vector<glm::vec2> localDisplacements;
    bool useLocalDisplacements = false;
    std::vector<glm::vec2> postDisplacements;
    bool usePostDisplacements = false;
    bool useUvWarp = false;
    glm::vec2 uvWarpLocalOffset{0.0f, 0.0f};
    glm::vec2 uvWarpGlobalOffset{0.0f, 0.0f};
    glm::vec2 uvWarpScale{1.0f, 1.0f};
    // The reference uvs from the region's first point: its own copy, or shared ones.
    std::vector<glm::vec2> ownRefUvs;
    const float* sharedRefUvs = nullptr;
    int32_t uvLevel = 0;
    float opacity = 100.0f;
    float red = 100.0f;
    float green = 100.0f;
    float blue = 100.0f;
    // What skinning from the region's own weights needs, made on first use: the regions of
    // a runtime character are skinned from its mesh's tables and never need it.
    struct skinState;
    skinState& skin() const;
    passKind pass = passKind::none;
    mutable std::unique_ptr<skinState> skinData;
    std::string mainBoneName;
    meshBone* mainBone = nullptr;
    bool useDq = true;
    std::string name;
    int32_t tagId = -1;
};

struct meshRenderRegion::skinState {
    std::unordered_map<std::string, std::vector<float>> normalWeightMap;
    // The fast bone list, in the bones map's order, and the influence table whose bone
    // indices index it.
    std::vector<meshBone*> fillBones;
    tvk::skin::influenceTable fastInfluences;
    // The bones of fillBones the table uses, in its local order.
    std::vector<meshBone*> fastBones;

    // The prepared pass: this frame's transforms of the bones it blends (the fast
    // table's used bones, or the general path's influences), their weights and the
    // displacements to add (null for none; zero-padded copies when a vector is short).
    bool passPlanar = true;
    bool passUvWarp = false;
    std::vector<poseInfluence> poseInfluences;
    std::vector<const float*> passWeights;
    std::vector<std::vector<float>> paddedWeights;
    std::vector<tvk::skin::planarDq> passDqs;
    std::vector<tvk::skin::planarMat> passMats;
    std::vector<dualQuat> passFullDqs;
    const float* passLocal = nullptr;
    const float* passPost = nullptr;
    std::vector<glm::vec2> paddedLocal;
    std::vector<glm::vec2> paddedPost;
};
