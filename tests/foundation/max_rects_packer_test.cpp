#include "foundation/max_rects_packer.h"

#include <gtest/gtest.h>

namespace {

constexpr packRect kNotPlaced{0, 0, 0, 0};

TEST(MaxRectsPacker, PlacesTopLeftByTheRuleAndRefusesWhatDoesNotFit)
{
    maxRectsPacker packer;
    packer.init(512, 512);
    EXPECT_EQ(packer.insert(256, 256, kBestShortSideFit), (packRect{0, 0, 256, 256}));
    // Both free rectangles leave a short side of 0 and a long one of 256: the earlier wins.
    EXPECT_EQ(packer.getFreeRects(), (std::vector<packRect>{{0, 256, 512, 256}, {256, 0, 256, 512}}));
    EXPECT_EQ(packer.insert(256, 256, kBestShortSideFit), (packRect{0, 256, 256, 256}));

    // Too large: nothing changes.
    const std::vector<packRect> freeBefore = packer.getFreeRects();
    EXPECT_EQ(packer.insert(300, 10, kBestAreaFit), kNotPlaced);
    EXPECT_EQ(packer.getFreeRects(), freeBefore);
    EXPECT_EQ(packer.getUsedRects().size(), 2u);
    // Never turned: a 10 by 300 request does not fit a 300 by 10 space.
    packer.init(300, 10);
    EXPECT_EQ(packer.insert(10, 300, kBestLongSideFit), kNotPlaced);

    // A request of height 0 is returned as not placed and splits nothing.
    EXPECT_EQ(packer.insert(5, 0, kBottomLeft).height, 0);
    EXPECT_TRUE(packer.getUsedRects().empty());
    EXPECT_EQ(packer.getFreeRects().size(), 1u);

    // The whole bin, then nothing more.
    packer.init(512, 512);
    EXPECT_EQ(packer.insert(512, 512, kBestShortSideFit), (packRect{0, 0, 512, 512}));
    EXPECT_TRUE(packer.getFreeRects().empty());
    EXPECT_EQ(packer.insert(1, 1, kBestShortSideFit), kNotPlaced);
}

TEST(MaxRectsPacker, EveryRuleKeepsTheFreeListMaximalAndClearOfPlacements)
{
    for (int rule : {kBestShortSideFit, kBestLongSideFit, kBestAreaFit, kBottomLeft, kContactPoint}) {
        maxRectsPacker packer;
        packer.init(100, 100);
        // The contact rule starts where two bin edges touch.
        if (rule == kContactPoint) {
            EXPECT_EQ(packer.insert(30, 20, rule), (packRect{0, 0, 30, 20}));
        }
        for (int i = 0; i < 12; ++i)
            packer.insert(10 + (i * 7) % 23, 8 + (i * 5) % 17, rule);
        const auto overlaps = [](const packRect& a, const packRect& b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        };
        const std::vector<packRect>& used = packer.getUsedRects();
        const std::vector<packRect>& free = packer.getFreeRects();
        for (std::size_t i = 0; i < used.size(); ++i) {
            EXPECT_LE(used[i].x + used[i].width, 100) << rule;
            EXPECT_LE(used[i].y + used[i].height, 100) << rule;
            for (std::size_t j = i + 1; j < used.size(); ++j)
                EXPECT_FALSE(overlaps(used[i], used[j])) << rule << ": " << i << " and " << j;
            for (const packRect& space : free)
                EXPECT_FALSE(overlaps(used[i], space)) << rule;
        }
        for (std::size_t i = 0; i < free.size(); ++i)
            for (std::size_t j = 0; j < free.size(); ++j)
                if (i != j) {
                    EXPECT_FALSE(maxRectsPacker::rectContainedIn(free[i], free[j])) << rule;
                }
    }
}

} // namespace
