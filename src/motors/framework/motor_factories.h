#pragma once

#include <string>

class meshBonesMotor;
class meshDeformMotor;
class meshSphereWarpMotor;
class meshUVSwapMotor;

namespace meshBoneUtil {

// A new, default-constructed bone motor of the saved type name, owned by the caller; null for
// a name no bone motor is saved under (the base name and the scale bounce motor among them).
meshBonesMotor* createBonesMotor(const std::string& type);

// A new, default-constructed deform motor of the saved type name, owned by the caller; null
// for a name no deform motor is saved under.
meshDeformMotor* createDeformMotor(const std::string& type);

// A new sphere warp motor for "meshSphereWarpMotor", else null.
meshSphereWarpMotor* createSphereWarpMotor(const std::string& type);

// A new UV swap motor for "meshUVSwapMotor", else null.
meshUVSwapMotor* createUVSwapMotor(const std::string& type);

} // namespace meshBoneUtil
