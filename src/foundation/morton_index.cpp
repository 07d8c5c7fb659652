#include "foundation/morton_index.h"

namespace tvk {

void MortonIndex::reset(glm::dvec2 lo, glm::dvec2 hi)
{
    origin = lo;
    const double size = std::max(hi.x - lo.x, hi.y - lo.y);
    scale = size > 0 ? 32767.0 / size : 0.0;
    entries.clear();
    slot.clear();
    removed = 0;
}

std::uint32_t MortonIndex::cell(double v, double from) const
{
    return std::min(static_cast<std::uint32_t>((v - from) * scale), 32767u);
}

std::uint32_t MortonIndex::interleave(std::uint32_t x, std::uint32_t y)
{
    auto spread = [](std::uint32_t v) {
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    };
    return spread(x) | (spread(y) << 1);
}

void MortonIndex::assign(const std::vector<int>& ids, const std::vector<glm::dvec2>& positions)
{
    for (const Entry& e : entries)
        if (e.id >= 0) slot[e.id] = -1;
    entries.clear();
    for (size_t i = 0; i < ids.size(); ++i)
        entries.push_back(
            {interleave(cell(positions[i].x, origin.x), cell(positions[i].y, origin.y)), ids[i]});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (size_t k = 0; k < entries.size(); ++k) {
        if (static_cast<size_t>(entries[k].id) >= slot.size()) slot.resize(entries[k].id + 1, -1);
        slot[entries[k].id] = static_cast<int>(k);
    }
    removed = 0;
}

void MortonIndex::remove(int id)
{
    if (id < 0 || id >= static_cast<int>(slot.size()) || slot[id] < 0) return;
    entries[slot[id]].id = -1;
    slot[id] = -1;
    // Searches step over taken-out entries: drop them once they are half of all.
    if (++removed * 2 <= entries.size()) return;
    size_t kept = 0;
    for (const Entry& e : entries) {
        if (e.id < 0) continue;
        slot[e.id] = static_cast<int>(kept);
        entries[kept++] = e;
    }
    entries.resize(kept);
    removed = 0;
}

int MortonIndex::firstFrom(int from, int to, std::uint32_t key) const
{
    return static_cast<int>(std::lower_bound(entries.begin() + from, entries.begin() + to, key,
                                             [](const Entry& e, std::uint32_t k) { return e.key < k; }) -
                            entries.begin());
}

// Whether the cell of size x size grid steps at (x, y) lies wholly outside the triangle: beyond
// one of its edges. The cell is widened by a step each way against rounding in placing points.
bool MortonIndex::outside(const Search& s, std::uint32_t x, std::uint32_t y, std::uint32_t size) const
{
    if (scale == 0) return false;
    const glm::dvec2 lo(origin.x + (static_cast<double>(x) - 1) / scale,
                        origin.y + (static_cast<double>(y) - 1) / scale);
    const glm::dvec2 hi(origin.x + (static_cast<double>(x) + size + 1) / scale,
                        origin.y + (static_cast<double>(y) + size + 1) / scale);
    const glm::dvec2 corners[3] = {s.a, s.b, s.c};
    for (int k = 0; k < 3; ++k) {
        const glm::dvec2 u = corners[k], w = corners[(k + 1) % 3];
        // The cell's corner furthest into the triangle's side of the edge u -> w.
        const glm::dvec2 inward(u.y - w.y, w.x - u.x);
        const glm::dvec2 deepest(inward.x >= 0 ? hi.x : lo.x, inward.y >= 0 ? hi.y : lo.y);
        if (orientation(u, w, deepest) < 0) return true;
    }
    return false;
}

} // namespace tvk
