/*
 * Each motor ties an order of region ids to a frame, and the manager holds the motors unsorted, as
 * added or read. The order in force at a frame is found by scanning the list, with the earliest
 * motor standing in before the first switch. Group moves and pastes add one offset to all their
 * frames, which keeps the spacing between them. When the composition's regions change,
 * linkAllToRegions has to be called to bring the stored orders back into line.
 */
#include "motors/scene/mesh_layer_motor.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/string_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/framework/motor_section.h"

namespace {

// The ids come in the composition's own region order, which becomes the stored order of a new
// motor.
std::vector<int> regionIds(meshRenderBoneComposition& composition)
{
    std::vector<int> ids;
    for (meshRenderRegion* region : composition.getRegions())
        ids.push_back(region->getTagId());
    return ids;
}

} // namespace

meshLayerMotor::meshLayerMotor()
{
    setNameAndType("", "meshLayerMotor");
    addNodeType(dataExSerialize::dataAutoNodeType("switch_time", &switch_time));
    addNodeType(dataExSerialize::dataAutoNodeType("switch_order", &switch_order));
}

meshLayerMotor::~meshLayerMotor() = default;

void meshLayerMotor::setOrderFromComposition(meshRenderBoneComposition& composition)
{
    switch_order = regionIds(composition);
}

// Rebuilds the list in one pass, leaving id out of its old place. In 1, 2, 3, 4, moving 1 next to
// 3 gives 2, 1, 3, 4 with before set and 2, 3, 1, 4 without. If either id is absent, the order
// stays unchanged.
bool meshLayerMotor::moveIdNextTo(int id, int target, bool before)
{
    auto has = [&](int v) {
        return std::find(switch_order.begin(), switch_order.end(), v) != switch_order.end();
    };
    if (!has(id) || !has(target)) return false;
    std::vector<int> order;
    for (int v : switch_order) {
        if (v == id) continue;
        if (v == target && before) order.push_back(id);
        order.push_back(v);
        if (v == target && !before) order.push_back(id);
    }
    switch_order = std::move(order);
    return true;
}

// ---------------------------------------------------------------------------------------------

meshLayerMotorManager::meshLayerMotorManager() = default;
meshLayerMotorManager::~meshLayerMotorManager() = default;

// Builds a motor without listing it. Its name is unique among the motors listed now, so a caller
// making several must push each one before making the next, as pasteMotors does.
std::shared_ptr<meshLayerMotor> meshLayerMotorManager::makeMotor(int frame,
                                                                 const std::vector<int>& order) const
{
    auto motor = std::make_shared<meshLayerMotor>();
    motor->setNameAndType(makeUniqueName(), "meshLayerMotor");
    motor->setSwitchTime(frame);
    motor->setOrder(order);
    return motor;
}

// The motor gets a copy of the current region order and does not follow later changes in the
// composition.
bool meshLayerMotorManager::addMotor(int frame, meshRenderBoneComposition& composition)
{
    if (findMotorByTime(frame)) return false;
    motors.push_back(makeMotor(frame, regionIds(composition)));
    return true;
}

std::shared_ptr<meshLayerMotor> meshLayerMotorManager::findMotorByTime(int frame) const
{
    for (const auto& motor : motors)
        if (motor->getSwitchTime() == frame) return motor;
    return nullptr;
}

// With motors at 10 and 20, frame 15 gives the one at 10 and frame 25 the one at 20. Frame 5 lies
// before both and gives the one at 10. The result is null only when there are no motors.
std::shared_ptr<meshLayerMotor> meshLayerMotorManager::getActiveMotorAt(int frame) const
{
    std::shared_ptr<meshLayerMotor> latest, earliest;
    for (const auto& motor : motors) {
        const int t = motor->getSwitchTime();
        // Of equal times the first listed wins, as findMotorByTime finds it.
        if (!earliest || t < earliest->getSwitchTime()) earliest = motor;
        if (t <= frame && (!latest || t > latest->getSwitchTime())) latest = motor;
    }
    return latest ? latest : earliest;
}

// The reference is to a member that the next call rebuilds, so a caller that needs the times for
// longer must copy them.
const std::vector<int>& meshLayerMotorManager::getSortedSwitchTimes()
{
    sortedTimes.clear();
    for (const auto& motor : motors)
        sortedTimes.push_back(motor->getSwitchTime());
    std::sort(sortedTimes.begin(), sortedTimes.end());
    return sortedTimes;
}

std::string meshLayerMotorManager::makeUniqueName() const
{
    std::vector<std::string> names;
    for (const auto& motor : motors)
        names.push_back(motor->getName());
    return getUniqueName("mesh_layer_order", names);
}

// Both ends count as part of the span. Frames in movingFrames are passed over, since moveMotorsTo
// is about to vacate them.
bool meshLayerMotorManager::spanTaken(int first, int last, const std::vector<int>& movingFrames) const
{
    for (const auto& motor : motors) {
        const int t = motor->getSwitchTime();
        if (t >= first && t <= last &&
            std::find(movingFrames.begin(), movingFrames.end(), t) == movingFrames.end())
            return true;
    }
    return false;
}

bool meshLayerMotorManager::moveMotorsTo(const std::vector<int>& frames, int start)
{
    if (frames.empty()) return true;
    std::vector<int> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const int first = sorted.front();
    // Frames 10 and 15 moved to start 12 become 12 and 17, and the motor at 15 does not block its
    // own group. The whole span is tested, so another motor at 14 refuses the move although
    // nothing would land on it, and no motor has changed by then.
    if (spanTaken(start, start + (sorted.back() - first), sorted)) return false;
    // Every motor is found at its old frame before any moves, so motors can trade places.
    std::vector<std::pair<std::shared_ptr<meshLayerMotor>, int>> moves;
    for (int f : sorted)
        if (auto motor = findMotorByTime(f)) moves.emplace_back(motor, start + (f - first));
    for (auto& [motor, t] : moves)
        motor->setSwitchTime(t);
    return true;
}

void meshLayerMotorManager::removeMotorsAt(const std::set<int>& frames)
{
    motors.erase(std::remove_if(motors.begin(), motors.end(),
                                [&](const auto& motor) { return frames.count(motor->getSwitchTime()) > 0; }),
                 motors.end());
}

// Makes separate objects, so later edits to the listed motors do not reach the copies. They keep
// their original frames, from which pasteMotors takes the spacing.
std::vector<std::shared_ptr<meshLayerMotor>>
meshLayerMotorManager::copyMotorsAt(const std::set<int>& frames) const
{
    std::vector<std::shared_ptr<meshLayerMotor>> copies;
    for (const auto& motor : motors) {
        if (!frames.count(motor->getSwitchTime())) continue;
        auto copy = std::make_shared<meshLayerMotor>();
        copy->setNameAndType(motor->getName(), motor->getAutoType());
        copy->setSwitchTime(motor->getSwitchTime());
        copy->setOrder(motor->getOrder());
        copies.push_back(std::move(copy));
    }
    return copies;
}

bool meshLayerMotorManager::pasteMotors(const std::vector<std::shared_ptr<meshLayerMotor>>& copies, int start)
{
    if (copies.empty()) return true;
    std::vector<int> times;
    for (const auto& copy : copies)
        times.push_back(copy->getSwitchTime());
    // The copies come in list order, not by time, so the first and last frames have to be searched
    // for. Copies from 10 and 14 pasted at start 30 land on 30 and 34.
    const auto [lo, hi] = std::minmax_element(times.begin(), times.end());
    if (spanTaken(start, start + (*hi - *lo), times)) return false;
    const int first = *lo;
    for (const auto& copy : copies)
        motors.push_back(makeMotor(start + (copy->getSwitchTime() - first), copy->getOrder()));
    return true;
}

// Equal frames also return false, because the motor itself is found at the target.
bool meshLayerMotorManager::changeSwitchTime(int from, int to)
{
    auto motor = findMotorByTime(from);
    if (!motor || findMotorByTime(to)) return false;
    motor->setSwitchTime(to);
    return true;
}

// Known ids keep their order, with gone and repeated ones dropped, and missing regions follow in
// composition order. A stored 5, 3, 9, 3 with regions 3, 5, 7 becomes 5, 3, 7.
void meshLayerMotorManager::linkAllToRegions(meshRenderBoneComposition& composition)
{
    const std::vector<int> ids = regionIds(composition);
    const std::unordered_set<int> present(ids.begin(), ids.end());
    for (const auto& motor : motors) {
        std::vector<int> order;
        std::unordered_set<int> seen;
        for (int id : motor->getOrder())
            if (present.count(id) && seen.insert(id).second) order.push_back(id);
        for (int id : ids)
            if (seen.insert(id).second) order.push_back(id);
        motor->setOrder(order);
    }
}

void meshLayerMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshLayerMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshLayerMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors);
}

void meshLayerMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    // Without a motors section the current motors are left as they are.
    if (const rapidjson::Value* motorsObj =
            motorSection::findMotors(obj, "meshLayerMotorManager::dataReadBack()"))
        motorSection::readAutoMotors(doc, *motorsObj, motors);
}
