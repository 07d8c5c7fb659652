/*
 * Saves a bone tree as one flat JSON object by writing each bone of the given list under its tag
 * id, so the tree's shape survives only through the child ids stored with each bone.
 */
#include "motors/framework/bone_tree_json.h"

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"

using namespace dataExSerialize;

namespace meshBoneUtil {

bool writeBonesJson(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key,
                    const std::vector<meshBone*>& bones)
{
    rapidjson::Value bonesObj(rapidjson::kObjectType);
    for (meshBone* bone : bones)
        writeBoneJson(doc, bonesObj, intToString(bone->getTagId()), bone);
    putMember(doc, parent, key, bonesObj);
    return true;
}

bool writeBoneJson(rapidjson::Document& doc, rapidjson::Value& bonesObj, const std::string& key,
                   meshBone* bone)
{
    rapidjson::Value boneObj(rapidjson::kObjectType);
    writeString(doc, boneObj, "name", bone->getName());
    writeInt(doc, boneObj, "id", bone->getTagId());
    writeMat4(doc, boneObj, "restParentMat", bone->getRestParentMat());
    writeGlmVec4(doc, boneObj, "localRestStartPt", bone->getLocalRestStartPt());
    writeGlmVec4(doc, boneObj, "localRestEndPt", bone->getLocalRestEndPt());
    // Children are stored as ids, not nested objects, and each id is written whether or not that
    // child is in the caller's list. The list must therefore hold the whole tree for every id to
    // lead to a saved bone.
    std::vector<int> childIds;
    childIds.reserve(bone->getChildren().size());
    for (meshBone* child : bone->getChildren())
        childIds.push_back(child->getTagId());
    writeIntArray(doc, boneObj, "children", childIds);
    putMember(doc, bonesObj, key, boneObj);
    return true;
}

} // namespace meshBoneUtil
