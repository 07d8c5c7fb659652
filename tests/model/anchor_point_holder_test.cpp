#include <gtest/gtest.h>

#include "model/anchor_point_holder.h"

namespace {

TEST(AnchorPointHolder, KeepsOneAnchorPerClipInTheOrderAdded)
{
    anchorPointHolder holder;
    EXPECT_EQ(holder.getAnchor("walk"), nullptr);
    holder.setAnchor("walk", {1, 2});
    holder.setAnchor("run", {3, 4});
    holder.setAnchor("walk", {5, 6});

    ASSERT_EQ(holder.getAnchors().size(), 2u);
    EXPECT_EQ(holder.getAnchors()[0].anim_clip, "walk");
    EXPECT_EQ(holder.getAnchors()[0].point, glm::vec2(5, 6));
    EXPECT_EQ(holder.getAnchors()[1].anim_clip, "run");
    ASSERT_NE(holder.getAnchor("run"), nullptr);
    EXPECT_EQ(holder.getAnchor("run")->point, glm::vec2(3, 4));
}

} // namespace
