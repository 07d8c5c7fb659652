#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"

namespace rigtest {

inline glm::vec4 pt(float x, float y)
{
    return glm::vec4(x, y, 0.0f, 1.0f);
}

// A bone under parent (the root when parent is null), with its rest frame taken from the
// parent's current rest pose.
inline meshBone* addBone(meshBone* parent, const std::string& name, glm::vec4 start, glm::vec4 end, int tagId)
{
    if (parent) {
        parent->computeRestParentTransforms();
    }
    auto* bone = new meshBone(name, start, end, parent ? parent->getRestEndMat() : glm::mat4(1.0f));
    bone->setTagId(tagId);
    if (parent) {
        parent->addChild(bone);
    }
    return bone;
}

// Shared point, UV and index buffers of one region covering all points, as the posed rig
// builder lays them out. The buffers outlive the regions made over them.
struct regionBuffers {
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;

    explicit regionBuffers(const std::vector<glm::vec3>& pts)
    {
        for (size_t i = 0; i < pts.size(); ++i) {
            rest.insert(rest.end(), {pts[i].x, pts[i].y, pts[i].z});
            uvs.insert(uvs.end(), {0.1f * float(i), 1.0f - 0.1f * float(i)});
        }
        indices = {0, 1, 2};
    }

    int32_t count() const { return int32_t(rest.size() / 3); }

    meshRenderRegion* makeRegion(const char* name)
    {
        auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, count() - 1, 0,
                                            int32_t(indices.size()) - 1);
        region->setName(name);
        return region;
    }
};

// Owns a bone tree the way the editor rig does.
struct boneTree {
    meshBone* root = nullptr;
    explicit boneTree(meshBone* rootBone = nullptr) : root(rootBone) {}
    boneTree(const boneTree&) = delete;
    boneTree& operator=(const boneTree&) = delete;
    ~boneTree()
    {
        if (root) {
            root->deleteChildren();
            delete root;
        }
    }
};

} // namespace rigtest
