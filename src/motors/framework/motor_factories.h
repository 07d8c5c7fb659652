#pragma once

#include <string>

class meshDeformMotor;

namespace meshBoneUtil {

// A new, default-constructed deform motor of the saved type name, owned by the caller; null
// for a name no deform motor is saved under.
meshDeformMotor* createDeformMotor(const std::string& type);

} // namespace meshBoneUtil
