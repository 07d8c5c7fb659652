#include "model/bone_tree_json.h"

#include <algorithm>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"

using namespace dataExSerialize;

namespace meshBoneUtil {

namespace {

rapidjson::Value boneJson(rapidjson::Document& doc, meshBone* bone)
{
    rapidjson::Value boneObj(rapidjson::kObjectType);
    writeString(doc, boneObj, "name", bone->getName());
    writeInt(doc, boneObj, "id", bone->getTagId());
    writeMat4(doc, boneObj, "restParentMat", bone->getRestParentMat());
    writeGlmVec4(doc, boneObj, "localRestStartPt", bone->getLocalRestStartPt());
    writeGlmVec4(doc, boneObj, "localRestEndPt", bone->getLocalRestEndPt());
    std::vector<int> childIds;
    childIds.reserve(bone->getChildren().size());
    for (meshBone* child : bone->getChildren())
        childIds.push_back(child->getTagId());
    writeIntArray(doc, boneObj, "children", childIds);
    return boneObj;
}

} // namespace

bool writeBonesJson(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key,
                    const std::vector<meshBone*>& bones)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value bonesObj(rapidjson::kObjectType);
    // A new id is appended without a search of the members written so far (which made big rigs
    // quadratic); only a repeated id replaces its earlier member, as writeBoneJson does.
    std::unordered_set<int> written;
    written.reserve(bones.size());
    for (meshBone* bone : bones) {
        const int id = bone->getTagId();
        if (written.insert(id).second) {
            rapidjson::Value boneObj = boneJson(doc, bone);
            bonesObj.AddMember(rapidjson::Value(intToString(id), alloc), boneObj, alloc);
        } else {
            writeBoneJson(doc, bonesObj, intToString(id), bone);
        }
    }
    putMember(doc, parent, key, bonesObj);
    return true;
}

bool writeBoneJson(rapidjson::Document& doc, rapidjson::Value& bonesObj, const std::string& key,
                   meshBone* bone)
{
    rapidjson::Value boneObj = boneJson(doc, bone);
    putMember(doc, bonesObj, key, boneObj);
    return true;
}

boneTreeReadResult readBonesJson(const rapidjson::Value& allBones, const boneTreeReadRules& rules,
                                 const std::function<void(const std::string&)>& log)
{
    boneTreeReadResult result;
    std::unordered_set<std::string> readNames;
    // Repaired names take the smallest free number; as names are only ever added, that number
    // never goes down, so the search goes on from where it stopped.
    long long nextRepairNumber = 0;
    std::unordered_set<int> namedAsChild;
    // Ids in the order first read; a later bone of the same id replaces the earlier one.
    std::vector<int> readOrder;
    std::unordered_map<int, meshBone*> bonesById;
    std::unordered_map<int, std::vector<int>> childIdsById;
    // Sized once for every member: a big rig then reads without growing the tables bone by bone.
    const size_t count = allBones.MemberCount();
    readNames.reserve(rules.repairNames ? count : 0);
    readOrder.reserve(count);
    bonesById.reserve(count);
    childIdsById.reserve(count);
    namedAsChild.reserve(rules.dropDuplicateChildIds ? count : 0);

    for (const auto& member : allBones.GetObject()) {
        const rapidjson::Value& boneObj = member.value;
        if (!isObjectElement(boneObj, "readBonesJson()",
                             "bone " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        std::string name = readString(boneObj, "name");
        const int id = readInt(boneObj, "id");
        const glm::mat4 restParentMat = readMat4(boneObj, "restParentMat");
        const glm::vec4 localStart = readGlmVec4(boneObj, "localRestStartPt");
        const glm::vec4 localEnd = readGlmVec4(boneObj, "localRestEndPt");
        std::vector<int> childIds = readIntArray(boneObj, "children");

        if (rules.repairNames) {
            std::string trimmed = name;
            if (trimString(trimmed).empty() || readNames.count(name) != 0) {
                std::string repaired;
                do {
                    repaired = "bone_" + std::to_string(nextRepairNumber++);
                } while (readNames.count(repaired) != 0);
                result.repairedNames.push_back({name, repaired});
                name = repaired;
            }
            readNames.insert(name);
        }

        if (rules.dropDuplicateChildIds) {
            std::vector<int> kept;
            for (int childId : childIds) {
                if (!namedAsChild.insert(childId).second) {
                    log("There is a duplicate child bone with id: " + intToString(childId));
                    continue;
                }
                kept.push_back(childId);
            }
            childIds = std::move(kept);
        }

        auto* bone = new meshBone(name, glm::vec4(0.0f), glm::vec4(0.0f), restParentMat);
        bone->getLocalRestStartPt() = localStart;
        bone->getLocalRestEndPt() = localEnd;
        bone->calcRestData();
        bone->setTagId(id);

        auto [slot, added] = bonesById.try_emplace(id, bone);
        if (added) {
            readOrder.push_back(id);
        } else {
            delete slot->second;
            slot->second = bone;
        }
        childIdsById[id] = std::move(childIds);
    }

    // Each bone's tree is kept as a set with its top bone: a link makes a cycle exactly when
    // the child is the top of the parent's own tree.
    std::unordered_map<int, int> setOf; // id -> parent id in the sets, itself at a set's head
    std::unordered_map<int, int> topOf; // head id -> id of the set's top bone
    setOf.reserve(readOrder.size());
    topOf.reserve(readOrder.size());
    for (int id : readOrder) {
        setOf[id] = id;
        topOf[id] = id;
    }
    const auto headOf = [&](int id) {
        int head = id;
        while (setOf[head] != head)
            head = setOf[head];
        while (setOf[id] != head) // flatten the path walked
            id = std::exchange(setOf[id], head);
        return head;
    };

    for (int id : readOrder) {
        meshBone* bone = bonesById[id];
        for (int childId : childIdsById[id]) {
            auto child = bonesById.find(childId);
            if (child == bonesById.end()) {
                log("Bone " + bone->getName() +
                    " lists a child id that names no bone: " + intToString(childId));
                continue;
            }
            // A bone under two parents would be deleted twice.
            if (child->second->getParent()) {
                log("Bone with id " + intToString(childId) +
                    " already has a parent, it is not made a child of " + bone->getName());
                continue;
            }
            // The child has no parent, so it tops its tree; it closes a cycle when that tree
            // is the one the bone is in.
            const int boneHead = headOf(id);
            if (topOf[boneHead] == childId) {
                log("Bone " + bone->getName() +
                    " lists itself or an ancestor as a child: " + child->second->getName());
                continue;
            }
            bone->attachChild(child->second);
            setOf[headOf(childId)] = boneHead;
        }
    }

    // Every bone now has at most one parent, so the bones form trees. The first bone read that
    // has no parent becomes the root (also when a refused cycle link named it as a child); the
    // other trees could never be reached or saved again.
    for (int id : readOrder) {
        if (!bonesById[id]->getParent()) {
            result.root = bonesById[id];
            break;
        }
    }
    std::vector<meshBone*> strayTops;
    for (int id : readOrder) {
        meshBone* bone = bonesById[id];
        if (bone != result.root && !bone->getParent()) strayTops.push_back(bone);
    }
    for (meshBone* bone : strayTops) {
        log("Dropping bone outside the tree: " + bone->getName());
        bone->deleteChildren();
        delete bone;
    }
    return result;
}

} // namespace meshBoneUtil
