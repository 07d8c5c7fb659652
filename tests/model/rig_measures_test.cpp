/*
 * Tests on small hand-made data, a three-bone chain and five frames of four points, which bones of
 * a list lack a parent in that list and how far later frames drift from a reference frame.
 */
#include <cmath>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/rig_fixture.h"
#include "model/rig_measures.h"

using rigtest::pt;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(rigMeasures, BonesWithoutAListedParent)
{
    meshBone* parent = rigtest::addBone(nullptr, "parent", pt(0, 0), pt(1, 0), 1);
    rigtest::boneTree tree(parent);
    meshBone* child = rigtest::addBone(parent, "child", pt(1, 0), pt(2, 0), 2);
    meshBone* grandchild = rigtest::addBone(child, "grandchild", pt(2, 0), pt(3, 0), 3);

    EXPECT_THAT(meshBoneUtil::getBonesWithoutListedParent({parent, child, grandchild}), ElementsAre(parent));
    // Only the direct parent counts: grandchild stays although its grandparent is listed, and the
    // result keeps the order of the input.
    EXPECT_THAT(meshBoneUtil::getBonesWithoutListedParent({grandchild, parent}), ElementsAre(grandchild, parent));
    EXPECT_THAT(meshBoneUtil::getBonesWithoutListedParent({child, grandchild}), ElementsAre(child));
}

TEST(rigMeasures, LoopDistancesFromAReferenceFrame)
{
    // Four points; frame i moves point 0 by i along x and point 1 by i along y.
    std::vector<float*> frames;
    for (int i = 0; i < 5; ++i) {
        float* f = new float[12]{0, 0, 0, 10, 10, 0, 20, 20, 0, 30, 30, 0};
        f[0] += float(i);
        f[4] += float(i);
        frames.push_back(f);
    }
    frames[4][6] = NAN; // point 2 of the last frame counts for nothing

    // Frames 2 to 4 are measured against frame 2, hence three values. Frame 4 differs by 2 at
    // point 0 and by 2 at point 1, giving 4 / 2 = 2.
    const std::vector<float> d = meshBoneUtil::computeLoopDistances(frames, 4, 2);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[1], 2.0f / 2.0f);
    EXPECT_FLOAT_EQ(d[2], 4.0f / 2.0f);

    // The last frame is 4, so reference frame 5 yields no distances.
    EXPECT_THAT(meshBoneUtil::computeLoopDistances(frames, 4, 5), IsEmpty());
    EXPECT_THAT(meshBoneUtil::computeLoopDistances(frames, 0, 0), IsEmpty()) << "no points, no division by 0";

    meshBoneUtil::freeFrameArrays(frames);
    EXPECT_THAT(frames, IsEmpty());
}
