#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

namespace dataFlow {

// A node of a data-flow graph: its identity within the graph and its saved form. Graph
// objects are held by shared pointers.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // "m_obj_id", "m_objType", "m_objName" and the properties into obj.
    virtual void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj);

    // Unique within the manager, which assigns it.
    int32_t m_obj_id = 0;
    // The registry key of the node's kind.
    std::string m_objType = "DEFAULT_TYPE";
    // Shown to the user; unique within the manager.
    std::string m_objName = "Default";
};

} // namespace dataFlow
