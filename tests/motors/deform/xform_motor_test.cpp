/*
 * Checks the motor that scales and translates a region about an origin, along its two paths. The
 * Fast path writes local displacements, applied before the bones; the Normal path moves the rest
 * points, binds them to rest triangles and writes post displacements that follow the pose. Each
 * test keys curves, runs a step and reads the target points, the displacements or the drawn
 * points. The origin is keyed as a fraction of the region's rest bounds, not as a position.
 * Saving, the overlay's key functions, flat regions and the property descriptor are covered as
 * well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deform_fixture.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/motor_property_help.h"

using deformtest::finite;
using deformtest::keyCurve;
using deformtest::rigid;
using glm::vec2;
using tvk::test::regionSet;

namespace {

using xformMotor = deformtest::oneRegionMotor<meshDeformXformMotor>;

// A 6 x 3 lattice over (0, 0) - (10, 4).
xformMotor strip()
{
    return xformMotor(regionSet::gridPts(6, 3, vec2(0, 0), 2.0f), regionSet::gridTris(6, 3));
}

void expectNear(vec2 a, vec2 b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

} // namespace

TEST(XformMotor, DefaultCurvesLeaveTheRegionAloneOnBothPaths)
{
    for (int type : {meshDeformXformMotor::normalDeformType, meshDeformXformMotor::fastDeformType}) {
        xformMotor m = strip();
        m.poseBone(vec2(1, 2), vec2(1, 12)); // turned a quarter and moved
        m.motor->setDeformType(type);
        // These are the X and Y curves of origin, scale and translate.
        EXPECT_EQ(m.motor->interpolators.size(), 6u);
        m.run(2);
        for (std::size_t i = 0; i < m.local().size(); ++i) {
            // Each path fills its own set of displacements, so the one to read depends on the
            // type.
            const vec2 d = type == meshDeformXformMotor::fastDeformType ? m.local()[i] : m.post()[i];
            EXPECT_LT(glm::length(d), 1e-4f) << type << " point " << i;
        }
        EXPECT_EQ(m.region().getUseLocalDisplacements(), type == meshDeformXformMotor::fastDeformType);
        EXPECT_EQ(m.region().getUsePostDisplacements(), type == meshDeformXformMotor::normalDeformType);
    }
}

TEST(XformMotor, FastPathScalesAboutTheOriginAndMovesBeforeTheBones)
{
    xformMotor m = strip();
    m.motor->setDeformType(meshDeformXformMotor::fastDeformType);
    // Fraction 0 puts the origin on the left edge, x = 0. Point 5 then goes from 10 to 20, a
    // displacement of 10, and point 0 stays.
    keyCurve(*m.motor, "originX", 0.0f, 0.0f);
    keyCurve(*m.motor, "scaleX", 0.0f, 2.0f);
    m.run(1);
    EXPECT_EQ(m.motor->getTargetPts()[5], vec2(20, 0)); // the rest point (10, 0)
    EXPECT_FLOAT_EQ(m.local()[5].x, 10.0f);
    EXPECT_FLOAT_EQ(m.local()[0].x, 0.0f);

    // A translation alone moves every point by itself, wherever the origin is.
    keyCurve(*m.motor, "scaleX", 0.0f, 1.0f);
    keyCurve(*m.motor, "translateX", 0.0f, 3.0f);
    keyCurve(*m.motor, "originY", 0.0f, 0.9f);
    m.run(1);
    for (vec2 d : m.local())
        EXPECT_EQ(d, vec2(3, 0));
}

TEST(XformMotor, NormalPathCarriesTheTransformThroughThePose)
{
    xformMotor m = strip();
    keyCurve(*m.motor, "scaleX", 0.0f, 1.5f); // points near the ends leave every rest triangle
    keyCurve(*m.motor, "scaleY", 0.0f, 0.5f);
    keyCurve(*m.motor, "translateY", 0.0f, 1.0f);
    const float angle = 0.5f;
    // The bone end is placed 10 from its start, so the pose is a turn of 0.5 radians plus a move,
    // without stretching.
    m.poseBone(vec2(4, -3), vec2(4, -3) + 10.0f * vec2(std::cos(angle), std::sin(angle)));
    m.run(1);

    // The bone moves the region rigidly, so being carried by a triangle inside or extrapolated
    // from the nearest one outside gives the same: the posed transformed rest point.
    const std::vector<vec2> drawn = m.drawn();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const vec2 r = m.rest(int(i));
        // The default origin is the centre (5, 2). The corner (0, 0), for example, goes to (5 -
        // 7.5, 2 - 1 + 1) = (-2.5, 2), well left of the mesh.
        const vec2 target(5.0f + 1.5f * (r.x - 5.0f), 2.0f + 0.5f * (r.y - 2.0f) + 1.0f);
        expectNear(m.motor->getTargetPts()[i], target, 1e-5f, "target " + std::to_string(i));
        expectNear(drawn[i], rigid(target, angle, vec2(4, -3)), 1e-3f, "drawn " + std::to_string(i));
    }
    EXPECT_FALSE(m.region().getUseLocalDisplacements());

    // Switching to Fast takes effect at the next step.
    m.motor->setDeformType(meshDeformXformMotor::fastDeformType);
    // One step is enough to swap both flags, so displacements of the earlier path do not stay
    // switched on.
    m.mgr.runStep();
    EXPECT_TRUE(m.region().getUseLocalDisplacements());
    EXPECT_FALSE(m.region().getUsePostDisplacements());
}

TEST(XformMotor, PointsOutsideEveryTriangleBindToTheNearestCircle)
{
    xformMotor m = strip();
    // The index is already filled here, before any run.
    const restTriangleIndex& index = m.motor->getTriangleIndex();
    ASSERT_EQ(index.getTriangles().size(), 20u);
    // Far beyond the right end: the right-most triangles are nearest.
    const int32_t nearest = index.findNearestTri(vec2(40, 1));
    const std::vector<vec2>& corners = index.getTriangles()[std::size_t(nearest)].points;
    for (vec2 c : corners)
        EXPECT_GE(c.x, 8.0f);
    // No circle may be nearer than the chosen one; equal distances are accepted.
    for (std::size_t k = 0; k < index.getTriCircles().size(); ++k)
        EXPECT_GE(MeshCoords::distToCircle(vec2(40, 1), index.getTriCircles()[k]),
                  MeshCoords::distToCircle(vec2(40, 1), index.getTriCircles()[std::size_t(nearest)]));
}

TEST(XformMotor, SavesItsDeformTypeAndReadsAnyValue)
{
    xformMotor m = strip();
    m.motor->setDeformType(meshDeformXformMotor::fastDeformType);
    keyCurve(*m.motor, "translateX", 0.0f, 2.0f);
    const std::string text = m.saveAndRead();
    EXPECT_NE(text.find("\"type\":\"meshDeformXformMotor\""), std::string::npos);
    EXPECT_NE(text.find("\"deform_type\":1"), std::string::npos);
    EXPECT_EQ(m.motor->getDeformType(), meshDeformXformMotor::fastDeformType);
    m.run(1);
    // The translation of 2 shows that the keyed curve survived the round trip together with the
    // type.
    EXPECT_EQ(m.local()[3], vec2(2, 0));

    struct readCase {
        const char* json;
        int type;
    } cases[] = {{R"({"deform_type":5})", 5}, {"{}", meshDeformXformMotor::normalDeformType}};
    // The reader keeps an unknown number such as 5 as it is, and falls back to Normal only when
    // the entry is missing.
    for (const readCase& c : cases) {
        rapidjson::Document doc;
        doc.Parse(c.json);
        meshDeformXformMotor read;
        read.readMotorData(doc, doc);
        EXPECT_EQ(read.getDeformType(), c.type) << c.json;
    }
    // Any value but Normal runs the Fast path.
    m.motor->setDeformType(5);
    m.run(1);
    EXPECT_TRUE(m.region().getUseLocalDisplacements());
    EXPECT_EQ(m.local()[3], vec2(2, 0));
}

TEST(XformMotor, CurveOperationsOfTheOverlay)
{
    xformMotor m = strip();
    const auto [mn, mx] = m.motor->getRestBounds();
    EXPECT_EQ(mn, vec2(0, 0));
    EXPECT_EQ(mx, vec2(10, 4));
    EXPECT_EQ(m.motor->getOriginAt(mn, mx, 0.0f), vec2(5, 2));

    // In the box (0, 0) to (10, 4) this stores the fractions 0.25 and 0.75.
    m.motor->keyOriginAt(vec2(2.5f, 3), mn, mx, 6.0f);
    EXPECT_EQ(m.motor->getOriginAt(mn, mx, 6.0f), vec2(2.5f, 3));
    m.motor->keyScaleAt(vec2(2, 0.5f), 6.0f);
    EXPECT_EQ(m.motor->getScaleAt(6.0f), vec2(2, 0.5f));
    // Keying at frame 6 leaves the value at frame 0 untouched.
    EXPECT_EQ(m.motor->getScaleAt(0.0f), vec2(1, 1));

    // A box without width or height keeps that axis's origin as it was keyed there.
    m.motor->keyOriginAt(vec2(7, 7), vec2(4, 0), vec2(4, 4), 6.0f);
    const vec2 origin = m.motor->getOriginAt(vec2(0, 0), vec2(10, 4), 6.0f);
    EXPECT_TRUE(finite(origin));
    EXPECT_FLOAT_EQ(origin.x, 2.5f);
    EXPECT_FLOAT_EQ(origin.y, 4.0f * 1.75f);

    // A motor without its curves reads zeros and keys nothing.
    meshDeformXformMotor bare;
    bare.keyScaleAt(vec2(3, 3), 0.0f);
    EXPECT_EQ(bare.getScaleAt(0.0f), vec2(0, 0));
}

// A zero extent would break a division by the box size, and a mesh without area or triangles gives
// the Normal path nothing to bind to; both paths still have to draw finite points.
TEST(XformMotor, ARegionWithoutExtentOrTrianglesGivesNoNaN)
{
    struct flatCase {
        const char* what;
        std::vector<vec2> pts;
        std::vector<int> tris;
    } cases[] = {
        {"no width", {{5, 0}, {5, 3}, {5, 6}}, {0, 1, 2}},
        {"no height", {{0, 4}, {3, 4}, {6, 4}}, {0, 1, 2}},
        {"no triangles", {{0, 0}, {3, 0}, {3, 3}}, {}},
    };
    for (const flatCase& c : cases)
        for (int type : {meshDeformXformMotor::normalDeformType, meshDeformXformMotor::fastDeformType}) {
            xformMotor m(c.pts, c.tris);
            m.motor->setDeformType(type);
            keyCurve(*m.motor, "scaleX", 0.0f, 2.0f);
            keyCurve(*m.motor, "scaleY", 0.0f, 3.0f);
            keyCurve(*m.motor, "translateY", 0.0f, 1.0f);
            m.run(1);
            for (vec2 p : m.drawn())
                EXPECT_TRUE(finite(p)) << c.what << " " << type;
        }
}

TEST(XformMotor, DescriptorOffersTheDeformTypeAndHelpNamesTheCurves)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    meshDeformXformMotor motor;
    // The worker is found for this motor instance, and setProperty below writes straight into it.
    dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(registry, &motor);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->getDisplayName(), "Simple Transform Motor");
    EXPECT_EQ(worker->getAttributes().at("MOTOR_EDIT"), "YES");
    const std::vector<dataExchangeConstant> rows = worker->getProperties();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Deform Type");
    EXPECT_EQ(rows[0].options.at(1), "Fast");
    EXPECT_EQ(rows[0].choice, 0);

    // The row is a copy; editing it changes nothing until it is passed to setProperty.
    dataExchangeConstant row = rows[0];
    row.choice = 1;
    EXPECT_TRUE(worker->setProperty(row));
    EXPECT_EQ(motor.getDeformType(), 1);
    // The return value reports a change, not mere acceptance, so repeating the same choice gives
    // false.
    EXPECT_FALSE(worker->setProperty(row)) << "no change";
    // Property names are matched with their case. Choice 0 would be a real change here, so the
    // refusal comes from the name.
    row.name = "deform type";
    row.choice = 0;
    EXPECT_FALSE(worker->setProperty(row));
    row.name = "Deform Type";
    // The editor accepts only the listed options 0 and 1, unlike the file reader, and a refused
    // choice leaves the type at 1.
    for (int outside : {2, -1}) {
        row.choice = outside;
        EXPECT_FALSE(worker->setProperty(row)) << outside;
        EXPECT_EQ(motor.getDeformType(), 1);
    }

    EXPECT_EQ(getMotorPropertyHelpText("meshDeformXformMotor", "originY"),
              "Local Y Origin of the transformation");
    EXPECT_EQ(getMotorPropertyHelpText("meshDeformXformMotor", "translateY"),
              "How much to translate in Y relative to the origin");
}
