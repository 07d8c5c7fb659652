#pragma once

#include <string>

class meshBonesMotor;
class meshDeformMotor;

namespace meshBoneUtil {

// A new, default-constructed bone motor of the saved type name, owned by the caller; null for
// a name no bone motor is saved under (the base name and the scale bounce motor among them).
meshBonesMotor* createBonesMotor(const std::string& type);

// A new, default-constructed deform motor of the saved type name, owned by the caller; null
// for a name no deform motor is saved under.
meshDeformMotor* createDeformMotor(const std::string& type);

} // namespace meshBoneUtil
