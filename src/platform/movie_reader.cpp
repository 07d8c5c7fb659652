#include "platform/movie_reader.h"

#include "platform/platform_services.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <utility>
#include <vector>

namespace {

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The size of the pictures when they are beyond the cap; empty when they are within it.
std::string oversize(int width, int height)
{
    if (static_cast<long long>(width) * height <= kMaxImagePixels)
        return {};
    return "the pictures of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels are larger than " + std::to_string(kMaxImagePixels) + " pixels";
}

// The decoders refuse frames beyond the cap themselves, for streams whose header said less.
void capDecodedPixels(AVDictionary** options)
{
    av_dict_set_int(options, "max_pixels", kMaxImagePixels, 0);
}

// Frames closer than this ahead of the one on show are reached by decoding on; further
// ones by seeking, which costs at most one key-frame interval of decoding.
constexpr double kDecodeOnSeconds = 1.0;

} // namespace

struct movieReader::decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    // The frame on show for the last request, and the first one after it.
    AVFrame* shown = nullptr;
    AVFrame* ahead = nullptr;
    bool hasShown = false, hasAhead = false;
    bool drained = false;
    // The last request ran out of budget; the next one goes on from where it stopped.
    bool cutShort = false;
    long long decodeBudget = 0;
    int stream = -1;
    AVRational timeBase{1, 1};
    double startTime = 0.0, duration = 0.0;
    // The track's picture size; the decoder's own changes with frames of another size.
    int width = 0, height = 0;

    ~decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&shown);
        av_frame_free(&ahead);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    static std::int64_t timestampOf(const AVFrame* frame)
    {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    }

    // The next decoded frame of the track into frame; false at the end.
    bool decodeNext(AVFrame* frame)
    {
        for (;;) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
                return true;
            if (received != AVERROR(EAGAIN))
                return false;
            if (drained)
                return false;
            if (av_read_frame(format, packet) < 0) {
                drained = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    void seekBefore(std::int64_t target)
    {
        av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        hasShown = hasAhead = drained = false;
    }

    // Decodes on until the frame after target is ahead (or the track ends); false when the
    // budget ran out before.
    bool decodeUpTo(std::int64_t target)
    {
        long long spent = 0;
        for (;;) {
            if (!hasAhead) {
                if (spent > decodeBudget)
                    return false;
                if (!decodeNext(ahead))
                    return true;
                spent += static_cast<long long>(ahead->width) * ahead->height;
                hasAhead = true;
            }
            const bool pastTarget = timestampOf(ahead) > target;
            if (pastTarget && hasShown)
                return true;
            // Before the first frame, the first one is shown.
            std::swap(shown, ahead);
            hasShown = true;
            hasAhead = false;
            if (pastTarget)
                return true;
        }
    }

    bool frameAt(double seconds)
    {
        // Nearest tick, so a time computed in floats does not fall just short of its frame.
        const std::int64_t target = std::llround(seconds / av_q2d(timeBase));
        const std::int64_t onward = std::llround(kDecodeOnSeconds / av_q2d(timeBase));
        const bool canDecodeOn =
            hasShown && timestampOf(shown) <= target && (cutShort || target - timestampOf(shown) <= onward);
        if (!canDecodeOn)
            seekBefore(target);
        cutShort = !decodeUpTo(target);
        return hasShown && !cutShort;
    }

    // The shown frame at the track's picture size.
    bool convert(movieFrame& out)
    {
        scaler = sws_getCachedContext(scaler, shown->width, shown->height, AVPixelFormat(shown->format), width,
                                      height, AV_PIX_FMT_ARGB, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        out.width = width;
        out.height = height;
        out.argb.resize(std::size_t(width) * std::size_t(height) * 4);
        std::uint8_t* planes[4] = {out.argb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        sws_scale(scaler, shown->data, shown->linesize, 0, shown->height, planes, strides);
        out.time = double(timestampOf(shown)) * av_q2d(timeBase);
        return true;
    }
};

movieReader::movieReader(std::unique_ptr<decoder> state) : state(std::move(state)) {}

movieReader::~movieReader() = default;

std::unique_ptr<movieReader> movieReader::open(const std::string& path, std::string& error, long long decodeBudget)
{
    if (path.empty()) {
        error = "no file given";
        return nullptr;
    }
    // A pipe or device would block the opening or never end.
    if (!isRegularFile(path)) {
        error = "not a regular file";
        return nullptr;
    }
    // The library's own notes would fill the console; its errors reach the caller here.
    av_log_set_level(AV_LOG_ERROR);
    auto state = std::make_unique<decoder>();
    // Local files only, also for whatever the file itself names (playlists, references).
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&state->format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = ffmpegError(result);
        return nullptr;
    }
    // Containers that state the picture size in their header are refused before the streams
    // are probed, which decodes frames.
    const auto oversizeStream = [&]() -> std::string {
        for (unsigned i = 0; i < state->format->nb_streams; ++i) {
            const AVCodecParameters* parameters = state->format->streams[i]->codecpar;
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
                if (std::string text = oversize(parameters->width, parameters->height); !text.empty())
                    return text;
        }
        return {};
    };
    if (!(error = oversizeStream()).empty())
        return nullptr;
    std::vector<AVDictionary*> probeOptions(state->format->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : probeOptions)
        capDecodedPixels(&streamOptions);
    result = avformat_find_stream_info(state->format, probeOptions.data());
    for (AVDictionary*& streamOptions : probeOptions)
        av_dict_free(&streamOptions);
    if (result < 0) {
        error = ffmpegError(result);
        return nullptr;
    }
    if (!(error = oversizeStream()).empty())
        return nullptr;
    const AVCodec* codec = nullptr;
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (state->stream < 0 || !codec) {
        error = "no video track";
        return nullptr;
    }
    const AVStream* stream = state->format->streams[state->stream];
    state->codec = avcodec_alloc_context3(codec);
    AVDictionary* codecOptions = nullptr;
    capDecodedPixels(&codecOptions);
    result = AVERROR(EINVAL);
    if (state->codec && avcodec_parameters_to_context(state->codec, stream->codecpar) >= 0)
        result = avcodec_open2(state->codec, codec, &codecOptions);
    av_dict_free(&codecOptions);
    if (result < 0) {
        error = "cannot decode the video track: " + ffmpegError(result);
        return nullptr;
    }
    state->width = state->codec->width;
    state->height = state->codec->height;
    if (state->width <= 0 || state->height <= 0) {
        error = "the video track has no picture size";
        return nullptr;
    }
    if (!(error = oversize(state->width, state->height)).empty())
        return nullptr;
    state->decodeBudget = decodeBudget;
    state->timeBase = stream->time_base;
    state->startTime = stream->start_time != AV_NOPTS_VALUE ? double(stream->start_time) * av_q2d(stream->time_base)
                                                            : 0.0;
    if (stream->duration != AV_NOPTS_VALUE)
        state->duration = double(stream->duration) * av_q2d(stream->time_base);
    else if (state->format->duration != AV_NOPTS_VALUE)
        state->duration = double(state->format->duration) / AV_TIME_BASE;
    state->packet = av_packet_alloc();
    state->shown = av_frame_alloc();
    state->ahead = av_frame_alloc();
    if (!state->packet || !state->shown || !state->ahead) {
        error = "out of memory";
        return nullptr;
    }
    return std::unique_ptr<movieReader>(new movieReader(std::move(state)));
}

double movieReader::getStartTime() const { return state->startTime; }
double movieReader::getDuration() const { return state->duration; }
int movieReader::getWidth() const { return state->width; }
int movieReader::getHeight() const { return state->height; }

bool movieReader::readFrameAt(double seconds, movieFrame& out)
{
    return state->frameAt(seconds) && state->convert(out);
}

bool movieReader::readNextFrame(movieFrame& out)
{
    decoder& d = *state;
    // A frame decoded ahead by a time request comes first.
    if (d.hasAhead) {
        std::swap(d.shown, d.ahead);
        d.hasAhead = false;
    } else if (!d.decodeNext(d.shown)) {
        d.hasShown = false;
        return false;
    }
    d.hasShown = true;
    d.cutShort = false;
    return d.convert(out);
}
