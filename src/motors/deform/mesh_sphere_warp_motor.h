#pragma once

#include "motors/deform/mesh_warp_motor.h"

// The warp motor the program creates: its surface is a unit sphere, placed and sized by the
// mesh transform, onto whose front (or back, for back-projection regions) the regions are laid.
class meshSphereWarpMotor : public meshWarpMotor {
public:
    meshSphereWarpMotor();

    // Binds once per reset, not at every step.
    void applyWarp() override;
    void buildWarpMesh() override;
    void buildDisplayMesh() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
};

namespace meshBoneUtil {
// A new sphere warp motor for "meshSphereWarpMotor", else null.
meshSphereWarpMotor* createSphereWarpMotor(const std::string& type);
} // namespace meshBoneUtil
