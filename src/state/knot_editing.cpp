/*
 * Edits the curve keys of the live clip's motors from knot records, which name a motor and a curve
 * instead of pointing at them. Both retime functions group the records by curve, work out the room
 * the keys have, test the new key times, and only then push an undo state and write. Points are
 * found by their old times, so records have to match the curves as they stand before the edit.
 * Pasting resolves names the same way, and the remaining functions list or remove keys, repair
 * bone motors and select a motor's item.
 */
#include "state/knot_editing.h"

#include "model/mesh_render_bone_composition.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "platform/report.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "state/rig_mode_ids.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace tvk::engine_state {

namespace {

// The records of one curve, in selection order.
struct knotGroup {
    bezierPathSplineInterpolator* curve = nullptr;
    std::vector<knotRecord> records;
    // Bounds its keys must stay strictly within.
    float lower = FLT_MIN, upper = FLT_MAX;
};

// Groups keep the order in which their curves first occur. Records without a usable bezier curve
// share one group with a null curve, which later steps skip. Each group is created for a record,
// so front() and back() are valid on it.
std::vector<knotGroup> groupByCurve(const std::vector<namedMotor>& motors, const std::vector<knotRecord>& records)
{
    std::vector<knotGroup> groups;
    for (const knotRecord& record : records) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(findCurveOfKnot(motors, record));
        auto found = std::find_if(groups.begin(), groups.end(), [&](const knotGroup& g) { return g.curve == curve; });
        if (found == groups.end()) found = groups.insert(groups.end(), knotGroup{curve, {}});
        found->records.push_back(record);
    }
    return groups;
}

// The nearest keys of the curve strictly outside the selection's span.
void setNeighbourBounds(std::vector<knotGroup>& groups)
{
    // One span covers the whole selection, read from the first and last record of each group, so a
    // curve's records need to be in time order. With a span of 10 to 20 and a curve keyed at 5,
    // 10, 20 and 30, the bounds become 5 and 30.
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const knotGroup& group : groups) {
        lo = std::min(lo, group.records.front().time);
        hi = std::max(hi, group.records.back().time);
    }
    for (knotGroup& group : groups) {
        if (!group.curve) continue;
        // Lets the first key found before the span replace the default even at time 0 or below;
        // later ones count only if they lie closer to the span.
        bool below = false;
        for (int index : group.curve->getKeyPointIndices()) {
            const float t = group.curve->getPoints()[size_t(index)].x;
            if (t < lo && (!below || t > group.lower)) {
                group.lower = t;
                below = true;
            }
            if (t > hi) group.upper = std::min(group.upper, t);
        }
    }
}

// The point of the record at its old time: its key's, moved by its offset for a handle.
int pointIndexOf(const bezierPathSplineInterpolator& curve, const knotRecord& record)
{
    // A handle is found through its key: a key at index 3 with offset -1 gives point 2. A missing
    // key or an index outside the points gives -1, which callers must test.
    const int key = curve.findKeyPointAtTime(record.isKey ? record.time : record.keyTime);
    if (key < 0) return -1;
    const int index = key + (record.isKey ? 0 : record.keyOffset);
    return index >= 0 && index < int(curve.getPoints().size()) ? index : -1;
}

void refuse(const knotGroup& group, float offending)
{
    const auto [start, end] = getGlobalTimeRange();
    // Used only for the message. The limits start as the global range and give way to the times of
    // the points directly beside the first and last selected key, where there are such points.
    float a = float(start), b = float(end);
    if (group.curve) {
        const auto firstKey = std::find_if(group.records.begin(), group.records.end(), [](auto& r) { return r.isKey; });
        const auto lastKey = std::find_if(group.records.rbegin(), group.records.rend(), [](auto& r) { return r.isKey; });
        const std::vector<glm::vec2>& points = group.curve->getPoints();
        if (firstKey != group.records.end())
            if (const int i = pointIndexOf(*group.curve, *firstKey); i > 0) a = points[size_t(i - 1)].x;
        if (lastKey != group.records.rend())
            if (const int i = pointIndexOf(*group.curve, *lastKey); i >= 0 && i + 1 < int(points.size()))
                b = points[size_t(i + 1)].x;
    }
    tvk::report() << "engine_state::retimeGlobalKnots() - Exceeded the global time boundaries. Min is: "
                  << a << " and Max is: " << b << " while the current value is: " << offending;
}

bool insideBounds(const knotGroup& group, float t)
{
    // Strict on both sides, so a key cannot land on a neighbouring one: with bounds 5 and 30, 29
    // passes and 30 does not.
    return t > group.lower && t < group.upper;
}

// Writes each record's new time into its own point, found at its old time (for a selection of
// consecutive points, the consecutive points from the first record on).
void writeTimes(knotGroup& group, const std::vector<float>& times)
{
    if (!group.curve) return;
    // All indices are looked up before the first write, since the lookup goes by old times. With
    // keys 10 and 20 moved by 10, writing the first one early would put two points at 20 and make
    // the second lookup ambiguous.
    std::vector<int> indices;
    for (const knotRecord& record : group.records)
        indices.push_back(pointIndexOf(*group.curve, record));
    std::vector<glm::vec2>& points = group.curve->getPoints();
    for (size_t j = 0; j < times.size() && j < indices.size(); ++j)
        if (indices[j] >= 0) points[size_t(indices[j])].x = times[j];
}

void finishCurves(const std::vector<knotGroup>& groups)
{
    for (const knotGroup& group : groups)
        if (group.curve && group.curve->getPoints().size() >= 4) group.curve->fixHandleTimes();
}

} // namespace

// The order matters to findCurveOfKnot, which stops at the first motor with a matching name. The
// entries are plain pointers, usable only while the managers keep those motors.
std::vector<namedMotor> getLiveKnotMotors()
{
    std::vector<namedMotor> motors;
    if (meshBonesMotorManager* bones = getGlobalBonesMotorManager())
        for (meshBonesMotor* motor : bones->getMotors())
            motors.push_back({motor->getName(), motor});
    if (meshDeformMotorManager* deforms = getGlobalDeformMotorManager())
        for (meshDeformMotor* motor : deforms->getMotors())
            motors.push_back({motor->getName(), motor});
    if (meshOpacityMotorManager* opacities = getGlobalOpacityMotorManager())
        for (meshOpacityMotor* motor : opacities->getMotors())
            motors.push_back({motor->getName(), motor});
    if (const auto controllers = getControllerMotorManager())
        for (meshControllerMotor* motor : controllers->getMotors())
            motors.push_back({motor->getName(), motor});
    return motors;
}

basicInterpolator* findCurveOfKnot(const std::vector<namedMotor>& motors, const knotRecord& record)
{
    for (const namedMotor& named : motors)
        if (named.motor && named.name == record.motorName) return named.motor->getInterpolator(record.curveName);
    return nullptr;
}

// Shifts the records all or nothing: every group is tested before anything is written, so a
// refusal leaves the curves and the undo history alone. Handles shift along untested. With keys at
// 10 and 20 between neighbours at 5 and 30, a shift of 9 gives 19 and 29 and passes, while 10
// brings the second key to 30 and is refused.
bool retimeGlobalKnots(int32_t frames, const std::vector<namedMotor>& motors, const std::vector<knotRecord>& records)
{
    if (records.empty()) return false;
    std::vector<knotGroup> groups = groupByCurve(motors, records);
    setNeighbourBounds(groups);
    for (const knotGroup& group : groups) {
        if (!group.curve) continue;
        for (const knotRecord& record : group.records)
            if (record.isKey && !insideBounds(group, record.time + float(frames))) {
                refuse(group, record.time + float(frames));
                return false;
            }
    }
    pushUndoState(UNDO_ANIMATION, true, true);
    for (knotGroup& group : groups) {
        if (!group.curve) continue;
        std::vector<float> times;
        for (const knotRecord& record : group.records)
            times.push_back(record.time + float(frames));
        const auto firstKey = std::find_if(group.records.begin(), group.records.end(), [](auto& r) { return r.isKey; });
        const auto lastKey = std::find_if(group.records.rbegin(), group.records.rend(), [](auto& r) { return r.isKey; });
        // Taken before writeTimes, because afterwards the keys are no longer at their old times.
        // The indices stay usable, since writeTimes changes times without adding or removing
        // points.
        const int first = firstKey != group.records.end() ? pointIndexOf(*group.curve, *firstKey) : -1;
        const int last = lastKey != group.records.rend() ? pointIndexOf(*group.curve, *lastKey) : -1;
        writeTimes(group, times);
        // The moved block joins its unmoved neighbours with straight segments.
        if (first >= 0) group.curve->makeSegmentLinear(first, true);
        if (last >= 0) group.curve->makeSegmentLinear(last, false);
    }
    finishCurves(groups);
    return true;
}

bool retimeGlobalKnots(const std::vector<namedMotor>& motors, const std::vector<knotRecord>& records, bool scaleFromEnd,
                       float scale)
{
    if (records.empty()) return false;
    // A factor of 0 would fold all times onto the fixed end and a negative one would mirror them;
    // the lower limit rules out both.
    scale = std::clamp(scale, 0.1f, 100.0f);
    std::vector<knotGroup> groups = groupByCurve(motors, records);
    // A group starts and ends on its keys.
    for (knotGroup& group : groups) {
        // The bounds and the span below read the first and last record, so a handle there would
        // make the span start or end off a key.
        const auto firstKey = std::find_if(group.records.begin(), group.records.end(), [](auto& r) { return r.isKey; });
        const auto lastKey = std::find_if(group.records.rbegin(), group.records.rend(), [](auto& r) { return r.isKey; });
        if (firstKey != group.records.end()) group.records.front() = *firstKey;
        if (lastKey != group.records.rend()) group.records.back() = *lastKey;
    }
    setNeighbourBounds(groups);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const knotGroup& group : groups) {
        lo = std::min(lo, group.records.front().time);
        hi = std::max(hi, group.records.back().time);
    }

    // New times are collected and tested for all groups first, so a key out of bounds ends the
    // call before the undo state and the first write.
    std::vector<std::vector<float>> newTimes;
    for (const knotGroup& group : groups) {
        std::vector<float> times;
        const size_t n = group.records.size();
        for (size_t j = 0; j < n; ++j) {
            const knotRecord& record = group.records[j];
            // The record at the fixed end keeps its time, the last one for scaleFromEnd and
            // otherwise the first; in a group of one or three records each goes through the
            // formula.
            const bool moves = n == 1 || n == 3 || (scaleFromEnd ? j + 1 < n : j > 0);
            float t = record.time;
            // All curves share the same pivot, hi or lo. Times 10, 20 and 30 at scale 0.5 become
            // 10, 15 and 20 from the start, and 20, 25 and 30 from the end.
            if (moves) t = scaleFromEnd ? hi - (hi - record.time) * scale : lo + (record.time - lo) * scale;
            if (moves && record.isKey) {
                t = std::round(t);
                if (group.curve && !insideBounds(group, t)) {
                    refuse(group, t);
                    return false;
                }
            }
            times.push_back(t);
        }
        newTimes.push_back(times);
    }
    pushUndoState(UNDO_ANIMATION, true, true);

    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<float>& times = newTimes[g];
        const std::vector<knotRecord>& recs = groups[g].records;
        std::vector<size_t> keys;
        for (size_t j = 0; j < recs.size(); ++j)
            if (recs[j].isKey) keys.push_back(j);
        // Keys stay at least a frame apart.
        if (scaleFromEnd) {
            // Goes from the second-last key down to the first. With fewer than two keys k starts
            // at 0 and the body does not run, which avoids the unsigned wrap of size() - 1.
            for (size_t k = keys.size() >= 2 ? keys.size() - 1 : 0; k-- > 0;) {
                float& t = times[keys[k]];
                const float next = times[keys[k + 1]];
                t = std::floor(t);
                if (std::fabs(next - t) < 1.0f) t = next - 1.0f;
            }
        } else {
            // Each key is measured against the one before it, already corrected: 10, 11 and 12 at
            // scale 0.1 round to 10, 10 and 10 and end as 10, 11 and 12.
            for (size_t k = 1; k < keys.size(); ++k) {
                float& t = times[keys[k]];
                const float previous = times[keys[k - 1]];
                t = std::floor(t);
                if (t - previous < 1.0f) t = previous + 1.0f;
            }
        }
        writeTimes(groups[g], times);
    }
    finishCurves(groups);
    return true;
}

// Pastes keys, not handles, with their spacing kept: a clipboard of keys at 10 and 25 pasted at
// frame 40 lands at 40 and 55. Only the paste frame is clamped to the global range here. With
// pushUndo false the undo state is left to the caller.
void pasteKnotsAtTime(int32_t frame, const std::vector<namedMotor>& motors, const std::vector<knotRecord>& selected,
                      bool pushUndo)
{
    const std::vector<knotRecord>& clipboard = getKnotClipboard();
    if (clipboard.empty()) return;
    const float target = float(clampToGlobalTimeRange(frame));
    if (pushUndo) pushUndoState(UNDO_ANIMATION, true, true);
    float earliest = FLT_MAX;
    for (const knotRecord& record : clipboard)
        earliest = std::min(earliest, record.time);
    const bool oneCurve = std::all_of(clipboard.begin(), clipboard.end(), [&](const knotRecord& r) {
        return r.motorName == clipboard.front().motorName && r.curveName == clipboard.front().curveName;
    });
    // One knot selected: a clipboard of one curve goes to that knot's curve.
    bezierPathSplineInterpolator* into = nullptr;
    // Stays null when the selected knot's curve is not a bezier one; the records then go to the
    // curves they name.
    if (selected.size() == 1 && oneCurve)
        into = dynamic_cast<bezierPathSplineInterpolator*>(findCurveOfKnot(motors, selected.front()));

    std::set<bezierPathSplineInterpolator*> touched;
    // Holds times, not indices, because a later setKey on the same curve can shift the points.
    // Straightening waits until all keys are in, so each segment runs to the key's final
    // neighbour.
    std::vector<std::pair<bezierPathSplineInterpolator*, float>> pasted;
    for (const knotRecord& record : clipboard) {
        if (!record.isKey) continue;
        auto* curve = into ? into : dynamic_cast<bezierPathSplineInterpolator*>(findCurveOfKnot(motors, record));
        if (!curve) continue;
        const float t = record.time - earliest + target;
        curve->setKey(t, record.value);
        touched.insert(curve);
        pasted.emplace_back(curve, t);
    }
    for (const auto& [curve, t] : pasted) {
        const int index = curve->findKeyPointAtTime(t);
        if (index < 0) continue;
        curve->makeSegmentLinear(index, true);
        curve->makeSegmentLinear(index, false);
    }
    for (bezierPathSplineInterpolator* curve : touched)
        if (curve->getPoints().size() >= 4) curve->fixHandleTimes();
}

std::vector<knotRecord>& getKnotClipboard()
{
    // One clipboard for the whole program. Its records are matched to motors by name at paste
    // time, so they do not depend on the motors they were copied from.
    static std::vector<knotRecord> clipboard;
    return clipboard;
}

void clearKnotClipboard()
{
    getKnotClipboard().clear();
}

void setKnotClipboard(const std::vector<knotRecord>& records)
{
    getKnotClipboard() = records;
}

std::pair<std::vector<std::pair<meshBonesMotor*, std::vector<std::string>>>,
          std::vector<std::pair<meshDeformMotor*, std::vector<std::string>>>>
getMotorsWithKnotsAt(int32_t frame)
{
    const auto keyedCurves = [frame](interpolatorManager& motor) {
        std::vector<std::string> names;
        for (const auto& [name, curve] : motor.interpolators)
            if (const auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(curve);
                bezier && bezier->hasKeyAtTime(float(frame)))
                names.push_back(name);
        // Sorted so that the result does not depend on the order in which the motor holds its
        // curves.
        std::sort(names.begin(), names.end());
        return names;
    };
    std::pair<std::vector<std::pair<meshBonesMotor*, std::vector<std::string>>>,
              std::vector<std::pair<meshDeformMotor*, std::vector<std::string>>>>
        found;
    if (meshBonesMotorManager* bones = getGlobalBonesMotorManager())
        for (meshBonesMotor* motor : bones->getMotors())
            if (auto names = keyedCurves(*motor); !names.empty()) found.first.emplace_back(motor, names);
    if (meshDeformMotorManager* deforms = getGlobalDeformMotorManager())
        for (meshDeformMotor* motor : deforms->getMotors())
            if (auto names = keyedCurves(*motor); !names.empty()) found.second.emplace_back(motor, names);
    return found;
}

// Pushes no undo state of its own, so a caller that wants the removal undoable has to do that
// first.
void removeKnotsInRange(int32_t start, int32_t end)
{
    for (const namedMotor& named : getLiveKnotMotors()) {
        for (const auto& [name, curve] : named.motor->interpolators) {
            auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(curve);
            if (!bezier) continue;
            // From the last key back, so the indices ahead stay valid.
            const std::vector<int> keys = bezier->getKeyPointIndices();
            for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
                const float t = bezier->getPoints()[size_t(*k)].x;
                // Only keys exactly on a whole frame go: for the range 10 to 20, keys at 10 and 20
                // are removed and one at 12.5 stays.
                if (t == std::round(t) && t >= float(start) && t <= float(end)) bezier->removeKey(*k, false);
            }
        }
    }
}

void fixInvalidBoneMotors()
{
    meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    if (!bones) return;
    meshBoneUtil::fixInvalidBoneMotors(float(getGlobalTimeRange().first), bones);
    // The repair above needs no posed mesh; only the sort by hierarchy does. It works on the first
    // composition, which is put back to its world rest points beforehand and not restored here.
    posedCharacterMesh* posed = getRenderPoseEntity();
    if (!posed || posed->getRenderCompositions().empty()) return;
    meshRenderBoneComposition& composition = *posed->getRenderCompositions().front();
    composition.resetToWorldRestPts();
    bones->sortMotorsByHierarchy(composition);
}

// Replaces the selection with a single item, for a bones motor its first bone, and leaves it
// untouched when returning false.
bool selectItemOfMotor(const std::string& motorName, int32_t rigMode)
{
    if (rigMode == rigModes::kRegions) {
        meshDeformMotorManager* deforms = getGlobalDeformMotorManager();
        meshOpacityMotorManager* opacities = getGlobalOpacityMotorManager();
        if (!deforms || !opacities) return false;
        meshRenderRegion* region = nullptr;
        if (meshDeformMotor* motor = deforms->findMotorByName(motorName)) region = motor->getRegion();
        // A motor found without a region counts as not found, so the search goes on from deform to
        // opacity to UV motors. The UV manager may be missing; the other two may not.
        if (!region)
            if (meshOpacityMotor* motor = opacities->findMotorByName(motorName)) region = motor->getRegion();
        if (!region)
            if (meshUVMotorManager* swaps = getGlobalUVMotorManager())
                if (meshUVSwapMotor* motor = swaps->findMotorByName(motorName)) region = motor->getRegion();
        if (!region) return false;
        getSelectedRegions() = {region};
        return true;
    }
    if (rigMode == rigModes::kBones) {
        meshBonesMotorManager* bones = getGlobalBonesMotorManager();
        meshBonesMotor* motor = bones ? bones->findMotorByName(motorName) : nullptr;
        if (!motor || motor->getBones().empty()) return false;
        getSelectedBones() = {motor->getBones().front()};
        return true;
    }
    return false;
}

} // namespace tvk::engine_state
