/*
 * Turns hand-written particle snapshots into vertex, uv, colour and index arrays and checks the
 * numbers, with no simulation step in between. Each test puts frames straight into a solver's
 * cache, then calls refreshRenderBuffers with true, which sizes one buffer per region for the
 * frames recorded so far, and with false, which fills those buffers from the frame named. The
 * sizing has to come first, as a fill stays inside the room it finds.
 */
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "particle_graph_fixture.h"

using namespace ParticleEngine;

namespace {

ParticleSnapshot drawnSnapshot(glm::vec3 at, float angle = 0.0f, std::vector<glm::vec2> trail = {})
{
    ParticleSnapshot s;
    s.position = at;
    s.angle = angle;
    s.size = {1.0f, 1.0f};
    s.color = {0.5f, 2.0f, 1.0f, 1.0f};
    s.alpha = 0.8f;
    s.uvRect = {0.25f, 0.5f, 0.75f, 1.0f};
    // Read before the next statement moves the points out; afterwards trail is a moved-from vector
    // and says nothing about the particle.
    s.hasTrail = !trail.empty();
    s.trail = std::move(trail);
    return s;
}

glm::vec3 vertexAt(const RenderBuffers& b, std::size_t i)
{
    return {b.positions[3 * i], b.positions[3 * i + 1], b.positions[3 * i + 2]};
}
glm::vec2 uvAt(const RenderBuffers& b, std::size_t i)
{
    return {b.uvs[2 * i], b.uvs[2 * i + 1]};
}
glm::vec4 colourAt(const RenderBuffers& b, std::size_t i)
{
    return {b.colors[4 * i], b.colors[4 * i + 1], b.colors[4 * i + 2], b.colors[4 * i + 3]};
}
// The index array keeps its full room whatever the frame holds, so the part that is drawn ends at
// indexCount.
std::vector<uint32_t> usedIndices(const RenderBuffers& b)
{
    return {b.indices.begin(), b.indices.begin() + b.indexCount};
}

void expectNear(glm::vec3 a, glm::vec3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

} // namespace

TEST(ParticleRenderBuffers, AParticleIsAQuadTurnedByItsAngleWithClampedColour)
{
    ParticlesSolver solver;
    ParticleCache& cache = solver.getParticleCache();
    struct Case {
        float angle;
        glm::vec3 corners[4];
    };
    const float quarter = std::numbers::pi_v<float> / 2;
    // Size counts from the centre to the edge: 10 - 1 = 9 and 10 + 1 = 11. A quarter turn takes
    // corner 0's offset (-1, -1) to (1, -1), hence {11, 19, 0}: positive angles turn
    // counter-clockwise.
    const Case cases[] = {
        {0.0f, {{9, 19, 0}, {9, 21, 0}, {11, 21, 0}, {11, 19, 0}}},
        {quarter, {{11, 19, 0}, {9, 19, 0}, {9, 21, 0}, {11, 21, 0}}},
    };
    for (const Case& c : cases) {
        cache.frames.clear();
        cache.frames[4][1] = {drawnSnapshot({10, 20, 0}, c.angle)};
        ASSERT_TRUE(cache.refreshRenderBuffers(true, 0));
        ASSERT_TRUE(cache.refreshRenderBuffers(false, 4));
        const RenderBuffers& b = cache.renderBuffers.at(1);
        EXPECT_TRUE(b.resized);
        EXPECT_EQ(b.indices.size(), 18u) << "room sized as for quads";
        EXPECT_EQ(usedIndices(b), (std::vector<uint32_t>{2, 1, 0, 2, 0, 3}));
        for (std::size_t i = 0; i < 4; ++i)
            expectNear(vertexAt(b, i), c.corners[i], "corner");
        EXPECT_EQ(uvAt(b, 0), glm::vec2(0.25f, 0.5f));
        EXPECT_EQ(uvAt(b, 1), glm::vec2(0.25f, 1.0f));
        EXPECT_EQ(uvAt(b, 2), glm::vec2(0.75f, 1.0f));
        EXPECT_EQ(uvAt(b, 3), glm::vec2(0.75f, 0.5f));
        // Green tells the order: 2.0 * 0.8 = 1.6 is cut to 1, while clamping before the product
        // would give 0.8.
        EXPECT_EQ(colourAt(b, 2), glm::vec4(0.4f, 1.0f, 0.8f, 0.8f)) << "times alpha, then at most 1";
    }
}

TEST(ParticleRenderBuffers, EachFrameFillsOnlyItsRegionsAndNeverPastTheSizedRoom)
{
    ParticlesSolver solver;
    ParticleCache& cache = solver.getParticleCache();
    cache.frames[0][1] = {drawnSnapshot({0, 0, 0}), drawnSnapshot({5, 0, 0})};
    cache.frames[0][2] = {drawnSnapshot({0, 5, 0})};
    cache.frames[1][1] = {drawnSnapshot({1, 1, 0})};
    ASSERT_TRUE(cache.refreshRenderBuffers(true, 0));
    EXPECT_EQ(cache.renderBuffers.at(1).positions.size(), 3u * 4 * 2) << "the largest frame of region 1";
    EXPECT_EQ(cache.renderBuffers.at(2).positions.size(), 3u * 4 * 1);

    ASSERT_TRUE(cache.refreshRenderBuffers(false, 0));
    EXPECT_EQ(cache.renderBuffers.at(1).indexCount, 12);
    EXPECT_EQ(cache.renderBuffers.at(2).indexCount, 6);
    ASSERT_TRUE(cache.refreshRenderBuffers(false, 1));
    EXPECT_EQ(cache.renderBuffers.at(1).indexCount, 6);
    // The region keeps its buffer and has its count set to 0; left at 6, frame 0's quad would
    // still be drawn.
    EXPECT_EQ(cache.renderBuffers.at(2).indexCount, 0) << "nothing of region 2 lives in frame 1";
    expectNear(vertexAt(cache.renderBuffers.at(1), 0), {0, 0, 0}, "frame 1's particle");

    EXPECT_FALSE(cache.refreshRenderBuffers(false, 7)) << "not recorded";
    EXPECT_EQ(cache.renderBuffers.at(1).indexCount, 6) << "the last filled frame stays";

    // Recorded after the sizing: more particles than room, a new region, then ribbons drawn into
    // room sized for quads. Nothing is written past the room (the address checker would say).
    cache.frames[2][1] = {drawnSnapshot({0, 0, 0}), drawnSnapshot({1, 0, 0}), drawnSnapshot({2, 0, 0})};
    cache.frames[2][3] = {drawnSnapshot({0, 0, 0})};
    ASSERT_TRUE(cache.refreshRenderBuffers(false, 2));
    EXPECT_EQ(cache.renderBuffers.at(1).indexCount, 12) << "the first two fit";
    EXPECT_EQ(cache.renderBuffers.count(3), 0u);
    // init has not run, so the flag is set by hand. Nine trail points need 2 * 9 = 18 vertices and
    // the room is 8: the ribbon is left out whole instead of being cut.
    solver.hasTrail = true;
    std::vector<glm::vec2> longTrail(9);
    for (std::size_t i = 0; i < longTrail.size(); ++i)
        longTrail[i] = glm::vec2(float(i), 0.0f);
    cache.frames[3][1] = {drawnSnapshot({0, 0, 0}, 0.0f, longTrail)};
    ASSERT_TRUE(cache.refreshRenderBuffers(false, 3));
    EXPECT_EQ(cache.renderBuffers.at(1).indexCount, 0);
}

TEST(ParticleRenderBuffers, TrailsAreRibbonsFadingInFromTheirOldestPoint)
{
    ParticlesManager mgr;
    auto solver = particletest::add<ParticlesSolver>(mgr);
    // init copies this flag to the solver, so it is set beforehand.
    solver->getShaderNode().stored.hasTrail = true;
    solver->particlesMaxTrailNum = 3;
    auto source = particletest::add<RadialSource>(mgr);
    particletest::list(*solver, "Source", source);
    solver->init(0);
    ASSERT_TRUE(solver->hasTrail);
    ParticleCache& cache = solver->getParticleCache();
    ParticleSnapshot ribbon = drawnSnapshot({7, 7, 7}, 1.0f, {{0, 0}, {1, 0}, {1, 0}});
    // Half the ribbon's width is size.y. The snapshot's position (7, 7, 7) and its angle leave no
    // mark on the expected vertices, which follow from the trail points.
    ribbon.size = {4.0f, 0.5f};
    ribbon.color = {1.0f, 0.5f, 0.25f, 1.0f};
    ribbon.alpha = 1.0f;
    cache.frames[0][1] = {drawnSnapshot({0, 0, 0}, 0.0f, {{3, 3}}), ribbon};
    ASSERT_TRUE(cache.refreshRenderBuffers(true, 0));
    EXPECT_EQ(cache.renderBuffers.at(1).positions.size(), 3u * 6 * 2) << "2 × 3 trail points per particle";
    ASSERT_TRUE(cache.refreshRenderBuffers(false, 0));
    const RenderBuffers& b = cache.renderBuffers.at(1);
    // Two segments of two triangles each, over three pairs of vertices. They start at vertex 0, so
    // the one-point trail ahead of them took up no vertices either.
    EXPECT_EQ(usedIndices(b), (std::vector<uint32_t>{1, 2, 0, 2, 1, 3, 3, 4, 2, 4, 3, 5}))
        << "the one-point trail draws nothing";
    // A zero-length last segment keeps the direction; the head lies one segment on, which is
    // no step at all here.
    const glm::vec3 expected[6] = {{0, 0.5f, 0},  {0, -0.5f, 0}, {1, 0.5f, 0},
                                   {1, -0.5f, 0}, {1, 0.5f, 0},  {1, -0.5f, 0}};
    for (std::size_t i = 0; i < 6; ++i)
        expectNear(vertexAt(b, i), expected[i], "ribbon vertex");
    EXPECT_EQ(colourAt(b, 0), glm::vec4(0.0f)) << "the oldest pair is transparent";
    // Pair 1 of 3 is scaled by 1 / 3, alpha included, and the head pair by 1; u runs by the same
    // share, from 0.25 at the tail to 0.75 at the head.
    EXPECT_EQ(colourAt(b, 3), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f) / 3.0f);
    EXPECT_EQ(colourAt(b, 5), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_FLOAT_EQ(uvAt(b, 2).x, 0.25f + 0.5f / 3.0f);
    EXPECT_EQ(uvAt(b, 3).y, 1.0f);
    EXPECT_EQ(uvAt(b, 4), glm::vec2(0.75f, 0.5f));

    // Straight along y, the head one whole segment beyond the newest point.
    cache.frames[0][1] = {ribbon};
    cache.frames[0][1][0].trail = {{0, 0}, {0, 2}, {0, 3}};
    ASSERT_TRUE(cache.refreshRenderBuffers(false, 0));
    // Newest point 3 plus last segment 3 - 2 gives y = 4. Even vertices lie to the left of the
    // direction, which is -x when heading along +y.
    expectNear(vertexAt(b, 4), {-0.5f, 4.0f, 0.0f}, "head A");
    expectNear(vertexAt(b, 5), {0.5f, 4.0f, 0.0f}, "head B");
}
