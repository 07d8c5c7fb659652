#include "import/sp_atlas.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"

namespace SPConvert {

namespace {

// "key: a, b" as two whole numbers; the key word is not checked, lines are taken by place.
bool readAtlasPair(const std::string& line, int& a, int& b)
{
    const std::vector<std::string> sides = splitString(line, ":");
    if (sides.size() != 2) return false;
    std::vector<std::string> pieces = splitString(sides[1], ",");
    if (pieces.size() != 2) return false;
    int* out[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const std::string piece = trimString(pieces[std::size_t(i)]);
        const char* end = piece.data() + piece.size();
        const auto [stop, fault] = std::from_chars(piece.data(), end, *out[i]);
        // Only decimal whole numbers: "12.5" or "1e3" is a damaged line, not 12 or 1.
        if (fault != std::errc() || stop != end) return false;
    }
    return true;
}

// The page is read from the atlas's own folder: a name that is absolute or climbs out with
// ".." would read a picture from anywhere.
bool pageStaysBeside(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

atlas::atlas(const std::string& path, const logCallback& log)
{
    if (!fileExists(path)) {
        log(-1, "Atlas file: " + path + " not found!");
        return;
    }
    std::string unread;
    std::istringstream in(readFileToString(path, fileLimits::kSkeletonFile, &unread));
    if (!unread.empty()) {
        log(-1, "Atlas file: " + unread + "!");
        return;
    }
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    pageImageName = trimString(line);
    if (!pageStaysBeside(pageImageName)) {
        log(-1, "The atlas page \"" + pageImageName + "\" is not a file in the atlas's folder!");
        pageImageName.clear();
        return;
    }

    int w = 0, h = 0;
    // A page without area would make every region's rectangle a division by zero.
    if (!std::getline(in, line) || !readAtlasPair(line, w, h) || w <= 0 || h <= 0) {
        log(-1, "Error parsing Page Size!");
        return;
    }
    pageWidth = float(w);
    pageHeight = float(h);
    for (int i = 0; i < 3; ++i) std::getline(in, line);

    while (std::getline(in, line)) {
        const std::string name = trimString(line);
        if (!std::getline(in, line) || splitString(line, ":").size() != 2) {
            log(-1, "Error parsing Region Rotate!");
            return;
        }
        std::string rotate = splitString(line, ":")[1];
        atlasRegion region;
        region.rotated = trimString(rotate) != "false";
        int x = 0, y = 0, rw = 0, rh = 0;
        if (!std::getline(in, line) || !readAtlasPair(line, x, y)) {
            log(-1, "Error parsing Region xy!");
            return;
        }
        if (!std::getline(in, line) || !readAtlasPair(line, rw, rh)) {
            log(-1, "Error parsing Region size!");
            return;
        }
        for (int i = 0; i < 3; ++i) std::getline(in, line);
        region.u = float(x) / pageWidth;
        region.v = 1.0f - (float(y) + float(rh)) / pageHeight;
        region.width = float(rw) / pageWidth;
        region.height = float(rh) / pageHeight;
        regions[name] = region;
    }
    log(0, "Total Regions Read in from Atlas: " + std::to_string(regions.size()));
    readCompletely = true;
}

} // namespace SPConvert
