#pragma once

// Keeping swapped sprites at their size: the scale keys of a region's simple transform motor
// that make each image its UV swap motor shows keep its size relative to the image shown at
// the current frame. Main thread, under the canvas's draw lock.

class meshDeformXformMotor;
class meshUVMotorManager;
class meshUVSwapMotor;

namespace AppSideUtil {

// For each image key of the swap motor in [trunc(start), trunc(end)], keys the transform's
// scale at that frame: the scale at the current frame times the image's size over the
// reference image's (the one shown at the current frame). relative keeps the axis chosen
// (0 x, 1 y) at its scale and scales the other by the ratio of the two ratios. An axis on
// which the reference has no extent keeps its scale; a key whose image is missing or has no
// extent is left alone. False, changing nothing, when no image shows at the current frame.
bool autoFitSpriteSwaps(bool relative, int axis, float currentFrame, float startFrame, float endFrame,
                        meshDeformXformMotor& transform, meshUVMotorManager& images, meshUVSwapMotor& swaps);

} // namespace AppSideUtil
