#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/deform/mesh_object.h"
#include "motors/deform/region_mesh_bind.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

class meshRenderRegion;
class meshWarpMotorManager;
struct regionFrameCache;

// Gives whole regions an out-of-plane turn: lays them onto a 3D surface, moves and turns the
// surface with nine curves, and projects the regions back to the plane. It works on the fully
// deformed and skinned points its manager cached per frame, and writes the result as post
// displacements measured from the bare skinning.
class meshWarpMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    meshWarpMotor();
    ~meshWarpMotor() override = default;

    // A curve's value by name, and the node's own JSON value.
    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    virtual void resetFrameCounter() { frameCounter = 0; }
    // One warp step of every bound region, from the cached frame frameCounter.
    virtual void applyWarp();
    virtual void buildWarpMesh() { syncMeshTransform(); }
    virtual void buildDisplayMesh() { syncMeshTransform(); }
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // doc: the document being read; obj: the motor's own object. Regions are not resolved
    // here: the ids are kept until the render regions exist.
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    meshWarpMotorManager* getManager() const { return manager; }

    void clearRegions();
    // Unless a region of the same tag id is bound already.
    void addRegion(meshRenderRegion* region);
    void removeRegion(const std::string& regionName);
    bool hasRegion(const std::string& regionName) const;
    const std::vector<int32_t>& getRegionIds() const { return regionIds; }
    const std::vector<meshRenderRegion*>& getRegions() const { return regions; }

    void addAttachmentId(int32_t id);
    bool hasAttachmentId(int32_t id) const;
    void removeAttachmentId(int32_t id);
    const std::vector<int32_t>& getAttachmentIds() const { return attachmentIds; }
    void addBackProjectionId(int32_t id);
    bool hasBackProjectionId(int32_t id) const;
    void removeBackProjectionId(int32_t id);
    const std::vector<int32_t>& getBackProjectionIds() const { return backProjectionIds; }

    // Stored and set at once as the inner transform of both objects.
    void setMeshTranslate(const glm::vec3& v);
    void setMeshRotate(const glm::vec3& v);
    void setMeshScale(const glm::vec3& v);
    const glm::vec3& getMeshTranslate() const { return meshTranslate; }
    const glm::vec3& getMeshRotate() const { return meshRotate; }
    const glm::vec3& getMeshScale() const { return meshScale; }
    void setGlobalWarpScale(const glm::vec3& v) { globalWarpScale = v; }
    const glm::vec3& getGlobalWarpScale() const { return globalWarpScale; }

    meshSceneGraph::meshObject& getWarpObject() { return warpObject; }
    // The shape the warp editor's overlay draws.
    meshSceneGraph::meshObject& getDisplayObject() { return displayObject; }
    void syncMeshTransform();

    // Binds every region anew on the warp object as it stands.
    void bindRegions();
    const std::vector<RegionMeshWarp::RegionMeshBind>& getBinds() const { return binds; }
    bool getNeedsRebind() const { return needsRebind; }
    void setNeedsRebind(bool value) { needsRebind = value; }
    int getFrameCounter() const { return frameCounter; }

private:
    friend class meshWarpMotorManager;

    // The manager's cache of the region and the frame of it that this step reads; null when
    // the manager holds no usable frame of the region.
    const regionFrameCache* cachedFrame(const meshRenderRegion* region, std::size_t& index) const;

    std::string name;
    glm::vec3 curveTranslate{0.0f};
    glm::vec3 curveRotate{0.0f};
    glm::vec3 curveScale{1.0f};
    // x and y are the bind scale of every binding.
    glm::vec3 globalWarpScale{1.0f};
    meshWarpMotorManager* manager = nullptr;
    std::vector<int32_t> regionIds;
    std::vector<int32_t> attachmentIds;
    std::vector<int32_t> backProjectionIds;
    std::vector<meshRenderRegion*> regions;
    meshSceneGraph::meshObject warpObject;
    meshSceneGraph::meshObject displayObject;
    glm::vec3 meshTranslate{0.0f};
    glm::vec3 meshRotate{0.0f};
    glm::vec3 meshScale{1.0f};
    bool needsRebind = false;
    int frameCounter = 0;
    std::vector<RegionMeshWarp::RegionMeshBind> binds;
};
