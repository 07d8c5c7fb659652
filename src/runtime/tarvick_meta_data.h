#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TarvickModule {

class TarvickAnimation;

// One frame of an animated region colour as the metadata file stores it (7 bytes: frame as a
// little-endian int32, then red, green and blue bytes).
struct regionColourRecord {
    int32_t frame = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// What the runtime player takes from a clip metadata file: the triangle-index range of each
// region, the draw-order switches of each clip and the animated region colours. Every other
// member of the file is ignored.
class TarvickMetaData {
public:
    // Reads the file. A file that does not exist gives empty tables. One that is not JSON,
    // holds a value of the wrong type or a region range that is negative or reversed throws
    // TarvickLoadError naming the place.
    explicit TarvickMetaData(const std::string& path);

    // The draw order (region ids, first drawn first) in force at the frame: that of the
    // latest switch not after it, or of the first switch when the frame precedes them all.
    // Null when the clip has no switches.
    const std::vector<int>* GetRegionOrderAtTime(const std::string& clipName, int frame) const;

    // Writes `count` triangle indices to `out`: each listed region's indices in draw order
    // from the front, positions past them left as they were. When no order holds, or the
    // order names a region without a range, a range beyond `count` or more indices than
    // `count`, `out` becomes a plain copy of `source`.
    void BuildDrawOrderIndices(uint32_t* out, const uint32_t* source, int count, const std::string& clipName,
                               int frame) const;

    // Writes the colours (bytes as percent) into the opacity caches of the clips that have
    // any, at the frames whose record matches; opacities are not touched.
    void ApplyRegionColours(std::unordered_map<std::string, std::shared_ptr<TarvickAnimation>>& clips) const;

private:
    std::unordered_map<std::string, std::map<int, std::vector<int>>> regionOrders;
    // Region id -> first and last (inclusive) position of its triangle indices.
    std::unordered_map<int, std::pair<int, int>> meshRanges;
    std::unordered_map<std::string, std::unordered_map<std::string, std::vector<regionColourRecord>>> regionColours;
};

} // namespace TarvickModule
