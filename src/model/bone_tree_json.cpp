#include "model/bone_tree_json.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"

using namespace dataExSerialize;

namespace meshBoneUtil {

namespace {

// Values by bone id. The ids this program hands out count up from zero, so ids below a bound
// set by the rig's size index a vector; any other id goes to a map.
class denseIdTable {
public:
    explicit denseIdTable(size_t count) : dense(2 * count + 64, kAbsent) {}

    // False, changing nothing, when the id already has a value.
    bool insert(int id, size_t value)
    {
        if (id >= 0 && size_t(id) < dense.size()) {
            if (dense[size_t(id)] != kAbsent) return false;
            dense[size_t(id)] = value;
            return true;
        }
        return sparse.try_emplace(id, value).second;
    }
    const size_t* find(int id) const
    {
        if (id >= 0 && size_t(id) < dense.size())
            return dense[size_t(id)] == kAbsent ? nullptr : &dense[size_t(id)];
        auto found = sparse.find(id);
        return found == sparse.end() ? nullptr : &found->second;
    }

private:
    static constexpr size_t kAbsent = size_t(-1);
    std::vector<size_t> dense;
    std::unordered_map<int, size_t> sparse;
};

// The names taken so far, as views of strings that outlive the set, in one open-addressed
// table: a big rig's names are neither copied nor given a heap node each.
class takenNames {
public:
    explicit takenNames(size_t count) { slots.resize(tableSizeFor(count)); }

    bool contains(std::string_view name) const { return slots[find(name, hashOf(name))].used; }
    void insert(std::string_view name)
    {
        if (2 * (used + 1) > slots.size()) grow();
        const size_t hash = hashOf(name);
        entry& at = slots[find(name, hash)];
        if (at.used) return;
        at = {hash, name, true};
        ++used;
    }

private:
    struct entry {
        size_t hash = 0;
        std::string_view name;
        bool used = false;
    };

    static size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
    static size_t tableSizeFor(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        return size;
    }
    // The slot holding the name, else the free slot where it would go.
    size_t find(std::string_view name, size_t hash) const
    {
        const size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i].used && !(slots[i].hash == hash && slots[i].name == name))
            i = (i + 1) & mask;
        return i;
    }
    void grow()
    {
        std::vector<entry> old(tableSizeFor(slots.size()));
        old.swap(slots);
        for (const entry& e : old) {
            if (e.used) slots[find(e.name, e.hash)] = e;
        }
    }

    std::vector<entry> slots;
    size_t used = 0;
};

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
    // Sized once for every member: a big rig then reads without growing the tables bone by bone.
    const size_t count = allBones.MemberCount();
    // The names taken so far are views of the bones' own names: a bone replaced by a later one
    // of its id waits in `replaced` till the end, so no view outlives its string.
    takenNames readNames(rules.repairNames ? count : 0);
    std::vector<meshBone*> replaced;
    // Repaired names take the smallest free number; as names are only ever added, that number
    // never goes down, so the search goes on from where it stopped.
    long long nextRepairNumber = 0;
    denseIdTable namedAsChild(rules.dropDuplicateChildIds ? count : 0);
    // The bones by slot, in the order their ids were first read; a later bone of the same id
    // takes the earlier one's slot. Their child ids lie in one array, a range per slot.
    struct readBone {
        meshBone* bone;
        size_t childBegin;
        size_t childEnd;
    };
    std::vector<readBone> slots;
    slots.reserve(count);
    denseIdTable slotOfId(count);
    std::vector<int> allChildIds;
    allChildIds.reserve(count);

    for (const auto& member : allBones.GetObject()) {
        const rapidjson::Value& boneObj = member.value;
        if (!boneObj.IsObject()) {
            isObjectElement(boneObj, "readBonesJson()",
                            "bone " + std::string(member.name.GetString(), member.name.GetStringLength()));
            continue;
        }
        // The keys are made once, not once a bone.
        static const std::string kName = "name", kId = "id", kRestParentMat = "restParentMat",
                                 kLocalStart = "localRestStartPt", kLocalEnd = "localRestEndPt",
                                 kChildren = "children";
        std::string name = readString(boneObj, kName);
        const int id = readInt(boneObj, kId);
        const glm::mat4 restParentMat = readMat4(boneObj, kRestParentMat);
        const glm::vec4 localStart = readGlmVec4(boneObj, kLocalStart);
        const glm::vec4 localEnd = readGlmVec4(boneObj, kLocalEnd);
        const std::vector<int> childIds = readIntArray(boneObj, kChildren);

        if (rules.repairNames) {
            std::string trimmed = name;
            if (trimString(trimmed).empty() || readNames.contains(name)) {
                std::string repaired;
                do {
                    repaired = "bone_" + std::to_string(nextRepairNumber++);
                } while (readNames.contains(repaired));
                result.repairedNames.push_back({name, repaired});
                name = std::move(repaired);
            }
        }

        const size_t childBegin = allChildIds.size();
        for (int childId : childIds) {
            if (rules.dropDuplicateChildIds && !namedAsChild.insert(childId, 1)) {
                log("There is a duplicate child bone with id: " + intToString(childId));
                continue;
            }
            allChildIds.push_back(childId);
        }

        auto* bone = new meshBone(name, glm::vec4(0.0f), glm::vec4(0.0f), restParentMat);
        bone->getLocalRestStartPt() = localStart;
        bone->getLocalRestEndPt() = localEnd;
        bone->calcRestData();
        bone->setTagId(id);
        if (rules.repairNames) readNames.insert(bone->getName());

        const readBone read{bone, childBegin, allChildIds.size()};
        if (slotOfId.insert(id, slots.size())) {
            slots.push_back(read);
        } else {
            readBone& earlier = slots[*slotOfId.find(id)];
            replaced.push_back(earlier.bone);
            earlier = read;
        }
    }
    for (meshBone* bone : replaced)
        delete bone;

    // Each bone's tree is kept as a set with its top bone: a link makes a cycle exactly when
    // the child is the top of the parent's own tree.
    std::vector<size_t> setOf(slots.size()); // slot -> parent slot in the sets, itself at a set's head
    std::vector<size_t> topOf(slots.size()); // head slot -> slot of the set's top bone
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        setOf[slot] = slot;
        topOf[slot] = slot;
    }
    const auto headOf = [&](size_t slot) {
        size_t head = slot;
        while (setOf[head] != head)
            head = setOf[head];
        while (setOf[slot] != head) // flatten the path walked
            slot = std::exchange(setOf[slot], head);
        return head;
    };

    for (size_t slot = 0; slot < slots.size(); ++slot) {
        meshBone* bone = slots[slot].bone;
        for (size_t c = slots[slot].childBegin; c < slots[slot].childEnd; ++c) {
            const int childId = allChildIds[c];
            const size_t* childSlot = slotOfId.find(childId);
            if (!childSlot) {
                log("Bone " + bone->getName() +
                    " lists a child id that names no bone: " + intToString(childId));
                continue;
            }
            meshBone* child = slots[*childSlot].bone;
            // A bone under two parents would be deleted twice.
            if (child->getParent()) {
                log("Bone with id " + intToString(childId) +
                    " already has a parent, it is not made a child of " + bone->getName());
                continue;
            }
            // The child has no parent, so it tops its tree; it closes a cycle when that tree
            // is the one the bone is in.
            const size_t boneHead = headOf(slot);
            if (topOf[boneHead] == *childSlot) {
                log("Bone " + bone->getName() +
                    " lists itself or an ancestor as a child: " + child->getName());
                continue;
            }
            bone->attachChild(child);
            setOf[headOf(*childSlot)] = boneHead;
        }
    }

    // Every bone now has at most one parent, so the bones form trees. The first bone read that
    // has no parent becomes the root (also when a refused cycle link named it as a child); the
    // other trees could never be reached or saved again.
    for (const readBone& read : slots) {
        if (!read.bone->getParent()) {
            result.root = read.bone;
            break;
        }
    }
    // Listed before any is deleted: deleting a tree deletes bones later in the list.
    std::vector<meshBone*> strayTops;
    for (const readBone& read : slots) {
        if (read.bone != result.root && !read.bone->getParent()) strayTops.push_back(read.bone);
    }
    for (meshBone* bone : strayTops) {
        log("Dropping bone outside the tree: " + bone->getName());
        bone->deleteChildren();
        delete bone;
    }
    return result;
}

} // namespace meshBoneUtil
