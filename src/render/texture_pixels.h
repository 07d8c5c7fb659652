#pragma once

#include <cstdint>
#include <vector>

// Helpers over RGBA pixel buffers: 8 bits a channel, 4 bytes a pixel, red first, rows of
// width pixels. GL-free. A coordinate outside the image (negative ones included) reads 0
// and writes nothing.

// The 4 bytes at (x, y) as one value, the first byte lowest.
std::uint32_t getPixel(const unsigned char* pixels, int x, int y, int width, int height);
void setPixel(unsigned char* pixels, int x, int y, int width, int height, std::uint32_t value);

// The (width − left − right) × (height − top − bottom) pixels at offset (left, top), with
// width and height updated to that size. Empty, sizes unchanged, when either new size is not
// positive, a margin is negative or the buffer is shorter than width × height pixels.
std::vector<unsigned char> cropPixels(const std::vector<unsigned char>& pixels, int& width, int& height,
                                      int left, int right, int top, int bottom);

// A zero-filled newWidth × newHeight buffer holding the overlapping top-left part of the
// source.
std::vector<unsigned char> copyPixelsInto(const unsigned char* pixels, int width, int height, int newWidth,
                                          int newHeight);

// Reverses the order of the rows in place.
void flipPixelRows(std::vector<unsigned char>& pixels, int width, int height);
