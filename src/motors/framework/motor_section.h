#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/json_read_write.h"
#include "foundation/unread_motors.h"

// What the motor managers' sections share: the "motors" object keyed by motor name, and the
// list of motors a manager owns.
namespace motorSection {

// The section's "motors" object, or null: when there is none, and, with a message naming
// reader, when it is no object (the caller then keeps its motors).
const rapidjson::Value* findMotors(const rapidjson::Value& section, const std::string& reader);

// prefix + "1", else prefix and the first of 2, 3, ... that is not taken.
std::string uniqueNameFrom1(const std::string& prefix, const std::function<bool(const std::string&)>& taken);

template <class List> void prepareMotors(List& motors, rapidjson::Document& doc)
{
    for (auto& motor : motors)
        dataExSerialize::dataNode::runPrepareWrite(&*motor, doc);
}

// Replaces the section's "motors": every prepared motor writes itself and stands under its
// name, in list order, followed by the kept entries. Members are appended, so motors that
// share a name all stay in the file.
template <class List>
void writeMotors(rapidjson::Document& doc, rapidjson::Value& section, List& motors,
                 const unreadMotors* kept = nullptr)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    for (auto& motor : motors) {
        motor->dataWrite(doc);
        object.AddMember(rapidjson::Value(motor->getName(), alloc), motor->getValue(), alloc);
    }
    if (kept) kept->writeTo(doc, object);
    section.RemoveMember("motors");
    section.AddMember("motors", object, alloc);
}

// Motors bound through member tables (layer order, events): each member of "motors" becomes a
// new motor named by its key and typed by its own "type", which reads its bound members.
template <class Motor>
void readAutoMotors(const rapidjson::Value& doc, const rapidjson::Value& motorsObj,
                    std::vector<std::shared_ptr<Motor>>& motors)
{
    motors.clear();
    for (const auto& member : motorsObj.GetObject()) {
        if (!dataExSerialize::isObjectElement(member.value, "readAutoMotors()",
                                              "motor " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        auto motor = std::make_shared<Motor>();
        motor->setNameAndType(std::string(member.name.GetString(), member.name.GetStringLength()),
                              dataExSerialize::readString(member.value, "type"));
        motor->dataRead(doc, member.value);
        motors.push_back(std::move(motor));
    }
}

template <class Motor> Motor* findByName(const std::vector<Motor*>& motors, const std::string& name)
{
    for (Motor* motor : motors)
        if (motor->getName() == name) return motor;
    return nullptr;
}

// Takes the motor out of the list without deleting it.
template <class Motor> void removeFromList(std::vector<Motor*>& motors, Motor* motor)
{
    motors.erase(std::remove(motors.begin(), motors.end(), motor), motors.end());
}

template <class Motor> void deleteAll(std::vector<Motor*>& motors)
{
    for (Motor* motor : motors)
        delete motor;
    motors.clear();
}

} // namespace motorSection
