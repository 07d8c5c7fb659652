#pragma once

// Places a list of rectangles into as many square bins of one side as it needs, by recursive
// guillotine splitting of each bin: the largest rectangle that fits a free piece goes to its
// top-left corner and the rest of the piece is cut in two. Knows nothing of images: sizes in,
// positions out. A plain value object; each Pack starts afresh. Any thread, one at a time.

#include <vector>

class BinPacker {
public:
    // rects holds (width, height) pairs. bins receives one list per bin, in the order the bins
    // were opened; each placed rectangle adds (index of its pair, x, y, rotated 0 or 1) in the
    // pre-order of the bin's split tree. With rotation a rectangle is turned by 90 degrees only
    // when nothing else makes it fit. False, with bins left untouched, when a side is larger
    // than packSize (or negative, or the pairs are incomplete); else true.
    bool Pack(const std::vector<int>& rects, std::vector<std::vector<int>>& bins, int packSize, bool allowRotation);

private:
    struct Rect {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        int ID = -1;
        int children[2] = {-1, -1};
        bool rotated = false;
        bool packed = false;
    };

    // Fills the free node and, depth first, the pieces split off it.
    void Fill(int pack, bool allowRotation);
    bool Fits(Rect& rect, const Rect& node, bool allowRotation) const;
    void Split(int pack, int rect);
    void AddPackToArray(int pack, std::vector<int>& array) const;
    bool PackIsValid(int pack) const { return pack >= 0 && pack < static_cast<int>(m_packs.size()); }
    bool RectIsValid(int rect) const { return rect >= 0 && rect < static_cast<int>(m_rects.size()); }

    int m_packSize = 0;
    int m_numPacked = 0;
    std::vector<Rect> m_rects;
    std::vector<Rect> m_packs;
    std::vector<int> m_roots;
};
