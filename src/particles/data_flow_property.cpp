/*
 * Implements the properties of a node: the rules for wiring an output to an input, the copying of
 * a wired value, and the saved form. Loading takes two steps, because a saved wire names its
 * source by id: readJSON stores wires and object ids as pending, and relinkConnections turns them
 * into pointers once the objects exist. Records whose id the manager keeps are carried along
 * unlinked and written back when saving. Damaged parts are reported and left out while the rest is
 * read.
 */
#include "particles/data_flow_property.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/json_read_write.h"
#include "particles/data_flow_message.h"
#include "particles/data_flow_object.h"
#include "particles/objects_manager.h"

namespace dataFlow {

using dataExSerialize::reportDamage;

namespace {

const char* const cycleMessage = "Connection would make a loop in the graph";

std::string where(const Property& property)
{
    const Object* owner = property.owner();
    return "\"" + (owner ? owner->m_objName : std::string()) + "\" property \"" + property.m_name + "\"";
}

void damaged(const Property& property, const std::string& what)
{
    reportDamage("dataFlow::Property::readJSON() - ERROR! " + where(property) + ": " + what + "; it is left out.");
}

// The member of key, or null, with the warning the read functions give, when it is missing.
const rapidjson::Value* member(const rapidjson::Value& element, const char* key, const char* reader)
{
    auto it = element.FindMember(key);
    if (it != element.MemberEnd()) return &it->value;
    tvk::report() << reader << "() - Warning, " << key << " not found!";
    return nullptr;
}

// Each version returns false on a wrong type and leaves out as it was, so the caller can keep the
// value it has.
template <class T> bool readValue(const rapidjson::Value& v, T& out);

template <> bool readValue(const rapidjson::Value& v, std::string& out)
{
    if (!v.IsString()) return false;
    out.assign(v.GetString(), v.GetStringLength());
    return true;
}
template <> bool readValue(const rapidjson::Value& v, int32_t& out)
{
    // A number with a fraction or beyond 32 bits fails, as 1.5 and 3000000000 do.
    if (!v.IsInt()) return false;
    out = v.GetInt();
    return true;
}
template <> bool readValue(const rapidjson::Value& v, bool& out)
{
    if (!v.IsBool()) return false;
    out = v.GetBool();
    return true;
}
template <> bool readValue(const rapidjson::Value& v, float& out)
{
    if (!v.IsNumber()) return false;
    const double d = v.GetDouble();
    // Converting a double beyond float's range is undefined in C++, so 1e39 is refused before the
    // cast. Whole numbers such as 3 are accepted, as IsNumber covers them.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}
template <> bool readValue(const rapidjson::Value& v, std::vector<int32_t>& out)
{
    if (!v.IsArray()) return false;
    // Read into a list of its own, so a bad element in the middle does not leave out half filled.
    std::vector<int32_t> read;
    read.reserve(v.Size());
    for (const auto& e : v.GetArray()) {
        if (!e.IsInt()) return false;
        read.push_back(e.GetInt());
    }
    out = std::move(read);
    return true;
}

void writeValue(rapidjson::Document& doc, rapidjson::Value& obj, const char* key, const std::string& v)
{
    dataExSerialize::writeString(doc, obj, key, v);
}
void writeValue(rapidjson::Document& doc, rapidjson::Value& obj, const char* key, int32_t v)
{
    dataExSerialize::writeInt(doc, obj, key, v);
}
void writeValue(rapidjson::Document& doc, rapidjson::Value& obj, const char* key, bool v)
{
    dataExSerialize::writeBool(doc, obj, key, v);
}
void writeValue(rapidjson::Document& doc, rapidjson::Value& obj, const char* key, float v)
{
    dataExSerialize::writeFloat(doc, obj, key, v);
}
void writeValue(rapidjson::Document& doc, rapidjson::Value& obj, const char* key, const std::vector<int32_t>& v)
{
    dataExSerialize::writeIntArray(doc, obj, key, std::vector<int>(v.begin(), v.end()));
}

// The primary template has no body, so a ValueProperty of a kind without a specialisation does not
// compile. name and key appear in the saved files, and reader names the function in the
// missing-key warning, as in "readInt() - Warning, intVal not found!".
template <PropertyKind K> struct kindInfo;
template <> struct kindInfo<PropertyKind::str> {
    static constexpr const char* reader = "readString";
    static constexpr const char* name = "STR";
    static constexpr const char* key = "strVal";
};
template <> struct kindInfo<PropertyKind::integer> {
    static constexpr const char* reader = "readInt";
    static constexpr const char* name = "INT";
    static constexpr const char* key = "intVal";
};
template <> struct kindInfo<PropertyKind::boolean> {
    static constexpr const char* reader = "readBool";
    static constexpr const char* name = "BOOL";
    static constexpr const char* key = "boolVal";
};
template <> struct kindInfo<PropertyKind::floating> {
    static constexpr const char* reader = "readFloat";
    static constexpr const char* name = "FLOAT";
    static constexpr const char* key = "floatVal";
};
template <> struct kindInfo<PropertyKind::intArray> {
    static constexpr const char* reader = "readIntArray";
    static constexpr const char* name = "INT_ARRAY";
    static constexpr const char* key = "intArrayVal";
};

} // namespace

// The spellings of the value kinds have to equal kindInfo's names, as Object::readJSON compares
// the result with the property's kind and leaves out a mismatch. An unknown name gives none.
PropertyKind propertyKindFromName(const std::string& name)
{
    static const std::pair<const char*, PropertyKind> kinds[] = {
        {"STR", PropertyKind::str},           {"INT", PropertyKind::integer},
        {"BOOL", PropertyKind::boolean},      {"FLOAT", PropertyKind::floating},
        {"INT_ARRAY", PropertyKind::intArray}, {"OBJECT_NODE", PropertyKind::objectNode},
        {"SUBOBJECT_NODE", PropertyKind::subObjectNode}};
    for (const auto& [key, kind] : kinds)
        if (name == key) return kind;
    return PropertyKind::none;
}

// ---------------------------------------------------------------------------------------------
// Base

Property::Property(std::string name, PropertyKind kind) : m_name(std::move(name)), m_kind(kind) {}
Property::~Property() = default;

const char* Property::getTypeName() const
{
    return "";
}

// The wire runs from source into this property, and no value is copied until compute pulls it.
// Each refusal posts a message and changes nothing. If B already reads from A, wiring an output of
// B into A finds that B depends on A and is refused.
bool Property::addConnection(Property* source, Object* sourceObject)
{
    // One message covers four cases: no source, no room left, a source that is not an output, and
    // an object list as the target. A limit of 0 refuses every wire.
    if (!source || int32_t(m_connections.size()) >= m_max_connect_in_num || source->m_flow_type != 1 ||
        m_kind == PropertyKind::objectNode) {
        postMessage("Max Connections Exceeded");
        return false;
    }
    if (hasConnection(source->m_name, sourceObject ? sourceObject->m_obj_id : -1)) {
        postMessage("Connection already Exists");
        return false;
    }
    if (std::string(getTypeName()) != source->getTypeName()) {
        postMessage(std::string("Incorrect Type for Connection: ") + source->getTypeName() + " to " + getTypeName());
        return false;
    }
    // A wire whose source reads from this node would make evaluation recurse without end.
    if (sourceObject && m_owner && (sourceObject == m_owner || sourceObject->dependsOn(m_owner))) {
        postMessage(cycleMessage);
        return false;
    }
    m_connections.push_back({source->m_name, source, sourceObject ? sourceObject->m_obj_id : -1, sourceObject});
    return true;
}

bool Property::hasConnection(const std::string& sourceName, int32_t sourceId) const
{
    return std::any_of(m_connections.begin(), m_connections.end(), [&](const PropertyConnection& c) {
        return c.m_prop_name == sourceName && c.m_obj_id == sourceId;
    });
}

// Matches by name and id, as hasConnection does; the two functions below match by pointer. None of
// the three touches pending or kept records.
void Property::removeConnection(const std::string& sourceName, int32_t sourceId)
{
    std::erase_if(m_connections,
                  [&](const PropertyConnection& c) { return c.m_prop_name == sourceName && c.m_obj_id == sourceId; });
}

void Property::removeConnectionsFromObject(const Object* object)
{
    std::erase_if(m_connections, [&](const PropertyConnection& c) { return c.m_obj == object; });
}

void Property::removeConnectionsFromProperty(const Property* property)
{
    std::erase_if(m_connections, [&](const PropertyConnection& c) { return c.m_prop == property; });
}

void Property::pullConnectedValue()
{
    if (m_flow_type != 0 || m_connections.size() != 1) return;
    const Property* source = m_connections.front().m_prop;
    // The kinds have to match before the casts below, which are not checked at run time.
    if (!source || source->m_flow_type != 1 || source->m_kind != m_kind) return;
    // The value goes into m_localValue and not into the bound storage, so a pulled value is not
    // what writeJSON saves, which is *m_value.
    switch (m_kind) {
    case PropertyKind::integer:
        static_cast<PropertyInt*>(this)->m_localValue = static_cast<const PropertyInt*>(source)->value();
        break;
    case PropertyKind::boolean:
        static_cast<PropertyBool*>(this)->m_localValue = static_cast<const PropertyBool*>(source)->value();
        break;
    case PropertyKind::floating:
        static_cast<PropertyFloat*>(this)->m_localValue = static_cast<const PropertyFloat*>(source)->value();
        break;
    default:
        // Strings and lists are never pulled.
        break;
    }
}

void Property::relinkConnections(const ObjectsManager& manager, const objectsById& objects)
{
    // Live connections are not cleared here, since readPendingConnections empties them when it
    // accepts the file's wiring; a property without saved wiring keeps the wires it was made with.
    m_keptConnections.clear();
    for (PropertyConnection& record : m_pendingConnections) {
        // Tested before the lookup, because a kept id may have no object in the map and would be
        // dropped as a dead wire. The record stays unlinked and writeBase saves it again.
        if (manager.isKeptObjectId(record.m_obj_id)) {
            m_keptConnections.push_back(record);
            continue;
        }
        const auto found = objects.find(record.m_obj_id);
        Object* object = found == objects.end() ? nullptr : found->second.get();
        Property* source = object ? object->getProperty(record.m_prop_name) : nullptr;
        // Wires to a node or property that no longer exists are dropped.
        if (!source) continue;
        // Anything our own connect would refuse is damage: no program of ours saves it.
        std::string refused;
        // These are addConnection's tests on count, direction, repeats and kind, but a refusal
        // goes to the damage report and posts no message.
        if (int32_t(m_connections.size()) >= m_max_connect_in_num || source->m_flow_type != 1 ||
            m_kind == PropertyKind::objectNode)
            refused = "more wires than it takes, or a wire from an input";
        else if (hasConnection(record.m_prop_name, record.m_obj_id))
            refused = "the same wire twice";
        else if (source->m_kind != m_kind)
            refused = std::string("a wire from a ") + source->getTypeName() + " property";
        if (!refused.empty()) {
            damaged(*this, refused + " (from \"" + object->m_objName + "\" property \"" + record.m_prop_name + "\")");
            continue;
        }
        record.m_obj = object;
        record.m_prop = source;
        m_connections.push_back(record);
    }
    // Emptied so that a second call does not link the same records again.
    m_pendingConnections.clear();
}

// Live and kept wires go into one list, and both need just the name and id, as pointers mean
// nothing in a file. Pending records are not written, so relinkConnections has to run between
// loading and saving.
void Property::writeBase(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value wires(rapidjson::kArrayType);
    auto add = [&](const PropertyConnection& c) {
        rapidjson::Value wire(rapidjson::kObjectType);
        wire.AddMember("m_prop_name", rapidjson::Value(c.m_prop_name, alloc), alloc);
        wire.AddMember("m_obj_id", c.m_obj_id, alloc);
        wires.PushBack(wire, alloc);
    };
    for (const PropertyConnection& c : m_connections)
        add(c);
    for (const PropertyConnection& c : m_keptConnections)
        add(c);
    dataExSerialize::putMember(doc, obj, "m_connections", wires);
    dataExSerialize::writeString(doc, obj, "propertyType", getTypeName());
    dataExSerialize::writeString(doc, obj, "m_name", m_name);
    // The holder, limit and flow type are written but not read back: the node's own definition
    // decides them.
    dataExSerialize::writeString(doc, obj, "m_holder_type", m_holder_type);
    dataExSerialize::writeInt(doc, obj, "m_max_connect_in_num", m_max_connect_in_num);
    dataExSerialize::writeInt(doc, obj, "m_flow_type", m_flow_type);
}

void Property::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    writeBase(doc, obj);
}

void Property::readPendingConnections(const rapidjson::Value& element)
{
    auto it = element.FindMember("m_connections");
    if (it == element.MemberEnd()) return;
    // No more wires than the input takes, as a graph holds no more than kMaxGraphNodes nodes:
    // the file must not widen it, and a list of thousands would each be read and refused. The
    // node keeps the wiring it was made with.
    const std::size_t takes = std::size_t(std::max(m_max_connect_in_num, 0));
    // For a limit of 1, a saved list of 2 wires is reported and ignored as a whole. A negative
    // limit has become 0 above, where a plain conversion to size_t would give a huge number.
    if (it->value.IsArray() && it->value.Size() > takes) {
        damaged(*this, "\"m_connections\" holds " + std::to_string(it->value.Size()) + " wires, more than the " +
                           std::to_string(takes) + " it takes");
        return;
    }
    // The saved wiring replaces the one the node was made with (a solver's shader).
    m_connections.clear();
    m_pendingConnections.clear();
    if (!it->value.IsArray()) {
        damaged(*this, "\"m_connections\" is not a list");
        return;
    }
    for (const auto& wire : it->value.GetArray()) {
        const rapidjson::Value* name = nullptr;
        const rapidjson::Value* id = nullptr;
        if (wire.IsObject()) {
            auto n = wire.FindMember("m_prop_name");
            auto i = wire.FindMember("m_obj_id");
            if (n != wire.MemberEnd() && n->value.IsString()) name = &n->value;
            if (i != wire.MemberEnd() && i->value.IsInt()) id = &i->value;
        }
        if (!name || !id) {
            damaged(*this, "a wire without a property name and an object id");
            continue;
        }
        m_pendingConnections.push_back({name->GetString(), nullptr, id->GetInt(), nullptr});
    }
}

void Property::readJSON(const rapidjson::Value&, const rapidjson::Value& element, ObjectsManager*)
{
    readPendingConnections(element);
}

// ---------------------------------------------------------------------------------------------
// Value kinds

template <class T, PropertyKind K> const char* ValueProperty<T, K>::getTypeName() const
{
    return kindInfo<K>::name;
}

template <class T, PropertyKind K>
void ValueProperty<T, K>::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    writeBase(doc, obj);
    writeValue(doc, obj, kindInfo<K>::key, *m_value);
}

// A missing key sets the value to T's zero, while a value of the wrong type is reported and the
// old one stays. For a FLOAT holding 0.5, a file without "floatVal" gives 0, and one with text
// under that key leaves 0.5.
template <class T, PropertyKind K>
void ValueProperty<T, K>::readJSON(const rapidjson::Value&, const rapidjson::Value& element, ObjectsManager*)
{
    readPendingConnections(element);
    const rapidjson::Value* v = member(element, kindInfo<K>::key, kindInfo<K>::reader);
    if (!v) {
        // As the read functions do for a missing key.
        *m_value = T{};
        return;
    }
    T read{};
    if (!readValue(*v, read)) {
        damaged(*this, std::string("\"") + kindInfo<K>::key + "\" is not a " + kindInfo<K>::name + " value");
        return;
    }
    *m_value = std::move(read);
}

// The member bodies are in this file, so other files can link only against the kinds instantiated
// here. A new value kind also needs a kindInfo, a readValue and a writeValue, an entry in
// propertyKindFromName and, if it is to follow wires, a case in pullConnectedValue.
template class ValueProperty<std::string, PropertyKind::str>;
template class ValueProperty<int32_t, PropertyKind::integer>;
template class ValueProperty<bool, PropertyKind::boolean>;
template class ValueProperty<float, PropertyKind::floating>;
template class ValueProperty<std::vector<int32_t>, PropertyKind::intArray>;

// ---------------------------------------------------------------------------------------------
// Object lists

PropertyObjectNode::PropertyObjectNode(std::string name, acceptFilter filter, int32_t maxObjs)
    : Property(std::move(name), PropertyKind::objectNode), m_maxObjs(maxObjs), m_acceptFilter(std::move(filter))
{
}

bool PropertyObjectNode::addObjectConnection(const std::shared_ptr<Object>& object)
{
    // An object already listed fails here, even where the list holds one and it would only replace
    // itself.
    if (!accepts(object.get()) || findLinkedObject(object->m_obj_id)) {
        postMessage("Cannot add as Object Connection");
        return false;
    }
    if (m_owner && (object.get() == m_owner || object->dependsOn(m_owner))) {
        postMessage(cycleMessage);
        return false;
    }
    // A limit of 1 replaces the held object, 2 or more refuses once full, and 0 or less sets no
    // limit. The tests above come first, so a refused object does not cost the list the one it
    // holds.
    if (m_maxObjs == 1) {
        m_linkedObjects.clear();
    } else if (m_maxObjs >= 2 && int32_t(m_linkedObjects.size()) >= m_maxObjs) {
        return false;
    }
    m_linkedObjects.push_back(object);
    return true;
}

bool PropertyObjectNode::removeLinkedObject(int32_t id)
{
    return std::erase_if(m_linkedObjects, [&](const std::shared_ptr<Object>& o) { return o->m_obj_id == id; }) > 0;
}

std::shared_ptr<Object> PropertyObjectNode::findLinkedObject(int32_t id) const
{
    for (const auto& object : m_linkedObjects)
        if (object->m_obj_id == id) return object;
    return nullptr;
}

// m_objsData stays filled, so a second call rebuilds the list from the ids last read; objects
// added since through addObjectConnection go with the clear.
void PropertyObjectNode::relinkConnections(const ObjectsManager& manager, const objectsById& objects)
{
    m_linkedObjects.clear();
    m_keptIds.clear();
    for (int32_t id : m_objsData) {
        // A kept id is saved again by writeJSON, behind the linked ones, rather than lost for want
        // of an object.
        if (manager.isKeptObjectId(id)) {
            m_keptIds.push_back(id);
            continue;
        }
        // Every saved id that names an object is linked again, without the accept filter: an
        // object may still be half-read while links are restored, and the lists' users look
        // at what kind each object is.
        if (const auto found = objects.find(id); found != objects.end())
            m_linkedObjects.push_back(found->second);
    }
}

void PropertyObjectNode::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    writeBase(doc, obj);
    dataExSerialize::writeInt(doc, obj, "m_maxObjs", m_maxObjs);
    std::vector<int> ids;
    for (const auto& object : m_linkedObjects)
        ids.push_back(object->m_obj_id);
    ids.insert(ids.end(), m_keptIds.begin(), m_keptIds.end());
    dataExSerialize::writeIntArray(doc, obj, "m_objsData", ids);
}

void PropertyObjectNode::readJSON(const rapidjson::Value&, const rapidjson::Value& element, ObjectsManager*)
{
    // The list's limit is the node's, not the file's: a file must not widen it.
    auto it = element.FindMember("m_objsData");
    if (it == element.MemberEnd()) return;
    std::vector<int32_t> ids;
    if (!readValue(it->value, ids)) {
        damaged(*this, "\"m_objsData\" is not a list of ids");
        return;
    }
    // Unlike a wire list, an overlong object list is cut and not ignored: with a limit of 1, the
    // ids 7 and 9 leave 7. A limit of 0 or less lets every id through.
    if (m_maxObjs > 0 && ids.size() > std::size_t(m_maxObjs)) {
        damaged(*this, std::to_string(ids.size()) + " objects listed where " + std::to_string(m_maxObjs) +
                           " are the most it takes");
        ids.resize(std::size_t(m_maxObjs));
    }
    m_objsData = std::move(ids);
}

// ---------------------------------------------------------------------------------------------
// Sub-objects

PropertySubObjectNode::PropertySubObjectNode(std::string name, Object* subObject)
    : Property(std::move(name), PropertyKind::subObjectNode), m_subObj(subObject)
{
}

// The sub-object writes its own properties and, through them, any sub-objects they hold.
// Object::writeJSON saves its id, type and name too, but Object::readJSON takes back the
// properties alone.
void PropertySubObjectNode::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    writeBase(doc, obj);
    if (!m_subObj) return;
    rapidjson::Value sub(rapidjson::kObjectType);
    m_subObj->writeJSON(doc, sub);
    dataExSerialize::putMember(doc, obj, "m_subObj", sub);
}

// Reads into the sub-object the node was built with and never makes one, so without saved data
// that object keeps its state. Wiring is not read, as addSubObjectProperty leaves no room for
// wires.
void PropertySubObjectNode::readJSON(const rapidjson::Value& doc, const rapidjson::Value& element,
                                     ObjectsManager* manager)
{
    if (!m_subObj) return;
    auto it = element.FindMember("m_subObj");
    if (it == element.MemberEnd()) return;
    if (!it->value.IsObject()) {
        damaged(*this, "\"m_subObj\" is not an object");
        return;
    }
    m_subObj->readJSON(doc, it->value, manager);
}

} // namespace dataFlow
