#pragma once

// Decoded movie pictures handed to OpenCV: a buffer of 32-bit, 4-channel pixels (ARGB from the
// movie streamer, so channel 0 is alpha) copied into an 8-bit, 4-channel matrix.

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

// A picture held elsewhere: height rows of bytesPerRow bytes each.
struct pixelBufferView {
    const std::uint8_t* base = nullptr;
    int height = 0;
    std::size_t bytesPerRow = 0;
};

// Overwrites the matrix (reallocating it as needed) with a deep copy of the buffer. Its columns
// are bytesPerRow / 4: the buffer's width is not consulted, so row padding becomes extra
// columns.
void appleVideoPixelBufferToMat(const pixelBufferView& buffer, cv::Mat& matrix);
