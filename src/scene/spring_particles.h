#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// A bone chain as a chain of point masses: the physics forward bone motor bakes its animation
// with it. computeBoneMapData turns the chain's bones into joints and expresses every bone in
// the frame of its joint segment; physicsMotionSolver moves the joints frame by frame with
// springs between neighbours and a pull towards the rest angle of the two joints before each;
// computeBonePoints turns the moved joints back into bone start and end points.
//
// Coincident joints have no direction; their segment is read along the x axis, so a chain with
// a zero-length segment stays finite. One thread at a time per solver.
namespace SpringParticles {

struct boneMapData {
    // The start of the first bone, the midpoint between each bone's end and the next one's start,
    // and the end of the last bone.
    std::vector<glm::vec2> joints;
    // Per bone: start-along, start-across, end-along, end-across in the frame of the segment
    // from joints[i] to joints[i + 1].
    std::vector<std::array<float, 4>> boneFrames;
    int32_t boneCount = 0;
};

// pts holds the bones as (start, end) pairs in chain order; an odd count raises
// std::invalid_argument. No points give no joints.
boneMapData computeBoneMapData(const std::vector<glm::vec2>& pts);
// Every bone's start and end, placed on the data's current joints.
std::vector<glm::vec2> computeBonePoints(const boneMapData& data);

struct simParticle {
    glm::vec3 prevPos{0.0f};
    glm::vec3 pos{0.0f};
    glm::vec3 force{0.0f};
    // Share of the last displacement carried into the next step.
    float retention = 0.9f;
    // Placed on its rest point at the start of a step and on its shape target in each pass
    // instead of being integrated.
    bool fixed = false;
};

class physicsMotionSolver {
public:
    physicsMotionSolver() = default;
    virtual ~physicsMotionSolver() = default;

    // One particle per joint, at rest, not fixed.
    void initParticles(const std::vector<glm::vec2>& joints);
    // An index past the particles raises std::out_of_range.
    void setFixed(int index, bool fixed);
    void setShapeStiffness(float value) { shapeStiffness = value; }
    void setSpringStiffness(float value) { springStiffness = value; }
    void setVelocityRetention(float value) { velocityRetention = value; }

    // The joints of the current animated pose; rest lengths and angles follow them.
    void setRestPoints(const std::vector<glm::vec2>& points);
    // Fewer than two rest points are reported on standard output and keep the previous rest
    // state; a count that differs from the particles' is reported and raises std::runtime_error.
    void computeRestState();
    // Advances the chain by dt. The first joint sits on its rest point. A rest state that does
    // not match the particles is reported and leaves them where they are.
    void solve(float dt);

    const std::vector<simParticle>& getParticles() const { return particles; }
    const std::vector<float>& getRestLengths() const { return restLengths; }
    const std::vector<glm::vec2>& getRestFrames() const { return restFrames; }

private:
    bool restStateMatches() const;

    std::vector<glm::vec2> restPoints;
    // Per joint from the second on: its rest position in the frame of the two joints before it.
    std::vector<glm::vec2> restFrames;
    // Per joint: its rest distance to the joint before it (0 for the first).
    std::vector<float> restLengths;
    std::vector<simParticle> particles;
    float shapeStiffness = 100.0f;
    float springStiffness = 100.0f;
    float velocityRetention = 0.9f;
};

} // namespace SpringParticles
