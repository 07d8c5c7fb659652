#pragma once

// Recorded frames for the writer tests: PNG files in a scratch folder, and a progress target
// that keeps what the writers report and can ask them to stop.

#include "foundation/image_file.h"
#include "support/test_paths.h"
#include "video/frame_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tvk::test {

struct recordedFrames {
    recordFrameList files;
    std::vector<std::vector<std::uint8_t>> pixels;
    int width = 0, height = 0;
};

// count frames of width × height whose pixels paint(frame, x, y, rgba) fills, saved as PNG
// files named after tag in the scratch folder.
inline recordedFrames makeRecordedFrames(const std::string& tag, int count, int width, int height,
                                         const std::function<void(int, int, int, std::uint8_t*)>& paint)
{
    recordedFrames frames;
    frames.width = width;
    frames.height = height;
    const std::filesystem::path folder = scratchPath("frames_" + tag);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) paint(i, x, y, &rgba[(static_cast<std::size_t>(y) * width + x) * 4]);
        const std::filesystem::path file = folder / ("raw_img_" + std::to_string(i) + ".png");
        EXPECT_TRUE(saveAppleImage(file.string(), rgba.data(), width, height, false));
        frames.files.push_back(file);
        frames.pixels.push_back(std::move(rgba));
    }
    return frames;
}

// A smooth picture that moves with the frame: what an animation's frames look like to an
// encoder.
inline void paintMovingGradient(int frame, int x, int y, std::uint8_t* rgba)
{
    const auto channel = [](int value) { return static_cast<std::uint8_t>(std::min(value, 255)); };
    rgba[0] = channel(x * 3 + frame * 2);
    rgba[1] = channel(y * 4 + frame * 3);
    rgba[2] = channel(255 - (x + y) * 2);
    rgba[3] = 255;
}

class recordingTarget : public appleVideoRecordProtocol {
public:
    // stopAfter: how many polls answer "go on" before the target asks to stop; -1 never.
    explicit recordingTarget(int stopAfter = -1) : stopAfter(stopAfter) {}
    bool shouldStopRecord() override { return stopAfter >= 0 && polls++ >= stopAfter; }
    void recordProgress(int percent, bool done) override { reports.emplace_back(percent, done); }
    void recordFailed(const std::string& message) override { failures.push_back(message); }

    std::vector<std::pair<int, bool>> reports;
    std::vector<std::string> failures;

private:
    int stopAfter;
    int polls = 0;
};

} // namespace tvk::test
