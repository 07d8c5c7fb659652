/*
 * Checks how points are bound to the triangles of a 3D mesh and carried along when the mesh object
 * moves. A small square mesh and a region with its flat point array feed a binding, which is
 * computed while the object is still in its bind pose. The tests then transform the object, call
 * updateWorld, warp the points and compare their x and y with positions worked out by hand.
 * Settings such as the point array, bind scale and back projection go in before computeBindings,
 * because that call chooses the triangles.
 */
#include <gtest/gtest.h>

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "motors/deform/mesh_object.h"
#include "motors/deform/region_mesh_bind.h"
#include "support/region_set.h"

using glm::vec2;
using glm::vec3;
using meshSceneGraph::meshObject;
using RegionMeshWarp::RegionMeshBind;
using tvk::test::regionSet;

namespace {

// The square (-10, -10) .. (10, 10) on the plane z = slope * x, as two triangles wound
// clockwise in the x-y projection (the side a region binds to by default); with a back side,
// the same square at z = 4 wound the other way.
meshObject tiltedSquare(float slope, bool withBackSide = false)
{
    meshObject object;
    for (vec2 p : {vec2(-10, -10), vec2(10, -10), vec2(10, 10), vec2(-10, 10)})
        object.addVertex(vec3(p, slope * p.x));
    // Triangle 0 covers the half below the diagonal y = x and triangle 1 the half above it; the
    // bind scale test relies on this split.
    object.addTriangle(0, 2, 1);
    object.addTriangle(0, 3, 2);
    if (withBackSide) {
        for (vec2 p : {vec2(-10, -10), vec2(10, -10), vec2(10, 10), vec2(-10, 10)})
            object.addVertex(vec3(p, 4.0f));
        // The back side takes indices 2 and 3, so a triangle index of 2 or more identifies it.
        object.addTriangle(4, 5, 6);
        object.addTriangle(4, 6, 7);
    }
    // The world state is refreshed once the geometry is in place, and again by each test that
    // changes the transform.
    object.updateWorld();
    return object;
}

// A region of pts.size() points (its own rest points do not matter to the binding).
struct boundRegion {
    regionSet set;
    std::vector<float> flat;

    explicit boundRegion(const std::vector<vec3>& pts)
    {
        // Index 0 exists for any non-empty pts, so the single degenerate triangle below also suits
        // a region of one point.
        std::vector<vec2> rest(pts.size(), vec2(0.0f));
        set.add("r", 1, rest, {0, 0, 0});
        set.build();
        for (const vec3& p : pts)
            flat.insert(flat.end(), {p.x, p.y, p.z});
    }
    RegionMeshBind bind(meshObject& object, bool surfaceBound = true)
    {
        // The binding is given the addresses of this region set and of the object, so both must
        // outlive it.
        RegionMeshBind b(&set[0], &object);
        b.setSurfaceBound(surfaceBound);
        b.setPts(flat.data());
        b.computeBindings();
        return b;
    }
};

// Points are stored as x, y, z triples, so point i starts at 3 * i; z is left out of the
// comparison.
vec2 ptXY(const RegionMeshBind& b, int i)
{
    return vec2(b.getPts()[3 * i], b.getPts()[3 * i + 1]);
}

void expectXY(const RegionMeshBind& b, int i, vec2 want)
{
    EXPECT_NEAR(ptXY(b, i).x, want.x, 1e-4f) << "point " << i;
    EXPECT_NEAR(ptXY(b, i).y, want.y, 1e-4f) << "point " << i;
}

} // namespace

TEST(RegionMeshBind, InBindPoseSurfacePointsLandOnTheirTrianglePlane)
{
    meshObject object = tiltedSquare(0.5f);
    // Inside; inside; outside every triangle.
    boundRegion region({{1, 0, 0}, {4, 2, 0}, {30, 0, 0}});

    RegionMeshBind surface = region.bind(object);
    ASSERT_EQ(surface.getBindings().size(), 3u);
    EXPECT_TRUE(surface.getBindings()[0].inside);
    EXPECT_FALSE(surface.getBindings()[2].inside);
    surface.warpPts();
    // The orthogonal projection onto z = x / 2 moves a point by -0.4 * (p.z - p.x / 2) * (-1/2, 0, 1).
    expectXY(surface, 0, {0.8f, 0.0f});
    // At x = 4 the plane is 2 high, and the foot of the perpendicular from (4, 2, 0) is (3.2, 2,
    // 1.6), which satisfies 1.6 = 3.2 / 2.
    expectXY(surface, 1, {3.2f, 2.0f});
    // A point outside the triangles is not projected, even with surface binding on.
    expectXY(surface, 2, {30.0f, 0.0f});

    // Without surface binding a point keeps its offset from the triangle, so in the bind pose it
    // stays where it was.
    RegionMeshBind attachment = region.bind(object, false);
    attachment.warpPts();
    expectXY(attachment, 0, {1.0f, 0.0f});
    expectXY(attachment, 1, {4.0f, 2.0f});
}

TEST(RegionMeshBind, PointsMoveRigidlyWithTheirTriangles)
{
    meshObject object = tiltedSquare(0.5f);
    const vec3 inside(1, 0, 0), projected(0.8f, 0.0f, 0.4f), outside(30, 0, 2);
    boundRegion region({inside, outside});
    // Both bindings are made before the object moves, so the later warp shows the motion since the
    // bind pose.
    RegionMeshBind surface = region.bind(object);
    RegionMeshBind attachment = region.bind(object, false);

    object.setTranslate(vec3(3, 1, 2));
    object.setRotate(vec3(20, 30, 10));
    object.updateWorld();
    // The expected motion is built separately from the object: rotate first, then translate.
    const glm::mat4 moved =
        glm::translate(glm::mat4(1.0f), vec3(3, 1, 2)) * meshObject::rotationMatrix({20, 30, 10});
    auto carried = [&](const vec3& p) { return vec2(moved * glm::vec4(p, 1.0f)); };

    surface.warpPts();
    expectXY(surface, 0, carried(projected));
    expectXY(surface, 1, carried(outside)); // keeps its height above the triangle
    attachment.warpPts();
    expectXY(attachment, 0, carried(inside));
}

TEST(RegionMeshBind, ProjectedScaleScalesSurfacePointsAboutTheOrigin)
{
    meshObject object = tiltedSquare(0.0f);
    boundRegion region({{1, 2, 0}});
    RegionMeshBind surface = region.bind(object);
    RegionMeshBind attachment = region.bind(object, false);
    object.setTranslate(vec3(3, 1, 0));
    object.setLocalTranslate(vec3(1, 1, 0));
    object.setProjectedScale(vec3(2, 3, 1));
    object.updateWorld();
    surface.warpPts();
    // The bound point (1, 2) moves by (3, 1) + (1, 1). The scale then stretches its offset (1, 2)
    // from the origin to (2, 6), giving (6, 8); the attachment ignores the projected scale.
    attachment.warpPts();
    // Carried to (5, 4); the origin is (4, 2).
    expectXY(surface, 0, {4.0f + 2.0f, 2.0f + 6.0f});
    expectXY(attachment, 0, {5.0f, 4.0f});
}

TEST(RegionMeshBind, BindScaleOnlyChoosesTheTriangle)
{
    meshObject object = tiltedSquare(0.0f);
    // Centroid (1.8, 1); the last point lies below the diagonal y = x, but twice as far from
    // the centroid it lies above it.
    boundRegion region({{3, 0, 0}, {3, 2, 0}, {0, 1, 0}, {1.2f, 1.0f, 0}});
    RegionMeshBind plain = region.bind(object);
    RegionMeshBind scaled(&region.set[0], &object);
    scaled.setPts(region.flat.data());
    // Doubling the offset (-0.6, 0) from the centroid moves the lookup point from (1.2, 1) to
    // (0.6, 1), where y exceeds x, so triangle 1 is chosen.
    scaled.setBindScale(vec2(2, 2));
    scaled.computeBindings();
    EXPECT_EQ(plain.getBindings()[3].tri, 0);
    EXPECT_EQ(scaled.getBindings()[3].tri, 1);
    // The warp returns the unscaled position, although that point lies outside the chosen
    // triangle.
    scaled.warpPts();
    expectXY(scaled, 3, {1.2f, 1.0f});
}

TEST(RegionMeshBind, BackProjectionBindsToTheOtherWinding)
{
    meshObject object = tiltedSquare(0.0f, true);
    // The third point is outside the square, so choosing by winding is checked for the outside
    // case too.
    boundRegion region({{1, -2, 0}, {-3, 5, 0}, {50, 0, 0}});
    for (bool back : {false, true}) {
        SCOPED_TRACE(back);
        RegionMeshBind bind(&region.set[0], &object);
        bind.setBackProjection(back);
        bind.setPts(region.flat.data());
        bind.computeBindings();
        for (const auto& b : bind.getBindings())
            EXPECT_EQ(b.tri >= 2, back);
    }
}

TEST(RegionMeshBind, AnObjectWithoutTrianglesLeavesPointsAlone)
{
    meshObject empty;
    boundRegion region({{1, 2, 0}});
    RegionMeshBind bind = region.bind(empty);
    ASSERT_EQ(bind.getBindings().size(), 1u);
    // The index is 0 even though there is no triangle 0, so tri alone does not prove that a
    // triangle was found.
    EXPECT_EQ(bind.getBindings()[0].tri, 0);
    EXPECT_FALSE(bind.getBindings()[0].inside);
    bind.warpPts();
    expectXY(bind, 0, {1.0f, 2.0f});
}
