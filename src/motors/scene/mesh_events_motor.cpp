/*
 * Stores named events pinned to frames and handles their lookup, editing and saving. An event is
 * addressed by its frame and name together, so several names can share a frame and one name can
 * recur on different frames. The list keeps insertion order, not time order. Its entries are
 * shared pointers, so an event handed out by a lookup is the stored one and edits to it show here.
 */
#include "motors/scene/mesh_events_motor.h"

#include <algorithm>

#include "foundation/string_util.h"
#include "motors/framework/motor_section.h"

meshEventsMotor::meshEventsMotor()
{
    setNameAndType("", "meshEventsMotor");
    // Binds the key to the member's address, which lets readAutoMotors restore the frame with no
    // reading code in this class.
    addNodeType(dataExSerialize::dataAutoNodeType("switch_time", &switch_time));
}

meshEventsMotor::~meshEventsMotor() = default;

// ---------------------------------------------------------------------------------------------

meshEventsMotorManager::meshEventsMotorManager() = default;
meshEventsMotorManager::~meshEventsMotorManager() = default;

std::string meshEventsMotorManager::makeUniqueName() const
{
    // Names on all frames count: with event0 and event2 taken anywhere, the result is event1.
    std::vector<std::string> names;
    for (const auto& motor : motors)
        names.push_back(motor->getName());
    return getUniqueName("event", names);
}

bool meshEventsMotorManager::addEvent(int frame, const std::string& eventName)
{
    if (findEvent(frame, eventName)) return false;
    auto motor = std::make_shared<meshEventsMotor>();
    motor->setNameAndType(eventName, "meshEventsMotor");
    motor->setSwitchTime(frame);
    motors.push_back(std::move(motor));
    return true;
}

std::shared_ptr<meshEventsMotor> meshEventsMotorManager::findEvent(int frame,
                                                                   const std::string& eventName) const
{
    for (const auto& motor : motors)
        if (motor->getSwitchTime() == frame && motor->getName() == eventName) return motor;
    return nullptr;
}

void meshEventsMotorManager::removeEvent(int frame, const std::string& eventName)
{
    // remove_if closes the gaps, keeping the survivors' order, and erase cuts the leftover tail;
    // with no match nothing changes.
    motors.erase(std::remove_if(motors.begin(), motors.end(),
                                [&](const auto& motor) {
                                    return motor->getSwitchTime() == frame && motor->getName() == eventName;
                                }),
                 motors.end());
}

bool meshEventsMotorManager::renameEvent(int frame, const std::string& oldName, const std::string& newName)
{
    auto motor = findEvent(frame, oldName);
    if (!motor) return false;
    // The type is passed again because this call sets both.
    motor->setNameAndType(newName, "meshEventsMotor");
    return true;
}

std::set<int> meshEventsMotorManager::getEventTimes() const
{
    // The set sorts and merges: events at 12, 5 and 12 give 5 and 12.
    std::set<int> times;
    for (const auto& motor : motors)
        times.insert(motor->getSwitchTime());
    return times;
}

std::vector<std::shared_ptr<meshEventsMotor>> meshEventsMotorManager::getEventsAtTime(int frame) const
{
    std::vector<std::shared_ptr<meshEventsMotor>> found;
    for (const auto& motor : motors)
        if (motor->getSwitchTime() == frame) found.push_back(motor);
    return found;
}

void meshEventsMotorManager::moveEventsAtTime(int from, int to)
{
    // Moved events join those already at the target: moving 10 to 20 with one event on each leaves
    // two on 20.
    for (const auto& motor : motors)
        if (motor->getSwitchTime() == from) motor->setSwitchTime(to);
}

void meshEventsMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshEventsMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshEventsMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors);
}

void meshEventsMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    if (const rapidjson::Value* motorsObj =
            motorSection::findMotors(obj, "meshEventsMotorManager::dataReadBack()"))
        motorSection::readAutoMotors(doc, *motorsObj, motors);
}
