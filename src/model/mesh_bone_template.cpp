/*
 * Holds a skeleton together with labels that assign bones and regions to body parts, and fits,
 * mirrors, saves and loads it. Both label maps are keyed by name and meet only through equal part
 * names. Fitting and mirroring derive a point mapping from the rest bounds and leave the moving to
 * remapRestPoints. A file carries the bones and their parts but not the region parts, which
 * readFile therefore clears after a successful read.
 */
#include "model/mesh_bone_template.h"
#include "platform/report.h"

#include <algorithm>

#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/bone_tree_json.h"
#include "model/mesh_bone.h"

using namespace dataExSerialize;

meshBoneTemplate::meshBoneTemplate(meshBone* root) : root(root) {}

// Keyed by the bone's name at this moment and replacing an earlier part; a bone renamed later is
// no longer found under its entry.
void meshBoneTemplate::setBonePart(meshBone* bone, const std::string& part)
{
    bone_body_map[bone->getName()] = part;
}

void meshBoneTemplate::removeBonePart(meshBone* bone)
{
    bone_body_map.erase(bone->getName());
}

void meshBoneTemplate::removePart(const std::string& part)
{
    std::erase_if(bone_body_map, [&](const auto& entry) { return entry.second == part; });
}

bool meshBoneTemplate::renamePart(const std::string& oldPart, const std::string& newPart)
{
    // Refuses a name already held by a bone, since two parts would merge and could not be told
    // apart again. The check ends before the first change. An unknown oldPart changes nothing and
    // still gives true.
    for (const auto& [bone, part] : bone_body_map) {
        if (part == newPart) return false;
    }
    for (auto& [bone, part] : bone_body_map) {
        if (part == oldPart) part = newPart;
    }
    return true;
}

std::set<std::string> meshBoneTemplate::getPartNames() const
{
    std::set<std::string> parts;
    for (const auto& [bone, part] : bone_body_map)
        parts.insert(part);
    return parts;
}

// The result refers into the map or to noPart, so copy it before changing the map.
const std::string& meshBoneTemplate::getBonePart(meshBone* bone) const
{
    auto found = bone_body_map.find(bone->getName());
    return found == bone_body_map.end() ? noPart : found->second;
}

std::vector<std::string> meshBoneTemplate::getPartBones(const std::string& part) const
{
    std::vector<std::string> bones;
    for (const auto& [bone, bonePart] : bone_body_map) {
        if (bonePart == part) bones.push_back(bone);
    }
    return bones;
}

void meshBoneTemplate::addRegionPart(const std::string& region, const std::string& part)
{
    // Unlike setBonePart, keeps the part a region already has; it must be removed first to be
    // changed.
    region_body_map.try_emplace(region, part);
}

void meshBoneTemplate::removeRegionPart(const std::string& region)
{
    region_body_map.erase(region);
}

void meshBoneTemplate::removePartRegions(const std::string& part)
{
    std::erase_if(region_body_map, [&](const auto& entry) { return entry.second == part; });
}

const std::string& meshBoneTemplate::getRegionPart(const std::string& region) const
{
    auto found = region_body_map.find(region);
    return found == region_body_map.end() ? noPart : found->second;
}

std::map<std::string, std::vector<std::string>> meshBoneTemplate::getBoneRegionsMap() const
{
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [bone, bonePart] : bone_body_map) {
        // Created before the search, so a bone whose part has no region is still listed, with an
        // empty vector.
        std::vector<std::string>& regions = out[bone];
        for (const auto& [region, regionPart] : region_body_map) {
            if (regionPart == bonePart) regions.push_back(region);
        }
    }
    return out;
}

std::pair<glm::vec2, glm::vec2> meshBoneTemplate::getRestBounds() const
{
    if (!root) return {glm::vec2(0.0f), glm::vec2(0.0f)};
    std::vector<glm::vec2> pts;
    for (meshBone* bone : root->getAllChildren()) {
        pts.emplace_back(bone->getWorldRestStartPt());
        pts.emplace_back(bone->getWorldRestEndPt());
    }
    return VectorUtil::getMinMaxPts(pts);
}

void meshBoneTemplate::remapRestPoints(const std::function<glm::vec4(const glm::vec4&)>& map)
{
    if (!root) return;
    const std::vector<meshBone*> bones = root->getAllChildren();
    // World points are all taken before the first bone moves, so map sees original positions even
    // for bones whose parent has already been moved.
    std::vector<std::pair<glm::vec4, glm::vec4>> snapshot;
    snapshot.reserve(bones.size());
    for (meshBone* bone : bones)
        snapshot.emplace_back(bone->getWorldRestStartPt(), bone->getWorldRestEndPt());
    // Pre-order: each bone's rest parent frame was already moved with its parent.
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i]->setRestStartPt(map(snapshot[i].first));
        bones[i]->setRestEndPt(map(snapshot[i].second));
        // Has to follow each bone's move at once: the next bones in the list may hang from it.
        bones[i]->computeRestParentTransforms();
    }
}

// Shifts the centre and scales each axis on its own, so proportions can change. With x from 0 to 2
// and a target of 10 to 14, c is 1, d is 12 and sx is 2: 0 goes to 10 and 2 to 14.
void meshBoneTemplate::fitToBox(const glm::vec2& targetMin, const glm::vec2& targetMax)
{
    const auto [srcMin, srcMax] = getRestBounds();
    const glm::vec2 c = VectorUtil::midPoint(srcMin, srcMax);
    const glm::vec2 d = VectorUtil::midPoint(targetMin, targetMax);
    // Along an axis without extent every point sits on the centre, so any factor maps it to
    // the target centre; 1 keeps the division away from zero.
    const auto factor = [](float target, float source) { return source > 0.0f ? target / source : 1.0f; };
    const float sx = factor(targetMax.x - targetMin.x, srcMax.x - srcMin.x);
    const float sy = factor(targetMax.y - targetMin.y, srcMax.y - srcMin.y);
    remapRestPoints([&](const glm::vec4& p) {
        return glm::vec4(d.x + (p.x - c.x) * sx, d.y + (p.y - c.y) * sy, p.z, p.w);
    });
}

void meshBoneTemplate::flipX()
{
    const auto [srcMin, srcMax] = getRestBounds();
    const glm::vec2 c = VectorUtil::midPoint(srcMin, srcMax);
    // Reflects about the centre, so the bounds stay the same: with a centre of 3, x = 1 becomes 5.
    remapRestPoints([&](const glm::vec4& p) { return glm::vec4(2.0f * c.x - p.x, p.y, p.z, p.w); });
}

void meshBoneTemplate::dataWrite(rapidjson::Document& doc, rapidjson::Value& value)
{
    // Without a root the section is left out, and dataRead then reports it and keeps its skeleton.
    if (root) meshBoneUtil::writeBonesJson(doc, value, "all_bones", root->getAllChildren());
    writeStringMap(doc, value, "bone_body_map", bone_body_map);
    writeString(doc, value, "caption", caption);
    writeString(doc, value, "description", description);
}

namespace {

// Template bones become rig bones, whose weights are keyed by name: blank and repeated names
// are made unique as the project's rig reader makes them.
meshBoneUtil::boneTreeReadRules projectBoneRules()
{
    meshBoneUtil::boneTreeReadRules rules;
    rules.repairNames = true;
    return rules;
}

} // namespace

void meshBoneTemplate::dataRead(const rapidjson::Value&, const rapidjson::Value& value)
{
    // Stays null for a value that is no object, a missing section and one of the wrong type; the
    // three get the same warning.
    const rapidjson::Value* allBones = nullptr;
    if (value.IsObject()) {
        auto found = value.FindMember("all_bones");
        if (found != value.MemberEnd() && found->value.IsObject()) allBones = &found->value;
    }
    if (!allBones) {
        tvk::report() << "meshBoneTemplate::dataRead() - WARNING! No Bones Data!";
    } else if (meshBone* newRoot =
                   meshBoneUtil::readBonesJson(*allBones, projectBoneRules(), [](const std::string& message) {
                       tvk::report() << "meshBoneTemplate::dataRead() - WARNING! " << message;
                   }).root) {
        // Replaced only once a new root exists, so failed bone data leaves the current skeleton in
        // use.
        root = newRoot;
        root->computeRestParentTransforms();
    } else {
        tvk::report()
            << "meshBoneTemplate::dataRead() - WARNING! The bones data has no root bone, the skeleton "
               "is kept!";
    }
    bone_body_map = readStringMap(value, "bone_body_map");
    caption = readString(value, "caption");
    description = readString(value, "description");
}

bool meshBoneTemplate::writeFile(const std::string& path)
{
    rapidjson::Document doc;
    doc.SetObject();
    dataWrite(doc, doc);
    return writeJsonToFile(path, doc);
}

bool meshBoneTemplate::readFile(const std::string& path)
{
    if (!fileExists(path)) {
        tvk::report() << "meshBoneTemplate::readFile() - ERROR! Cannot open " << path;
        return false;
    }
    std::string unread;
    const std::string text = readFileToString(path, fileLimits::kCharacterDocument, &unread);
    if (!unread.empty()) {
        tvk::report() << "meshBoneTemplate::readFile() - ERROR! " << unread;
        return false;
    }
    rapidjson::Document doc;
    // The default reason serves text that parses but holds, say, an array.
    std::string why = "not a JSON object";
    if (!dataExSerialize::parseJson(doc, text, &why) || !doc.IsObject()) {
        tvk::report() << "meshBoneTemplate::readFile() - ERROR! " << path << " is not a rig template (" << why
                      << ")";
        return false;
    }
    // The template is first touched here, so every failure above leaves it as it was.
    dataRead(doc, doc);
    region_body_map.clear();
    return true;
}
