#pragma once

#include "platform/picture_limits.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One decoded picture of a movie: ARGB bytes (alpha first), rows from the top.
struct movieFrame {
    int width = 0, height = 0;
    // Start of the frame in the movie, seconds.
    double time = 0.0;
    std::vector<std::uint8_t> argb;
};

// Reads the pictures of a movie file's first video track by time, exactly: a jump lands on
// the key frame before the time and decodes forward to it. Only local files are opened:
// a path naming a network protocol (or a playlist pointing at one), or anything but a regular
// file, is refused. Pictures are capped at kMaxImagePixels, like images: a track declaring
// larger ones is refused from its header, before any frame is decoded. Not thread safe: one
// thread at a time uses a reader.
class movieReader {
public:
    // Pixels one request may decode: about a thousand frames of 1920 x 1080, or 32 of the
    // largest.
    static constexpr long long defaultDecodeBudget = 32 * kMaxImagePixels;

    // Null, with the reason in error, when the file cannot be read as a movie.
    static std::unique_ptr<movieReader> open(const std::string& path, std::string& error,
                                             long long decodeBudget = defaultDecodeBudget);
    ~movieReader();
    movieReader(const movieReader&) = delete;
    movieReader& operator=(const movieReader&) = delete;

    // Time of the first picture and the length of the track, seconds.
    double getStartTime() const;
    double getDuration() const;
    // Size of the track's pictures; every frame comes out at this size.
    int getWidth() const;
    int getHeight() const;

    // The picture on show at seconds: the last one starting at or before it (the first one
    // for a time before the movie). False when nothing could be decoded, or when reaching the
    // picture needs more than the decode budget: the request then stops where it got to, and
    // the next request for that time or a later one goes on from there.
    bool readFrameAt(double seconds, movieFrame& out);
    // The picture after the last one read (the first one on a new reader), in decode order;
    // false at the end of the track.
    bool readNextFrame(movieFrame& out);

private:
    struct decoder;
    explicit movieReader(std::unique_ptr<decoder> state);
    std::unique_ptr<decoder> state;
};
