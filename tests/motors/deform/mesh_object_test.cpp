/*
 * Checks meshObject through its public calls: the shape that makeIcoSphere builds, the triangle
 * queries, and the order in which the outer and local transforms act on a point. An object keeps
 * rest vertices apart from transformed ones, and the transformed ones change when updateWorld or
 * updateLocal is called. The tests therefore set everything first, update, and then read getVerts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "motors/deform/mesh_object.h"

using glm::vec3;
using meshSceneGraph::meshObject;

namespace {

// Compares x, y and z and leaves w out, since the expected point has no fourth component.
void expectVec3Near(const glm::vec4& got, const vec3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

meshObject pointObject(const vec3& p)
{
    meshObject object;
    object.addVertex(p);
    return object;
}

} // namespace

TEST(MeshObject, IcoSphereIsAClosedUnitSphereOfTheRightSize)
{
    // Each level splits a triangle into four, giving 20 * 4^L triangles and 10 * 4^L + 2 vertices:
    // level 3 has 20 * 64 = 1280 and 642. A vertex left over from before the call would make the
    // first count 13 instead of 12.
    const std::pair<int, int> counts[] = {{12, 20}, {42, 80}, {642, 1280}, {10242, 20480}};
    const int levels[] = {0, 1, 3, 5};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(levels[k]);
        meshObject sphere;
        sphere.addVertex(vec3(7.0f)); // replaced
        sphere.makeIcoSphere(levels[k]);
        ASSERT_EQ(int(sphere.getRestVerts().size()), counts[k].first);
        ASSERT_EQ(sphere.getTriangleCount(), counts[k].second);
        for (const glm::vec4& v : sphere.getRestVerts())
            ASSERT_NEAR(glm::length(vec3(v)), 1.0f, 1e-5f);
        for (const glm::vec4& v : sphere.getVerts())
            ASSERT_EQ(v, glm::vec4(0, 0, 0, 1));

        // Every edge is shared by exactly two triangles, walked in opposite directions, and
        // every triangle faces the same way relative to the outside.
        std::map<std::pair<int, int>, int> directed;
        int outward = 0;
        for (int t = 0; t < sphere.getTriangleCount(); ++t) {
            int a, b, c;
            sphere.getTriangleIndices(t, a, b, c);
            for (auto [i, j] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
                ++directed[{i, j}];
            const vec3 pa(sphere.getRestVerts()[a]), pb(sphere.getRestVerts()[b]),
                pc(sphere.getRestVerts()[c]);
            // The cross product is the triangle's normal and the sum of the corners points away
            // from the origin, so a positive dot product means the winding faces outward. Either
            // winding passes below, but a mixture does not.
            if (glm::dot(glm::cross(pb - pa, pc - pa), pa + pb + pc) > 0.0f) ++outward;
        }
        // With one triangle per directed edge and its reverse also present, there are no holes,
        // doubled faces or flipped neighbours.
        for (const auto& [edge, count] : directed) {
            ASSERT_EQ(count, 1);
            ASSERT_EQ(directed.count({edge.second, edge.first}), 1u);
        }
        EXPECT_TRUE(outward == 0 || outward == sphere.getTriangleCount());
    }
}

TEST(MeshObject, TriangleQueriesReadTheTransformedVertices)
{
    meshObject object;
    EXPECT_EQ(object.addVertex(vec3(0, 0, 0)), 0);
    EXPECT_EQ(object.addVertex(vec3(1, 0, 0)), 1);
    EXPECT_EQ(object.addVertex(vec3(0, 1, 2)), 2);
    object.addTriangle(2, 0, 1);
    object.setTranslate(vec3(10, 0, 0));
    object.updateWorld();
    int a, b, c;
    object.getTriangleIndices(0, a, b, c);
    EXPECT_EQ(std::tuple(a, b, c), std::tuple(2, 0, 1));
    vec3 pa, pb, pc;
    object.getTriangleVerts(0, pa, pb, pc);
    // Corners come back in the order given to addTriangle, so the first is vertex 2: (0, 1, 2)
    // moved by 10 in x.
    EXPECT_EQ(pa, vec3(10, 1, 2));
    EXPECT_EQ(pb, vec3(10, 0, 0));
    EXPECT_EQ(pc, vec3(11, 0, 0));
}

TEST(MeshObject, WorldTransformOrder)
{
    struct Case {
        const char* what;
        vec3 translate, rotate, scale, localTranslate, localRotate, localScale;
        vec3 in, out;
    };
    const vec3 o(0.0f), one(1.0f);
    // Each case gives a different result if two steps are swapped. With the inner scale first, (1,
    // 0, 0) becomes (3, 0, 0), the inner turn makes it (0, 3, 0) and the outer turn (-3, 0, 0);
    // scaling after the inner turn would end at (-1, 0, 0).
    const Case cases[] = {
        {"initial settings leave points alone", o, o, one, o, o, one, {1, 2, 3}, {1, 2, 3}},
        {"yaw 90 turns x to -z", o, {0, 90, 0}, one, o, o, one, {1, 0, 0}, {0, 0, -1}},
        {"yaw 90 turns z to x", o, {0, 90, 0}, one, o, o, one, {0, 0, 1}, {1, 0, 0}},
        {"both translations add outside the scale",
         {10, 0, 0},
         o,
         {2, 2, 2},
         {0, 5, 0},
         o,
         one,
         {1, 0, 0},
         {12, 5, 0}},
        {"the object turns about its own origin",
         o,
         {0, 0, 90},
         one,
         {0, 5, 0},
         o,
         one,
         {1, 0, 0},
         {0, 6, 0}},
        {"pitch then yaw", o, {90, 90, 0}, one, o, o, one, {0, 1, 0}, {1, 0, 0}},
        {"inner scale before inner and outer turns",
         o,
         {0, 0, 90},
         one,
         o,
         {0, 0, 90},
         {3, 1, 1},
         {1, 0, 0},
         {-3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        meshObject object = pointObject(c.in);
        object.setTranslate(c.translate);
        object.setRotate(c.rotate);
        object.setScale(c.scale);
        object.setLocalTranslate(c.localTranslate);
        object.setLocalRotate(c.localRotate);
        object.setLocalScale(c.localScale);
        expectVec3Near(object.getVerts()[0], vec3(0.0f)); // nothing moves before an update
        object.updateWorld();
        expectVec3Near(object.getVerts()[0], c.out);
    }
}

TEST(MeshObject, LocalUpdateUsesTheInnerTransformOnly)
{
    meshObject object = pointObject(vec3(1, 0, 0));
    object.setTranslate(vec3(100, 0, 0));
    object.setRotate(vec3(0, 0, 45));
    object.setLocalTranslate(vec3(0, 5, 0));
    object.setLocalRotate(vec3(0, 0, 90));
    object.setLocalScale(vec3(2, 1, 1));
    object.updateLocal();
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (0, 7, 0). The outer move
    // of 100 must not show.
    expectVec3Near(object.getVerts()[0], vec3(0, 7, 0));
}
