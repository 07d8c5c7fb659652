// Keeping region names on their artwork when the character's picture is replaced: each
// region's artwork is cut from the old picture and found again in the new one by template
// matching; after the new picture is meshed, the names go to the regions nearest their boxes.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "foundation/image_file.h"
#include "foundation/vector_util.h"
#include "model/mesh_grid.h"
#include "platform/report.h"

namespace {

struct freeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using pixelBuffer = std::unique_ptr<unsigned char, freeDeleter>;

struct loadedImage {
    pixelBuffer pixels;
    int width = 0;
    int height = 0;
};

bool loadImage(const std::string& path, loadedImage& image)
{
    image.pixels.reset(loadAppleImage(path, image.width, image.height));
    if (image.pixels && image.width > 0 && image.height > 0) return true;
    tvk::report() << "meshGrid::matchRegionsToImage() - ERROR! Cannot load image: " << path;
    return false;
}

// rows x cols of the image from column x0, row y0 (from the top); transparent outside it.
cv::Mat cropImage(const loadedImage& image, int x0, int y0, int cols, int rows)
{
    cv::Mat crop = cv::Mat::zeros(rows, cols, CV_8UC4);
    const int firstCol = std::max(x0, 0);
    const int endCol = std::min(x0 + cols, image.width);
    if (endCol <= firstCol) return crop;
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= image.height) continue;
        const unsigned char* src = image.pixels.get() + 4 * (static_cast<size_t>(y) * image.width + firstCol);
        std::memcpy(crop.ptr<unsigned char>(r) + 4 * (firstCol - x0), src,
                    4 * static_cast<size_t>(endCol - firstCol));
    }
    return crop;
}

// The texture-coordinate box centre of every region, in list order.
std::vector<glm::vec2> entityCentres(const meshGrid& grid)
{
    std::vector<glm::vec2> centres;
    centres.reserve(grid.getGridEntities().size());
    for (const meshGridEntity& region : grid.getGridEntities()) {
        const auto [mn, mx] = region.computePackageBoundingBox(grid);
        centres.push_back(VectorUtil::midPoint(mn, mx));
    }
    return centres;
}

// Index of the first centre strictly nearest to point, or -1 when there are none.
int nearestCentre(const std::vector<glm::vec2>& centres, const glm::vec2& point)
{
    int best = -1;
    float bestDistance = FLT_MAX;
    for (size_t i = 0; i < centres.size(); ++i) {
        const glm::vec2 d = centres[i] - point;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

meshGrid::entityBoxTable meshGrid::matchRegionsToImage(const std::string& oldImagePath,
                                                       const std::string& newImagePath,
                                                       const std::function<void(float)>& progress) const
{
    entityBoxTable boxes;
    loadedImage oldImage;
    loadedImage newImage;
    if (!loadImage(oldImagePath, oldImage) || !loadImage(newImagePath, newImage)) return boxes;

    const float w1 = static_cast<float>(oldImage.width);
    const float h1 = static_cast<float>(oldImage.height);
    std::map<std::string, cv::Mat> crops;
    for (const meshGridEntity& region : grid_entities) {
        const auto [mn, mx] = region.computePackageBoundingBox(*this);
        const int x0 = static_cast<int>(mn.x * w1);
        const int y0 = static_cast<int>((1.0f - mx.y) * h1);
        const int cols = static_cast<int>(std::abs(mx.x * w1 - mn.x * w1));
        const int rows = static_cast<int>(std::abs((1.0f - mn.y) * h1 - (1.0f - mx.y) * h1));
        // A box without area has nothing to match, and template matching refuses it.
        if (cols <= 0 || rows <= 0) {
            tvk::report() << "meshGrid::matchRegionsToImage() - Warning, region " << region.getName()
                          << " covers no pixels, skipped.";
            continue;
        }
        crops[region.getName()] = cropImage(oldImage, x0, y0, cols, rows);
    }

    const cv::Mat target(newImage.height, newImage.width, CV_8UC4, newImage.pixels.get());
    const float w2 = static_cast<float>(newImage.width);
    const float h2 = static_cast<float>(newImage.height);
    int matched = 0;
    for (const auto& [name, crop] : crops) {
        if (crop.rows > target.rows || crop.cols > target.cols) continue;
        cv::Mat fit;
        cv::matchTemplate(target, crop, fit, cv::TM_SQDIFF_NORMED);
        cv::normalize(fit, fit, 0.0, 1.0, cv::NORM_MINMAX);
        cv::Point best;
        cv::minMaxLoc(fit, nullptr, nullptr, &best, nullptr);
        const float x = static_cast<float>(best.x);
        const float y = static_cast<float>(best.y);
        boxes[name] = {{x / w2, 1.0f - (y + static_cast<float>(crop.rows)) / h2},
                       {(x + static_cast<float>(crop.cols)) / w2, 1.0f - y / h2}};
        ++matched;
        if (progress) progress(static_cast<float>(matched) / static_cast<float>(crops.size()));
    }
    return boxes;
}

void meshGrid::renameEntitiesByBoxes(const entityBoxTable& boxes)
{
    // Renaming moves no region, so the centres hold for every box.
    const std::vector<glm::vec2> centres = entityCentres(*this);
    std::vector<bool> matched(grid_entities.size(), false);
    for (const auto& [name, box] : boxes) {
        const int nearest = nearestCentre(centres, VectorUtil::midPoint(box.first, box.second));
        if (nearest < 0) continue;
        matched[nearest] = true;
        grid_entities[nearest].setName(name);
    }
    for (size_t i = 0; i < grid_entities.size(); ++i)
        if (!matched[i]) grid_entities[i].setName(makeUniqueEntityName());
}

meshGridEntity* meshGrid::findNearestEntity(const glm::vec2& point)
{
    const int nearest = nearestCentre(entityCentres(*this), point);
    return nearest < 0 ? nullptr : &grid_entities[nearest];
}
