#pragma once

// A node of a data-flow graph (the particle graph): named, typed properties bound to the
// node's own members, the evaluation walk that computes a node after the nodes it reads from,
// and the node's saved form.
//
// Graph objects are held by shared pointers (the manager, object lists, the editor); objects
// embedded in a node (a solver's particle and shader nodes) are members of it. A node owns its
// properties. One thread at a time uses a graph: the editor's, or the run's while a run goes on.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <rapidjson/document.h>

#include "particles/data_flow_property.h"

namespace dataFlow {

class ObjectsManager;

// Longest chain of nodes a graph may have: evaluation recurses once per link, so a deeper
// graph (only a damaged or crafted file makes one) is refused rather than run out of stack.
constexpr int kMaxGraphDepth = 256;
// Most nodes a graph may hold: each takes kilobytes and every step of a run walks them all,
// while a graph made in the editor has tens. A file of more is refused before its nodes are made.
constexpr int kMaxGraphNodes = 4096;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The editor calls it on a node it has just made.
    virtual void onCreated(ObjectsManager& manager);
    // The FLOAT members name + ".X", ".Y", ".Z" (".R", ".G", ".B", ".A" for a colour);
    // 0 for a member the node does not have.
    virtual glm::vec3 getVec3Val(const std::string& name) const;
    virtual glm::vec2 getVec2Val(const std::string& name) const;
    virtual glm::vec4 getColorVal(const std::string& name) const;
    // "m_obj_id", "m_objType", "m_objName" and "m_properties" into obj, in that order.
    virtual void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const;
    // Reads the values and pending connections of the saved properties this node defines;
    // elements of other names are skipped. Damage is reported (dataExSerialize::reportDamage).
    // The node's id, type and name are the manager's to read.
    virtual void readJSON(const rapidjson::Value& doc, const rapidjson::Value& obj, ObjectsManager* manager);
    virtual void postCompute();
    // Pulls every input's connected value.
    virtual void compute();

    // Adding properties: false, and nothing added, for a name the node has already.
    bool addIntProperty(const std::string& name, int32_t* storage, int32_t flowType, int32_t maxIn);
    bool addBoolProperty(const std::string& name, bool* storage, int32_t flowType, int32_t maxIn);
    bool addFloatProperty(const std::string& name, float* storage, int32_t flowType, int32_t maxIn);
    bool addStrProperty(const std::string& name, std::string* storage, int32_t flowType, int32_t maxIn);
    bool addIntArrayProperty(const std::string& name, std::vector<int32_t>* storage, int32_t flowType, int32_t maxIn);
    bool addObjectNodeProperty(const std::string& name, PropertyObjectNode::acceptFilter filter, int32_t maxObjs,
                               int32_t flowType, int32_t maxIn);
    bool addSubObjectProperty(const std::string& name, Object* subObject);
    // Groups of FLOAT members over consecutive floats: name.X, name.Y (holder "VEC2"), name.X..Z
    // ("VEC3"), name.R..A ("RGBA").
    void addVec2Property(const std::string& name, float* storage, int32_t flowType, int32_t maxIn);
    void addVec3Property(const std::string& name, float* storage, int32_t flowType, int32_t maxIn);
    void addColorProperty(const std::string& name, float* storage, int32_t flowType, int32_t maxIn);

    Property* getProperty(const std::string& name) const;
    PropertyFloat* getFloatProperty(const std::string& name) const;
    PropertyInt* getIntProperty(const std::string& name) const;
    PropertyBool* getBoolProperty(const std::string& name) const;
    PropertyStr* getStrProperty(const std::string& name) const;
    PropertyIntArray* getIntArrayProperty(const std::string& name) const;
    PropertyObjectNode* getObjectNodeProperty(const std::string& name) const;
    PropertySubObjectNode* getSubObjectProperty(const std::string& name) const;
    // getValue of the named property; the kind's zero when there is none of that kind.
    float getFloatVal(const std::string& name) const;
    int32_t getIntVal(const std::string& name) const;
    bool getBoolVal(const std::string& name) const;
    // The objects of the named object list; an empty list when there is none.
    const std::vector<std::shared_ptr<Object>>& getObjectNodes(const std::string& name) const;
    // Writes the group members' bound storage (not their local values).
    void setVec3Val(const std::string& name, const glm::vec3& value);
    void setVec2Val(const std::string& name, const glm::vec2& value);
    void setColorVal(const std::string& name, const glm::vec4& value);

    const std::vector<std::string>& getPropertyNames() const { return m_propertyNames; }
    // The properties in the order added.
    const std::vector<std::unique_ptr<Property>>& properties() const { return m_propertyList; }
    // (owner, property) for every property in order, each sub-object's right after its
    // SUBOBJECT_NODE property, recursively.
    std::vector<std::pair<Object*, Property*>> getAllProperties();

    // Removes, from every property of getAllProperties, the wires coming from other.
    void disconnectObject(const Object* other);
    // Takes other out of every object list of getAllProperties.
    void unlinkObject(const Object* other);
    // The first (owner, property) of getAllProperties named name that holds a live wire equal
    // to connection; a pair of nulls when there is none.
    std::pair<Object*, Property*> findConnectedInput(const PropertyConnection& connection, const std::string& name);

    // Computes this node after what it reads from; true when it computed. pass: m_particlePass
    // recomputes this node and what upstream is not computed yet, m_framePass recomputes it and
    // everything upstream, anything else computes it only when it is not computed.
    bool evaluate(int32_t pass);
    // Lists in m_upstream every node this one reads from through wires, transitively, each
    // once, in order of first discovery; sub-objects build their own lists.
    void buildDependencies();
    // Whether this node reads, through wires or object lists, from other (transitively).
    bool dependsOn(const Object* other) const;
    // The objects this one reads from directly: wire sources, then listed objects.
    std::vector<Object*> directSources() const;

    int32_t m_passNone = 0;
    int32_t m_particlePass = 1;
    int32_t m_framePass = 2;
    // Unique within the manager, which assigns it.
    int32_t m_obj_id = 0;
    // The registry key of the node's kind.
    std::string m_objType = "DEFAULT_TYPE";
    // Shown to the user; unique within the manager.
    std::string m_objName = "Default";
    bool m_computed = false;
    std::vector<Object*> m_upstream;

protected:
    bool insertProperty(std::unique_ptr<Property> property);

private:
    std::vector<std::unique_ptr<Property>> m_propertyList;
    std::unordered_map<std::string, Property*> m_properties;
    std::vector<std::string> m_propertyNames;
    // Set while the walk is inside this node, so that a cycle stops instead of recursing.
    bool m_evaluating = false;
};

// Every node of the particle graph: a position in the editor, saved with the node as the hidden
// group "UI_POS".
class NodeUIObject : public Object {
public:
    NodeUIObject();

    glm::vec2 m_uiPos{0.0f, 0.0f};
    std::string m_className = "Generic Object";
};

} // namespace dataFlow
