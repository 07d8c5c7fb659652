#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/unread_motors.h"
#include "motors/framework/force_field_source.h"
#include "motors/framework/stepped_motor_manager.h"

class forceFieldMotor;

// The force fields of one animation clip: owned, numbered with ids that other motors list,
// stepped once per baked frame before the bone motors, and saved as one section.
class forceFieldMotorManager : public steppedMotorManager, public forceFieldSource {
public:
    forceFieldMotorManager();
    ~forceFieldMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Every field updates its curves and its grid; then time += step.
    void runStep() override;
    void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    std::vector<forceFieldMotor*>& getMotors() { return motors; }
    // Saved fields of kinds this version cannot make; they are written back unchanged.
    const unreadMotors& getUnreadMotors() const { return unread; }

    // "force_motor_" and the smallest number from 0 that no field's name takes.
    std::string makeUniqueName() const;
    // Takes the field over, numbering it; false, not taking it, when a field of its name is
    // listed.
    bool addMotor(forceFieldMotor* field);
    // One more than the largest id held (kept fields included), 1 when there is none.
    int nextFreeId() const;
    forceFieldMotor* findMotorByName(const std::string& fieldName) const;
    forceFieldMotor* findMotorById(int fieldId) const;
    // Takes the field out of the list and deletes it.
    void removeMotor(forceFieldMotor* field);
    // Deletes every field, kept ones included.
    void clearMotors();

    // Every field's curves reset to t and its grid built anew; then time = t.
    void resetAllToTime(float t) override;
    void runOneMotor(forceFieldMotor* field);

    // The summed force at the point of the fields whose ids are listed.
    glm::vec2 sumForceAt(const glm::vec2& point, const std::vector<int>& ids) const override;

private:
    std::vector<forceFieldMotor*> motors;
    unreadMotors unread;
};
