#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/image_file.h"

namespace tvk::test {

// A fresh folder per test, removed afterwards, with a writer of generated PNG images.
class ImageFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / ("tvk_model_" + std::to_string(::getpid()) + "_" +
                                                           info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // Writes a width x height PNG whose pixel (x, row from the top) is rgba(x, row), as
    // R | G << 8 | B << 16 | A << 24; returns its path.
    std::string writeImage(const std::string& name, int width, int height,
                           const std::function<unsigned(int, int)>& rgba) const
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 4; ++k)
                    pixels[4 * (static_cast<size_t>(y) * width + x) + k] =
                        static_cast<unsigned char>(rgba(x, y) >> (8 * k));
        const std::string path = at(name);
        EXPECT_TRUE(saveAppleImage(path, pixels.data(), width, height, false));
        return path;
    }

    std::filesystem::path folder;
};

inline constexpr unsigned opaqueWhite = 0xffffffffu;

} // namespace tvk::test
