#include "model/morph_shape.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"

namespace MorphCoordsEncode {

void MorphShape::setupDefaultTargets(int n)
{
    targets.assign(std::size_t(std::max(n, 0)), MorphTarget());
    for (int k = 0; k < n; ++k) {
        const float angle = float(k) / float(n) * 360.0f * VectorUtil::degToRadFactor;
        targets[k].pos = glm::vec2(10.0f * std::cos(angle), 10.0f * std::sin(angle));
    }
}

} // namespace MorphCoordsEncode
