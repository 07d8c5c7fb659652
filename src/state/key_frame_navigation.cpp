/*
 * Gathers the frames that carry curve keys and steps the current frame between them. The mode
 * picks the motors, their bezier curves give the key times, and the jump searches the resulting
 * list, which is built anew on each call. A caller that passes its own list has to keep it sorted
 * and free of duplicates.
 */
#include "state/key_frame_navigation.h"

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "state/engine_state.h"
#include "state/rig_mode_ids.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tvk::engine_state {

std::vector<int32_t> collectKnotFrames(const std::vector<interpolatorManager*>& motors)
{
    // The set both sorts and merges: keys at 9.6 and 10.4 give the single frame 10.
    std::set<int32_t> frames;
    for (interpolatorManager* motor : motors) {
        if (!motor) continue;
        for (const auto& [name, curve] : motor->interpolators) {
            const auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(curve);
            if (!bezier) continue;
            for (int index : bezier->getKeyPointIndices())
                frames.insert(int32_t(std::lround(bezier->getPoints()[size_t(index)].x)));
        }
    }
    return {frames.begin(), frames.end()};
}

std::vector<int32_t> getKeyFramesForMode(int32_t rigMode)
{
    if (rigMode == rigModes::kBones)
        if (meshBonesMotor* motor = getSelectedBoneMotor()) return collectKnotFrames({motor});
    if (rigMode == rigModes::kRegions)
        if (meshDeformMotor* motor = getSelectedRegionDeformMotor()) return collectKnotFrames({motor});
    // Also reached when the mode's own motor is not selected; the jump then covers all bone and
    // deform motors.
    std::vector<interpolatorManager*> motors;
    if (meshBonesMotorManager* bones = getGlobalBonesMotorManager())
        motors.insert(motors.end(), bones->getMotors().begin(), bones->getMotors().end());
    if (meshDeformMotorManager* deforms = getGlobalDeformMotorManager())
        motors.insert(motors.end(), deforms->getMotors().begin(), deforms->getMotors().end());
    return collectKnotFrames(motors);
}

int32_t jumpKeyFrame(const std::vector<int32_t>& frames, int32_t current, bool forward)
{
    // With frames 0, 10 and 20, current 14 gives 20 forward and 10 back; current 10 gives 20 and
    // 0. The last frame starts no pair and is handled after the loop.
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        if (current == frames[i]) {
            if (forward) return frames[i + 1];
            return i == 0 ? current : frames[i - 1];
        }
        if (frames[i] < current && current < frames[i + 1]) return forward ? frames[i + 1] : frames[i];
    }
    if (frames.size() >= 2 && current == frames.back() && !forward) return frames[frames.size() - 2];
    if (frames.size() == 1) return frames.front();
    return current;
}

int32_t jumpKeyFrame(int32_t current, bool forward, int32_t rigMode)
{
    return jumpKeyFrame(getKeyFramesForMode(rigMode), current, forward);
}

} // namespace tvk::engine_state
