#pragma once

#include <cstdint>

#include <glm/glm.hpp>

// One image of an atlas region's swap list: where the region's UV warp must point to show it.
struct uvSwapItem {
    glm::vec2 local_offset{0.0f, 0.0f};
    glm::vec2 global_offset{0.0f, 0.0f};
    glm::vec2 scale{0.0f, 0.0f};
    int32_t tag = 0;
};
