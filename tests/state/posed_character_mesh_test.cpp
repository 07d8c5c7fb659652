/*
 * Tests the posed character mesh from binding a rig to writing it out as OBJ text. A two-quad
 * character is bound, optionally animated and baked, then posed at a render time. After that the
 * tests read the mesh's flat arrays: three floats a point, two a texture coordinate, four a
 * colour. The body owns points 0 to 3 and the arm points 4 to 7, which is where the literal
 * indices come from. Setting a render time does not move the points by itself; the tests call
 * updatePose before reading them.
 */
#include "state/posed_character_mesh.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "model/skin_swap_collection.h"
#include "particles/particles_solver.h"
#include "state/posed_character_fixture.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

using posedtest::carried;
using posedtest::pointsOf;
using posedtest::twoRegionCharacter;
using testing::ElementsAre;

namespace {

// The two-region character bound to a mesh; animated and baked on request.
class PosedCharacter : public testing::Test {
protected:
    void SetUp() override { character.bind(mesh); }
    // The motors must be in place before the bake, since the bake evaluates them. Playback is
    // turned on last, so poses then come from the finished caches.
    void bakeClip()
    {
        character.animate(mesh);
        character.bake(mesh);
        mesh.setCachePlayback(true);
    }
    meshRenderRegion& region(const char* name) { return *mesh.findRegionByName(name); }

    // Declared before the mesh and so destroyed after it, because the mesh is bound to managers
    // and regions that live in the character.
    twoRegionCharacter character;
    posedCharacterMesh mesh;
};

} // namespace

TEST_F(PosedCharacter, BindingTakesTheRigsArraysAndPosesAtRestLive)
{
    ASSERT_EQ(mesh.getRenderCompositions().size(), 1u);
    // Two quads of four corners give 8 points, and two triangles each give 12 indices. The arm's
    // indices are shifted by 4, past the body's points.
    EXPECT_EQ(mesh.getPointCount(), 8);
    EXPECT_EQ(mesh.getIndexCount(), 12);
    EXPECT_THAT(std::vector<uint32_t>(mesh.getIndices(), mesh.getIndices() + 12),
                ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7));
    // Upright texture rectangle, stored with v flipped.
    EXPECT_FLOAT_EQ(mesh.getUVs()[1], 1.0f - 0.02f);
    EXPECT_FALSE(mesh.isUnweighted());

    // Cache playback is off and no motors are attached, so posing live must give back the rest
    // points.
    mesh.updatePose();
    for (int p = 0; p < 8; ++p) {
        EXPECT_NEAR(mesh.getPosedPoints()[3 * p], mesh.getPoints()[3 * p], 1e-4f) << p;
        EXPECT_NEAR(mesh.getPosedPoints()[3 * p + 1], mesh.getPoints()[3 * p + 1], 1e-4f) << p;
    }
    EXPECT_THAT(std::vector<float>(mesh.getColors(), mesh.getColors() + 32), testing::Each(1.0f));
}

TEST_F(PosedCharacter, CachePlaybackPosesTheBakedFrameAndWaitsForAWholeBake)
{
    character.animate(mesh);
    mesh.setCachePlayback(true);
    // Sizes the cache for the clip without storing a frame, which is the state of a bake that has
    // only begun.
    mesh.getBoneCacheManager()->initFrameRange(0, twoRegionCharacter::kLastFrame);
    mesh.setRenderTime(6.0f);
    const std::vector<float> before = pointsOf(mesh);
    mesh.updatePose();
    EXPECT_EQ(pointsOf(mesh), before) << "an unfinished bake leaves the last pose";

    character.bake(mesh);
    // 7.5 falls between two baked frames, so interpolation is covered along with exact frames.
    for (const float t : {0.0f, 6.0f, 7.5f, 10.0f}) {
        SCOPED_TRACE(t);
        mesh.setRenderTime(t);
        mesh.updatePose();
        // Arm point 5 is the rest corner (22, -4).
        const glm::vec2 expected = carried(*character.arm, *mesh.getBoneCacheManager(), t, {22, -4});
        EXPECT_NEAR(mesh.getPosedPoints()[15], expected.x, 1e-3f);
        EXPECT_NEAR(mesh.getPosedPoints()[16], expected.y, 1e-3f);
        EXPECT_NEAR(mesh.getPosedPoints()[0], -14.0f, 1e-4f) << "the body's bone stays";
    }
    // At frame 10 the arm points straight up and is half transparent.
    EXPECT_NEAR(mesh.getPosedPoints()[15], 8.0f, 1e-3f);
    // The rest corner (22, -4) lies (18, -4) from the pivot (4, 0). A quarter turn makes that (4,
    // 18), which lands at (8, 18).
    EXPECT_NEAR(mesh.getPosedPoints()[16], 18.0f, 1e-3f);
    // Point 5 has its alpha at index 23 and its red at index 20. Both are 0.5 because the colour
    // is multiplied by the opacity.
    EXPECT_NEAR(mesh.getColors()[4 * 5 + 3], 0.5f, 1e-4f);
    EXPECT_NEAR(mesh.getColors()[4 * 5], 0.5f, 1e-4f);
}

TEST_F(PosedCharacter, OnionSkinsFollowTheirOffsetsAndFadeWithDistance)
{
    bakeClip();
    // Two skins before, one after, 3 frames apart: the earlier ones come first in the offsets,
    // nearest first.
    mesh.setGhostFrames(2, 1, 3);
    EXPECT_THAT(mesh.getGhostOffsets(), ElementsAre(-3.0f, -6.0f, 3.0f));

    // Near the start the skin 6 frames back falls before the cache: the later skin takes
    // the second arrays.
    mesh.setRenderTime(4.0f);
    mesh.updatePose();
    // At time 4 the skins want frames 1, -2 and 7. Frame -2 is dropped, so frame 7 moves up to
    // slot 1 and slot 2 stays zero. The run starts at frame 1, so its entries 0 and 6 are frames 1
    // and 7.
    const std::vector<std::vector<float>> frames = mesh.getGhostFramePoints(1, 7);
    EXPECT_EQ(mesh.getGhostPoints(0), frames[0]);
    EXPECT_EQ(mesh.getGhostPoints(1), frames[6]);
    EXPECT_THAT(mesh.getGhostPoints(2), testing::Each(0.0f));

    struct Case {
        int frames;
        float factor;
    };
    // The skin keeps half its colour one frame away and a third at two. At 3 and at 7 frames it is
    // 0.1, so the fade stops there and does not reach zero.
    for (const Case c : {Case{1, 0.5f}, Case{2, 1.0f / 3.0f}, Case{3, 0.1f}, Case{7, 0.1f}}) {
        SCOPED_TRACE(c.frames);
        mesh.setGhostFrames(0, 1, c.frames);
        mesh.setRenderTime(0.0f);
        // White with refreshing off keeps the clip's own opacity out of the result, leaving only
        // the distance factor.
        mesh.setAllColors(1.0f, 1.0f, 1.0f, 1.0f);
        mesh.setRefreshColors(false);
        mesh.updatePose();
        EXPECT_THAT(mesh.getGhostColors(0), testing::Each(testing::FloatEq(c.factor)));
    }
}

TEST_F(PosedCharacter, ColoursArePremultipliedClampedAndScaledPerRegion)
{
    struct Case {
        float opacity, red, green, blue;
        glm::vec4 scale;
        glm::vec4 expected;
    };
    const glm::vec4 none(1.0f);
    // Opacity and colour are percentages, limited to 0 to 100 before use: 150 counts as 100 and
    // -20 as 0. In the third case red is 0.5 x 0.5 = 0.25. The region scale then multiplies all
    // four channels, alpha included.
    const Case cases[] = {
        {150, -20, 100, 100, none, {0, 1, 1, 1}},
        {50, 100, 100, 100, none, {0.5f, 0.5f, 0.5f, 0.5f}},
        {50, 50, 0, 100, none, {0.25f, 0, 0.5f, 0.5f}},
        {100, 100, 100, 100, {0.1f, 0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.1f}},
        {100, 100, 100, 100, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        meshRenderRegion& arm = region("arm");
        arm.setOpacity(c.opacity);
        arm.setRed(c.red);
        arm.setGreen(c.green);
        arm.setBlue(c.blue);
        mesh.setRegionColor(&arm, c.scale.r, c.scale.g, c.scale.b, c.scale.a);
        mesh.computeColors();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(mesh.getColors()[4 * 4 + k], c.expected[k], 1e-6f) << c.opacity << " " << c.red << " " << k;
        EXPECT_FLOAT_EQ(mesh.getColors()[3], 1.0f) << "the body keeps its colour";
    }
}

TEST_F(PosedCharacter, RegionDrawingIsNeededForParticlesOrABakedSecondTexture)
{
    mesh.refreshLayerState();
    EXPECT_FALSE(mesh.getDrawsPerRegion());

    // One solver in the list is enough, even though it has been given nothing to simulate.
    mesh.setParticleObjects({std::make_shared<ParticleEngine::ParticlesSolver>()});
    mesh.refreshLayerState();
    EXPECT_TRUE(mesh.getDrawsPerRegion());
    mesh.setParticleObjects({});

    // A baked frame that draws the arm from the second texture counts only while a region's
    // warp is on.
    meshRenderRegion& arm = region("arm");
    // Must be set before the frame is stored, because storing records the regions as they are at
    // that moment.
    arm.setUvLevel(1);
    mesh.getUVWarpCacheManager()->initFrameRange(0, 2);
    meshRenderBoneComposition& composition = *mesh.getRenderCompositions().front();
    mesh.getUVWarpCacheManager()->storeFrame(1, composition.getRegionsMap());
    mesh.refreshLayerState();
    EXPECT_FALSE(mesh.getDrawsPerRegion());
    // The flag is switched on after the frame was stored, so the answer has to follow the region's
    // present setting.
    arm.setUseUvWarp(true);
    mesh.refreshLayerState();
    EXPECT_TRUE(mesh.getDrawsPerRegion());
}

TEST_F(PosedCharacter, VisibleIndicesFollowTheLayerOrderAndTheSkinSwap)
{
    const std::vector<uint32_t> body{0, 1, 2, 0, 2, 3}, arm{4, 5, 6, 4, 6, 7};
    const auto join = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    meshLayerMotorManager layers;
    meshRenderBoneComposition& composition = *mesh.getRenderCompositions().front();
    layers.addMotor(0, composition);
    SkinSwapCollection swaps;
    // The swap is created first and its item list filled in afterwards; the names in that list are
    // region names.
    swaps.addSkinSwap("arms", nullptr);
    swaps.getSkinSwap("arms")->swapItems = {"arm"};

    struct Case {
        const char* what;
        std::vector<int> order; // empty: no layer manager
        const char* swap;       // null: swapping off
        std::vector<uint32_t> expected;
    };
    // Regions earlier in the order are drawn first and so lie underneath. One left out is not
    // drawn, an unknown id is passed over, and a repeated id counts only the first time. An active
    // swap filters whatever the order leaves.
    const Case cases[] = {
        {"no order, no swap", {}, nullptr, join(body, arm)},
        {"arm under body", {2, 1}, nullptr, join(arm, body)},
        {"order omits the body", {2}, nullptr, arm},
        {"unknown id skipped", {9, 1}, nullptr, body},
        {"region named twice", {2, 1, 2, 1, 1}, nullptr, join(arm, body)},
        {"swap lists the arm", {}, "arms", arm},
        {"swap within the order", {2, 1}, "arms", arm},
        {"unknown swap draws all", {}, "missing", join(body, arm)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layers.findMotorByTime(0)->setOrder(c.order);
        mesh.setLayerMotorManager(c.order.empty() ? nullptr : &layers);
        swaps.enabled = c.swap != nullptr;
        swaps.activeSwapName = c.swap ? c.swap : "Default";
        mesh.setSkinSwapCollection(&swaps);
        const std::vector<uint32_t>& visible = mesh.buildVisibleIndices();
        // The list keeps the full 12 entries even when fewer are drawn. Only the first
        // getVisibleIndexCount() entries are meaningful, so callers must not draw by the vector's
        // size.
        ASSERT_EQ(visible.size(), 12u) << "the list never grows";
        ASSERT_EQ(mesh.getVisibleIndexCount(), int(c.expected.size()));
        EXPECT_EQ(std::vector<uint32_t>(visible.begin(), visible.begin() + mesh.getVisibleIndexCount()), c.expected);
    }
}

TEST_F(PosedCharacter, PicksFindTheTopmostRegionAndTheTriangleWeights)
{
    mesh.updatePose();
    struct Case {
        glm::vec2 point;
        const char* region; // null: nothing
        int triangle;
    };
    // Triangles are numbered across the regions: 0 and 1 are the body's, 2 and 3 the arm's, with
    // the one below the diagonal first. At x = 21 the arm's diagonal is at about y = 3.64, so a
    // point at 3.5 falls in triangle 2.
    const Case cases[] = {
        {{3, 0}, "arm", 3},      // the regions overlap: the later one answers
        {{-10, -8}, "body", 0},  // below the body's diagonal
        {{-10, 8}, "body", 1},   // above it
        {{-14, -10}, "body", 0}, // a corner counts as inside the first triangle holding it
        {{21, 3.5f}, "arm", 2},
        {{30, 0}, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        meshRenderRegion* picked = mesh.pickRegion(c.point);
        EXPECT_EQ(picked ? picked->getName() : "none", c.region ? c.region : "none");
        const triangleHit hit = mesh.pickTriangle(c.point);
        // Stops here on a wrong triangle, since the weights checked below would mean nothing.
        ASSERT_EQ(hit.triangle, c.triangle);
        if (hit.triangle < 0) {
            EXPECT_EQ(hit.w0 + hit.w1 + hit.w2, 0.0f);
            continue;
        }
        EXPECT_NEAR(hit.w0 + hit.w1 + hit.w2, 1.0f, 1e-5f);
        // Rebuilding the point from the weights checks that each weight belongs to the right
        // corner, which their sum alone would not show.
        const glm::vec2 back = mesh.pointFromTriangleHit(hit);
        EXPECT_NEAR(back.x, c.point.x, 1e-4f);
        EXPECT_NEAR(back.y, c.point.y, 1e-4f);
    }
    // (-4, -5) = 0.5 (-14, -10) + 0.25 (6, -10) + 0.25 (6, 10).
    const triangleHit hit = mesh.pickTriangle({-4, -5});
    EXPECT_NEAR(hit.w0, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.w1, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.w2, 0.25f, 1e-5f);
}

TEST_F(PosedCharacter, BoundsCentreAndFrameRunsOfTheMesh)
{
    bakeClip();
    mesh.setRenderTime(10.0f);
    mesh.updatePose();
    const auto [low, high] = mesh.getPointsBounds();
    EXPECT_NEAR(low.x, -14.0f, 1e-4f);
    EXPECT_NEAR(low.y, -10.0f, 1e-4f);
    // The upright arm spans x from 0 to 8, past the body's right edge at 6, so the arm sets the
    // maximum and the body the minimum.
    EXPECT_NEAR(high.x, 8.0f, 1e-3f);
    EXPECT_NEAR(high.y, 18.0f, 1e-3f);
    // This is the mean of the eight rest points, 28 / 8 = 3.5, not the middle of the bounding box,
    // which would be 4. The current pose at frame 10 has no influence.
    const glm::vec3 centre = mesh.getRestCenter();
    EXPECT_NEAR(centre.x, (-14 + 6 + 6 - 14 + 0 + 22 + 22 + 0) / 8.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);

    const std::vector<float> atTen = pointsOf(mesh);
    // Both ends are included, so 2 to 4 gives three frames and entry 1 is frame 3.
    const std::vector<std::vector<float>> frames = mesh.getGhostFramePoints(2, 4);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NEAR(frames[1][15], carried(*character.arm, *mesh.getBoneCacheManager(), 3, {22, -4}).x, 1e-3f);
    EXPECT_EQ(pointsOf(mesh), atTen) << "the posed points stay";
    // Posing again would expose a rig left at the last frame of the run, which unchanged points
    // alone could hide.
    mesh.updatePose();
    EXPECT_EQ(pointsOf(mesh), atTen) << "and the rig is back at the render time";
    EXPECT_TRUE(mesh.getGhostFramePoints(5, 4).empty());

    EXPECT_EQ(mesh.copyUVs(), std::vector<float>(mesh.getUVs(), mesh.getUVs() + 16));
}

// Before binding there are no points or regions, so queries must answer with zeros, null or a
// triangle of -1 instead of touching absent arrays. The OBJ text shrinks to its header line.
TEST(PosedCharacterEmpty, AnUnboundMeshAnswersWithNothing)
{
    posedCharacterMesh mesh;
    EXPECT_EQ(mesh.getRestCenter(), glm::vec3(0.0f));
    EXPECT_EQ(mesh.getPointsBounds(), std::make_pair(glm::vec2(0.0f), glm::vec2(0.0f)));
    const triangleHit hit = mesh.pickTriangle({0, 0});
    EXPECT_EQ(hit.triangle, -1);
    EXPECT_EQ(hit.w0 + hit.w1 + hit.w2, 0.0f);
    EXPECT_EQ(mesh.pickRegion({0, 0}), nullptr);
    EXPECT_TRUE(mesh.isUnweighted());
    EXPECT_TRUE(mesh.copyUVs().empty());
    mesh.setFastSkinning(true);
    mesh.updatePose();
    EXPECT_EQ(mesh.makeOBJText(), "# Tarvick Mesh\n");
}

TEST_F(PosedCharacter, WeightsAtOrBelowTheThresholdLeaveTheRigUnweighted)
{
    // The threshold itself still counts as no weight: 0.0001 leaves the rig unweighted and 0.00011
    // does not.
    for (const auto& [weight, unweighted] : std::vector<std::pair<float, bool>>{
             {0.0f, true}, {0.0001f, true}, {0.00011f, false}, {0.5f, false}}) {
        for (meshRenderRegion* r : mesh.getRenderCompositions().front()->getRegions())
            for (auto& [bone, weights] : r->getWeights())
                std::fill(weights.begin(), weights.end(), 0.0f);
        // One corner of one region is enough to make the whole mesh weighted. The loops above
        // clear all weights first, so no earlier case can decide the result.
        region("arm").getWeights()["arm"][2] = weight;
        EXPECT_EQ(mesh.isUnweighted(), unweighted) << weight;
    }
}

TEST_F(PosedCharacter, ObjOutputListsPointsUvsAndOneBasedFaces)
{
    mesh.updatePose();
    const std::string expected = tvk::test::fileBytes(tvk::test::dataPath("posed_mesh/two_regions.obj").string());
    // An empty reference would make the comparisons worthless, so the test ends here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(mesh.makeOBJText(), expected);

    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tvk_posed_obj_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "mesh.obj").string();
    ASSERT_TRUE(mesh.saveOBJ(file));
    EXPECT_EQ(tvk::test::fileBytes(file), expected);
    // Saving does not create missing directories; it reports failure through its result.
    EXPECT_FALSE(mesh.saveOBJ((dir / "missing" / "mesh.obj").string()));
    std::filesystem::remove_all(dir);
}

TEST(PosedCharacterObj, PointsWithoutTrianglesWriteNoFaces)
{
    // Declared first so that it outlives the render manager and the mesh, which are built on a
    // pointer to it.
    rigtest::ownedComposition rig;
    rig.setRootBone(new meshBone("root", posedtest::pt(0, 0), posedtest::pt(1, 0), glm::mat4(1.0f)));
    // Two points with an empty triangle list. The value 1e7 is there to pin down how large numbers
    // are written.
    auto* package = new meshTriPackage("dots", {{1.5f, -2}, {0.25f, 1e7f}}, {}, glm::vec2(1.0f), false);
    package->getTriUvs() = {{0, 0.5f}, {1, 0.125f}};
    package->getWeightMap()["root"] = {1.0f, 1.0f};
    rig.addTriPackage(package);
    meshBoneRenderManager renderManager;
    renderManager.addRender(&rig);
    posedCharacterMesh mesh;
    mesh.initFromRenderManager(&renderManager, false, 0);
    mesh.updatePose();
    // Numbers are written in short form, so 1e7 becomes 1e+07 and whole values carry no decimals.
    // Points and texture coordinates still appear, but no face lines follow.
    EXPECT_EQ(mesh.makeOBJText(), "# Tarvick Mesh\nv 1.5 -2 0\nv 0.25 1e+07 0\nvt 0 0.5\nvt 1 0.125\n");
}
