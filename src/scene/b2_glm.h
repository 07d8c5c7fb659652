#pragma once

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>

// The rigid-body world's vectors and the geometry helpers' vectors are both two floats.
inline glm::vec2 toGlm(const b2Vec2& v)
{
    return {v.x, v.y};
}

inline b2Vec2 toB2(const glm::vec2& v)
{
    return {v.x, v.y};
}
