/*
 * Keeps a bare and a full copy of each region's skinned points per frame, runs the warp motors on
 * them and replays the full copy for regions without a motor. Frames have to be cached before
 * motors or replay can use them, and collectUnwarpedRegions has to run once the motors hold their
 * regions. Warped and replayed regions both end in setPostFromBare, so their deformation takes the
 * same form. The manager owns its motors and deletes them on destruction or when a read replaces
 * them.
 */
#include "motors/deform/mesh_warp_motor_manager.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "foundation/json_read_write.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor.h"

// With 5 cached frames, -2 gives 0, 3 gives 3 and 9 gives 4. An empty cache would make the upper
// bound -1, below the lower one, which std::clamp does not allow.
std::size_t regionFrameCache::clampedFrame(int frame) const
{
    return std::size_t(std::clamp<int64_t>(frame, 0, int64_t(frameCount()) - 1));
}

void regionFrameCache::setPostFromBare(meshRenderRegion& region, const float* pts, std::size_t frame) const
{
    // The difference from the bare points already holds the whole deformation, so local
    // displacements are switched off to keep them from being added on top.
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(true);
    std::vector<glm::vec2>& post = region.getPostDisplacements();
    const std::vector<float>& bare = barePts[frame];
    const std::size_t n = std::min(post.size(), bare.size() / 3);
    // Only x and y are stored. A bare point at (10, 4) with a target of (13, 2) gets the
    // displacement (3, -2).
    for (std::size_t i = 0; i < n; ++i)
        post[i] = glm::vec2(pts[3 * i] - bare[3 * i], pts[3 * i + 1] - bare[3 * i + 1]);
}

meshWarpMotorManager::~meshWarpMotorManager()
{
    deleteAllMotors();
}

// Takes ownership, and sets the back pointer through which the motor reaches the frame cache.
void meshWarpMotorManager::addMotor(meshWarpMotor* motor)
{
    motor->manager = this;
    motors.push_back(motor);
}

void meshWarpMotorManager::removeMotor(meshWarpMotor* motor)
{
    motors.erase(std::remove(motors.begin(), motors.end(), motor), motors.end());
}

void meshWarpMotorManager::deleteAllMotors()
{
    for (meshWarpMotor* motor : motors)
        delete motor;
    motors.clear();
}

std::string meshWarpMotorManager::makeUniqueMotorName() const
{
    // Gaps are filled: with mesh_warp_1 and mesh_warp_3 taken, the result is mesh_warp_2.
    for (int n = 1;; ++n) {
        const std::string candidate = "mesh_warp_" + std::to_string(n);
        if (!findMotorByName(candidate)) return candidate;
    }
}

meshWarpMotor* meshWarpMotorManager::findMotorByName(const std::string& motorName) const
{
    for (meshWarpMotor* motor : motors)
        if (motor->getName() == motorName) return motor;
    return nullptr;
}

void meshWarpMotorManager::runStep()
{
    if (!active) return;
    for (meshWarpMotor* motor : motors) {
        // Curves go first, so that the warp uses the values of this step and not those of the one
        // before.
        motor->updateInterpolators();
        motor->applyWarp();
    }
}

void meshWarpMotorManager::resetMotors(float t)
{
    for (meshWarpMotor* motor : motors) {
        motor->resetAllToTime(t);
        motor->resetFrameCounter();
        motor->needsRebind = true;
    }
}

// Compares tag ids, not pointers. The result is a snapshot, to be collected again when a motor's
// regions or the region map change.
void meshWarpMotorManager::collectUnwarpedRegions(const regionsMapType& regions)
{
    std::unordered_set<int32_t> warped;
    for (meshWarpMotor* motor : motors)
        for (meshRenderRegion* region : motor->getRegions())
            warped.insert(region->getTagId());
    unwarpedRegions.clear();
    for (const auto& [regionName, region] : regions)
        if (!warped.count(region->getTagId())) unwarpedRegions.push_back(region);
}

void meshWarpMotorManager::cacheFrame(const regionsMapType& regions, int frame)
{
    for (const auto& [regionName, region] : regions) {
        regionFrameCache& entry = frameCache[regionName];
        const int floats = 3 * std::max(0, region->getNumPts());
        // A region rebuilt at another point count starts anew: its frames would be too short.
        if (entry.floatsPerFrame != floats) entry = regionFrameCache{floats, {}, {}};

        std::size_t index;
        if (frame >= 0 && std::size_t(frame) < entry.frameCount()) {
            index = std::size_t(frame);
        } else {
            // A frame past the end, or a negative one, goes to the next free index whatever its
            // number: with 3 frames cached, frame 7 is stored at index 3.
            entry.barePts.emplace_back(std::size_t(floats), 0.0f);
            entry.fullPts.emplace_back(std::size_t(floats), 0.0f);
            index = entry.frameCount() - 1;
        }
        // Both copies are taken from the same pose, so their difference is the displacement alone.
        // This has to happen before a warp or replay overwrites the region's post displacements.
        region->poseFastFinalPts(entry.fullPts[index].data(), true, true, true);
        region->poseFastFinalPts(entry.barePts[index].data(), false, false, true);
    }
}

void meshWarpMotorManager::applyUnwarpedRegions(int startFrame, int, int frame)
{
    if (!active) return;
    for (meshRenderRegion* region : unwarpedRegions) {
        auto it = frameCache.find(region->getName());
        if (it == frameCache.end() || it->second.frameCount() == 0 ||
            it->second.floatsPerFrame != 3 * std::max(0, region->getNumPts()))
            continue;
        const regionFrameCache& entry = it->second;
        // The cache counts from the start of the range: with startFrame 10, frame 12 reads index
        // 2.
        const std::size_t index = entry.clampedFrame(frame - startFrame);
        entry.setPostFromBare(*region, entry.fullPts[index].data(), index);
    }
}

// ---------------------------------------------------------------------------------------------
// JSON

void meshWarpMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshWarpMotorManager");
    for (meshWarpMotor* motor : motors)
        runPrepareWrite(motor, doc);
}

void meshWarpMotorManager::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value motorsObj(rapidjson::kObjectType);
    for (meshWarpMotor* motor : motors) {
        motor->dataWrite(doc);
        // RapidJSON's AddMember moves the value, so the motor's node value is null afterwards. The
        // name becomes the key, from which reading restores it.
        motorsObj.AddMember(rapidjson::Value(motor->getName(), alloc), motor->getValue(), alloc);
    }
    rapidjson::Value& obj = getValue();
    // AddMember does not replace an existing key, so a second write would otherwise leave two
    // "motors" members.
    obj.RemoveMember("motors");
    obj.AddMember("motors", motorsObj, alloc);
}

void meshWarpMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    if (!obj.IsObject()) return;
    auto motorsIt = obj.FindMember("motors");
    if (motorsIt == obj.MemberEnd()) return;
    if (!motorsIt->value.IsObject()) {
        dataExSerialize::reportDamage(
            "meshWarpMotorManager::dataReadBack() - ERROR! \"motors\" is not an object, motors kept.");
        return;
    }
    // Reached only once a usable "motors" object is found, so the earlier returns keep the present
    // motors. Pointers to the old motors are invalid from here on.
    deleteAllMotors();
    for (const auto& member : motorsIt->value.GetObject()) {
        if (!dataExSerialize::isObjectElement(
                member.value, "meshWarpMotorManager::dataReadBack()",
                "motor " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        meshWarpMotor* motor =
            meshBoneUtil::createSphereWarpMotor(dataExSerialize::readString(member.value, "type"));
        if (!motor) continue;
        motor->readMotorData(doc, member.value);
        motor->setName(std::string(member.name.GetString(), member.name.GetStringLength()));
        addMotor(motor);
    }
}
