#pragma once

#include <cstdint>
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
class flatBonePose {
public:
    flatBonePose() = default;
    explicit flatBonePose(meshRenderBoneComposition& rig);

    int32_t size() const { return int32_t(bones.size()); }
    meshBone* bone(int32_t i) const { return bones[size_t(i)]; }
    // Bone name to index; of two bones of one name the first in pre-order, as the rig's map.
    const cacheNameIndex& getNameIndex() const { return names; }
    int32_t indexOf(const std::string& name) const;
    // The bone's index, -1 for a bone not in the tree.
    int32_t indexOf(const meshBone* bone) const;
    // The bones the name index leads to (a later bone of a repeated name is left out).
    const std::vector<int32_t>& getNamedBones() const { return namedBones; }

    // This frame's world points, the first size() of each; set them, then computeDeltas.
    std::vector<glm::vec4>& getStarts() { return starts; }
    std::vector<glm::vec4>& getEnds() { return ends; }
    void computeDeltas();
    const std::vector<tvk::skin::planarDq>& getDeltas() const { return deltas; }

    void readWorldPoints();
    void writeWorldPoints() const;

private:
    std::vector<meshBone*> bones;
    std::vector<int32_t> parents;
    // Each bone's rest frame, its origin and x axis, by component; these and the world points
    // and deltas are padded to whole groups of lanes.
    std::vector<float> restOriginX, restOriginY, restDirX, restDirY;
    cacheNameIndex names;
    std::vector<int32_t> namedBones;
    std::unordered_map<const meshBone*, int32_t> indexOfBone;
    std::vector<glm::vec4> starts;
    std::vector<glm::vec4> ends;
    std::vector<tvk::skin::planarDq> deltas;
};
