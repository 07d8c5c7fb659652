#pragma once

#include <cstdint>

// The plain data the skinning kernels take (see skinning_kernels.h); kept apart so that the
// kernel files compiled for other instruction sets include nothing else.
namespace tvk::skin {

// A bone's delta transform as the four components of its dual quaternion that a turn about z
// and a move in the plane leave non-zero: real z and w, dual x and y.
struct planarDq {
    float rz, rw, dx, dy;
};

// The same kind of transform as the two matrix rows that give x and y; z passes through.
struct planarMat {
    float xx, xy, tx;
    float yx, yy, ty;
};

constexpr int32_t kBlock = 8;

// The per-point buffers of a run of at least kBlock points, 3 floats a point for rest and
// out, 2 for the optional displacements.
struct pointRun {
    const float* rest = nullptr;
    // Added to the rest point before skinning; null for none.
    const float* local = nullptr;
    // Added to the skinned point; null for none.
    const float* post = nullptr;
    float* out = nullptr;
    int32_t count = 0;
};

} // namespace tvk::skin
