/*
 * Checks the polygon algorithms: hole removal, three triangulations, the split into monotone
 * pieces and two convex partitions. Small shapes with known answers come first, then seeded random
 * polygons that are judged by properties such as piece count, orientation and total area. Outlines
 * run counter-clockwise and holes clockwise, so a hole's signed area is negative and simply adding
 * the areas gives the expected total. The helpers at the top build such polygons and measure the
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/polygon_partition.h"
#include "support/random_polygons.h"

namespace {

// init fixes the number of points first; the points are then written by index.
PartitionPolygon makePolygon(const std::vector<PartitionPoint>& pts, bool hole = false)
{
    PartitionPolygon poly;
    poly.init(static_cast<long>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        poly[static_cast<long>(i)] = pts[i];
    poly.isHole = hole;
    return poly;
}

PartitionPolygon fromRing(const std::vector<glm::vec2>& ring, bool hole = false)
{
    std::vector<PartitionPoint> pts;
    for (glm::vec2 p : ring)
        pts.push_back({p.x, p.y});
    return makePolygon(pts, hole);
}

// Signed area by the shoelace sum: positive for counter-clockwise, negative for clockwise and 0
// without points. For the unit square the terms are 0, 1, 1 and 0, which halves to 1.
double area(const PartitionPolygon& poly)
{
    double twice = 0;
    for (long i = 0; i < poly.numPoints; ++i) {
        const PartitionPoint& a = poly[i];
        const PartitionPoint& b = poly[(i + 1) % poly.numPoints];
        twice += a.x * b.y - a.y * b.x;
    }
    return twice / 2;
}

// The areas keep their signs, so a piece with flipped orientation lowers the sum instead of hiding
// in it.
double totalArea(const PartitionPolygonList& list)
{
    double sum = 0;
    for (const auto& p : list)
        sum += area(p);
    return sum;
}

// Adds up the edges of each piece, so a diagonal shared by two pieces counts twice.
double perimeter(const PartitionPolygonList& list)
{
    double sum = 0;
    for (const auto& p : list)
        for (long i = 0; i < p.numPoints; ++i)
            sum += PolygonPartition::distance(p[i], p[(i + 1) % p.numPoints]);
    return sum;
}

// Counter-clockwise with no reflex corner and no flat one.
bool strictlyConvex(const PartitionPolygon& poly)
{
    // Adding n before the modulo keeps the previous index from going negative at i = 0. An empty
    // polygon skips the loop and is turned down by the count at the end.
    const long n = poly.numPoints;
    for (long i = 0; i < n; ++i)
        if (!PolygonPartition::isConvex(poly[(i + n - 1) % n], poly[i], poly[(i + 1) % n])) return false;
    return n >= 3;
}

const std::vector<PartitionPoint> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Area 3 with a single reflex corner at (1, 1), so one cut is enough to make it convex.
const std::vector<PartitionPoint> kLShape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

TEST(PartitionPolygon, OrientationAndCopies)
{
    PartitionPolygon cw = makePolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    EXPECT_EQ(cw.getOrientation(), -1);
    cw.setOrientation(1);
    EXPECT_EQ(cw.getOrientation(), 1);
    // Changing the orientation reverses the order of the points, so the former last point comes
    // first.
    EXPECT_EQ(cw[0], (PartitionPoint{1, 0}));
    EXPECT_EQ(cw[1], (PartitionPoint{1, 1}));
    EXPECT_EQ(PartitionPolygon().getOrientation(), 0);

    PartitionPolygon copy(cw);
    copy[0] = {5, 5};
    EXPECT_EQ(cw[0], (PartitionPoint{1, 0})) << "copies must not share points";
    // Assigning over a polygon that already holds four points must take on the new size and the
    // hole flag as well.
    copy = makePolygon(kLShape, true);
    EXPECT_EQ(copy.numPoints, 6);
    EXPECT_TRUE(copy.isHole);
}

TEST(PolygonPartition, Square)
{
    const PolygonPartition pp;
    const PartitionPolygon square = makePolygon(kSquare);
    PartitionPolygonList ears, optimal, hm;
    ASSERT_EQ(pp.triangulateEarClipping(square, ears), 1);
    ASSERT_EQ(pp.triangulateOptimal(square, optimal), 1);
    EXPECT_EQ(ears.size(), 2u);
    EXPECT_EQ(optimal.size(), 2u);
    ASSERT_EQ(pp.convexPartitionHM(square, hm), 1);
    ASSERT_EQ(hm.size(), 1u);
    // A convex input comes back whole, starting from the same point.
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(hm.front()[i], square[i]);
}

TEST(PolygonPartition, SquareWithHole)
{
    const PolygonPartition pp;
    // The hole is listed clockwise, against the direction of the outline, as the algorithms
    // expect.
    const PartitionPolygonList polys{makePolygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}),
                                     makePolygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}}, true)};
    PartitionPolygonList joined, triangles;
    ASSERT_EQ(pp.removeHoles(polys, joined), 1);
    ASSERT_EQ(joined.size(), 1u);
    // The hole is tied to the outline by a cut walked in both directions, so the cut's two end
    // points appear twice: 4 + 4 + 2 = 10.
    EXPECT_EQ(joined.front().numPoints, 4 + 4 + 2);
    EXPECT_FALSE(joined.front().isHole);
    ASSERT_EQ(pp.triangulateEarClipping(polys, triangles), 1);
    // A ring of 10 points gives 10 - 2 = 8 triangles, which cover 9 - 1 = 8 units of area.
    EXPECT_EQ(triangles.size(), 8u);
    EXPECT_DOUBLE_EQ(totalArea(triangles), 8.0);
}

TEST(PolygonPartition, LShapeNeedsTwoConvexPieces)
{
    const PolygonPartition pp;
    // The second outline adds straight corners halfway along two edges.
    const std::vector<std::vector<PartitionPoint>> outlines{
        kLShape, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 1}}};
    for (const auto& outline : outlines) {
        SCOPED_TRACE(outline.size());
        PartitionPolygonList parts;
        ASSERT_EQ(pp.convexPartitionOptimal(makePolygon(outline), parts), 1);
        ASSERT_EQ(parts.size(), 2u);
        size_t corners = 0;
        for (const auto& p : parts) {
            // Straight corners are allowed here, since the second outline has some of its own; the
            // pieces just may not bend inwards.
            for (long i = 0; i < p.numPoints; ++i)
                EXPECT_FALSE(PolygonPartition::isReflex(p[(i + p.numPoints - 1) % p.numPoints], p[i],
                                                        p[(i + 1) % p.numPoints]));
            corners += static_cast<size_t>(p.numPoints);
        }
        // The six-point outline gives 8 corners in total and the eight-point one gives 10.
        EXPECT_EQ(corners, outline.size() + 2) << "each point once, the cut's two ends twice";
        EXPECT_DOUBLE_EQ(totalArea(parts), 3.0);
    }
}

TEST(PolygonPartition, SegmentsMeet)
{
    struct Case {
        PartitionPoint a1, a2, b1, b2;
        bool meet;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},  // crossing
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, true},  // touching
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true},  // overlapping on one line
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false}, // on one line, apart
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, false}, // sharing an end
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false}, // parallel
    };
    // An end that touches the inside of the other segment counts as meeting, but a shared end does
    // not, so neighbouring edges of one outline give false.
    for (const Case& c : cases)
        EXPECT_EQ(PolygonPartition::intersects(c.a1, c.a2, c.b1, c.b2), c.meet)
            << c.a1.x << "," << c.a1.y << " " << c.a2.x << "," << c.a2.y << " / " << c.b1.x << "," << c.b1.y
            << " " << c.b2.x << "," << c.b2.y;
}

TEST(PolygonPartition, ConvexPolygonIsItsOwnPiece)
{
    const PolygonPartition pp;
    std::vector<PartitionPoint> hexagon;
    // Six points at steps of 60 degrees, counter-clockwise.
    for (int i = 0; i < 6; ++i)
        hexagon.push_back({std::cos(i * M_PI / 3), std::sin(i * M_PI / 3)});
    PartitionPolygonList hm, optimal;
    ASSERT_EQ(pp.convexPartitionHM(makePolygon(hexagon), hm), 1);
    ASSERT_EQ(pp.convexPartitionOptimal(makePolygon(hexagon), optimal), 1);
    ASSERT_EQ(hm.size(), 1u);
    EXPECT_EQ(hm.front().numPoints, 6);
    EXPECT_EQ(optimal.size(), 1u);
}

TEST(PolygonPartition, RefusesBadInput)
{
    const PolygonPartition pp;
    const PartitionPolygon two = makePolygon({{0, 0}, {1, 0}});
    const PartitionPolygon clockwise = makePolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Not y-monotone: the top edge dips in the middle.
    const PartitionPolygon notMonotone = makePolygon({{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}});
    // One list serves all the refused calls; only the return code 0 is checked, not what the list
    // holds afterwards.
    PartitionPolygonList out;
    EXPECT_EQ(pp.triangulateEarClipping(two, out), 0);
    EXPECT_EQ(pp.triangulateOptimal(two, out), 0);
    EXPECT_EQ(pp.convexPartitionHM(two, out), 0);
    EXPECT_EQ(pp.convexPartitionOptimal(two, out), 0);
    EXPECT_EQ(pp.triangulateMonotonePiece(two, out), 0);
    EXPECT_EQ(pp.triangulateEarClipping(clockwise, out), 0) << "no ears";
    EXPECT_EQ(pp.triangulateOptimal(clockwise, out), 0) << "no inner diagonal";
    EXPECT_EQ(pp.triangulateMonotonePiece(notMonotone, out), 0);

    // A hole with no outline point to its right cannot be joined.
    const PartitionPolygonList stray{makePolygon(kSquare),
                                     makePolygon({{5, 5}, {5, 6}, {6, 6}, {6, 5}}, true)};
    EXPECT_EQ(pp.removeHoles(stray, out), 0);
    // Crossing edges leave the sweep without the edge it looks for.
    const PartitionPolygonList bowtie{makePolygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}})};
    // The edges from (0, 0) to (2, 2) and from (2, 0) to (0, 2) cross at (1, 1).
    EXPECT_EQ(pp.monotonePartition(bowtie, out), 0);
}

TEST(PolygonPartition, TriangulationsOfRandomPolygons)
{
    const PolygonPartition pp;
    // The seed makes the rounds repeatable with one standard library. The distribution's results
    // may differ in another, so the checks below hold for any simple polygon rather than for
    // particular ones.
    std::mt19937 rng(2126);
    std::uniform_int_distribution<int> sides(3, 40);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const PartitionPolygon poly = fromRing(tvk::test::randomStar(rng, sides(rng), {0, 0}, 1.0f, 2.0f));
        const double expected = area(poly);
        PartitionPolygonList ears, optimal, monotone;
        ASSERT_EQ(pp.triangulateEarClipping(poly, ears), 1);
        ASSERT_EQ(pp.triangulateOptimal(poly, optimal), 1);
        ASSERT_EQ(pp.triangulateMonotone(poly, monotone), 1);
        for (const PartitionPolygonList* tris : {&ears, &optimal, &monotone}) {
            // A polygon of n points without holes always splits into n - 2 triangles. Together
            // with positive areas and a matching sum, this catches missing, flipped and flat
            // triangles.
            EXPECT_EQ(tris->size(), static_cast<size_t>(poly.numPoints - 2));
            for (const auto& t : *tris)
                EXPECT_GT(area(t), 0);
            EXPECT_NEAR(totalArea(*tris), expected, 1e-9 * expected);
        }
        // Outline plus twice the diagonals: the optimal one can only be shorter.
        EXPECT_LE(perimeter(optimal), perimeter(ears) + 1e-9);
    }
}

TEST(PolygonPartition, PiecesOfRandomPolygonsWithHoles)
{
    const PolygonPartition pp;
    std::mt19937 rng(4077);
    std::uniform_int_distribution<int> sides(tvk::test::kPointsAroundDisc, 40), holes(0, 3);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto random = tvk::test::randomPolygon(rng, sides(rng), holes(rng));
        PartitionPolygonList polys{fromRing(random.outline)};
        double expected = area(polys.front());
        // The loop takes each ring by value because it is reversed in place, which makes it
        // clockwise. Its area is then negative, so adding it cuts the hole out of the expected
        // total.
        for (auto ring : random.holes) {
            std::reverse(ring.begin(), ring.end());
            polys.push_back(fromRing(ring, true));
            expected += area(polys.back());
        }
        long points = 0;
        for (const auto& p : polys)
            points += p.numPoints;

        PartitionPolygonList hm, monotone, triangles;
        ASSERT_EQ(pp.convexPartitionHM(polys, hm), 1);
        for (const auto& p : hm)
            EXPECT_TRUE(strictlyConvex(p));
        EXPECT_NEAR(totalArea(hm), expected, 1e-9 * expected);

        ASSERT_EQ(pp.monotonePartition(polys, monotone), 1);
        EXPECT_NEAR(totalArea(monotone), expected, 1e-9 * expected);
        // The sweep's pieces are the input of the next stage, so each one must be accepted by the
        // triangulation for monotone pieces on its own.
        for (const auto& piece : monotone) {
            PartitionPolygonList pieceTris;
            EXPECT_EQ(pp.triangulateMonotonePiece(piece, pieceTris), 1);
        }
        ASSERT_EQ(pp.triangulateMonotone(polys, triangles), 1);
        // Each hole adds its own points and two more for the cut that joins it. Four outline
        // points and one four-point hole give 8 + 2 - 2 = 8 triangles.
        EXPECT_EQ(triangles.size(), static_cast<size_t>(points + 2 * random.holes.size() - 2));
        for (const auto& t : triangles)
            EXPECT_GT(area(t), 0);
        EXPECT_NEAR(totalArea(triangles), expected, 1e-9 * expected);

        // The optimal partition takes a single polygon and no hole list, so it can be compared
        // only in rounds that drew no hole. It may never need more pieces than the other
        // partition.
        if (random.holes.empty()) {
            PartitionPolygonList optimal;
            ASSERT_EQ(pp.convexPartitionOptimal(polys.front(), optimal), 1);
            EXPECT_LE(optimal.size(), hm.size());
            for (const auto& p : optimal)
                EXPECT_TRUE(strictlyConvex(p));
            EXPECT_NEAR(totalArea(optimal), expected, 1e-9 * expected);
        }
    }
}

} // namespace
