#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/unread_motors.h"

namespace dataFlow {

class Object;

// Owns one data-flow graph: its objects in the order added or read, their id and name rules
// and the graph's section of the project.
class ObjectsManager : public dataExSerialize::dataNode {
public:
    ObjectsManager();
    ~ObjectsManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Replaces the graph when the section holds "m_Objects".
    virtual void readData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    // The project keys the section with this name (the clip's).
    void setManagerName(const std::string& newName) { m_managerName = newName; }
    const std::string& getManagerName() const { return m_managerName; }

    // Appends the object with the next id; an empty name, or one in use, becomes "Node" and
    // the first free number.
    void addObject(const std::shared_ptr<Object>& object);
    std::shared_ptr<Object> findObjectById(int32_t id) const;
    std::shared_ptr<Object> findObjectByName(const std::string& name) const;
    // One more than the largest id (kept objects included), 1 when there is none.
    int32_t nextObjectId() const;
    std::vector<std::string> getObjectNames() const;
    std::vector<std::shared_ptr<Object>>& getObjects() { return m_Objects; }
    // Saved objects of kinds this version cannot make; they are written back unchanged.
    const unreadMotors& getUnreadObjects() const { return unread; }

protected:
    std::vector<std::shared_ptr<Object>> m_Objects;
    std::string m_managerName;

private:
    unreadMotors unread;
};

} // namespace dataFlow
