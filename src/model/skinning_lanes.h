#pragma once

// The bodies of the skinning kernels, written once over a lane type and compiled by each of
// the two kernel files with its own instruction set (skinning_kernels_sse2.cpp and
// skinning_kernels_avx2.cpp), which supply the lane type. Everything here has internal
// linkage on purpose: a function compiled for AVX2 must never be the copy the linker keeps
// for a processor without it. Include nothing here that has inline functions of its own.

#include <cstdint>

#include "model/skinning_types.h"

namespace tvk::skin {

// The kernel table each instruction set fills in; the views carry raw pointers only.
struct sparseView {
    const int32_t* blockSlots;
    const int32_t* slotBones;
    const float* slotWeights;
    int32_t numUsed;
};

struct kernelTable {
    void (*sparseDq)(const sparseView& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
                     int32_t endBlock);
    void (*denseDq)(const float* const* weights, const planarDq* bones, int32_t numBones, const pointRun& run,
                    int32_t firstBlock, int32_t endBlock);
    void (*denseMat)(const float* const* weights, const planarMat* bones, int32_t numBones,
                     const pointRun& run, int32_t firstBlock, int32_t endBlock);
};

const kernelTable& sse2Kernels();
const kernelTable& avx2Kernels();

namespace {

// Below this squared length the blended rotation is undefined (no bone weights the point, or
// the weights cancel out), and the point keeps its unskinned position.
constexpr float kMinBlendNorm2 = 1.17549435e-38f;

int32_t blockStart(int32_t block, int32_t count)
{
    const int32_t first = block * kBlock;
    return first + kBlock <= count ? first : count - kBlock;
}

// Runs blend(block, lane offset in the block, x, y, z, qx, qy, qz) over the run's blocks
// L::width points at a time, adding the displacements around it.
template <typename L, typename Blend>
void forEachLanePack(const pointRun& run, int32_t firstBlock, int32_t endBlock, Blend&& blend)
{
    using V = typename L::V;
    for (int32_t b = firstBlock; b < endBlock; ++b) {
        const int32_t first = blockStart(b, run.count);
        for (int32_t h = 0; h < kBlock; h += L::width) {
            const int32_t i = first + h;
            V x, y, z;
            L::loadXYZ(run.rest + 3 * i, x, y, z);
            if (run.local) {
                V dx, dy;
                L::loadXY(run.local + 2 * i, dx, dy);
                x = x + dx;
                y = y + dy;
            }
            V qx, qy, qz;
            blend(b, h, i, x, y, z, qx, qy, qz);
            if (run.post) {
                V dx, dy;
                L::loadXY(run.post + 2 * i, dx, dy);
                qx = qx + dx;
                qy = qy + dy;
            }
            L::storeXYZ(run.out + 3 * i, qx, qy, qz);
        }
    }
}

// Applies the blended planar dual quaternion to (x, y), normalised on the way: every term is
// quadratic in it, so one reciprocal of |real|^2 stands for the square root and the eight
// divisions of normalising first. Too short a blend leaves the point where it is.
template <typename L>
void applyPlanarBlend(typename L::V rz, typename L::V rw, typename L::V dx, typename L::V dy, typename L::V x,
                      typename L::V y, typename L::V& qx, typename L::V& qy)
{
    using V = typename L::V;
    const V len2 = L::fmadd(rz, rz, rw * rw);
    const V inv = L::reciprocal(len2);
    const V s = inv + inv;
    const V rz2 = rz * rz;
    const V wrz = rw * rz;
    const V mx = L::fmadd(rw, dx, -(rz * dy)) - L::fmadd(wrz, y, rz2 * x);
    const V my = L::fmadd(rw, dy, rz * dx) + L::fmadd(wrz, x, -(rz2 * y));
    const V ok = L::atLeast(len2, L::splat(kMinBlendNorm2));
    qx = L::select(ok, L::fmadd(s, mx, x), x);
    qy = L::select(ok, L::fmadd(s, my, y), y);
}

template <typename L>
void denseDqBlocks(const float* const* weights, const planarDq* bones, int32_t numBones, const pointRun& run,
                   int32_t firstBlock, int32_t endBlock)
{
    using V = typename L::V;
    forEachLanePack<L>(run, firstBlock, endBlock,
                       [&](int32_t, int32_t, int32_t i, V x, V y, V z, V& qx, V& qy, V& qz) {
                           V rz = L::zero(), rw = L::zero(), dx = L::zero(), dy = L::zero();
                           for (int32_t j = 0; j < numBones; ++j) {
                               const V w = L::load(weights[j] + i);
                               const planarDq& dq = bones[j];
                               rz = L::fmadd(w, L::splat(dq.rz), rz);
                               rw = L::fmadd(w, L::splat(dq.rw), rw);
                               dx = L::fmadd(w, L::splat(dq.dx), dx);
                               dy = L::fmadd(w, L::splat(dq.dy), dy);
                           }
                           applyPlanarBlend<L>(rz, rw, dx, dy, x, y, qx, qy);
                           qz = z;
                       });
}

template <typename L>
void denseMatBlocks(const float* const* weights, const planarMat* bones, int32_t numBones,
                    const pointRun& run, int32_t firstBlock, int32_t endBlock)
{
    using V = typename L::V;
    forEachLanePack<L>(run, firstBlock, endBlock,
                       [&](int32_t, int32_t, int32_t i, V x, V y, V z, V& qx, V& qy, V& qz) {
                           V xx = L::zero(), xy = L::zero(), tx = L::zero();
                           V yx = L::zero(), yy = L::zero(), ty = L::zero();
                           V sum = L::zero(), weighted = L::zero();
                           for (int32_t j = 0; j < numBones; ++j) {
                               const V w = L::load(weights[j] + i);
                               const planarMat& m = bones[j];
                               xx = L::fmadd(w, L::splat(m.xx), xx);
                               xy = L::fmadd(w, L::splat(m.xy), xy);
                               tx = L::fmadd(w, L::splat(m.tx), tx);
                               yx = L::fmadd(w, L::splat(m.yx), yx);
                               yy = L::fmadd(w, L::splat(m.yy), yy);
                               ty = L::fmadd(w, L::splat(m.ty), ty);
                               sum = sum + w;
                               weighted = L::either(weighted, L::nonZero(w));
                           }
                           qx = L::select(weighted, L::fmadd(xx, x, L::fmadd(xy, y, tx)), x);
                           qy = L::select(weighted, L::fmadd(yx, x, L::fmadd(yy, y, ty)), y);
                           qz = L::select(weighted, sum * z, z);
                       });
}

} // namespace

} // namespace tvk::skin
