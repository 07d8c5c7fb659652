// The skinning kernels on four lanes of SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include "model/skinning_lanes.h"

namespace tvk::skin {

namespace {

// Wraps the register so that the operators below can serve the templates shared with the
// eight-lane kernels.
struct f4 {
    __m128 v;
};

f4 operator+(f4 a, f4 b)
{
    return {_mm_add_ps(a.v, b.v)};
}
f4 operator-(f4 a, f4 b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
f4 operator*(f4 a, f4 b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
f4 operator-(f4 a)
{
    // Flipping the sign bit also negates zero, which subtracting from 0 would not.
    return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))};
}

struct sse2Lanes {
    using V = f4;
    static constexpr int32_t width = 4;

    static V zero() { return {_mm_setzero_ps()}; }
    static V splat(float x) { return {_mm_set1_ps(x)}; }
    static V load(const float* p) { return {_mm_loadu_ps(p)}; }
    // SSE2 has no fused form, so the product is rounded before the sum, and last digits can differ
    // from the AVX2 kernels.
    static V fmadd(V a, V b, V c) { return {_mm_add_ps(_mm_mul_ps(a.v, b.v), c.v)}; }
    // The estimate and one Newton step: close to full float precision.
    static V reciprocal(V x)
    {
        // The step is r * (2 - x * r): for x = 4 an estimate of 0.2499 becomes 0.24999996. For x =
        // 0 it yields NaN, so such lanes need masking by the user of the result.
        const __m128 r = _mm_rcp_ps(x.v);
        return {_mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(x.v, r)))};
    }
    // Comparisons give lanes of all ones or all zeros, the form select needs for its bitwise mix.
    // A NaN lane fails this test but passes nonZero.
    static V atLeast(V a, V b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    static V nonZero(V a) { return {_mm_cmpneq_ps(a.v, _mm_setzero_ps())}; }
    static V either(V a, V b) { return {_mm_or_ps(a.v, b.v)}; }
    static V select(V mask, V a, V b) { return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))}; }

    // Four points of x, y, z each, to lanes and back.
    static void loadXYZ(const float* p, V& x, V& y, V& z)
    {
        // The registers hold x0 y0 z0 x1, y1 z1 x2 y2 and z2 x3 y3 z3. The first shuffles gather
        // x2 y2 x3 y3 and y0 z0 y1 z1, from which each coordinate is picked in point order.
        // Exactly 12 floats are read.
        const __m128 m0 = _mm_loadu_ps(p), m1 = _mm_loadu_ps(p + 4), m2 = _mm_loadu_ps(p + 8);
        const __m128 xy = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));
        const __m128 yz = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 2, 1));
        x.v = _mm_shuffle_ps(m0, xy, _MM_SHUFFLE(2, 0, 3, 0));
        y.v = _mm_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
        z.v = _mm_shuffle_ps(yz, m2, _MM_SHUFFLE(3, 0, 3, 1));
    }
    static void storeXYZ(float* p, V x, V y, V z)
    {
        // The reverse goes through x0 x2 y0 y2, y1 y3 z1 z3 and z0 z2 x1 x3, and again touches
        // exactly 12 floats.
        const __m128 xy = _mm_shuffle_ps(x.v, y.v, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 yz = _mm_shuffle_ps(y.v, z.v, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 zx = _mm_shuffle_ps(z.v, x.v, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_ps(p, _mm_shuffle_ps(xy, zx, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(p + 4, _mm_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0)));
        _mm_storeu_ps(p + 8, _mm_shuffle_ps(zx, yz, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static void loadXY(const float* p, V& x, V& y)
    {
        // With x0 y0 x1 y1 and x2 y2 x3 y3 loaded, the even positions are the x values and the odd
        // ones the y values.
        const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
        x.v = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        y.v = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// Without a gather, each point sums its bones' four components in one register, the block's
// eight points side by side so that their sums do not wait on one another; a transpose then
// turns each four points' sums into lanes.
void sparseDq(const sparseView& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
              int32_t endBlock)
{
    // Bone k is read as four floats at components + 4 * k, which relies on planarDq being just rz,
    // rw, dx, dy in that order.
    const float* components = &bones[0].rz;
    __m128 sums[kBlock];
    forEachLanePack<sse2Lanes>(
        run, firstBlock, endBlock, [&](int32_t b, int32_t h, int32_t, f4 x, f4 y, f4, f4& qx, f4& qy, f4& qz) {
            // A block arrives as two packs, h = 0 and h = 4. The first sums all eight points and
            // the second reuses the sums, so the packs of a block must come in that order.
            if (h == 0) {
                for (__m128& sum : sums) {
                    sum = _mm_setzero_ps();
                }
                for (int32_t s = table.blockSlots[b], end = table.blockSlots[b + 1]; s < end; ++s) {
                    const int32_t* index = table.slotBones + size_t(s) * kBlock;
                    const float* weight = table.slotWeights + size_t(s) * kBlock;
                    const __m128 low = _mm_loadu_ps(weight), high = _mm_loadu_ps(weight + 4);
                    auto add = [&](int32_t lane, __m128 w) {
                        // Spare slots are not skipped: they add bone 0 times 0, which changes
                        // nothing as long as that bone's values are finite.
                        sums[lane] = _mm_add_ps(sums[lane], _mm_mul_ps(w, _mm_loadu_ps(components + 4 * index[lane])));
                    };
                    // Each shuffle repeats one point's weight across the register, to scale all
                    // four components of its bone at once.
                    add(0, _mm_shuffle_ps(low, low, _MM_SHUFFLE(0, 0, 0, 0)));
                    add(1, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 1, 1)));
                    add(2, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 2, 2)));
                    add(3, _mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3)));
                    add(4, _mm_shuffle_ps(high, high, _MM_SHUFFLE(0, 0, 0, 0)));
                    add(5, _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 1, 1, 1)));
                    add(6, _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 2, 2)));
                    add(7, _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3)));
                }
            }
            __m128 rz = sums[h], rw = sums[h + 1], dx = sums[h + 2], dy = sums[h + 3];
            // Before this each register holds one point's rz, rw, dx, dy; afterwards each holds
            // one component for four points, as the names say.
            _MM_TRANSPOSE4_PS(rz, rw, dx, dy);
            applyPlanarBlend<sse2Lanes>({rz}, {rw}, {dx}, {dy}, x, y, qx, qy);
            qz = sse2Lanes::splat(1.0f);
        });
}

void denseDq(const float* const* weights, const planarDq* bones, int32_t numBones, const pointRun& run,
             int32_t firstBlock, int32_t endBlock)
{
    // The dense loops are shared templates, and only the lane type differs between the instruction
    // sets.
    denseDqBlocks<sse2Lanes>(weights, bones, numBones, run, firstBlock, endBlock);
}

void denseMat(const float* const* weights, const planarMat* bones, int32_t numBones, const pointRun& run,
              int32_t firstBlock, int32_t endBlock)
{
    denseMatBlocks<sse2Lanes>(weights, bones, numBones, run, firstBlock, endBlock);
}

} // namespace

const kernelTable& sse2Kernels()
{
    // Filled by position, so the order must follow kernelTable's fields. Being static, it outlives
    // every reference handed out during normal running.
    static const kernelTable table{sparseDq, denseDq, denseMat};
    return table;
}

} // namespace tvk::skin
