#pragma once

// The player behind which a recorded motion is replayed, whatever file it came from: the
// joints of one captured skeleton, their evaluation at a fractional frame, the skeleton's
// bounding box and the placement transform that centres, scales and turns it for display and
// for motion transfer. The BVH player (capture/bvh_player.h) derives from it, and so does the
// FBX motion player; the bindings, the motion transfer and the retarget tool use players and
// joints only through this interface.
//
// Matrices are column-major with the translation in the fourth column; points are transformed
// as column vectors. Callers evaluate first and query afterwards: every position query reads
// the matrices the last evaluateAtFrame left. A player has no lock: one thread at a time.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace AnimFramework {

// The bone segment modes of the bone queries, the values of a bind's pose mode.
enum : int { kPoseModeParent = 0, kPoseModeChild = 1 };

class JOINT {
public:
    JOINT() = default;
    virtual ~JOINT() = default;
    JOINT(const JOINT&) = delete;
    JOINT& operator=(const JOINT&) = delete;

    // The translation of worldTransform.
    virtual glm::vec3 getPosition() const;
    // The joint position carried through the placement.
    virtual glm::vec3 getPlacedPosition(const glm::mat4& placement) const;
    virtual glm::vec2 getPlacedPosition2D(const glm::mat4& placement) const;
    // Mode 0 ("PARENT"): from the parent to this joint (zero points without a parent; a
    // segment of no length gets its end 0.01 higher in z). Mode 1 ("CHILD"): from this joint
    // along its own X axis, as long as the distance to its children's blended position, or to
    // its parent for a leaf. Other modes: zero points.
    std::pair<glm::vec3, glm::vec3> getBoneSegment(const glm::mat4& placement, int mode) const;
    std::pair<glm::vec2, glm::vec2> getBoneSegment2D(const glm::mat4& placement, int mode) const;
    virtual glm::vec3 getPlacedOrigin(const glm::mat4& placement) const;
    virtual glm::vec2 getPlacedOrigin2D(const glm::mat4& placement) const;

    std::string name;
    JOINT* parent = nullptr;
    // In file order.
    std::vector<JOINT*> children;
    int id = 0;
    glm::mat4 worldTransform{1.0f};
    // The joint's rotation in world space, without translation.
    glm::mat4 worldRotation{1.0f};
};

class Player {
public:
    Player() = default;
    // The concrete player deletes its joints; the base frees only the list.
    virtual ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Poses every joint at the frame; the base does nothing.
    virtual void evaluateAtFrame(float frame) {}
    // The joint with the id under start (the root when null); the base finds none.
    virtual JOINT* findJointById(int id, JOINT* start) { return nullptr; }
    virtual int getFrameCount() const { return 0; }
    // Centres the skeleton (on the current bounds along tracked axes, on the rest bounds along
    // the others), scales it to size over its mean rest extent when normalising, and turns it
    // by yaw angles[1], pitch angles[2] and roll angles[0]; undoing the reference joint's
    // current world rotation first when asked. A skeleton of no rest extent is scaled by size
    // alone.
    glm::mat4 computePlacementTransform(const glm::vec3& angles, bool trackX, bool trackY, bool trackZ, float size,
                                        bool normalise, bool undoReferenceRotation,
                                        const JOINT* referenceJoint);
    // Minimum x, y, z then maximum x, y, z of the joint positions; the base writes nothing.
    virtual void computeBounds(std::array<float, 6>& bounds) {}
    // Evaluates at the frame and keeps the bounds as the rest bounds; the base does nothing.
    virtual void captureRestBounds(float frame) {}

    // The first joint without a parent, or null.
    JOINT* getRootJoint() const;
    JOINT* getJointById(int id) const;
    // Reorders the joints depth first from the root (pre-order); a list that walk cannot cover
    // exactly (a second root, unreachable joints) stays as loaded.
    void sortJointList();

    int isNativeScene = 0;
    // Set by the BVH player only; the FBX player finds its root in the list.
    JOINT* root = nullptr;
    std::vector<JOINT*> joints;
    int nextJointId = 0;
    std::array<float, 6> restBounds{};
    float currentFrame = 0.0f;
};

} // namespace AnimFramework
