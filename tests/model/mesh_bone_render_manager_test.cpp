/*
 * Tests how a render manager turns rigs into posed rigs whose regions refer to point, texture
 * coordinate and index buffers shared by the whole build. Each test fills one or more rigs,
 * registers them with addRender, calls buildRenderCompositions and then inspects the regions and
 * the manager's buffers. The posed rigs use the bones of the source rigs rather than copies, so
 * moving a source bone poses the built region. Points are different: they are computed during a
 * build, and a later change to a package shows only in the next build.
 */
#include "model/mesh_bone_render_manager.h"

#include <cmath>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_rig_fixture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "rig_fixture.h"

using rigtest::ownedComposition;
using rigtest::pt;
using testing::ElementsAre;

namespace {

// The posed rigs of a build, deleted with it (their regions, not the shared bones).
struct posedRigs {
    std::vector<meshRenderBoneComposition*> rigs;
    // Each build in these tests fills an instance of its own, so a posed rig is deleted once.
    // Instances are declared after the source rigs and therefore destroyed before them.
    ~posedRigs()
    {
        for (meshRenderBoneComposition* rig : rigs) {
            delete rig;
        }
    }
};

// n points on a zigzag, uv = (k / n, 0.25), triangles (k, k + 1, k + 2).
meshTriPackage* zigzag(const std::string& name, int n)
{
    std::vector<glm::vec2> pts;
    for (int k = 0; k < n; ++k) {
        pts.emplace_back(float(k), float(k % 2));
    }
    std::vector<int> indices;
    for (int k = 0; k + 2 < n; ++k) {
        indices.insert(indices.end(), {k, k + 1, k + 2});
    }
    auto* package = new meshTriPackage(name, pts, indices, glm::vec2(1.0f), false);
    // The coordinates set here replace those of the constructor. With v at 0.25 a flip gives 0.75
    // and can be told from a plain copy, which 0.5 would not allow.
    for (int k = 0; k < n; ++k) {
        package->getTriUvs()[k] = glm::vec2(float(k) / float(n), 0.25f);
    }
    return package;
}

// Copies the region's own stretch of the index buffer. The values count points from the start of
// the shared buffer, not from the region's first point.
std::vector<uint32_t> regionIndices(const meshRenderRegion& region)
{
    return std::vector<uint32_t>(region.getIndices(), region.getIndices() + region.getNumIndices());
}

TEST(PosedRigBuilder, LaysRigsOutInSharedBuffers)
{
    ownedComposition first;
    first.setRootBone(new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f)));
    first.addTriPackage(zigzag("body", 4));
    first.addTriPackage(zigzag("arm", 6));
    // Never placed: its placed points are computed by the build.
    first.getTriPackages()[1]->setScale(-2.0f, 1.0f);
    // The scale applies before the shift: point 1 of the arm, (1, 1), becomes (-2, 1) and then
    // (-2, 6).
    first.getTriPackages()[1]->setTranslate(glm::vec2(0.0f, 5.0f));
    ownedComposition second;
    second.setRootBone(new meshBone("hip", pt(0, 0), pt(0, 1), glm::mat4(1.0f)));
    second.addTriPackage(zigzag("leg", 6));
    second.getTriPackages()[0]->setScale(-1.0f, -1.0f);

    meshBoneRenderManager manager;
    manager.addRender(&first);
    manager.addRender(&second);
    posedRigs out;
    manager.buildRenderCompositions(out.rigs, true);

    ASSERT_EQ(out.rigs.size(), 2u);
    // Points add up as 4 + 6 + 6. A strip of n points has n - 2 triangles, so the indices are 6,
    // 12 and 12.
    EXPECT_EQ(manager.getNumPts(), 16);
    EXPECT_EQ(manager.getNumIndices(), 6 + 12 + 12);
    // The same pointer is expected, since the posed rig refers to the source rig's bones.
    EXPECT_EQ(out.rigs[0]->getRootBone(), first.getRootBone());
    EXPECT_EQ(out.rigs[1]->getRootBone(), second.getRootBone());

    const std::vector<meshRenderRegion*>& regions = out.rigs[0]->getRegions();
    ASSERT_EQ(regions.size(), 2u);
    meshRenderRegion* arm = regions[1];
    meshRenderRegion* leg = out.rigs[1]->getRegions()[0];
    EXPECT_EQ(out.rigs[0]->getRegionsMap().at("arm"), arm);
    EXPECT_EQ(arm->getTagId(), first.getTriPackages()[1]->getTagId());
    // No weights were set on the arm, and its main bone is then the root of its rig.
    EXPECT_EQ(arm->getMainBone(), first.getRootBone());
    EXPECT_EQ(leg->getMainBoneName(), "hip");

    // The second rig's region follows the first rig's ten points.
    EXPECT_EQ(leg->getStartPtIndex(), 10);
    // The end index is inclusive: 10 + 6 - 1 = 15. The leg's indices start after the 6 of the body
    // and the 12 of the arm, at 18.
    EXPECT_EQ(leg->getEndPtIndex(), 15);
    EXPECT_EQ(leg->getStartIndex(), 18);
    // A scale of (-1, -1) is a turn, not a mirror: the triangles are kept.
    EXPECT_THAT(regionIndices(*leg), ElementsAre(10, 11, 12, 11, 12, 13, 12, 13, 14, 13, 14, 15));
    // The mirrored arm writes (a, c, b).
    EXPECT_THAT(regionIndices(*arm), ElementsAre(4, 6, 5, 5, 7, 6, 6, 8, 7, 7, 9, 8));

    // Placed points with z = 0, and v flipped.
    EXPECT_EQ(arm->getRestPtXY(1), glm::vec2(-2.0f, 6.0f));
    // The body takes points 0 to 3, so point 1 of the arm is number 5 in the shared buffers.
    // Points take three floats each and texture coordinates two.
    EXPECT_EQ(manager.getPoints()[3 * 5 + 2], 0.0f);
    EXPECT_EQ(manager.getUvs()[2 * 5], 1.0f / 6.0f);
    EXPECT_EQ(manager.getUvs()[2 * 5 + 1], 0.75f);

    // Without flipV the texture coordinates are copied.
    meshBoneRenderManager plain;
    plain.addRender(&second);
    posedRigs plainOut;
    plain.buildRenderCompositions(plainOut.rigs, false);
    EXPECT_EQ(plain.getUvs()[1], 0.25f);
}

TEST(PosedRigBuilder, CompletesAndNormalisesWeightsPerPoint)
{
    ownedComposition rig;
    auto* root = new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    // The tip is built from root's rest end matrix, so that matrix has to be computed first.
    root->computeRestParentTransforms();
    auto* tip = new meshBone("tip", pt(1, 0), pt(2, 0), root->getRestEndMat());
    root->addChild(tip);
    rig.setRootBone(root);
    rig.addTriPackage(zigzag("body", 4));
    meshTriPackage* body = rig.getTriPackages()[0];
    // "root" is a point short, "tip" has no vector, "gone" is no bone of the rig.
    body->getBoneWeights("root") = {1.0f, 0.0f, 0.5f};
    body->getBoneWeights("gone") = {9.0f, 9.0f, 9.0f, 9.0f};

    meshBoneRenderManager manager;
    manager.addRender(&rig);
    posedRigs out;
    manager.buildRenderCompositions(out.rigs, false);
    auto& weights = out.rigs[0]->getRegions()[0]->getWeights();
    // Only root and tip, the bones of the rig, are left; the weights of "gone" are dropped and do
    // not enter the sums.
    EXPECT_EQ(weights.size(), 2u);
    // The missing fourth weight is filled with 0. At the third point root is the only influence,
    // so its 0.5 is scaled up to 1.
    EXPECT_THAT(weights.at("root"), ElementsAre(1.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_THAT(weights.at("tip"), ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));

    // 1 and 3 become 0.25 and 0.75; all zeros stay zeros.
    body->getBoneWeights("tip") = {3.0f, 0.0f, 0.0f, 0.0f};
    meshBoneRenderManager again;
    again.addRender(&rig);
    posedRigs outAgain;
    again.buildRenderCompositions(outAgain.rigs, false);
    auto& normalised = outAgain.rigs[0]->getRegions()[0]->getWeights();
    EXPECT_THAT(normalised.at("root"), ElementsAre(0.25f, 0.0f, 1.0f, 0.0f));
    EXPECT_THAT(normalised.at("tip"), ElementsAre(0.75f, 0.0f, 0.0f, 0.0f));
}

TEST(PosedRigBuilder, RigsWithoutBonesOrRegionsGiveEmptyParts)
{
    ownedComposition noBones;
    noBones.addTriPackage(zigzag("body", 3));
    noBones.getTriPackages()[0]->getBoneWeights("old") = {1.0f, 1.0f, 1.0f};
    ownedComposition noRegions;
    noRegions.setRootBone(new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f)));

    meshBoneRenderManager manager;
    manager.addRender(&noBones);
    manager.addRender(&noRegions);
    posedRigs out;
    manager.buildRenderCompositions(out.rigs, false);
    // Each registered rig gives one posed rig, in the order of registration, even when it has
    // nothing to draw.
    ASSERT_EQ(out.rigs.size(), 2u);
    EXPECT_EQ(out.rigs[0]->getRootBone(), nullptr);
    ASSERT_EQ(out.rigs[0]->getRegions().size(), 1u);
    // The package does carry weights for "old", but without bones in the rig none of them reach
    // the region.
    EXPECT_TRUE(out.rigs[0]->getRegions()[0]->getWeights().empty());
    // The source rig does have a root, yet a rig without packages gives a posed rig without bones.
    EXPECT_EQ(out.rigs[1]->getRootBone(), nullptr);
    EXPECT_TRUE(out.rigs[1]->getRegions().empty());
    EXPECT_EQ(manager.getNumPts(), 3);
}

TEST(PosedRigBuilder, TheBuiltRigPosesThroughItsBones)
{
    // A two-bone arm along x; the region's left half follows the upper bone, its right half
    // the lower one, which is then bent up by a quarter turn about its start (2, 0).
    ownedComposition rig;
    auto* upper = new meshBone("upper", pt(0, 0), pt(2, 0), glm::mat4(1.0f));
    upper->computeRestParentTransforms();
    auto* lower = new meshBone("lower", pt(2, 0), pt(4, 0), upper->getRestEndMat());
    upper->addChild(lower);
    rig.setRootBone(upper);
    auto* arm = new meshTriPackage("arm", {{-1, -0.5f}, {1, -0.5f}, {1, 0.5f}, {-1, 0.5f}},
                                   {0, 1, 2, 0, 2, 3}, glm::vec2(1.0f), false);
    arm->setTranslate(glm::vec2(2.0f, 0.0f));
    arm->setScale(1.5f, 1.0f);
    rig.addTriPackage(arm);
    rig.fillMissingBoneWeights();
    // These replace the filled-in weights. Each point has a single influence, so after normalising
    // both the 2 and the 4 become 1.
    arm->getBoneWeights("upper") = {2.0f, 0.0f, 0.0f, 2.0f};
    arm->getBoneWeights("lower") = {0.0f, 4.0f, 4.0f, 0.0f};

    meshBoneRenderManager manager;
    manager.addRender(&rig);
    posedRigs out;
    manager.buildRenderCompositions(out.rigs, false);
    meshRenderBoneComposition* posed = out.rigs[0];
    meshRenderRegion* region = posed->getRegions()[0];

    // The pose starts from rest, then the bone's end is moved, and only then are the transforms
    // updated for skinning. The new end (2, 2) is 2 away from the start, as (4, 0) was, so the
    // bone turns without stretching.
    posed->resetToWorldRestPts();
    lower->setWorldEndPt(pt(2, 2));
    posed->updateAllTransforms(true);
    // Rest points (0.5, -0.5), (3.5, -0.5), (3.5, 0.5), (0.5, 0.5); the right two turn
    // about (2, 0).
    const std::vector<glm::vec2> expected = {{0.5f, -0.5f}, {2.5f, 1.5f}, {1.5f, 1.5f}, {0.5f, 0.5f}};
    // Each point follows one bone completely, so both ways of skinning must give the same result.
    // The buffer is made anew for each pass and filled with -1, a value no expected coordinate
    // has, so a point left unwritten shows up.
    for (bool useDq : {true, false}) {
        std::vector<float> skinned(3 * 4, -1.0f);
        region->setUseDq(useDq);
        region->poseFinalPts(skinned.data(), posed->getBonesMap());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(skinned[3 * i], expected[i].x, 1e-5f) << i << " dq " << useDq;
            EXPECT_NEAR(skinned[3 * i + 1], expected[i].y, 1e-5f) << i << " dq " << useDq;
        }
    }
}

TEST(PosedRigBuilder, EachBuildMakesBuffersThatLiveAsLongAsTheirHolders)
{
    ownedComposition rig;
    rig.addTriPackage(zigzag("body", 5));
    meshBoneRenderManager manager;
    manager.addRender(&rig);
    posedRigs firstOut;
    manager.buildRenderCompositions(firstOut.rigs, false);
    // This shared pointer keeps the first buffer alive through the second build. It also keeps its
    // address from being reused, so the inequality below proves that a new buffer was made.
    const std::shared_ptr<float[]> kept = manager.getPoints();

    // Moving the package after the first build must leave that build at (1, 1), while the second
    // one sees (1, 2).
    rig.getTriPackages()[0]->setTranslate(glm::vec2(0.0f, 1.0f));
    posedRigs secondOut;
    manager.buildRenderCompositions(secondOut.rigs, false);
    EXPECT_NE(manager.getPoints(), kept);
    // The first build's regions still read the buffer their holder kept.
    EXPECT_EQ(firstOut.rigs[0]->getRegions()[0]->getRestPtXY(1), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(secondOut.rigs[0]->getRegions()[0]->getRestPtXY(1), glm::vec2(1.0f, 2.0f));
}

} // namespace
