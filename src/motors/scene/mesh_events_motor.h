#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_auto_node.h"
#include "foundation/data_serialize.h"

// A named trigger on a frame of a clip, for the game that plays the exported animation. An
// event is identified by its frame and name together.
class meshEventsMotor : public dataExSerialize::dataAutoNode {
public:
    meshEventsMotor();
    ~meshEventsMotor() override;

    const std::string& getName() const { return getAutoName(); }
    void setName(const std::string& newName) { setNameAndType(newName, getAutoType()); }
    void setSwitchTime(int frame) { switch_time = frame; }
    int getSwitchTime() const { return switch_time; }

private:
    int switch_time = 0;
};

// The events of one animation clip, in the order added or read. Several events may share a
// frame, and several a name at different frames. The bake does not step them.
class meshEventsMotorManager : public dataExSerialize::dataNode {
public:
    meshEventsMotorManager();
    ~meshEventsMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    std::vector<std::shared_ptr<meshEventsMotor>>& getMotors() { return motors; }

    // "event" and the smallest number from 0 that no event's name takes.
    std::string makeUniqueName() const;
    // False when an event of that frame and name exists.
    bool addEvent(int frame, const std::string& eventName);
    std::shared_ptr<meshEventsMotor> findEvent(int frame, const std::string& eventName) const;
    void removeEvent(int frame, const std::string& eventName);
    // Renames the first event (frame, oldName); false when there is none.
    bool renameEvent(int frame, const std::string& oldName, const std::string& newName);
    std::set<int> getEventTimes() const;
    std::vector<std::shared_ptr<meshEventsMotor>> getEventsAtTime(int frame) const;
    void moveEventsAtTime(int from, int to);
    void clearMotors() { motors.clear(); }

private:
    std::string name = "default";
    std::vector<std::shared_ptr<meshEventsMotor>> motors;
};
