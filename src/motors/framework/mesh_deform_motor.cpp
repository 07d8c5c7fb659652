/*
 * Ties a deform motor to its render region and to its JSON form. Binding sets the region's
 * displacement flags and records its name and tag id; a step then advances the curves and runs the
 * motor. JSON keeps the region as id and name only, so a motor read back needs setRegion() or
 * installOnRegion() before anything here that poses the region.
 */
#include "motors/framework/mesh_deform_motor.h"

#include <algorithm>

#include "foundation/json_read_write.h"
#include "model/mesh_render_region.h"
#include "motors/framework/curve_json.h"
#include "motors/framework/mesh_deform_motor_manager.h"

void meshDeformMotor::installOnRegion(meshRenderRegion* newRegion, bonesMapType* bones)
{
    // The bones are stored last, so an onInstall() override sees the new region but still the
    // earlier bones map.
    setRegion(newRegion);
    onInstall();
    bonesMap = bones;
}

void meshDeformMotor::setRegion(meshRenderRegion* newRegion)
{
    region = newRegion;
    if (!region) {
        regionId = -1;
        return;
    }
    useLocalDisplacementsOnly();
    regionName = region->getName();
    regionId = region->getTagId();
}

void meshDeformMotor::updateAndRun()
{
    // The curves go first, so that runMotor() reads this step's values.
    updateInterpolators();
    runMotor();
}

void meshDeformMotor::addForceFieldId(int32_t fieldId)
{
    if (!hasForceFieldId(fieldId)) forceFieldIds.push_back(fieldId);
}

bool meshDeformMotor::hasForceFieldId(int32_t fieldId) const
{
    return std::find(forceFieldIds.begin(), forceFieldIds.end(), fieldId) != forceFieldIds.end();
}

void meshDeformMotor::removeForceFieldId(int32_t fieldId)
{
    // Takes out each occurrence: addForceFieldId() refuses duplicates, but a list read from JSON
    // is taken as it stands.
    forceFieldIds.erase(std::remove(forceFieldIds.begin(), forceFieldIds.end(), fieldId),
                        forceFieldIds.end());
}

float meshDeformMotor::stepTime() const
{
    return manager ? manager->getTimeStep() : 1.0f / 24.0f;
}

void meshDeformMotor::useLocalDisplacementsOnly()
{
    region->setUseLocalDisplacements(true);
    region->setUsePostDisplacements(false);
}

void meshDeformMotor::poseWithoutDisplacements(std::vector<float>& out)
{
    region->setUseLocalDisplacements(false);
    region->setUsePostDisplacements(false);
    skinRegion(*region, out, bonesMap);
}

void skinRegion(meshRenderRegion& region, std::vector<float>& out, const meshDeformMotor::bonesMapType* bones)
{
    static const meshDeformMotor::bonesMapType noBones;
    // A negative count is clamped before the cast, which would turn it into a huge size; 10 points
    // give 30 floats.
    out.resize(std::size_t(std::max(0, region.getNumPts())) * 3);
    region.poseFinalPts(out.data(), bones ? *bones : noBones);
}

void meshDeformMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshDeformMotor");
}

void meshDeformMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeInt(doc, obj, "region_id", regionId);
    dataExSerialize::writeString(doc, obj, "region_name", regionName);
    dataExSerialize::writeIntArray(doc, obj, "force_field_ids",
                                   std::vector<int>(forceFieldIds.begin(), forceFieldIds.end()));
    meshBoneUtil::writeDataInterpolators(doc, obj, *this);
}

void meshDeformMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    const std::vector<int> ids = dataExSerialize::readIntArray(obj, "force_field_ids");
    forceFieldIds.assign(ids.begin(), ids.end());
    regionId = dataExSerialize::readInt(obj, "region_id");
    regionName = dataExSerialize::readString(obj, "region_name");
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
}
