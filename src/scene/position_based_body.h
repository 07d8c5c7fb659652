#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "scene/position_based_physics.h"

// Deformable bodies of the position-based solver: region-based shape matching. A body covers
// the rest positions with a grid of overlapping square regions; each region finds the rotation
// that best carries its rest shape onto the current positions of its members, and every
// particle is pulled towards the weighted mean of its regions' goal positions by an implicit
// spring step.
namespace pPhysics {

// One region of a body: the particles whose rest positions lie in its box.
class particleBodyRegion {
public:
    particleBodyRegion(const glm::vec2& boxMin, const glm::vec2& boxMax);
    virtual ~particleBodyRegion() = default;

    // Takes as members the listed particles whose rest positions lie in the box (bounds
    // included), in list order; their rest positions become the rest shape. A member weighs 0.1
    // at the box centre and up to 1 away from it.
    void build(const std::vector<int32_t>& indices, const std::vector<particle>& particles);
    // Takes the rest shape from points indexed by particle index.
    void setRestShape(const std::vector<glm::vec2>& points);
    // The goal positions: the rest shape turned by the best-fitting rotation (a reflection when
    // the members are turned inside out) and moved onto the members' current centroid.
    void shapeMatch(const std::vector<particle>& particles);

    // A particle that is not a member raises std::out_of_range.
    glm::vec2 goalOf(int32_t index) const;
    glm::vec2 restOffsetOf(int32_t index) const;
    // 0 for a particle that is not a member.
    float weightOf(int32_t index) const;
    bool hasMember(int32_t index) const;

    std::vector<int32_t> members;
    std::vector<float> weights;
    std::unordered_map<int32_t, int32_t> memberIndex;
    // The rest shape relative to its centroid.
    std::vector<glm::vec2> restOffsets;
    // Scratch: the current positions relative to their centroid.
    std::vector<glm::vec2> curOffsets;
    std::vector<glm::vec2> goals;
    std::vector<glm::vec2> restPositions;
    glm::vec2 boxMin{0.0f};
    glm::vec2 boxMax{0.0f};
};

class particleBody {
public:
    // The body over the listed particles of the array (which it reads and writes but does not
    // own), with gridCount regions along each side of the box around the rest positions of the
    // whole array. The regions overlap by 0.45 of a cell on every side. Without regions
    // (gridCount below 1) no particle has a goal of its own, and all are pulled to the origin.
    particleBody(const std::vector<int32_t>& indices, std::vector<particle>& particles, int32_t gridCount);
    virtual ~particleBody() = default;

    void setStiffness(float alpha);
    // Takes every region's rest shape from points indexed by particle index (the animated mesh,
    // so the shape the body returns to follows the animation). A shorter list raises
    // std::out_of_range.
    void setRestShape(const std::vector<glm::vec2>& points);
    // Called by the solver after it has moved the particles: shape matches every region, leaves
    // each particle's goal in predPos and replaces its position and velocity with an implicit
    // spring step from the position at the start of the step towards the goal.
    void update(float dt);

    std::vector<int32_t> indices;
    // Per particle index: (region index, weight) pairs whose weights sum to 1.
    std::unordered_map<int32_t, std::vector<std::pair<int32_t, float>>> memberships;
    std::vector<particle>* particles = nullptr;
    // One entry per body index, all equal.
    std::vector<float> stiffness;
    std::vector<particleBodyRegion> regions;
    glm::vec2 boundsMin{0.0f};
    glm::vec2 boundsMax{0.0f};
    int32_t gridCount = 0;
};

} // namespace pPhysics
