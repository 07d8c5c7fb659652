/*
 * Checks mean value weights, barycentric and triangle helpers, and the lattice that deforms points
 * bound to it. The weight tests turn a polygon and a point into one weight per corner, then
 * rebuild the point from those weights, so the two directions check each other. The triangle tests
 * compare against distances and frames worked out by hand. The lattice tests build a grid around a
 * point set, move entries of curPts, call deformPts and read boundPts; moving a lattice point
 * shows in boundPts only after that call.
 */
#include "foundation/mesh_coords.h"

#include "foundation/vector_util_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <numeric>

using glm::vec2;
using glm::vec3;

namespace {

// Corner order matters: weight k belongs to corner k, and the last edge closes the polygon from
// corner 3 back to corner 0.
const std::vector<vec2> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Concave: the edge (10, 5)-(5, 5) lies on a line that passes through the inside.
const std::vector<vec2> kLShape{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};

std::vector<float> coordsOf(const std::vector<vec2>& poly, vec2 p)
{
    std::vector<float> w;
    MeshCoords::genMeanValueCoords(poly, p, w);
    return w;
}

// Checks the three properties that make weights usable: each is finite, they sum to 1, and their
// weighted sum of the corners gives p again. Positions get ten times the tolerance of the sum,
// 1e-3 by default, because the coordinates reach 10. A failed ASSERT leaves only this helper, so
// the calling test goes on to its next point.
void expectReproduces(const std::vector<vec2>& poly, vec2 p, float tol = 1e-4f)
{
    const auto w = coordsOf(poly, p);
    ASSERT_EQ(w.size(), poly.size());
    for (float x : w)
        ASSERT_TRUE(std::isfinite(x)) << "at (" << p.x << ", " << p.y << ")";
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, tol);
    const vec2 q = MeshCoords::meanValuePoint(poly, w);
    EXPECT_NEAR(q.x, p.x, tol * 10);
    EXPECT_NEAR(q.y, p.y, tol * 10);
}

} // namespace

TEST(MeanValueCoords, SpecialPositionsOfASquare)
{
    // The expected weights follow kSquare's corner order. For (2.5, 10) the point is 7.5 from
    // corner 2 and 2.5 from corner 3, so the nearer corner 3 gets 7.5 / 10 = 0.75 and corner 2
    // gets 0.25.
    struct Case {
        vec2 p;
        std::vector<float> expected;
    } cases[] = {
        {{10, 0}, {0, 1, 0, 0}},            // on a vertex
        {{0, 10}, {0, 0, 0, 1}},            // on the last vertex
        {{10, 5}, {0, 0.5f, 0.5f, 0}},      // mid edge
        {{2.5f, 10}, {0, 0, 0.25f, 0.75f}}, // along the closing-side edge
        {{0, 5}, {0.5f, 0, 0, 0.5f}},       // on the edge from the last point back to the first
        {{5, 5}, {0.25f, 0.25f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        const auto w = coordsOf(kSquare, c.p);
        ASSERT_EQ(w.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(w[k], c.expected[k], 1e-6f) << "p=(" << c.p.x << ", " << c.p.y << ") k=" << k;
    }
}

TEST(MeanValueCoords, ReproduceInteriorPointsOfConcavePolygon)
{
    // One point near the outer corner, one in each arm close to the notch, and one almost on
    // corner 0, where the distances that weights are divided by become very small.
    for (vec2 p : {vec2(1, 1), vec2(9, 4), vec2(4.9f, 9.5f), vec2(0.01f, 0.01f)})
        expectReproduces(kLShape, p);
}

// Points on the line of an edge but outside that edge used to give 0/0 for the edge's angle.
TEST(MeanValueCoords, PointOnTheLineOfAnEdgeOutsideIt)
{
    // Seen from such a point, both ends of the edge lie in the same direction, so the angle
    // between them is 0 and so is the cross product. The point is still inside the L, so ordinary
    // weights must come out.
    expectReproduces(kLShape, vec2(2, 5)); // on y = 5, left of the edge (5,5)-(10,5)
    expectReproduces(kLShape, vec2(5, 2)); // on x = 5, below the edge (5,5)-(5,10)
}

// A lattice cell flattened to a segment has zero area: points bound to it must still map back.
TEST(MeanValueCoords, ZeroAreaPolygonGivesFiniteWeights)
{
    // Corners 0 and 1 coincide, and so do 2 and 3. The second and third points lie just past the
    // ends by 0.0005 and 0.0004, more than the 1e-4 tolerance below, so they must land on the end
    // itself and not be extrapolated.
    const std::vector<vec2> flat{{0, 0}, {0, 0}, {10, 0}, {10, 0}};
    for (vec2 p : {vec2(4, 0), vec2(10.0005f, 0), vec2(-0.0004f, 0)}) {
        const auto w = coordsOf(flat, p);
        for (float x : w)
            ASSERT_TRUE(std::isfinite(x));
        const vec2 q = MeshCoords::meanValuePoint(flat, w);
        EXPECT_NEAR(q.x, std::clamp(p.x, 0.0f, 10.0f), 1e-4f);
        EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    }
    // A polygon without corners has no weights, so the result is empty and nothing is divided by a
    // zero sum.
    EXPECT_TRUE(coordsOf({}, vec2(1, 1)).empty());
}

TEST(MeanValueCoords, WeightMapsOfATriangle)
{
    // The box of the triangle is 8 by 8 and the maps are 4 by 4, so samples lie 2 apart at 0, 2, 4
    // and 6; the far side at 8 is not sampled. There is one map per corner, stored row by row.
    const std::vector<vec2> tri{{0, 0}, {8, 0}, {0, 8}};
    const auto maps = MeshCoords::genMeanValueWeightMaps(tri, 4, 4);
    ASSERT_EQ(maps.size(), 3u);
    for (const auto& m : maps)
        ASSERT_EQ(m.size(), 16u);
    for (int xi = 0; xi < 4; ++xi)
        for (int yi = 0; yi < 4; ++yi) {
            const int at = yi * 4 + xi;
            // Converting to a byte drops the fraction, which loses less than 1 in each of the
            // three maps. A full weight of 255 can therefore come out as little as about 252, but
            // not above 255.
            const int sum = maps[0][at] + maps[1][at] + maps[2][at];
            EXPECT_GE(sum, 252);
            EXPECT_LE(sum, 255);
            // Samples outside the triangle take the weights of their clamped point.
            const vec2 sample(xi * 2.0f, yi * 2.0f);
            const auto w = coordsOf(tri, VectorUtil::clampPtToPolygon(sample, tri));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(maps[k][at], std::uint8_t(std::min(255.0f, std::max(0.0f, w[k] * 255.0f))));
        }
    // Sample (6, 6) lies outside; clamped onto the hypotenuse's midpoint it splits 1 and 2.
    EXPECT_EQ(maps[0][3 * 4 + 3], 0);
    // The clamped point is (4, 4), halfway between corners 1 and 2, so each gets 0.5 * 255 =
    // 127.5, cut to 127. The margin of 1 absorbs rounding in the clamp.
    EXPECT_NEAR(maps[1][3 * 4 + 3], 127, 1);
    EXPECT_TRUE(MeshCoords::genMeanValueWeightMaps({}, 4, 4).empty());
}

TEST(Barycentric, CoordinatesAndInclusiveContainment)
{
    // Worked by hand, v = (2 - 1) / 4 = 0.25, w = (2.5 - 1) / 6 = 0.25 and u takes the remaining
    // 0.5. The test checks only that they rebuild the point and sum to 1.
    const vec2 a(1, 1), b(5, 1), c(1, 7);
    float u, v, w;
    MeshCoords::computeBarycentric(a, b, c, vec2(2, 2.5f), u, v, w);
    const vec2 back = u * a + v * b + w * c;
    EXPECT_NEAR(back.x, 2.0f, 1e-5f);
    EXPECT_NEAR(back.y, 2.5f, 1e-5f);
    EXPECT_NEAR(u + v + w, 1.0f, 1e-6f);

    // Corners and edge midpoints count as inside. Of the outside points below, (4, 4) is past the
    // slanted side, which is at x = 3 for y = 4; the others miss a corner or an edge by 0.1 or
    // less.
    for (vec2 p : {a, b, c, (a + b) * 0.5f, (b + c) * 0.5f, (a + c) * 0.5f, vec2(2, 2)})
        EXPECT_TRUE(MeshCoords::ptInTriangle(a, b, c, p)) << p.x << "," << p.y;
    for (vec2 p : {vec2(0.9f, 1), vec2(4, 4), vec2(1, 7.1f), vec2(3, 0.99f)})
        EXPECT_FALSE(MeshCoords::ptInTriangle(a, b, c, p)) << p.x << "," << p.y;
}

TEST(TriangleGeometry, PointTriangleDistanceInEveryRegion)
{
    // A right triangle in the plane z = 0 with legs of 4. The nearest feature changes with the
    // region: (6, 1, 0) is nearest to t1, not to the slanted side, giving the offset (2, 1), while
    // (1, 6, 2) is offset from t2 by (1, 2, 2), a distance of 3.
    const vec3 t0(0, 0, 0), t1(4, 0, 0), t2(0, 4, 0);
    struct Case {
        vec3 p;
        float d;
    } cases[] = {
        {{1, 1, 3}, 3},                             // over the inside
        {{2, -3, 0}, 3},                            // beyond edge t0-t1
        {{-2, 2, 0}, 2},                            // beyond edge t0-t2
        {{3, 3, 0}, std::sqrt(2.0f)},               // beyond the hypotenuse
        {{-3, -4, 0}, 5},                           // beyond vertex t0
        {{7, -4, 0}, 5},                            // beyond vertex t1
        {{-3, 8, 0}, 5},                            // beyond vertex t2
        {{6, 1, 0}, std::sqrt(4.0f + 1.0f)},        // past t1 on the far side
        {{1, 6, 2}, std::sqrt(1.0f + 4.0f + 4.0f)}, // past t2, off the plane
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MeshCoords::pointTriangleDistance(c.p, t0, t1, t2), c.d, 1e-5f)
            << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(TriangleGeometry, FrameCoordinatesFollowARigidMotion)
{
    // The coordinates x, y and z describe p relative to the triangle alone. A rigid motion keeps
    // lengths and angles, so the same three numbers used with the moved triangle's frame must give
    // the moved p.
    const vec3 a(1, 2, 0), b(4, 2, 0), c(2, 5, 0), p(2.5f, 3, 1.5f);
    float x, y, z;
    vec3 e1, e2, e3;
    MeshCoords::triangleFrameCoords(p, a, b, c, x, y, z, e1, e2, e3);
    EXPECT_NEAR(glm::dot(e1, e2), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::dot(e1, e3), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(e3), 1.0f, 1e-6f);

    const glm::mat4 m =
        glm::rotate(glm::translate(glm::mat4(1.0f), vec3(3, -1, 2)), 0.7f, glm::normalize(vec3(1, 2, 3)));
    // The fourth component is 1 so that the translation applies; with 0 only the rotation would.
    auto move = [&](vec3 q) { return vec3(m * glm::vec4(q, 1.0f)); };
    vec3 f1, f2, f3;
    MeshCoords::triangleFrame(move(a), move(b), move(c), f1, f2, f3);
    const vec3 rebuilt = MeshCoords::pointFromFrame(f1, f2, f3, move(a), x, y, z);
    const vec3 expected = move(p);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rebuilt[k], expected[k], 1e-4f);
}

TEST(TriangleGeometry, BoundingCircle)
{
    // The centre is the mean of the corners: (0 + 3 + 0) / 3 = 1 and (0 + 0 + 6) / 3 = 2. The
    // circle need not enclose the triangle: corner (0, 6) is about 4.12 from the centre. Distances
    // to it are signed, 5 - 3 = 2 outside and 0 - 3 = -3 at the centre.
    const auto circle = MeshCoords::triangleCircle(vec2(0, 0), vec2(3, 0), vec2(0, 6));
    EXPECT_EQ(circle.centre, vec2(1, 2));
    EXPECT_FLOAT_EQ(circle.radius, 3.0f);
    EXPECT_FLOAT_EQ(MeshCoords::distToCircle(vec2(1, 7), circle), 2.0f);
    EXPECT_FLOAT_EQ(MeshCoords::distToCircle(vec2(1, 2), circle), -3.0f);
}

namespace {

// Gives 121 points with y changing fastest, so the last one is (10, 10); the deform test relies on
// that when it reads boundPts.back().
std::vector<vec2> squarePoints()
{
    std::vector<vec2> pts;
    for (int x = 0; x <= 10; ++x)
        for (int y = 0; y <= 10; ++y)
            pts.emplace_back(float(x), float(y));
    return pts;
}

} // namespace

TEST(ControlGrid, LatticeLayoutAndIndexing)
{
    // The lattice is slightly larger than the points, by 0.05 on each side here, so points on the
    // border fall inside a cell.
    const MeshCoords::controlGrid grid(squarePoints(), 3, 3);
    EXPECT_EQ(grid.resX, 3);
    EXPECT_EQ(grid.resY, 3);
    ASSERT_EQ(grid.restPts.size(), 9u);
    EXPECT_EQ(grid.curPts, grid.restPts);
    EXPECT_NEAR(grid.restPts[0].x, -0.05f, 1e-5f);
    EXPECT_NEAR(grid.restPts[0].y, -0.05f, 1e-5f);
    EXPECT_NEAR(grid.restPts[8].x, 10.05f, 1e-5f);
    EXPECT_NEAR(grid.restPts[8].y, 10.05f, 1e-5f);
    // Indices run along y first: index = x * 3 + y, so (2, 0) is 6 and 7 is (2, 1). Cell 1 lists
    // its corners around its outline, 1, 2, 5, 4, as a polygon needs them, not in rising order.
    EXPECT_EQ(grid.getPtIndex(2, 0), 6);
    EXPECT_NEAR(grid.restPts[6].x, 10.05f, 1e-5f);
    EXPECT_NEAR(grid.restPts[6].y, -0.05f, 1e-5f);
    EXPECT_EQ(grid.getPtCoords(7), std::make_pair(2, 1));
    ASSERT_EQ(grid.cells.size(), 4u);
    EXPECT_EQ(grid.cells[1].cornerIds, (std::vector<int>{1, 2, 5, 4}));

    // Every point is bound somewhere; the centre row and column lie in two cells.
    std::vector<int> bound(grid.boundPts.size(), 0);
    for (const auto& cell : grid.cells) {
        ASSERT_EQ(cell.ptIds.size(), cell.coords.size());
        for (int id : cell.ptIds)
            ++bound[id];
    }
    for (int b : bound)
        EXPECT_GE(b, 1);

    // Lattice point 4 is the centre (5, 5), 0.1 from the picked position. The rectangle query
    // takes the points at -0.05 and 5 on both axes, and gatherPts keeps the order of the ids it is
    // given.
    EXPECT_EQ(grid.pickCurrentPt(vec2(5.1f, 5.0f), 0.2f), std::vector<int>{4});
    EXPECT_TRUE(grid.pickCurrentPt(vec2(2, 2), 0.5f).empty());
    EXPECT_EQ(grid.currentPtsInRect(vec2(-1, -1), vec2(6, 6)), (std::vector<int>{0, 1, 3, 4}));
    const auto gathered = MeshCoords::controlGrid::gatherPts({8, 0}, grid.curPts);
    EXPECT_EQ(gathered, (std::vector<vec2>{grid.curPts[8], grid.curPts[0]}));
    EXPECT_THROW(MeshCoords::controlGrid::gatherPts({9}, grid.curPts), std::out_of_range);
}

TEST(ControlGrid, DeformFollowsTheLatticeLocally)
{
    const auto pts = squarePoints();
    MeshCoords::controlGrid grid(pts, 3, 3);
    // With the lattice unmoved, curPts equals restPts, so deforming must return the source points.
    grid.deformPts();
    for (std::size_t k = 0; k < pts.size(); ++k) {
        EXPECT_NEAR(grid.boundPts[k].x, pts[k].x, 1e-4f);
        EXPECT_NEAR(grid.boundPts[k].y, pts[k].y, 1e-4f);
    }

    // Moving the far corner (2, 2) moves only the points of its one cell (x, y > 5).
    grid.curPts[grid.getPtIndex(2, 2)] += vec2(2, 3);
    grid.deformPts();
    // Points on x = 5 or y = 5 are on cell edges that do not end at the moved corner, so its
    // weight there is 0 and they stay in place with the other cells.
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const bool inMovedCell = pts[k].x > 5.0f && pts[k].y > 5.0f;
        const vec2 d = grid.boundPts[k] - pts[k];
        if (inMovedCell)
            EXPECT_GT(glm::length(d), 1e-3f) << pts[k].x << "," << pts[k].y;
        else
            EXPECT_LT(glm::length(d), 1e-4f) << pts[k].x << "," << pts[k].y;
    }
    EXPECT_NEAR(grid.boundPts.back().x, 10.0f + 2.0f * 0.99f, 0.05f); // (10, 10) nearly at the corner
}

TEST(ControlGrid, FlatAndDegenerateResolutions)
{
    // Points on one line give cells of zero area; the identity lattice must still give them back.
    std::vector<vec2> line;
    for (int x = 0; x <= 8; ++x)
        line.emplace_back(float(x), 3.0f);
    MeshCoords::controlGrid flat(line, 3, 3);
    flat.deformPts();
    for (std::size_t k = 0; k < line.size(); ++k) {
        ASSERT_TRUE(std::isfinite(flat.boundPts[k].x) && std::isfinite(flat.boundPts[k].y));
        EXPECT_NEAR(flat.boundPts[k].x, line[k].x, 1e-3f);
        EXPECT_NEAR(flat.boundPts[k].y, 3.0f, 1e-3f);
    }

    // A cell needs two lattice points in each direction, so a resolution of 1 gives points but no
    // cells. There is no interval to divide the width by, hence the check for finite coordinates.
    MeshCoords::controlGrid single(squarePoints(), 1, 3);
    EXPECT_TRUE(single.cells.empty());
    ASSERT_EQ(single.restPts.size(), 3u);
    for (vec2 q : single.restPts)
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    single.deformPts(); // nothing bound, nothing moves
    EXPECT_EQ(single.boundPts, squarePoints());

    MeshCoords::controlGrid empty;
    EXPECT_EQ(empty.resX, 0);
    EXPECT_TRUE(empty.restPts.empty() && empty.cells.empty());
}
