#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/exact_orient.h"
#include "foundation/morton_index.h"

namespace {

// Every point inside or on a triangle is visited, whatever the triangle's size and place (boxes
// straddling coarse grid lines, scans that jump over runs leaving the box, crowds that make the
// search descend), also after points were taken out.
TEST(MortonIndex, FindsEveryPointInATriangle)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<glm::dvec2> at;
    std::vector<int> ids;
    // Clusters of points on a lattice (shared coordinates, points on grid lines) and scattered ones.
    for (int c = 0; c < 40; ++c) {
        const glm::dvec2 centre(unit(rng) * 1000, unit(rng) * 1000);
        const double spread = c % 4 == 0 ? 200 : 10;
        for (int k = 0; k < 100; ++k) {
            const glm::dvec2 p = centre + spread * glm::dvec2(unit(rng) - 0.5, unit(rng) - 0.5);
            at.push_back(c % 2 ? glm::dvec2(std::round(p.x), std::round(p.y)) : p);
            ids.push_back(static_cast<int>(ids.size()) * 3); // ids need not be dense
        }
    }
    tvk::MortonIndex index;
    index.reset({-500, -500}, {1600, 1600}); // holds the triangles too
    index.assign(ids, at);
    std::set<int> removed;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(at.size()) - 1);

    for (int round = 0; round < 3000; ++round) {
        if (round % 3 == 0) {
            const int r = pick(rng);
            index.remove(ids[r]);
            removed.insert(ids[r]);
        }
        // A triangle from a point of the index, as an ear starts from its own corner.
        const int from = pick(rng);
        const double size = round % 5 == 0 ? 400 : round % 5 == 1 ? 40 : 4;
        glm::dvec2 a = at[from], b = a + size * glm::dvec2(unit(rng), unit(rng) - 0.5),
                   c = a + size * glm::dvec2(unit(rng) - 0.5, unit(rng));
        if (tvk::orientation(a, b, c) == 0) continue;
        if (tvk::orientation(a, b, c) < 0) std::swap(b, c);

        std::set<int> visited;
        EXPECT_FALSE(index.find(a, b, c, ids[from], [&](int id) {
            visited.insert(id);
            return false;
        }));
        for (size_t i = 0; i < at.size(); ++i) {
            const bool inside = tvk::orientation(a, b, at[i]) >= 0 && tvk::orientation(b, c, at[i]) >= 0 &&
                                tvk::orientation(c, a, at[i]) >= 0;
            if (!inside || static_cast<int>(i) == from) continue;
            if (removed.count(ids[i]))
                EXPECT_FALSE(visited.count(ids[i])) << "round " << round << ": taken out, point " << i;
            else
                ASSERT_TRUE(visited.count(ids[i])) << "round " << round << ": point " << i << " missed";
        }
    }
}

} // namespace
