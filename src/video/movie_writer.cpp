/*
 * Encodes the recorded frames one at a time: each is loaded, fitted to the record size, flattened
 * over black into an even-sided RGBA picture, converted to YUV 4:2:0 and sent to the encoder,
 * whose packets go straight on to the muxer. movieEncoder holds the FFmpeg objects and must be
 * driven in order: open, append for each picture, then finish. It keeps the first error text,
 * which becomes the reason in the failure report. The output goes to a descriptor supplied by
 * replaceFile.
 */
#include "video/movie_writer.h"

#include "foundation/file_util.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kMovieFramesPerSecond = 60;
constexpr int kIoBufferSize = 1 << 16;

// av_strerror fills in a generic text for codes it does not know, so the result is usable either
// way.
std::string encoderError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The muxer writes to the temporary file's descriptor through our own I/O, so the path never
// reaches FFmpeg's protocol layer (a name with a colon is just a name).
int writeToFile(void* opaque, std::uint8_t* data, int size)
{
    // FFmpeg expects the byte count or a negative error code. The opaque pointer is the address of
    // the encoder's fd member.
    return writeAll(*static_cast<int*>(opaque), data, static_cast<std::size_t>(size)) ? size : AVERROR(EIO);
}

// The muxer needs a seekable file: it goes back to fill in the size of the media data once that is
// known. With AVSEEK_SIZE it asks for the file's length and the position must not move.
std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked off.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// Owns every FFmpeg object but not the descriptor. The I/O context keeps the address of fd, so the
// encoder must stay where it was built. All pointers start null, which lets the destructor clean
// up after an open that stopped halfway.
class movieEncoder {
public:
    movieEncoder(int fd, int width, int height) : fd(fd), width(width), height(height) {}
    ~movieEncoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format) avformat_free_context(format);
        // Freed through io because libavformat may have replaced the buffer it was given. The
        // stream went with the format context.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
    movieEncoder(const movieEncoder&) = delete;
    movieEncoder& operator=(const movieEncoder&) = delete;

    bool open()
    {
        // libx264 is preferred because the quality options below are its own; another H.264
        // encoder runs with its defaults.
        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!h264) return fail("there is no H.264 encoder");
        if (avformat_alloc_output_context2(&format, nullptr, "mov", nullptr) < 0 || !format)
            return fail("the QuickTime container is not available");
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
        io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, &fd, nullptr, writeToFile, seekInFile) : nullptr;
        if (!io) {
            // Covers both failures: the buffer is still ours when the context could not be made,
            // and av_free accepts null.
            av_free(buffer);
            return fail("out of memory");
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;

        codec = avcodec_alloc_context3(h264);
        if (!codec) return fail("out of memory");
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so picture 90 shows at 1.5 s.
        codec->time_base = AVRational{1, kMovieFramesPerSecond};
        codec->framerate = AVRational{kMovieFramesPerSecond, 1};
        codec->gop_size = kMovieFramesPerSecond;
        // Without reordered frames every frame's decode time is its show time and a movie
        // stopped after any frame is whole.
        codec->max_b_frames = 0;
        // These tags must match the scaler's default conversion, BT.601 coefficients in limited
        // range. Changing one side alone would shift the colours in players.
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_primaries = AVCOL_PRI_SMPTE170M;
        codec->color_trc = AVCOL_TRC_SMPTE170M;
        codec->color_range = AVCOL_RANGE_MPEG;
        // The container keeps the codec headers in its own header, so this must be set before the
        // encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (std::strcmp(h264->name, "libx264") == 0) {
            av_dict_set(&options, "preset", "fast", 0);
            av_dict_set(&options, "crf", "18", 0);
            // The encoder's statistics are no news to the user.
            av_dict_set(&options, "x264-params", "log=1", 0);
        }
        int code = avcodec_open2(codec, h264, &options);
        av_dict_free(&options);
        if (code < 0) return fail("the H.264 encoder refused the picture size (" + encoderError(code) + ")");

        stream = avformat_new_stream(format, nullptr);
        if (!stream) return fail("out of memory");
        stream->time_base = codec->time_base;
        // Copied only after opening, when the encoder has produced its header data.
        if ((code = avcodec_parameters_from_context(stream->codecpar, codec)) < 0) return fail(encoderError(code));
        AVDictionary* muxing = nullptr;
        // Kept equal to the frame rate so that each frame lasts exactly one unit.
        av_dict_set(&muxing, "video_track_timescale", "60", 0);
        code = avformat_write_header(format, &muxing);
        av_dict_free(&muxing);
        if (code < 0) return fail(encoderError(code));

        picture = av_frame_alloc();
        packet = av_packet_alloc();
        scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!picture || !packet || !scaler) return fail("out of memory");
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        if ((code = av_frame_get_buffer(picture, 0)) < 0) return fail(encoderError(code));
        return true;
    }

    // rgba: width × height opaque pixels, rows from the top.
    bool append(const std::vector<std::uint8_t>& rgba)
    {
        // The encoder may still hold the previous picture; this gives the frame a fresh buffer
        // rather than overwriting that one.
        int code = av_frame_make_writable(picture);
        if (code < 0) return fail(encoderError(code));
        const std::uint8_t* source[1] = {rgba.data()};
        const int stride[1] = {width * 4};
        sws_scale(scaler, source, stride, 0, height, picture->data, picture->linesize);
        // Counts appended pictures, not recorded ones, so an unreadable frame leaves no gap in
        // time.
        picture->pts = appended++;
        if ((code = avcodec_send_frame(codec, picture)) < 0) return fail(encoderError(code));
        return drain();
    }

    bool finish()
    {
        // A null frame starts the flush of pictures still held by the encoder; nothing can be
        // appended afterwards.
        const int code = avcodec_send_frame(codec, nullptr);
        if (code < 0) return fail(encoderError(code));
        if (!drain()) return false;
        const int trailer = av_write_trailer(format);
        if (trailer < 0) return fail(encoderError(trailer));
        // Buffered bytes may fail only now, so the error is checked after the flush.
        avio_flush(io);
        if (io->error < 0) return fail(encoderError(io->error));
        return true;
    }

    std::int64_t getAppended() const { return appended; }
    const std::string& getError() const { return error; }

private:
    // One sent frame may yield no packet or several. EAGAIN means more input is needed and EOF
    // that the flush is complete; both are normal ends.
    bool drain()
    {
        for (;;) {
            const int code = avcodec_receive_packet(codec, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return fail(encoderError(code));
            // The muxer may have changed the stream's time base when writing the header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, ready for the next round.
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) return fail(encoderError(written));
        }
    }
    bool fail(const std::string& reason)
    {
        if (error.empty()) error = reason;
        return false;
    }

    int fd;
    int width, height;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t appended = 0;
    std::string error;
};

// The frame over black, in a picture of even sides whose extra column and row repeat the last
// ones, so that the shared chroma of the edge pixels is not darkened.
void flattenFrame(const frameBitmap& frame, int evenWidth, int evenHeight, std::vector<std::uint8_t>& out)
{
    out.resize(static_cast<std::size_t>(evenWidth) * evenHeight * 4);
    for (int y = 0; y < evenHeight; ++y) {
        // Needs a frame that is not empty. With height 5 and evenHeight 6, row 5 reads row 4
        // again.
        const int sy = std::min(y, frame.height - 1);
        for (int x = 0; x < evenWidth; ++x) {
            const int sx = std::min(x, frame.width - 1);
            const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(sy) * frame.width + sx) * 4];
            std::uint8_t* q = &out[(static_cast<std::size_t>(y) * evenWidth + x) * 4];
            const unsigned alpha = p[3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25,727 / 255 = 100, and alpha
            // 255 leaves the value unchanged.
            q[0] = static_cast<std::uint8_t>((p[0] * alpha + 127) / 255);
            q[1] = static_cast<std::uint8_t>((p[1] * alpha + 127) / 255);
            q[2] = static_cast<std::uint8_t>((p[2] * alpha + 127) / 255);
            q[3] = 255;
        }
    }
}

} // namespace

int evenMovieSide(int side)
{
    return side + (side & 1);
}

bool appleVideoWriteMovie(const recordFrameList& frames, int width, int height, const std::string& path,
                          appleVideoRecordProtocol* target)
{
    if (frames.empty()) return recordFailure(target, "There are no recorded frames to write.");
    // The area is limited, not each side, and is computed in 64 bits so that large sides cannot
    // overflow.
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > 8192LL * 8192LL)
        return recordFailure(target, "A movie cannot be made of frames of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels.");
    const int evenWidth = evenMovieSide(width), evenHeight = evenMovieSide(height);
    std::size_t last = 0;
    // Stays empty when the failure lies outside the encoder; the message then gives only the path.
    std::string reason;
    const bool written = replaceFile(path, [&](int fd) {
        movieEncoder encoder(fd, evenWidth, evenHeight);
        if (!encoder.open()) {
            reason = encoder.getError();
            return false;
        }
        std::vector<std::uint8_t> picture;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            last = i;
            const frameBitmap frame = appleVideoLoadFrameBitmap(frames[i]);
            if (!frame.empty()) {
                flattenFrame(fitFrameBitmap(frame, width, height), evenWidth, evenHeight, picture);
                if (!encoder.append(picture)) {
                    reason = encoder.getError();
                    return false;
                }
            }
            // Unreadable frames count as steps too. A stop leaves only the loop, so the movie is
            // still finished below.
            if (recordStep(target, i, frames.size())) break;
        }
        if (encoder.getAppended() == 0) {
            reason = "none of the recorded frames could be read";
            return false;
        }
        if (!encoder.finish()) {
            reason = encoder.getError();
            return false;
        }
        return true;
    });
    if (!written)
        return recordFailure(target, "Could not write the movie " + path + (reason.empty() ? "" : ": " + reason));
    recordDone(target, last, frames.size());
    return true;
}
