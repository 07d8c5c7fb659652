#pragma once

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <opencv2/core/mat.hpp>

// What the pixel-accurate triangle selection learnt of the artwork's separate pieces. An
// empty record (no boxes) means there are no pixel labels.
struct meshGridPixelRegions {
    struct labelBox {
        int label = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Pieces of this many pixels or fewer claim no triangles.
    static constexpr int smallLabelArea = 100;

    // One entry per labelled piece, in labelling order.
    std::vector<labelBox> label_boxes;
    std::set<int> small_labels;
    std::map<int, int> label_areas;
    // 32-bit signed, one channel, image rows (top row first) by columns: 0 background,
    // 1 artwork no label covers, a label of 2 or more otherwise.
    cv::Mat label_img;
};

// Image cells from a point scaled to pixel units: halves round away from zero.
inline int roundHalfAway(float v)
{
    return static_cast<int>(std::lround(v));
}
