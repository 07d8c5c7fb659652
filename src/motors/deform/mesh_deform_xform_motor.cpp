/*
 * Scales and translates the rest points of a region and hands the result on in one of two ways.
 * Installing takes the rest bounding box, sizes the pose buffer and indexes the triangles; each
 * step then places the origin in that box, computes a target for every point, and either has the
 * triangle index carry the targets through the skinned pose or writes them as local displacements.
 * The transform's six values are bound to curves by name. The key helpers read and write those
 * same curves at a given frame, and a small worker offers the choice of path as a property.
 */
#include "motors/deform/mesh_deform_xform_motor.h"

#include <algorithm>
#include <cmath>

#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"
#include "motors/framework/motor_property_help.h"
#include "platform/ui_bridge.h"

namespace {

const char* const kDeformType = "Deform Type";
const char* const kAutoFitSpriteSwaps = "Auto Fit Sprite Swaps";

class meshDeformXformDataWorker : public meshDeformDataWorker {
public:
    meshDeformXformDataWorker()
        : meshDeformDataWorker("meshDeformXformMotor", "Simple Transform Motor",
                               "Allows you to uniformly scale and translate the mesh region", true)
    {
    }

    std::vector<dataExchangeConstant> getProperties() override
    {
        meshDeformXformMotor* motor = boundAs<meshDeformXformMotor>();
        if (!motor) return {};
        dataExchangeConstant row(4, kDeformType);
        // The type constants serve as option positions, so the motor's type can be used directly
        // as the row's choice.
        row.options[meshDeformXformMotor::normalDeformType] = "Normal";
        row.options[meshDeformXformMotor::fastDeformType] = "Fast";
        row.choice = motor->getDeformType();
        return {row};
    }

    // A value outside the two choices would be saved and shown as neither of them.
    bool setProperty(const dataExchangeConstant& value) override
    {
        meshDeformXformMotor* motor = boundAs<meshDeformXformMotor>();
        // False means nothing was changed, which includes choosing the type already in use.
        if (!motor || value.name != kDeformType || value.choice == motor->getDeformType()) return false;
        if (value.choice != meshDeformXformMotor::normalDeformType && value.choice != meshDeformXformMotor::fastDeformType)
            return false;
        motor->setDeformType(value.choice);
        return true;
    }

    std::vector<std::string> getEditOptions() override { return {kAutoFitSpriteSwaps}; }
    void runEditOption(const std::string& name) override
    {
        if (name == kAutoFitSpriteSwaps) tvk::ui_bridge::showSpriteAutoSizeWindow();
    }
};

const dataExchangeWorkerRegistration<meshDeformXformDataWorker> meshDeformXformDataWorkerRegistration;

// The fraction of the way from lo to hi that v lies at; `otherwise` when lo and hi coincide.
float fractionBetween(float v, float lo, float hi, float otherwise)
{
    return hi != lo ? (v - lo) / (hi - lo) : otherwise;
}

} // namespace

meshDeformXformMotor::meshDeformXformMotor()
{
    setTypeName("meshDeformXformMotor");
    // These names must match the ones createDefaultInterpolators and the key helpers use; runMotor
    // reads only the bound members.
    bindValue("originX", originX);
    bindValue("originY", originY);
    bindValue("scaleX", scaleX);
    bindValue("scaleY", scaleY);
    bindValue("translateX", translateX);
    bindValue("translateY", translateY);

    // Read after setTypeName, so the help texts are filed under this motor's own type.
    const std::string& type = getTypeName();
    const char* const anyScale = "Any value, a value of 1 means it is the same scale as the original.";
    const char* const anyMove = "Any value is possible, a value of 0 means it is at the original location.";
    const char* const fraction = "A value from 0 to 1, 0.5 means it is at the center.";
    addMotorPropertyHelp(type, "originX", "Local X Origin of the transformation", fraction);
    addMotorPropertyHelp(type, "originY", "Local Y Origin of the transformation", fraction);
    addMotorPropertyHelp(type, "scaleX", "How much to scale in X relative to the origin", anyScale);
    addMotorPropertyHelp(type, "scaleY", "How much to scale in Y relative to the origin", anyScale);
    addMotorPropertyHelp(type, "translateX", "How much to translate in X relative to the origin", anyMove);
    addMotorPropertyHelp(type, "translateY", "How much to translate in Y relative to the origin", anyMove);
}

std::pair<glm::vec2, glm::vec2> meshDeformXformMotor::getRestBounds() const
{
    if (!getRegion()) return {glm::vec2(0.0f), glm::vec2(0.0f)};
    return VectorUtil::getMinMaxPts(regionRestPts(*getRegion()));
}

void meshDeformXformMotor::onInstall()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    // A negative point count is raised to 0 first, since converting it to size_t would ask for an
    // enormous buffer.
    posedPts.assign(std::size_t(std::max(0, region->getNumPts())) * 3, 0.0f);
    // The box is taken here and not in runMotor, so the origin keeps its place in the rest shape
    // while the mesh deforms. Rest points that change later need another onInstall.
    const auto [mn, mx] = getRestBounds();
    restMinX = mn.x;
    restMinY = mn.y;
    restMaxX = mx.x;
    restMaxY = mx.y;
    triangles.build(*region);
}

void meshDeformXformMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    const std::size_t n = std::size_t(std::max(0, region->getNumPts()));
    if (targetPts.size() != n) targetPts.resize(n);
    // The origin fraction becomes a rest coordinate: a box from 10 to 30 with originX 0.5 gives ox
    // 20.
    const float ox = restMinX + (restMaxX - restMinX) * originX;
    const float oy = restMinY + (restMaxY - restMinY) * originY;
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 r = region->getRestPtXY(int(i));
        const float dx = r.x - ox;
        const float dy = r.y - oy;
        // Equals origin + scale * distance + translation, written as a change added to the rest
        // point. With ox 20, r.x 30, scaleX 2 and translateX 5, dx is 10 and the result is (20 + 5
        // - 10) + 30 = 45.
        targetPts[i] =
            glm::vec2((scaleX * dx + translateX - dx) + r.x, (scaleY * dy + translateY - dy) + r.y);
    }
    if (deformType == normalDeformType)
        triangles.carryThroughPose(*region, getBonesMap(), targetPts, posedPts);
    else
        runFastPath(*region);
}

void meshDeformXformMotor::runFastPath(meshRenderRegion& region)
{
    region.setUseLocalDisplacements(true);
    std::vector<glm::vec2>& local = region.getLocalDisplacements();
    // Assigns where the poly motor adds, so a displacement already in the array is replaced. A
    // point at rest x 30 with target 45 gets 15. The array must hold an entry for each target.
    for (std::size_t i = 0; i < targetPts.size(); ++i)
        local[i] = targetPts[i] - region.getRestPtXY(int(i));
    useLocalDisplacementsOnly();
}

// Together these values change nothing: with scale 1 and translation 0 every target falls on its
// rest point, wherever the origin is.
void meshDeformXformMotor::createDefaultInterpolators(float time)
{
    setInterpolator("originX", new bezierPathSplineInterpolator(time, 0.5f));
    setInterpolator("originY", new bezierPathSplineInterpolator(time, 0.5f));
    setInterpolator("scaleX", new bezierPathSplineInterpolator(time, 1.0f));
    setInterpolator("scaleY", new bezierPathSplineInterpolator(time, 1.0f));
    setInterpolator("translateX", new bezierPathSplineInterpolator(time, 0.0f));
    setInterpolator("translateY", new bezierPathSplineInterpolator(time, 0.0f));
}

void meshDeformXformMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformXformMotor");
}

void meshDeformXformMotor::dataWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, getValue(), "deform_type", deformType);
}

void meshDeformXformMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    meshDeformMotor::readMotorData(doc, obj);
    deformType = dataExSerialize::readInt(obj, "deform_type");
}

float meshDeformXformMotor::keyedValueAt(const char* curveName, float time) const
{
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(curveName));
    return curve ? curve->valueAtStep(time) : 0.0f;
}

// Only keys an existing key curve; for a missing one it does nothing and creates none.
void meshDeformXformMotor::keyValueAt(const char* curveName, float value, float time)
{
    if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(curveName)))
        curve->setKey(time, value);
}

// The inverse of getOriginAt for the same box: in a box from 10 to 30, x 15 keys 0.25, which reads
// back as 10 + 20 * 0.25 = 15. The translation is not adjusted, so at a scale other than 1 the
// mesh shifts too: at scale 2, moving the origin by 4 moves every target by -4.
void meshDeformXformMotor::keyOriginAt(glm::vec2 pt, glm::vec2 boxMin, glm::vec2 boxMax, float time)
{
    keyValueAt("originX", fractionBetween(pt.x, boxMin.x, boxMax.x, keyedValueAt("originX", time)), time);
    keyValueAt("originY", fractionBetween(pt.y, boxMin.y, boxMax.y, keyedValueAt("originY", time)), time);
}

glm::vec2 meshDeformXformMotor::getOriginAt(glm::vec2 boxMin, glm::vec2 boxMax, float time) const
{
    return boxMin +
           (boxMax - boxMin) * glm::vec2(keyedValueAt("originX", time), keyedValueAt("originY", time));
}

glm::vec2 meshDeformXformMotor::getScaleAt(float time) const
{
    return {keyedValueAt("scaleX", time), keyedValueAt("scaleY", time)};
}

// Keys the factors as given. Zero flattens that axis onto the origin, and a negative factor
// mirrors the mesh about it.
void meshDeformXformMotor::keyScaleAt(glm::vec2 scale, float time)
{
    keyValueAt("scaleX", scale.x, time);
    keyValueAt("scaleY", scale.y, time);
}
