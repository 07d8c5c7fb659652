#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

class meshBone;
class meshRenderBoneComposition;
class meshRenderRegion;

// A named collection of bones and regions, held by name so that a renamed or deleted bone
// simply matches nothing. Resolved against a posed rig when needed.
class boneRegionGroup {
public:
    // Appends unless already a member.
    void addBoneName(const std::string& name);
    // Removes every occurrence; true when something was removed.
    bool removeBoneName(const std::string& name);
    // Appends even when already a member.
    void addRegionName(const std::string& name);
    bool removeRegionName(const std::string& name);

    // The rig's bones (depth first, root first) whose names are members; none without a root.
    std::vector<meshBone*> getBones(meshRenderBoneComposition& rig) const;
    // The rig's regions, in their stored order, whose names are members.
    std::vector<meshRenderRegion*> getRegions(meshRenderBoneComposition& rig) const;

    // Appends the group's object to array.
    void writeGroup(rapidjson::Document& doc, rapidjson::Value& array) const;
    // Replaces the three fields from element index of array.
    void readGroup(const rapidjson::Value& array, rapidjson::SizeType index);

    std::string m_name;
    std::vector<std::string> m_boneNames;
    std::vector<std::string> m_regionNames;
};

// The process-wide list of groups, in insertion order; saved in the project's meta data.
extern std::vector<boneRegionGroup> boneRegionGroups;

// Appends a copy.
void addBoneRegionGroup(const boneRegionGroup& group);
// Removes every group of that name.
bool removeBoneRegionGroup(const std::string& name);
// The first group of that name, or null.
boneRegionGroup* findBoneRegionGroup(const std::string& name);
std::vector<std::string> getBoneRegionGroupNames();
// Writes the list as "GroupBones" at the end of the document's root object.
void writeBoneRegionGroups(rapidjson::Document& doc);
// Replaces the list from root's "GroupBones"; false, keeping the list, when it has none.
bool readBoneRegionGroups(const rapidjson::Value& root);
