#include "foundation/image_file.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "platform/report.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// round(c * a / 255) without a division.
inline unsigned char premultiply(unsigned c, unsigned a)
{
    const unsigned t = c * a + 128;
    return static_cast<unsigned char>((t + (t >> 8)) >> 8);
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
    if (readImageSize(path, w, h) && (long long)w * h > kMaxImagePixels) {
        const std::string reason = path + " is " + std::to_string(w) + " x " + std::to_string(h) +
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
