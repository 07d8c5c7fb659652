/*
 * Edits named groups of bones and regions, resolves them against a rig, and carries the
 * process-wide list to and from JSON. A group stores names only, and getBones and getRegions match
 * them at call time, so no group holds a pointer that could go stale. Saving walks the list
 * through writeGroup into one array, and loading runs readGroup over each element of that array.
 * The list functions work directly on boneRegionGroups and take no lock.
 */
#include "model/bone_region_group.h"

#include <algorithm>
#include <iostream>

#include "foundation/json_read_write.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"

using namespace dataExSerialize;

std::vector<boneRegionGroup> boneRegionGroups;

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void boneRegionGroup::addBoneName(const std::string& name)
{
    if (!contains(m_boneNames, name)) m_boneNames.push_back(name);
}

bool boneRegionGroup::removeBoneName(const std::string& name)
{
    return std::erase(m_boneNames, name) > 0;
}

void boneRegionGroup::addRegionName(const std::string& name)
{
    m_regionNames.push_back(name);
}

bool boneRegionGroup::removeRegionName(const std::string& name)
{
    return std::erase(m_regionNames, name) > 0;
}

std::vector<meshBone*> boneRegionGroup::getBones(meshRenderBoneComposition& rig) const
{
    std::vector<meshBone*> out;
    if (!rig.getRootBone()) return out;
    // The order comes from the rig's tree, not from m_boneNames, and a stored name that no bone
    // has adds nothing.
    for (meshBone* bone : rig.getRootBone()->getAllChildren()) {
        if (contains(m_boneNames, bone->getName())) out.push_back(bone);
    }
    return out;
}

std::vector<meshRenderRegion*> boneRegionGroup::getRegions(meshRenderBoneComposition& rig) const
{
    std::vector<meshRenderRegion*> out;
    // Walking the regions rather than the names means a name stored twice still yields its region
    // once, while two regions sharing one name are both returned.
    for (meshRenderRegion* region : rig.getRegions()) {
        if (contains(m_regionNames, region->getName())) out.push_back(region);
    }
    return out;
}

void boneRegionGroup::writeGroup(rapidjson::Document& doc, rapidjson::Value& array) const
{
    rapidjson::Value group(rapidjson::kObjectType);
    writeString(doc, group, "m_name", m_name);
    writeStringArray(doc, group, "m_boneNames", m_boneNames);
    writeStringArray(doc, group, "m_regionNames", m_regionNames);
    // PushBack moves the group into the array and leaves the local value null; the memory must
    // come from the allocator of the document that will hold the array.
    array.PushBack(group, doc.GetAllocator());
}

void boneRegionGroup::readGroup(const rapidjson::Value& array, rapidjson::SizeType index)
{
    const rapidjson::Value& element = array[index];
    m_name = readString(element, "m_name");
    m_boneNames = readStringArray(element, "m_boneNames");
    m_regionNames = readStringArray(element, "m_regionNames");
}

void addBoneRegionGroup(const boneRegionGroup& group)
{
    boneRegionGroups.push_back(group);
}

bool removeBoneRegionGroup(const std::string& name)
{
    std::erase_if(boneRegionGroups, [&](const boneRegionGroup& group) { return group.m_name == name; });
    return true;
}

boneRegionGroup* findBoneRegionGroup(const std::string& name)
{
    // The result points into the vector, so adding or removing groups, or reading the list again,
    // can leave it dangling.
    auto it = std::find_if(boneRegionGroups.begin(), boneRegionGroups.end(),
                           [&](const boneRegionGroup& group) { return group.m_name == name; });
    return it == boneRegionGroups.end() ? nullptr : &*it;
}

std::vector<std::string> getBoneRegionGroupNames()
{
    std::vector<std::string> names;
    names.reserve(boneRegionGroups.size());
    for (const boneRegionGroup& group : boneRegionGroups)
        names.push_back(group.m_name);
    return names;
}

void writeBoneRegionGroups(rapidjson::Document& doc)
{
    // A new document holds null, and members can only be added to an object; any other non-object
    // content is discarded here.
    if (!doc.IsObject()) doc.SetObject();
    rapidjson::Value array(rapidjson::kArrayType);
    for (const boneRegionGroup& group : boneRegionGroups)
        group.writeGroup(doc, array);
    putMember(doc, doc, "GroupBones", array);
}

bool readBoneRegionGroups(const rapidjson::Value& root)
{
    if (!root.IsObject()) return false;
    auto found = root.FindMember("GroupBones");
    if (found == root.MemberEnd()) return false;
    const rapidjson::Value& array = found->value;
    if (!array.IsArray()) {
        dataExSerialize::reportDamage("readBoneRegionGroups() - WARNING! GroupBones is not an array, the groups are kept.");
        return false;
    }
    // The old list is dropped only after the checks above, so a refused read changes nothing. An
    // empty array passes them, leaves no groups and returns true.
    boneRegionGroups.clear();
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i) {
        boneRegionGroup group;
        group.readGroup(array, i);
        boneRegionGroups.push_back(group);
    }
    return true;
}
