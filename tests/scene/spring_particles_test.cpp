#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/spring_particles.h"
#include "support/report_capture.h"

using glm::vec2;
using glm::vec3;
using SpringParticles::physicsMotionSolver;

namespace {

void expectNear(vec2 got, vec2 want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

vec2 xy(const vec3& p)
{
    return vec2(p.x, p.y);
}

bool allFinite(const std::vector<SpringParticles::simParticle>& particles)
{
    for (const auto& p : particles)
        if (!std::isfinite(p.pos.x) || !std::isfinite(p.pos.y) || !std::isfinite(p.prevPos.x)) return false;
    return true;
}

// Three bones along x with small gaps between them, shifted by offset.
std::vector<vec2> threeBones(vec2 offset)
{
    std::vector<vec2> pts = {{0, 0}, {10, 0}, {10.5f, 0.5f}, {20, 0}, {20, 0}, {30, 1}};
    for (vec2& p : pts)
        p += offset;
    return pts;
}

std::string errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing raised";
}

} // namespace

TEST(SpringBoneMap, JointsFramesAndRoundTrip)
{
    const std::vector<vec2> pts = threeBones(vec2(0));
    const SpringParticles::boneMapData data = SpringParticles::computeBoneMapData(pts);
    ASSERT_EQ(data.boneCount, 3);
    ASSERT_EQ(data.joints.size(), 4u);
    expectNear(data.joints[0], vec2(0, 0));
    // The midpoint of one bone's end and the next one's start.
    expectNear(data.joints[1], vec2(10.25f, 0.25f));
    expectNear(data.joints[3], vec2(30, 1));
    // The first bone lies along its joint segment from (0, 0): start at 0, end 10 along it.
    EXPECT_NEAR(data.boneFrames[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(data.boneFrames[0][1], 0.0f, 1e-5f);
    EXPECT_GT(data.boneFrames[0][2], 9.9f);

    const std::vector<vec2> back = SpringParticles::computeBonePoints(data);
    ASSERT_EQ(back.size(), pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k)
        expectNear(back[k], pts[k]);

    // Turning and moving the joints carries the bones along rigidly.
    SpringParticles::boneMapData turned = data;
    for (vec2& j : turned.joints)
        j = vec2(-j.y, j.x) + vec2(5, 5);
    const std::vector<vec2> moved = SpringParticles::computeBonePoints(turned);
    for (std::size_t k = 0; k < pts.size(); ++k)
        expectNear(moved[k], vec2(-pts[k].y, pts[k].x) + vec2(5, 5));
}

TEST(SpringBoneMap, BadAndDegenerateInput)
{
    EXPECT_EQ(errorText([] { SpringParticles::computeBoneMapData({{0, 0}, {1, 0}, {2, 0}}); }),
              "SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0");
    const SpringParticles::boneMapData empty = SpringParticles::computeBoneMapData({});
    EXPECT_EQ(empty.boneCount, 0);
    EXPECT_TRUE(empty.joints.empty());
    EXPECT_TRUE(SpringParticles::computeBonePoints(empty).empty());

    // A zero-length bone between two joined bones puts two joints on one point; its frame is
    // read along x and the round trip still holds.
    const std::vector<vec2> pts = {{0, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 7}};
    const SpringParticles::boneMapData data = SpringParticles::computeBoneMapData(pts);
    expectNear(data.joints[1], data.joints[2]);
    const std::vector<vec2> back = SpringParticles::computeBonePoints(data);
    for (std::size_t k = 0; k < pts.size(); ++k)
        expectNear(back[k], pts[k]);
}

TEST(SpringMotionSolver, RestStateErrors)
{
    physicsMotionSolver solver;
    solver.initParticles({{0, 0}, {10, 0}, {20, 0}});
    solver.setRestPoints({{0, 0}, {10, 0}, {20, 0}});
    ASSERT_EQ(solver.getRestLengths().size(), 3u);
    EXPECT_FLOAT_EQ(solver.getRestLengths()[2], 10.0f);

    tvk::test::captureReports();
    solver.setRestPoints({{1, 1}});
    EXPECT_EQ(tvk::test::takeReports(),
              "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() < 2\n");
    EXPECT_FLOAT_EQ(solver.getRestLengths()[2], 10.0f) << "the previous rest state stays";

    // One rest point no longer matches three particles: solving reports it and moves nothing.
    tvk::test::captureReports();
    solver.solve(1.0f / 24.0f);
    EXPECT_NE(tvk::test::takeReports().find("physicsMotionSolver::solve() - ERROR!"), std::string::npos);
    expectNear(xy(solver.getParticles()[2].pos), vec2(20, 0));

    tvk::test::captureReports();
    EXPECT_EQ(errorText([&] { solver.setRestPoints({{0, 0}, {1, 0}}); }),
              "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() != sim_pts.size()");
    EXPECT_EQ(tvk::test::takeReports(),
              "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() != sim_pts.size()\n");

    EXPECT_THROW(solver.setFixed(3, true), std::out_of_range);
}

// The forward motor's road: every frame the animated bones give the rest joints, the simulated
// joints place the bones, and the chain steps at 1/24 s.
TEST(SpringMotionSolver, ChainFollowsAnAnimatedRootWithLag)
{
    physicsMotionSolver solver;
    SpringParticles::boneMapData data = SpringParticles::computeBoneMapData(threeBones(vec2(0)));
    solver.initParticles(data.joints);
    solver.setShapeStiffness(100.0f);
    solver.setSpringStiffness(100.0f);
    solver.setVelocityRetention(0.9f);

    auto frame = [&](vec2 rootOffset) {
        data = SpringParticles::computeBoneMapData(threeBones(rootOffset));
        const std::vector<vec2> animatedJoints = data.joints;
        solver.setRestPoints(animatedJoints);
        for (std::size_t k = 0; k < data.joints.size(); ++k)
            data.joints[k] = xy(solver.getParticles()[k].pos);
        const std::vector<vec2> bones = SpringParticles::computeBonePoints(data);
        solver.solve(1.0f / 24.0f);
        return std::make_pair(animatedJoints, bones);
    };

    float largestLag = 0.0f;
    for (int f = 1; f <= 24; ++f) {
        const auto [animated, bones] = frame(vec2(3.0f * float(f), 0));
        // The first joint sits on the root.
        expectNear(xy(solver.getParticles()[0].pos), animated[0]);
        largestLag = std::max(largestLag, animated[3].x - solver.getParticles()[3].pos.x);
        ASSERT_EQ(bones.size(), 6u);
    }
    EXPECT_GT(largestLag, 1.0f) << "the tip trails the moving root";

    std::pair<std::vector<vec2>, std::vector<vec2>> last;
    for (int f = 0; f < 200; ++f)
        last = frame(vec2(72, 0));
    ASSERT_TRUE(allFinite(solver.getParticles()));
    for (std::size_t k = 0; k < 4; ++k)
        expectNear(xy(solver.getParticles()[k].pos), last.first[k], 0.05f);
    // Once settled the bones come back where the animation puts them.
    const std::vector<vec2> animatedBones = threeBones(vec2(72, 0));
    for (std::size_t k = 0; k < animatedBones.size(); ++k)
        expectNear(last.second[k], animatedBones[k], 0.1f);
}

TEST(SpringMotionSolver, OneBoneFixedJointsAndCoincidentParticles)
{
    // One bone: two joints, the free one pulled by one spring and its animated position.
    physicsMotionSolver one;
    one.initParticles({{0, 0}, {10, 0}});
    one.setRestPoints({{0, 0}, {10, 5}});
    one.solve(1.0f / 24.0f);
    const vec2 free = xy(one.getParticles()[1].pos);
    EXPECT_GT(free.y, 0.0f);
    EXPECT_LT(free.y, 5.0f);

    // A fixed joint other than the first ends the step on its shape target: the rest angle
    // to the two joints before it.
    physicsMotionSolver fixedTip;
    fixedTip.initParticles({{0, 0}, {10, 0}, {20, 0}});
    fixedTip.setFixed(2, true);
    fixedTip.setRestPoints({{0, 0}, {10, 0}, {10, 10}});
    fixedTip.solve(1.0f / 24.0f);
    const vec2 j0 = xy(fixedTip.getParticles()[0].pos);
    const vec2 j1 = xy(fixedTip.getParticles()[1].pos);
    const vec2 e = glm::normalize(j1 - j0);
    expectNear(xy(fixedTip.getParticles()[2].pos), j0 + e * 10.0f + vec2(-e.y, e.x) * 10.0f);

    // Coincident neighbours give the spring no direction; the shape force still moves the joint.
    physicsMotionSolver coincident;
    coincident.initParticles({{0, 0}, {0, 0}, {0, 0}});
    coincident.setRestPoints({{0, 0}, {10, 0}, {20, 0}});
    coincident.solve(1.0f / 24.0f);
    ASSERT_TRUE(allFinite(coincident.getParticles()));
    EXPECT_GT(coincident.getParticles()[1].pos.x, 0.0f);
    EXPECT_GT(coincident.getParticles()[2].pos.x, 0.0f);
}

TEST(SpringMotionSolver, VelocityRetention)
{
    for (const float retention : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(retention);
        physicsMotionSolver solver;
        solver.initParticles({{0, 0}, {10, 0}});
        solver.setRestPoints({{0, 0}, {10, 4}});
        solver.solve(1.0f / 24.0f);
        const vec2 moved = xy(solver.getParticles()[1].pos - solver.getParticles()[1].prevPos);
        ASSERT_GT(glm::length(moved), 0.0f);

        // With no forces each of the step's two passes carries the last displacement times the
        // retention.
        solver.setShapeStiffness(0.0f);
        solver.setSpringStiffness(0.0f);
        solver.setVelocityRetention(retention);
        solver.solve(1.0f / 24.0f);
        expectNear(xy(solver.getParticles()[1].pos - solver.getParticles()[1].prevPos), moved * retention * retention,
                   1e-5f);
    }
}
