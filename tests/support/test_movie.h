#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvk::test {

// Movies written at test time with the FFmpeg encoders. Frame k shows the counter k as
// eight bit columns, each an eighth of the width (bit 0 leftmost, white when set), below a
// red band across the top sixth; the rest is black.

// An MPEG-4 movie of count frames at fps frames a second, with a
// key frame every keyInterval frames. False, with the reason printed, when it cannot be
// written.
bool writeCounterMovie(const std::string& path, int count, int fps, int width, int height, int keyInterval);

// An MPEG-4 movie of count frames whose frame k is rgbFrame(k): width × height RGB rows from
// the top.
bool writeMovie(const std::string& path, int count, int fps, int width, int height, int keyInterval,
                const std::function<std::vector<std::uint8_t>(int)>& rgbFrame);

// A marker movie: a textured marker (a blurred two-by-two checker in a soft disc, its
// centre the crossing) on flat gray, at centre(k) in frame k, with Gaussian noise of the
// given deviation, and hidden in the frames [hiddenFrom, hiddenTo].
struct markerMovie {
    int count = 40, width = 320, height = 240;
    std::function<void(int frame, float& x, float& y)> centre;
    float noise = 0.0f;
    int hiddenFrom = -1, hiddenTo = -2;
};
bool writeMarkerMovie(const std::string& path, const markerMovie& movie);

// A Motion-JPEG movie whose frames change size halfway: the first half at width × height,
// the rest at half that.
bool writeResizingMovie(const std::string& path, int count, int fps, int width, int height);

// The counter shown in a picture of RGBA rows from the top, read from the middle of each
// bit column halfway down the part below the band; -1 when the band is not red.
int readCounter(const std::vector<std::uint8_t>& rgba, int width, int height);

// A movie as FFmpeg's demuxer and decoder see it: an independent reading of what a writer wrote.
struct decodedMovie {
    std::string codec;
    int frameRateNum = 0, frameRateDen = 1;
    int width = 0, height = 0;
    std::vector<double> times;
    std::vector<std::vector<std::uint8_t>> rgba; // width × height, rows from the top
};
decodedMovie decodeWithFfmpeg(const std::string& path);

} // namespace tvk::test
