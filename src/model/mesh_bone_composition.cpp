/*
 * Maintains a rig's triangle packages, bone tree and weighting table, and stores them as sections
 * of a JSON object. Tag ids come from two counters rebuilt from the highest id found, so ids
 * handed out after a read lie above those it brought in. Reading takes the packages first, then
 * the table, then the bones, because repairing a bone name adds weight vectors to packages already
 * in the list; the counters come last. The free functions at the end reorder and measure plain
 * package lists and need no rig.
 */
#include "model/mesh_bone_composition.h"
#include "platform/report.h"

#include <algorithm>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "model/bone_tree_json.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"

using namespace dataExSerialize;
using rapidjson::Value;

namespace {

const char* const kNodeName = "meshBoneComposition";
const char* const kReadPrefix = "meshBoneComposition::dataRead() - WARNING! ";

void deleteTree(meshBone* bone)
{
    bone->deleteChildren();
    delete bone;
}

// Null means the key is absent, which callers treat differently from a section of the wrong type.
// FindMember requires obj to be an object.
const Value* findMember(const Value& obj, const char* key)
{
    auto found = obj.FindMember(key);
    return found == obj.MemberEnd() ? nullptr : &found->value;
}

} // namespace

meshBoneComposition::meshBoneComposition()
{
    // With no packages and no bones both counters become 1, so the first id handed out by either
    // is 2.
    updateTriTagIdCnter();
    updateBoneTagIdCnter();
}

meshBoneComposition::~meshBoneComposition() = default;

// Tag ids

int meshBoneComposition::getTriTagIdCnter()
{
    // A counter below the package count is taken as a sign that packages were listed without
    // updating it: with 3 packages and a counter of 1 it is recomputed before the increment.
    if (tri_tag_id_cnter >= 0 && tri_tag_id_cnter < static_cast<int>(tri_packages.size())) {
        tvk::report()
            << "meshBoneComposition::getTriTagIdCnter() - FATAL ERROR! tri_tag_id_cnter not initialized!";
        // A counter behind the packages could hand out an id already in use.
        updateTriTagIdCnter();
    }
    return ++tri_tag_id_cnter;
}

// Ends one above the highest tag id in use, and the next request increments again: with ids 3 and
// 7 the counter is 8 and the next package gets 9.
void meshBoneComposition::updateTriTagIdCnter()
{
    int highest = 0;
    for (const meshTriPackage* package : tri_packages) {
        highest = std::max(highest, package->getTagId());
    }
    tri_tag_id_cnter = highest + 1;
}

void meshBoneComposition::updateBoneTagIdCnter()
{
    // A tree put in through setRootBone needs this call before new bone ids are drawn. Without a
    // root the counter returns to 1.
    int highest = 0;
    for (const meshBone* bone : getAllBonesList()) {
        highest = std::max(highest, bone->getTagId());
    }
    bone_tag_id_cnter = highest + 1;
}

int meshBoneComposition::nextBoneTagId()
{
    return ++bone_tag_id_cnter;
}

// Packages

void meshBoneComposition::addTriPackage(meshTriPackage* package)
{
    package->setTagId(getTriTagIdCnter());
    tri_packages.push_back(package);
}

meshTriPackage* meshBoneComposition::getTriPackageByName(const std::string& name) const
{
    for (meshTriPackage* package : tri_packages) {
        if (package->getName() == name) {
            return package;
        }
    }
    return nullptr;
}

// The counter is not reset, so cleared ids are not handed out again until it is recomputed.
void meshBoneComposition::clearTriPackages(bool deletePackages)
{
    if (deletePackages) {
        for (meshTriPackage* package : tri_packages) {
            delete package;
        }
    }
    tri_packages.clear();
}

std::vector<std::string> meshBoneComposition::getTriPackageNames() const
{
    std::vector<std::string> names;
    names.reserve(tri_packages.size());
    for (const meshTriPackage* package : tri_packages) {
        names.push_back(package->getName());
    }
    return names;
}

// Bones

void meshBoneComposition::deleteRootBone()
{
    if (root_bone) {
        deleteTree(root_bone);
        root_bone = nullptr;
    }
}

std::vector<std::string> meshBoneComposition::getAllBoneNames() const
{
    return root_bone ? root_bone->getAllBoneNames() : std::vector<std::string>();
}

std::vector<meshBone*> meshBoneComposition::getAllBonesList() const
{
    return root_bone ? root_bone->getAllChildren() : std::vector<meshBone*>();
}

// JSON

void meshBoneComposition::dataPrepareWrite(rapidjson::Document& doc)
{
    setName(kNodeName);
    setType(kNodeName);
    for (meshTriPackage* package : tri_packages) {
        runPrepareWrite(package, doc);
    }
}

void meshBoneComposition::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    writeDataNodeArray(doc, node_value, "tri_packages",
                       std::vector<dataNode*>(tri_packages.begin(), tri_packages.end()));

    // One member per bone id, unique as the map's keys: appended without a search of the
    // members before it.
    Value weightPackages(rapidjson::kObjectType);
    // The table is written even when empty, so reading it back clears an older one; all_bones
    // below is left out without a root, and reading then keeps the bones in place.
    for (const auto& [boneId, packageIds] : bone_weight_packages_map) {
        Value ids(rapidjson::kArrayType);
        ids.Reserve(rapidjson::SizeType(packageIds.size()), alloc);
        for (int id : packageIds) {
            ids.PushBack(Value(id), alloc);
        }
        // JSON member names are strings, so bone id 12 becomes "12" and dataRead converts it back.
        // AddMember moves ids into the object and leaves the local value null.
        weightPackages.AddMember(Value(intToString(boneId), alloc), ids, alloc);
    }
    node_value.AddMember("bone_weight_packages_map", weightPackages, alloc);

    if (root_bone) {
        meshBoneUtil::writeBonesJson(doc, node_value, "all_bones", getAllBonesList());
    }
    writeInt(doc, node_value, "tri_tag_id_cnter", tri_tag_id_cnter);
    writeInt(doc, node_value, "bone_tag_id_cnter", bone_tag_id_cnter);
}

void meshBoneComposition::dataRead(const Value& root, const Value& obj)
{
    if (!obj.IsObject()) {
        reportDamage(std::string(kReadPrefix) + "The rig data is not an object, nothing is read.");
        return;
    }

    if (const Value* packages = findMember(obj, "tri_packages")) {
        if (!packages->IsArray()) {
            reportDamage(std::string(kReadPrefix) + "tri_packages is not an array, the regions are kept.");
        } else {
            // Only now, with a usable array at hand, are the old packages freed; pointers to them
            // held elsewhere dangle from here on. An empty array leaves the rig without packages.
            clearTriPackages(true);
            for (const Value& element : packages->GetArray()) {
                if (!element.IsObject()) {
                    reportDamage(std::string(kReadPrefix) + "Skipping a region that is not an object.");
                    continue;
                }
                auto* package = new meshTriPackage();
                package->dataRead(root, element);
                // Appended directly: addTriPackage would give a new tag id, and the ids in
                // bone_weight_packages_map would no longer point at this package.
                tri_packages.push_back(package);
            }
        }
    }

    if (const Value* weightPackages = findMember(obj, "bone_weight_packages_map")) {
        if (!weightPackages->IsObject()) {
            reportDamage(std::string(kReadPrefix) + "bone_weight_packages_map is not an object, it is kept.");
        } else {
            bone_weight_packages_map.clear();
            for (const auto& member : weightPackages->GetObject()) {
                const std::string key(member.name.GetString(), member.name.GetStringLength());
                bone_weight_packages_map[stringToInt(key)] = readIntArray(*weightPackages, key);
            }
        }
    }

    if (const Value* allBones = findMember(obj, "all_bones")) {
        if (!allBones->IsObject()) {
            reportDamage(std::string(kReadPrefix) + "all_bones is not an object, the bones are kept.");
        } else {
            readAllBones(*allBones);
        }
    }

    // The stored counters only matter for their warnings: the content decides.
    readInt(obj, "tri_tag_id_cnter");
    readInt(obj, "bone_tag_id_cnter");
    updateBoneTagIdCnter();
    updateTriTagIdCnter();
}

void meshBoneComposition::readAllBones(const Value& allBones)
{
    // The old tree goes before the new one is read, so data that yields no root leaves the rig
    // without bones.
    deleteRootBone();
    meshBoneUtil::boneTreeReadRules rules;
    rules.repairNames = true;
    rules.dropDuplicateChildIds = true;
    const meshBoneUtil::boneTreeReadResult read = meshBoneUtil::readBonesJson(
        allBones, rules, [](const std::string& message) { meshBoneUtil::logInfo(kReadPrefix + message); });
    root_bone = read.root;
    if (root_bone) {
        root_bone->computeRestParentTransforms();
    }

    // A renamed bone gets zero weights in the regions that weighted the name it was read
    // with, and only there: a region holds no vector for a bone it does not use.
    for (const meshBoneUtil::boneNameRepair& repair : read.repairedNames) {
        meshBoneUtil::logInfo(std::string(kReadPrefix) + "Fixing Invalid Bone Weights: " + repair.newName);
        for (meshTriPackage* package : tri_packages) {
            if (package->getWeightMap().count(repair.readName) != 0) package->initBoneWeights(repair.newName);
        }
    }
}

// Package lists

bool moveTriPackage(std::vector<meshTriPackage*>& packages, meshTriPackage* package, bool up)
{
    const size_t count = packages.size();
    for (size_t i = 0; i < count; ++i) {
        if (packages[i] != package) {
            continue;
        }
        if (up && i > 0) {
            std::swap(packages[i], packages[i - 1]);
            return true;
        }
        // Comparing i + 1 with count avoids subtracting from an unsigned size.
        if (!up && i + 1 < count) {
            std::swap(packages[i], packages[i + 1]);
            return true;
        }
    }
    return false;
}

// Works from the end the group moves towards, so each package steps past its neighbour without
// disturbing the rest of the group. For A B C D with B and C going up, B passes A, then C passes
// A: B C A D. Going down starts with C; starting with B would swap the two twice and change
// nothing.
bool moveTriPackageList(std::vector<meshTriPackage*>& packages, const std::vector<meshTriPackage*>& selection,
                        bool up)
{
    std::vector<size_t> positions;
    for (meshTriPackage* package : selection) {
        auto found = std::find(packages.begin(), packages.end(), package);
        if (found != packages.end()) {
            positions.push_back(static_cast<size_t>(found - packages.begin()));
        }
    }
    if (positions.empty()) {
        return false;
    }
    // The selection may come in any order and name a package twice; a duplicate would otherwise be
    // moved two places.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if ((up && positions.front() == 0) || (!up && positions.back() + 1 == packages.size())) {
        return false;
    }

    // Pointers are collected first because the positions shift as packages move.
    std::vector<meshTriPackage*> ordered;
    for (size_t position : positions) {
        ordered.push_back(packages[position]);
    }
    if (!up) {
        std::reverse(ordered.begin(), ordered.end());
    }
    for (meshTriPackage* package : ordered) {
        moveTriPackage(packages, package, up);
    }
    return true;
}

int getTotalPointCount(const std::vector<meshTriPackage*>& packages)
{
    int total = 0;
    for (meshTriPackage* package : packages) {
        total += static_cast<int>(package->getTriPts().size());
    }
    return total;
}

int getTotalIndexCount(const std::vector<meshTriPackage*>& packages)
{
    int total = 0;
    for (meshTriPackage* package : packages) {
        total += static_cast<int>(package->getTriIndices().size());
    }
    return total;
}
