#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace MorphCoordsEncode {

// One named point of a morph shape.
struct MorphTarget {
    std::string name;
    glm::vec2 pos{0.0f};
};

// The character's morph shape: named target points in a plane.
class MorphShape {
public:
    MorphShape() = default;
    virtual ~MorphShape() = default;

    // n unnamed targets evenly spaced on a circle of radius 10, the first at (10, 0).
    void setupDefaultTargets(int n);

    std::vector<MorphTarget>& getTargets() { return targets; }
    const std::vector<MorphTarget>& getTargets() const { return targets; }

private:
    std::vector<MorphTarget> targets;
};

} // namespace MorphCoordsEncode
