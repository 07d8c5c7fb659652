#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_cache_managers.h"
#include "model/skinning_types.h"

class meshBone;
class meshRenderBoneComposition;

// The bones of a posed rig as flat arrays, for posing every frame by index: names are
// resolved once when it is built, and a frame's work (world points in, delta dual quaternions
// out) touches only these arrays, bones in the tree's pre-order so that parents come before
// their children. The delta transforms are those meshBone works out (planarBoneDelta), their
// signs aligned down the tree as fixDqSigns does. Build it again after the bone tree or a
// bone's rest frame changes; the bone objects are read when it is built and by
// readWorldPoints, and written only by writeWorldPoints. Used by one thread at a time.
//
// What does not change as the bones move (the tree, rest frames and names) is a layout that
// poses of copies of one tree share: a pose made from a layout alone has no bone objects until
// bindBones is given a rig built as the layout's was.
class flatBonePose {
public:
    struct layout {
        std::vector<std::string> boneNames;
        std::vector<int32_t> parents;
        // Each bone's rest frame, its origin and x axis, by component; these and the world
        // points are padded to whole groups of lanes.
        std::vector<float> restOriginX, restOriginY, restDirX, restDirY;
        cacheNameIndex names;
        std::vector<int32_t> namedBones;
        // The world points of the bones the layout was made from, when it was made.
        std::vector<glm::vec4> starts;
        std::vector<glm::vec4> ends;
    };

    flatBonePose() = default;
    explicit flatBonePose(meshRenderBoneComposition& rig);
    // A pose of the layout at the world points it was made with, without bone objects.
    explicit flatBonePose(std::shared_ptr<const layout> shared);
    const std::shared_ptr<const layout>& getLayout() const { return shape; }
    // Binds the bones of a rig built as the one the layout was made from (the same tree, in
    // the same pre-order); the world points are left as they are.
    void bindBones(meshRenderBoneComposition& rig);
    bool hasBones() const { return size() == 0 || !bones.empty(); }

    int32_t size() const { return shape ? int32_t(shape->parents.size()) : 0; }
    // Only with the bones bound.
    meshBone* bone(int32_t i) const { return bones[size_t(i)]; }
    const std::string& name(int32_t i) const { return shape->boneNames[size_t(i)]; }
    // Bone name to index; of two bones of one name the first in pre-order, as the rig's map.
    const cacheNameIndex& getNameIndex() const;
    int32_t indexOf(const std::string& name) const;
    // The bone's index, -1 for a bone not in the tree or when none are bound.
    int32_t indexOf(const meshBone* bone) const;
    // The bones the name index leads to (a later bone of a repeated name is left out).
    const std::vector<int32_t>& getNamedBones() const;

    // This frame's world points, the first size() of each; set them, then computeDeltas.
    std::vector<glm::vec4>& getStarts() { return starts; }
    std::vector<glm::vec4>& getEnds() { return ends; }
    void computeDeltas();
    const std::vector<tvk::skin::planarDq>& getDeltas() const { return deltas; }

    // Only with the bones bound.
    void readWorldPoints();
    void writeWorldPoints() const;

private:
    std::shared_ptr<const layout> shape;
    std::vector<meshBone*> bones;
    std::vector<glm::vec4> starts;
    std::vector<glm::vec4> ends;
    std::vector<tvk::skin::planarDq> deltas;
};
