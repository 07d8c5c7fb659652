/*
 * Saves, loads and exports named vertex attachments, each a point index with a group of further
 * indices. The holder keeps them by value in one vector and leaves lookup, naming and child nodes
 * to nodeList. Writing takes two steps: the prepare methods set node names and types, then the
 * write methods add the fields to the JSON value, and the runtime export follows the same order.
 */
#include "model/vert_attach_holder.h"

#include <algorithm>

#include "model/node_list.h"
#include "model/runtime_json_member.h"

using namespace dataExSerialize;

vertAttachPoint::vertAttachPoint(int idx, const std::string& name) : idx(idx), attach_name(name) {}

// The base is default-constructed, so a copy takes over the three data fields and none of the
// source's node state.
vertAttachPoint::vertAttachPoint(const vertAttachPoint& other)
    : dataNode(), idx(other.idx), attach_name(other.attach_name), idx_group(other.idx_group)
{
}

// The base part is not assigned, so only the three data fields change.
vertAttachPoint& vertAttachPoint::operator=(const vertAttachPoint& other)
{
    idx = other.idx;
    attach_name = other.attach_name;
    idx_group = other.idx_group;
    return *this;
}

void vertAttachPoint::dataPrepareWrite(rapidjson::Document&)
{
    // Taken afresh at each save, so a change to the public attach_name needs no further call.
    setName(attach_name);
    setType("vertAttachPoint");
}

void vertAttachPoint::dataWrite(rapidjson::Document& doc)
{
    writeString(doc, getValue(), "attach_name", attach_name);
    writeInt(doc, getValue(), "idx", idx);
    writeIntArray(doc, getValue(), "idx_group", idx_group);
}

void vertAttachPoint::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    attach_name = readString(obj, "attach_name");
    idx = readInt(obj, "idx");
    idx_group = readIntArray(obj, "idx_group");
}

void vertAttachPoint::addGroupIdx(int i)
{
    if (!hasGroupIdx(i)) idx_group.push_back(i);
}

void vertAttachPoint::removeGroupIdx(int i)
{
    std::erase(idx_group, i);
}

bool vertAttachPoint::hasGroupIdx(int i) const
{
    return std::find(idx_group.begin(), idx_group.end(), i) != idx_group.end();
}

void vertAttachHolder::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Vert Attachments");
    setType("vertAttachHolder");
    nodeList::prepare(attachments, doc);
}

void vertAttachHolder::dataWrite(rapidjson::Document& doc)
{
    nodeList::write(doc, getValue(), "attachments", attachments);
}

void vertAttachHolder::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    nodeList::readAll(root, obj, "attachments", "vertAttachHolder::dataRead()", attachments);
}

// The pointer leads into the vector: adding or removing attachments can leave it dangling.
vertAttachPoint* vertAttachHolder::getAttachment(const std::string& name)
{
    return nodeList::find(attachments, name);
}

void vertAttachHolder::removeAttachment(const std::string& name)
{
    nodeList::removeNamed(attachments, name);
}

std::vector<std::string> vertAttachHolder::getAttachmentNames() const
{
    return nodeList::names(attachments);
}

void vertAttachHolder::addNewAttachment()
{
    attachments.emplace_back(0, nodeList::uniqueName(attachments, "attach_"));
}

// Looks at the groups only, not at an attachment's own idx: with idx 5 and idx_group {7, 9}, 7
// gives true and 5 gives false.
bool vertAttachHolder::isIdxInAnyGroup(int i) const
{
    return std::any_of(attachments.begin(), attachments.end(),
                       [i](const vertAttachPoint& attachment) { return attachment.hasGroupIdx(i); });
}

bool vertAttachHolder::writeRuntimeData(const std::string& path)
{
    return addRuntimeJsonMember(path, "VertAttachments", "vertAttachHolder::writeRuntimeData()",
                                [&](rapidjson::Document& doc) {
                                    runPrepareWrite(this, doc);
                                    dataWrite(doc);
                                    return &getValue();
                                });
}
