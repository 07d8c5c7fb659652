#include "recorded_frames.h"

#include "foundation/file_util.h"
#include "video/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>

using namespace tvk::test;

namespace {

// A movie as FFmpeg's demuxer and decoder see it.
struct decodedMovie {
    std::string codec;
    AVRational frameRate{0, 1};
    int width = 0, height = 0;
    std::vector<double> times;
    std::vector<std::vector<std::uint8_t>> rgba; // width × height, rows from the top
};

decodedMovie decodeWithFfmpeg(const std::string& path)
{
    decodedMovie movie;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "FFmpeg cannot open " << path;
        return movie;
    }
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    EXPECT_GE(index, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return movie;
    }
    AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    EXPECT_EQ(avcodec_open2(codec, decoder, nullptr), 0);
    movie.codec = decoder->name;
    movie.frameRate = stream->avg_frame_rate;
    movie.width = codec->width;
    movie.height = codec->height;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            movie.times.push_back(static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGBA,
                                          SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame->width) * frame->height * 4);
            std::uint8_t* planes[1] = {rgba.data()};
            const int strides[1] = {frame->width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            movie.rgba.push_back(std::move(rgba));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0) receive();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return movie;
}

// Peak signal-to-noise ratio of the decoded picture's width × height corner against the frame.
double psnr(const std::vector<std::uint8_t>& decoded, int decodedWidth, const std::vector<std::uint8_t>& frame,
            int width, int height)
{
    double squares = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(decoded[(static_cast<std::size_t>(y) * decodedWidth + x) * 4 + c]) -
                                 double(frame[(static_cast<std::size_t>(y) * width + x) * 4 + c]);
                squares += d * d;
            }
    const double mean = squares / (3.0 * width * height);
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

} // namespace

TEST(MovieFile, FFmpegReadsEveryFrameAt60PerSecondCloseToTheRecording)
{
    // Odd sides: the movie is padded to even ones.
    const recordedFrames frames = makeRecordedFrames("movie", 12, 65, 37, paintMovingGradient);
    const std::string path = scratchPath("movie.mov").string();
    recordingTarget target;
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 65, 37, path, &target));
    ASSERT_EQ(target.reports.size(), 12u);
    EXPECT_EQ(target.reports[6], std::make_pair(50, false));
    EXPECT_EQ(target.reports.back(), std::make_pair(91, true));

    const decodedMovie movie = decodeWithFfmpeg(path);
    EXPECT_EQ(movie.codec, "h264");
    EXPECT_EQ(av_cmp_q(movie.frameRate, AVRational{60, 1}), 0)
        << movie.frameRate.num << "/" << movie.frameRate.den;
    EXPECT_EQ(movie.width, 66);
    EXPECT_EQ(movie.height, 38);
    ASSERT_EQ(movie.times.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(movie.times[i], i / 60.0, 1e-9) << "frame " << i;
        EXPECT_GT(psnr(movie.rgba[i], movie.width, frames.pixels[i], 65, 37), 32.0) << "frame " << i;
    }
}

TEST(MovieFile, AStopAfterTheFirstFrameGivesAOneFrameMovieInPlaceOfTheEarlierOne)
{
    const recordedFrames frames = makeRecordedFrames("movie_stop", 5, 32, 16, paintMovingGradient);
    const std::string path = scratchPath("stopped.mov").string();
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 32, 16, path, nullptr));
    ASSERT_EQ(decodeWithFfmpeg(path).times.size(), 5u);

    recordingTarget stopping(0);
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 32, 16, path, &stopping));
    const decodedMovie movie = decodeWithFfmpeg(path);
    ASSERT_EQ(movie.times.size(), 1u) << "replaced, not appended to";
    EXPECT_EQ(movie.times[0], 0.0);
    EXPECT_GT(psnr(movie.rgba[0], movie.width, frames.pixels[0], 32, 16), 32.0);
    const std::vector<std::pair<int, bool>> reports = {{0, true}};
    EXPECT_EQ(stopping.reports, reports);
}

TEST(MovieFile, ARefusedMovieLeavesNoFileAndKeepsTheEarlierOne)
{
    const recordedFrames frames = makeRecordedFrames("movie_refused", 2, 16, 16, paintMovingGradient);
    const std::string path = scratchPath("kept.mov").string();
    ASSERT_TRUE(appleVideoWriteMovie(frames.files, 16, 16, path, nullptr));
    const std::uint32_t before = fileCrc32(path);

    const recordFrameList unreadable = {scratchPath("no_such_frame.png")};
    for (const recordFrameList& list : {recordFrameList{}, unreadable}) {
        recordingTarget refused;
        EXPECT_FALSE(appleVideoWriteMovie(list, 16, 16, path, &refused));
        EXPECT_EQ(refused.failures.size(), 1u);
        EXPECT_TRUE(refused.reports.empty());
    }
    EXPECT_EQ(fileCrc32(path), before);
    // Nothing is left beside it either.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratchPath("")))
        files += entry.path().filename().string().rfind("kept.mov", 0) == 0;
    EXPECT_EQ(files, 1);

    EXPECT_FALSE(appleVideoWriteMovie(frames.files, 16, 16, scratchPath("missing/x.mov").string(), nullptr));
}
