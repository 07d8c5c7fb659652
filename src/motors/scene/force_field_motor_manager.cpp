/*
 * Owns a list of force fields and carries it through naming, numbering, stepping, summing and
 * saving. A step updates each field's curves and then its grid, after which sumForceAt can answer
 * for the ids a caller lists. Saved fields that cannot be created are held in unread, and they
 * count when names and ids are handed out so that nothing new collides with them.
 */
#include "motors/scene/force_field_motor_manager.h"

#include <algorithm>

#include "foundation/string_util.h"
#include "motors/framework/motor_section.h"
#include "motors/scene/force_field_direction_motor.h"

forceFieldMotorManager::forceFieldMotorManager() = default;

forceFieldMotorManager::~forceFieldMotorManager()
{
    clearMotors();
}

std::string forceFieldMotorManager::makeUniqueName() const
{
    // Starts from the names of the kept fields, which go back into the same saved section as the
    // live ones.
    std::vector<std::string> names = unread.getKeys();
    for (forceFieldMotor* field : motors)
        names.push_back(field->getName());
    return getUniqueName("force_motor_", names);
}

bool forceFieldMotorManager::addMotor(forceFieldMotor* field)
{
    // Refuses before touching the field, so on false it is unchanged and still belongs to the
    // caller.
    if (findMotorByName(field->getName())) return false;
    field->setManager(this);
    // Numbered before it joins the list, so an id it had earlier does not raise the new one.
    field->setUniqueId(nextFreeId());
    motors.push_back(field);
    return true;
}

int forceFieldMotorManager::nextFreeId() const
{
    // Starting at 0 makes the first id 1 and ignores the -1 of unnumbered fields. With ids 2 and 5
    // listed and 7 kept, the result is 8.
    int largest = 0;
    for (forceFieldMotor* field : motors)
        largest = std::max(largest, field->getUniqueId());
    // A kept field's id is listed by motors too: a new field must not take it.
    return unread.largestInt("unique_id", largest) + 1;
}

forceFieldMotor* forceFieldMotorManager::findMotorByName(const std::string& fieldName) const
{
    return motorSection::findByName(motors, fieldName);
}

forceFieldMotor* forceFieldMotorManager::findMotorById(int fieldId) const
{
    for (forceFieldMotor* field : motors)
        if (field->getUniqueId() == fieldId) return field;
    return nullptr;
}

void forceFieldMotorManager::removeMotor(forceFieldMotor* field)
{
    auto it = std::find(motors.begin(), motors.end(), field);
    // A pointer that is not in the list is ignored, not deleted.
    if (it == motors.end()) return;
    motors.erase(it);
    delete field;
}

void forceFieldMotorManager::clearMotors()
{
    motorSection::deleteAll(motors);
    unread.clear();
}

void forceFieldMotorManager::resetAllToTime(float t)
{
    for (forceFieldMotor* field : motors) {
        field->resetAllToTime(t);
        // The new grid is zeroed, so the field exerts nothing until its next updateField.
        field->buildField();
    }
    time = t;
}

void forceFieldMotorManager::runOneMotor(forceFieldMotor* field)
{
    field->updateInterpolators();
    field->updateField();
}

void forceFieldMotorManager::runStep()
{
    for (forceFieldMotor* field : motors)
        runOneMotor(field);
    // Time moves on only after the loop, so the fields of one step all compute with the same time.
    time += step;
}

glm::vec2 forceFieldMotorManager::sumForceAt(const glm::vec2& point, const std::vector<int>& ids) const
{
    glm::vec2 sum(0.0f);
    // Ids without a live field are skipped, and an id listed twice counts twice.
    for (int id : ids)
        if (forceFieldMotor* field = findMotorById(id)) sum += field->getForceAt(point);
    return sum;
}

void forceFieldMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("forceFieldMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void forceFieldMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors, &unread);
}

void forceFieldMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj =
        motorSection::findMotors(obj, "forceFieldMotorManager::dataReadBack()");
    // Returns before clearMotors, so the present fields survive when no motors section is found.
    if (!motorsObj) return;
    clearMotors();
    for (const auto& member : motorsObj->GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        // A member that is not an object takes the same path as an unknown type: both give null
        // and are kept.
        forceFieldMotor* field =
            member.value.IsObject()
                ? meshBoneUtil::createForceFieldDirectionMotor(dataExSerialize::readString(member.value, "type"))
                : nullptr;
        // A kind this version cannot make is kept as read and saved back unchanged.
        if (!field) {
            unread.keep("forceFieldMotorManager::dataReadBack()", key, member.value);
            continue;
        }
        // Taken over directly rather than through addMotor: a new field has no name yet, so
        // addMotor would refuse every field after the first, and the file's id must stay.
        field->readMotorData(doc, member.value);
        field->setManager(this);
        motors.push_back(field);
    }
}
