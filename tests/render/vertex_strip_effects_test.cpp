// Strip geometry and effects, checked on the arrays they write (no GL).
#include "foundation/fast_random.h"
#include "render/render_manager.h"
#include "render/vertex_strip_effects.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// The tolerance is absolute because several expected values are 0, where a comparison relative to
// the value's size would reject tiny rounding errors.
void expectNear(glm::vec2 actual, glm::vec2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
}

} // namespace

TEST(StripEffects, TableLookupInterpolatesBetweenBracketingNeighbours)
{
    const std::vector<glm::vec2> table = {{0, 0}, {10, 100}, {20, 50}};
    // 2.5 lies a quarter of the way from 0 to 100 and gives 25; 11 lies a tenth of the way from
    // 100 down to 50 and gives 95. Outside the table, at 21 and -1, the result is 0 and not the
    // nearest entry.
    const struct {
        float x, y;
    } cases[] = {{2.5f, 25}, {10, 100}, {15, 75}, {11, 95}, {21, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(interpolateTable(table, c.x), c.y) << "at " << c.x;
    EXPECT_FLOAT_EQ(interpolateTable({{0, 0}, {10, 100}}, 11), 0);
}

TEST(StripEffects, OffsetsFollowTheNormalsOfThePolyline)
{
    // Along x, then up: the normal is left of travel, and the corner takes the direction
    // between its neighbours.
    const float xs[] = {0, 10, 10}, ys[] = {0, 0, 10}, widths[] = {1, 2, 3};
    float ox[3], oy[3];
    // At the corner the direction runs from (0, 0) to (10, 10), so the left normal is (-√½, √½),
    // and twice that moves the point by s on each axis. The last point has only the upward
    // segment: its normal (-1, 0) gives x = 10 - 2 = 8.
    offsetAlongNormals(xs, ys, ox, oy, 3, 2);
    expectNear({ox[0], oy[0]}, {0, 2}, "first");
    const float s = std::sqrt(0.5f) * 2;
    expectNear({ox[1], oy[1]}, {10 - s, s}, "corner");
    expectNear({ox[2], oy[2]}, {8, 10}, "last");

    // Each point has its own width times a common scale: 3 × 0.5 = 1.5 at the last point, so x is
    // 8.5.
    offsetAlongNormalsScaled(xs, ys, ox, oy, 3, widths, 0.5f);
    expectNear({ox[2], oy[2]}, {8.5f, 10}, "scaled");
    // Ignores the normals and raises y only, by 2 × 2 = 4 at the corner.
    offsetVertically(xs, ys, ox, oy, 3, widths, 2);
    expectNear({ox[1], oy[1]}, {10, 4}, "vertical");
    EXPECT_FLOAT_EQ(polylineLength(xs, ys, 3), 20);
    EXPECT_FLOAT_EQ(polylineLength(xs, ys, 1), 0);
}

TEST(StripEffects, RibbonBuildersWriteUpperAndLowerEdgesWithTheirTexture)
{
    const float xs[] = {0, 10, 30}, ys[] = {0, 0, 0}, widths[] = {1, 2, 3};
    // Three points make six vertices, with three position floats and two texture floats each. The
    // builders return the number of vertices, not of points or floats.
    std::vector<float> positions(18), uvs(12);
    ribbonTexturing along;
    along.uStart = 0.25f;
    along.uEnd = 0.75f;
    along.vStart = 0.1f;
    along.vEnd = 0.9f;
    ASSERT_EQ(buildRibbonFromWidths(xs, ys, 3, widths, 0.5f, false, along, positions, uvs), 6);
    // Point 1: upper (10, 2), lower mirrored (10, -2), both at z 0.5; U halfway by index.
    EXPECT_EQ(std::vector<float>(positions.begin() + 6, positions.begin() + 12),
              (std::vector<float>{10, 2, 0.5f, 10, -2, 0.5f}));
    EXPECT_EQ(std::vector<float>(uvs.begin() + 4, uvs.begin() + 8), (std::vector<float>{0.5f, 0.9f, 0.5f, 0.1f}));

    // Across with positions by length: V runs along, U is uEnd on the upper edge.
    ribbonTexturing across = along;
    across.alongU = false;
    across.byLength = true;
    // The upper edge is still raised by the width, but the lower one lies at y -5 instead of
    // mirroring it.
    ASSERT_EQ(buildCurtainRibbon(xs, ys, 3, widths, 0, true, -5, across, positions, uvs), 6);
    EXPECT_EQ(std::vector<float>(positions.begin() + 6, positions.begin() + 12),
              (std::vector<float>{10, 2, 0, 10, -5, 0}));
    EXPECT_FLOAT_EQ(uvs[4], 0.75f);
    // Point 1 is 10 along a line of length 30, a third of the way. By index it would be halfway,
    // and V would be 0.5.
    EXPECT_FLOAT_EQ(uvs[5], 0.1f + 0.8f / 3);
    EXPECT_FLOAT_EQ(uvs[6], 0.25f);

    const float upper[] = {1, 1, 1}, lower[] = {4, 4, 4};
    // Separate widths for the two sides: the upper edge lies 1 above the line and the lower 4
    // below it.
    ASSERT_EQ(buildRibbonFromTwoWidths(xs, ys, 3, upper, lower, 0, along, positions, uvs), 6);
    EXPECT_FLOAT_EQ(positions[1], 1);
    EXPECT_FLOAT_EQ(positions[4], -4);

    std::vector<float> flat(12);
    // This builder writes x and y only, so six vertices fill 12 floats.
    ASSERT_EQ(buildRibbon(xs, ys, 3, 2, along, flat, uvs), 6);
    EXPECT_EQ(flat, (std::vector<float>{0, 2, 0, -2, 10, 2, 10, -2, 30, 2, 30, -2}));
}

TEST(StripEffects, RibbonsBeyondTheirLimitsAreRefusedWithoutWriting)
{
    std::vector<float> xs(601), ys(601, 0.0f), widths(601, 1.0f);
    for (int i = 0; i < 601; ++i)
        xs[std::size_t(i)] = float(i);
    // The arrays have room for all 601 points, so the first call can fail on the point limit
    // alone. The value -7 appears in no ribbon built here and shows whether anything was written.
    std::vector<float> positions(601 * 6, -7.0f), uvs(601 * 4, -7.0f);
    const ribbonTexturing texturing;

    captureReports();
    EXPECT_EQ(buildRibbonFromWidths(xs.data(), ys.data(), 601, widths.data(), 0, false, texturing, positions, uvs),
              0);
    // Within the point limit, but the arrays hold only 599 points.
    EXPECT_EQ(buildCurtainRibbon(xs.data(), ys.data(), 600, widths.data(), 0, false, 0, texturing,
                                 std::span<float>(positions).first(599 * 6), uvs),
              0);
    const std::string log = takeReports();
    EXPECT_NE(log.find("buildRibbonFromWidths() - ERROR!"), std::string::npos) << log;
    EXPECT_NE(log.find("buildCurtainRibbon() - ERROR!"), std::string::npos) << log;
    EXPECT_EQ(positions[0], -7.0f);
    // Exactly 600 points are still accepted and give two vertices each.
    EXPECT_EQ(buildRibbonFromWidths(xs.data(), ys.data(), 600, widths.data(), 0, false, texturing, positions, uvs),
              1200);
}

TEST(StripEffects, UVFunctors)
{
    // Takes half the size off each coordinate: 10 - 10 / 2 = 5 and 5 - 20 / 2 = -5.
    const setVertexStripFunctor centre(10, 20);
    expectNear(centre(10, 5), {5, -5}, "centred");

    setCircleWarpUVStripFunctor warp(10, 10);
    warp.t = 2;
    warp.s = 0.7f;
    // Distance 0.5 from the centre: 2r - 1 = 0, no turn.
    expectNear(warp(10, 5), {1, 0.5f}, "circle edge");
    // The centre stays; inside, the turn is t·s·(2r − 1).
    expectNear(warp(5, 5), {0.5f, 0.5f}, "centre");
    // The point is 0.25 from the centre, so the turn is 2 × 0.7 × (0.5 - 1) = -0.7 radians. The
    // distance from the centre stays the same.
    const float turn = 2 * 0.7f * (2 * 0.25f - 1);
    expectNear(warp(7.5f, 5), {0.5f + 0.25f * std::cos(turn), 0.5f + 0.25f * std::sin(turn)}, "inside");

    setCircleWaveWarpUVStripFunctor wave(10, 10);
    // Without an amplitude only the scaling to the 0 to 1 range remains.
    expectNear(wave(2, 3), {0.2f, 0.3f}, "no amplitude");
    wave.a = 0.1f;
    wave.k = 2;
    wave.v = 3;
    wave.t = 0.5f;
    // Straight below the centre: n = (0, -1), c = 0, e = 1, phi = 2 × 3 × 0.5.
    expectNear(wave(5, 0), {0.5f + 0.1f * std::sin(3.0f), 0.1f * std::cos(3.0f)}, "below");

    setWaveUVStripFunctor ripple(10, 10);
    ripple.ax = 0.5f;
    ripple.ay = 0.25f;
    ripple.speedU = 1;
    ripple.t = 1;
    // The centre is (0.5, 0.5) before the ripple. U moves by 0.5 × sin(1), while V gets its full
    // amplitude of 0.25.
    expectNear(ripple(5, 5), {0.5f + 0.5f * std::sin(1.0f), 0.5f + 0.25f}, "ripple");
}

TEST(StripEffects, LightningStreaksDoubleTheirSegmentsPerLevel)
{
    // A fixed seed makes the streaks the same in each run.
    setFastRandomSeed(1000);
    // Every level splits each segment in two, so depth d gives 2^d segments and 2^d + 1 points: 8
    // segments and 9 points at depth 3.
    for (const auto& [depth, points] : {std::pair{0, 2}, {1, 3}, {3, 9}}) {
        // The bound checked below allows a sideways drift of 0.2 × 100 = 20 per level, so at depth
        // 0 the line has to be straight.
        lightningStreakRender streak(depth, 0.2f);
        streak.build({0, 0}, {100, 0});
        ASSERT_EQ(int(streak.getPoints().size()), points) << "depth " << depth;
        expectNear(streak.getPoints().front(), {0, 0}, "start");
        expectNear(streak.getPoints().back(), {100, 0}, "end");
        // Midpoints fall in the middle two fifths of their segment.
        for (const glm::vec2& p : streak.getPoints())
            EXPECT_LE(std::abs(p.y), 20.0f * depth + 1e-3f);
    }
    lightningStreakRender streak(2, 0.1f);
    streak.build({0, 0}, {0, 10});
    float xs[3], ys[3];
    // Depth 2 makes five points, but the arrays hold three. The copy stops when they are full and
    // returns how many it wrote.
    EXPECT_EQ(streak.copyPoints(xs, ys), 3);
    EXPECT_EQ(ys[0], 0);
}

TEST(StripEffects, JaggedLinesKeepTheirEndsAndShareJoints)
{
    // Seeds the C library's generator, not the one used for the lightning streaks.
    std::srand(7);
    const std::vector<glm::vec2> line = {{0, 0}, {10, 0}, {20, 0}};
    const std::vector<glm::vec2> once = jaggedSubdivide(line, 1, 0, 0.5f);
    // Two segments become four. The joint (10, 0) is stored once, so there are five points and not
    // six, with the original ones at the even places.
    ASSERT_EQ(once.size(), 5u);
    EXPECT_EQ(once[0], glm::vec2(0, 0));
    EXPECT_EQ(once[2], glm::vec2(10, 0));
    EXPECT_EQ(once[4], glm::vec2(20, 0));
    // The new point moves only across its segment, so x stays at the middle, and by no more than
    // 0.5 × the length of 10.
    EXPECT_FLOAT_EQ(once[1].x, 5);
    EXPECT_LE(std::abs(once[1].y), 5.0f);
    // Two segments split three times: 2 × 8 + 1 = 17 points.
    EXPECT_EQ(jaggedSubdivide(line, 3, 0, 0.5f).size(), 17u);
}

TEST(StripEffects, SpriteBatchPlacesTurnsAndColoursEachParticle)
{
    // A sprite has four vertices with three position, two texture and four colour floats each; the
    // arrays hold two sprites.
    std::vector<float> positions(12 * 2), uvs(8 * 2), colours(16 * 2);
    std::vector<unsigned> indices;
    spriteBatchOutput output{positions, uvs, colours, &indices, nullptr};
    spriteBatchSettings settings;
    // Stretches the sprite of size 4 to 8 × 4 before it is turned, which puts its bottom-left
    // corner at (-4, -2).
    settings.scaleX = 2;
    settings.tint[0] = 0.5f;
    particleSpriteRecord turned;
    turned.position = {10, 20};
    turned.angleDegrees = 90;
    turned.size = 4;
    turned.opacity = 0.5f;
    ASSERT_EQ(batchParticleSprites({turned, turned}, settings, output), 2);
    // Bottom-left (-4, -2) turned a quarter: (2, -4), then moved.
    EXPECT_NEAR(positions[0], 12, 1e-5f);
    EXPECT_NEAR(positions[1], 16, 1e-5f);
    EXPECT_EQ(std::vector<float>(uvs.begin(), uvs.begin() + 8), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    // The opacity is multiplied into the colour as well as the alpha: red is 0.5 × 0.5 = 0.25,
    // green and blue 1 × 0.5.
    EXPECT_EQ(std::vector<float>(colours.begin(), colours.begin() + 4), (std::vector<float>{0.25f, 0.5f, 0.5f, 0.5f}));
    // The two triangles of a sprite share the edge between vertices 1 and 2; the second sprite's
    // indices start at 4.
    EXPECT_EQ(indices, (std::vector<unsigned>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
}

TEST(StripEffects, SpriteBatchStopsAtItsVertexLimitAndCullsOffCamera)
{
    const std::vector<particleSpriteRecord> many(4001);
    // Large enough for all 4001 sprites, so it is the vertex limit that stops the batch and not
    // the arrays.
    std::vector<float> positions(4001 * 12), uvs(4001 * 8), colours(4001 * 16);
    spriteBatchOutput output{positions, uvs, colours, nullptr, nullptr};
    captureReports();
    EXPECT_EQ(batchParticleSprites(many, {}, output), kEffectBufferVertices / 4);
    EXPECT_NE(takeReports().find("batchParticleSprites() - ERROR!"), std::string::npos);

    tvk::test::useBuiltResources();
    captureReports();
    renderManager camera(0, 0, 0, 100, 100, 0, 0, 100, 100, 0, 0, 100, 100);
    takeReports();
    std::vector<particleSpriteRecord> scattered(3);
    scattered[0].position = {50, 50};
    scattered[1].position = {-50, 50};
    // The centre is 0.4 beyond the right edge of the view, yet the sprite must count as visible;
    // comparing the bare centre with the edge would drop it.
    scattered[2].position = {100.4f, 50};
    std::vector<int> visible;
    spriteBatchSettings culled;
    culled.cullManager = &camera;
    output.visible = &visible;
    EXPECT_EQ(batchParticleSprites(scattered, culled, output), 2);
    // The list holds indices into the input, so the culled sprite 1 leaves a gap.
    EXPECT_EQ(visible, (std::vector<int>{0, 2}));
}

TEST(StripEffects, SharedColourBufferFillsOnlyWhatItHolds)
{
    // Asks for ten vertices more than there is room for. The span returned is cut to the buffer's
    // size, so callers should go by its length and not by the count they asked for.
    std::span<float> colours = fillColorBuffer(kEffectBufferVertices + 10, 0.25f, 0.5f, 0.75f, 1);
    ASSERT_EQ(colours.size(), std::size_t(kEffectBufferVertices) * 4);
    EXPECT_EQ(colours.back(), 1.0f);
    EXPECT_EQ(getPositionBuffer().size(), std::size_t(kEffectBufferVertices) * 3);
    EXPECT_EQ(getUVBuffer().size(), std::size_t(kEffectBufferVertices) * 2);
}
