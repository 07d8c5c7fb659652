#pragma once

// Owns one data-flow graph: its objects in the order added or read, a registry that makes
// objects from their type key, the id and name rules for new objects, removal, and the graph's
// section of the project. One thread at a time (the editor's, or a run's while it goes on).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/unread_motors.h"

namespace dataFlow {

class Object;

// One registered node kind.
struct factoryRecord {
    std::string typeKey;
    std::string className;
    // The name offered to users.
    std::string label;
    std::function<std::shared_ptr<Object>()> factory;
};

class ObjectsManager : public dataExSerialize::dataNode {
public:
    ObjectsManager();
    ~ObjectsManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Replaces the graph when the section holds "m_Objects", then runs m_afterRead. Ids and
    // names are taken as stored; saved nodes of kinds this version cannot make are kept aside
    // and written back unchanged. Damage (wrong JSON types, wires our connect would refuse, a
    // loop, a graph deeper than kMaxGraphDepth, repeated ids or names) is reported through
    // dataExSerialize::reportDamage and left out, so the graph that remains can be run; a list
    // of more than kMaxGraphNodes nodes is reported and the graph kept as it was.
    virtual void readData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    // The registered kind's new object; a plain Object for a key that is not registered.
    virtual std::shared_ptr<Object> createObject(const std::string& typeKey);
    // createObject, then the object's onCreated.
    virtual std::shared_ptr<Object> createObjectForEditor(const std::string& typeKey);
    // Replaces a record of the same key. The prototype is only read.
    void registerObject(const Object& prototype, const std::string& label,
                        std::function<std::shared_ptr<Object>()> factory);
    const std::unordered_map<std::string, factoryRecord>& getFactories() const { return m_factories; }

    // The project keys the section with this name (the clip's).
    void setManagerName(const std::string& newName) { m_managerName = newName; }
    const std::string& getManagerName() const { return m_managerName; }

    // Appends the object with the next id; an empty name, or one in use, becomes "Node" and
    // the first free number. Dependencies are rebuilt.
    void addObject(const std::shared_ptr<Object>& object);
    // Takes the object out of the list and every wire that came from it out of the others;
    // object lists keep it (the caller unlinks). False when no object had its id.
    bool removeObject(const Object& object);
    // Every object's computed flag cleared and upstream list built again.
    void rebuildDependencies();
    std::shared_ptr<Object> findObjectById(int32_t id) const;
    std::shared_ptr<Object> findObjectByName(const std::string& name) const;
    // One more than the largest id (kept objects included), 1 when there is none.
    int32_t nextObjectId() const;
    std::vector<std::string> getObjectNames() const;
    std::vector<std::shared_ptr<Object>>& getObjects() { return m_Objects; }
    const std::vector<std::shared_ptr<Object>>& getObjects() const { return m_Objects; }
    // Saved objects of kinds this version cannot make; they are written back unchanged.
    const unreadMotors& getUnreadObjects() const { return unread; }
    // Whether a kept object carries the id: wires from it are kept, not dropped.
    bool isKeptObjectId(int32_t id) const { return keptIds.count(id) > 0; }

    std::function<void()> m_afterWrite;
    std::function<void()> m_afterRead;

protected:
    std::vector<std::shared_ptr<Object>> m_Objects;
    std::string m_managerName;
    std::unordered_map<std::string, factoryRecord> m_factories;

private:
    // The object of element, or null (reported, or kept aside) when it cannot be one.
    std::shared_ptr<Object> readObject(const rapidjson::Value& doc, const rapidjson::Value& element);
    void dropRepeatedIdsAndNames();
    // Cuts the wires and listings that close a loop or make the graph too deep.
    void cutLoopsAndDepth();

    unreadMotors unread;
    std::unordered_set<int32_t> keptIds;
};

} // namespace dataFlow
