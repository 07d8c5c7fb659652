/*
 * Wraps rows longer than the picture in a matrix and checks its shape, two sample bytes and that
 * it owns its pixels.
 */
#include "video/pixel_buffer_mat.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(PixelBufferToMat, RowPaddingBecomesColumnsAndThePixelsAreCopied)
{
    // 100 pixels wide, rows of 448 bytes, 3 rows.
    std::vector<std::uint8_t> pixels(448 * 3);
    // The values wrap at 256, so pixels[448] is 192 and differs from the 7 written later.
    std::iota(pixels.begin(), pixels.end(), 0);
    cv::Mat matrix(5, 5, CV_8UC1);
    appleVideoPixelBufferToMat({pixels.data(), 3, 448}, matrix);
    // 448 bytes / 4 per pixel = 112 columns, 12 of them padding.
    EXPECT_EQ(matrix.cols, 112);
    EXPECT_EQ(matrix.rows, 3);
    EXPECT_EQ(matrix.type(), CV_8UC4);
    EXPECT_EQ(matrix.at<cv::Vec4b>(1, 0)[0], pixels[448]);
    EXPECT_EQ(matrix.at<cv::Vec4b>(2, 111)[3], pixels[448 * 2 + 111 * 4 + 3]);
    pixels[448] = 7;
    EXPECT_NE(matrix.at<cv::Vec4b>(1, 0)[0], 7) << "a deep copy";

    // A null buffer must empty a matrix that already holds pixels.
    appleVideoPixelBufferToMat({nullptr, 0, 0}, matrix);
    EXPECT_TRUE(matrix.empty());
}
