/*
 * Checks skinned points against positions worked out by hand, on the fast, the dual quaternion and
 * the matrix path. A test creates a rig with its region, adds bones and weights, calls finish() to
 * index the names and return to rest, then moves bone ends and calls updateAllTransforms() before
 * it skins; without that call the new ends would not reach the transforms. The remaining tests
 * cover the region's own data, such as displacement vectors, warped uvs and renamed weights, and
 * the parent transforms and name maps of the posed rig.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "model/mesh_render_bone_composition.h"
#include "rig_fixture.h"

using rigtest::pt;

namespace {

constexpr float kPi = 3.14159265f;

enum class skinPath { fast, dq, matrix };

const char* pathName(skinPath path)
{
    switch (path) {
    case skinPath::fast:
        return "fast";
    case skinPath::dq:
        return "dual quaternion";
    case skinPath::matrix:
        return "matrix";
    }
    // Reached just for a value outside the enumerators; it gives the function a result on every
    // way out.
    return "";
}

// The fast table is rebuilt on each call, so weights set at any time before it count. The general
// function serves two paths, and the choice made here stays set on the region afterwards.
std::vector<glm::vec3> skin(meshRenderRegion& region, meshRenderBoneComposition& rig, skinPath path)
{
    std::vector<float> out(3 * size_t(region.getNumPts()), -999.0f);
    if (path == skinPath::fast) {
        region.buildFastWeights(rig.getBonesMap());
        region.poseFastFinalPts(out.data(), true, true, true);
    } else {
        region.setUseDq(path == skinPath::dq);
        region.poseFinalPts(out.data(), rig.getBonesMap());
    }
    std::vector<glm::vec3> pts;
    for (size_t i = 0; i < out.size(); i += 3) {
        pts.emplace_back(out[i], out[i + 1], out[i + 2]);
    }
    return pts;
}

// Counterclockwise for a positive angle: (1, 0) turned by kPi / 2 gives (0, 1).
glm::vec2 rotate(glm::vec2 v, float angle)
{
    return glm::vec2(std::cos(angle) * v.x - std::sin(angle) * v.y,
                     std::sin(angle) * v.x + std::cos(angle) * v.y);
}

// A posed rig whose bones are created by the test, with one region over its own buffers.
struct rigFixture {
    rigtest::boneTree tree;
    rigtest::regionBuffers buffers;
    meshRenderBoneComposition rig;
    // Declared after buffers because its initialiser calls buffers.makeRegion(), and members are
    // initialised in order of declaration.
    meshRenderRegion* region;

    explicit rigFixture(const std::vector<glm::vec3>& pts) : buffers(pts), region(buffers.makeRegion("body"))
    {
        rig.addRegion(region);
    }

    // Has to come before addChild(), which recomputes the rest transforms from tree.root.
    meshBone* addRoot(const char* name, glm::vec4 start, glm::vec4 end)
    {
        tree.root = new meshBone(name, start, end, glm::mat4(1.0f));
        tree.root->computeRestParentTransforms();
        rig.setRootBone(tree.root);
        return tree.root;
    }

    meshBone* addChild(meshBone* parent, const char* name, glm::vec4 start, glm::vec4 end)
    {
        auto* bone = new meshBone(name, start, end, parent->getRestEndMat());
        parent->addChild(bone);
        tree.root->computeRestParentTransforms();
        return bone;
    }

    // Called once the bones and regions are in place, as the maps do not follow later changes by
    // themselves. It also puts the rig back at rest, so posed end points are set after it.
    void finish()
    {
        rig.initBoneMap();
        rig.initRegionsMap();
        rig.resetToWorldRestPts();
    }

    // Looking up a name that is not there creates an empty weight vector for it, so a test calls
    // this just for bones that are meant to weight the region.
    std::vector<float>& weights(const char* bone) { return region->getWeights()[bone]; }
};

// Leaves z out, since the paths treat it differently; tests that care about z check it themselves.
void expectXY(const glm::vec3& actual, glm::vec2 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

const skinPath kAllPaths[] = {skinPath::fast, skinPath::dq, skinPath::matrix};

} // namespace

TEST(Skinning, RotatedBoneTurnsFullyWeightedRegion)
{
    struct poseCase {
        float angle;
        glm::vec2 posedStart;
    };
    // The first case turns in place, the others also move the bone's start, and the negative angle
    // and the half turn cover the ends of the range.
    const poseCase cases[] = {{kPi / 2, {1, 1}}, {kPi / 6, {4, -2}}, {-2.5f, {0, 0}}, {kPi, {1, 1}}};
    // The first point is the bone's own rest start and must land on posedStart whatever the angle.
    // For the first case, (2.5, 1.5) is (1.5, 0.5) from the start, turns to (-0.5, 1.5) and lands
    // on (0.5, 2.5).
    const std::vector<glm::vec3> pts = {{1, 1, 0}, {2.5f, 1.5f, 0}, {0, -1, 0}, {3, 3, 0}};

    for (const poseCase& c : cases) {
        rigFixture f(pts);
        meshBone* bone = f.addRoot("arm", pt(1, 1), pt(3, 1));
        f.weights("arm") = std::vector<float>(pts.size(), 1.0f);
        f.finish();
        // The posed bone keeps its rest length of 2, so the motion is a pure turn and shift
        // without stretching.
        const glm::vec2 end = c.posedStart + rotate(glm::vec2(2, 0), c.angle);
        bone->setWorldStartPt(glm::vec4(c.posedStart, 0, 1));
        bone->setWorldEndPt(glm::vec4(end, 0, 1));
        f.rig.updateAllTransforms(true);

        for (skinPath path : kAllPaths) {
            const std::vector<glm::vec3> out = skin(*f.region, f.rig, path);
            for (size_t i = 0; i < pts.size(); ++i) {
                const glm::vec2 expected =
                    c.posedStart + rotate(glm::vec2(pts[i]) - glm::vec2(1, 1), c.angle);
                expectXY(out[i], expected, std::string(pathName(path)) + " angle " + std::to_string(c.angle));
            }
        }
    }
}

TEST(Skinning, RestPoseReproducesRestPointsPlusDisplacements)
{
    const std::vector<glm::vec3> pts = {{0, 0, 0.25f}, {1, 0.5f, 0}, {2, -0.5f, 0}, {3, 1, 0}};
    rigFixture f(pts);
    meshBone* upper = f.addRoot("upper", pt(0, 0), pt(1.5f, 0.5f));
    f.addChild(upper, "lower", pt(1.5f, 0.5f), pt(3, 0));
    // The two weights of each point add up to one. The matrix path needs this to return the rest
    // points, because it does not divide by the sum.
    f.weights("upper") = {1.0f, 0.7f, 0.3f, 0.0f};
    f.weights("lower") = {0.0f, 0.3f, 0.7f, 1.0f};
    f.finish();
    f.region->setUseLocalDisplacements(true);
    f.region->setUsePostDisplacements(true);
    // Set after the switches, which size the vectors. At rest both kinds simply add up: point 1
    // goes from (1, 0.5) to (1.5, 0.5), point 2 from (2, -0.5) to (2, -1.5).
    f.region->getLocalDisplacements()[1] = {0.5f, 0.0f};
    f.region->getPostDisplacements()[2] = {0.0f, -1.0f};
    f.rig.updateAllTransforms(true);

    for (skinPath path : kAllPaths) {
        const std::vector<glm::vec3> out = skin(*f.region, f.rig, path);
        expectXY(out[0], {0, 0}, pathName(path));
        expectXY(out[1], {1.5f, 0.5f}, pathName(path));
        expectXY(out[2], {2, -1.5f}, pathName(path));
        expectXY(out[3], {3, 1}, pathName(path));
        // The fast path always writes z = 1; the others carry the rest z through.
        EXPECT_FLOAT_EQ(out[0].z, path == skinPath::fast ? 1.0f : 0.25f) << pathName(path);
    }
}

TEST(Skinning, LocalDisplacementIsSkinnedAndPostDisplacementIsNot)
{
    rigFixture f({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    meshBone* bone = f.addRoot("b", pt(0, 0), pt(1, 0));
    f.weights("b") = {1, 1, 1};
    f.finish();
    f.region->setUseLocalDisplacements(true);
    f.region->setUsePostDisplacements(true);
    // Both fields hold the same shift, so the order shows in the result: (1, 0) becomes (2, 0),
    // turns to (0, 2) and then moves to (1, 2). Adding both after the turn would give (2, 1).
    f.region->getLocalDisplacements()[0] = {1, 0};
    f.region->getPostDisplacements()[0] = {1, 0};
    bone->setWorldEndPt(pt(0, 1)); // a quarter turn about the origin
    f.rig.updateAllTransforms(true);

    for (skinPath path : kAllPaths) {
        const std::vector<glm::vec3> out = skin(*f.region, f.rig, path);
        expectXY(out[0], {1, 2}, pathName(path));
    }
    // The fast path adds a field only when asked to.
    std::vector<float> out(9);
    // Uses the fast table that skin() built in the loop above. With both switches off in the call
    // the fields are skipped although the region has them on, leaving just the turned point (0,
    // 1).
    f.region->poseFastFinalPts(out.data(), false, false, false);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], 1.0f, 1e-5f);
}

TEST(Skinning, NonPlanarDualQuaternionsTakeTheFullBlend)
{
    // Bones always pose in the plane, but a dual quaternion set by other means may turn
    // out of it; both dual-quaternion paths must then blend all eight components.
    rigFixture f({{1, 2, 0.5f}});
    meshBone* bone = f.addRoot("b", pt(0, 0), pt(1, 0));
    f.weights("b") = {1.0f};
    f.finish();
    f.rig.updateAllTransforms(true);
    const dualQuat tilted(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 1, 0))), glm::vec3(0.5f, -1, 2));
    // Written after updateAllTransforms(), which would compute it anew from the bone's end points.
    // skin() does not call that function, so the tilted value is what gets blended.
    bone->getWorldDq() = tilted;
    // With a single bone of weight one the blend is that bone's transform, so the dual quaternion
    // itself supplies the expected point.
    const glm::vec3 expected = tilted.transform({1, 2, 0.5f});

    const glm::vec3 fast = skin(*f.region, f.rig, skinPath::fast)[0];
    const glm::vec3 general = skin(*f.region, f.rig, skinPath::dq)[0];
    expectXY(fast, glm::vec2(expected), "fast");
    EXPECT_FLOAT_EQ(fast.z, 1.0f);
    expectXY(general, glm::vec2(expected), "general");
    EXPECT_NEAR(general.z, expected.z, 1e-4f);
}

TEST(Skinning, FastPathDropsWeightsAtOrBelowThreshold)
{
    rigFixture f({{2, 0, 0}, {2, 0, 0}});
    meshBone* root = f.addRoot("still", pt(0, 0), pt(1, 0));
    meshBone* turned = f.addChild(root, "turned", pt(1, 0), pt(2, 0));
    // Point 0 has exactly the threshold weight, which the fast path drops; the remaining 0.95 is
    // renormalised and the point stays put. The 0.10 of point 1 is kept, so there both paths must
    // agree.
    f.weights("still") = {0.95f, 0.90f};
    f.weights("turned") = {0.05f, 0.10f};
    f.finish();
    // A half turn that takes rest (1, 0) to the origin. It would send the point (2, 0) to (-1, 0),
    // so even a weight of 0.05 moves it visibly.
    turned->setWorldStartPt(pt(0, 0));
    turned->setWorldEndPt(pt(-1, 0));
    f.rig.updateAllTransforms(true);

    const std::vector<glm::vec3> fast = skin(*f.region, f.rig, skinPath::fast);
    const std::vector<glm::vec3> general = skin(*f.region, f.rig, skinPath::dq);
    expectXY(fast[0], {2, 0}, "0.05 is ignored by the fast path");
    EXPECT_GT(glm::distance(glm::vec2(general[0]), glm::vec2(2, 0)), 0.01f) << "but used by the general one";
    EXPECT_NEAR(fast[1].x, general[1].x, 1e-5f);
    EXPECT_NEAR(fast[1].y, general[1].y, 1e-5f);
}

TEST(Skinning, OppositeDualQuaternionSignsBlendAfterAlignment)
{
    // Two bones that each turn the plane about the origin, by -80 and -100 degrees. Their
    // raw rotations come out in opposite hemispheres, where a plain blend would turn the
    // point by +90 degrees instead of -90.
    rigFixture f({{1, 1, 0}});
    meshBone* a = f.addRoot("a", pt(0, 0), pt(1, 0));
    meshBone* b = f.addChild(a, "b", pt(1, 0), pt(2, 0));
    f.weights("a") = {0.5f};
    f.weights("b") = {0.5f};
    f.finish();
    const float degree = kPi / 180.0f;
    a->setWorldEndPt(glm::vec4(rotate({1, 0}, -80 * degree), 0, 1));
    // Both rest ends of this bone are turned about the origin, not about its start, so that the
    // two bones share one centre and differ in angle alone.
    b->setWorldStartPt(glm::vec4(rotate({1, 0}, -100 * degree), 0, 1));
    b->setWorldEndPt(glm::vec4(rotate({2, 0}, -100 * degree), 0, 1));
    // Reads the current quaternions on each call, so the same lambda serves before and after the
    // update. A negative result means that the two lie in opposite hemispheres.
    const auto realDot = [&] {
        const glm::quat& qa = a->getWorldDq().real;
        const glm::quat& qb = b->getWorldDq().real;
        return qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
    };
    // Computes the transforms without the alignment. The assertion below guards the premise: if
    // the signs already agreed here, the rest of the test would prove nothing.
    a->computeWorldDeltaTransforms();
    ASSERT_LT(realDot(), 0.0f);

    f.rig.updateAllTransforms(true);
    EXPECT_GT(realDot(), 0.0f);
    // The matrix path is left out because averaging two rotation matrices shrinks the result:
    // turns 20 degrees apart give cos(10°), about 0.985, of the full length.
    for (skinPath path : {skinPath::fast, skinPath::dq}) {
        expectXY(skin(*f.region, f.rig, path)[0], {1, -1}, pathName(path));
    }
}

TEST(Skinning, UnweightedPointsKeepTheirRestPosition)
{
    // Point 0 has only zero weights, point 1 only a weight under the fast threshold, and
    // points 2 and 3 lie past the end of a short weight array. The bones map also holds a
    // bone that weights nothing here.
    rigFixture f({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    meshBone* root = f.addRoot("b", pt(0, 0), pt(1, 0));
    f.addChild(root, "ghost", pt(1, 0), pt(2, 0));
    f.weights("b") = {0.0f, 0.04f};
    f.finish();
    root->setWorldEndPt(pt(0, 1));
    f.rig.updateAllTransforms(true);

    for (skinPath path : kAllPaths) {
        const std::vector<glm::vec3> out = skin(*f.region, f.rig, path);
        // Point 1 is left out because its weight of 0.04 is treated differently by each path: the
        // fast one ignores it, the dual quaternion one scales it up to a full turn, and the matrix
        // one uses it as it is.
        for (size_t i : {0u, 2u, 3u}) {
            expectXY(out[i], {float(i + 1), 0}, std::string(pathName(path)) + " point " + std::to_string(i));
        }
        // Dividing by a weight sum of zero would give NaN or infinity, so each coordinate is
        // checked for being finite, point 1 included.
        for (const glm::vec3& p : out) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << pathName(path);
        }
    }
    expectXY(skin(*f.region, f.rig, skinPath::fast)[1], {2, 0}, "under the threshold");
    expectXY(skin(*f.region, f.rig, skinPath::dq)[1], {0, 2}, "renormalised by the general path");
    // The bones map named "ghost" during skinning; looking up its weights must not have added an
    // empty entry to the region.
    EXPECT_EQ(f.region->getWeights().count("ghost"), 0u);
}

// At rest the bone's transform leaves points alone, so the weight sum is the one thing that can
// change the result: 0.5 times (2, 4) is (1, 2), while dividing by 0.5 brings back (2, 4).
TEST(Skinning, MatrixBlendIsNotRenormalised)
{
    rigFixture f({{2, 4, 0}});
    f.addRoot("b", pt(0, 0), pt(1, 0));
    f.weights("b") = {0.5f};
    f.finish();
    f.rig.updateAllTransforms(true);
    expectXY(skin(*f.region, f.rig, skinPath::matrix)[0], {1, 2}, "half weight halves the point");
    expectXY(skin(*f.region, f.rig, skinPath::dq)[0], {2, 4}, "dual quaternions renormalise");
}

TEST(Skinning, DisplacementSwitchesSizeTheirVectors)
{
    rigtest::regionBuffers buffers({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    std::unique_ptr<meshRenderRegion> region(buffers.makeRegion("r"));

    // Four entries for three points: switching on cuts the vector to the point count and keeps the
    // leading values.
    region->getLocalDisplacements() = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    region->setUseLocalDisplacements(true);
    EXPECT_EQ(region->getLocalDisplacements(), (std::vector<glm::vec2>{{1, 1}, {2, 2}, {3, 3}}));

    // Switching on what is already on must leave size and values alone.
    region->setUseLocalDisplacements(true);
    EXPECT_EQ(region->getLocalDisplacements().size(), 3u);
    EXPECT_EQ(region->getLocalDisplacements()[2], glm::vec2(3, 3));

    region->setUsePostDisplacements(true);
    EXPECT_EQ(region->getPostDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));
    // Clearing sets the entries to zero but keeps one per point, so the switch can stay on.
    region->clearLocalDisplacements();
    EXPECT_EQ(region->getLocalDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));
}

TEST(Skinning, UvWarpRemapsAndRestoresReferenceUvs)
{
    rigtest::regionBuffers buffers({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // A copy, because the region writes its warped uvs straight into the buffers it was made from.
    const std::vector<float> original = buffers.uvs;
    std::unique_ptr<meshRenderRegion> region(buffers.makeRegion("r"));

    region->setUseUvWarp(true);
    region->runUvWarp();
    EXPECT_EQ(buffers.uvs, original) << "identity warp";

    region->setUvWarpLocalOffset({0.1f, 0.2f});
    region->setUvWarpScale({2.0f, 0.5f});
    region->setUvWarpGlobalOffset({0.5f, 0.0f});
    std::vector<float> out(9);
    region->poseFastFinalPts(out.data(), true, true, false);
    EXPECT_EQ(buffers.uvs, original) << "warp not asked for";
    // Unlike the fast call, this one has no argument for the warp and runs it whenever the region
    // has it on. The empty bones map does not matter, as just the uvs are examined.
    region->poseFinalPts(out.data(), {});
    for (int i = 0; i < 3; ++i) {
        // The local offset is taken off before scaling and the global one added after it: a u of
        // 0.5 becomes (0.5 - 0.1) * 2 + 0.5 = 1.3.
        EXPECT_NEAR(buffers.uvs[2 * i], (original[2 * i] - 0.1f) * 2.0f + 0.5f, 1e-6f);
        EXPECT_NEAR(buffers.uvs[2 * i + 1], (original[2 * i + 1] - 0.2f) * 0.5f, 1e-6f);
    }

    // Switching off restores the exact values rather than undoing the arithmetic, which would
    // leave rounding behind.
    region->setUseUvWarp(false);
    EXPECT_EQ(buffers.uvs, original);
}

TEST(Skinning, RenameWeightBoneMovesTheVector)
{
    rigtest::regionBuffers buffers({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    std::unique_ptr<meshRenderRegion> region(buffers.makeRegion("r"));
    region->getWeights()["old"] = {1, 2, 3};
    region->getWeights()["new"] = {9, 9, 9};
    // The target name is already taken: its old weights are replaced and the source entry
    // disappears. Renaming an absent bone must add no entry under the new name either.
    region->renameWeightBone("old", "new");
    region->renameWeightBone("absent", "other");
    EXPECT_EQ(region->getWeights().size(), 1u);
    EXPECT_EQ(region->getWeights()["new"], (std::vector<float>{1, 2, 3}));
}

TEST(PosedRig, ParentTransformsFollowOnlyWhenAsked)
{
    rigFixture f({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    meshBone* root = f.addRoot("root", pt(0, 0), pt(1, 0));
    meshBone* child = f.addChild(root, "child", pt(1, 0), pt(2, 0));
    f.finish();
    f.rig.updateAllTransforms(true);
    // A copy, so that the later comparison is against the old value. It can be exact, since
    // update(false) must not touch the matrix at all.
    const glm::mat4 before = child->getParentWorldMat();

    root->setWorldEndPt(pt(0, 1));
    f.rig.updateAllTransforms(false);
    EXPECT_EQ(child->getParentWorldMat(), before);
    f.rig.updateAllTransforms(true);
    // The child's parent frame has its origin at the root's end, which the quarter turn has moved
    // from (1, 0) to (0, 1).
    const glm::vec4 childOrigin = child->getParentWorldMat() * pt(0, 0);
    EXPECT_NEAR(childOrigin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(childOrigin.y, 1.0f, 1e-5f);
}

TEST(PosedRig, NameIndexesAreRebuiltOnDemand)
{
    rigFixture f({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    meshBone* root = f.addRoot("root", pt(0, 0), pt(1, 0));
    // Two bones share a name on purpose: three bones give a map of two entries, and the one nearer
    // the root keeps the name.
    meshBone* first = f.addChild(root, "twin", pt(1, 0), pt(2, 0));
    meshBone* second = f.addChild(first, "twin", pt(2, 0), pt(3, 0));
    meshRenderRegion* other = f.buffers.makeRegion("other");
    other->setTagId(7);
    f.rig.addRegion(other);
    f.finish();

    EXPECT_EQ(f.rig.getBonesMap().size(), 2u);
    EXPECT_EQ(f.rig.getBonesMap()["twin"], first);
    EXPECT_NE(f.rig.getBonesMap()["twin"], second);
    EXPECT_EQ(f.rig.getRegionWithId(7), other);
    EXPECT_EQ(f.rig.getRegionWithId(8), nullptr);

    // The map keeps the old key until initRegionsMap() runs again, so code that renames a region
    // has to rebuild the map before looking it up by the new name.
    other->setName("renamed");
    EXPECT_EQ(f.rig.getRegionsMap().count("renamed"), 0u);
    EXPECT_EQ(f.rig.getRegionsMap()["other"], other);
    f.rig.initRegionsMap();
    EXPECT_EQ(f.rig.getRegionsMap()["renamed"], other);
    EXPECT_EQ(f.rig.getRegionsMap().count("other"), 0u);
}
