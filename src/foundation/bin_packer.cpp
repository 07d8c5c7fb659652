/*
 * Sorts the rectangles by area and opens square bins until each one has a place. Fill walks the
 * free pieces of a bin and gives each the first unpacked rectangle that fits; Split then turns
 * that piece into a placed node with two free children. The nodes of all bins share m_packs and
 * refer to each other by index, which stays valid as the vector grows. AddPackToArray finally
 * reads the positions back from each tree.
 */
#include "foundation/bin_packer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace {

// Widened before multiplying, since sides of 65536 would already overflow a 32-bit product.
int64_t area(int w, int h) { return static_cast<int64_t>(w) * h; }

} // namespace

bool BinPacker::Pack(const std::vector<int>& rects, std::vector<std::vector<int>>& bins, int packSize,
                     bool allowRotation)
{
    assert(!(rects.size() % 2));
    m_packSize = packSize;
    m_numPacked = 0;
    m_rects.clear();
    m_packs.clear();
    m_roots.clear();
    if (rects.size() % 2) return false;

    for (size_t i = 0; i + 1 < rects.size(); i += 2) {
        const int w = rects[i];
        const int h = rects[i + 1];
        // Also what makes the packing loop end: every accepted rectangle fits an empty bin, so
        // each new bin takes at least one.
        if (w > packSize || h > packSize || w < 0 || h < 0) {
            m_rects.clear();
            return false;
        }
        Rect r;
        r.w = w;
        r.h = h;
        // Sorting reorders the list, so the index of the input pair is kept here.
        r.ID = static_cast<int>(i / 2);
        m_rects.push_back(r);
    }
    // Largest first; a stable order keeps equal areas in input order, so a run can be repeated.
    std::stable_sort(m_rects.begin(), m_rects.end(),
                     [](const Rect& a, const Rect& b) { return area(a.w, a.h) > area(b.w, b.h); });

    while (m_numPacked < static_cast<int>(m_rects.size())) {
        Rect bin;
        bin.w = packSize;
        bin.h = packSize;
        m_packs.push_back(bin);
        m_roots.push_back(static_cast<int>(m_packs.size()) - 1);
        Fill(m_roots.back(), allowRotation);
    }

    // The caller's list is first touched here, after every failing return.
    bins.assign(m_roots.size(), {});
    for (size_t i = 0; i < m_roots.size(); ++i) AddPackToArray(m_roots[i], bins[i]);
    return std::all_of(m_rects.begin(), m_rects.end(), [](const Rect& r) { return r.packed; });
}

// Turning swaps the sides of the stored rectangle itself, so a true result has to be followed by
// placing it, as Fill does.
bool BinPacker::Fits(Rect& rect, const Rect& node, bool allowRotation) const
{
    if (rect.w <= node.w && rect.h <= node.h) return true;
    if (allowRotation && rect.h <= node.w && rect.w <= node.h) {
        std::swap(rect.w, rect.h);
        rect.rotated = !rect.rotated;
        return true;
    }
    return false;
}

void BinPacker::Fill(int pack, bool allowRotation)
{
    // Depth first without recursion: a long run of splits must not exhaust the stack. The
    // second child goes on the stack under the first, so the first's whole subtree is filled
    // before it.
    std::vector<int> pending{pack};
    // Rectangles never become unpacked again during a run, so the packed prefix can be skipped for
    // all later nodes.
    size_t firstUnpacked = 0;
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        assert(PackIsValid(node));
        while (firstUnpacked < m_rects.size() && m_rects[firstUnpacked].packed) ++firstUnpacked;
        for (size_t i = firstUnpacked; i < m_rects.size(); ++i) {
            Rect& rect = m_rects[i];
            if (rect.packed || !Fits(rect, m_packs[node], allowRotation)) continue;
            ++m_numPacked;
            Split(node, static_cast<int>(i));
            pending.push_back(m_packs[node].children[1]);
            pending.push_back(m_packs[node].children[0]);
            break;
        }
    }
}

void BinPacker::Split(int pack, int rect)
{
    assert(PackIsValid(pack));
    assert(RectIsValid(rect));
    // Copied because the push_backs below may reallocate m_packs; placed is bound only after them
    // for the same reason. r may stay a reference, as m_rects does not grow here.
    const Rect node = m_packs[pack];
    Rect& r = m_rects[rect];

    Rect a; // below the rectangle, as wide as it
    a.x = node.x;
    a.y = node.y + r.h;
    a.w = r.w;
    a.h = node.h - r.h;
    Rect b; // right of it, the node's full height
    b.x = node.x + r.w;
    b.y = node.y;
    b.w = node.w - r.w;
    b.h = node.h;
    Rect c; // right of it, as tall as it
    c.x = node.x + r.w;
    c.y = node.y;
    c.w = node.w - r.w;
    c.h = r.h;
    Rect d; // below it, the node's full width
    d.x = node.x;
    d.y = node.y + r.h;
    d.w = node.w;
    d.h = node.h - r.h;

    const int64_t areaA = area(a.w, a.h), areaB = area(b.w, b.h);
    const int64_t areaC = area(c.w, c.h), areaD = area(d.w, d.h);
    Rect first, second;
    // Takes the cut that leaves the largest single piece, and fills that piece first. For 6 x 4 in
    // a 10 x 10 node, a and b have areas 36 and 40, c and d 16 and 60, so d comes first and c
    // second.
    if (std::max(areaA, areaB) > std::max(areaC, areaD)) {
        first = areaA > areaB ? a : b;
        second = areaA > areaB ? b : a;
    } else {
        first = areaC > areaD ? c : d;
        second = areaC > areaD ? d : c;
    }
    m_packs.push_back(first);
    m_packs.push_back(second);

    Rect& placed = m_packs[pack];
    // The node shrinks from the free piece to the rectangle in its corner; x and y already match.
    // An ID other than -1 marks it as used.
    placed.w = r.w;
    placed.h = r.h;
    placed.ID = r.ID;
    placed.rotated = r.rotated;
    placed.children[0] = static_cast<int>(m_packs.size()) - 2;
    placed.children[1] = static_cast<int>(m_packs.size()) - 1;
    r.packed = true;
}

void BinPacker::AddPackToArray(int pack, std::vector<int>& array) const
{
    std::vector<int> pending{pack};
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        assert(PackIsValid(node));
        const Rect& p = m_packs[node];
        // A free piece that nothing filled has no children and reports nothing.
        if (p.ID == -1) continue;
        array.insert(array.end(), {p.ID, p.x, p.y, p.rotated ? 1 : 0});
        if (p.children[1] != -1) pending.push_back(p.children[1]);
        if (p.children[0] != -1) pending.push_back(p.children[0]);
    }
}
