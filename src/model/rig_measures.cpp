/*
 * Compares bones by direct parentage and animation frames by summed point distance, and releases
 * the frame arrays such a comparison reads.
 */
#include "model/rig_measures.h"

#include <algorithm>
#include <cmath>

#include "model/mesh_bone.h"

namespace meshBoneUtil {

std::vector<meshBone*> getBonesWithoutListedParent(const std::vector<meshBone*>& bones)
{
    std::vector<meshBone*> out;
    for (meshBone* bone : bones) {
        // Only direct children count: with a grandparent and grandchild listed but not the bone
        // between them, both are returned.
        const bool hasListedParent =
            std::any_of(bones.begin(), bones.end(), [&](const meshBone* other) { return other->hasDirectChild(bone); });
        if (!hasListedParent) out.push_back(bone);
    }
    return out;
}

std::vector<float> computeLoopDistances(const std::vector<float*>& frames, int pointCount, int firstIndex)
{
    std::vector<float> out;
    if (firstIndex < 0 || size_t(firstIndex) >= frames.size() || pointCount <= 0) return out;
    const float* ref = frames[size_t(firstIndex)];
    // Four points that each moved by 1 give 4 / 2 = 2, not the mean of 1.
    const float scale = std::sqrt(float(pointCount));
    // Entry k of the result belongs to frame firstIndex + k, and entry 0 compares the reference
    // with itself.
    for (size_t i = size_t(firstIndex); i < frames.size(); ++i) {
        const float* frame = frames[i];
        float sum = 0.0f;
        for (int j = 0; j < pointCount; ++j) {
            const float* a = ref + 3 * j;
            const float* b = frame + 3 * j;
            if (std::isnan(a[0]) || std::isnan(b[0])) continue;
            sum += std::hypot(a[0] - b[0], a[1] - b[1]);
        }
        out.push_back(sum / scale);
    }
    return out;
}

void freeFrameArrays(std::vector<float*>& frames)
{
    for (float* frame : frames) delete[] frame;
    frames.clear();
}

} // namespace meshBoneUtil
