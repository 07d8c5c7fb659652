/*
 * Checks an octree over triangles: how it splits, which leaves hold a triangle, and what ray and
 * sphere queries return. Meshes are built as vertex and index lists and handed to the constructor,
 * and the queries then run on the const tree. Where the answer is not obvious, it is compared with
 * a plain loop over polyList, which does not depend on the tree's nodes. Triangles are identified
 * by their label, their position in the input list.
 */
#include "foundation/polygon_octree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace COctTree;

namespace {

struct Mesh {
    std::vector<glm::dvec3> verts;
    std::vector<std::array<int, 3>> tris;
};

// A bumpy height field of n x n cells, two triangles per cell, lifted by z0.
void addSurface(Mesh& mesh, int n, double z0, double bump)
{
    // Indices start after the vertices already present, so a second surface can be added to the
    // same mesh without pointing into the first.
    const int base = int(mesh.verts.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.verts.emplace_back(i, j, z0 + bump * std::sin(i * 0.7) * std::cos(j * 0.5));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Rows hold n + 1 vertices, so a + n + 1 is the vertex one row up. For n = 10 the
            // first cell gives the triangles 0, 1, 12 and 0, 12, 11, both with the same winding.
            const int a = base + j * (n + 1) + i;
            mesh.tris.push_back({a, a + 1, a + n + 2});
            mesh.tris.push_back({a, a + n + 2, a + n + 1});
        }
}

// Gives the reference answer for ray queries by testing every triangle without visiting nodes, so
// a wrongly skipped branch shows up as a difference.
std::set<int> bruteForceHits(const cOctree& tree, const cOctLine& line)
{
    std::set<int> hits;
    for (const auto& poly : tree.polyList) {
        glm::dvec3 p;
        double s;
        if (poly.intersectRay(line, p, s)) hits.insert(poly.label);
    }
    return hits;
}

} // namespace

TEST(PolygonOctree, SmallMeshStaysOneLeaf)
{
    Mesh mesh;
    addSurface(mesh, 10, 0.0, 0.5); // 200 triangles
    const cOctree tree(mesh.verts, mesh.tris);
    EXPECT_TRUE(tree.root.isLeaf());
    EXPECT_EQ(tree.root.numPolys(), 200u);
    EXPECT_EQ(tree.root.level, 1);
    EXPECT_EQ(tree.findNode("0"), &tree.root);
    EXPECT_EQ(tree.findNode("0-1"), nullptr);
    // The root is a cube whose side is the longest extent, 10, enlarged by 5 percent to 10.5.
    EXPECT_DOUBLE_EQ(tree.root.size, 10.0 * 1.05);
    EXPECT_DOUBLE_EQ(tree.root.position.x, 5.0);
}

TEST(PolygonOctree, SplitNodesHandTheirTrianglesToEveryChildTheyTouch)
{
    Mesh mesh;
    addSurface(mesh, 30, 0.0, 2.0); // 1800 triangles
    const cOctree tree(mesh.verts, mesh.tris);
    ASSERT_FALSE(tree.root.isLeaf());
    EXPECT_TRUE(tree.root.data.empty());
    ASSERT_EQ(tree.root.branches.size(), 8u);

    const cOctNode* child = tree.findNode("0-3");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, &tree.root.branches[3]);
    EXPECT_EQ(child->level, 2);
    EXPECT_DOUBLE_EQ(child->size, tree.root.size * 0.5);
    // A child has half the root's side, so its centre is a quarter of that side away along each
    // axis. Branch 3 lies on the positive side in x and y and on the negative side in z.
    EXPECT_EQ(child->position, tree.root.position + glm::dvec3(1, 1, -1) * (tree.root.size * 0.25));

    // Every leaf a triangle touches holds it, and no other leaf does.
    std::vector<const cOctNode*> leaves;
    // The lambda receives itself as an argument because it cannot name itself while its type is
    // still being deduced. It visits children in branch order, which fixes the order of leaves.
    auto collect = [&](const cOctNode& n, auto& self) -> void {
        EXPECT_TRUE(n.isLeaf() || n.data.empty()) << n.nid;
        EXPECT_LE(n.level, cOctNode::MAX_DEPTH);
        if (n.isLeaf()) leaves.push_back(&n);
        for (const auto& b : n.branches) {
            EXPECT_EQ(b.nid.rfind(n.nid + "-", 0), 0u);
            self(b, self);
        }
    };
    collect(tree.root, collect);
    for (int label : {0, 777, 1799}) {
        std::vector<const cOctNode*> touching;
        for (const cOctNode* leaf : leaves)
            if (tree.polyList[label].touchesNode(*leaf)) touching.push_back(leaf);
        // This compares vectors, so nodesWithPolygon must return the leaves in the same
        // depth-first order as well as the same leaves.
        EXPECT_EQ(tree.nodesWithPolygon(label), touching) << label;
        EXPECT_FALSE(touching.empty());
    }
}

TEST(PolygonOctree, RayQueriesFindExactlyTheCrossedTriangles)
{
    Mesh mesh;
    addSurface(mesh, 24, 0.0, 1.5);
    addSurface(mesh, 24, 4.0, 1.0); // a second sheet above, so rays cross two
    const cOctree tree(mesh.verts, mesh.tris);
    ASSERT_FALSE(tree.root.isLeaf());

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-2.0, 26.0), unit(-1.0, 1.0);
    std::vector<cOctLine> lines;
    for (int i = 0; i < 300; ++i) {
        // Rays start at z = 10, above both sheets, which reach at most 5, and head down. The start
        // range goes 2 past the mesh on each side, so some rays miss.
        const glm::dvec3 p0(coord(rng), coord(rng), 10.0);
        const glm::dvec3 dir(unit(rng) * 0.5, unit(rng) * 0.5, -1.0);
        lines.emplace_back(p0, glm::normalize(dir), 1);
    }
    int crossing = 0;
    for (const auto& line : lines) {
        const std::set<int> expected = bruteForceHits(tree, line);
        const auto hits = tree.intersectRay(line);
        std::set<int> got;
        for (size_t i = 0; i < hits.size(); ++i) {
            got.insert(hits[i].label);
            EXPECT_LT(glm::length(hits[i].p - (line.p0 + line.dir * hits[i].s)), 1e-9);
            // Hits must come in rising distance along the line.
            if (i > 0) {
                EXPECT_LE(hits[i - 1].s, hits[i].s);
            }
        }
        EXPECT_EQ(got, expected);
        crossing += !expected.empty();
    }
    // Guards against a test that passes because nearly all rays miss and both answers are empty.
    EXPECT_GT(crossing, 150);

    // The result has one entry per line, in input order: 1 for a hit and 0 for a miss. The sorted
    // variant may visit nodes differently but must agree.
    const std::vector<int> hit = tree.raysHit(lines);
    EXPECT_EQ(tree.raysHitSorted(lines), hit);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(hit[i], bruteForceHits(tree, lines[i]).empty() ? 0 : 1);

    const auto sorted = tree.sortedNodesAlongRay(lines[0]);
    ASSERT_GT(sorted.size(), 1u);
    // Order is by the node centre's distance measured along the ray, so neighbouring entries may
    // be equal.
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(glm::dot(sorted[i - 1]->position - lines[0].p0, lines[0].dir),
                  glm::dot(sorted[i]->position - lines[0].p0, lines[0].dir));
}

TEST(PolygonOctree, HitsBehindTheOriginCountAndParallelLinesMiss)
{
    Mesh mesh;
    mesh.verts = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 2}, {4, 0, 2}, {0, 4, 2}};
    mesh.tris = {{0, 1, 2}, {3, 4, 5}};
    const cOctree tree(mesh.verts, mesh.tris);

    // Starts between the sheets, points up: the lower one lies behind.
    const cOctLine up(glm::dvec3(1, 1, 0.5), glm::dvec3(1, 1, 3), 0);
    // With a last argument of 0 the second vector is a point to aim at, and the direction (0, 0,
    // 2.5) is scaled to length 1. With 1 it is the direction itself. Unit length makes s a true
    // distance: 0 - 0.5 = -0.5 and 2 - 0.5 = 1.5.
    EXPECT_EQ(up.dir, glm::dvec3(0, 0, 1));
    const auto hits = tree.intersectRay(up);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].label, 0);
    EXPECT_DOUBLE_EQ(hits[0].s, -0.5);
    EXPECT_EQ(hits[1].label, 1);
    EXPECT_DOUBLE_EQ(hits[1].s, 1.5);

    const cOctLine inPlane(glm::dvec3(-1, 1, 0), glm::dvec3(1, 0, 0), 1);
    EXPECT_TRUE(tree.intersectRay(inPlane).empty());
    EXPECT_EQ(tree.raysHit({inPlane, up}), (std::vector<int>{0, 1}));

    // The entry-only test counts only lines travelling along the normal.
    const glm::dvec3 n = tree.polyList[0].N;
    EXPECT_EQ(n, glm::dvec3(0, 0, 1));
    // This line starts at z = 5 and moves away from the triangle, yet it counts, because only its
    // direction relative to the normal matters here, not which side it starts on.
    const cOctLine along(glm::dvec3(1, 1, 5), n, 1);
    const cOctLine against(glm::dvec3(1, 1, 5), -n, 1);
    EXPECT_TRUE(tree.polyList[0].intersectRay(along, true));
    EXPECT_FALSE(tree.polyList[0].intersectRay(against, true));
    EXPECT_TRUE(tree.polyList[0].intersectRay(against, false));
}

TEST(PolygonOctree, SphereCountsTrianglesByTheirBoxCorners)
{
    Mesh mesh;
    mesh.verts = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {20, 20, 0}, {21, 20, 0}, {20, 21, 0}};
    mesh.tris = {{0, 1, 2}, {3, 4, 5}};
    const cOctree tree(mesh.verts, mesh.tris);

    // Inside the big triangle, far from its box corners (0,0,0) and (10,10,0).
    EXPECT_TRUE(tree.getListPolysIntersectSphere({3, 3, 0}, 1.0).empty());
    // Corner (0, 0, 0) is about 1.41 away, within 2. From (15, 15, 0) the nearest box corners of
    // both triangles, (10, 10, 0) and (20, 20, 0), are about 7.07 away, within 8.
    EXPECT_EQ(tree.getListPolysIntersectSphere({1, 1, 0}, 2.0), std::set<int>{0});
    EXPECT_EQ(tree.getListPolysIntersectSphere({15, 15, 0}, 8.0), (std::set<int>{0, 1}));

    // These are the bounds of the triangles themselves, without the margin of the root cube.
    const auto bounds = tree.polygonBounds();
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->first, glm::dvec3(0, 0, 0));
    EXPECT_EQ(bounds->second, glm::dvec3(21, 21, 0));
}

TEST(PolygonOctree, SphereReportsAStraddlingTriangleOnce)
{
    Mesh mesh;
    addSurface(mesh, 30, 0.0, 2.0);
    const cOctree tree(mesh.verts, mesh.tris);
    // The root's centre touches all eight children, so triangles near it are held by several
    // leaves, yet each label must be reported once.
    const glm::dvec3 centre = tree.root.position;
    std::set<int> expected;
    for (const auto& poly : tree.polyList)
        if (glm::length(centre - poly.lowVert) <= 3.0 || glm::length(centre - poly.uppVert) <= 3.0)
            expected.insert(poly.label);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(tree.getListPolysIntersectSphere(centre, 3.0), expected);
}

TEST(PolygonOctree, BadAndDegenerateMeshes)
{
    Mesh bad;
    bad.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Index 3 is one past the last of three vertices; below, -1 checks the other end of the range.
    bad.tris = {{0, 1, 3}};
    EXPECT_THROW(cOctree(bad.verts, bad.tris), std::out_of_range);
    bad.tris = {{-1, 1, 2}};
    EXPECT_THROW(cOctree(bad.verts, bad.tris), std::out_of_range);

    // A mesh without triangles still gives a usable tree, whose bounds are absent instead of zero.
    const cOctree empty({}, {});
    EXPECT_FALSE(empty.polygonBounds());
    EXPECT_TRUE(empty.intersectRay(cOctLine()).empty());

    // Hundreds of triangles collapsed onto one point: a cube of no size is not split.
    Mesh point;
    point.verts.assign(3, glm::dvec3(2, 2, 2));
    point.tris.assign(500, {0, 1, 2});
    const cOctree collapsed(point.verts, point.tris);
    EXPECT_TRUE(collapsed.root.isLeaf());
    EXPECT_EQ(collapsed.root.numPolys(), 500u);
    // The line passes through the point itself, but a triangle without area has no plane to cross
    // and is not hit.
    EXPECT_TRUE(collapsed.intersectRay(cOctLine(glm::dvec3(2, 2, 0), glm::dvec3(0, 0, 1), 1)).empty());
}
