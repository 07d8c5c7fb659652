#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_rig_fixture.h"
#include "grid_fixture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "model/rig_weighting.h"
#include "rig_fixture.h"

using rigtest::latticePackage;
using rigtest::ownedComposition;
using rigtest::pt;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

namespace {

// Weights of a one-cell-high lattice, bottom row then top row, one value per column for both.
std::vector<float> byColumn(const std::vector<float>& columns)
{
    std::vector<float> weights = columns;
    weights.insert(weights.end(), columns.begin(), columns.end());
    return weights;
}

struct paintCase {
    const char* what;
    float paint;
    std::set<std::string> filter;
    std::vector<float> expected; // by column; the brush covers columns 1 and 2
};

// Points 0 to 3 in two triangles, and point 4 in none.
meshTriPackage stripPackage()
{
    return meshTriPackage("strip", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 5}}, {0, 1, 2, 1, 3, 2}, glm::vec2(1.0f), false);
}

} // namespace

TEST(RigWeighting, TheBrushPaintsInsideItsRadiusWithinZeroAndOne)
{
    const std::vector<paintCase> cases = {
        {"a full brush over 0.8", 1.0f, {}, {0.8f, 1.0f, 1.0f, 0.8f, 0.8f}},
        {"half", 0.5f, {}, {0.8f, 0.5f, 0.5f, 0.8f, 0.8f}},
        {"above 1 is held to 1", 1.7f, {}, {0.8f, 1.0f, 1.0f, 0.8f, 0.8f}},
        {"below 0 is held to 0", -0.3f, {}, {0.8f, 0.0f, 0.0f, 0.8f, 0.8f}},
        {"the filter names the package", 0.0f, {"arm"}, {0.8f, 0.0f, 0.0f, 0.8f, 0.8f}},
        {"the filter leaves it out", 0.0f, {"leg"}, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
    };
    meshBone bone("b", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    for (const paintCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<meshTriPackage> arm(latticePackage("arm", 4, 1, 4.0f, 1.0f));
        arm->getBoneWeights("b").assign(10, 0.8f);
        // Radius 1 / 2.5 * 2.5 = 1 about (1.5, 0.5): the points of columns 1 and 2.
        meshBoneUtil::paintBoneWeights(c.paint, 2.5f, 1.0f, &bone, glm::vec2(1.5f, 0.5f), {arm.get()}, c.filter);
        EXPECT_THAT(arm->getBoneWeights("b"), Pointwise(FloatNear(1e-6f), byColumn(c.expected)));
    }

    // Entries that are missing or do not hold a weight per point are not painted.
    std::unique_ptr<meshTriPackage> arm(latticePackage("arm", 4, 1, 4.0f, 1.0f));
    meshBoneUtil::paintBoneWeights(1.0f, 2.5f, 1.0f, &bone, glm::vec2(1.5f, 0.5f), {arm.get()}, {});
    EXPECT_EQ(arm->getWeightMap().count("b"), 0u);
    arm->getBoneWeights("b").assign(3, 0.25f);
    meshBoneUtil::paintBoneWeights(1.0f, 2.5f, 1.0f, &bone, glm::vec2(1.5f, 0.5f), {arm.get()}, {});
    EXPECT_EQ(arm->getBoneWeights("b"), std::vector<float>(3, 0.25f));
}

TEST(RigWeighting, SegmentWeightingCoversTheBandAlongTheBone)
{
    std::unique_ptr<meshTriPackage> arm(latticePackage("arm", 4, 1, 4.0f, 1.0f));
    // Placed points count: moved by 1 along x, columns lie at x = 1 ... 5.
    arm->setTranslate(glm::vec2(1.0f, 0.0f));
    arm->getBoneWeights("b").assign(10, 0.8f);

    meshBone bone("b", pt(2, 0.5f), pt(4, 0.5f), glm::mat4(1.0f));
    meshBoneUtil::autoWeightBone(1.0f, 0.6f, 0.5f, &bone, 0, {arm.get()}, {});
    EXPECT_EQ(arm->getBoneWeights("b"), byColumn({0, 1, 1, 1, 0}));

    // A narrower band than the rows' distance from the bone reaches no point.
    meshBoneUtil::autoWeightBone(1.0f, 0.4f, 0.5f, &bone, 0, {arm.get()}, {});
    EXPECT_EQ(arm->getBoneWeights("b"), byColumn({0, 0, 0, 0, 0}));

    // A bone of no length has no direction: every point gets the value.
    meshBone dot("b", pt(9, 9), pt(9, 9), glm::mat4(1.0f));
    meshBoneUtil::autoWeightBone(0.75f, 0.1f, 0.5f, &dot, 0, {arm.get()}, {});
    EXPECT_EQ(arm->getBoneWeights("b"), std::vector<float>(10, 0.75f));

    // The smoothing that follows is the plain smoothing over every given package.
    std::unique_ptr<meshTriPackage> expected(latticePackage("arm", 4, 1, 4.0f, 1.0f));
    expected->getBoneWeights("b") = byColumn({0, 1, 1, 1, 0});
    meshBoneUtil::smoothBoneWeights(0.5f, &bone, {expected.get()}, 2);
    meshBoneUtil::autoWeightBone(1.0f, 0.6f, 0.5f, &bone, 2, {arm.get()}, {});
    EXPECT_EQ(arm->getBoneWeights("b"), expected->getBoneWeights("b"));
}

TEST(RigWeighting, SmoothingMovesWeightsTowardsTheirNeighbours)
{
    meshBone bone("b", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    const std::vector<float> start = {1, 0, 0, 0, 1};
    struct smoothCase {
        float amount;
        int passes;
        std::vector<float> expected;
    };
    // Point 0 has neighbours 1 and 2, point 3 has 1 and 2, points 1 and 2 have three each;
    // point 4 has none and keeps its weight.
    const std::vector<smoothCase> cases = {
        {0.5f, 1, {0.5f, 1.0f / 6.0f, 1.0f / 6.0f, 0.0f, 1.0f}},
        {0.0f, 3, start},
        {0.5f, 0, start},
    };
    for (const smoothCase& c : cases) {
        meshTriPackage strip = stripPackage();
        strip.getBoneWeights("b") = start;
        meshBoneUtil::smoothBoneWeights(c.amount, &bone, {&strip}, c.passes);
        EXPECT_THAT(strip.getBoneWeights("b"), Pointwise(FloatNear(1e-6f), c.expected));
    }

    // Passes read only the previous pass: two passes are two single ones.
    meshTriPackage once = stripPackage();
    meshTriPackage twice = stripPackage();
    once.getBoneWeights("b") = start;
    twice.getBoneWeights("b") = start;
    meshBoneUtil::smoothBoneWeights(0.5f, &bone, {&once}, 1);
    meshBoneUtil::smoothBoneWeights(0.5f, &bone, {&once}, 1);
    meshBoneUtil::smoothBoneWeights(0.5f, &bone, {&twice}, 2);
    EXPECT_EQ(once.getBoneWeights("b"), twice.getBoneWeights("b"));

    // A package without weights for the bone gets an empty entry.
    meshTriPackage bare = stripPackage();
    meshBoneUtil::smoothBoneWeights(0.5f, &bone, {&bare}, 1);
    EXPECT_TRUE(bare.getWeightMap().at("b").empty());
}

TEST(RigWeighting, FillingSetsEveryWeightOfTheChosenPackages)
{
    meshBone bone("b", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    meshTriPackage arm = stripPackage();
    meshTriPackage leg = stripPackage();
    meshTriPackage bare = stripPackage();
    arm.setName("arm");
    leg.setName("leg");
    arm.getBoneWeights("b").assign(5, 0.0f);
    leg.getBoneWeights("b").assign(5, 0.0f);
    meshBoneUtil::fillBoneWeights(&bone, {&arm, &leg, &bare}, {"arm", "strip"});
    EXPECT_EQ(arm.getBoneWeights("b"), std::vector<float>(5, 1.0f));
    EXPECT_EQ(leg.getBoneWeights("b"), std::vector<float>(5, 0.0f));
    EXPECT_EQ(bare.getWeightMap().count("b"), 0u);
}

namespace {

// An 8 x 1 lattice "body" over [0, 8] x [0, 1], an "island" no bone reaches and a second
// "body" far away; bone "left" lies over columns 0 to 2 and "right" over columns 6 to 8.
class allBonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        meshBone* left = rigtest::addBone(nullptr, "left", pt(0.5f, 0.5f), pt(1.5f, 0.5f), rig.nextBoneTagId());
        rigtest::addBone(left, "right", pt(6.5f, 0.5f), pt(7.5f, 0.5f), rig.nextBoneTagId());
        rig.setRootBone(left);
        rig.addTriPackage(latticePackage("body", 8, 1, 8.0f, 1.0f));
        rig.addTriPackage(latticePackage("island", 2, 2, 1.0f, 1.0f, glm::vec2(20.0f, 20.0f)));
        rig.addTriPackage(latticePackage("body", 8, 1, 8.0f, 1.0f, glm::vec2(0.0f, 40.0f)));
        rig.fillMissingBoneWeights();
        for (meshTriPackage* package : rig.getTriPackages()) {
            for (auto& [name, weights] : package->getWeightMap()) std::fill(weights.begin(), weights.end(), 0.5f);
        }
    }

    std::vector<float>& weights(int package, const std::string& bone)
    {
        return rig.getTriPackages()[package]->getBoneWeights(bone);
    }

    ownedComposition rig;
};

} // namespace

TEST_F(allBonesTest, GrowsEachBoneFromTheTrianglesItCrosses)
{
    meshBoneUtil::smartWeightAllBones(0.6f, 0, &rig);

    // Each bone grows two columns a sweep; both reach column 4 in the same sweep.
    EXPECT_EQ(weights(0, "left"), byColumn({1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(weights(0, "right"), byColumn({0, 0, 0, 0, 1, 1, 1, 1, 1}));
    // Nothing reaches the island, nor the other package of the same name.
    for (int package : {1, 2}) {
        for (const char* bone : {"left", "right"}) {
            const std::vector<float>& w = weights(package, bone);
            EXPECT_EQ(w, std::vector<float>(w.size(), 0.0f)) << package << " " << bone;
        }
    }
}

TEST_F(allBonesTest, SmoothsTheGrownWeightsOfEveryBone)
{
    meshBoneUtil::smartWeightAllBones(0.6f, 0, &rig);
    std::vector<std::vector<float>> expected;
    for (meshBone* bone : rig.getAllBonesList()) {
        meshBoneUtil::smoothBoneWeights(0.6f, bone, rig.getTriPackages(), 2);
        expected.push_back(weights(0, bone->getName()));
    }

    meshBoneUtil::smartWeightAllBones(0.6f, 2, &rig);
    EXPECT_EQ(weights(0, "left"), expected[0]);
    EXPECT_EQ(weights(0, "right"), expected[1]);
}

TEST_F(allBonesTest, BonesKeptToTheirPackagesWeightNothingElse)
{
    meshBone* right = rig.getRootBone()->findBoneByName("right");
    rig.getBoneWeightPackagesMap()[right->getTagId()] = {rig.getTriPackages()[1]->getTagId()};
    meshBoneUtil::smartWeightAllBones(0.6f, 0, &rig);

    // Left alone grows over the whole body; right's weights in the body are left as they were.
    EXPECT_EQ(weights(0, "left"), std::vector<float>(18, 1.0f));
    EXPECT_EQ(weights(0, "right"), std::vector<float>(18, 0.5f));
    EXPECT_EQ(weights(1, "right"), std::vector<float>(9, 0.0f));
}

TEST(RigWeighting, ABoneTouchesAPackageThroughOneOfItsTriangles)
{
    struct touchCase {
        const char* what;
        glm::vec2 start, end;
        bool touches;
    };
    const std::vector<touchCase> cases = {
        {"wholly inside", {0.5f, 0.5f}, {1.0f, 1.0f}, true},
        {"one end inside", {1.0f, 1.0f}, {6.0f, 6.0f}, true},
        {"crossing without an end inside", {-1.0f, 1.0f}, {5.0f, 1.0f}, true},
        {"inside the box, beyond the triangle", {3.0f, 3.0f}, {3.9f, 3.9f}, false},
        {"outside the box", {5.0f, 0.0f}, {6.0f, 3.0f}, false},
    };
    // The same triangle wound both ways.
    for (const std::vector<int>& winding : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 1}}) {
        meshTriPackage corner("corner", {{0, 0}, {4, 0}, {0, 4}}, winding, glm::vec2(1.0f), false);
        for (const touchCase& c : cases) {
            meshBone bone("b", pt(c.start.x, c.start.y), pt(c.end.x, c.end.y), glm::mat4(1.0f));
            EXPECT_EQ(meshBoneUtil::boneTouchesTriPackage(&bone, &corner), c.touches) << c.what;
        }
    }
}

TEST(RigWeighting, BonesAreKeptToThePackagesTheyOverlap)
{
    ownedComposition rig;
    meshBone* root = rigtest::addBone(nullptr, "over_a", pt(0.5f, 0.5f), pt(0.8f, 0.5f), rig.nextBoneTagId());
    meshBone* both = rigtest::addBone(root, "over_both", pt(0.5f, 0.5f), pt(10.5f, 0.5f), rig.nextBoneTagId());
    meshBone* none = rigtest::addBone(root, "over_none", pt(50, 50), pt(51, 50), rig.nextBoneTagId());
    rig.setRootBone(root);
    rig.addTriPackage(latticePackage("a", 1, 1, 1.0f, 1.0f));
    rig.addTriPackage(latticePackage("b", 1, 1, 1.0f, 1.0f, glm::vec2(10.0f, 0.0f)));
    meshTriPackage* a = rig.getTriPackages()[0];
    meshTriPackage* b = rig.getTriPackages()[1];
    rig.fillMissingBoneWeights();
    b->getBoneWeights("over_a").assign(4, 1.0f);
    rig.getBoneWeightPackagesMap()[none->getTagId()] = {a->getTagId()};

    meshBoneUtil::assignWeightPackagesByOverlap({root, both, none}, {a, b}, &rig);
    auto& table = rig.getBoneWeightPackagesMap();
    EXPECT_EQ(table.at(root->getTagId()), std::vector<int>{a->getTagId()});
    EXPECT_EQ(table.at(both->getTagId()), (std::vector<int>{a->getTagId(), b->getTagId()}));
    EXPECT_EQ(table.count(none->getTagId()), 0u);
    EXPECT_EQ(b->getBoneWeights("over_a"), std::vector<float>(4, 0.0f));
    EXPECT_EQ(meshBoneUtil::getBoneTriPackages(&rig, none), (std::vector<meshTriPackage*>{a, b}));
}
