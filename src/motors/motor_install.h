#pragma once

// Installing motors by exchange type name, with their default curves keyed at one frame, and
// the install conditions that settle what becomes of the bone motors already holding some of
// the bones. Installed motors belong to the manager. Main thread; the callers hold the
// canvas's draw lock.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class forceFieldMotorManager;
class meshBone;
class meshBonesMotor;
class meshBonesMotorManager;
class meshDeformMotorManager;
class meshRenderRegion;
class meshWarpMotorManager;

namespace meshBoneUtil {

// Creates the motor of the exchange type name on the bones (taken in the given order), keys
// every curve of the type once at keyTime with its default and adds it to the manager; the two
// FK types add one motor per bone. False, with the reason in message and nothing changed, when
// the type does not take that many bones or no bone motor has that name.
bool installBoneMotor(float keyTime, meshBonesMotorManager* manager, const std::string& type,
                      const std::vector<meshBone*>& bones, std::string& message);

// Creates the deform motor of the exchange type name on the region, with its default curves (a
// lattice of 8 rows for the grid motor) keyed at keyTime, and adds it to the manager. A region
// carries one deform motor: the one it had is taken out and deleted. False, with nothing
// changed, for a name no deform motor has or a null region.
bool installDeformMotor(float keyTime, meshDeformMotorManager* manager, meshRenderRegion* region,
                        std::unordered_map<std::string, meshBone*>* bones, const std::string& type);

// Adds a sphere warp motor, whatever the name, with its nine transform curves keyed at keyTime
// and its meshes built; the name is what the install line reports.
bool installWarpMotor(float keyTime, meshWarpMotorManager* manager, const std::string& type);

// Adds a force field of the type, its ten curves keyed at keyTime, named "force_motor_N" and
// numbered by the manager. False, with nothing changed, for a name no force field has.
bool installForceFieldMotor(float keyTime, forceFieldMotorManager* manager, const std::string& type);

// The manager's motors holding any of the bones, each with its install condition against the
// bones (meshBonesMotor::getInstallCondition).
std::vector<std::pair<int, meshBonesMotor*>> getInstallConditions(meshBonesMotorManager* manager,
                                                                  const std::vector<meshBone*>& bones);

// Installs the motor on the selection put into hierarchy order, then removes the motors it
// replaces, shrinks those it shares an end with and splits the others into FK motors on their
// remaining bones. A selection that is not one parent-to-child chain, or a bone count the type
// refuses, changes nothing and gives false with the reason in message.
bool installMotorWithConditions(float keyTime, meshBonesMotorManager* manager, const std::vector<meshBone*>& bones,
                                const std::string& type, std::string& message);

// Replaces every motor left with fewer bones than it needs by FK motors on its bones.
void fixInvalidBoneMotors(float keyTime, meshBonesMotorManager* manager);

} // namespace meshBoneUtil
