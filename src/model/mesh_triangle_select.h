#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <opencv2/core/mat.hpp>

#include "foundation/image_file.h"
#include "platform/work_progress.h"

class meshGrid;
class meshGridTri;

// RGBA pixel buffers: four bytes a pixel (R, G, B, A), rows from the top of the image. A
// packed pixel is R | G << 8 | B << 16 | A << 24.

// 0 outside the image (negative coordinates included).
unsigned int getRGBAPixel(const unsigned char* buf, int x, int y, int width, int height);
// Nothing outside the image.
void setRGBAPixel(unsigned char* buf, int x, int y, int width, int height, unsigned int rgba);
// Nearest-neighbour scaling to trunc(width·factor) by trunc(height·factor). Returns a new
// buffer the caller releases with free(), or nullptr (sizes 0) when the result is empty.
unsigned char* resizeRGBANearest(const unsigned char* buf, int width, int height, int& outWidth,
                                 int& outHeight, float factor);

// Decides which triangles of a grid cover artwork and marks them active.
class meshTriangleSelectCriteria {
public:
    virtual ~meshTriangleSelectCriteria();
    // The base empties the grid's pixel regions. False when the grid was left unchanged
    // because the criterion has nothing to select from.
    virtual bool applyToGrid(meshGrid& grid);
    // Restricts what later selections can find to the given triangles; the base does nothing.
    virtual void clipToTris(const std::vector<glm::vec2>& pts, const std::vector<meshGridTri>& tris);
};

// Marks the triangles whose box, sampled in the image, holds a pixel with a channel above the
// match colour. Images with a side below 500 pixels are enlarged once, at construction.
class meshTriangleImageSelectCriteria : public meshTriangleSelectCriteria {
public:
    explicit meshTriangleImageSelectCriteria(const std::string& path);
    ~meshTriangleImageSelectCriteria() override;
    meshTriangleImageSelectCriteria(const meshTriangleImageSelectCriteria&) = delete;
    meshTriangleImageSelectCriteria& operator=(const meshTriangleImageSelectCriteria&) = delete;

    void setMatchColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void setMargin(float value) { margin = value; }
    // Where applying reports the share it has done and asks whether to stop; stopped, it
    // returns false with the grid half marked.
    void setProgress(const tvk::workSpan& span) { progress = span; }
    // The picture as loadAppleImage decodes it, given up once the criterion is done with it:
    // empty when it was enlarged (it is no longer the picture then) or could not be read.
    decodedPicture takeDecodedPicture();

    // False when the image could not be loaded: applying then reports it and changes nothing.
    bool hasImage() const { return pixels != nullptr; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const unsigned char* getPixels() const { return pixels.get(); }

    // Only ever marks triangles; active ones stay active.
    bool applyToGrid(meshGrid& grid) override;
    // Whether the triangle of the grid covers artwork as applyToGrid decides it: its box
    // holds a pixel with a channel above the match colour. False without an image.
    bool coversArtwork(const meshGrid& grid, const meshGridTri& tri) const;
    // Blanks every pixel outside the boxes of the triangles (points in aspect space).
    void clipToTris(const std::vector<glm::vec2>& pts, const std::vector<meshGridTri>& tris) override;

protected:
    // The triangle test of applyToGrid, reporting within span.
    bool selectTriangles(meshGrid& grid, const tvk::workSpan& span);
    const tvk::workSpan& getProgress() const { return progress; }
    // Any channel above the match colour's.
    bool isArtwork(const unsigned char* px) const
    {
        return px[0] > match[0] || px[1] > match[1] || px[2] > match[2] || px[3] > match[3];
    }

private:
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, &std::free};
    int width = 0;
    int height = 0;
    bool enlarged = false;
    unsigned char match[4] = {0, 0, 0, 0};
    float margin = 0.0f;
    tvk::workSpan progress;
};

// The image selection, then a labelling of the artwork's separate pieces that region
// building uses to make one region per piece.
class meshTrianglePixelAccurateImageCriteria : public meshTriangleImageSelectCriteria {
public:
    // The mask takes any non-zero pixel as artwork; a match colour set later changes only the
    // triangle test.
    explicit meshTrianglePixelAccurateImageCriteria(const std::string& path);
    ~meshTrianglePixelAccurateImageCriteria() override;

    bool applyToGrid(meshGrid& grid) override;

private:
    cv::Mat artwork_mask; // 8-bit: 255 artwork, 0 elsewhere
};
