/*
 * Runs a data-flow node: it registers typed properties bound to the node's members, reads and
 * writes them by name, and walks the graph so that sources compute before their readers.
 * Properties live in one ordered list with a name map pointing into it; saving and evaluation
 * follow the list's order. A frame pass relies on m_upstream, so buildDependencies has to run
 * after the wiring changes and before evaluate. Loading fills in values and pending wires, which
 * the properties' relinkConnections later turns into pointers.
 */
#include "particles/data_flow_object.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/json_read_write.h"

namespace dataFlow {

namespace {

// The order matches the storage: member k of a group is bound to storage + k. The suffixes are
// also part of the saved names, and readJSON drops a saved name it can't find, so changing one
// loses stored values.
const char* const vec2Members[] = {".X", ".Y"};
const char* const vec3Members[] = {".X", ".Y", ".Z"};
const char* const colorMembers[] = {".R", ".G", ".B", ".A"};

// How deep evaluate has recursed on this thread.
thread_local int evaluationDepth = 0;

// static_cast checks nothing at run time, so the kind is compared first; a missing property and
// one of another kind both give null.
template <class P> P* typed(Property* property, PropertyKind kind)
{
    return property && property->kind() == kind ? static_cast<P*>(property) : nullptr;
}

} // namespace

Object::Object() = default;
Object::~Object() = default;

void Object::onCreated(ObjectsManager&) {}
void Object::postCompute() {}

// An override replaces this pull: one that neither calls it nor pulls for itself doesn't see the
// values on its wires.
void Object::compute()
{
    for (const auto& property : m_propertyList)
        property->pullConnectedValue();
}

// ---------------------------------------------------------------------------------------------
// Properties

bool Object::insertProperty(std::unique_ptr<Property> property)
{
    if (m_properties.count(property->m_name)) return false;
    property->m_owner = this;
    m_properties.emplace(property->m_name, property.get());
    m_propertyNames.push_back(property->m_name);
    // Moved last, because the lines above still read the name through the pointer. The map's plain
    // pointers stay good when the vector grows, since the properties themselves don't move.
    m_propertyList.push_back(std::move(property));
    return true;
}

namespace {
// The property keeps pointing at storage, which has to live as long as the property is used. A
// flowType of 0 makes an input, which pullConnectedValue fills from its wire; 1 makes an output,
// which addConnection demands of a source.
template <class P, class T>
std::unique_ptr<Property> makeValue(const std::string& name, T* storage, int32_t flowType, int32_t maxIn,
                                    const std::string& holder = std::string())
{
    auto property = std::make_unique<P>(name, storage);
    property->m_flow_type = flowType;
    property->m_max_connect_in_num = maxIn;
    property->m_holder_type = holder;
    return property;
}
} // namespace

bool Object::addIntProperty(const std::string& name, int32_t* storage, int32_t flowType, int32_t maxIn)
{
    return insertProperty(makeValue<PropertyInt>(name, storage, flowType, maxIn));
}
bool Object::addBoolProperty(const std::string& name, bool* storage, int32_t flowType, int32_t maxIn)
{
    return insertProperty(makeValue<PropertyBool>(name, storage, flowType, maxIn));
}
bool Object::addFloatProperty(const std::string& name, float* storage, int32_t flowType, int32_t maxIn)
{
    return insertProperty(makeValue<PropertyFloat>(name, storage, flowType, maxIn));
}
bool Object::addStrProperty(const std::string& name, std::string* storage, int32_t flowType, int32_t maxIn)
{
    return insertProperty(makeValue<PropertyStr>(name, storage, flowType, maxIn));
}
bool Object::addIntArrayProperty(const std::string& name, std::vector<int32_t>* storage, int32_t flowType,
                                 int32_t maxIn)
{
    return insertProperty(makeValue<PropertyIntArray>(name, storage, flowType, maxIn));
}

bool Object::addObjectNodeProperty(const std::string& name, PropertyObjectNode::acceptFilter filter,
                                   int32_t maxObjs, int32_t flowType, int32_t maxIn)
{
    auto property = std::make_unique<PropertyObjectNode>(name, std::move(filter), maxObjs);
    property->m_flow_type = flowType;
    property->m_max_connect_in_num = maxIn;
    return insertProperty(std::move(property));
}

// Marked as an output with no room for wires, so addConnection refuses any wire into it. The
// property gets a plain pointer and does not own the object.
bool Object::addSubObjectProperty(const std::string& name, Object* subObject)
{
    auto property = std::make_unique<PropertySubObjectNode>(name, subObject);
    property->m_flow_type = 1;
    property->m_max_connect_in_num = 0;
    return insertProperty(std::move(property));
}

// storage has to point at two floats in a row. "UI_POS" gives "UI_POS.X" on storage[0] and
// "UI_POS.Y" on storage[1]. A member whose name is taken is skipped while the other is still
// added.
void Object::addVec2Property(const std::string& name, float* storage, int32_t flowType, int32_t maxIn)
{
    for (int k = 0; k < 2; ++k)
        insertProperty(makeValue<PropertyFloat>(name + vec2Members[k], storage + k, flowType, maxIn, "VEC2"));
}
void Object::addVec3Property(const std::string& name, float* storage, int32_t flowType, int32_t maxIn)
{
    for (int k = 0; k < 3; ++k)
        insertProperty(makeValue<PropertyFloat>(name + vec3Members[k], storage + k, flowType, maxIn, "VEC3"));
}
void Object::addColorProperty(const std::string& name, float* storage, int32_t flowType, int32_t maxIn)
{
    for (int k = 0; k < 4; ++k)
        insertProperty(makeValue<PropertyFloat>(name + colorMembers[k], storage + k, flowType, maxIn, "RGBA"));
}

Property* Object::getProperty(const std::string& name) const
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : it->second;
}
PropertyFloat* Object::getFloatProperty(const std::string& name) const
{
    return typed<PropertyFloat>(getProperty(name), PropertyKind::floating);
}
PropertyInt* Object::getIntProperty(const std::string& name) const
{
    return typed<PropertyInt>(getProperty(name), PropertyKind::integer);
}
PropertyBool* Object::getBoolProperty(const std::string& name) const
{
    return typed<PropertyBool>(getProperty(name), PropertyKind::boolean);
}
PropertyStr* Object::getStrProperty(const std::string& name) const
{
    return typed<PropertyStr>(getProperty(name), PropertyKind::str);
}
PropertyIntArray* Object::getIntArrayProperty(const std::string& name) const
{
    return typed<PropertyIntArray>(getProperty(name), PropertyKind::intArray);
}
PropertyObjectNode* Object::getObjectNodeProperty(const std::string& name) const
{
    return typed<PropertyObjectNode>(getProperty(name), PropertyKind::objectNode);
}
PropertySubObjectNode* Object::getSubObjectProperty(const std::string& name) const
{
    return typed<PropertySubObjectNode>(getProperty(name), PropertyKind::subObjectNode);
}

float Object::getFloatVal(const std::string& name) const
{
    const PropertyFloat* p = getFloatProperty(name);
    return p ? p->value() : 0.0f;
}
int32_t Object::getIntVal(const std::string& name) const
{
    const PropertyInt* p = getIntProperty(name);
    return p ? p->value() : 0;
}
bool Object::getBoolVal(const std::string& name) const
{
    const PropertyBool* p = getBoolProperty(name);
    return p ? p->value() : false;
}

const std::vector<std::shared_ptr<Object>>& Object::getObjectNodes(const std::string& name) const
{
    // The function returns a reference, so the empty result has to be an object that outlives the
    // call.
    static const std::vector<std::shared_ptr<Object>> none;
    const PropertyObjectNode* p = getObjectNodeProperty(name);
    return p ? p->m_linkedObjects : none;
}

glm::vec3 Object::getVec3Val(const std::string& name) const
{
    glm::vec3 v(0.0f);
    for (int k = 0; k < 3; ++k)
        v[k] = getFloatVal(name + vec3Members[k]);
    return v;
}
glm::vec2 Object::getVec2Val(const std::string& name) const
{
    glm::vec2 v(0.0f);
    for (int k = 0; k < 2; ++k)
        v[k] = getFloatVal(name + vec2Members[k]);
    return v;
}
glm::vec4 Object::getColorVal(const std::string& name) const
{
    glm::vec4 v(0.0f);
    for (int k = 0; k < 4; ++k)
        v[k] = getFloatVal(name + colorMembers[k]);
    return v;
}

void Object::setVec3Val(const std::string& name, const glm::vec3& value)
{
    for (int k = 0; k < 3; ++k)
        if (PropertyFloat* p = getFloatProperty(name + vec3Members[k])) *p->m_value = value[k];
}
void Object::setVec2Val(const std::string& name, const glm::vec2& value)
{
    for (int k = 0; k < 2; ++k)
        if (PropertyFloat* p = getFloatProperty(name + vec2Members[k])) *p->m_value = value[k];
}
void Object::setColorVal(const std::string& name, const glm::vec4& value)
{
    for (int k = 0; k < 4; ++k)
        if (PropertyFloat* p = getFloatProperty(name + colorMembers[k])) *p->m_value = value[k];
}

// Properties A, S, B where S holds a sub-object with property P come out as A, S, P, B. The vector
// is a copy, so wires may be changed while walking it.
std::vector<std::pair<Object*, Property*>> Object::getAllProperties()
{
    std::vector<std::pair<Object*, Property*>> all;
    for (const auto& property : m_propertyList) {
        all.emplace_back(this, property.get());
        if (property->kind() != PropertyKind::subObjectNode) continue;
        if (Object* sub = static_cast<PropertySubObjectNode&>(*property).m_subObj) {
            std::vector<std::pair<Object*, Property*>> inner = sub->getAllProperties();
            all.insert(all.end(), inner.begin(), inner.end());
        }
    }
    return all;
}

void Object::disconnectObject(const Object* other)
{
    for (auto& [owner, property] : getAllProperties())
        property->removeConnectionsFromObject(other);
}

// Entries are matched by id, which is read from other again for each list, so the caller has to
// keep other alive while the lists give up their shares.
void Object::unlinkObject(const Object* other)
{
    for (auto& [owner, property] : getAllProperties())
        if (property->kind() == PropertyKind::objectNode)
            static_cast<PropertyObjectNode*>(property)->removeLinkedObject(other->m_obj_id);
}

// The node and its sub-objects may each have a property of this name, so the search goes on until
// one also holds the wire. The wire's object id is not compared.
std::pair<Object*, Property*> Object::findConnectedInput(const PropertyConnection& connection, const std::string& name)
{
    for (auto& [owner, property] : getAllProperties()) {
        if (property->m_name != name) continue;
        for (const PropertyConnection& c : property->m_connections)
            if (c.m_obj == connection.m_obj && c.m_prop == connection.m_prop && c.m_prop_name == connection.m_prop_name)
                return {owner, property};
    }
    return {nullptr, nullptr};
}

// ---------------------------------------------------------------------------------------------
// Evaluation

std::vector<Object*> Object::directSources() const
{
    std::vector<Object*> sources;
    for (const auto& property : m_propertyList) {
        if (property->kind() == PropertyKind::objectNode) {
            for (const auto& object : static_cast<const PropertyObjectNode&>(*property).m_linkedObjects)
                sources.push_back(object.get());
        } else {
            for (const PropertyConnection& c : property->m_connections)
                if (c.m_obj) sources.push_back(c.m_obj);
        }
    }
    return sources;
}

bool Object::evaluate(int32_t pass)
{
    // A particle pass clears this node alone, so wired sources keep what they have computed; a
    // frame pass clears m_upstream too. With any other pass value a computed node returns at once.
    if (pass == m_particlePass) {
        m_computed = false;
    } else {
        if (pass == m_framePass) {
            m_computed = false;
            // The flags go down before the walk begins. If this node reads B and then C, and both
            // read D, D is computed through B and C then finds it done.
            for (Object* up : m_upstream)
                up->m_computed = false;
        }
        if (m_computed) return false;
    }
    // Connects and reads refuse loops and over-deep graphs; this keeps a missed one from
    // recursing without end.
    if (m_evaluating || evaluationDepth >= kMaxGraphDepth) return false;
    // Set before the recursion, so a loop that comes back to this node returns false above rather
    // than entering it again.
    m_evaluating = true;
    ++evaluationDepth;
    for (const auto& property : m_propertyList) {
        if (property->kind() == PropertyKind::objectNode) {
            const auto& linked = static_cast<const PropertyObjectNode&>(*property).m_linkedObjects;
            for (std::size_t i = 0; i < linked.size(); ++i) {
                // Held while it computes, in case the walk changes the list.
                const std::shared_ptr<Object> object = linked[i];
                // buildDependencies does not follow object lists, so each listed object gets the
                // pass itself and clears its own upstream.
                object->evaluate(pass);
            }
        } else {
            // A frame pass has cleared everything upstream already: each source computes once
            // per walk, which gives what recomputing it at every meeting would.
            for (const PropertyConnection& c : property->m_connections)
                if (c.m_obj && !c.m_obj->m_computed) c.m_obj->evaluate(m_passNone);
        }
    }
    compute();
    postCompute();
    m_computed = true;
    --evaluationDepth;
    m_evaluating = false;
    return true;
}

void Object::buildDependencies()
{
    m_upstream.clear();
    for (const auto& property : m_propertyList)
        if (property->kind() == PropertyKind::subObjectNode)
            if (Object* sub = static_cast<PropertySubObjectNode&>(*property).m_subObj) sub->buildDependencies();

    // Depth first, sources in wire order, each listed when first met.
    std::unordered_set<const Object*> seen{this};
    std::vector<Object*> stack;
    auto pushSources = [&](const Object* object) {
        const std::size_t mark = stack.size();
        for (const auto& property : object->m_propertyList) {
            if (property->kind() == PropertyKind::objectNode || property->kind() == PropertyKind::subObjectNode)
                continue;
            for (const PropertyConnection& c : property->m_connections)
                if (c.m_obj) stack.push_back(c.m_obj);
        }
        // The stack gives back the last entry first, so each node's batch is turned round to visit
        // its first wire first. With wires to B then C, both reading D, m_upstream becomes B, D,
        // C.
        std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
    };
    pushSources(this);
    while (!stack.empty()) {
        Object* object = stack.back();
        stack.pop_back();
        // A node can wait on the stack once for each reader, and only its first visit counts. This
        // node starts in seen, so a loop never lists it as its own source.
        if (!seen.insert(object).second) continue;
        m_upstream.push_back(object);
        pushSources(object);
    }
}

// Works with its own stack and a seen set, so depth costs no recursion and a loop ends. A node
// does not depend on itself unless a loop leads back to it, which is why the connecting functions
// test for the same object separately.
bool Object::dependsOn(const Object* other) const
{
    std::unordered_set<const Object*> seen{this};
    std::vector<const Object*> stack{this};
    while (!stack.empty()) {
        const Object* object = stack.back();
        stack.pop_back();
        for (const Object* source : object->directSources()) {
            // Compared before the seen test, because other may be this node, which is in seen from
            // the start.
            if (source == other) return true;
            if (seen.insert(source).second) stack.push_back(source);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Saved form

void Object::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    dataExSerialize::writeInt(doc, obj, "m_obj_id", m_obj_id);
    dataExSerialize::writeString(doc, obj, "m_objType", m_objType);
    dataExSerialize::writeString(doc, obj, "m_objName", m_objName);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& property : m_propertyList) {
        rapidjson::Value element(rapidjson::kObjectType);
        property->writeJSON(doc, element);
        list.PushBack(element, doc.GetAllocator());
    }
    dataExSerialize::putMember(doc, obj, "m_properties", list);
}

// Properties the file leaves out keep the values they were made with, and one damaged element does
// not stop the rest. Wires are only noted as pending here, since the nodes they name may not be
// loaded yet.
void Object::readJSON(const rapidjson::Value& doc, const rapidjson::Value& obj, ObjectsManager* manager)
{
    if (!obj.IsObject()) return;
    auto it = obj.FindMember("m_properties");
    if (it == obj.MemberEnd()) return;
    const std::string reader = "dataFlow::Object::readJSON() - ERROR! \"" + m_objName + "\"";
    if (!it->value.IsArray()) {
        dataExSerialize::reportDamage(reader + ": \"m_properties\" is not a list; the node keeps its defaults.");
        return;
    }
    for (const auto& element : it->value.GetArray()) {
        if (!dataExSerialize::isObjectElement(element, reader, "a property")) continue;
        const std::string type = dataExSerialize::readString(element, "propertyType");
        const std::string name = dataExSerialize::readString(element, "m_name");
        Property* property = getProperty(name);
        // A property the node no longer defines is dropped.
        if (!property) continue;
        // Each value kind saves under its own key, so reading across kinds would miss it, and a
        // missing key sets the value to zero; refusing here keeps the default.
        if (propertyKindFromName(type) != property->kind()) {
            dataExSerialize::reportDamage(reader + " property \"" + name + "\" is saved as \"" + type +
                                          "\" where it is " + property->getTypeName() + "; it is left out.");
            continue;
        }
        property->readJSON(doc, element, manager);
    }
}

// ---------------------------------------------------------------------------------------------

NodeUIObject::NodeUIObject()
{
    // An output that takes no wires. The members are hidden by looking them up again, because
    // addVec2Property returns nothing; neither lookup can be null on a new node.
    addVec2Property("UI_POS", &m_uiPos.x, 1, 0);
    for (const char* member : {"UI_POS.X", "UI_POS.Y"})
        getProperty(member)->m_visible = false;
}

} // namespace dataFlow
