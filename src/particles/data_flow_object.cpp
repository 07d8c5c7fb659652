#include "particles/data_flow_object.h"

#include "foundation/json_read_write.h"

namespace dataFlow {

Object::Object() = default;
Object::~Object() = default;

void Object::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj)
{
    dataExSerialize::writeInt(doc, obj, "m_obj_id", m_obj_id);
    dataExSerialize::writeString(doc, obj, "m_objType", m_objType);
    dataExSerialize::writeString(doc, obj, "m_objName", m_objName);
    // A node kind without properties saves an empty list.
    obj.RemoveMember("m_properties");
    obj.AddMember("m_properties", rapidjson::Value(rapidjson::kArrayType), doc.GetAllocator());
}

} // namespace dataFlow
