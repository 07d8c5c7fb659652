#include "motors/deform/mesh_sphere_warp_motor.h"

namespace {
// The warp surface is fine enough for regions to follow it smoothly; the editor's overlay
// only needs the shape.
constexpr int warpSubdivisions = 5;
constexpr int displaySubdivisions = 3;
} // namespace

meshSphereWarpMotor::meshSphereWarpMotor()
{
    setTypeName("meshSphereWarpMotor");
}

void meshSphereWarpMotor::applyWarp()
{
    meshWarpMotor::applyWarp();
    setNeedsRebind(false);
}

void meshSphereWarpMotor::buildWarpMesh()
{
    syncMeshTransform();
    getWarpObject().makeIcoSphere(warpSubdivisions);
}

void meshSphereWarpMotor::buildDisplayMesh()
{
    syncMeshTransform();
    getDisplayObject().makeIcoSphere(displaySubdivisions);
}

void meshSphereWarpMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshWarpMotor::dataPrepareWrite(doc);
    setType("meshSphereWarpMotor");
}

namespace meshBoneUtil {

meshSphereWarpMotor* createSphereWarpMotor(const std::string& type)
{
    return type == "meshSphereWarpMotor" ? new meshSphereWarpMotor() : nullptr;
}

} // namespace meshBoneUtil
