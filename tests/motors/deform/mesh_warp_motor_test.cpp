/*
 * Checks the warp motors and their manager from cached deformation to warped regions. A rig fills
 * regions with known displacements and caches them as frames; resetMotors then rewinds the motors,
 * and runStep reads a cached frame, binds its points to the sphere's triangles and writes the
 * result as post displacements. Regions bound by no motor are replayed from the same cache by a
 * separate call. Other tests cover the factory, the id lists, motor naming, and saving to and
 * loading from JSON.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/motor_factories.h"
#include "support/region_set.h"
#include "support/report_capture.h"

using glm::vec2;
using glm::vec3;
using tvk::test::regionSet;

namespace {

const char* kCurveNames[9] = {"TranslateX", "TranslateY", "TranslateZ", "RotateX", "RotateY",
                              "RotateZ",    "ScaleX",     "ScaleY",     "ScaleZ"};

// Installs a one-key curve at time 0, replacing an earlier curve of that name. Tests use this to
// change one value while the other curves stay neutral.
void setCurve(meshWarpMotor& motor, const std::string& name, float value)
{
    motor.setInterpolator(name, new bezierPathSplineInterpolator(0.0f, value));
}

// Three regions: "near" lies over the middle of the sphere (radius 10, centred on (2, 1)),
// "far" beside it, outside every triangle, and "other" is bound by no warp motor. No bones:
// the skinning gives every region its rest points plus its displacements.
struct warpRig {
    // The map and the motor hold pointers to these regions, so the set is declared first and
    // destroyed last.
    regionSet set;
    meshWarpMotorManager::regionsMapType map;
    meshWarpMotorManager mgr;
    meshSphereWarpMotor* motor = new meshSphereWarpMotor();

    warpRig()
    {
        // The points span x 0 to 2 and y -1 to 1, less than 3 units from the sphere's centre, so
        // small shifts keep them well inside the radius of 10.
        set.add("near", 1, regionSet::gridPts(3, 3, vec2(0, -1), 1.0f), regionSet::gridTris(3, 3));
        set.add("far", 2, regionSet::gridPts(2, 2, vec2(30, 0), 1.0f), regionSet::gridTris(2, 2));
        set.add("other", 3, regionSet::gridPts(2, 2, vec2(-5, 5), 1.0f), regionSet::gridTris(2, 2));
        set.build();
        for (meshRenderRegion* r : set.all()) {
            map[r->getName()] = r;
            r->buildFastWeights({});
        }
        // Neutral values: 0 for the six translation and rotation curves, 1 for the three scale
        // curves.
        for (int k = 0; k < 9; ++k)
            setCurve(*motor, kCurveNames[k], k >= 6 ? 1.0f : 0.0f);
        motor->setMeshScale(vec3(10.0f));
        motor->setMeshTranslate(vec3(2, 1, 0));
        motor->buildDisplayMesh();
        motor->buildWarpMesh();
        // The order matters to the tests: "near" is added first and they expect its bind at index
        // 0.
        motor->addRegion(&set[0]);
        motor->addRegion(&set[1]);
        // The name is chosen before the motor joins the manager. As the first one it becomes
        // "mesh_warp_1", which the round-trip test looks up.
        motor->setName(mgr.makeUniqueMotorName());
        mgr.addMotor(motor);
    }
    meshRenderRegion& region(const std::string& name) { return *map.at(name); }

    // Caches frames 0 .. count-1, every point of every region locally displaced by shift(frame).
    void cacheFrames(int count, const std::function<vec2(int)>& shift)
    {
        for (int f = 0; f < count; ++f) {
            for (meshRenderRegion* r : set.all()) {
                // A step leaves a region with local displacements off and post displacements on,
                // so both flags are set again here before the frame is recorded.
                r->setUseLocalDisplacements(true);
                r->setUsePostDisplacements(false);
                std::fill(r->getLocalDisplacements().begin(), r->getLocalDisplacements().end(), shift(f));
            }
            mgr.cacheFrame(map, f);
        }
    }
    // Where the last step put every point of a region: its rest point plus its post displacement.
    std::vector<vec2> warped(const std::string& name)
    {
        // Meaningful only after a step or a replay has filled the post displacements; the region's
        // use flags are not consulted.
        meshRenderRegion& r = region(name);
        std::vector<vec2> out;
        for (int i = 0; i < r.getNumPts(); ++i)
            out.push_back(r.getRestPtXY(i) + r.getPostDisplacements()[std::size_t(i)]);
        return out;
    }
};

void expectPtsNear(const std::vector<vec2>& got, const std::vector<vec2>& want, float tol = 1e-3f)
{
    // Guards the indexing below. A failed ASSERT leaves this helper only, and the calling test
    // carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

std::string toText(const rapidjson::Value& v)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return buffer.GetString();
}

// Saves one manager and loads another by way of real JSON text, so only what survives writing and
// parsing can reach the second. The write must be prepared before dataWrite, and the value is read
// from the node afterwards.
void roundTrip(meshWarpMotorManager& from, meshWarpMotorManager& into)
{
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&from, doc);
    from.dataWrite(doc);
    rapidjson::Document back;
    back.Parse(toText(from.getValue()).c_str());
    ASSERT_FALSE(back.HasParseError());
    into.dataReadBack(back, back);
}

} // namespace

TEST(SphereWarpMotor, InstalledSpheresLieOnTheMeshEllipsoid)
{
    meshSphereWarpMotor motor;
    EXPECT_EQ(motor.getTypeName(), "meshSphereWarpMotor");
    const vec3 scale(2, 3, 4), rotate(30, 45, 10), translate(5, 6, 7), curveTranslate(1, -2, 0);
    motor.setMeshScale(scale);
    motor.setMeshRotate(rotate);
    motor.setMeshTranslate(translate);
    motor.buildDisplayMesh();
    motor.buildWarpMesh();
    EXPECT_EQ(motor.getWarpObject().getTriangleCount(), 20480);
    EXPECT_EQ(motor.getDisplayObject().getTriangleCount(), 1280);

    // Only two of the nine curves exist here. The check below still expects the mesh's own scale
    // and rotation, so absent curves must have no effect.
    setCurve(motor, "TranslateX", curveTranslate.x);
    setCurve(motor, "TranslateY", curveTranslate.y);
    // The curves must be evaluated before applyWarp, which places the sphere with their current
    // values.
    motor.updateInterpolators();
    motor.applyWarp(); // no regions: only places the warp sphere
    motor.getDisplayObject().updateWorld();
    // The transpose of a rotation is its inverse. Undoing the centre, the turn and the scale in
    // that order takes a point of the ellipsoid back to the unit sphere, where its length is 1.
    const glm::mat4 unturn = glm::transpose(meshSceneGraph::meshObject::rotationMatrix(rotate));
    auto onEllipsoid = [&](const glm::vec4& v, const vec3& centre) {
        const vec3 local = vec3(unturn * glm::vec4(vec3(v) - centre, 0.0f)) / scale;
        return std::abs(glm::length(local) - 1.0f) < 1e-4f;
    };
    // The curve translation moves the warp sphere only: its centre is (5, 6, 7) + (1, -2, 0) = (6,
    // 4, 7), while the display sphere stays at (5, 6, 7).
    for (const glm::vec4& v : motor.getWarpObject().getVerts())
        ASSERT_TRUE(onEllipsoid(v, translate + curveTranslate));
    for (const glm::vec4& v : motor.getDisplayObject().getVerts())
        ASSERT_TRUE(onEllipsoid(v, translate));
}

TEST(SphereWarpMotor, FactoryKnowsOnlyItsSavedName)
{
    std::unique_ptr<meshSphereWarpMotor> motor(meshBoneUtil::createSphereWarpMotor("meshSphereWarpMotor"));
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getName(), "");
    EXPECT_TRUE(motor->interpolators.empty()) << "the installer makes the curves";
    EXPECT_EQ(motor->getInterpolatorNames().size(), 9u);
    // The name must match exactly: a trailing space, a different case, the base class name and an
    // empty string all give null.
    for (const char* name : {"meshSphereWarpMotor ", "meshsphereWarpMotor", "meshWarpMotor", ""})
        EXPECT_EQ(meshBoneUtil::createSphereWarpMotor(name), nullptr) << name;
    // The deform factory does not build warp motors, so a loader has to ask the right factory.
    EXPECT_EQ(meshBoneUtil::createDeformMotor("meshSphereWarpMotor"), nullptr);
}

TEST(WarpMotor, CurvesMoveTheBoundRegionsAboutTheSphereCentre)
{
    // With the installed values the regions come back where the surface put them; each curve
    // then moves that result as the surface's translation, turn or projected scale would.
    warpRig base;
    base.cacheFrames(1, [](int) { return vec2(0.5f, 0.25f); });
    base.mgr.resetMotors(0.0f);
    base.mgr.runStep();
    // The neutral result serves as the reference for every case, so the expected values carry only
    // the curve's own effect.
    const std::vector<vec2> identity = base.warped("near");
    const vec2 centre(2, 1);

    struct Case {
        const char* curve;
        float value;
        std::function<vec2(vec2)> expected;
    };
    // For a point at (0.5, -0.75) the offset from the centre (2, 1) is (-1.5, -1.75). RotateZ 90
    // turns that into (1.75, -1.5), giving (3.75, -0.5); ScaleX 2 makes it (-3, -1.75), giving
    // (-1, -0.75).
    const Case cases[] = {
        {"TranslateX", 4.0f, [](vec2 p) { return p + vec2(4, 0); }},
        {"TranslateY", -3.0f, [](vec2 p) { return p + vec2(0, -3); }},
        {"RotateZ", 90.0f, [&](vec2 p) { return centre + vec2(-(p - centre).y, (p - centre).x); }},
        {"ScaleX", 2.0f, [&](vec2 p) { return centre + (p - centre) * vec2(2, 1); }},
        {"ScaleY", 0.5f, [&](vec2 p) { return centre + (p - centre) * vec2(1, 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        // A fresh rig per case keeps one case's curve out of the next.
        warpRig rig;
        rig.cacheFrames(1, [](int) { return vec2(0.5f, 0.25f); });
        setCurve(*rig.motor, c.curve, c.value);
        rig.mgr.resetMotors(0.0f);
        rig.mgr.runStep();
        std::vector<vec2> want;
        for (vec2 p : identity)
            want.push_back(c.expected(p));
        expectPtsNear(rig.warped("near"), want);
        // The result replaces the local deformation instead of adding to it: the flags switch
        // over, so the cached shift is not applied twice.
        EXPECT_FALSE(rig.region("near").getUseLocalDisplacements());
        EXPECT_TRUE(rig.region("near").getUsePostDisplacements());
    }
}

TEST(WarpMotor, PointsOutsideTheSurfaceKeepTheirDeformation)
{
    warpRig rig;
    rig.cacheFrames(1, [](int) { return vec2(0.5f, -2.0f); });
    rig.mgr.resetMotors(0.0f);
    rig.mgr.runStep();
    // "far" has no triangle to bind to, so its cached shift passes unchanged into the post
    // displacements.
    for (const vec2& d : rig.region("far").getPostDisplacements()) {
        EXPECT_NEAR(d.x, 0.5f, 1e-4f);
        EXPECT_NEAR(d.y, -2.0f, 1e-4f);
    }
    for (const vec2& d : rig.region("far").getLocalDisplacements())
        EXPECT_EQ(d, vec2(0.0f)) << "zeroed";
}

TEST(WarpMotor, StepsReadSuccessiveCachedFramesAndRepeatTheLast)
{
    warpRig rig;
    rig.cacheFrames(3, [](int f) { return vec2(float(f), 0.0f); });
    rig.mgr.resetMotors(0.0f);
    // Shifts of 0, 1 and 2 are cached, so steps four and five have no frame of their own and reuse
    // the last one.
    for (float want : {0.0f, 1.0f, 2.0f, 2.0f, 2.0f}) {
        rig.mgr.runStep();
        EXPECT_NEAR(rig.region("far").getPostDisplacements()[0].x, want, 1e-4f);
    }
    // The counter counts steps and is not held at the last cached frame: it reaches 5 with only
    // three frames cached.
    EXPECT_EQ(rig.motor->getFrameCounter(), 5);
    rig.mgr.resetMotors(0.0f);
    EXPECT_EQ(rig.motor->getFrameCounter(), 0);
}

// A reset asks for a new binding. The sphere motor clears that request with its first step, while
// the base class leaves it standing after a step.
TEST(WarpMotor, SphereBindsOncePerResetTheBaseAtEveryStep)
{
    warpRig rig;
    rig.cacheFrames(1, [](int) { return vec2(0.0f); });
    rig.mgr.resetMotors(0.0f);
    EXPECT_TRUE(rig.motor->getNeedsRebind());
    rig.mgr.runStep();
    EXPECT_FALSE(rig.motor->getNeedsRebind());
    // Both regions get a bind, including "far", which lies outside every triangle.
    EXPECT_EQ(rig.motor->getBinds().size(), 2u);

    auto* plain = new meshWarpMotor();
    // "other" already has a cached frame because the rig caches every region, so this motor has
    // something to bind.
    plain->addRegion(&rig.region("other"));
    rig.mgr.addMotor(plain);
    rig.mgr.resetMotors(0.0f);
    rig.mgr.runStep();
    EXPECT_TRUE(plain->getNeedsRebind());
    EXPECT_EQ(plain->getBinds().size(), 1u);
}

TEST(WarpMotor, BackProjectionRegionsBindToTheFarSide)
{
    for (bool back : {false, true}) {
        SCOPED_TRACE(back);
        warpRig rig;
        // 1 is the tag id of "near", so "far" keeps the default projection.
        if (back) rig.motor->addBackProjectionId(1);
        rig.cacheFrames(1, [](int) { return vec2(0.0f); });
        rig.mgr.resetMotors(0.0f);
        rig.mgr.runStep();
        ASSERT_EQ(rig.motor->getBinds().size(), 2u);
        const RegionMeshWarp::RegionMeshBind& near = rig.motor->getBinds()[0];
        ASSERT_EQ(near.getRegion(), &rig.region("near"));
        EXPECT_EQ(near.getBackProjection(), back);
        // Over the middle of the sphere every point lies inside a triangle of its side.
        for (const auto& b : near.getBindings()) {
            // The triangle index is used just below, so a point outside stops the test first.
            ASSERT_TRUE(b.inside);
            vec3 p, q, r;
            rig.motor->getWarpObject().getTriangleVerts(b.tri, p, q, r);
            // Twice the signed area of the triangle seen in the xy plane. On an evenly wound
            // sphere the near and far sides have opposite signs, which tells them apart without
            // looking at z.
            const float s = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
            EXPECT_TRUE(back ? s > 0.0f : s < 0.0f);
        }
    }
}

TEST(WarpMotor, RegionsWithoutUsableCacheAreLeftAlone)
{
    warpRig rig;
    meshRenderRegion& near = rig.region("near");
    near.setUseLocalDisplacements(true);
    // A marker value: if it is still there after a step, the region was not written to.
    near.getLocalDisplacements()[0] = vec2(7, 7);

    // Nothing cached at all; then "near" cached at a point count it no longer has.
    rig.mgr.resetMotors(0.0f);
    rig.mgr.runStep();
    EXPECT_TRUE(rig.motor->getBinds().empty());
    EXPECT_EQ(near.getLocalDisplacements()[0], vec2(7, 7));
    EXPECT_FALSE(near.getUsePostDisplacements());

    regionSet smaller;
    // Same name and tag id as the rig's "near" but 3 points instead of 9, so a lookup by name
    // finds a cache that does not fit.
    smaller.add("near", 1, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    smaller.build();
    smaller[0].buildFastWeights({});
    rig.mgr.cacheFrame({{"near", &smaller[0]}}, 0);
    rig.mgr.resetMotors(0.0f);
    rig.mgr.runStep();
    EXPECT_TRUE(rig.motor->getBinds().empty());

    // The same two situations through the replay path: "near" has a cache of the wrong size and
    // "other" has none. Without motors, both count as unwarped.
    meshWarpMotorManager noMotors;
    noMotors.cacheFrame({{"near", &smaller[0]}}, 0);
    noMotors.collectUnwarpedRegions({{"near", &near}, {"other", &rig.region("other")}});
    noMotors.applyUnwarpedRegions(0, 0, 0);
    EXPECT_EQ(near.getLocalDisplacements()[0], vec2(7, 7));
    EXPECT_FALSE(near.getUsePostDisplacements());
    EXPECT_FALSE(rig.region("other").getUsePostDisplacements()) << "never cached";
}

TEST(WarpMotorManager, ReplaysTheCachedDeformationOfUnwarpedRegions)
{
    warpRig rig;
    rig.cacheFrames(3, [](int f) { return vec2(1.0f, float(f)); });
    rig.mgr.collectUnwarpedRegions(rig.map);
    // "near" and "far" are bound by the rig's motor, so only "other" remains.
    ASSERT_EQ(rig.mgr.getUnwarpedRegions(), std::vector<meshRenderRegion*>{&rig.region("other")});

    meshRenderRegion& other = rig.region("other");
    // The cache index is the frame minus the start, held within the cache: 11 - 10 reads frame 1,
    // 13 stays on frame 2 and 9 falls back to frame 0.
    const std::pair<int, float> frames[] = {{10, 0.0f}, {11, 1.0f}, {12, 2.0f}, {13, 2.0f}, {9, 0.0f}};
    for (auto [frame, y] : frames) {
        rig.mgr.applyUnwarpedRegions(10, 12, frame);
        EXPECT_FALSE(other.getUseLocalDisplacements());
        EXPECT_TRUE(other.getUsePostDisplacements());
        for (const vec2& d : other.getPostDisplacements())
            EXPECT_EQ(d, vec2(1.0f, y)) << "frame " << frame;
    }

    // An inactive manager must do nothing in either call. Replaying frame 11 would overwrite the
    // marker with (1, 1), and a step would raise the counter.
    rig.mgr.setActive(false);
    other.getPostDisplacements()[0] = vec2(-1.0f);
    rig.mgr.applyUnwarpedRegions(10, 12, 11);
    rig.mgr.runStep();
    EXPECT_EQ(other.getPostDisplacements()[0], vec2(-1.0f));
    EXPECT_EQ(rig.motor->getFrameCounter(), 0);
}

TEST(WarpMotorManager, CacheFrameOverwritesKnownFramesAndAppendsNewOnes)
{
    warpRig rig;
    rig.cacheFrames(2, [](int f) { return vec2(float(f), 0.0f); });
    // This reference follows the cache as frames are added. It must not be used once the cache is
    // cleared, so the last check asks the manager again.
    const regionFrameCache& far = rig.mgr.getFrameCache().at("far");
    // Four points at three floats each. Point 0 rests at x = 30, so frame 1 holds 31 in the full
    // points and 30 in the bare ones, and the third float is 1.
    EXPECT_EQ(far.floatsPerFrame, 12);
    ASSERT_EQ(far.frameCount(), 2u);
    EXPECT_EQ(far.fullPts[1][0], 31.0f);
    EXPECT_EQ(far.barePts[1][0], 30.0f);
    EXPECT_EQ(far.fullPts[1][2], 1.0f);

    for (meshRenderRegion* r : rig.set.all())
        std::fill(r->getLocalDisplacements().begin(), r->getLocalDisplacements().end(), vec2(5, 0));
    rig.mgr.cacheFrame(rig.map, 0);
    // Frame numbers are not kept: 7 lands at index 2, directly after the two known frames, with no
    // gap filled in.
    rig.mgr.cacheFrame(rig.map, 7); // past the end: appended as the next frame
    ASSERT_EQ(far.frameCount(), 3u);
    EXPECT_EQ(far.fullPts[0][0], 35.0f);
    EXPECT_EQ(far.fullPts[2][0], 35.0f);

    rig.mgr.clearFrameCache();
    EXPECT_TRUE(rig.mgr.getFrameCache().empty());
}

TEST(WarpMotorManager, RegionsAndIdLists)
{
    warpRig rig;
    meshWarpMotor& m = *rig.motor;
    regionSet twin;
    twin.add("near_copy", 1, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    twin.build();
    // Duplicates are judged by tag id, so this region is refused although its name and object are
    // new.
    m.addRegion(&twin[0]); // tag id 1 is bound already
    EXPECT_EQ(m.getRegionIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(m.hasRegion("far"));
    // Removal by name must drop both the id and the pointer, or the two lists would disagree.
    m.removeRegion("near");
    EXPECT_EQ(m.getRegionIds(), std::vector<int32_t>{2});
    EXPECT_EQ(m.getRegions(), std::vector<meshRenderRegion*>{&rig.region("far")});
    EXPECT_FALSE(m.hasRegion("near"));

    // The second 4 is ignored and the order of adding is kept, so removing 2 leaves 4 and 9.
    for (int id : {4, 2, 4, 9})
        m.addAttachmentId(id);
    m.removeAttachmentId(2);
    EXPECT_EQ(m.getAttachmentIds(), (std::vector<int32_t>{4, 9}));
    m.addBackProjectionId(3);
    m.addBackProjectionId(3);
    EXPECT_TRUE(m.hasBackProjectionId(3));
    // One removal is enough after two adds, because the id was stored once.
    m.removeBackProjectionId(3);
    EXPECT_FALSE(m.hasBackProjectionId(3));
    m.clearRegions();
    EXPECT_TRUE(m.getRegionIds().empty());
    EXPECT_TRUE(m.getRegions().empty());
}

TEST(WarpMotorManager, UniqueNamesFillTheFirstGap)
{
    // The lowest free number from 1 is taken, whatever order the motors were added in.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "mesh_warp_1"},
        {{"mesh_warp_1", "mesh_warp_3"}, "mesh_warp_2"},
        {{"mesh_warp_2", "mesh_warp_1"}, "mesh_warp_3"},
        {{"mesh_warp_2"}, "mesh_warp_1"},
    };
    for (const auto& [names, want] : cases) {
        meshWarpMotorManager mgr;
        for (const std::string& name : names) {
            auto* m = new meshSphereWarpMotor();
            m->setName(name);
            mgr.addMotor(m);
        }
        EXPECT_EQ(mgr.makeUniqueMotorName(), want);
    }
}

TEST(WarpMotorManager, JsonRoundTripKeepsMotorsCurvesAndSpheres)
{
    warpRig rig;
    meshWarpMotor& m = *rig.motor;
    m.addAttachmentId(2);
    m.addBackProjectionId(1);
    m.setGlobalWarpScale(vec3(1.5f, 2.0f, 1.0f));
    m.setMeshRotate(vec3(0, 20, 0));
    auto* rotY = new bezierPathSplineInterpolator(0.0f, 0.0f);
    // A second key makes the curve run from 0 to 45 at step 10, so the load has to restore keys
    // and not just a start value.
    rotY->setKey(10.0f, 45.0f);
    m.setInterpolator("RotateY", rotY);
    auto* second = new meshSphereWarpMotor();
    second->setName("mesh_warp_7");
    rig.mgr.addMotor(second);

    meshWarpMotorManager back;
    roundTrip(rig.mgr, back);
    ASSERT_EQ(back.getMotors().size(), 2u);
    meshWarpMotor* a = back.findMotorByName("mesh_warp_1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getTypeName(), "meshSphereWarpMotor");
    EXPECT_EQ(a->getManager(), &back);
    EXPECT_EQ(a->getRegionIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(a->getRegions().empty()) << "resolved once the render regions exist";
    EXPECT_EQ(a->getAttachmentIds(), std::vector<int32_t>{2});
    EXPECT_EQ(a->getBackProjectionIds(), std::vector<int32_t>{1});
    EXPECT_EQ(a->getGlobalWarpScale(), vec3(1.5f, 2.0f, 1.0f));
    EXPECT_EQ(a->getMeshTranslate(), vec3(2, 1, 0));
    EXPECT_EQ(a->getMeshRotate(), vec3(0, 20, 0));
    EXPECT_EQ(a->getMeshScale(), vec3(10.0f));
    EXPECT_EQ(a->interpolators.size(), 9u);
    EXPECT_FLOAT_EQ(a->getInterpolator("RotateY")->valueAtStep(10), 45.0f);
    EXPECT_FLOAT_EQ(a->getInterpolator("ScaleZ")->valueAtStep(3), 1.0f);
    EXPECT_EQ(a->getWarpObject().getTriangleCount(), 20480);
    EXPECT_EQ(a->getDisplayObject().getTriangleCount(), 1280);

    // Same sphere, same place.
    a->getDisplayObject().updateWorld();
    m.getDisplayObject().updateWorld();
    EXPECT_EQ(a->getDisplayObject().getVerts(), m.getDisplayObject().getVerts());
    EXPECT_NE(back.findMotorByName("mesh_warp_7"), nullptr);
}

TEST(WarpMotorManager, DamagedSectionsLoadWhatTheyCan)
{
    // Only "w" can be loaded: "x" has a type that is not a warp motor and "y" is not an object.
    // Within "w" the constantInterpolator curve is dropped, while the other curve and the region
    // id survive.
    const char* text = R"({"motors": {
        "w": {"name": "w", "type": "meshSphereWarpMotor", "region_ids": [5],
              "interpolators": {"RotateZ": {"type": "constantInterpolator", "value": 3},
                                "RotateX": {"type": "fixedValueInterpolator", "times": [0], "values": [2]}}},
        "x": {"name": "x", "type": "meshDeformFlapMotor"},
        "y": "not a motor"}})";
    rapidjson::Document doc;
    doc.Parse(text);
    ASSERT_FALSE(doc.HasParseError());
    meshWarpMotorManager mgr;
    tvk::test::captureReports();
    mgr.dataReadBack(doc, doc);
    tvk::test::takeReports();
    ASSERT_EQ(mgr.getMotors().size(), 1u);
    meshWarpMotor* w = mgr.getMotors()[0];
    EXPECT_EQ(w->getName(), "w");
    EXPECT_EQ(w->getRegionIds(), std::vector<int32_t>{5});
    EXPECT_EQ(w->getInterpolator("RotateZ"), nullptr);
    EXPECT_NE(w->getInterpolator("RotateX"), nullptr);

    rapidjson::Document bad;
    // An array in place of the object must be reported and leave the motor loaded above untouched.
    bad.Parse(R"({"motors": [1, 2]})");
    tvk::test::captureReports();
    mgr.dataReadBack(bad, bad);
    const std::string out = tvk::test::takeReports();
    EXPECT_EQ(mgr.getMotors().size(), 1u);
    EXPECT_NE(
        out.find("meshWarpMotorManager::dataReadBack() - ERROR! \"motors\" is not an object, motors kept."),
        std::string::npos);
}
