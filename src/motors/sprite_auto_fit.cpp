/*
 * Keys a region's scale so that swapped images keep their proportions to the one shown at the
 * current frame. The swap motor supplies the key frames and images, and the transform motor
 * receives the scales.
 */
#include "motors/sprite_auto_fit.h"

#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"

namespace AppSideUtil {

bool autoFitSpriteSwaps(bool relative, int axis, float currentFrame, float startFrame, float endFrame,
                        meshDeformXformMotor& transform, meshUVMotorManager& images, meshUVSwapMotor& swaps)
{
    // Read once before the loop, because a key written at or near the current frame could change
    // it and compound the scaling.
    const glm::vec2 base = transform.getScaleAt(currentFrame);
    const meshUVImage* reference = swaps.getImageAtFrame(images, int(currentFrame));
    if (!reference) return false;
    const glm::vec2 referenceSize = reference->size;
    const int first = int(startFrame), last = int(endFrame);
    for (int frame : swaps.getImageKeyFrames()) {
        if (frame < first || frame > last) continue;
        const meshUVImage* image = swaps.getImageAtFrame(images, frame);
        if (!image || image->size.x == 0.0f || image->size.y == 0.0f) continue;
        // A flat reference gives no ratio on that axis: the axis keeps its scale.
        const glm::vec2 ratio(referenceSize.x != 0.0f ? image->size.x / referenceSize.x : 1.0f,
                              referenceSize.y != 0.0f ? image->size.y / referenceSize.y : 1.0f);
        // With base (1, 1), a 20 by 40 reference and a 30 by 40 image, the ratio is (1.5, 1). The
        // plain scale is then (1.5, 1), relative on axis 0 gives (1, 0.667), and relative on the
        // other axis gives (1.5, 1).
        glm::vec2 scale = base * ratio;
        if (relative && axis == 0)
            scale = glm::vec2(base.x, base.y * ratio.y / ratio.x);
        else if (relative)
            scale = glm::vec2(base.x * ratio.x / ratio.y, base.y);
        transform.keyScaleAt(scale, float(frame));
    }
    return true;
}

} // namespace AppSideUtil
