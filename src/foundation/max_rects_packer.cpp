/*
 * Packs rectangles into one fixed bin by keeping a list of free rectangles that may overlap one
 * another, each as large as the space allows. init must come first, as it sets the bin's size and
 * makes the whole bin the one free rectangle. insert asks findPosition for the best free corner,
 * cuts the placed rectangle out of the free ones it overlaps, prunes those that lie inside others
 * and records the placement. The recorded placements feed the contact score of later calls.
 */
#include "foundation/max_rects_packer.h"

#include <algorithm>
#include <limits>

namespace {

// Length shared by two intervals: 0 to 10 and 6 to 14 share 4. Intervals that merely touch share
// 0.
int32_t commonLength(int32_t a1, int32_t a2, int32_t b1, int32_t b2)
{
    if (a2 < b1 || b2 < a1) return 0;
    return std::min(a2, b2) - std::max(a1, b1);
}

} // namespace

void maxRectsPacker::init(int32_t width, int32_t height)
{
    binWidth = width;
    binHeight = height;
    usedRects.clear();
    freeRects.clear();
    freeRects.push_back({0, 0, width, height});
}

bool maxRectsPacker::rectContainedIn(const packRect& a, const packRect& b)
{
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

// Sums the length of the edges that would lie against the bin's border or against rectangles
// already placed; a higher score means a tighter fit.
int32_t maxRectsPacker::contactScore(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    int32_t score = 0;
    if (x == 0 || x + width == binWidth) score += height;
    if (y == 0 || y + height == binHeight) score += width;
    for (const packRect& used : usedRects) {
        if (used.x == x + width || used.x + used.width == x)
            score += commonLength(used.y, used.y + used.height, y, y + height);
        if (used.y == y + height || used.y + used.height == y)
            score += commonLength(used.x, used.x + used.width, x, x + width);
    }
    return score;
}

// Tries the size as given, without rotating it, at the x, y corner of each free rectangle. When
// nothing fits, the untouched default is returned, and insert takes a height of 0 or less as no
// place found. On a full tie the earlier free rectangle wins.
packRect maxRectsPacker::findPosition(int32_t width, int32_t height, int heuristic) const
{
    constexpr int64_t kWorst = std::numeric_limits<int64_t>::max();
    packRect best;
    // The contact rule keeps the largest score; the others the smallest.
    int64_t bestPrimary = heuristic == kContactPoint ? -1 : kWorst;
    // Lower is better for both scores, and the second only breaks ties. A 4 x 5 rectangle in a
    // free 10 x 6 leaves dw = 6 and dh = 1: the long-side rule scores 6 then 1, the area rule 60 -
    // 20 = 40 then 1, the default rule 1 then 6.
    int64_t bestSecondary = kWorst;
    for (const packRect& free : freeRects) {
        if (free.width < width || free.height < height) continue;
        const int64_t dw = free.width - width, dh = free.height - height;
        int64_t primary = 0, secondary = 0;
        switch (heuristic) {
        case kBestLongSideFit:
            primary = std::max(dw, dh);
            secondary = std::min(dw, dh);
            break;
        case kBestAreaFit:
            // Widened before multiplying, so large areas do not overflow 32 bits.
            primary = int64_t(free.width) * free.height - int64_t(width) * height;
            secondary = std::min(dw, dh);
            break;
        case kBottomLeft:
            primary = int64_t(free.y) + height;
            secondary = free.x;
            break;
        case kContactPoint:
            primary = contactScore(free.x, free.y, width, height);
            // Since bestPrimary starts at -1, a position that touches nothing (score 0) can still
            // be chosen.
            if (primary > bestPrimary) {
                bestPrimary = primary;
                best = {free.x, free.y, width, height};
            }
            continue;
        default:
            primary = std::min(dw, dh);
            secondary = std::max(dw, dh);
            break;
        }
        if (primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary)) {
            bestPrimary = primary;
            bestSecondary = secondary;
            best = {free.x, free.y, width, height};
        }
    }
    return best;
}

packRect maxRectsPacker::insert(int32_t width, int32_t height, int heuristic)
{
    const packRect placed = findPosition(width, height, heuristic);
    if (placed.height <= 0) return placed;
    // Only the entries present now are visited. The pieces splitFreeRect appends lie outside the
    // placed rectangle and need no further cut.
    std::size_t count = freeRects.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (splitFreeRect(freeRects[i], placed)) {
            freeRects.erase(freeRects.begin() + std::ptrdiff_t(i));
            // The next entry has moved into slot i, so i steps back; at 0 it wraps around and the
            // loop's ++i brings it to 0 again.
            --i;
            --count;
        }
    }
    pruneFreeList();
    usedRects.push_back(placed);
    return placed;
}

// Takes free by value because the caller passes an element of freeRects, which push_back may
// reallocate. Each piece keeps the full extent of free in the other direction, so pieces overlap:
// placing 4 x 3 at the corner of a 10 x 10 leaves 10 x 7 below and 6 x 10 to the right. Touching
// edges do not count as overlap.
bool maxRectsPacker::splitFreeRect(packRect free, const packRect& used)
{
    if (used.x >= free.x + free.width || used.x + used.width <= free.x || used.y >= free.y + free.height ||
        used.y + used.height <= free.y)
        return false;
    if (used.y > free.y) {
        packRect above = free;
        above.height = used.y - free.y;
        freeRects.push_back(above);
    }
    if (used.y + used.height < free.y + free.height) {
        packRect below = free;
        below.y = used.y + used.height;
        below.height = free.y + free.height - (used.y + used.height);
        freeRects.push_back(below);
    }
    if (used.x > free.x && used.x < free.x + free.width) {
        packRect left = free;
        left.width = used.x - free.x;
        freeRects.push_back(left);
    }
    if (used.x + used.width < free.x + free.width) {
        packRect right = free;
        right.x = used.x + used.width;
        right.width = free.x + free.width - (used.x + used.width);
        freeRects.push_back(right);
    }
    return true;
}

void maxRectsPacker::pruneFreeList()
{
    for (std::size_t i = 0; i < freeRects.size(); ++i)
        for (std::size_t j = i + 1; j < freeRects.size();) {
            if (rectContainedIn(freeRects[i], freeRects[j])) {
                freeRects.erase(freeRects.begin() + std::ptrdiff_t(i));
                // Another rectangle now stands at i, so it must be compared with all that follow.
                // Of two equal rectangles the first is erased and the second stays.
                j = i + 1;
                continue;
            }
            if (rectContainedIn(freeRects[j], freeRects[i]))
                freeRects.erase(freeRects.begin() + std::ptrdiff_t(j));
            else
                ++j;
        }
}
