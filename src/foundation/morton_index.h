#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/exact_orient.h"

namespace tvk {

// Points sorted in z-order (Morton order on a 32768 x 32768 grid over a box), to find the few
// that may lie in a triangle among many. Points are known by id and can be taken out. A search
// first scans the z-order range of the triangle's box outwards from a point at the triangle;
// when that range holds many points (a box straddling a coarse grid line, a dense crowd) it
// descends the grid's quadtree instead, leaving out the cells outside the triangle.
class MortonIndex {
public:
    // Empties the index for points that will lie in the box lo, hi.
    void reset(glm::dvec2 lo, glm::dvec2 hi);
    // Indexes these points (ids, and their positions alike), replacing what was indexed.
    void assign(const std::vector<int>& ids, const std::vector<glm::dvec2>& positions);
    // Takes a point out; ids not indexed are ignored.
    void remove(int id);

    // Calls visit(id) for the points that may lie in the counter-clockwise triangle a, b, c
    // (and some near it) until visit returns true; returns whether it did. near is the id of
    // a point at the triangle, where the scan starts.
    template <class Visit> bool find(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, int near, Visit&& visit) const;

private:
    struct Entry {
        std::uint32_t key;
        int id; // -1 once taken out
    };
    struct Search {
        glm::dvec2 a, b, c;
        std::uint32_t x0, y0, x1, y1; // the triangle's box on the grid
    };

    // Scanned whole below this many entries; the quick scan gives up after this many steps.
    static constexpr int kLeaf = 64;
    static constexpr int kQuickScan = 32;

    std::uint32_t cell(double v, double from) const;
    static std::uint32_t interleave(std::uint32_t x, std::uint32_t y);
    // The first entry in [from, to) whose key is at least key.
    int firstFrom(int from, int to, std::uint32_t key) const;
    bool outside(const Search& s, std::uint32_t x, std::uint32_t y, std::uint32_t size) const;

    template <class Visit>
    bool descend(const Search& s, std::uint32_t x, std::uint32_t y, int level, int from, int to,
                 Visit& visit) const;

    std::vector<Entry> entries;
    std::vector<int> slot; // per id: its entry, or -1
    size_t removed = 0;
    glm::dvec2 origin{0, 0};
    double scale = 0;
};

template <class Visit>
bool MortonIndex::find(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, int near, Visit&& visit) const
{
    Search s{a,
             b,
             c,
             cell(std::min({a.x, b.x, c.x}), origin.x),
             cell(std::min({a.y, b.y, c.y}), origin.y),
             cell(std::max({a.x, b.x, c.x}), origin.x),
             cell(std::max({a.y, b.y, c.y}), origin.y)};
    const std::uint32_t lo = interleave(s.x0, s.y0), hi = interleave(s.x1, s.y1);
    const int n = static_cast<int>(entries.size());
    const int start = near >= 0 && near < static_cast<int>(slot.size()) ? slot[near] : -1;
    if (start >= 0) {
        int steps = 0;
        bool quick = true;
        for (int k = start + 1; quick && k < n && entries[k].key <= hi; ++k) {
            quick = ++steps <= kQuickScan;
            if (quick && entries[k].id >= 0 && visit(entries[k].id)) return true;
        }
        for (int k = start - 1; quick && k >= 0 && entries[k].key >= lo; --k) {
            quick = ++steps <= kQuickScan;
            if (quick && entries[k].id >= 0 && visit(entries[k].id)) return true;
        }
        if (quick) return false;
    }
    // The box spans at most two cells a side of the smallest level whose cells are wider than
    // it: start from those, not from the one cell (maybe the whole grid) that holds it all.
    int level = 0;
    while ((1u << level) <= std::max(s.x1 - s.x0, s.y1 - s.y0))
        ++level;
    const std::uint32_t span = 1u << (2 * level);
    for (std::uint32_t y = s.y0 >> level << level; y <= s.y1; y += 1u << level) {
        for (std::uint32_t x = s.x0 >> level << level; x <= s.x1; x += 1u << level) {
            const std::uint32_t first = interleave(x, y);
            const int from = firstFrom(0, n, first);
            const int to = firstFrom(from, n, first + span);
            if (descend(s, x, y, level, from, to, visit)) return true;
        }
    }
    return false;
}

template <class Visit>
bool MortonIndex::descend(const Search& s, std::uint32_t x, std::uint32_t y, int level, int from, int to,
                          Visit& visit) const
{
    if (from >= to) return false;
    if (to - from <= kLeaf || level == 0) {
        for (int k = from; k < to; ++k)
            if (entries[k].id >= 0 && visit(entries[k].id)) return true;
        return false;
    }
    const std::uint32_t half = 1u << (level - 1), quarter = 1u << (2 * (level - 1));
    const std::uint32_t first = interleave(x, y);
    int bounds[5] = {from, 0, 0, 0, to};
    for (int q = 1; q < 4; ++q)
        bounds[q] = firstFrom(bounds[q - 1], to, first + q * quarter);
    for (int q = 0; q < 4; ++q) {
        const std::uint32_t cx = x + (q & 1) * half, cy = y + (q >> 1) * half;
        if (cx > s.x1 || cx + half - 1 < s.x0 || cy > s.y1 || cy + half - 1 < s.y0) continue;
        if (outside(s, cx, cy, half)) continue;
        if (descend(s, cx, cy, level - 1, bounds[q], bounds[q + 1], visit)) return true;
    }
    return false;
}

} // namespace tvk
