#pragma once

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

} // namespace meshBoneUtil
