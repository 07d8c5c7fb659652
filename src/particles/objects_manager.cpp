#include "particles/objects_manager.h"

#include <algorithm>
#include <iostream>

#include "foundation/string_util.h"
#include "particles/data_flow_object.h"

namespace dataFlow {

ObjectsManager::ObjectsManager() = default;
ObjectsManager::~ObjectsManager() = default;

void ObjectsManager::addObject(const std::shared_ptr<Object>& object)
{
    // Kept objects are kept under their names.
    std::vector<std::string> names = getObjectNames();
    names.insert(names.end(), unread.getKeys().begin(), unread.getKeys().end());
    const bool rename =
        object->m_objName.empty() || std::find(names.begin(), names.end(), object->m_objName) != names.end();
    m_Objects.push_back(object);
    // Its own former id counts, so an object keeps a higher id it brought along.
    object->m_obj_id = nextObjectId();
    if (rename) {
        names.push_back(object->m_objName);
        object->m_objName = getUniqueName("Node", names);
    }
}

std::shared_ptr<Object> ObjectsManager::findObjectById(int32_t id) const
{
    for (const auto& object : m_Objects)
        if (object->m_obj_id == id) return object;
    return nullptr;
}

std::shared_ptr<Object> ObjectsManager::findObjectByName(const std::string& name) const
{
    for (const auto& object : m_Objects)
        if (object->m_objName == name) return object;
    return nullptr;
}

int32_t ObjectsManager::nextObjectId() const
{
    int32_t largest = 0;
    for (const auto& object : m_Objects)
        largest = std::max(largest, object->m_obj_id);
    // Saved connections name kept objects by id: a new object must not take one.
    return unread.largestInt("m_obj_id", largest) + 1;
}

std::vector<std::string> ObjectsManager::getObjectNames() const
{
    std::vector<std::string> names;
    for (const auto& object : m_Objects)
        names.push_back(object->m_objName);
    return names;
}

void ObjectsManager::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(m_managerName);
    setType("ParticlesObjectManager");
}

void ObjectsManager::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value array(rapidjson::kArrayType);
    for (const auto& object : m_Objects) {
        rapidjson::Value entry(rapidjson::kObjectType);
        object->writeJSON(doc, entry);
        array.PushBack(entry, alloc);
    }
    unread.appendTo(doc, array);
    rapidjson::Value& obj = getValue();
    obj.RemoveMember("m_Objects");
    obj.AddMember("m_Objects", array, alloc);
}

void ObjectsManager::readData(const rapidjson::Value&, const rapidjson::Value& obj)
{
    if (!obj.IsObject()) return;
    auto it = obj.FindMember("m_Objects");
    if (it == obj.MemberEnd()) return;
    if (!it->value.IsArray()) {
        dataExSerialize::reportDamage("ObjectsManager::readData() - ERROR! \"m_Objects\" is not an array, objects kept.");
        return;
    }
    m_Objects.clear();
    unread.clear();
    // The node kinds come with the particle graph's own classes; until they exist, every saved
    // node is kept as read and saved back unchanged.
    for (const auto& element : it->value.GetArray()) {
        std::string name;
        auto nameIt = element.IsObject() ? element.FindMember("m_objName") : element.MemberEnd();
        if (element.IsObject() && nameIt != element.MemberEnd() && nameIt->value.IsString())
            name = nameIt->value.GetString();
        unread.keep("ObjectsManager::readData()", name, element);
    }
}

} // namespace dataFlow
