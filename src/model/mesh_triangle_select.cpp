#include "model/mesh_triangle_select.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/common.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/image_file.h"
#include "foundation/vector_util.h"
#include "model/mesh_grid.h"
#include "model/mesh_grid_pixel_regions.h"

namespace {

bool outside(int x, int y, int width, int height)
{
    return static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
           static_cast<unsigned>(y) >= static_cast<unsigned>(height);
}

// Source position for output position i of n along a side of size, ends mapped to ends.
int nearestSource(int i, int n, int size)
{
    if (n <= 1) return 0;
    return roundHalfAway(static_cast<float>(i) / static_cast<float>(n - 1) * static_cast<float>(size - 1));
}

// The enlargement keeps the smaller side at this many pixels, so thin triangles still
// sample several pixels.
constexpr int minimumSide = 500;

} // namespace

unsigned int getRGBAPixel(const unsigned char* buf, int x, int y, int width, int height)
{
    if (outside(x, y, width, height)) return 0;
    const unsigned char* px = buf + 4 * (static_cast<size_t>(y) * width + x);
    return px[0] | px[1] << 8 | px[2] << 16 | static_cast<unsigned>(px[3]) << 24;
}

void setRGBAPixel(unsigned char* buf, int x, int y, int width, int height, unsigned int rgba)
{
    if (outside(x, y, width, height)) return;
    unsigned char* px = buf + 4 * (static_cast<size_t>(y) * width + x);
    for (int k = 0; k < 4; ++k)
        px[k] = static_cast<unsigned char>(rgba >> (8 * k));
}

unsigned char* resizeRGBANearest(const unsigned char* buf, int width, int height, int& outWidth,
                                 int& outHeight, float factor)
{
    outWidth = static_cast<int>(static_cast<float>(width) * factor);
    outHeight = static_cast<int>(static_cast<float>(height) * factor);
    if (outWidth <= 0 || outHeight <= 0 || !buf) {
        outWidth = outHeight = 0;
        return nullptr;
    }
    auto* out = static_cast<unsigned char*>(std::malloc(4 * static_cast<size_t>(outWidth) * outHeight));
    std::vector<int> sourceColumn(outWidth);
    for (int i = 0; i < outWidth; ++i)
        sourceColumn[i] = nearestSource(i, outWidth, width);
    for (int j = 0; j < outHeight; ++j) {
        const int sourceRow = nearestSource(j, outHeight, height);
        unsigned char* dst = out + 4 * static_cast<size_t>(j) * outWidth;
        for (int i = 0; i < outWidth; ++i) {
            const unsigned int px = getRGBAPixel(buf, sourceColumn[i], sourceRow, width, height);
            for (int k = 0; k < 4; ++k)
                dst[4 * i + k] = static_cast<unsigned char>(px >> (8 * k));
        }
    }
    return out;
}

// meshTriangleSelectCriteria

meshTriangleSelectCriteria::~meshTriangleSelectCriteria() = default;

bool meshTriangleSelectCriteria::applyToGrid(meshGrid& grid)
{
    grid.clearPixelRegions();
    return true;
}

void meshTriangleSelectCriteria::clipToTris(const std::vector<glm::vec2>&, const std::vector<meshGridTri>&) {}

// meshTriangleImageSelectCriteria

meshTriangleImageSelectCriteria::meshTriangleImageSelectCriteria(const std::string& path)
{
    unsigned char* loaded = loadAppleImage(path, width, height);
    if (!loaded) {
        // The loader has said why; without pixels there is nothing to enlarge or test.
        width = height = 0;
        return;
    }
    pixels.reset(loaded);
    if (width < minimumSide || height < minimumSide) {
        const float factor = static_cast<float>(minimumSide) / static_cast<float>(std::min(width, height));
        int bigWidth = 0;
        int bigHeight = 0;
        pixels.reset(resizeRGBANearest(loaded, width, height, bigWidth, bigHeight, factor));
        width = bigWidth;
        height = bigHeight;
        enlarged = true;
    }
}

decodedPicture meshTriangleImageSelectCriteria::takeDecodedPicture()
{
    decodedPicture picture;
    if (enlarged || !pixels) return picture;
    picture.pixels = std::move(pixels);
    picture.width = std::exchange(width, 0);
    picture.height = std::exchange(height, 0);
    return picture;
}

meshTriangleImageSelectCriteria::~meshTriangleImageSelectCriteria() = default;

void meshTriangleImageSelectCriteria::setMatchColor(unsigned char r, unsigned char g, unsigned char b,
                                                    unsigned char a)
{
    match[0] = r;
    match[1] = g;
    match[2] = b;
    match[3] = a;
}

bool meshTriangleImageSelectCriteria::applyToGrid(meshGrid& grid)
{
    return selectTriangles(grid, progress);
}

bool meshTriangleImageSelectCriteria::selectTriangles(meshGrid& grid, const tvk::workSpan& span)
{
    if (!hasImage()) {
        tvk::report()
            << "meshTriangleImageSelectCriteria::applyToGrid() - ERROR! The image could not be loaded, "
               "the grid is left as it was.";
        return false;
    }
    meshTriangleSelectCriteria::applyToGrid(grid);
    std::vector<meshGridTri>& tris = grid.getGridTris();
    for (size_t t = 0; t < tris.size(); ++t) {
        if (span.cancelled()) return false;
        span.report(t, tris.size());
        if (!tris[t].getActive() && coversArtwork(grid, tris[t])) tris[t].setActive(true);
    }
    span.reach(1.0f);
    return true;
}

bool meshTriangleImageSelectCriteria::coversArtwork(const meshGrid& grid, const meshGridTri& tri) const
{
    if (!hasImage()) return false;
    const glm::vec2 uvScale = grid.getAspectScale(false);
    const std::vector<glm::vec2>& pts = grid.getGridPts();
    glm::vec2 mn(0.0f), mx(0.0f);
    for (int k = 0; k < 3; ++k) {
        const int v = tri.getIndex(k);
        if (v < 0 || static_cast<size_t>(v) >= pts.size()) return false;
        const glm::vec2 corner = pts[v] * uvScale;
        mn = k == 0 ? corner : glm::min(mn, corner);
        mx = k == 0 ? corner : glm::max(mx, corner);
    }
    const float spanX0 = static_cast<float>(width - 1) - margin;
    const float spanX1 = static_cast<float>(width - 1) + margin;
    const float spanY0 = static_cast<float>(height - 1) - margin;
    const float spanY1 = static_cast<float>(height - 1) + margin;
    // Pixels outside the image read as 0, which never counts as artwork, so the box is cut to
    // the image; the scan order does not matter for a yes-or-no answer.
    const int x0 = std::max(roundHalfAway(spanX0 * mn.x), 0);
    const int x1 = std::min(roundHalfAway(spanX1 * mx.x), width - 1);
    const int y0 = std::max(roundHalfAway(spanY0 * mn.y), 0);
    const int y1 = std::min(roundHalfAway(spanY1 * mx.y), height - 1);
    const unsigned char* image = pixels.get();
    for (int y = y0; y <= y1; ++y) {
        const unsigned char* row = image + 4 * static_cast<size_t>(height - 1 - y) * width;
        for (int x = x0; x <= x1; ++x)
            if (isArtwork(row + 4 * x)) return true;
    }
    return false;
}

void meshTriangleImageSelectCriteria::clipToTris(const std::vector<glm::vec2>& pts,
                                                 const std::vector<meshGridTri>& tris)
{
    if (!hasImage()) return;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const glm::vec2 scale = height < width ? glm::vec2(h / w, 1.0f) : glm::vec2(1.0f, w / h);

    // keep[y * width + x] for the pixel keys (x, y) that the blanking step looks up:
    // x in [0, width - 1], y in [1, height].
    std::vector<unsigned char> keep(static_cast<size_t>(width) * (height + 1), 0);
    std::vector<glm::vec2> corners(3);
    for (const meshGridTri& tri : tris) {
        bool valid = true;
        for (int k = 0; k < 3 && valid; ++k) {
            const int v = tri.getIndex(k);
            valid = v >= 0 && static_cast<size_t>(v) < pts.size();
            if (valid) corners[k] = pts[v] * scale;
        }
        if (!valid) continue;
        const auto [mn, mx] = VectorUtil::getMinMaxPts(corners);
        const int x0 = std::max(static_cast<int>(std::floor(mn.x * w)), 0);
        const int x1 = std::min(static_cast<int>(std::ceil(mx.x * w)), width - 1);
        const int y0 = std::max(static_cast<int>(std::floor(mn.y * h)), 0);
        const int y1 = std::min(static_cast<int>(std::ceil(mx.y * h)), height);
        if (x1 < x0) continue;
        for (int y = y0; y <= y1; ++y)
            std::fill_n(keep.begin() + static_cast<size_t>(y) * width + x0, x1 - x0 + 1, 1);
    }
    // Image row j is looked up as y = height - j, one row above the sampling convention.
    unsigned char* image = pixels.get();
    for (int j = 0; j < height; ++j) {
        const unsigned char* keptRow = keep.data() + static_cast<size_t>(height - j) * width;
        unsigned char* row = image + 4 * static_cast<size_t>(j) * width;
        for (int x = 0; x < width; ++x)
            if (!keptRow[x]) std::fill_n(row + 4 * x, 4, 0);
    }
}

// meshTrianglePixelAccurateImageCriteria

meshTrianglePixelAccurateImageCriteria::meshTrianglePixelAccurateImageCriteria(const std::string& path)
    : meshTriangleImageSelectCriteria(path)
{
    if (!hasImage()) return;
    const int w = getWidth();
    const int h = getHeight();
    artwork_mask = cv::Mat::zeros(h, w, CV_8UC1);
    const unsigned char* image = getPixels();
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = image + 4 * static_cast<size_t>(y) * w;
        unsigned char* art = artwork_mask.ptr<unsigned char>(y);
        for (int x = 0; x < w; ++x)
            if (isArtwork(row + 4 * x)) art[x] = 255;
    }
}

meshTrianglePixelAccurateImageCriteria::~meshTrianglePixelAccurateImageCriteria() = default;

bool meshTrianglePixelAccurateImageCriteria::applyToGrid(meshGrid& grid)
{
    const tvk::workSpan& span = getProgress();
    if (!selectTriangles(grid, span.part(0.0f, 0.25f))) return false;

    // Each outline relabels the 4-connected piece it starts on. Filling the piece from there
    // once per outline costs the whole image each time (the fill's own mask), which a picture
    // with thousands of specks pays thousands of times: the pieces are found once instead.
    cv::Mat pieces;
    cv::Mat stats;
    cv::Mat centroids;
    const int pieceCount =
        cv::connectedComponentsWithStats(artwork_mask, pieces, stats, centroids, 4, CV_32S);
    span.reach(0.55f);
    if (span.cancelled()) return false;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(artwork_mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE,
                     cv::Point(0, 0));
    span.reach(0.85f);
    if (span.cancelled()) return false;
    // Labels follow the raster scan that discovers the outlines (by the top, then leftmost
    // pixel where each starts): an outer outline before its holes, pieces from the top of
    // the image down. The contour list itself comes in an order of the library's choosing.
    std::vector<size_t> order;
    for (size_t i = 0; i < contours.size(); ++i)
        if (!contours[i].empty()) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const cv::Point& pa = contours[a].front();
        const cv::Point& pb = contours[b].front();
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });

    // A piece ends with the label of its last outline (its outer one, then each hole's); an
    // earlier label stays listed but marks no pixel, and a piece no outline starts on (joined
    // to another only at a corner) stays 1.
    std::vector<int> finalLabel(static_cast<size_t>(pieceCount), 1);
    finalLabel[0] = 0;
    meshGridPixelRegions regions;
    int label = 2;
    for (size_t i : order) {
        const int piece = pieces.at<int>(contours[i].front());
        const int* stat = stats.ptr<int>(piece);
        const int area = stat[cv::CC_STAT_AREA];
        regions.label_boxes.push_back({label, stat[cv::CC_STAT_LEFT], stat[cv::CC_STAT_TOP],
                                       stat[cv::CC_STAT_WIDTH], stat[cv::CC_STAT_HEIGHT]});
        if (area <= meshGridPixelRegions::smallLabelArea) regions.small_labels.insert(label);
        regions.label_areas[label] = area;
        finalLabel[static_cast<size_t>(piece)] = label;
        ++label;
    }
    const tvk::workSpan relabelling = span.part(0.85f, 1.0f);
    for (int y = 0; y < pieces.rows; ++y) {
        if (relabelling.cancelled()) return false;
        relabelling.report(size_t(y), size_t(pieces.rows));
        int* row = pieces.ptr<int>(y);
        for (int x = 0; x < pieces.cols; ++x)
            row[x] = finalLabel[static_cast<size_t>(row[x])];
    }
    regions.label_img = std::move(pieces);
    grid.setPixelRegions(std::move(regions));
    relabelling.reach(1.0f);
    return true;
}
