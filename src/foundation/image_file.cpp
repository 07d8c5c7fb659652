#include "foundation/image_file.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "platform/report.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {

// round(c * a / 255) without a division.
inline unsigned char premultiply(unsigned c, unsigned a)
{
    const unsigned t = c * a + 128;
    return static_cast<unsigned char>((t + (t >> 8)) >> 8);
}

// The size a PNG file's header gives, read without the decoder, which refuses a side beyond its
// own limit without saying what it is; false for anything else.
bool pngHeaderSize(const std::string& path, long long& width, long long& height)
{
    unsigned char head[24];
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::fclose(file);
    if (!read || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const auto be32 = [](const unsigned char* b) {
        return (long long)(b[0]) << 24 | (long long)(b[1]) << 16 | (long long)(b[2]) << 8 | (long long)(b[3]);
    };
    width = be32(head + 16);
    height = be32(head + 20);
    return true;
}

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

bool readImageSize(const std::string& path, int& width, int& height)
{
    int channels = 0;
    // A pipe in a picture's place would block the decoder's open.
    if (isRegularFile(path) && stbi_info(path.c_str(), &width, &height, &channels) == 1) return true;
    width = height = 0;
    return false;
}

unsigned char* loadAppleImage(const std::string& path, int& width, int& height, bool premultiplied,
                              std::string* why)
{
    width = height = 0;
    const auto refuse = [&](const std::string& logged, const std::string& reason) -> unsigned char* {
        tvk::report() << logged;
        if (why) *why = reason;
        return nullptr;
    };
    const std::string cannotLoad = "ERROR! loadAppleImage- Cannot load image: " + path;
    // A pipe in a picture's place would block the decoder's open.
    if (!isRegularFile(path)) return refuse(cannotLoad, path + " is missing or is not a file");
    const std::int64_t bytes = std::streamoff(getFileSize(path));
    if (bytes > fileLimits::kPicture) {
        const std::string reason = tooLargeReason(path, bytes, fileLimits::kPicture);
        return refuse("ERROR! loadAppleImage- " + reason, reason);
    }
    int w = 0, h = 0, channels = 0;
    long long headerWidth = 0, headerHeight = 0;
    if (readImageSize(path, w, h)) {
        headerWidth = w;
        headerHeight = h;
    } else {
        pngHeaderSize(path, headerWidth, headerHeight);
    }
    // Sides of up to 2^32 each: their product is not formed unless it can be held.
    if (headerWidth > 0 && headerHeight > 0 &&
        (headerWidth > kMaxImagePixels || headerHeight > kMaxImagePixels / headerWidth)) {
        const std::string reason = path + " is " + std::to_string(headerWidth) + " x " + std::to_string(headerHeight) +
                                   " pixels, more than the " + std::to_string(kMaxImagePixels) + " pixels (" +
                                   kMaxImageSideText + ") a picture can have";
        return refuse("ERROR! loadAppleImage- " + reason, reason);
    }
    stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!decoded)
        return refuse(cannotLoad, path + " is no picture this program reads (" + stbi_failure_reason() + ")");
    width = w;
    height = h;
    if (w < 2 || h < 2) {
        stbi_image_free(decoded);
        return refuse("ERROR! getRawBitmapData() could not load image! (width < 2) || (height < 2)!",
                      path + " is " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels; a picture must be at least 2 x 2");
    }

    // Premultiplied in place: stb allocates with the C allocator, so the caller frees the
    // decoded buffer itself, and a large picture is not held twice.
    if (premultiplied) {
        const size_t count = size_t(w) * size_t(h);
        for (size_t i = 0; i < count; ++i) {
            unsigned char* px = decoded + i * 4;
            px[0] = premultiply(px[0], px[3]);
            px[1] = premultiply(px[1], px[3]);
            px[2] = premultiply(px[2], px[3]);
        }
    }
    return decoded;
}

bool saveAppleImage(const std::string& path, const unsigned char* pixels, int width, int height,
                    bool flipVertically, fileFlush flush)
{
    // The encoder counts the filtered image's bytes in an int.
    if (!pixels || width <= 0 || height <= 0 || (size_t(width) * 4 + 1) * size_t(height) > size_t(INT_MAX))
        return false;
    const int stride = width * 4;
    // A negative stride from the last row writes the rows bottom first, without a copy.
    const unsigned char* first = flipVertically ? pixels + size_t(height - 1) * size_t(stride) : pixels;
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 4, first,
                                flipVertically ? -stride : stride))
        return false;
    return writeVectorToFile(png, path, flush);
}

bool premultiplyImageFile(const std::string& path)
{
    int width = 0, height = 0;
    unsigned char* pixels = loadAppleImage(path, width, height, true);
    if (!pixels) return false;
    const bool written = saveAppleImage(path, pixels, width, height, false);
    free(pixels);
    return written;
}
