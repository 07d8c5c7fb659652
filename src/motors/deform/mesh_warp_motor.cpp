/*
 * Lays the cached, skinned points of whole regions onto a mesh surface, moves that surface by the
 * curve values and writes the projected points back as post displacements. Callbacks registered in
 * the constructor put the curve values into fields that applyWarp reads, so the curves have to be
 * updated before each step. A step with needsRebind set first ties each point to a triangle of the
 * unmoved surface; later steps can reuse those ties with the points of their own frame. The points
 * come from the manager's frame cache, so a motor without a manager warps nothing.
 */
#include "motors/deform/mesh_warp_motor.h"

#include <algorithm>

#include "foundation/json_read_write.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/curve_json.h"

namespace {

void addOnce(std::vector<int32_t>& ids, int32_t id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

bool contains(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void removeId(std::vector<int32_t>& ids, int32_t id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

} // namespace

meshWarpMotor::meshWarpMotor()
{
    // The installer creates the nine curves; a project read brings them back.
    const char* axes[3] = {"X", "Y", "Z"};
    // The capture refers to the vector component itself, not to the lambda's parameter, so it
    // stays valid after bind returns and for as long as this motor lives. The curve "TranslateX",
    // for example, writes curveTranslate[0].
    auto bind = [this](const std::string& curveName, float& field) {
        updateCallbacks[curveName] = [&field](basicInterpolator* curve) { field = curve->value; };
    };
    for (int k = 0; k < 3; ++k) {
        bind(std::string("Translate") + axes[k], curveTranslate[k]);
        bind(std::string("Rotate") + axes[k], curveRotate[k]);
        bind(std::string("Scale") + axes[k], curveScale[k]);
    }
}

// Attachment and back-projection marks are kept, so a region added again under the same tag id
// gets its old treatment back.
void meshWarpMotor::clearRegions()
{
    regionIds.clear();
    regions.clear();
}

void meshWarpMotor::addRegion(meshRenderRegion* region)
{
    // The test is on ids, not pointers. After a read the ids are listed without their regions, and
    // adding such a region does nothing until clearRegions has emptied both lists.
    if (!region || contains(regionIds, region->getTagId())) return;
    regions.push_back(region);
    regionIds.push_back(region->getTagId());
}

void meshWarpMotor::removeRegion(const std::string& regionName)
{
    // By id, not position: after a read the ids are there before their regions are.
    for (meshRenderRegion* region : regions)
        if (region->getName() == regionName) removeId(regionIds, region->getTagId());
    // Comes after the loop above, which still needs the pointers to find the tag ids.
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [&](meshRenderRegion* r) { return r->getName() == regionName; }),
                  regions.end());
}

// Searches resolved regions only: an id that came from a project read does not count until its
// region has been added.
bool meshWarpMotor::hasRegion(const std::string& regionName) const
{
    return std::any_of(regions.begin(), regions.end(),
                       [&](meshRenderRegion* r) { return r->getName() == regionName; });
}

void meshWarpMotor::addAttachmentId(int32_t id)
{
    addOnce(attachmentIds, id);
}
bool meshWarpMotor::hasAttachmentId(int32_t id) const
{
    return contains(attachmentIds, id);
}
void meshWarpMotor::removeAttachmentId(int32_t id)
{
    removeId(attachmentIds, id);
}
void meshWarpMotor::addBackProjectionId(int32_t id)
{
    addOnce(backProjectionIds, id);
}
bool meshWarpMotor::hasBackProjectionId(int32_t id) const
{
    return contains(backProjectionIds, id);
}
void meshWarpMotor::removeBackProjectionId(int32_t id)
{
    removeId(backProjectionIds, id);
}

void meshWarpMotor::setMeshTranslate(const glm::vec3& v)
{
    meshTranslate = v;
    syncMeshTransform();
}

void meshWarpMotor::setMeshRotate(const glm::vec3& v)
{
    meshRotate = v;
    syncMeshTransform();
}

void meshWarpMotor::setMeshScale(const glm::vec3& v)
{
    meshScale = v;
    syncMeshTransform();
}

// Gives the overlay's shape and the warp surface the same inner transform. Only settings are
// stored here; vertices move at the next updateWorld or updateLocal.
void meshWarpMotor::syncMeshTransform()
{
    for (meshSceneGraph::meshObject* object : {&warpObject, &displayObject}) {
        object->setLocalTranslate(meshTranslate);
        object->setLocalRotate(meshRotate);
        object->setLocalScale(meshScale);
    }
}

const regionFrameCache* meshWarpMotor::cachedFrame(const meshRenderRegion* region, std::size_t& index) const
{
    if (!manager) return nullptr;
    const auto& cache = manager->getFrameCache();
    // The cache is keyed by region name, while the motor's own lists go by tag id.
    auto it = cache.find(region->getName());
    // A region the bake has not cached (or cached at another point count) is not warped.
    if (it == cache.end() || it->second.frameCount() == 0 ||
        it->second.floatsPerFrame != 3 * std::max(0, region->getNumPts()))
        return nullptr;
    // Written only on success, so callers must test the returned pointer before using index. With
    // 5 cached frames, a counter of 7 gives index 4: the last frame is held.
    index = it->second.clampedFrame(frameCounter);
    return &it->second;
}

void meshWarpMotor::bindRegions()
{
    binds.clear();
    for (meshRenderRegion* region : regions) {
        std::size_t index = 0;
        const regionFrameCache* entry = cachedFrame(region, index);
        if (!entry) continue;
        // The bind sizes its buffer by the region's point count, which cachedFrame has just
        // matched to the frame's length, so setPts below reads exactly one frame.
        RegionMeshWarp::RegionMeshBind bind(region, &warpObject);
        bind.setPts(entry->fullPts[index].data());
        bind.setBindScale(glm::vec2(globalWarpScale));
        // Both before binding: the side of the surface decides which triangles are candidates.
        bind.setSurfaceBound(!hasAttachmentId(region->getTagId()));
        bind.setBackProjection(hasBackProjectionId(region->getTagId()));
        bind.computeBindings();
        binds.push_back(std::move(bind));
    }
}

void meshWarpMotor::applyWarp()
{
    // The flag is not cleared here, so this version alone binds again at every step; an override
    // that wants one bind per reset clears it afterwards.
    if (needsRebind) {
        // The bind pose: the object placed only by the mesh transform.
        warpObject.setTranslate(glm::vec3(0.0f));
        warpObject.setRotate(glm::vec3(0.0f));
        warpObject.setScale(glm::vec3(1.0f));
        // Must come before bindRegions, because binding measures against the transformed vertices.
        // Curve values left from an earlier step would otherwise become part of the rest pose.
        warpObject.updateWorld();
        bindRegions();
    }

    // The scale curves do not resize the surface; they scale the projection about its origin.
    warpObject.setTranslate(curveTranslate);
    warpObject.setRotate(curveRotate);
    warpObject.setScale(glm::vec3(1.0f));
    warpObject.setProjectedScale(curveScale);
    warpObject.updateWorld();

    for (RegionMeshWarp::RegionMeshBind& bind : binds) {
        meshRenderRegion* region = bind.getRegion();
        std::size_t index = 0;
        const regionFrameCache* entry = cachedFrame(region, index);
        if (!entry) continue;
        // Warping works in place, so the buffer is refilled with this frame's points; otherwise
        // each step would warp the previous result again.
        bind.setPts(entry->fullPts[index].data());
        bind.warpPts();
        // The cached full points already contain the local displacements, and leaving them on the
        // region would keep a second copy of that deformation.
        region->clearLocalDisplacements();
        entry->setPostFromBare(*region, bind.getPts().data(), index);
    }
    // Advances even when no region was warped, which keeps the counter in step with the frames
    // being run.
    ++frameCounter;
}

void meshWarpMotor::dataPrepareWrite(rapidjson::Document&)
{
    // Qualified because the motor's own setName hides the node's; this copies the motor's name to
    // the node.
    dataNode::setName(name);
    setType("meshWarpMotor");
}

void meshWarpMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeIntArray(doc, obj, "region_ids",
                                   std::vector<int>(regionIds.begin(), regionIds.end()));
    dataExSerialize::writeIntArray(doc, obj, "attachment_ids",
                                   std::vector<int>(attachmentIds.begin(), attachmentIds.end()));
    dataExSerialize::writeGlmVec3(doc, obj, "global_warp_scale", globalWarpScale);
    dataExSerialize::writeIntArray(doc, obj, "back_projection_ids",
                                   std::vector<int>(backProjectionIds.begin(), backProjectionIds.end()));
    meshBoneUtil::writeDataInterpolators(doc, obj, *this);
    dataExSerialize::writeGlmVec3(doc, obj, "mesh_translate", meshTranslate);
    dataExSerialize::writeGlmVec3(doc, obj, "mesh_rotate", meshRotate);
    dataExSerialize::writeGlmVec3(doc, obj, "mesh_scale", meshScale);
}

// The motor's name is not read here: the manager sets it from the member key. Region pointers are
// left untouched as well.
void meshWarpMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const std::vector<int> ids = dataExSerialize::readIntArray(obj, "region_ids");
    regionIds.assign(ids.begin(), ids.end());
    const std::vector<int> attachments = dataExSerialize::readIntArray(obj, "attachment_ids");
    attachmentIds.assign(attachments.begin(), attachments.end());
    globalWarpScale = dataExSerialize::readGlmVec3(obj, "global_warp_scale");
    const std::vector<int> back = dataExSerialize::readIntArray(obj, "back_projection_ids");
    backProjectionIds.assign(back.begin(), back.end());
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
    meshTranslate = dataExSerialize::readGlmVec3(obj, "mesh_translate");
    meshRotate = dataExSerialize::readGlmVec3(obj, "mesh_rotate");
    meshScale = dataExSerialize::readGlmVec3(obj, "mesh_scale");
    // Both builds come after the mesh transform has been read, since they pass it on to the
    // objects.
    buildDisplayMesh();
    buildWarpMesh();
}
