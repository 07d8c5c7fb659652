#pragma once

#include <vector>

#include <glm/vec2.hpp>

// What the motors ask of a clip's force fields, which sit above them: the summed force of the
// listed fields at a point. The clip's force-field manager answers it.
class forceFieldSource {
public:
    virtual ~forceFieldSource() = default;

    // A repeated id adds twice, an id without a field nothing.
    virtual glm::vec2 sumForceAt(const glm::vec2& point, const std::vector<int>& ids) const = 0;
};
