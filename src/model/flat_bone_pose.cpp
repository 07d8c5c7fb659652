/*
 * Turns the world start and end points of a rig's bones into planar dual quaternions that carry
 * each bone from its rest frame to its pose. Building from a rig reads the tree once into a
 * layout, which later poses can share, while each pose owns its points and deltas. For a frame,
 * the points are set directly or by readWorldPoints, then computeDeltas works on four bones at a
 * time and aligns signs down the tree. Arrays are padded to whole groups of four, so only the
 * first size() entries belong to bones.
 */
#include "model/flat_bone_pose.h"

#include <algorithm>

#include <emmintrin.h>

#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "platform/assertion.h"

namespace {

constexpr size_t kLanes = 4;

// Takes a where the mask is set and b elsewhere. Each mask lane must be all ones or all zeros, as
// the SSE compares produce.
__m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

} // namespace

flatBonePose::flatBonePose(meshRenderBoneComposition& rig)
{
    if (meshBone* root = rig.getRootBone()) {
        bones = root->getAllChildren();
    }
    auto made = std::make_shared<layout>();
    // The rest frames are padded to whole groups of lanes with a frame along x at the origin.
    const size_t padded = (bones.size() + kLanes - 1) / kLanes * kLanes;
    // Five bones give (5 + 3) / 4 * 4 = 8 entries. The spare lanes describe a bone of length 1 in
    // its rest position, so computeDeltas gets no rotation and no zero length from them.
    made->restOriginX.assign(padded, 0.0f);
    made->restOriginY.assign(padded, 0.0f);
    made->restDirX.assign(padded, 1.0f);
    made->restDirY.assign(padded, 0.0f);
    std::unordered_map<const meshBone*, int32_t> indexOfBone;
    for (size_t i = 0; i < bones.size(); ++i) {
        indexOfBone.emplace(bones[i], int32_t(i));
        made->boneNames.push_back(bones[i]->getName());
        // emplace leaves an existing entry alone, so a repeated name keeps its first index.
        made->names.emplace(bones[i]->getName(), int32_t(i));
        const glm::mat4& rest = bones[i]->getRestWorldMat();
        made->restOriginX[i] = rest[3].x;
        made->restOriginY[i] = rest[3].y;
        made->restDirX[i] = rest[0].x;
        made->restDirY[i] = rest[0].y;
    }
    for (const auto& [name, index] : made->names) {
        made->namedBones.push_back(index);
    }
    for (meshBone* bone : bones) {
        auto parent = indexOfBone.find(bone->getParent());
        // A bone whose parent is not in the list gets -1, and the sign pass leaves it as it is.
        made->parents.push_back(parent == indexOfBone.end() ? -1 : parent->second);
    }
    made->starts.resize(padded, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    made->ends.resize(padded, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    for (size_t i = 0; i < bones.size(); ++i) {
        made->starts[i] = bones[i]->getWorldStartPt();
        made->ends[i] = bones[i]->getWorldEndPt();
    }
    starts = made->starts;
    ends = made->ends;
    deltas.resize(padded);
    // Comes last because the move empties made, which the lines above still read.
    shape = std::move(made);
}

// shared must not be null. The initialisers read shape, which works because the header declares
// shape before the point arrays.
flatBonePose::flatBonePose(std::shared_ptr<const layout> shared)
    : shape(std::move(shared)), starts(shape->starts), ends(shape->ends), deltas(shape->starts.size())
{
}

void flatBonePose::bindBones(meshRenderBoneComposition& rig)
{
    std::vector<meshBone*> found;
    if (meshBone* root = rig.getRootBone()) {
        found = root->getAllChildren();
    }
    // Only the count is compared; that the order matches is up to the caller.
    TVK_ASSERT(int32_t(found.size()) == size(), "the rig's bones are not those of the pose's layout");
    bones = std::move(found);
}

const cacheNameIndex& flatBonePose::getNameIndex() const
{
    static const cacheNameIndex none;
    return shape ? shape->names : none;
}

const std::vector<int32_t>& flatBonePose::getNamedBones() const
{
    static const std::vector<int32_t> none;
    return shape ? shape->namedBones : none;
}

int32_t flatBonePose::indexOf(const std::string& name) const
{
    const cacheNameIndex& names = getNameIndex();
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

int32_t flatBonePose::indexOf(const meshBone* bone) const
{
    auto it = std::find(bones.begin(), bones.end(), bone);
    return it == bones.end() || bone == nullptr ? -1 : int32_t(it - bones.begin());
}

void flatBonePose::computeDeltas()
{
    // planarBoneDelta::between and toDq four bones at a time: the same operations in the same
    // order on lanes, the branches as selects, so the numbers are those of the bone objects.
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 quarter = _mm_set1_ps(0.25f), tolerance = _mm_set1_ps(VectorUtil::normalizeTolerance);
    if (deltas.empty()) {
        return;
    }
    const float* restDirX = shape->restDirX.data();
    const float* restDirY = shape->restDirY.data();
    const float* restOriginX = shape->restOriginX.data();
    const float* restOriginY = shape->restOriginY.data();
    // Each pass loads and stores entries i to i + 3, which stays in bounds only because the arrays
    // are padded. Callers must not resize the point arrays.
    for (size_t i = 0; i < deltas.size(); i += kLanes) {
        __m128 sx = _mm_loadu_ps(&starts[i].x), sy = _mm_loadu_ps(&starts[i + 1].x);
        __m128 sz = _mm_loadu_ps(&starts[i + 2].x), sw = _mm_loadu_ps(&starts[i + 3].x);
        // Turns four points into one register per component: sx then holds the x of all four
        // bones.
        _MM_TRANSPOSE4_PS(sx, sy, sz, sw);
        __m128 ex = _mm_loadu_ps(&ends[i].x), ey = _mm_loadu_ps(&ends[i + 1].x);
        __m128 ez = _mm_loadu_ps(&ends[i + 2].x), ew = _mm_loadu_ps(&ends[i + 3].x);
        _MM_TRANSPOSE4_PS(ex, ey, ez, ew);
        const __m128 rdx = _mm_loadu_ps(restDirX + i), rdy = _mm_loadu_ps(restDirY + i);
        const __m128 rox = _mm_loadu_ps(restOriginX + i), roy = _mm_loadu_ps(restOriginY + i);

        const __m128 dx = _mm_sub_ps(ex, sx), dy = _mm_sub_ps(ey, sy);
        const __m128 dz = _mm_sub_ps(ez, sz), dw = _mm_sub_ps(ew, sw);
        const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)),
                                                  _mm_add_ps(_mm_mul_ps(dz, dz), _mm_mul_ps(dw, dw))));
        // A bone too short to have a direction keeps its rest direction, so it does not turn. Its
        // lane may still divide by zero, but select drops that result.
        const __m128 long_ = _mm_cmpge_ps(len, tolerance);
        const __m128 ux = select(long_, _mm_div_ps(dx, len), rdx);
        const __m128 uy = select(long_, _mm_div_ps(dy, len), rdy);

        // Cosine and sine of the turn from the rest direction to the posed one. Rest (1, 0) and
        // posed (0, 1) give c = 0 and s = 1, a quarter turn.
        const __m128 c = _mm_add_ps(_mm_mul_ps(ux, rdx), _mm_mul_ps(uy, rdy));
        const __m128 s = _mm_sub_ps(_mm_mul_ps(uy, rdx), _mm_mul_ps(ux, rdy));
        // The posed start minus the turned rest origin, so that the delta carries the rest origin
        // onto the posed start.
        const __m128 mx = _mm_sub_ps(sx, _mm_sub_ps(_mm_mul_ps(c, rox), _mm_mul_ps(s, roy)));
        const __m128 my = _mm_sub_ps(sy, _mm_add_ps(_mm_mul_ps(s, rox), _mm_mul_ps(c, roy)));

        // These are 4w² - 1 and 4z² - 1 of the half-angle quaternion. The larger one is rooted, so
        // the division by big stays well away from zero. A half turn has c = -1, giving -1 and 3:
        // z is picked, big is 1 and w becomes 0.
        const __m128 fourW = _mm_add_ps(_mm_add_ps(c, c), one);
        const __m128 fourZ = _mm_sub_ps(_mm_sub_ps(one, c), c);
        const __m128 zLarger = _mm_cmpgt_ps(fourZ, fourW);
        const __m128 big = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(select(zLarger, fourZ, fourW), one)), half);
        const __m128 other = _mm_mul_ps(_mm_add_ps(s, s), _mm_div_ps(quarter, big));
        __m128 rz = select(zLarger, big, other), rw = select(zLarger, other, big);
        __m128 qx = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(mx, rw), _mm_mul_ps(my, rz)), half);
        __m128 qy = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(my, rw), _mm_mul_ps(mx, rz)), half);
        // Back to one register per bone, whatever the variable names say: each now holds rz, rw,
        // dx, dy, stored as four consecutive floats.
        _MM_TRANSPOSE4_PS(rz, rw, qx, qy);
        _mm_storeu_ps(&deltas[i].rz, rz);
        _mm_storeu_ps(&deltas[i + 1].rz, rw);
        _mm_storeu_ps(&deltas[i + 2].rz, qx);
        _mm_storeu_ps(&deltas[i + 3].rz, qy);
    }

    // The real parts' other components are 0, so their dot product is that of z and w; parents
    // come first, so each bone meets its parent's final sign.
    if (!shape) {
        return;
    }
    const std::vector<int32_t>& parents = shape->parents;
    for (size_t i = 0; i < parents.size(); ++i) {
        if (parents[i] < 0) {
            continue;
        }
        tvk::skin::planarDq& dq = deltas[i];
        const tvk::skin::planarDq& parent = deltas[size_t(parents[i])];
        // A dual quaternion and its negative are the same transform, but blending opposite signs
        // would cancel out. With a parent of (0, 1), a bone of (0.1, -0.99) has the dot product
        // -0.99 and is flipped.
        if (dq.rz * parent.rz + dq.rw * parent.rw < 0.0f) {
            dq = tvk::skin::planarDq{-dq.rz, -dq.rw, -dq.dx, -dq.dy};
        }
    }
}

// Does nothing when no bones are bound. The deltas stay those of the old points until
// computeDeltas runs.
void flatBonePose::readWorldPoints()
{
    for (size_t i = 0; i < bones.size(); ++i) {
        starts[i] = bones[i]->getWorldStartPt();
        ends[i] = bones[i]->getWorldEndPt();
    }
}

void flatBonePose::writeWorldPoints() const
{
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i]->setWorldStartPt(starts[i]);
        bones[i]->setWorldEndPt(ends[i]);
    }
}
