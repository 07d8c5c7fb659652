#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "model/dual_quat.h"

class meshBone;

// One meshed image region of a posed rig: a range of points, UVs and triangle indices
// inside buffers shared by all regions of the rig (owned by the rig's creator), with its
// per-bone weights, displacement fields, UV warp and tints. Its skinning writes the posed
// points into the caller's output buffer.
class meshRenderRegion {
public:
    meshRenderRegion(uint32_t* indices, float* restPts, float* uvs, int32_t startPtIndex, int32_t endPtIndex,
                     int32_t startIndex, int32_t endIndex);
    virtual ~meshRenderRegion() = default;

    int32_t getStartPtIndex() const { return startPtIndex; }
    int32_t getEndPtIndex() const { return endPtIndex; }
    int32_t getStartIndex() const { return startIndex; }
    int32_t getEndIndex() const { return endIndex; }
    int32_t getNumPts() const { return endPtIndex - startPtIndex + 1; }
    int32_t getNumIndices() const { return endIndex - startIndex + 1; }

    uint32_t* getIndices() const { return storeIndices + startIndex; }
    float* getRestPts() const { return storeRestPts + 3 * startPtIndex; }
    float* getUVs() const { return storeUvs + 2 * startPtIndex; }
    uint32_t getIndex(int i) const { return storeIndices[startIndex + i]; }
    glm::vec2 getRestPtXY(int i) const;
    glm::vec2 getGlobalRestPtXY(int i) const;

    std::unordered_map<std::string, std::vector<float>>& getWeights() { return normalWeightMap; }
    void renameWeightBone(const std::string& oldName, const std::string& newName);
    // Prepares the tables of poseFastFinalPts; run again whenever the weights or the bone
    // set change.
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

private:
    // One bone that matters to a point: an index into fillBones and its weight.
    struct fastWeight {
        uint32_t boneIndex;
        float weight;
    };

    // A bone's delta transform reduced to what a turn about z plus a move in the plane
    // uses: real.z, real.w, dual.x, dual.y (the other four components are zero).
    struct planarDq {
        float rz, rw, dx, dy;
    };

    // A bone of poseFinalPts with its weights resolved once per call, not per point.
    struct poseInfluence {
        meshBone* bone;
        planarDq planar;
        const float* weights;
        int32_t count;
    };

    static bool toPlanar(const dualQuat& dq, planarDq& out);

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
    std::vector<glm::vec2> uvWarpRefUvs;
    int32_t uvLevel = 0;
    float opacity = 100.0f;
    float red = 100.0f;
    float green = 100.0f;
    float blue = 100.0f;
    std::unordered_map<std::string, std::vector<float>> normalWeightMap;
    // The fast bone list, in the bones map's order, and per point the run
    // fastPointWeights[fastPointOffsets[i] .. fastPointOffsets[i + 1]) of the bones whose
    // weight exceeds the threshold, ascending by bone index.
    std::vector<meshBone*> fillBones;
    std::vector<uint32_t> fastPointOffsets;
    std::vector<fastWeight> fastPointWeights;
    std::vector<dualQuat> fillDqArray;
    std::vector<planarDq> fillPlanarDqArray;
    std::vector<poseInfluence> poseInfluences;
    std::string mainBoneName;
    meshBone* mainBone = nullptr;
    bool useDq = true;
    std::string name;
    int32_t tagId = -1;
};
