#pragma once

// The posed character without its drawing: the rig's shared mesh arrays and posed rigs, the
// four per-frame caches, posing by cache playback or by stepping the clip's managers, vertex
// colours, onion-skin frames, the drawn index list (layer order and skin swaps) and the queries
// editors and exporters ask between frames. The canvas's render entity adds the GL half on top
// (render/render_pose_mesh_entity.h); the engine state and exporters see this half only.
//
// Mirrors (the tool modules' copies of the canvas's character) share one arrays block with the
// entity they copy, owned jointly: replacing the canvas's entity never frees what a mirror still
// poses into or draws from. Main thread only; the caches may be filled by a bake meanwhile.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

class SkinSwapCollection;
class forceFieldMotorManager;
class meshBoneCacheManager;
class meshBoneRenderManager;
class meshBonesMotorManager;
class meshDeformMotorManager;
class meshDisplacementCacheManager;
class meshLayerMotor;
class meshLayerMotorManager;
class meshOpacityCacheManager;
class meshOpacityMotorManager;
class meshRenderBoneComposition;
class meshRenderRegion;
class meshUVMotorManager;
class meshUVWarpCacheManager;
class meshWarpMotorManager;
namespace dataFlow {
class Object;
}

// A triangle under a point, with the point's barycentric weights of its three corners.
struct triangleHit {
    // Position of the triangle's first index in the index array / 3; -1 when nothing was hit.
    int triangle = -1;
    float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
};

class posedCharacterMesh {
public:
    posedCharacterMesh();
    virtual ~posedCharacterMesh();
    posedCharacterMesh(const posedCharacterMesh&) = delete;
    posedCharacterMesh& operator=(const posedCharacterMesh&) = delete;

    // Builds the posed rigs of the render manager's rigs (flipV != 0 stores every v as 1 - v),
    // takes its arrays and resets the rigs to rest. The posed-point and colour arrays (colours
    // all white) are made unless posedBuffersShared is set and they already fit the points.
    void initFromRenderManager(meshBoneRenderManager* renderManager, bool posedBuffersShared, int flipV);
    // Shares the other's arrays block (arrays, rigs, caches, onion skins) and copies its
    // managers, switches, colours and render time.
    void copyMeshFrom(const posedCharacterMesh& other);

    // One frame's posing (see the file comment): cache playback at renderTime with its onion
    // skins, or one live step of the managers; then skinning and, when asked, colours.
    void updatePose();
    // The four caches applied to composition 0 at t (bones and displacements interpolated,
    // UV warps and opacities from the earlier frame).
    void applyCachesAtTime(float t);
    // Every composition's bones updated, then every region skinned into points (3 floats a
    // point, at 3 × the region's first point index).
    void skinInto(float* points);
    // Premultiplied colours of composition 0's regions from their opacity and tint.
    void computeColors();

    void setOwnsMotorManagers(bool value) { ownsMotorManagers = value; }
    void setCachePlayback(bool value) { cachePlayback = value; }
    bool getCachePlayback() const { return cachePlayback; }
    void setRenderTime(float t) { renderTime = t; }
    float getRenderTime() const { return renderTime; }
    void setRenderTimeAndApplyCaches(float t);
    void setUpdateParents(bool value) { updateParents = value; }
    // Switching on rebuilds the fast weight tables of composition 0's regions.
    void setFastSkinning(bool value);
    void setBorrowedBuffers(bool value) { borrowedBuffers = value; }
    void setRefreshColors(bool value) { refreshColors = value; }
    void setParticlesEnabled(bool value) { particlesEnabled = value; }
    bool getParticlesEnabled() const { return particlesEnabled; }

    void setBonesMotorManager(meshBonesMotorManager* manager) { bonesManager = manager; }
    meshBonesMotorManager* getBonesMotorManager() const { return bonesManager; }
    void setDeformMotorManager(meshDeformMotorManager* manager) { deformManager = manager; }
    meshDeformMotorManager* getDeformMotorManager() const { return deformManager; }
    void setUVMotorManager(meshUVMotorManager* manager) { uvManager = manager; }
    meshUVMotorManager* getUVMotorManager() const { return uvManager; }
    void setWarpMotorManager(meshWarpMotorManager* manager) { warpManager = manager; }
    meshWarpMotorManager* getWarpMotorManager() const { return warpManager; }
    void setOpacityMotorManager(meshOpacityMotorManager* manager) { opacityManager = manager; }
    meshOpacityMotorManager* getOpacityMotorManager() const { return opacityManager; }
    void setForceFieldMotorManager(forceFieldMotorManager* manager) { forceFieldManager = manager; }
    forceFieldMotorManager* getForceFieldMotorManager() const { return forceFieldManager; }
    void setLayerMotorManager(meshLayerMotorManager* manager) { layerManager = manager; }
    meshLayerMotorManager* getLayerMotorManager() const { return layerManager; }
    void setSkinSwapCollection(SkinSwapCollection* collection) { skinSwaps = collection; }
    SkinSwapCollection* getSkinSwapCollection() const { return skinSwaps; }

    // The caches the bake fills.
    meshBoneCacheManager* getBoneCacheManager() const;
    meshDisplacementCacheManager* getDisplacementCacheManager() const;
    meshUVWarpCacheManager* getUVWarpCacheManager() const;
    meshOpacityCacheManager* getOpacityCacheManager() const;

    // Callers run refreshLayerState afterwards.
    void setParticleObjects(const std::vector<std::shared_ptr<dataFlow::Object>>& objects);
    const std::vector<std::shared_ptr<dataFlow::Object>>& getParticleObjects() const { return particleObjects; }
    // Drawing region by region is needed with particles attached, or when a region's UV warp
    // is on and some baked frame draws a region from the second texture.
    void refreshLayerState();
    bool getDrawsPerRegion() const { return drawPerRegion; }

    // Onion skins: prevCount earlier frames (offsets -step, -2·step, ...), then nextCount later
    // ones (+step, ...), each with its own point and colour arrays.
    void setGhostFrames(int prevCount, int nextCount, int step);
    void clearGhostFrames();
    const std::vector<float>& getGhostOffsets() const;
    // Onion skin k's arrays: the k-th offset whose frame lies in the bone cache's range.
    const std::vector<float>& getGhostPoints(int k) const;
    const std::vector<float>& getGhostColors(int k) const;
    void setGhostPrevColor(float r, float g, float b) { ghostPrevColor = glm::vec3(r, g, b); }
    void setGhostNextColor(float r, float g, float b) { ghostNextColor = glm::vec3(r, g, b); }
    glm::vec3 getGhostPrevColor() const { return ghostPrevColor; }
    glm::vec3 getGhostNextColor() const { return ghostNextColor; }
    // Whether renderTime + offset lies within the bone cache's frames, both ends included.
    bool isGhostTimeInRange(float offset) const;

    // Per-region colour multiplier, keyed by the region's tag id.
    void setRegionColor(meshRenderRegion* region, float r, float g, float b, float a);
    void setAllColors(float r, float g, float b, float a);

    std::vector<meshRenderBoneComposition*>& getRenderCompositions() const;
    int getPointCount() const;
    int getIndexCount() const;
    uint32_t* getIndices() const;
    // The index array with its joint ownership, for holders that must outlive this entity.
    std::shared_ptr<uint32_t[]> getSharedIndices() const;
    float* getPoints() const;
    float* getUVs() const;
    float* getPosedPoints() const;
    float* getColors() const;

    // The active layer-order switch at renderTime truncated to a whole frame, or null.
    meshLayerMotor* getActiveLayerMotor() const;
    // The ids of a layer order with repeats left out, so that no region is drawn twice.
    static std::vector<int> uniqueLayerIds(const std::vector<int>& order);
    // The index list the draws use: the active layer order and skin swap applied.
    const std::vector<uint32_t>& buildVisibleIndices();
    int getVisibleIndexCount() const { return visibleIndexCount; }

    // Queries. The picks scan composition 0's regions from the last to the first, triangle by
    // triangle over the posed x, y.
    meshRenderRegion* pickRegion(const glm::vec2& point) const;
    triangleHit pickTriangle(const glm::vec2& point) const;
    // w0·P0 + w1·P1 + w2·P2 of the hit triangle's posed corners; the hit must name a triangle.
    glm::vec2 pointFromTriangleHit(const triangleHit& hit) const;
    meshRenderRegion* findRegionByName(const std::string& name) const;
    // Min and max corners of the posed x, y; both (0, 0) without points.
    std::pair<glm::vec2, glm::vec2> getPointsBounds() const;
    // The mean rest point; the origin without points.
    glm::vec3 getRestCenter() const;
    // The posed points of every whole frame first … last from the caches; the entity is posed
    // at its render time again afterwards.
    std::vector<std::vector<float>> getGhostFramePoints(int first, int last);
    // True without compositions or when no region of composition 0 has a weight above 0.0001.
    bool isUnweighted() const;
    std::vector<float> copyUVs() const;
    // The posed mesh as Wavefront OBJ text: header, "v" and "vt" lines per point, "f" lines
    // per triangle (1-based, each corner naming its point and its texture coordinate: "f 1/1 2/2 3/3").
    std::string makeOBJText() const;
    // Writes makeOBJText beside path and renames it over; false, leaving any old file, when
    // it cannot be written.
    bool saveOBJ(const std::string& path) const;

protected:
    struct meshArrays;

    std::shared_ptr<meshArrays> arrays;
    std::unordered_map<int, glm::vec4> regionColorScale;
    bool updateParents = true;
    meshBonesMotorManager* bonesManager = nullptr;
    meshDeformMotorManager* deformManager = nullptr;
    meshUVMotorManager* uvManager = nullptr;
    meshWarpMotorManager* warpManager = nullptr;
    meshOpacityMotorManager* opacityManager = nullptr;
    forceFieldMotorManager* forceFieldManager = nullptr;
    meshLayerMotorManager* layerManager = nullptr;
    SkinSwapCollection* skinSwaps = nullptr;
    std::vector<std::shared_ptr<dataFlow::Object>> particleObjects;
    bool particlesEnabled = true;
    bool cachePlayback = false;
    float renderTime = 0.0f;
    bool ownsMotorManagers = false;
    bool borrowedBuffers = false;
    bool drawPerRegion = false;
    bool fastSkinning = false;
    bool refreshColors = true;
    glm::vec3 ghostPrevColor{1.0f, 0.0f, 0.0f};
    glm::vec3 ghostNextColor{0.0f, 1.0f, 1.0f};
    int visibleIndexCount = 0;

private:
    meshRenderBoneComposition* firstComposition() const;
    void appendRegionIndices(const meshRenderRegion& region, int& count);
    template <typename Visit> void scanTriangles(const glm::vec2& point, Visit&& visit) const;
};
