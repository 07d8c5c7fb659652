/*
 * Writes and reads a node's JSON through a table that maps member names to pointers into the
 * owner. Each binding carries one typed pointer, and that pointer selects the matching write or
 * read helper. The node keeps copies of the bindings by name, and its write and read hooks run
 * through them in turn. Bindings have to be added before those hooks run, and the bound members
 * must live as long as the bindings are used.
 */
#include "foundation/data_auto_node.h"
#include "platform/report.h"

namespace dataExSerialize {

dataAutoNodeType::dataAutoNodeType() = default;

// Each constructor sets one pointer and leaves the others null, which is how the binding remembers
// its type. Copies of a binding refer to the same member.
dataAutoNodeType::dataAutoNodeType(const std::string& name, int* member) : name(name), int_member(member) {}

dataAutoNodeType::dataAutoNodeType(const std::string& name, float* member) : name(name), float_member(member)
{
}

dataAutoNodeType::dataAutoNodeType(const std::string& name, std::string* member)
    : name(name), string_member(member)
{
}

dataAutoNodeType::dataAutoNodeType(const std::string& name, std::vector<int>* member)
    : name(name), int_list_member(member)
{
}

dataAutoNodeType::dataAutoNodeType(const std::string& name, std::vector<float>* member)
    : name(name), float_list_member(member)
{
}

dataAutoNodeType::dataAutoNodeType(const std::string& name, std::vector<std::string>* member)
    : name(name), string_list_member(member)
{
}

dataAutoNodeType::~dataAutoNodeType() = default;

const std::string& dataAutoNodeType::getName() const
{
    return name;
}

void dataAutoNodeType::runWrite(rapidjson::Value& target, rapidjson::Document& doc) const
{
    if (name.empty()) {
        tvk::report() << "dataAutoNodeType::runWrite() - ERROR! name.empty()";
        return;
    }
    // The first non-null pointer decides the JSON type. A binding made with a null member matches
    // no branch, so it writes nothing and reports nothing.
    if (int_member)
        writeInt(doc, target, name, *int_member);
    else if (float_member)
        writeFloat(doc, target, name, *float_member);
    else if (string_member)
        writeString(doc, target, name, *string_member);
    else if (int_list_member)
        writeIntArray(doc, target, name, *int_list_member);
    else if (float_list_member)
        writeFloatArray(doc, target, name, *float_list_member);
    else if (string_list_member)
        writeStringArray(doc, target, name, *string_list_member);
}

void dataAutoNodeType::runRead(const rapidjson::Value& source) const
{
    if (name.empty()) {
        tvk::report() << "dataAutoNodeType::runRead() - ERROR! name.empty()";
        return;
    }
    // The member is assigned whatever the reader returns, so a list is replaced as a whole, not
    // appended to.
    if (int_member)
        *int_member = readInt(source, name);
    else if (float_member)
        *float_member = readFloat(source, name);
    else if (string_member)
        *string_member = readString(source, name);
    else if (int_list_member)
        *int_list_member = readIntArray(source, name);
    else if (float_list_member)
        *float_list_member = readFloatArray(source, name);
    else if (string_list_member)
        *string_list_member = readStringArray(source, name);
}

dataAutoNode::dataAutoNode() = default;

dataAutoNode::~dataAutoNode() = default;

void dataAutoNode::setNameAndType(const std::string& name, const std::string& type)
{
    auto_name = name;
    auto_type = type;
}

bool dataAutoNode::addNodeType(const dataAutoNodeType& binding)
{
    // Only the name is compared: binding "size" to an int and then to a float returns false the
    // second time and keeps the int.
    return bindings.emplace(binding.getName(), binding).second;
}

void dataAutoNode::dataPrepareWrite(rapidjson::Document&)
{
    // The stored name and type reach the base node only here, so setNameAndType() has to come
    // before the write is prepared.
    setName(auto_name);
    setType(auto_type);
}

void dataAutoNode::dataWrite(rapidjson::Document& doc)
{
    // Members go into the node's own value, with doc passed along for the write helpers.
    for (const auto& [name, binding] : bindings)
        binding.runWrite(getValue(), doc);
}

void dataAutoNode::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    // Bindings read from obj, this node's object; the root is not needed.
    for (const auto& [name, binding] : bindings)
        binding.runRead(obj);
}

} // namespace dataExSerialize
