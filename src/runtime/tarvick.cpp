#include "runtime/tarvick.h"

#include <algorithm>
#include <set>

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"

namespace TarvickModule {

namespace {

using rapidjson::Value;

// A bone as read, before the tree is linked.
struct boneEntry {
    meshBone* bone;
    std::vector<int> childIds;
};

// An inclusive range [first, last] must lie inside [0, size); last = first - 1 is an empty
// range.
void checkRange(int first, int last, int size, const jsonPath& at, const char* what)
{
    if (first < 0 || last >= size || last < first - 1) {
        loadFail(at, std::string(what) + " range " + std::to_string(first) + " to " + std::to_string(last) +
                         " lies outside the " + std::to_string(size) + " available");
    }
}

// The root, and each bone's children in its "children" order. Child ids must name bones
// and each bone may have one parent, and no bone may be its own ancestor: addChild would
// otherwise share a bone between two parents or close a loop.
meshBone* linkSkeleton(const std::map<int, boneEntry>& byId, const std::set<int>& childIds,
                       const jsonPath& at)
{
    if (byId.empty()) {
        return nullptr;
    }
    std::map<int, int> parentOf;
    for (const auto& [id, entry] : byId) {
        for (int childId : entry.childIds) {
            if (byId.count(childId) == 0) {
                loadFail(at, "bone " + std::to_string(id) + " names child " + std::to_string(childId) +
                                 ", which is no bone");
            }
            if (!parentOf.emplace(childId, id).second) {
                loadFail(at, "bone " + std::to_string(childId) + " is listed as a child more than once");
            }
        }
    }
    // With one parent each, following parents either ends at a parentless bone or loops. Each
    // bone is followed once: a walk stops at a bone an earlier walk has cleared.
    std::map<int, int> walkOf; // bone id -> the walk that reached it
    int walk = 0;
    for (const auto& item : byId) {
        ++walk;
        for (int id = item.first;;) {
            auto [seen, fresh] = walkOf.emplace(id, walk);
            if (!fresh) {
                if (seen->second == walk) {
                    loadFail(at, "bone " + std::to_string(id) + " is its own ancestor");
                }
                break;
            }
            auto parent = parentOf.find(id);
            if (parent == parentOf.end()) {
                break;
            }
            id = parent->second;
        }
    }

    auto rootIt = byId.begin();
    if (!childIds.empty()) {
        rootIt = std::find_if(byId.begin(), byId.end(),
                              [&](const auto& item) { return childIds.count(item.first) == 0; });
        if (rootIt == byId.end()) {
            loadFail(at, "no bone is free to be the root: every bone is listed as a child");
        }
    }
    // Checked above for the whole tree at once.
    for (const auto& [id, entry] : byId) {
        for (int childId : entry.childIds) {
            entry.bone->attachChild(byId.at(childId).bone);
        }
    }
    return rootIt->second.bone;
}

} // namespace

Tarvick::Tarvick(const TarvickJSONData& data)
{
    const jsonPath top;
    if (!data.parsed) {
        loadFail(top, "the file was not parsed");
    }
    const Value& root = requireObject(data.document, top);

    // Mesh arrays.
    const jsonPath meshAt = top.member("mesh");
    const Value& mesh = requireObject(requireMember(root, "mesh", top), meshAt);
    const std::vector<float> points = readMember(mesh, "points", meshAt, readFloats);
    const std::vector<int> indices = readMember(mesh, "indices", meshAt, readInts);
    globalUvs = readMember(mesh, "uvs", meshAt, readFloats);

    const size_t numPts = points.size() / 2;
    globalPts.assign(3 * numPts, 0.0f);
    for (size_t i = 0; i < numPts; ++i) {
        globalPts[3 * i] = points[2 * i];
        globalPts[3 * i + 1] = points[2 * i + 1];
    }
    // The point count comes from the uvs; the posed and drawn arrays are sized by it, so the
    // rest points must cover it.
    if (globalUvs.size() / 2 > numPts) {
        loadFail(meshAt.member("uvs"), std::to_string(globalUvs.size() / 2) + " texture coordinates for " +
                                           std::to_string(numPts) + " points");
    }
    pointCount = int(globalUvs.size() / 2);
    indexCount = int(indices.size());
    globalIndices.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= pointCount) {
            loadFail(meshAt.member("indices").element(int(i)),
                     "index " + std::to_string(indices[i]) + " names no point");
        }
        globalIndices[i] = uint32_t(indices[i]);
    }
    renderColours.assign(4 * size_t(pointCount), 255);
    renderPts.assign(3 * size_t(pointCount), 0.0f);

    // Skeleton.
    const jsonPath skeletonAt = top.member("skeleton");
    const Value& skeleton = requireObject(requireMember(root, "skeleton", top), skeletonAt);
    std::map<int, boneEntry> byId;
    std::set<int> childIds;
    for (const auto& item : skeleton.GetObject()) {
        const jsonPath at = skeletonAt.member(keyOf(item.name));
        const Value& boneValue = requireObject(item.value, at);
        const int id = readMember(boneValue, "id", at, readInt);
        const std::vector<float> mat = readMember(boneValue, "restParentMat", at, readFloats);
        if (mat.size() != 16) {
            loadFail(at.member("restParentMat"), "expected 16 numbers");
        }
        const glm::vec2 start = readMember(boneValue, "localRestStartPt", at, readVec2);
        const glm::vec2 end = readMember(boneValue, "localRestEndPt", at, readVec2);
        std::vector<int> children = readMember(boneValue, "children", at, readInts);

        glm::mat4 restParentMat;
        std::copy(mat.begin(), mat.end(), &restParentMat[0][0]);
        auto bone = std::make_unique<meshBone>(std::string(keyOf(item.name)), glm::vec4(0.0f),
                                               glm::vec4(0.0f), restParentMat);
        bone->getLocalRestStartPt() = glm::vec4(start, 0.0f, 1.0f);
        bone->getLocalRestEndPt() = glm::vec4(end, 0.0f, 1.0f);
        bone->calcRestData();
        bone->setTagId(id);

        childIds.insert(children.begin(), children.end());
        byId[id] = boneEntry{bone.get(), std::move(children)};
        bones.push_back(std::move(bone));
    }
    meshBone* rootBone = linkSkeleton(byId, childIds, skeletonAt);

    // Regions.
    const jsonPath regionsAt = meshAt.member("regions");
    const Value& regions = requireObject(requireMember(mesh, "regions", meshAt), regionsAt);
    std::vector<std::unique_ptr<meshRenderRegion>> newRegions;
    for (const auto& item : regions.GetObject()) {
        const jsonPath at = regionsAt.member(keyOf(item.name));
        const Value& regionValue = requireObject(item.value, at);
        const int id = readMember(regionValue, "id", at, readInt);
        const int startPt = readMember(regionValue, "start_pt_index", at, readInt);
        const int endPt = readMember(regionValue, "end_pt_index", at, readInt);
        const int startIndex = readMember(regionValue, "start_index", at, readInt);
        const int endIndex = readMember(regionValue, "end_index", at, readInt);
        checkRange(startPt, endPt, pointCount, at, "point");
        checkRange(startIndex, endIndex, indexCount, at, "index");

        auto region = std::make_unique<meshRenderRegion>(
            globalIndices.data(), globalPts.data(), globalUvs.data(), startPt, endPt, startIndex, endIndex);
        region->setName(std::string(keyOf(item.name)));
        region->setTagId(id);
        const jsonPath weightsAt = at.member("weights");
        const Value& weights = requireObject(requireMember(regionValue, "weights", at), weightsAt);
        for (const auto& weight : weights.GetObject()) {
            region->getWeights()[std::string(keyOf(weight.name))] =
                readFloats(weight.value, weightsAt.member(keyOf(weight.name)));
        }
        newRegions.push_back(std::move(region));
    }

    // The posable composition.
    composition.setRootBone(rootBone);
    if (rootBone) {
        rootBone->computeRestParentTransforms();
    }
    for (std::unique_ptr<meshRenderRegion>& region : newRegions) {
        region->setMainBoneName(rootBone ? rootBone->getName() : std::string());
        region->resolveMainBone(rootBone);
        composition.addRegion(region.release());
    }
    composition.initBoneMap();
    composition.initRegionsMap();
    for (meshRenderRegion* region : composition.getRegions()) {
        region->buildFastWeights(composition.getBonesMap());
    }
    composition.resetToWorldRestPts();
    bonePose = flatBonePose(composition);
    for (size_t i = 0; i < composition.getRegions().size(); ++i) {
        regionIndex[composition.getRegions()[i]->getName()] = int32_t(i);
    }

    // Clip names; a clip's tracks are read when the clip is made.
    const jsonPath animationAt = top.member("animation");
    const Value& animation = requireObject(requireMember(root, "animation", top), animationAt);
    for (const auto& item : animation.GetObject()) {
        animationNames.emplace_back(keyOf(item.name));
    }

    // Swap items; a later list for the same region replaces an earlier one.
    if (const Value* swapItems = findMember(root, "uv_swap_items")) {
        const jsonPath itemsAt = top.member("uv_swap_items");
        for (const auto& item : requireObject(*swapItems, itemsAt).GetObject()) {
            const jsonPath listAt = itemsAt.member(keyOf(item.name));
            const Value& list = requireArray(item.value, listAt);
            std::vector<uvSwapItem> items;
            for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
                const jsonPath at = listAt.element(int(i));
                const Value& entry = requireObject(list[i], at);
                uvSwapItem& swap = items.emplace_back();
                swap.local_offset = readMember(entry, "local_offset", at, readVec2);
                swap.global_offset = readMember(entry, "global_offset", at, readVec2);
                swap.scale = readMember(entry, "scale", at, readVec2);
                swap.tag = readMember(entry, "tag", at, readInt);
            }
            uvSwapItems[std::string(keyOf(item.name))] = std::move(items);
        }
    }

    // Anchor points; a later point of the same clip replaces an earlier one.
    if (const Value* anchorItems = findMember(root, "anchor_points_items")) {
        const jsonPath itemsAt = top.member("anchor_points_items");
        requireObject(*anchorItems, itemsAt);
        if (const Value* anchors = findMember(*anchorItems, "AnchorPoints")) {
            const jsonPath anchorsAt = itemsAt.member("AnchorPoints");
            requireArray(*anchors, anchorsAt);
            for (rapidjson::SizeType i = 0; i < anchors->Size(); ++i) {
                const jsonPath at = anchorsAt.element(int(i));
                const Value& anchor = requireObject((*anchors)[i], at);
                const glm::vec2 point = readMember(anchor, "point", at, readVec2);
                anchorPoints[readMember(anchor, "anim_clip_name", at, readString)] = point;
            }
        }
    }
}

Tarvick::~Tarvick() = default;

void Tarvick::FillRenderColours(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    for (size_t i = 0; i + 3 < renderColours.size(); i += 4) {
        renderColours[i] = r;
        renderColours[i + 1] = g;
        renderColours[i + 2] = b;
        renderColours[i + 3] = a;
    }
}

const std::vector<int32_t>& Tarvick::GetFastBoneIndices(size_t region)
{
    fastBoneIndices.resize(composition.getRegions().size());
    std::vector<int32_t>& indices = fastBoneIndices[region];
    const std::vector<meshBone*>& bones = composition.getRegions()[region]->getFastBones();
    bool current = indices.size() == bones.size();
    for (size_t k = 0; current && k < bones.size(); ++k) {
        current = indices[k] >= 0 && bonePose.bone(indices[k]) == bones[k];
    }
    if (!current) {
        indices.clear();
        for (meshBone* bone : bones) {
            indices.push_back(bonePose.indexOf(bone));
        }
    }
    return indices;
}

glm::vec2 Tarvick::GetAnchorPoint(const std::string& clipName) const
{
    auto it = anchorPoints.find(clipName);
    return it == anchorPoints.end() ? glm::vec2(0.0f) : it->second;
}

} // namespace TarvickModule
