#pragma once

// The texture-atlas text file the skeleton tool exports beside its skeleton JSON: one page,
// in the line-by-line form whose first line is empty, and every region's place on the page as
// a normalised rectangle. The first step of converting such an export into a project. A file
// that does not have that shape, or whose page is not a file in the atlas's folder (an absolute
// path or one with ".."), is reported through the log callback at level -1 and left not read
// completely. Any thread.

#include <functional>
#include <map>
#include <string>

namespace SPConvert {

// Levels: -1 error, 0 information, 1 warning.
using logCallback = std::function<void(int level, const std::string& message)>;

struct atlasRegion {
    float u = 0.0f;       // left edge / page width
    float v = 0.0f;       // bottom edge from the page's bottom / page height
    float width = 0.0f;   // / page width
    float height = 0.0f;  // / page height
    bool rotated = false;
};

class atlas {
public:
    // Reads the file at once; check getReadCompletely before using the rest.
    atlas(const std::string& path, const logCallback& log);
    virtual ~atlas() = default;

    const std::string& getPageImageName() const { return pageImageName; }
    float getPageWidth() const { return pageWidth; }
    float getPageHeight() const { return pageHeight; }
    // By name, byte-wise ascending; a later region of a stored name replaced it.
    const std::map<std::string, atlasRegion>& getRegions() const { return regions; }
    bool getReadCompletely() const { return readCompletely; }

private:
    std::string pageImageName;
    float pageWidth = 0.0f;
    float pageHeight = 0.0f;
    std::map<std::string, atlasRegion> regions;
    bool readCompletely = false;
};

} // namespace SPConvert
