// The skinning kernels on eight lanes of AVX2 with FMA. This file alone is compiled for those
// instructions; it is only entered after the processor was found to have them.
#include <immintrin.h>

#include "model/skinning_lanes.h"

namespace tvk::skin {

namespace {

struct f8 {
    __m256 v;
};

f8 operator+(f8 a, f8 b)
{
    return {_mm256_add_ps(a.v, b.v)};
}
f8 operator-(f8 a, f8 b)
{
    return {_mm256_sub_ps(a.v, b.v)};
}
f8 operator*(f8 a, f8 b)
{
    return {_mm256_mul_ps(a.v, b.v)};
}
f8 operator-(f8 a)
{
    return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))};
}

// Two 128-bit halves from separate addresses.
__m256 loadHalves(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

struct avx2Lanes {
    using V = f8;
    static constexpr int32_t width = 8;

    static V zero() { return {_mm256_setzero_ps()}; }
    static V splat(float x) { return {_mm256_set1_ps(x)}; }
    static V load(const float* p) { return {_mm256_loadu_ps(p)}; }
    static V fmadd(V a, V b, V c) { return {_mm256_fmadd_ps(a.v, b.v, c.v)}; }
    // The estimate and one Newton step: close to full float precision.
    static V reciprocal(V x)
    {
        const __m256 r = _mm256_rcp_ps(x.v);
        return {_mm256_mul_ps(r, _mm256_fnmadd_ps(x.v, r, _mm256_set1_ps(2.0f)))};
    }
    static V atLeast(V a, V b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
    static V nonZero(V a) { return {_mm256_cmp_ps(a.v, _mm256_setzero_ps(), _CMP_NEQ_UQ)}; }
    static V either(V a, V b) { return {_mm256_or_ps(a.v, b.v)}; }
    static V select(V mask, V a, V b) { return {_mm256_blendv_ps(b.v, a.v, mask.v)}; }

    // Eight points of x, y, z each, to lanes and back: the four-point shuffles of the SSE2
    // kernel on both 128-bit halves, the low half holding points 0 to 3.
    static void loadXYZ(const float* p, V& x, V& y, V& z)
    {
        const __m256 m03 = loadHalves(p, p + 12), m14 = loadHalves(p + 4, p + 16), m25 = loadHalves(p + 8, p + 20);
        const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));
        const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));
        x.v = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
        y.v = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
        z.v = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));
    }
    static void storeXYZ(float* p, V x, V y, V z)
    {
        const __m256 xy = _mm256_shuffle_ps(x.v, y.v, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 yz = _mm256_shuffle_ps(y.v, z.v, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 zx = _mm256_shuffle_ps(z.v, x.v, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256 r03 = _mm256_shuffle_ps(xy, zx, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 r14 = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256 r25 = _mm256_shuffle_ps(zx, yz, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(p, _mm256_castps256_ps128(r03));
        _mm_storeu_ps(p + 4, _mm256_castps256_ps128(r14));
        _mm_storeu_ps(p + 8, _mm256_castps256_ps128(r25));
        _mm_storeu_ps(p + 12, _mm256_extractf128_ps(r03, 1));
        _mm_storeu_ps(p + 16, _mm256_extractf128_ps(r14, 1));
        _mm_storeu_ps(p + 20, _mm256_extractf128_ps(r25, 1));
    }
    static void loadXY(const float* p, V& x, V& y)
    {
        const __m256 a = loadHalves(p, p + 8), b = loadHalves(p + 4, p + 12);
        x.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        y.v = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// Sums the slots of one block into the four blended components; bone(index, component)
// fetches that component of each lane's bone.
template <typename Fetch>
void sumSlots(const sparseView& table, int32_t block, Fetch&& bone, __m256& rz, __m256& rw, __m256& dx,
              __m256& dy)
{
    rz = rw = dx = dy = _mm256_setzero_ps();
    for (int32_t s = table.blockSlots[block]; s < table.blockSlots[block + 1]; ++s) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.slotBones + s * kBlock));
        const __m256 w = _mm256_loadu_ps(table.slotWeights + s * kBlock);
        rz = _mm256_fmadd_ps(w, bone(index, 0), rz);
        rw = _mm256_fmadd_ps(w, bone(index, 1), rw);
        dx = _mm256_fmadd_ps(w, bone(index, 2), dx);
        dy = _mm256_fmadd_ps(w, bone(index, 3), dy);
    }
}

template <typename Fetch>
void sparseBlocks(const sparseView& table, const pointRun& run, int32_t firstBlock, int32_t endBlock, Fetch&& bone)
{
    forEachLanePack<avx2Lanes>(run, firstBlock, endBlock,
                               [&](int32_t b, int32_t, int32_t, f8 x, f8 y, f8, f8& qx, f8& qy, f8& qz) {
                                   __m256 rz, rw, dx, dy;
                                   sumSlots(table, b, bone, rz, rw, dx, dy);
                                   applyPlanarBlend<avx2Lanes>({rz}, {rw}, {dx}, {dy}, x, y, qx, qy);
                                   qz = avx2Lanes::splat(1.0f);
                               });
}

// Up to eight bones fit one register per component, and a lane permute looks them up; more
// take a gather from the bone array.
void sparseDq(const sparseView& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
              int32_t endBlock)
{
    if (table.numUsed <= kBlock) {
        alignas(32) float columns[4][kBlock] = {};
        for (int32_t k = 0; k < table.numUsed; ++k) {
            columns[0][k] = bones[k].rz;
            columns[1][k] = bones[k].rw;
            columns[2][k] = bones[k].dx;
            columns[3][k] = bones[k].dy;
        }
        const __m256 lookup[4] = {_mm256_load_ps(columns[0]), _mm256_load_ps(columns[1]),
                                  _mm256_load_ps(columns[2]), _mm256_load_ps(columns[3])};
        sparseBlocks(table, run, firstBlock, endBlock,
                     [&](__m256i index, int c) { return _mm256_permutevar8x32_ps(lookup[c], index); });
    } else {
        const float* components = reinterpret_cast<const float*>(bones);
        sparseBlocks(table, run, firstBlock, endBlock, [&](__m256i index, int c) {
            return _mm256_i32gather_ps(components + c, _mm256_slli_epi32(index, 2), 4);
        });
    }
}

void denseDq(const float* const* weights, const planarDq* bones, int32_t numBones, const pointRun& run,
             int32_t firstBlock, int32_t endBlock)
{
    denseDqBlocks<avx2Lanes>(weights, bones, numBones, run, firstBlock, endBlock);
}

void denseMat(const float* const* weights, const planarMat* bones, int32_t numBones, const pointRun& run,
              int32_t firstBlock, int32_t endBlock)
{
    denseMatBlocks<avx2Lanes>(weights, bones, numBones, run, firstBlock, endBlock);
}

} // namespace

const kernelTable& avx2Kernels()
{
    static const kernelTable table{sparseDq, denseDq, denseMat};
    return table;
}

} // namespace tvk::skin
