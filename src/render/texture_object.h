#pragma once

#include <memory>
#include <string>
#include <vector>

// One 2D GL texture with the rectangle of it a drawing uses, its pixel size and a name.
// A texture either owns its GL name (made from pixels) or is a view sharing another's;
// only owners delete the name, and a view must not outlive the texture it views.
// Created and deleted on the main thread with a GL context current.

// GL_RGBA8, the internal format of every texture made from pixels here.
constexpr unsigned kTextureFormatRGBA8 = 0x8058;

class textureObject {
public:
    // Uploads level 0 of width × height RGBA pixels (or compressedSize bytes of a compressed
    // format); clamp-to-edge or repeat wrapping, linear filtering, no mipmaps. Null pixels
    // make an empty object without a GL name.
    textureObject(const unsigned char* pixels, int width, int height, bool clamp, unsigned internalFormat,
                  float u0, float u1, float v0, float v1, bool compressed = false, int compressedSize = 0);
    // A view: the other texture's GL name and size with its own rectangle; owns nothing.
    textureObject(const textureObject& other, float u0, float u1, float v0, float v1);
    virtual ~textureObject();
    textureObject(const textureObject&) = delete;
    textureObject& operator=(const textureObject&) = delete;

    // Becomes what the other texture is. This object's own GL name is deleted first when it
    // owns it; ownership of the other's name moves here, so only one of the two deletes it.
    void copyFrom(textureObject& other);

    void flipU();
    void flipV();
    void setExtraFlag(bool flag) { extraFlag = flag; }
    bool getExtraFlag() const { return extraFlag; }

    float u0 = 0.0f, u1 = 1.0f;
    // First and second vertical coordinate (flipV swaps them).
    float v0 = 0.0f, v1 = 1.0f;
    int width = 0, height = 0;
    // Set when the picture was uploaded bottom row first (a flipped load): its row r from
    // the top is at v = 1 − r / height. Pixel-addressed readers (the text glyphs) need it.
    bool bottomRowFirst = false;
    unsigned glName = 0;
    bool ownsName = false;
    std::string name;

private:
    bool extraFlag = false;
};

// A texture with a list of frame rectangles inside it.
class animatedTextureObject : public textureObject {
public:
    struct frameRect {
        float u0, u1, v0, v1;
    };

    // Clamp-to-edge, RGBA8, the whole texture as rectangle; no frames.
    animatedTextureObject(const unsigned char* pixels, int width, int height);
    // Shares the other texture's GL name, rectangle and size without owning the name.
    explicit animatedTextureObject(const textureObject& other);

    void addFrame(float u0, float u1, float v0, float v1);
    // The frame at index modulo the frame count; the whole texture without frames.
    frameRect getFrameRect(int index) const;
    int getFrameCount() const { return int(frames.size()); }

private:
    std::vector<frameRect> frames;
};

// 2 × 2 pixels of one colour, repeat wrapping, RGBA8, rectangle (0, 1, 0, 1).
std::unique_ptr<textureObject> makePlainWhiteTexture();
std::unique_ptr<textureObject> makePlainColourTexture(unsigned char red, unsigned char green, unsigned char blue,
                                                      unsigned char alpha);

// Where loadTextureFromFile reads: folder/fileName with a folder; the file name itself when
// absolutePath; else the resource of that name, and failing that the file in the user's
// documents folder. Empty when none of these gives a path. GL-free.
std::string textureFilePath(const std::string& fileName, const std::string& folder, bool absolutePath);

// Null, after the "Loading texture: " line, when the file cannot be opened or decoded.
// Crop margins of -1 mean no cropping.
std::unique_ptr<textureObject> loadTextureFromFile(const std::string& fileName, const std::string& folder, bool clamp,
                                                   bool flipY, bool absolutePath, int cropLeft, int cropRight,
                                                   int cropTop, int cropBottom, float u0, float u1, float v0,
                                                   float v1);
// The resource picture of that name, uncropped; null when it is missing.
std::unique_ptr<textureObject> loadTextureFromBundleImage(const std::string& imageName, bool clamp, bool flipY,
                                                          float u0, float u1, float v0, float v1);
// A texture from a decoded image (premultiplied RGBA rows from the top, as loadAppleImage
// gives them), prepared by imagePixelsForTexture.
std::unique_ptr<textureObject> makeTextureFromImage(const unsigned char* image, int width, int height, bool clamp,
                                                    bool flipY, int cropLeft, int cropRight, int cropTop,
                                                    int cropBottom, float u0, float u1, float v0, float v1);

// The pixels a texture is made of: the image's rows, bottom row first when flipY, then
// cropped by the four margins when all of them are 0 or more (in that row order: top is
// the first rows of the buffer). Width and height become the final size. GL-free.
std::vector<unsigned char> imagePixelsForTexture(const unsigned char* image, int& width, int& height, bool flipY,
                                                 int cropLeft, int cropRight, int cropTop, int cropBottom);
