/*
 * Turns a parsed character file into the data its characters share, and builds rigs from that
 * data. The constructor reads the arrays, skeleton and regions first, because it then builds a
 * temporary rig from them to derive the skinning tables; clip names, swap items and anchor points
 * follow. Bones refer to one another by position in the bone list, so a rig's bones must be made
 * in that same order for the links and the root to fit. Bad input goes to loadFail with the JSON
 * path of the value, and the code after such a call relies on it not returning.
 */
#include "runtime/tarvick_mesh.h"

#include <algorithm>
#include <set>

#include "model/flat_bone_pose.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"

namespace TarvickModule {

namespace {

using rapidjson::Value;

// An inclusive range [first, last] must lie inside [0, size); last = first - 1 is an empty
// range.
void checkRange(int first, int last, int size, const jsonPath& at, const char* what)
{
    // With size 10, 0 to 9 is the whole range, 10 to 9 and 0 to -1 are empty ranges that pass, and
    // 5 to 3 is refused. Testing first for a negative value before the subtraction also keeps
    // first - 1 from overflowing.
    if (first < 0 || last >= size || last < first - 1) {
        loadFail(at, std::string(what) + " range " + std::to_string(first) + " to " + std::to_string(last) +
                         " lies outside the " + std::to_string(size) + " available");
    }
}

// The root's position, and each bone's children in its "children" order as (parent, child)
// positions, for the bones a later bone of the same id did not replace (byId: id -> position,
// childrenOf: the "children" of each position). Child ids must name bones and each bone may
// have one parent, and no bone may be its own ancestor: attaching would otherwise share a bone
// between two parents or close a loop.
int32_t linkSkeleton(const std::map<int, int32_t>& byId, const std::vector<std::vector<int>>& childrenOf,
                     const std::set<int>& childIds, const jsonPath& at,
                     std::vector<std::pair<int32_t, int32_t>>& links)
{
    // A skeleton without bones is accepted: -1 later becomes an empty main bone name and a null
    // root bone.
    if (byId.empty()) {
        return -1;
    }
    // Child id to parent id. The emplace below fails when two bones list the same child and also
    // when one list names a child twice.
    std::map<int, int> parentOf;
    for (const auto& [id, position] : byId) {
        for (int childId : childrenOf[size_t(position)]) {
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
    // If 1 has child 2, walk 1 marks bone 1 and ends there; walk 2 marks 2, steps up to 1, finds
    // walk 1's mark and stops. If 1 and 2 list each other, walk 1 goes from 1 to 2 and back to 1,
    // meets its own number, and the loop is reported.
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

    // The map is ordered by id, so the root is the lowest id that no list names. Other parentless
    // bones get no link and stay outside the root's tree.
    auto rootIt = byId.begin();
    if (!childIds.empty()) {
        rootIt = std::find_if(byId.begin(), byId.end(),
                              [&](const auto& item) { return childIds.count(item.first) == 0; });
        // Reachable even though the walks found no loop: childIds also holds the lists of bones
        // that a later bone of the same id replaced, while the parent map does not. If id 1 first
        // lists 2 and is then replaced by a childless 1, and 2 lists 1, both ids count as
        // children.
        if (rootIt == byId.end()) {
            loadFail(at, "no bone is free to be the root: every bone is listed as a child");
        }
    }
    // Runs after the checks, so the lookup of a child id cannot miss. Going through each list in
    // order keeps siblings in file order when they are attached.
    for (const auto& [id, position] : byId) {
        for (int childId : childrenOf[size_t(position)]) {
            links.emplace_back(position, byId.at(childId));
        }
    }
    return rootIt->second;
}

} // namespace

TarvickMesh::TarvickMesh(const TarvickJSONData& data)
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
    const std::vector<int> fileIndices = readMember(mesh, "indices", meshAt, readInts);
    uvs = readMember(mesh, "uvs", meshAt, readFloats);

    // The file holds x, y pairs and the rest points x, y, z with z left at 0; an odd trailing
    // number is dropped. Five floats give 2 points and 6 rest floats.
    const size_t numPts = points.size() / 2;
    restPts.assign(3 * numPts, 0.0f);
    for (size_t i = 0; i < numPts; ++i) {
        restPts[3 * i] = points[2 * i];
        restPts[3 * i + 1] = points[2 * i + 1];
    }
    // The point count comes from the uvs; the posed and drawn arrays are sized by it, so the
    // rest points must cover it.
    if (uvs.size() / 2 > numPts) {
        loadFail(meshAt.member("uvs"), std::to_string(uvs.size() / 2) + " texture coordinates for " +
                                           std::to_string(numPts) + " points");
    }
    // There may be more rest points than texture coordinates. The surplus stays in the array, but
    // indices and region ranges are checked against this smaller count and so cannot reach it.
    pointCount = int(uvs.size() / 2);
    whiteColours.assign(4 * size_t(pointCount), 255);
    indices.resize(fileIndices.size());
    for (size_t i = 0; i < fileIndices.size(); ++i) {
        // Tested while still signed, since a negative index would turn into a huge unsigned one in
        // the conversion below.
        if (fileIndices[i] < 0 || fileIndices[i] >= pointCount) {
            loadFail(meshAt.member("indices").element(int(i)),
                     "index " + std::to_string(fileIndices[i]) + " names no point");
        }
        indices[i] = uint32_t(fileIndices[i]);
    }

    // Skeleton.
    const jsonPath skeletonAt = top.member("skeleton");
    const Value& skeleton = requireObject(requireMember(root, "skeleton", top), skeletonAt);
    std::map<int, int32_t> byId;
    std::vector<std::vector<int>> childrenOf;
    std::set<int> childIds;
    for (const auto& item : skeleton.GetObject()) {
        const jsonPath at = skeletonAt.member(keyOf(item.name));
        const Value& boneValue = requireObject(item.value, at);
        // The bone list and childrenOf grow by one together, so a position means the same bone in
        // both.
        bone& entry = bones.emplace_back();
        entry.name = std::string(keyOf(item.name));
        entry.id = readMember(boneValue, "id", at, readInt);
        const std::vector<float> mat = readMember(boneValue, "restParentMat", at, readFloats);
        if (mat.size() != 16) {
            loadFail(at.member("restParentMat"), "expected 16 numbers");
        }
        // The size check above keeps this copy within the matrix. The numbers go in storage order,
        // without transposing.
        std::copy(mat.begin(), mat.end(), &entry.restParentMat[0][0]);
        entry.localRestStart = readMember(boneValue, "localRestStartPt", at, readVec2);
        entry.localRestEnd = readMember(boneValue, "localRestEndPt", at, readVec2);
        std::vector<int> children = readMember(boneValue, "children", at, readInts);
        childIds.insert(children.begin(), children.end());
        childrenOf.push_back(std::move(children));
        // A later bone takes over a repeated id. The earlier one stays in the list so that
        // positions hold, but it gets no links and cannot become the root.
        byId[entry.id] = int32_t(bones.size() - 1);
    }
    // Plain `root` is the document's top object here, hence the `this->` to reach the member
    // holding the root bone's position.
    this->root = linkSkeleton(byId, childrenOf, childIds, skeletonAt, links);

    // Regions.
    const jsonPath regionsAt = meshAt.member("regions");
    const Value& fileRegions = requireObject(requireMember(mesh, "regions", meshAt), regionsAt);
    for (const auto& item : fileRegions.GetObject()) {
        const jsonPath at = regionsAt.member(keyOf(item.name));
        const Value& regionValue = requireObject(item.value, at);
        region& entry = regions.emplace_back();
        entry.name = std::string(keyOf(item.name));
        entry.id = readMember(regionValue, "id", at, readInt);
        entry.startPt = readMember(regionValue, "start_pt_index", at, readInt);
        entry.endPt = readMember(regionValue, "end_pt_index", at, readInt);
        entry.startIndex = readMember(regionValue, "start_index", at, readInt);
        entry.endIndex = readMember(regionValue, "end_index", at, readInt);
        // Both ends are inclusive, and the limits are known only because the uvs and indices were
        // read before the regions.
        checkRange(entry.startPt, entry.endPt, pointCount, at, "point");
        checkRange(entry.startIndex, entry.endIndex, GetIndexCount(), at, "index");
        const jsonPath weightsAt = at.member("weights");
        const Value& weights = requireObject(requireMember(regionValue, "weights", at), weightsAt);
        for (const auto& weight : weights.GetObject()) {
            entry.weights[std::string(keyOf(weight.name))] =
                readFloats(weight.value, weightsAt.member(keyOf(weight.name)));
        }
    }
    // Of regions sharing a name, all stay in the list but the lookup finds the last.
    for (size_t i = 0; i < regions.size(); ++i) {
        regionIndex[regions[i].name] = int32_t(i);
    }

    // The skinning tables, as a rig of the mesh builds them, with the bones they blend
    // resolved to flat pose indices once: every character's rig has the same bones in the
    // same order.
    {
        // The bones are declared before the composition that points to them, so they are destroyed
        // after it. The rig gets its own copy of the uvs to write to, leaving the shared ones
        // untouched.
        std::vector<std::unique_ptr<meshBone>> rigBones;
        meshRenderBoneComposition rig;
        std::vector<float> rigUvs = uvs;
        BuildRig(rigBones, rig, rigUvs.data());
        const flatBonePose pose(rig);
        poseLayout = pose.getLayout();
        for (size_t i = 0; i < regions.size(); ++i) {
            meshRenderRegion* rigRegion = rig.getRegions()[i];
            // BuildRegions does not hand over weights, so they are set here, before the fast
            // tables are built from them. The pairing by `i` holds because the rig's regions were
            // added in the order of the mesh's list.
            rigRegion->getWeights() = regions[i].weights;
            rigRegion->buildFastWeights(rig.getBonesMap());
            regions[i].influences = rigRegion->getFastInfluences();
            for (meshBone* bone : rigRegion->getFastBones()) {
                // Kept in the order of the region's fast bones, so a place in that list finds the
                // same bone's pose index here.
                regions[i].poseBones.push_back(pose.indexOf(bone));
            }
            // Regions blending 4, 9 and 2 bones give 9, a spacing at which each region's
            // transforms fit in one flat array without overlapping.
            mostRegionBones = std::max(mostRegionBones, regions[i].poseBones.size());
        }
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

glm::vec2 TarvickMesh::GetAnchorPoint(const std::string& clipName) const
{
    // A clip without an anchor gives the origin, which a caller cannot tell from an anchor placed
    // there.
    auto it = anchorPoints.find(clipName);
    return it == anchorPoints.end() ? glm::vec2(0.0f) : it->second;
}

void TarvickMesh::BuildRig(std::vector<std::unique_ptr<meshBone>>& rigBones,
                           meshRenderBoneComposition& composition, float* rigUvs) const
{
    // Regions come first because BuildBones ends by resolving their main bone and filling the
    // composition's region map.
    BuildRegions(composition, rigUvs);
    BuildBones(rigBones, composition);
}

void TarvickMesh::BuildRegions(meshRenderBoneComposition& composition, float* rigUvs) const
{
    // The regions never write the rest points or the indices they are handed.
    uint32_t* sharedIndices = const_cast<uint32_t*>(indices.data());
    float* sharedPts = const_cast<float*>(restPts.data());
    const std::string rootName = root >= 0 ? bones[size_t(root)].name : std::string();
    for (const region& entry : regions) {
        auto made = std::make_unique<meshRenderRegion>(sharedIndices, sharedPts, rigUvs, uvs.data(), entry.startPt,
                                                       entry.endPt, entry.startIndex, entry.endIndex);
        made->setName(entry.name);
        made->setTagId(entry.id);
        made->setMainBoneName(rootName);
        // The unique_ptr gives up the region here and the composition holds it from now on. Bones
        // differ: they stay owned by the caller's vector, which must outlive the composition's use
        // of them.
        composition.addRegion(made.release());
    }
}

void TarvickMesh::BuildBones(std::vector<std::unique_ptr<meshBone>>& rigBones,
                             meshRenderBoneComposition& composition) const
{
    // Links and root are positions in the mesh's bone list, so the vector has to start empty for
    // them to match.
    rigBones.clear();
    for (const bone& entry : bones) {
        auto made =
            std::make_unique<meshBone>(entry.name, glm::vec4(0.0f), glm::vec4(0.0f), entry.restParentMat);
        // A w of 1 makes these points, so a 4x4 transform's translation applies to them. They are
        // set before calcRestData, which takes no arguments and has only the bone's own state to
        // work from.
        made->getLocalRestStartPt() = glm::vec4(entry.localRestStart, 0.0f, 1.0f);
        made->getLocalRestEndPt() = glm::vec4(entry.localRestEnd, 0.0f, 1.0f);
        made->calcRestData();
        made->setTagId(entry.id);
        rigBones.push_back(std::move(made));
    }
    // Checked when the mesh was read.
    for (const auto& [parent, child] : links) {
        rigBones[size_t(parent)]->attachChild(rigBones[size_t(child)].get());
    }
    meshBone* rootBone = root >= 0 ? rigBones[size_t(root)].get() : nullptr;

    // From here the order matters: the children are already attached when the transforms are
    // computed from the root, and the bone and region maps are filled once both sets are complete.
    // Resetting to the world rest points comes last, so a new rig starts in its rest pose.
    composition.setRootBone(rootBone);
    if (rootBone) {
        rootBone->computeRestParentTransforms();
    }
    for (meshRenderRegion* region : composition.getRegions()) {
        region->resolveMainBone(rootBone);
    }
    composition.initBoneMap();
    composition.initRegionsMap();
    composition.resetToWorldRestPts();
}

} // namespace TarvickModule
