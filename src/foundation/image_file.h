#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/file_util.h"
#include "platform/picture_limits.h"

// Image files: PNG and the other formats stb decodes, read into and written from RGBA pixel
// buffers. Failures are reported by printed lines, never thrown.

// Decodes an image file into a new buffer of width * height RGBA pixels, 8 bits a channel,
// premultiplied by alpha unless asked not to (pixels to be written back to a file), rows from
// the top. The caller releases it with free().
// Returns nullptr for a file that cannot be decoded (width and height 0) or an image
// narrower or lower than 2 pixels (width and height as decoded), with a message and the
// reason in why (when given).
// A file larger than fileLimits::kPicture, or an image whose header gives more than
// kMaxImagePixels, is refused before anything is decoded.
unsigned char* loadAppleImage(const std::string& path, int& width, int& height, bool premultiplied = true,
                              std::string* why = nullptr);

// A picture as loadAppleImage decodes it (premultiplied), held; empty when there is none.
struct decodedPicture {
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, &std::free};
    int width = 0;
    int height = 0;

    explicit operator bool() const { return pixels != nullptr; }
};

// The image's size from its header alone, without decoding its pixels; false (width and
// height 0) when the file is no image this program reads.
bool readImageSize(const std::string& path, int& width, int& height);

// Writes width * height RGBA pixels (rows of 4 * width bytes) as a PNG file, replacing the
// file only once the new one is complete. flipVertically writes the last row first, for
// buffers read back from OpenGL. Returns whether the file was written. A scratch picture
// (fileFlush::none) is not flushed to the disk.
bool saveAppleImage(const std::string& path, const unsigned char* pixels, int width, int height,
                    bool flipVertically, fileFlush flush = fileFlush::toDisk);

// Rewrites the image file as a PNG whose colours are premultiplied by their alpha, each
// channel c becoming c * a / 255 rounded. False, with the file as it was, when it cannot be
// read or written.
bool premultiplyImageFile(const std::string& path);
