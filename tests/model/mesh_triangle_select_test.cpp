/*
 * Checks the RGBA pixel helpers and the criteria that switch grid triangles on where an image has
 * artwork. Apart from the helper tests, each case writes a PNG, loads it into a criteria object,
 * and looks either at the loaded pixels or at what applyToGrid did to a meshGrid. A plain
 * selection leaves its result in the triangles' active flags, while the pixel-accurate one also
 * stores labelled pixel regions in the grid. Both kinds of state stay in the grid between calls,
 * so several tests apply twice to one grid on purpose. The labels are checked first against
 * hand-counted shapes and then against an independent flood fill.
 */
#include "model/mesh_triangle_select.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <tuple>

#include "mesh_test_images.h"
#include "model/mesh_grid.h"
#include "model/mesh_grid_pixel_regions.h"
#include "support/report_capture.h"

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Copies the flags in triangle order, so entry k of an expected list stands for triangle k, and a
// copy taken before a call can be compared with one taken after it.
std::vector<bool> activeFlags(const meshGrid& grid)
{
    std::vector<bool> flags;
    for (const meshGridTri& tri : grid.getGridTris())
        flags.push_back(tri.getActive());
    return flags;
}

int countActive(const meshGrid& grid)
{
    int n = 0;
    for (const meshGridTri& tri : grid.getGridTris())
        n += tri.getActive() ? 1 : 0;
    return n;
}

} // namespace

TEST(RGBAPixels, PackingAndBounds)
{
    std::vector<unsigned char> buf(2 * 2 * 4, 0);
    // Pixel (1, 1) of a picture 2 wide starts at byte (1·2 + 1)·4 = 12. The lowest byte of the
    // packed value is stored first, so byte 12 gets 0x01 and byte 15 gets 0x04.
    setRGBAPixel(buf.data(), 1, 1, 2, 2, 0x04030201u);
    EXPECT_EQ(buf[12], 1);
    EXPECT_EQ(buf[15], 4);
    EXPECT_EQ(getRGBAPixel(buf.data(), 1, 1, 2, 2), 0x04030201u);
    // Each pair steps just past one of the four edges. Reading there must give 0.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(getRGBAPixel(buf.data(), x, y, 2, 2), 0u);
        setRGBAPixel(buf.data(), x, y, 2, 2, 0xffffffffu); // ignored
    }
    // Of the 16 bytes just the four of pixel (1, 1) may be non-zero. The count matters because (2,
    // 0), if merely turned into an offset, would land on byte 8, inside the buffer, and overwrite
    // the start of the next row.
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 12);
}

TEST(RGBAPixels, NearestResizeMapsEndsToEnds)
{
    // Only the lowest byte of each pixel is set, so the packed values read as 1, 2 in the top row
    // and 3, 4 in the bottom one.
    const std::vector<unsigned char> src{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}; // 2 x 2
    int w = 0;
    int h = 0;
    // The new size comes back through w and h, and the caller owns the returned buffer and
    // releases it with std::free.
    unsigned char* big = resizeRGBANearest(src.data(), 2, 2, w, h, 2.0f);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    // Columns 0, 1/3, 2/3, 1 of the source's one step round to 0, 0, 1, 1.
    std::vector<unsigned> rows;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            rows.push_back(getRGBAPixel(big, i, j, w, h));
    // Rows follow the same rule as columns: source row 0 fills the first two rows and source row 1
    // the last two.
    EXPECT_EQ(rows, (std::vector<unsigned>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    std::free(big);

    // A result one pixel wide has no second end to map to, so it must fall back on the first
    // source pixel.
    unsigned char* line = resizeRGBANearest(src.data(), 2, 2, w, h, 0.5f);
    ASSERT_EQ(w, 1);
    EXPECT_EQ(getRGBAPixel(line, 0, 0, w, h), 1u);
    std::free(line);
    // A factor of 0 leaves no pixels: the result is null, the width is reset, and there is nothing
    // to free.
    EXPECT_EQ(resizeRGBANearest(src.data(), 2, 2, w, h, 0.0f), nullptr);
    EXPECT_EQ(w, 0);
}

using ImageSelect = tvk::test::ImageFolderTest;

TEST_F(ImageSelect, SmallImagesAreEnlargedSoTheSmallerSideIs500)
{
    struct sizeCase {
        int w, h, expectW, expectH;
    };
    // 250 x 1000 grows by 500 / 250 = 2, and 600 x 400 by 500 / 400 = 1.25 to 750 x 500. The last
    // case is already at the limit and keeps its size.
    for (const sizeCase& c : {sizeCase{250, 1000, 500, 2000}, {600, 400, 750, 500}, {500, 500, 500, 500}}) {
        const std::string path =
            writeImage("s.png", c.w, c.h, [](int x, int) { return x == 0 ? 0xff0000ffu : 0u; });
        const meshTriangleImageSelectCriteria criteria(path);
        ASSERT_TRUE(criteria.hasImage());
        EXPECT_EQ(criteria.getWidth(), c.expectW) << c.w << " x " << c.h;
        EXPECT_EQ(criteria.getHeight(), c.expectH) << c.w << " x " << c.h;
        // Nearest sampling keeps the left column red and the rest empty.
        EXPECT_EQ(getRGBAPixel(criteria.getPixels(), 0, c.expectH - 1, c.expectW, c.expectH), 0xff0000ffu);
        EXPECT_EQ(getRGBAPixel(criteria.getPixels(), c.expectW - 1, 0, c.expectW, c.expectH), 0u);
    }
}

TEST_F(ImageSelect, APixelCountsWhenAnyChannelIsAboveTheMatchColour)
{
    struct colourCase {
        unsigned pixel;
        unsigned char match[4];
        bool counts;
    };
    // The comparison is strict and one channel is enough. A limit of 255 rules a channel out,
    // since no byte exceeds it, so in the last three rows a single channel decides: alpha twice,
    // then red.
    const colourCase cases[] = {
        {0x00000000u, {0, 0, 0, 0}, false},         // transparent black
        {0x01000000u, {0, 0, 0, 0}, true},          // barely visible
        {0x80ffffffu, {255, 255, 255, 128}, false}, // alpha 128 (premultiplied: rgb 128)
        {0x81ffffffu, {255, 255, 255, 128}, true},  // alpha 129
        {0xff0000ffu, {254, 255, 255, 255}, true},  // red above 254
    };
    for (const colourCase& c : cases) {
        const std::string path = writeImage("c.png", 8, 8, [&](int, int) { return c.pixel; });
        meshTriangleImageSelectCriteria criteria(path);
        criteria.setMatchColor(c.match[0], c.match[1], c.match[2], c.match[3]);
        // Two by two points make one cell of two triangles. The image is one flat colour, so
        // either both are marked or neither is.
        meshGrid grid(2, 2);
        EXPECT_TRUE(criteria.applyToGrid(grid));
        EXPECT_EQ(countActive(grid), c.counts ? 2 : 0) << std::hex << c.pixel;
    }
}

TEST_F(ImageSelect, TrianglesAreOnlyMarkedAndBoxesOutsideTheImageReadNothing)
{
    // Artwork only in the left half.
    const std::string path = writeImage("half.png", 500, 500, [](int x, int) { return x < 200 ? ~0u : 0u; });
    meshTriangleImageSelectCriteria criteria(path);

    meshGrid grid(3, 2); // cells x in [0, 0.5] and [0.5, 1]
    grid.getGridTris()[3].setActive(true);
    ASSERT_TRUE(criteria.applyToGrid(grid));
    // Triangles 0 and 1 share the left cell, which holds the artwork. Triangle 2 sees empty pixels
    // and stays off; triangle 3 sees the same but was on beforehand, which shows that applying
    // never switches a triangle off.
    EXPECT_EQ(activeFlags(grid), (std::vector<bool>{true, true, false, true}));

    meshGrid away(2, 2);
    // The image covers the unit square, so a grid fitted to the box from 2 to 3 has no pixels
    // under it. The sampled range must come out empty instead of reading past the buffer.
    away.fitPtsToBox({2, 2}, {3, 3});
    criteria.applyToGrid(away);
    EXPECT_EQ(countActive(away), 0);
}

TEST_F(ImageSelect, AMarginWidensTheSampledBox)
{
    // A single artwork column just right of the first cell.
    const std::string path = writeImage("col.png", 501, 501, [](int x, int) { return x == 260 ? ~0u : 0u; });
    meshTriangleImageSelectCriteria criteria(path);
    meshGrid grid(3, 2);
    criteria.applyToGrid(grid);
    // Without a margin the first cell's box ends at column 500·0.5 = 250, short of the artwork at
    // 260, while the second cell's box runs from 250 on and contains it.
    EXPECT_EQ(activeFlags(grid), (std::vector<bool>{false, false, true, true}));
    criteria.setMargin(30.0f); // x1 = (500 + 30)·0.5 = 265
    criteria.applyToGrid(grid);
    // The second cell's two flags are left over from the first call; the margin adds the first
    // cell's two, because 265 now reaches past 260.
    EXPECT_EQ(countActive(grid), 4);
}

TEST_F(ImageSelect, AnImageThatFailedToLoadReportsAndChangesNothing)
{
    // The grid starts with one active triangle and one stored region, so a failed call that
    // cleared or replaced either would be noticed.
    meshGrid grid(3, 3);
    grid.getGridTris()[2].setActive(true);
    meshGridPixelRegions previous;
    previous.label_boxes.push_back({2, 0, 0, 1, 1});
    grid.setPixelRegions(previous);
    const std::vector<bool> before = activeFlags(grid);

    // Swallows whatever the two constructors report, so that the captures in the loop hold only
    // what applyToGrid says.
    captureReports();
    meshTriangleImageSelectCriteria plain(at("missing.png"));
    meshTrianglePixelAccurateImageCriteria accurate(at("missing.png"));
    takeReports();
    EXPECT_FALSE(plain.hasImage());
    EXPECT_EQ(plain.getWidth(), 0);

    // Both criteria go through the base class pointer and must fail alike. The casts give the
    // braced list the single element type it needs.
    for (meshTriangleSelectCriteria* criteria : {static_cast<meshTriangleSelectCriteria*>(&plain),
                                                 static_cast<meshTriangleSelectCriteria*>(&accurate)}) {
        captureReports();
        EXPECT_FALSE(criteria->applyToGrid(grid));
        EXPECT_NE(takeReports().find("ERROR! The image could not be loaded"), std::string::npos);
        EXPECT_EQ(activeFlags(grid), before);
        EXPECT_EQ(grid.getPixelRegions().label_boxes.size(), 1u);
    }
    plain.clipToTris(grid.getGridPts(), grid.getGridTris()); // nothing to blank, no fault
}

TEST_F(ImageSelect, ClipBlanksEverythingOutsideTheTriangleBoxes)
{
    const std::string path = writeImage("full.png", 500, 500, [](int, int) { return ~0u; });
    meshTriangleImageSelectCriteria criteria(path);
    // Clipping works on the pixels held by the criteria and takes its boxes from the points and
    // triangles passed in; the lattice itself is just a source of them.
    const meshGrid lattice(3, 3);
    // The lower-left triangle's box: columns 0..250 and, counted from the bottom, 0..250.
    criteria.clipToTris(lattice.getGridPts(), {lattice.getGridTris()[0]});
    const unsigned char* px = criteria.getPixels();
    // Row j is kept when 500 - j is in the box: rows 250..499 from the top.
    EXPECT_NE(getRGBAPixel(px, 250, 250, 500, 500), 0u);
    EXPECT_NE(getRGBAPixel(px, 0, 499, 500, 500), 0u);
    // Row 249 gives 500 - 249 = 251, one past the box, and column 251 below misses by one as well.
    // The limit 250 itself is kept, as the checks above show.
    EXPECT_EQ(getRGBAPixel(px, 0, 249, 500, 500), 0u);
    EXPECT_EQ(getRGBAPixel(px, 251, 499, 500, 500), 0u);

    // The file is fully covered, so the top-right cell can stay off only because selection reads
    // the clipped pixels.
    meshGrid grid(3, 3);
    criteria.applyToGrid(grid);
    EXPECT_FALSE(grid.getGridTris()[7].getActive()); // top-right cell
    EXPECT_TRUE(grid.getGridTris()[0].getActive());
}

TEST_F(ImageSelect, PixelLabelsNumberPiecesInScanOrderAndMarkSmallOnes)
{
    // Rows from the top: a 10 x 10 block (100 pixels), a 10 x 10 block with one more pixel
    // below it (101), and a ring 20 x 20 with a 10 x 10 hole.
    auto art = [](int x, int y) {
        const bool small = x >= 10 && x < 20 && y >= 10 && y < 20;
        // One pixel more than the 10 x 10 block, so the two pieces lie on either side of the limit
        // for small labels. The extra pixel also makes the box 11 high.
        const bool justOver = (x >= 100 && x < 110 && y >= 12 && y < 22) || (x == 100 && y == 22);
        const bool ring =
            x >= 200 && x < 220 && y >= 300 && y < 320 && !(x >= 205 && x < 215 && y >= 305 && y < 315);
        return small || justOver || ring ? 0xff00ff00u : 0u;
    };
    const std::string path = writeImage("pieces.png", 500, 500, art);
    meshTrianglePixelAccurateImageCriteria criteria(path);
    meshGrid grid(11, 11);
    ASSERT_TRUE(criteria.applyToGrid(grid));

    const meshGridPixelRegions& regions = grid.getPixelRegions();
    // Three pieces give four labels because the ring has two outlines, its outer edge and the edge
    // of its hole. Numbering starts at 2, since 0 is empty and 1 is artwork that has no label yet.
    ASSERT_EQ(regions.label_boxes.size(), 4u);
    const meshGridPixelRegions::labelBox expected[] = {
        {2, 10, 10, 10, 10}, {3, 100, 12, 10, 11}, {4, 200, 300, 20, 20}, {5, 200, 300, 20, 20}};
    for (int k = 0; k < 4; ++k) {
        const auto& box = regions.label_boxes[k];
        EXPECT_EQ(
            std::tie(box.label, box.x, box.y, box.width, box.height),
            std::tie(expected[k].label, expected[k].x, expected[k].y, expected[k].width, expected[k].height));
    }
    EXPECT_EQ(regions.small_labels, std::set<int>{2});
    // The ring covers 20·20 - 10·10 = 300 pixels. Its hole's outline runs over the same ring
    // pixels, so label 5 repeats the box and area of label 4.
    EXPECT_EQ(regions.label_areas, (std::map<int, int>{{2, 100}, {3, 101}, {4, 300}, {5, 300}}));
    // The label image is addressed row first, so (22, 100) below is the extra pixel at x = 100, y
    // = 22.
    EXPECT_EQ(regions.label_img.at<int>(15, 15), 2);
    EXPECT_EQ(regions.label_img.at<int>(22, 100), 3);
    EXPECT_EQ(regions.label_img.at<int>(300, 200), 5); // the ring ends with its hole's label
    EXPECT_EQ(regions.label_img.at<int>(310, 210), 0);
    EXPECT_EQ(regions.label_img.at<int>(0, 0), 0);

    // A later plain selection forgets the labels.
    meshTriangleImageSelectCriteria(path).applyToGrid(grid);
    EXPECT_TRUE(grid.getPixelRegions().label_boxes.empty());
}

// The labelling as defined, one flood fill of the artwork per outline in scan order, against
// the program's on a speckled picture: blocks, rings with holes, pieces that touch only at a
// corner (one outline, two 4-connected pieces) and single pixels.
TEST_F(ImageSelect, PixelLabelsAreThoseOfOneFloodFillPerOutline)
{
    // A fixed seed draws the same picture on each run. The shift drops the low bits, which repeat
    // quickly in this kind of generator, and the unsigned arithmetic wraps by definition.
    unsigned seed = 11;
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    cv::Mat art = cv::Mat::zeros(500, 500, CV_8UC1);
    for (int k = 0; k < 300; ++k) {
        // Corners stay at or below 489 and sides at or below 9, so a rectangle never leaves the
        // 500 x 500 picture.
        const int x = int(next(490)), y = int(next(490)), w = 1 + int(next(9)), h = 1 + int(next(9));
        art(cv::Rect(x, y, w, h)).setTo(255);
        // The hole is inset by 2 on each side, so it needs a side above 4 to keep at least one
        // pixel.
        if (w > 4 && h > 4 && k % 3 == 0) art(cv::Rect(x + 2, y + 2, w - 4, h - 4)).setTo(0); // a hole
        // The pixel at (x + w, y + h) touches the block only diagonally. An outline follows such a
        // contact, but a 4-connected fill does not cross it.
        if (k % 5 == 0 && x + w + 1 < 500 && y + h + 1 < 500) art.at<unsigned char>(y + h, x + w) = 255;
    }
    const std::string path = writeImage("speckles.png", 500, 500, [&](int x, int y) {
        return art.at<unsigned char>(y, x) ? 0xff2040c0u : 0u;
    });

    cv::Mat reference;
    // Turns artwork from 255 into 1 and widens the pixels to 32 bits, so that label numbers above
    // 255 fit.
    art.convertTo(reference, CV_32S, 1.0 / 255.0);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(art.clone(), contours, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    // Labels are handed out by the row and then the column of each outline's first point, so the
    // outlines have to be sorted before numbering.
    std::sort(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
        return a.front().y != b.front().y ? a.front().y < b.front().y : a.front().x < b.front().x;
    });
    std::vector<std::tuple<int, int, int, int, int>> boxes;
    std::map<int, int> areas;
    int label = 2;
    for (const std::vector<cv::Point>& contour : contours) {
        cv::Rect box;
        // With zero tolerance the fill repaints the connected pixels that equal the start pixel.
        // When a hole's outline starts on an already labelled ring, the whole ring takes the newer
        // label, while the older one keeps its entry in areas and boxes.
        areas[label] = cv::floodFill(reference, contour.front(), cv::Scalar(label), &box, cv::Scalar(0),
                                     cv::Scalar(0), 4);
        boxes.emplace_back(label++, box.x, box.y, box.width, box.height);
    }

    meshTrianglePixelAccurateImageCriteria criteria(path);
    meshGrid grid(11, 11);
    ASSERT_TRUE(criteria.applyToGrid(grid));
    const meshGridPixelRegions& regions = grid.getPixelRegions();
    std::vector<std::tuple<int, int, int, int, int>> found;
    for (const auto& box : regions.label_boxes)
        found.emplace_back(box.label, box.x, box.y, box.width, box.height);
    EXPECT_EQ(found, boxes);
    EXPECT_EQ(regions.label_areas, areas);
    EXPECT_EQ(cv::countNonZero(regions.label_img != reference), 0);
    // Makes sure the picture really contains a piece that no outline starts on; without one, the
    // comparison above would not cover that case.
    EXPECT_GT(std::count(reference.begin<int>(), reference.end<int>(), 1), 0)
        << "a corner-joined piece stays 1";
}
