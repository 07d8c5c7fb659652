#pragma once

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class meshBone;

// The "all_bones" object through which the editor rig and the rig templates save their bone
// trees: one member per bone, keyed by its tag id, holding its name, id, rest parent matrix,
// local rest points and the ids of its direct children.
namespace meshBoneUtil {

// Writes the bones, in the given order (callers pass the root's pre-order list), as an object
// under key of parent, replacing a member of that key. Returns true.
bool writeBonesJson(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key,
                    const std::vector<meshBone*>& bones);
// Writes one bone's object under key of the bones object. Returns true.
bool writeBoneJson(rapidjson::Document& doc, rapidjson::Value& bonesObj, const std::string& key,
                   meshBone* bone);

struct boneTreeReadRules {
    // Blank and repeated names become unique "bone_" names (the editor rig keys weights by name).
    bool repairNames = false;
    // A child id listed a second time is skipped with a message.
    bool dropDuplicateChildIds = false;
};

struct boneNameRepair {
    std::string readName; // blank, or the name of an earlier bone
    std::string newName;
};

struct boneTreeReadResult {
    meshBone* root = nullptr; // owned by the caller; null when no bone is nobody's child
    std::vector<boneNameRepair> repairedNames;
};

// Rebuilds a bone tree from an "all_bones" object. Bones are linked by the "children" ids; the
// first bone read that ends up with no parent becomes the root. A child id naming no bone, a
// child that would close a cycle or get a second parent, and every bone outside the root's tree
// are left out and reported through log, so the result is always a proper tree. Near-linear in
// the number of bones, and without recursion, whatever the shape of the tree.
boneTreeReadResult readBonesJson(const rapidjson::Value& allBones, const boneTreeReadRules& rules,
                                 const std::function<void(const std::string&)>& log);

} // namespace meshBoneUtil
