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

// A single point handle: an IK target, a rope pin.
class meshBoneGuiTranslateNode : public meshBoneGuiNode {
public:
    using meshBoneGuiNode::meshBoneGuiNode;
};

// The two handles of an FK bone: pos is its tip, basePos its start. The canvas sets baseMoved
// when the animator drags the base, so the motor knows which of the two to key.
class meshBoneGuiTranslateAndMoveNode : public meshBoneGuiNode {
public:
    using meshBoneGuiNode::meshBoneGuiNode;

    glm::vec3 basePos{0.0f};
    bool baseMoved = false;
};

// A point handle with a box the animator scales from each side, and an optional ground line.
class meshBoneGuiTranslateScaleNode : public meshBoneGuiNode {
public:
    using meshBoneGuiNode::meshBoneGuiNode;

    float width = 0.0f;
    float height = 0.0f;
    float scaleLeft = 1.0f;
    float scaleRight = 1.0f;
    float scaleTop = 1.0f;
    float scaleBottom = 1.0f;
    bool showGround = false;
    float groundY = -1.0f;
};
