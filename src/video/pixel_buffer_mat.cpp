/*
 * Wraps the buffer in a matrix header without copying, then deep-copies it into the caller's
 * matrix, or empties that matrix when there is nothing to copy.
 */
#include "video/pixel_buffer_mat.h"

void appleVideoPixelBufferToMat(const pixelBufferView& buffer, cv::Mat& matrix)
{
    const int columns = static_cast<int>(buffer.bytesPerRow / 4);
    if (!buffer.base || buffer.height <= 0 || columns <= 0) {
        matrix.release();
        return;
    }
    // The header never owns the pixels; the copy does.
    const cv::Mat header(buffer.height, columns, CV_8UC4, const_cast<std::uint8_t*>(buffer.base),
                         static_cast<std::size_t>(columns) * 4);
    header.copyTo(matrix);
}
