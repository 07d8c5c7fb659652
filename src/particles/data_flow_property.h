#pragma once

// The typed, connectable properties of a data-flow node. A property stands for storage inside
// its node (a float member, an int member, a vector), so node code reads and writes its own
// members while the graph, the editor and the saved form work through the properties.
//
// Ownership: a node owns its properties; a property never owns the node storage it is bound to
// (m_value), nor the objects its connection records point at. An object-list property
// (OBJECT_NODE) holds its objects jointly. One thread at a time uses a graph.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

namespace dataFlow {

class Object;
class ObjectsManager;
class Property;

// One incoming wire, held by the input property. A live record has both pointers; a pending
// one (read from a file, not yet resolved) has only the name and the id.
struct PropertyConnection {
    std::string m_prop_name;
    Property* m_prop = nullptr;
    int32_t m_obj_id = -1;
    Object* m_obj = nullptr;
};

// A graph's objects by id, as its saved wires and listings are resolved once every node is read.
using objectsById = std::unordered_map<int32_t, std::shared_ptr<Object>>;

enum class PropertyKind : uint8_t { none, str, integer, boolean, floating, intArray, objectNode, subObjectNode };

class Property {
public:
    Property(std::string name, PropertyKind kind);
    virtual ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // The kind key of the saved form: "FLOAT", "INT", ...; empty for the base.
    virtual const char* getTypeName() const;
    // Resolves the pending records against the objects read (after a load); records of the
    // manager's kept ids are kept.
    virtual void relinkConnections(const ObjectsManager& manager, const objectsById& objects);
    virtual void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const;
    // Reads the saved value and connections of element into this property; the schema (name,
    // flow, limits, holder type) stays the constructor's. Damage is reported, not thrown.
    virtual void readJSON(const rapidjson::Value& doc, const rapidjson::Value& element, ObjectsManager* manager);

    PropertyKind kind() const { return m_kind; }
    Object* owner() const { return m_owner; }

    // Called on an input: wires the output source (of sourceObject) into it. False, with a
    // message posted, when the input is full, the source is not an output, the kinds differ,
    // the wire exists, or it would close a cycle.
    bool addConnection(Property* source, Object* sourceObject);
    bool hasConnection(const std::string& sourceName, int32_t sourceId) const;
    void removeConnection(const std::string& sourceName, int32_t sourceId);
    void removeConnectionsFromObject(const Object* object);
    void removeConnectionsFromProperty(const Property* property);
    // An input with exactly one wire from an output takes that output's value as its own.
    void pullConnectedValue();

    std::string m_name;
    std::string m_holder_type;
    int32_t m_max_connect_in_num = 0;
    // 0 input, 1 output.
    int32_t m_flow_type = 0;
    std::vector<PropertyConnection> m_connections;
    bool m_visible = true;
    // Which editor the particle tool opens for the value; never saved.
    std::string m_uiKind;
    bool m_editable = true;
    // The owning node computes the value itself (the outputs of operation nodes).
    bool m_useLocalValue = false;
    std::vector<PropertyConnection> m_pendingConnections;

protected:
    friend class Object;
    void readPendingConnections(const rapidjson::Value& element);
    void writeBase(rapidjson::Document& doc, rapidjson::Value& obj) const;

    PropertyKind m_kind;
    Object* m_owner = nullptr;
    // Wires from saved objects this version cannot make: written back, never live.
    std::vector<PropertyConnection> m_keptConnections;
};

// The five value kinds share one shape: bound storage, a local value, and getValue choosing
// between them.
template <class T, PropertyKind K>
class ValueProperty final : public Property {
public:
    ValueProperty(std::string name, T* storage) : Property(std::move(name), K), m_value(storage) {}

    const char* getTypeName() const override;
    void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const override;
    void readJSON(const rapidjson::Value& doc, const rapidjson::Value& element, ObjectsManager* manager) override;

    // A wired input or a computed output answers its local value, anything else the storage.
    const T& value() const { return (m_useLocalValue || !m_connections.empty()) ? m_localValue : *m_value; }
    T getValue() const { return value(); }

    T* m_value;
    T m_localValue{};
};

using PropertyStr = ValueProperty<std::string, PropertyKind::str>;
using PropertyInt = ValueProperty<int32_t, PropertyKind::integer>;
using PropertyBool = ValueProperty<bool, PropertyKind::boolean>;
using PropertyFloat = ValueProperty<float, PropertyKind::floating>;
using PropertyIntArray = ValueProperty<std::vector<int32_t>, PropertyKind::intArray>;

// A list of whole objects chosen in the editor (a solver's sources, fields, sensors); it takes
// no wires.
class PropertyObjectNode final : public Property {
public:
    using acceptFilter = std::function<bool(const Object*)>;
    PropertyObjectNode(std::string name, acceptFilter filter, int32_t maxObjs);

    const char* getTypeName() const override { return "OBJECT_NODE"; }
    void relinkConnections(const ObjectsManager& manager, const objectsById& objects) override;
    void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const override;
    void readJSON(const rapidjson::Value& doc, const rapidjson::Value& element, ObjectsManager* manager) override;

    // False with "Cannot add as Object Connection" when the filter refuses it or it is listed
    // already, with a cycle message when it depends on this list's owner, and silently when a
    // list of 2 or more is full. A list of 1 replaces its object; 0 or less has no limit.
    bool addObjectConnection(const std::shared_ptr<Object>& object);
    bool removeLinkedObject(int32_t id);
    std::shared_ptr<Object> findLinkedObject(int32_t id) const;
    bool accepts(const Object* object) const { return object && m_acceptFilter && m_acceptFilter(object); }

    int32_t m_maxObjs = 1;
    std::vector<std::shared_ptr<Object>> m_linkedObjects;
    acceptFilter m_acceptFilter;
    // The ids read from a file, resolved by relinkConnections.
    std::vector<int32_t> m_objsData;

private:
    std::vector<int32_t> m_keptIds;
};

// Makes an object embedded in the node (a solver's shader) part of it for saving, loading and
// property enumeration.
class PropertySubObjectNode final : public Property {
public:
    PropertySubObjectNode(std::string name, Object* subObject);

    const char* getTypeName() const override { return "SUBOBJECT_NODE"; }
    void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const override;
    void readJSON(const rapidjson::Value& doc, const rapidjson::Value& element, ObjectsManager* manager) override;

    Object* m_subObj;
};

// The kind key of a saved property ("FLOAT"...), none for an unknown key.
PropertyKind propertyKindFromName(const std::string& name);

} // namespace dataFlow
