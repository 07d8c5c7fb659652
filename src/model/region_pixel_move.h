#pragma once

// Moving a meshed region's artwork: its pixels (those an inside test accepts) cut from the
// character's image, filled or pasted elsewhere, and its mesh points moved with them. Image
// rows run from the top; texture v runs upward. Main thread only.

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class meshGrid;

namespace AppSideUtil {

// Whether the pixel at column x, row y (from the top) belongs to the region.
using pixelInsideTest = std::function<bool(int x, int y)>;

// The cropWidth × cropHeight rectangle at (x0, y0) of a width × height RGBA image, with every
// pixel the test accepts copied and the rest zero; empty when the rectangle does not fit.
std::vector<uint8_t> cropImageRegion(const uint8_t* pixels, int width, int height, int x0, int y0, int cropWidth,
                                     int cropHeight, const pixelInsideTest& inside);

// Sets every pixel of the rectangle that the test accepts to (r, g, b, a); nothing when the
// rectangle does not fit.
void fillImageRegion(uint8_t* pixels, int width, int height, int x0, int y0, int w, int h, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a, const pixelInsideTest& inside);

// The pixel rectangle of a box in texture units (0..1, v upward) over a width × height image.
struct pixelRect {
    int x0 = 0, y0 = 0, width = 0, height = 0;
};
pixelRect texturePixelRect(const glm::vec2& boxMin, const glm::vec2& boxMax, int width, int height);

// Moves the region's pixels inside its package box, those the test accepts, by offset (in the
// grid's aspect space, as the canvas shows the image) and writes the image to destinationPath;
// then moves the region's mesh points by the same offset (its private grid, else the grid
// points its triangles use). False, with a message and the grid unchanged, when the region is
// unknown, the source cannot be read or the destination cannot be written.
bool moveRegionPixelsAndMesh(const std::string& sourcePath, const std::string& destinationPath, meshGrid& grid,
                             const std::string& regionName, const glm::vec2& offset, const pixelInsideTest& inside);

} // namespace AppSideUtil
