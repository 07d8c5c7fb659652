#pragma once

#include <string>

#include <glm/glm.hpp>

// An editor handle of a bone motor: a point in world space that the rig canvas draws, hit
// tests and drags, and that the motor keys its curves from. The motor owns its handles.
class meshBoneGuiNode {
public:
    meshBoneGuiNode(int id, const std::string& boneName, const glm::vec3& pos)
        : boneName(boneName), id(id), pos(pos)
    {
    }
    virtual ~meshBoneGuiNode() = default;

    std::string boneName;
    std::string auxName;
    int id;
    glm::vec3 pos;
};
