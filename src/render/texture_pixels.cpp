/*
 * Reads, writes, crops, resizes and flips pixel buffers held in plain memory. One formula turns a
 * coordinate into a byte offset, and the functions for single pixels check their coordinates
 * before using it. The bulk functions settle their sizes first and then move whole rows at a time.
 * No state is kept between calls.
 */
#include "render/texture_pixels.h"

#include <algorithm>
#include <cstring>

namespace {

// Unsigned comparison: negative coordinates fall outside as well.
bool inside(int x, int y, int width, int height)
{
    return unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height);
}

// The factors are widened before multiplying, so a large image cannot overflow int. With width 5,
// (2, 1) gives (1 * 5 + 2) * 4 = 28. Coordinates must not be negative here.
std::size_t offsetOf(int x, int y, int width) { return (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; }

} // namespace

std::uint32_t getPixel(const unsigned char* pixels, int x, int y, int width, int height)
{
    if (!inside(x, y, width, height))
        return 0;
    const unsigned char* p = pixels + offsetOf(x, y, width);
    // Shifting makes the result independent of the machine's byte order: bytes 1, 2, 3, 4 give
    // 0x04030201. Each byte is widened first, because a shift by 24 in int could reach the sign
    // bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void setPixel(unsigned char* pixels, int x, int y, int width, int height, std::uint32_t value)
{
    if (!inside(x, y, width, height))
        return;
    unsigned char* p = pixels + offsetOf(x, y, width);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::vector<unsigned char> cropPixels(const std::vector<unsigned char>& pixels, int& width, int& height,
                                      int left, int right, int top, int bottom)
{
    // Margins typed by the user can be huge: the sums are taken wide, so they cannot wrap.
    const long long wideWidth = (long long)width - left - right, wideHeight = (long long)height - top - bottom;
    // The order matters: positive new sizes and non-negative margins together imply a positive
    // width and height, so the conversions in the size test are meaningful.
    if (wideWidth <= 0 || wideHeight <= 0 || std::min({left, right, top, bottom}) < 0 ||
        pixels.size() < std::size_t(width) * std::size_t(height) * 4)
        return {};
    const int newWidth = int(wideWidth), newHeight = int(wideHeight);
    std::vector<unsigned char> cropped(std::size_t(newWidth) * std::size_t(newHeight) * 4);
    // The source row stays below height, since newHeight already leaves out both top and bottom.
    for (int row = 0; row < newHeight; ++row)
        std::memcpy(&cropped[offsetOf(0, row, newWidth)], &pixels[offsetOf(left, row + top, width)],
                    std::size_t(newWidth) * 4);
    // The sizes change only after the copy, which needs the old width as the source stride.
    width = newWidth;
    height = newHeight;
    return cropped;
}

std::vector<unsigned char> copyPixelsInto(const unsigned char* pixels, int width, int height, int newWidth,
                                          int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0)
        return {};
    std::vector<unsigned char> copy(std::size_t(newWidth) * std::size_t(newHeight) * 4, 0);
    // A source 3 wide copied into 5 gives 3 columns, and one 8 wide gives 5. The rest of each row
    // keeps its zeros.
    const int columns = std::clamp(std::min(width, newWidth), 0, newWidth);
    const int rows = std::clamp(std::min(height, newHeight), 0, newHeight);
    for (int row = 0; row < rows; ++row)
        std::memcpy(&copy[offsetOf(0, row, newWidth)], pixels + offsetOf(0, row, width), std::size_t(columns) * 4);
    return copy;
}

void flipPixelRows(std::vector<unsigned char>& pixels, int width, int height)
{
    const std::size_t stride = std::size_t(width) * 4;
    // Rows are swapped from the outside in: height 5 swaps 0 with 4 and 1 with 3, and row 2 stays.
    // The buffer must hold width * height pixels; this is not checked.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + std::ptrdiff_t(top * stride), pixels.begin() + std::ptrdiff_t((top + 1) * stride),
                         pixels.begin() + std::ptrdiff_t(bottom * stride));
}
