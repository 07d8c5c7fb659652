/*
 * Copies the curve values of the selected motors at one frame and keys them at a frame of whatever
 * motors are selected later. Both directions get their motors from keyTargets, so a target number
 * means the same for each. The values wait between the two calls in copiedKeys, which each copy
 * with a known target replaces.
 */
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "platform/assertion.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

namespace tvk::engine_state {

namespace {

// The values copied from one motor. The motor itself is not kept: it may be deleted before
// the paste, so its class is remembered instead.
struct copiedMotorKeys {
    std::type_index motorClass;
    // By interpolator name; the paste leaves a curve whose name is not here as it is.
    std::map<std::string, float> values;
};

// By the motor's id, so that the paste finds the entries in a stable order.
std::map<int32_t, copiedMotorKeys> copiedKeys;

// An unknown target gives an empty list, so the paste returns before it takes an undo snapshot.
std::vector<interpolatorManager*> keyTargets(int32_t target)
{
    std::vector<interpolatorManager*> motors;
    if (target == 0) {
        if (meshBonesMotor* motor = getSelectedBoneMotor()) motors.push_back(motor);
    } else if (target == 1) {
        if (meshDeformMotor* motor = getSelectedRegionDeformMotor()) motors.push_back(motor);
        if (meshOpacityMotor* motor = getSelectedRegionOpacityMotor()) motors.push_back(motor);
    }
    return motors;
}

} // namespace

void clearCopiedKeys()
{
    TVK_ASSERT_MAIN_THREAD();
    copiedKeys.clear();
}

int32_t copyKeysAtFrame(int32_t target, int32_t frame)
{
    TVK_ASSERT_MAIN_THREAD();
    // Tested before the clear: an unknown target keeps the values copied earlier, while a known
    // one with nothing selected empties them.
    if (target != 0 && target != 1) return 0;
    copiedKeys.clear();
    int32_t count = 0;
    for (interpolatorManager* motor : keyTargets(target)) {
        copiedMotorKeys& entry =
            copiedKeys.insert_or_assign(motor->id, copiedMotorKeys{std::type_index(typeid(*motor)), {}})
                .first->second;
        for (const std::string& name : motor->getInterpolatorNames()) {
            basicInterpolator* curve = motor->getInterpolator(name);
            if (!curve) continue;
            entry.values[name] = curve->valueAt(float(frame) * curve->step);
            ++count;
        }
    }
    return count;
}

int32_t pasteKeysAtFrame(int32_t target, int32_t frame)
{
    TVK_ASSERT_MAIN_THREAD();
    const std::vector<interpolatorManager*> motors = keyTargets(target);
    if (motors.empty()) return 0;
    // Must come before the first setKey or setValue, so that the snapshot holds the curves as they
    // were.
    pushUndoState(UNDO_ANIMATION, true, true);

    int32_t count = 0;
    for (interpolatorManager* motor : motors) {
        const std::type_index motorClass(typeid(*motor));
        const copiedMotorKeys* source = nullptr;
        // The map is sorted by motor id, so among copied motors of one class the lowest id is the
        // source.
        for (const auto& entry : copiedKeys) {
            if (entry.second.motorClass == motorClass) {
                source = &entry.second;
                break;
            }
        }
        if (!source) continue;

        for (const std::string& name : motor->getInterpolatorNames()) {
            auto value = source->values.find(name);
            if (value == source->values.end()) continue;
            basicInterpolator* curve = motor->getInterpolator(name);
            if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
                keyed->setKey(float(frame), value->second);
                // setKey and rebuildCurve go together for each spline that gets a key.
                keyed->rebuildCurve();
                ++count;
            } else if (auto* stepped = dynamic_cast<fixedValueInterpolator*>(curve)) {
                // The conversion drops the fraction: a copied 2.9 is set as 2.
                stepped->setValue(frame, int(value->second));
                ++count;
            }
        }
    }
    return count;
}

} // namespace tvk::engine_state
