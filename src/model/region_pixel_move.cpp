/*
 * Lifts a region's accepted pixels out of an image, clears the place they came from, pastes them
 * at an offset rounded to whole pixels and shifts the region's mesh by that same rounded amount.
 * Work goes from file to memory to file, and the mesh is touched last, so a failed read or write
 * leaves the grid as it was. Image buffers hold four bytes per pixel, row after row from the top,
 * while texture and mesh coordinates run upward, hence the sign changes on y.
 */
#include "model/region_pixel_move.h"

#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "platform/report.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace AppSideUtil {

namespace {

// Negative origins and sizes are refused, which the size_t index arithmetic of the callers relies
// on. An empty rectangle may sit on the far edge: x0 = width with w = 0 fits.
bool rectFits(int width, int height, int x0, int y0, int w, int h)
{
    return x0 >= 0 && y0 >= 0 && w >= 0 && h >= 0 && x0 + w <= width && y0 + h <= height;
}

} // namespace

std::vector<uint8_t> cropImageRegion(const uint8_t* pixels, int width, int height, int x0, int y0, int cropWidth,
                                     int cropHeight, const pixelInsideTest& inside)
{
    if (!pixels || !rectFits(width, height, x0, y0, cropWidth, cropHeight))
        return {};
    std::vector<uint8_t> out(size_t(cropWidth) * size_t(cropHeight) * 4, 0);
    // The inside test is given image coordinates, x0 and y0 included, while the output is indexed
    // from the crop's own corner.
    for (int y = 0; y < cropHeight; ++y)
        for (int x = 0; x < cropWidth; ++x)
            if (inside(x0 + x, y0 + y))
                std::memcpy(&out[(size_t(y) * size_t(cropWidth) + size_t(x)) * 4],
                            &pixels[(size_t(y0 + y) * size_t(width) + size_t(x0 + x)) * 4], 4);
    return out;
}

void fillImageRegion(uint8_t* pixels, int width, int height, int x0, int y0, int w, int h, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a, const pixelInsideTest& inside)
{
    if (!pixels || !rectFits(width, height, x0, y0, w, h))
        return;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (inside(x, y)) {
                uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = a;
            }
}

pixelRect texturePixelRect(const glm::vec2& boxMin, const glm::vec2& boxMax, int width, int height)
{
    pixelRect r;
    // The conversion to int drops the fraction, and the top row comes from boxMax.y because v runs
    // upward. A box from y 0.25 to 0.75 on 200 rows gives y0 = 50 and height = 100. Nothing is
    // clipped here, so a box reaching past the texture gives a rectangle partly off the image.
    r.x0 = int(boxMin.x * float(width));
    r.y0 = int((1.0f - boxMax.y) * float(height));
    r.width = int((boxMax.x - boxMin.x) * float(width));
    r.height = int((boxMax.y - boxMin.y) * float(height));
    return r;
}

bool moveRegionPixelsAndMesh(const std::string& sourcePath, const std::string& destinationPath, meshGrid& grid,
                             const std::string& regionName, const glm::vec2& offset, const pixelInsideTest& inside)
{
    meshGridEntity* region = grid.findGridEntity(regionName);
    if (!region) {
        tvk::report() << "Region move: no region named \"" << regionName << "\"";
        return false;
    }
    int width = 0, height = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> image(loadAppleImage(sourcePath, width, height, false), &std::free);
    if (!image) {
        tvk::report() << "Region move: cannot read the image " << sourcePath;
        return false;
    }

    // Whole pixels of the image for the offset, rows running down.
    const glm::vec2 uvScale = grid.getAspectScale(false);
    // Times the aspect scale the offset is in texture units, and times the image size in pixels.
    // With a scale of 1 and a width of 200, an offset of 0.013 is 2.6 pixels and becomes 3.
    const int dx = int(std::lround(offset.x * uvScale.x * float(width)));
    const int dy = int(std::lround(-offset.y * uvScale.y * float(height)));

    const auto [boxMin, boxMax] = region->computePackageBoundingBox(grid);
    pixelRect r = texturePixelRect(boxMin, boxMax, width, height);
    // The part of the box that lies on the image.
    const int left = std::max(r.x0, 0), top = std::max(r.y0, 0);
    const int right = std::min(r.x0 + r.width, width), bottom = std::min(r.y0 + r.height, height);
    std::vector<uint8_t> lifted;
    std::vector<bool> mask;
    const int w = std::max(right - left, 0), h = std::max(bottom - top, 0);
    if (w > 0 && h > 0) {
        // The mask holds the test's answer for each pixel of the clipped box. The test runs once
        // per pixel, during the crop, and the clearing and pasting then use exactly the same set.
        mask.assign(size_t(w) * size_t(h), false);
        const auto accepted = [&](int x, int y) {
            const bool in = inside(x, y);
            mask[size_t(y - top) * size_t(w) + size_t(x - left)] = in;
            return in;
        };
        lifted = cropImageRegion(image.get(), width, height, left, top, w, h, accepted);
        // Clearing must come before pasting: when the old and new places overlap, clearing
        // afterwards would wipe pixels just pasted. The colours survive in the lifted copy.
        fillImageRegion(image.get(), width, height, left, top, w, h, 0, 0, 0, 0,
                        [&](int x, int y) { return bool(mask[size_t(y - top) * size_t(w) + size_t(x - left)]); });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int tx = left + x + dx, ty = top + y + dy;
                // A pixel whose new place is off the image is dropped; without the column check it
                // would land in a neighbouring row.
                if (!mask[size_t(y) * size_t(w) + size_t(x)] || tx < 0 || ty < 0 || tx >= width || ty >= height)
                    continue;
                std::memcpy(&image.get()[(size_t(ty) * size_t(width) + size_t(tx)) * 4],
                            &lifted[(size_t(y) * size_t(w) + size_t(x)) * 4], 4);
            }
    }
    if (!saveAppleImage(destinationPath, image.get(), width, height, false)) {
        tvk::report() << "Region move: cannot write the image " << destinationPath;
        return false;
    }

    // The mesh follows by the pixels actually moved.
    const glm::vec2 moved(float(dx) / (uvScale.x * float(width)), float(-dy) / (uvScale.y * float(height)));
    // The rounded pixels are turned back into grid units, so 3 pixels of 200 move the mesh by
    // 0.015 and not by the 0.013 asked for. Using the raw offset would let mesh and picture drift
    // apart by up to half a pixel.
    if (&region->getMeshingGrid(grid) != &grid) {
        for (glm::vec2& p : region->getPrivateGrid()->getGridPts())
            p += moved;
    } else {
        // Neighbouring triangles share corners, so the indices go through a set first; adding the
        // offset per triangle would move a shared point several times.
        std::set<int> used;
        for (const meshGridTri& tri : region->getTris())
            for (int corner = 0; corner < 3; ++corner)
                used.insert(tri.getIndex(corner));
        std::vector<glm::vec2>& pts = grid.getGridPts();
        for (int v : used)
            if (v >= 0 && v < int(pts.size()))
                pts[size_t(v)] += moved;
    }
    return true;
}

} // namespace AppSideUtil
