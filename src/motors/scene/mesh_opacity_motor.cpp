/*
 * Turns four key curves into a region's opacity and tint. A callback per curve stores its value in
 * a field, and apply copies the fields to the linked region, so the curves have to be updated
 * first. The region is saved by its tag id alone, so after reading, the pointer must be linked
 * again before apply has any effect.
 */
#include "motors/scene/mesh_opacity_motor.h"

#include "foundation/json_read_write.h"
#include "model/mesh_render_region.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_json.h"

meshOpacityMotor::meshOpacityMotor()
{
    setTypeName("meshOpacityMotor");
    for (auto [curveName, member] : {std::pair{"opacity", &opacity}, std::pair{"red", &red},
                                     std::pair{"green", &green}, std::pair{"blue", &blue}}) {
        setInterpolator(curveName, new bezierPathSplineInterpolator(0.0f, 100.0f));
        // The callback holds a pointer to this object's own field, so a copied motor's callbacks
        // would still write into the motor it came from.
        updateCallbacks[curveName] = [target = member](basicInterpolator* curve) { *target = curve->value; };
    }
}

meshOpacityMotor::~meshOpacityMotor() = default;

void meshOpacityMotor::apply(meshOpacityMotorManager&)
{
    if (!region) return;
    region->setOpacity(opacity);
    region->setRed(red);
    region->setGreen(green);
    region->setBlue(blue);
}

void meshOpacityMotor::linkToRegion(meshRenderRegion* newRegion)
{
    region = newRegion;
    // A null region unlinks but leaves regionId as it was, so the saved link survives.
    if (region) regionId = region->getTagId();
}

void meshOpacityMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshOpacityMotor");
}

void meshOpacityMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeInt(doc, obj, "region_id", regionId);
    meshBoneUtil::writeDataInterpolators(doc, obj, *this);
}

void meshOpacityMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    regionId = dataExSerialize::readInt(obj, "region_id");
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
}
