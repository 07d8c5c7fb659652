/*
 * Loads pictures into GL textures and tracks which object must delete each GL name. A load
 * resolves a path, decodes the file, optionally flips and crops the rows on the CPU, and uploads
 * the result in the textureObject constructor. An object made from pixels owns its name, views
 * borrow it, and copyFrom moves the ownership across. Failures before the upload come back as null
 * pointers, so callers have to test the result.
 */
#include "render/texture_object.h"

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "render/texture_pixels.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

textureObject::textureObject(const unsigned char* pixels, int width, int height, bool clamp,
                             unsigned internalFormat, float u0, float u1, float v0, float v1, bool compressed,
                             int compressedSize)
{
    // Leaves the defaults in place: size 0, name 0 and ownsName false, so the destructor has
    // nothing to delete.
    if (!pixels)
        return;
    this->u0 = u0;
    this->u1 = u1;
    this->v0 = v0;
    this->v1 = v1;
    this->width = width;
    this->height = height;
    ownsName = true;
    glGenTextures(1, &glName);
    tvk::report() << "Generating texture index:" << glName;
    // The texture stays bound to the active unit after the constructor; code that relies on
    // another binding must bind again.
    glBindTexture(GL_TEXTURE_2D, glName);
    // The rows are tightly packed; the unpack state is put back afterwards so that later
    // uploads of other widths are not read with this one's row length.
    GLint oldRowLength = 0, oldAlignment = 4;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &oldRowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // GL's default minifying filter reads mipmaps. With only level 0 uploaded the texture would be
    // incomplete, so a filter without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (compressed)
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, compressedSize, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, oldRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
}

// ownsName keeps its default of false, so destroying a view leaves the GL name alone. The size
// stays that of the whole texture, even when the rectangle covers a part of it.
textureObject::textureObject(const textureObject& other, float u0, float u1, float v0, float v1)
    : u0(u0), u1(u1), v0(v0), v1(v1), width(other.width), height(other.height),
      bottomRowFirst(other.bottomRowFirst), glName(other.glName)
{
}

textureObject::~textureObject()
{
    if (!ownsName)
        return;
    tvk::report() << "Deleting texture object with index: " << glName;
    glDeleteTextures(1, &glName);
}

void textureObject::copyFrom(textureObject& other)
{
    if (&other == this)
        return;
    // With equal names, deleting would destroy the very texture this object is about to take over.
    if (ownsName && glName != other.glName)
        glDeleteTextures(1, &glName);
    width = other.width;
    height = other.height;
    bottomRowFirst = other.bottomRowFirst;
    glName = other.glName;
    ownsName = other.ownsName;
    // The other object keeps the name and can still draw, but is now a view that depends on this
    // one. If it was a view already, this object becomes one too and the real owner must outlive
    // both.
    other.ownsName = false;
    u0 = other.u0;
    u1 = other.u1;
    v0 = other.v0;
    v1 = other.v1;
    name = other.name;
    extraFlag = other.extraFlag;
}

void textureObject::flipU() { std::swap(u0, u1); }

void textureObject::flipV() { std::swap(v0, v1); }

animatedTextureObject::animatedTextureObject(const unsigned char* pixels, int width, int height)
    : textureObject(pixels, width, height, true, kTextureFormatRGBA8, 0.0f, 1.0f, 0.0f, 1.0f)
{
}

// Copies the other's current rectangle, so a later flip of either object does not reach the other.
// The frame list starts empty.
animatedTextureObject::animatedTextureObject(const textureObject& other)
    : textureObject(other, other.u0, other.u1, other.v0, other.v1)
{
}

void animatedTextureObject::addFrame(float u0, float u1, float v0, float v1) { frames.push_back({u0, u1, v0, v1}); }

animatedTextureObject::frameRect animatedTextureObject::getFrameRect(int index) const
{
    if (frames.empty())
        return {0.0f, 1.0f, 0.0f, 1.0f};
    // The remainder of a negative index is negative in C++, so the count is added before the
    // second modulo. With 4 frames, index −1 gives −1, then 3, then frame 3; index 5 gives 1, then
    // 5, then frame 1.
    const int count = int(frames.size());
    return frames[std::size_t(((index % count) + count) % count)];
}

std::unique_ptr<textureObject> makePlainColourTexture(unsigned char red, unsigned char green, unsigned char blue,
                                                      unsigned char alpha)
{
    // 2 × 2 pixels of 4 bytes each make the 16 bytes the upload reads.
    const unsigned char pixels[16] = {red, green, blue, alpha, red, green, blue, alpha,
                                      red, green, blue, alpha, red, green, blue, alpha};
    return std::make_unique<textureObject>(pixels, 2, 2, false, kTextureFormatRGBA8, 0.0f, 1.0f, 0.0f, 1.0f);
}

std::unique_ptr<textureObject> makePlainWhiteTexture() { return makePlainColourTexture(255, 255, 255, 255); }

std::string textureFilePath(const std::string& fileName, const std::string& folder, bool absolutePath)
{
    // A folder wins even when absolutePath is set.
    if (!folder.empty())
        return folder + "/" + fileName;
    if (absolutePath)
        return fileName;
    std::string path = getResourcePathString(fileName, "");
    if (path.empty()) {
        const std::string documents = getDocumentsDirectory();
        // Joined without a separator, so the directory string has to end in one.
        if (!documents.empty())
            path = documents + fileName;
    }
    return path;
}

std::vector<unsigned char> imagePixelsForTexture(const unsigned char* image, int& width, int& height, bool flipY,
                                                 int cropLeft, int cropRight, int cropTop, int cropBottom)
{
    // Works on a copy of width × height × 4 bytes, leaving the caller's image as it was. The
    // factors are widened first so that the product is not computed in int.
    std::vector<unsigned char> pixels(image, image + std::size_t(width) * std::size_t(height) * 4);
    // Flipping comes before cropping, so with flipY the top margin removes rows from the bottom of
    // the original picture.
    if (flipY)
        flipPixelRows(pixels, width, height);
    if (cropLeft >= 0 && cropRight >= 0 && cropTop >= 0 && cropBottom >= 0) {
        std::vector<unsigned char> cropped = cropPixels(pixels, width, height, cropLeft, cropRight, cropTop, cropBottom);
        // An empty result means the crop gave no pixels; the uncropped rows are then used.
        if (!cropped.empty())
            pixels = std::move(cropped);
    }
    return pixels;
}

std::unique_ptr<textureObject> makeTextureFromImage(const unsigned char* image, int width, int height, bool clamp,
                                                    bool flipY, int cropLeft, int cropRight, int cropTop,
                                                    int cropBottom, float u0, float u1, float v0, float v1)
{
    if (!image || width <= 0 || height <= 0)
        return nullptr;
    // Margins of 0 count as cropping and take the copying path, while a single negative margin
    // turns all four off.
    const bool cropped = cropLeft >= 0 && cropRight >= 0 && cropTop >= 0 && cropBottom >= 0;
    // A picture taken as it is goes up without a copy: a large one would be held twice.
    if (!flipY && !cropped)
        return std::make_unique<textureObject>(image, width, height, clamp, kTextureFormatRGBA8, u0, u1, v0,
                                               v1);
    const std::vector<unsigned char> pixels =
        imagePixelsForTexture(image, width, height, flipY, cropLeft, cropRight, cropTop, cropBottom);
    // width and height are the local copies that imagePixelsForTexture has updated, so the upload
    // size matches the cropped buffer.
    auto texture = std::make_unique<textureObject>(pixels.data(), width, height, clamp, kTextureFormatRGBA8, u0, u1, v0, v1);
    // The direct path above needs no such line, since it runs only without a flip and the default
    // is false.
    texture->bottomRowFirst = flipY;
    return texture;
}

namespace {

std::unique_ptr<textureObject> decodeIntoTexture(const std::string& path, bool clamp, bool flipY, int cropLeft,
                                                 int cropRight, int cropTop, int cropBottom, float u0, float u1,
                                                 float v0, float v1)
{
    int width = 0, height = 0;
    unsigned char* image = loadAppleImage(path, width, height);
    if (!image)
        return nullptr;
    auto texture =
        makeTextureFromImage(image, width, height, clamp, flipY, cropLeft, cropRight, cropTop, cropBottom, u0, u1, v0, v1);
    // GL copied the pixels during the upload, so the decoded buffer can go, whether or not a
    // texture was made.
    std::free(image);
    return texture;
}

} // namespace

std::unique_ptr<textureObject> loadTextureFromFile(const std::string& fileName, const std::string& folder, bool clamp,
                                                   bool flipY, bool absolutePath, int cropLeft, int cropRight,
                                                   int cropTop, int cropBottom, float u0, float u1, float v0, float v1)
{
    tvk::report() << "Loading texture: " << fileName;
    const std::string path = textureFilePath(fileName, folder, absolutePath);
    // Checked for every kind of path, because textureFilePath only composes the folder and
    // documents paths without looking for the file.
    if (path.empty() || !fileExists(path))
        return nullptr;
    return decodeIntoTexture(path, clamp, flipY, cropLeft, cropRight, cropTop, cropBottom, u0, u1, v0, v1);
}

std::unique_ptr<textureObject> loadTextureFromBundleImage(const std::string& imageName, bool clamp, bool flipY,
                                                          float u0, float u1, float v0, float v1)
{
    tvk::report() << "Loading texture: " << imageName;
    const std::string path = getResourcePathString(imageName, "");
    if (path.empty())
        return nullptr;
    // The four −1 margins switch cropping off.
    return decodeIntoTexture(path, clamp, flipY, -1, -1, -1, -1, u0, u1, v0, v1);
}
