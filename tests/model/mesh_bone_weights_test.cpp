#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_rig_fixture.h"
#include "grid_fixture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "rig_fixture.h"

using rigtest::latticeGrid;
using rigtest::ownedComposition;
using rigtest::pt;
using rigtest::regionGrid;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// root -> (left, right), tag ids 2, 3, 4.
void addThreeBones(meshBoneComposition& rig)
{
    auto* root = new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    auto* left = new meshBone("left", pt(1, 0), pt(1, 1), glm::mat4(1.0f));
    auto* right = new meshBone("right", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    root->setTagId(rig.nextBoneTagId());
    left->setTagId(rig.nextBoneTagId());
    right->setTagId(rig.nextBoneTagId());
    root->addChild(left);
    root->addChild(right);
    rig.setRootBone(root);
}

meshTriPackage* packageFrom(const meshGrid& grid, const std::string& name)
{
    return grid.findGridEntity(name)->makeTriPackage(grid, true).release();
}

TEST(RegionWeights, StayCompleteAndFollowTheRestriction)
{
    ownedComposition rig;
    addThreeBones(rig);
    rig.addTriPackage(new meshTriPackage("a", {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}, glm::vec2(1.0f), false));
    rig.addTriPackage(new meshTriPackage("b", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 1, 3, 2},
                                         glm::vec2(1.0f), false));
    meshTriPackage* a = rig.getTriPackages()[0];
    meshTriPackage* b = rig.getTriPackages()[1];
    meshBone* left = rig.getRootBone()->findBoneByName("left");
    a->getBoneWeights("stale") = {1.0f};
    rig.setBoneWeightPackages(left, {a});

    rig.resetAllBoneWeights();
    EXPECT_TRUE(rig.getBoneWeightPackagesMap().empty());
    for (meshTriPackage* p : {a, b}) {
        EXPECT_EQ(p->getWeightMap().size(), 3u);
        for (const std::string name : {"root", "left", "right"}) {
            EXPECT_EQ(p->getBoneWeights(name), std::vector<float>(p->getTriPts().size(), 0.0f));
        }
    }
    EXPECT_EQ(meshBoneUtil::getBoneTriPackages(&rig, left), (std::vector<meshTriPackage*>{a, b}));

    // Filling leaves vectors that exist alone.
    a->getBoneWeights("left") = {0.5f, 0.5f, 0.5f};
    b->getWeightMap().erase("right");
    rig.fillMissingBoneWeights();
    EXPECT_EQ(a->getBoneWeights("left"), std::vector<float>(3, 0.5f));
    EXPECT_EQ(b->getBoneWeights("right"), std::vector<float>(4, 0.0f));

    // Restricting to b zeroes left's weights in a; lifting the restriction changes no weight.
    b->getBoneWeights("left") = {1.0f, 1.0f, 1.0f, 1.0f};
    rig.setBoneWeightPackages(left, {b});
    EXPECT_EQ(rig.getBoneWeightPackagesMap().at(left->getTagId()), std::vector<int>{b->getTagId()});
    EXPECT_EQ(a->getBoneWeights("left"), std::vector<float>(3, 0.0f));
    EXPECT_EQ(b->getBoneWeights("left"), std::vector<float>(4, 1.0f));
    EXPECT_EQ(meshBoneUtil::getBoneTriPackages(&rig, left), std::vector<meshTriPackage*>{b});
    rig.setBoneWeightPackages(left, {});
    EXPECT_TRUE(rig.getBoneWeightPackagesMap().empty());
    EXPECT_EQ(b->getBoneWeights("left"), std::vector<float>(4, 1.0f));

    // Listed ids without a package are skipped.
    rig.getBoneWeightPackagesMap()[left->getTagId()] = {99, b->getTagId(), a->getTagId()};
    EXPECT_EQ(meshBoneUtil::getBoneTriPackages(&rig, left), (std::vector<meshTriPackage*>{b, a}));

    rig.addBoneToTriPackages("left");
    EXPECT_EQ(b->getBoneWeights("left"), std::vector<float>(4, 0.0f));
}

TEST(Remeshing, AnUnchangedRegionIsLeftAlone)
{
    const meshGrid grid = latticeGrid("arm", 2, 1, 2.0f, 1.0f);
    ownedComposition rig;
    addThreeBones(rig);
    rig.addTriPackage(packageFrom(grid, "arm"));
    meshTriPackage* arm = rig.getTriPackages()[0];
    arm->setScale(3.0f, 2.0f);
    rig.fillMissingBoneWeights();
    arm->getBoneWeights("left") = {1, 2, 3, 4, 5, 6};

    EXPECT_TRUE(rig.triPackageMatchesGridEntity(grid, "arm"));
    EXPECT_FALSE(rig.triPackageMatchesGridEntity(grid, "leg"));
    rig.remeshChangedTriPackages(grid);
    EXPECT_EQ(arm->getScaleX(), 3.0f);
    EXPECT_EQ(arm->getBoneWeights("left"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(Remeshing, CarriesWeightsBarycentricallyAndKeepsTheDisplayedSize)
{
    // A 1 x 1 square of two triangles becomes a 6 x 2 lattice twice as wide and 0.8 high.
    ownedComposition rig;
    addThreeBones(rig);
    rig.addTriPackage(packageFrom(latticeGrid("arm", 1, 1, 1.0f, 1.0f), "arm"));
    meshTriPackage* arm = rig.getTriPackages()[0];
    arm->setScale(1.5f, -1.0f);
    arm->setTranslate(glm::vec2(10.0f, 0.0f));
    rig.fillMissingBoneWeights();
    // Weights linear in the point position come back exactly wherever a new point lands
    // inside the old mesh.
    std::vector<float>& left = arm->getBoneWeights("left");
    std::vector<float>& right = arm->getBoneWeights("right");
    for (size_t i = 0; i < arm->getTriPts().size(); ++i) {
        const glm::vec2 p = arm->getTriPts()[i];
        left[i] = 0.5f + p.x;
        right[i] = 2.0f * p.y + 1.0f;
    }
    arm->getWeightMap()["gone"] = {1, 1, 1, 1};

    const meshGrid grid = latticeGrid("arm", 6, 2, 2.0f, 0.8f);
    EXPECT_FALSE(rig.triPackageMatchesGridEntity(grid, "arm"));
    rig.remeshChangedTriPackages(grid);

    ASSERT_EQ(arm->getTriPts().size(), 21u);
    EXPECT_EQ(arm->getTriIndices().size(), 72u);
    EXPECT_EQ(arm->getTriUvs().size(), 21u);
    EXPECT_FLOAT_EQ(arm->getScaleX(), 0.75f);
    EXPECT_FLOAT_EQ(arm->getScaleY(), -1.25f);
    EXPECT_EQ(arm->getTranslate(), glm::vec2(10.0f, 0.0f));
    ASSERT_EQ(arm->getFinalTriPts().size(), 21u);
    const auto [mn, mx] = arm->getBoundingBox();
    EXPECT_FLOAT_EQ(mx.x - mn.x, 1.5f);
    EXPECT_FLOAT_EQ(mx.y - mn.y, 1.0f);

    std::vector<std::string> names;
    for (const auto& entry : arm->getWeightMap()) {
        names.push_back(entry.first);
    }
    EXPECT_THAT(names, UnorderedElementsAre("root", "left", "right"));
    for (size_t i = 0; i < arm->getTriPts().size(); ++i) {
        const glm::vec2 p = arm->getTriPts()[i];
        glm::vec2 q = p;
        if (std::abs(p.x) > 0.5f) {
            // Outside the old square: its nearest corner, the first of two equally near.
            q = glm::vec2(p.x > 0.0f ? 0.5f : -0.5f, p.y > 0.0f ? 0.5f : -0.5f);
        }
        EXPECT_NEAR(arm->getBoneWeights("left")[i], 0.5f + q.x, 1e-5f) << i;
        EXPECT_NEAR(arm->getBoneWeights("right")[i], 2.0f * q.y + 1.0f, 1e-5f) << i;
        EXPECT_EQ(arm->getBoneWeights("root")[i], 0.0f);
    }
}

TEST(Remeshing, ACollinearRegionKeepsFiniteScalesAndWeights)
{
    ownedComposition rig;
    rig.setRootBone(new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f)));
    // Old and new meshes flat along y: there is no height to keep.
    rig.addTriPackage(packageFrom(regionGrid("line", {{0, 0}, {1, 0}, {2, 0}}, {{0, 1, 2}}), "line"));
    meshTriPackage* line = rig.getTriPackages()[0];
    line->setScale(2.0f, 3.0f);
    rig.fillMissingBoneWeights();
    line->getBoneWeights("root") = {1.0f, 2.0f, 3.0f};

    // The middle new point sits on an old corner, inside the flat triangle by the corner
    // tolerance, where barycentric coordinates do not exist: it takes that corner.
    rig.remeshTriPackage(regionGrid("line", {{0, 0}, {3, 0}, {6, 0}}, {{0, 1, 2}}), "line");
    EXPECT_FLOAT_EQ(line->getScaleX(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(line->getScaleY(), 3.0f);
    EXPECT_EQ(line->getBoneWeights("root"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    for (const glm::vec2& p : line->getFinalTriPts()) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

// Adds the one region of `other` to `grid`, with its own copies of the points and triangles.
void appendRegion(meshGrid& grid, const meshGrid& other)
{
    const size_t offset = grid.getGridPts().size();
    grid.getGridPts().insert(grid.getGridPts().end(), other.getGridPts().begin(), other.getGridPts().end());
    meshGridEntity region(other.getGridEntities()[0].getName());
    for (const auto& [key, tri] : other.getGridEntities()[0].getTable()) {
        meshGridTri moved(tri.getIndex(0) + int(offset), tri.getIndex(1) + int(offset),
                          tri.getIndex(2) + int(offset));
        grid.getGridTris().push_back(moved);
        region.addTri(int(grid.getGridTris().size()) - 1, moved);
    }
    grid.getGridEntities().push_back(region);
}

TEST(Remeshing, MatchesGridRegionsToPackagesByTheirTextureAreas)
{
    // Three regions: "big" (4 triangles) and "small" (2) over the same texture area, "far"
    // alone in a corner. Packages: "body" on that area, "hand" between it and "far".
    meshGrid grid = latticeGrid("big", 2, 1, 1.0f, 0.5f);
    appendRegion(grid, latticeGrid("small", 1, 1, 1.0f, 0.5f));
    const size_t farStart = grid.getGridPts().size();
    grid.getGridPts().insert(grid.getGridPts().end(), {{0.9f, 0.9f}, {1.0f, 0.9f}, {1.0f, 1.0f}});
    meshGridEntity farRegion("far");
    const meshGridTri farTri{int(farStart), int(farStart) + 1, int(farStart) + 2};
    grid.getGridTris().push_back(farTri);
    farRegion.addTri(int(grid.getGridTris().size()) - 1, farTri);
    grid.getGridEntities().push_back(farRegion);

    ownedComposition rig;
    rig.addTriPackage(packageFrom(grid, "big"));
    rig.getTriPackages()[0]->setName("body");
    auto* hand = new meshTriPackage("hand", {{0.6f, 0.6f}, {0.8f, 0.6f}, {0.6f, 0.8f}}, {0, 1, 2},
                                    glm::vec2(1.0f), true);
    rig.addTriPackage(hand);

    const auto matches = rig.matchGridEntities(grid);
    EXPECT_THAT(matches.at("big"), ElementsAre("body"));
    // "small" lost "body" to "big", which has more triangles.
    EXPECT_TRUE(matches.at("small").empty());
    // Any distance under 1000 gives the nearest package ("hand", 0.35 away; "body" 0.83).
    EXPECT_THAT(matches.at("far"), ElementsAre("hand"));
}

// Of two regions of as many triangles over one package, the first in the grid keeps it, whatever
// order their names hash in.
TEST(Remeshing, ATieForAPackageGoesToTheFirstRegionOfTheGrid)
{
    for (const auto& [first, second] : {std::pair{"a", "b"}, std::pair{"b", "a"}, std::pair{"zeta", "alpha"}}) {
        meshGrid grid = latticeGrid(first, 1, 1, 1.0f, 0.5f);
        appendRegion(grid, latticeGrid(second, 1, 1, 1.0f, 0.5f));
        ownedComposition rig;
        rig.addTriPackage(packageFrom(grid, first));
        rig.getTriPackages()[0]->setName("body");

        const auto matches = rig.matchGridEntities(grid);
        EXPECT_THAT(matches.at(first), ElementsAre("body")) << first;
        EXPECT_TRUE(matches.at(second).empty()) << second;
    }
}

} // namespace
