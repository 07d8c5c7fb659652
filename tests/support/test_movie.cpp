/*
 * Encodes pictures drawn in code into small movie files, and decodes movies back into RGBA
 * pictures for tests to compare. A writer opens an encoder, lets openFile copy its parameters into
 * the file and write the header, passes each RGB picture through encodeFrame, then flushes with
 * finish and writes the trailer; the steps depend on that order. The encoder and movieFile structs
 * release what FFmpeg allocated however a writer returns. Writers print a reason and return false
 * on failure, while decodeWithFfmpeg records a test failure and returns what it has.
 */
#include "support/test_movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <functional>
#include <memory>

namespace tvk::test {

namespace {

// RGB rows of the counter picture.
std::vector<std::uint8_t> counterPicture(int counter, int width, int height)
{
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3, 0);
    // At 320 x 240 both are 40, so counter 5 (bits 0 and 2) whitens x 0..39 and 80..119 below y =
    // 40. Pixels left over when the width is no multiple of 8 stay black, because the test on 8 *
    // bitWidth keeps a ninth column from showing bit 8.
    const int bitWidth = width / 8, bandHeight = height / 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (y < bandHeight) {
                p[0] = 255;
            } else if (x < 8 * bitWidth && (counter >> (x / bitWidth)) & 1) {
                p[0] = p[1] = p[2] = 255;
            }
        }
    return rgb;
}

// Owns its three FFmpeg objects. The free functions accept null, so an encoder abandoned halfway
// through makeEncoder is released correctly too. Copying one would free everything twice; it is
// passed by reference or held in a unique_ptr.
struct encoder {
    AVCodecContext* context = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    ~encoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

// Owns the format context and the packet; the stream belongs to the format context and goes with
// it. The output must be closed before the context that points to it is freed.
struct movieFile {
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();
    ~movieFile()
    {
        av_packet_free(&packet);
        if (format && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// Returns false so that a writer can report and give up in a single return statement.
bool fail(const char* what)
{
    std::printf("test movie: %s\n", what);
    return false;
}

std::unique_ptr<encoder> makeEncoder(AVCodecID id, AVPixelFormat pixels, int width, int height, int fps,
                                     int keyInterval, bool globalHeader)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return nullptr;
    auto made = std::make_unique<encoder>();
    AVCodecContext* c = made->context = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    // One tick is one frame, so a frame's number serves as its pts.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->pix_fmt = pixels;
    c->gop_size = keyInterval;
    // Without B-frames, packets leave the encoder in the order the frames are shown.
    c->max_b_frames = 0;
    // Together with global_quality this asks for a constant quantizer of 2 instead of a bit rate,
    // which keeps flat areas close to their drawn colours.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
    // Has to be set before avcodec_open2, which is when the encoder places its headers in the
    // context's extradata for openFile to copy.
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return nullptr;
    made->frame = av_frame_alloc();
    made->frame->format = pixels;
    made->frame->width = width;
    made->frame->height = height;
    if (av_frame_get_buffer(made->frame, 0) < 0)
        return nullptr;
    made->scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixels, SWS_BILINEAR, nullptr,
                                  nullptr, nullptr);
    return made->scaler ? std::move(made) : nullptr;
}

bool drain(encoder& coder, movieFile& file)
{
    // Runs until the encoder has no packet ready, which may be at once. The write takes over the
    // packet's data and leaves the packet blank, so one packet serves the whole movie.
    while (avcodec_receive_packet(coder.context, file.packet) == 0) {
        // Every frame lasts one tick, the last one too.
        file.packet->duration = 1;
        // The muxer may replace the stream's time base when it writes the header, so the
        // conversion reads it here: with 1/12800, one tick of 1/25 second becomes 512. The
        // duration is set beforehand because it is converted as well.
        av_packet_rescale_ts(file.packet, coder.context->time_base, file.stream->time_base);
        file.packet->stream_index = file.stream->index;
        if (av_interleaved_write_frame(file.format, file.packet) < 0)
            return false;
    }
    return true;
}

bool encodeFrame(encoder& coder, movieFile& file, const std::vector<std::uint8_t>& rgb, std::int64_t pts)
{
    // The picture must have the encoder's own width and height, since the row length is taken from
    // the context and not from the vector.
    const std::uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {coder.context->width * 3};
    // The encoder may still hold a reference to the buffer of the frame sent before; this gives
    // the frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(coder.frame) < 0)
        return false;
    sws_scale(coder.scaler, planes, strides, 0, coder.context->height, coder.frame->data, coder.frame->linesize);
    coder.frame->pts = pts;
    return avcodec_send_frame(coder.context, coder.frame) >= 0 && drain(coder, file);
}

bool finish(encoder& coder, movieFile& file)
{
    // A null frame tells the encoder that the input has ended, and drain then collects what it
    // held back. It takes no more frames after this.
    return avcodec_send_frame(coder.context, nullptr) >= 0 && drain(coder, file);
}

bool openFile(movieFile& file, const std::string& path, const encoder& coder)
{
    file.stream = avformat_new_stream(file.format, nullptr);
    if (!file.stream || avcodec_parameters_from_context(file.stream->codecpar, coder.context) < 0)
        return false;
    // A request to the muxer, so it has to come before the header is written.
    file.stream->time_base = coder.context->time_base;
    if (avio_open(&file.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    return avformat_write_header(file.format, nullptr) >= 0;
}

} // namespace

bool writeCounterMovie(const std::string& path, int count, int fps, int width, int height, int keyInterval)
{
    // Eight columns hold 0..255, so frame 256 shows 0 again.
    return writeMovie(path, count, fps, width, height, keyInterval,
                      [&](int k) { return counterPicture(k, width, height); });
}

bool writeMovie(const std::string& path, int count, int fps, int width, int height, int keyInterval,
                const std::function<std::vector<std::uint8_t>(int)>& rgbFrame)
{
    movieFile file;
    if (avformat_alloc_output_context2(&file.format, nullptr, "mp4", path.c_str()) < 0)
        return fail("no mp4 muxer");
    // The file's format is chosen first because it decides whether the encoder must supply global
    // headers.
    auto coder = makeEncoder(AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, width, height, fps, keyInterval,
                             file.format->oformat->flags & AVFMT_GLOBALHEADER);
    if (!coder)
        return fail("no MPEG-4 encoder");
    if (!openFile(file, path, *coder))
        return fail("cannot start the mp4 file");
    for (int k = 0; k < count; ++k)
        if (!encodeFrame(*coder, file, rgbFrame(k), k))
            return fail("cannot encode a frame");
    if (!finish(*coder, file) || av_write_trailer(file.format) < 0)
        return fail("cannot finish the mp4 file");
    return true;
}

bool writeResizingMovie(const std::string& path, int count, int fps, int width, int height)
{
    movieFile file;
    if (avformat_alloc_output_context2(&file.format, nullptr, "avi", path.c_str()) < 0)
        return fail("no avi muxer");
    // Each Motion-JPEG picture carries its own size, so two encoders can feed one stream. The
    // stream's header describes the large one.
    auto large = makeEncoder(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, width, height, fps, 1, false);
    auto small = makeEncoder(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, width / 2, height / 2, fps, 1, false);
    if (!large || !small)
        return fail("no Motion-JPEG encoder");
    if (!openFile(file, path, *large))
        return fail("cannot start the avi file");
    // With a count of 7, frames 0..2 are large and 3..6 small. The numbering runs on across the
    // change, and the picture is halved with the same integer division as the encoder.
    for (int k = 0; k < count; ++k)
        if (!encodeFrame(k < count / 2 ? *large : *small, file,
                         counterPicture(k, k < count / 2 ? width : width / 2, k < count / 2 ? height : height / 2), k))
            return fail("cannot encode a frame");
    if (!finish(*large, file) || !finish(*small, file) || av_write_trailer(file.format) < 0)
        return fail("cannot finish the avi file");
    return true;
}

bool writeMarkerMovie(const std::string& path, const markerMovie& movie)
{
    // The fixed seed gives the same noise on each run. The distribution needs a deviation above
    // zero, so it gets 1 when there is no noise; it is not drawn from then.
    std::mt19937 noiseSource(7);
    std::normal_distribution<float> noise(0.0f, movie.noise > 0.0f ? movie.noise : 1.0f);
    return writeMovie(path, movie.count, 25, movie.width, movie.height, 10, [&](int k) {
        float cx = 0.0f, cy = 0.0f;
        movie.centre(k, cx, cy);
        // The default range, -1 to -2, is empty and hides nothing.
        const bool hidden = k >= movie.hiddenFrom && k <= movie.hiddenTo;
        std::vector<std::uint8_t> rgb(std::size_t(movie.width) * std::size_t(movie.height) * 3);
        for (int y = 0; y < movie.height; ++y)
            for (int x = 0; x < movie.width; ++x) {
                float value = 128.0f;
                const float dx = float(x) - cx, dy = float(y) - cy;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (!hidden && r < 14.0f) {
                    // Full strength out to radius 9, then a cosine fall to zero at 14; at 11.5 it
                    // is one half.
                    const float disc = r < 9.0f ? 1.0f : 0.5f + 0.5f * std::cos((r - 9.0f) / 5.0f * 3.14159265f);
                    // The product is positive where dx and dy have the same sign, which makes two
                    // opposite quarters light and the other two dark. At dx = dy = 3 it adds about
                    // 93 to the gray of 128.
                    value += 100.0f * std::tanh(dx / 1.5f) * std::tanh(dy / 1.5f) * disc;
                }
                if (movie.noise > 0.0f) value += noise(noiseSource);
                // Noise can carry the value outside a byte, where the cast would wrap.
                const auto level = std::uint8_t(std::clamp(std::lround(value), 0l, 255l));
                std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(movie.width) + std::size_t(x)) * 3];
                p[0] = p[1] = p[2] = level;
            }
        return rgb;
    });
}

int readCounter(const std::vector<std::uint8_t>& rgba, int width, int height)
{
    auto pixel = [&](int x, int y) { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; };
    const int bitWidth = width / 8, bandHeight = height / 6;
    const std::uint8_t* band = pixel(width / 2, bandHeight / 2);
    // The limits are loose because lossy compression shifts the pure red that was drawn.
    if (band[0] < 160 || band[1] > 90 || band[2] > 90)
        return -1;
    // At 320 x 240 this is row 140, sampled at x = 20, 60, 100 and so on, far from the column
    // edges that compression blurs.
    const int row = (bandHeight + height) / 2;
    int counter = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const std::uint8_t* p = pixel(bit * bitWidth + bitWidth / 2, row);
        if (p[0] + p[1] + p[2] > 3 * 128)
            counter |= 1 << bit;
    }
    return counter;
}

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
    movie.frameRateNum = stream->avg_frame_rate.num;
    movie.frameRateDen = stream->avg_frame_rate.den;
    // The size the file declares, taken before any frame is decoded. Each picture below is sized
    // from its own frame, so after a size change its length differs from width * height * 4.
    movie.width = codec->width;
    movie.height = codec->height;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            // Seconds: the stream's ticks times its time base, so frame 5 at 25 frames a second
            // gives 0.2.
            movie.times.push_back(static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
            // Keeps the same scaler while size and format stay the same and replaces it when they
            // change, as halfway through a resizing movie.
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
    // A null packet makes the decoder release the frames it still holds; without it the last
    // pictures could be missing.
    avcodec_send_packet(codec, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return movie;
}


} // namespace tvk::test
