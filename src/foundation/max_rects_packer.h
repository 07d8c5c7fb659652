#pragma once

// Places rectangles one at a time into one fixed-size bin by the maximal-rectangles method:
// the list of maximal free rectangles is kept, the best candidate by the chosen rule takes the
// request at its top-left corner, then the placement is cut out of every free rectangle it
// overlaps and free rectangles inside others are dropped. Never rotates; adds no gap of its
// own (callers wanting padding ask for the padded size).

#include <cstdint>
#include <vector>

struct packRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const packRect&) const = default;
};

enum packHeuristic : int {
    kBestShortSideFit = 0,
    kBestLongSideFit = 1,
    kBestAreaFit = 2,
    kBottomLeft = 3,
    kContactPoint = 4,
};

class maxRectsPacker {
public:
    maxRectsPacker() = default;
    void init(int32_t width, int32_t height);
    // The placement, or the all-zero rectangle (nothing changed) when no free rectangle takes
    // the request; a height below 1 means it was not placed.
    packRect insert(int32_t width, int32_t height, int heuristic);
    static bool rectContainedIn(const packRect& a, const packRect& b);

    const std::vector<packRect>& getUsedRects() const { return usedRects; }
    const std::vector<packRect>& getFreeRects() const { return freeRects; }

private:
    packRect findPosition(int32_t width, int32_t height, int heuristic) const;
    int32_t contactScore(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // Appends the pieces of the free rectangle outside the placement; false when they do not
    // overlap.
    bool splitFreeRect(packRect free, const packRect& used);
    void pruneFreeList();

    int32_t binWidth = 0;
    int32_t binHeight = 0;
    std::vector<packRect> usedRects;
    std::vector<packRect> freeRects;
};
