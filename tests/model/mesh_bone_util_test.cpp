/*
 * Tests the meshBoneUtil helpers for segment frames, rotations, conversions, averages and triangle
 * indices, then those that order bones and move children along with a parent. The geometry tests
 * pass plain values in and compare results, with a tolerance where sines or square roots come in.
 * The hierarchy tests use the fixture's bones, whose pose is changed in place, so a test that
 * needs the rest pose again has to restore it.
 */
#include <numbers>

#include <gtest/gtest.h>

#include "model/mesh_bone_util.h"
#include "motors/framework/bone_motor_fixture.h"

using glm::vec2;
using glm::vec3;
using glm::vec4;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

void expectNear(vec2 actual, vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

TEST(MeshBoneUtilGeometry, SegmentFrameRoundTrip)
{
    expectNear(meshBoneUtil::pointInSegmentFrame(vec3(0), vec3(2, 0, 0), vec3(1, 3, 0)), vec2(1, 3));
    // Along this upward segment the point is 3 ahead and 1 to the right, and right counts as
    // negative. The segment's length of 2 does not divide the result.
    expectNear(meshBoneUtil::pointInSegmentFrame(vec3(0), vec3(0, 2, 0), vec3(1, 3, 0)), vec2(3, -1));

    // A slanted segment of length 5 mixes both axes. For (5, 7) the offset from s is (4, 9), which
    // gives 9.6 along and 2.2 to the left.
    const vec3 s(1, -2, 0), e(4, 2, 0);
    for (const vec3& p : {vec3(0, 0, 0), vec3(5, 7, 0), vec3(-3, 1, 0)}) {
        const vec3 back =
            meshBoneUtil::pointFromSegmentFrame(s, e, meshBoneUtil::pointInSegmentFrame(s, e, p), vec2(1, 1));
        EXPECT_NEAR(back.x, p.x, 1e-5f);
        EXPECT_NEAR(back.y, p.y, 1e-5f);
    }
    // The scale stretches each local axis on its own.
    const vec3 scaled = meshBoneUtil::pointFromSegmentFrame(vec3(0), vec3(1, 0, 0), vec2(1, 1), vec2(2, 3));
    expectNear(vec2(scaled), vec2(2, 3));
}

TEST(MeshBoneUtilGeometry, RotationsAndConversions)
{
    expectNear(meshBoneUtil::rotateVec2(vec2(1, 0), pi / 2), vec2(0, 1));
    const vec3 r3 = meshBoneUtil::rotateVec3Z(vec3(1, 1, 5), pi);
    EXPECT_NEAR(r3.x, -1, 1e-5f);
    EXPECT_NEAR(r3.y, -1, 1e-5f);
    EXPECT_EQ(r3.z, 5);
    const vec4 r4 = meshBoneUtil::rotateVec4Z(vec4(0, 2, 7, 1), pi / 2);
    EXPECT_NEAR(r4.x, -2, 1e-5f);
    EXPECT_NEAR(r4.y, 0, 1e-5f);
    EXPECT_EQ(r4.z, 7);
    EXPECT_EQ(r4.w, 1);

    // A quarter turn is (-y, x), with no sine or cosine involved, so exact equality is expected
    // here.
    EXPECT_EQ(meshBoneUtil::rotate90(vec3(1, 2, 3)), vec3(-2, 1, 3));
    EXPECT_EQ(meshBoneUtil::rotate90Vec4(vec4(1, 2, 3, 4)), vec4(-2, 1, 3, 4));
    EXPECT_EQ(meshBoneUtil::perpendicular2D(vec2(1, 2)), vec2(-2, 1));
    // A point gets w = 1, so that matrices also translate it.
    EXPECT_EQ(meshBoneUtil::toVec4Point(vec2(1, 2)), vec4(1, 2, 0, 1));
    EXPECT_EQ(meshBoneUtil::toVec2(vec4(1, 2, 3, 4)), vec2(1, 2));
    EXPECT_EQ(meshBoneUtil::toVec2(vec3(1, 2, 3)), vec2(1, 2));
}

TEST(MeshBoneUtilGeometry, MeanPoint)
{
    expectNear(meshBoneUtil::meanPoint({vec2(0, 0), vec2(2, 0), vec2(1, 3)}), vec2(1, 1));
    // An empty list gives the origin instead of a division by zero.
    EXPECT_EQ(meshBoneUtil::meanPoint({}), vec2(0, 0));
}

// Swapping the last two corners of a triangle reverses its winding and keeps its first corner in
// place.
TEST(MeshBoneUtilGeometry, CopyFlippedIndicesReversesEveryWholeTriangle)
{
    struct Case {
        std::vector<int> in;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5}, {0, 2, 1, 3, 5, 4}},
        {{0, 1, 2, 3, 4}, {0, 2, 1, 3, 4}}, // a partial triangle is copied, not read past
        {{7}, {7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.in.size());
        // An exact-size heap copy, so the sanitizer sees any read past the count.
        std::unique_ptr<int[]> in(new int[n]);
        std::copy(c.in.begin(), c.in.end(), in.get());
        const std::shared_ptr<int[]> out = meshBoneUtil::copyFlippedIndices(in.get(), n);
        // ASSERT stops the test here, since the next line reads through the pointer. Even a count
        // of 0 must return a non-null array.
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::vector<int>(out.get(), out.get() + n), c.expected);
    }
}

} // namespace

namespace {

using bonetest::pt;

using SortedBones = bonetest::smallRigTest;

TEST_F(SortedBones, PutsSelectionsIntoHierarchyOrder)
{
    struct Case {
        std::vector<meshBone*> in;
        std::vector<meshBone*> expected;
    };
    const Case cases[] = {
        {{c, b, a}, {a, b, c}},
        {{a, c}, {a}}, // c hangs from no listed bone directly
        {{s, b}, {s, b}},
        {{b, s, r, a}, {r, s, a, b}}, // top bone, its listed children in list order, then theirs
        {{}, {}},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(meshBoneUtil::getSortedBones(t.in), t.expected);
    }
    // The top bone is passed separately and is not part of the result. s stands before a in the
    // list, so they come out in that order, and c comes last although it was listed first.
    EXPECT_EQ(meshBoneUtil::getSortedChildrenInList(r, {c, s, b, a}), (std::vector<meshBone*>{s, a, b, c}));
}

TEST_F(SortedBones, ChildrenFollowAMovedParentExceptThoseLeftAlone)
{
    // Turn a by 90 degrees about its start.
    a->setWorldEndPt(pt(1, 1));
    // The turn carries the whole chain: c's end, 3 away from a's start at (1, 0), goes from (4, 0)
    // to (1, 3).
    meshBoneUtil::moveChildrenWithParent(a, {});
    const glm::vec4 bEnd = b->getWorldEndPt();
    EXPECT_NEAR(bEnd.x, 1, 1e-5f);
    EXPECT_NEAR(bEnd.y, 2, 1e-5f);
    EXPECT_NEAR(c->getWorldEndPt().x, 1, 1e-5f);
    EXPECT_NEAR(c->getWorldEndPt().y, 3, 1e-5f);

    // Undoes the first half of the test; the exact rest positions expected below depend on it.
    bonetest::poseAtRest(r);
    r->setWorldEndPt(pt(0, 1));
    meshBoneUtil::moveChildrenWithParent(r, {"a"});
    EXPECT_EQ(a->getWorldEndPt(), pt(2, 0));
    EXPECT_EQ(c->getWorldEndPt(), pt(4, 0)) << "the subtree of a skipped child stays too";
    EXPECT_NEAR(s->getWorldStartPt().x, 0, 1e-5f);
    EXPECT_NEAR(s->getWorldStartPt().y, 1, 1e-5f);
    EXPECT_NEAR(s->getWorldEndPt().x, -1, 1e-5f);
    EXPECT_NEAR(s->getWorldEndPt().y, 1, 1e-5f);
}

} // namespace
