#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/border_check.h"

namespace {

using Ring = std::vector<glm::vec2>;

const Ring kSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}};

TEST(BorderCheck, Outlines)
{
    struct Case {
        const char* name;
        Ring ring;
        std::string problem; // empty: accepted
    };
    const Case cases[] = {
        {"square", kSquare, ""},
        {"clockwise square", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, ""},
        {"points just over the tolerance apart", {{0, 0}, {1, 0}, {1, 1}, {1, 1.00002f}, {0, 1}}, ""},
        {"concave", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, ""},
        {"two points", {{0, 0}, {1, 0}}, "outline has fewer than 3 points"},
        {"closed by repeating the first point",
         {{0, 0}, {4, 0}, {4, 4}, {0, 0}},
         "outline repeats point 0 at point 3"},
        {"points within the tolerance",
         {{0, 0}, {1, 0}, {1, 1}, {1, 1.000005f}, {0, 1}},
         "outline repeats point 2 at point 3"},
        {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, "outline crosses itself at edges 0 and 2"},
        {"corner touching an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, "outline crosses itself"},
        {"folding back on itself", {{0, 0}, {4, 0}, {4, 4}, {4, 2}, {0, 4}}, "outline crosses itself"},
        {"all in a line", {{0, 0}, {1, 0}, {2, 0}}, "outline crosses itself"},
        {"sliver", {{0, 0}, {1, 0}, {0.5f, 1e-12f}}, "outline encloses no area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = tvk::borderProblem(c.ring);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

TEST(BorderCheck, Holes)
{
    const Ring inner{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    struct Case {
        const char* name;
        std::vector<Ring> holes;
        std::string problem;
    };
    const Case cases[] = {
        {"two holes", {inner, {{3, 3}, {3.5f, 3}, {3.5f, 3.5f}}}, ""},
        {"hole across the outline", {{{3, 1}, {5, 1}, {5, 2}}}, "hole 0 crosses outline"},
        {"hole sharing an outline point", {{{0, 0}, {1, 1}, {1, 2}}}, "hole 0 touches outline"},
        {"hole outside", {{{5, 5}, {6, 5}, {6, 6}}}, "hole 0 lies outside outline"},
        {"hole inside a hole",
         {inner, {{1.2f, 1.2f}, {1.5f, 1.2f}, {1.5f, 1.5f}}},
         "hole 1 lies inside hole 0"},
        {"holes crossing", {inner, {{1.5f, 1.5f}, {3, 1.5f}, {3, 3}}}, "hole 1 crosses hole 0"},
        {"broken hole", {inner, {{3, 3}, {3.5f, 3.5f}, {3.5f, 3}, {3, 3.5f}}}, "hole 1 crosses itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = tvk::borderProblem(kSquare, c.holes);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

} // namespace
