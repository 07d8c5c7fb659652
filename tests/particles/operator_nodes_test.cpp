/*
 * Builds particle graph nodes in memory and checks their outputs against worked-out values, from
 * single operators to a spline curve that drives a solver run. The operator tests write edited
 * values by property name, evaluate the node and read its output as a float, so int and float
 * kinds share one table. The curve tests reach the spline through the node's motor, change its
 * keys, and follow it through naming, a solver run and saving. Each test makes its own managers or
 * nodes, so no graph carries over.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "particles/calc_nodes.h"
#include "particles/data_nodes.h"
#include "particle_graph_fixture.h"

using namespace particletest;
using namespace ParticleEngine;

namespace {

// Sets an input's edited value, whatever its kind.
void setNodeInput(dataFlow::Object& node, const std::string& name, float value)
{
    // The int lookup also decides the kind: a null result sends the write to the float property,
    // so the name must belong to one of the two. The cast cuts fractions toward zero, so int
    // inputs should be given whole numbers.
    if (dataFlow::PropertyInt* i = node.getIntProperty(name))
        *i->m_value = int32_t(value);
    else
        *node.getFloatProperty(name)->m_value = value;
}

float computedOutput(dataFlow::Object& node, const std::string& name)
{
    // Evaluating first makes the node work from its present inputs, so a second call after an
    // upstream change gives the new result. Int outputs are widened to float to fit one expected
    // type.
    node.evaluate(node.m_framePass);
    if (dataFlow::PropertyInt* i = node.getIntProperty(name)) return float(i->getValue());
    return node.getFloatVal(name);
}

// Hands out the curve the node's motor holds under "value", not a copy, so keys added through the
// reference change the node itself.
bezierPathSplineInterpolator& keyCurveOf(ParticleDataSplineInterp& node)
{
    return *dynamic_cast<bezierPathSplineInterpolator*>(node.interpMotor->getInterpolator("value"));
}

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(OperatorNodes, EachKindComputesItsOutputFromItsEditedInputs)
{
    // Inputs a row leaves out keep the node's defaults. The expected value may be infinite or NaN.
    struct Case {
        const char* type;
        std::map<std::string, float> inputs;
        const char* output;
        float expected;
    };
    // 2147483647 has no exact float and becomes 2147483648. The saturated int output goes through
    // the same conversion, so the two compare equal.
    const float intMax = float(std::numeric_limits<int32_t>::max());
    // Halves round away from zero, too large a float saturates and NaN becomes 0. For the curve,
    // XVal 25 gives t = 0.25 and 3 * 0.0625 - 2 * 0.015625 = 0.15625 of the height, hence 15.625;
    // with XVal 3 in the range 2 to 6, t is 0.25 again and the falling curve gives 6.875. In the
    // condition rows the lowest matching case wins, so Case3 beats Case7, and a Case0 left alone
    // matches -1.
    const Case cases[] = {
        {"CAST_INT_TO_FLOAT", {{"IntVal", -7}}, "FloatVal", -7.0f},
        {"CAST_FLOAT_TO_INT", {{"FloatVal", 2.5f}}, "IntVal", 3.0f},
        {"CAST_FLOAT_TO_INT", {{"FloatVal", -2.5f}}, "IntVal", -3.0f},
        {"CAST_FLOAT_TO_INT", {{"FloatVal", 2.49f}}, "IntVal", 2.0f},
        {"CAST_FLOAT_TO_INT", {{"FloatVal", 1e20f}}, "IntVal", intMax},
        {"CAST_FLOAT_TO_INT", {{"FloatVal", notANumber}}, "IntVal", 0.0f},
        {"CALC_ADD_OPERATION", {{"Val1", 1.5f}, {"Val2", 2.0f}}, "OutVal", 3.5f},
        {"CALC_SUBTRACT_OPERATION", {{"Val1", 1.5f}, {"Val2", 2.0f}}, "OutVal", -0.5f},
        {"CALC_MULT_OPERATION", {{"Val1", 1.5f}, {"Val2", -2.0f}}, "OutVal", -3.0f},
        {"CALC_DIV_OPERATION", {{"Val1", 3.0f}, {"Val2", 2.0f}}, "OutVal", 1.5f},
        {"CALC_DIV_OPERATION", {{"Val1", 1.0f}, {"Val2", 0.0f}}, "OutVal", infinity},
        {"CALC_DIV_OPERATION", {{"Val1", 0.0f}, {"Val2", 0.0f}}, "OutVal", notANumber},
        // The default tangents ease in and out: 3t² - 2t³ of the way from YStart to YEnd.
        {"CALC_BEZIER_CURVE_VAL", {}, "YVal", 0.0f},
        {"CALC_BEZIER_CURVE_VAL", {{"XVal", 50}}, "YVal", 50.0f},
        {"CALC_BEZIER_CURVE_VAL", {{"XVal", 100}}, "YVal", 100.0f},
        {"CALC_BEZIER_CURVE_VAL", {{"XVal", 25}}, "YVal", 15.625f},
        {"CALC_BEZIER_CURVE_VAL", {{"XVal", 3}, {"XStart", 2}, {"XEnd", 6}, {"YStart", 10}, {"YEnd", -10}}, "YVal",
         10.0f - 20.0f * 0.15625f},
        // Outside the range the same polynomial goes on: at t = 1.5 it is back at 0.
        {"CALC_BEZIER_CURVE_VAL", {{"XVal", 150}}, "YVal", 0.0f},
        {"CALC_BEZIER_CURVE_VAL", {{"XVal", 5}, {"XStart", 5}, {"XEnd", 5}}, "YVal", notANumber},
        {"CONDITION_INT_OPERATION", {}, "OutVal", 0.0f},
        {"CONDITION_INT_OPERATION", {{"ConditionInt", 5}, {"InVal3", 30}}, "OutVal", 0.0f},
        {"CONDITION_INT_OPERATION",
         {{"ConditionInt", 5}, {"Case3", 5}, {"InVal3", 30}, {"Case7", 5}, {"InVal7", 70}},
         "OutVal",
         30.0f},
        {"CONDITION_INT_OPERATION", {{"ConditionInt", -1}, {"InVal0", 4}}, "OutVal", 4.0f},
    };
    ParticlesManager mgr;
    for (const Case& c : cases) {
        // A new node per row keeps one row's edits out of the next.
        std::shared_ptr<dataFlow::Object> node = mgr.createObject(c.type);
        ASSERT_EQ(node->m_objType, c.type);
        for (const auto& [name, value] : c.inputs)
            setNodeInput(*node, name, value);
        const float got = computedOutput(*node, c.output);
        std::string what = c.type;
        for (const auto& [name, value] : c.inputs)
            what += " " + name + "=" + std::to_string(value);
        // NaN is unequal even to itself, so it needs its own check; equal infinities pass the
        // float comparison.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
        else
            EXPECT_FLOAT_EQ(got, c.expected) << what;
    }
}

// The doubled source value feeds both the condition, by way of the cast, and the sum that the
// condition may pass on. One evaluation of the last node must therefore pull the whole chain.
TEST(OperatorNodes, WiredInputsTakeThePulledValueAndCasesCannotBeWired)
{
    ParticlesManager mgr;
    auto source = add<doubler>(mgr);
    auto cast = add<CastFloatToInt>(mgr);
    auto condition = add<ConditionIntToFloat>(mgr);
    auto add2 = add<CalcAddOperation>(mgr);
    source->in = 1.3f;
    ASSERT_TRUE(wire(*source, "Out", *cast, "FloatVal"));
    ASSERT_TRUE(wire(*cast, "IntVal", *condition, "ConditionInt"));
    ASSERT_TRUE(wire(*source, "Out", *add2, "Val1"));
    ASSERT_TRUE(wire(*add2, "OutVal", *condition, "InVal3"));
    // Both refused wires have matching kinds or a plain output at their start, so the refusal
    // comes from the target property and not from a missing name.
    EXPECT_FALSE(wire(*cast, "IntVal", *condition, "Case3")) << "case values take no wire";
    EXPECT_FALSE(wire(*add2, "OutVal", *cast, "IntVal")) << "an output is no input";
    setNodeInput(*condition, "Case3", 3);
    setNodeInput(*add2, "Val2", 0.5f);
    // The edited member of a wired input is not what it reads.
    setNodeInput(*add2, "Val1", 100.0f);
    // The wires were added straight on the properties, so the manager's dependencies are rebuilt
    // before the first pull.
    mgr.rebuildDependencies();
    // The source gives 2 * 1.3 = 2.6, the cast 3, and the sum 2.6 + 0.5 = 3.1. Had Val1 used its
    // edited 100, the result would be 100.5.
    EXPECT_FLOAT_EQ(computedOutput(*condition, "OutVal"), 2.6f + 0.5f) << "2.6 rounds to case 3";
    source->in = 1.0f;
    EXPECT_FLOAT_EQ(computedOutput(*condition, "OutVal"), 0.0f) << "2 matches no case";
}

// The edited index says which tangent gives way when the first lies to the right of the second: 0
// pulls the first back, 1 pushes the second forward, and 2 leaves their order alone. Both are held
// to 0..1 on each axis whichever index is passed.
TEST(OperatorNodes, BezierTangentsCannotPassEachOtherAndStayInTheUnitSquare)
{
    struct Case {
        int edited;
        glm::vec2 t1, t2;
        glm::vec2 wantT1, wantT2;
    };
    const Case cases[] = {
        {0, {0.8f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.5f}},
        {1, {0.8f, 0.5f}, {0.6f, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.5f}},
        {2, {0.8f, 0.5f}, {0.6f, 0.5f}, {0.8f, 0.5f}, {0.6f, 0.5f}},
        {0, {-0.5f, 1.5f}, {2.0f, -3.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}},
        // The defaults lie outside the square along x.
        {2, {10.0f, 0.0f}, {90.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        CalcBezierCurveVal node;
        node.setVec2Val("Tangent1", c.t1);
        node.setVec2Val("Tangent2", c.t2);
        node.clampTangents(c.edited);
        EXPECT_EQ(node.getVec2Val("Tangent1"), c.wantT1) << "edited " << c.edited;
        EXPECT_EQ(node.getVec2Val("Tangent2"), c.wantT2) << "edited " << c.edited;
    }
    // A steeper first tangent changes the curve's value, not only the drawn handles.
    CalcBezierCurveVal node;
    setNodeInput(node, "XVal", 25.0f);
    node.setVec2Val("Tangent1", {0.1f, 1.0f});
    // At t = 0.25 the terms are 3(1-t)t² = 0.140625 for the second tangent, 3(1-t)²t = 0.421875
    // for the first, and t³ = 0.015625. Their sum puts YVal at 57.8125 instead of the default
    // 15.625. The tangent's x has no part in this sum.
    EXPECT_FLOAT_EQ(computedOutput(node, "YVal"), 100.0f * (3 * 0.75f * 0.0625f + 3 * 0.75f * 0.0625f * 3 + 0.015625f));
}

// New names take the lowest free number, so removing val1 makes it available again while val2
// still exists.
TEST(CurveNodes, ValNamesAreUniqueAmongTheManagersCurveNodes)
{
    ParticlesManager mgr;
    // Each node joins the manager before the next is created, so its name already counts as taken.
    auto create = [&] {
        auto node = std::dynamic_pointer_cast<ParticleDataSplineInterp>(
            mgr.createObjectForEditor("DATA_SPLINE_INTERP_NODE"));
        mgr.addObject(node);
        return node;
    };
    // Declarators are initialised from left to right, which fixes the order of the expected names.
    auto a = create(), b = create(), c = create();
    EXPECT_EQ(a->getValName(), "val0");
    EXPECT_EQ(b->getValName(), "val1");
    EXPECT_EQ(c->getValName(), "val2");
    mgr.removeObject(*b);
    EXPECT_EQ(create()->getValName(), "val1");
    EXPECT_EQ(a->getParticleValName(), "Particle_val0");

    EXPECT_FALSE(a->setValName(mgr, "val0")) << "its own name";
    EXPECT_FALSE(a->setValName(mgr, "val2")) << "another node's";
    EXPECT_TRUE(a->setValName(mgr, "Val2")) << "names are compared case by case";
    // The flag chooses the name to match: false compares the plain name, true the one with the
    // "Particle_" prefix. A plain name looked up with true finds nothing.
    EXPECT_EQ(mgr.findSplineInterpByValName("Val2", false), a);
    EXPECT_EQ(mgr.findSplineInterpByValName("Particle_Val2", true), a);
    EXPECT_EQ(mgr.findSplineInterpByValName("Val2", true), nullptr);
}

// The linear curve from (0, 0) to (100, 10) rises by 0.1 a frame, so frame 30 must give a size of
// 3. Without a solver as owner there is no frame to read, and OutVal keeps its old value.
TEST(CurveNodes, OutValFollowsTheCurveAtTheRunningSolversFrame)
{
    ParticlesManager mgr;
    auto node = add<ParticleDataSplineInterp>(mgr);
    bezierPathSplineInterpolator& curve = keyCurveOf(*node);
    curve.addKey(100.0f, 10.0f);
    // The expected 0.1 per frame holds only for a straight segment, so it is made linear before
    // the curve is rebuilt.
    curve.makeSegmentLinear(0, false);
    curve.rebuildCurve();

    EXPECT_FLOAT_EQ(computedOutput(*node, "OutVal"), 0.0f) << "no owner: unchanged";
    node->owner = add<RadialSource>(mgr);
    EXPECT_FLOAT_EQ(computedOutput(*node, "OutVal"), 0.0f) << "an owner that is no solver: unchanged";

    // The curve scales the particles' size, frame by frame of the run.
    auto solver = add<ParticlesSolver>(mgr);
    auto source = add<RadialSource>(mgr);
    ASSERT_TRUE(list(*solver, "Source", source));
    source->emission.velStart = source->emission.velEnd = 0.0f;
    ASSERT_TRUE(wire(*node, "OutVal", solver->getShaderNode(), "SizeScale.X"));
    // The 61 empty point lists cover frames 0 to 60, both ends included.
    const solverRunResult result = mgr.runSolvers(0, 60, std::vector<std::vector<float>>(61), nullptr);
    ASSERT_TRUE(result.ok) << result.text;
    // The test last set the owner to a radial source; wiring and running the graph must have
    // replaced it with the solver.
    EXPECT_EQ(node->getOwnerSolver(), solver.get());
    const auto& frames = solver->getParticleCache().frames;
    for (int frame : {1, 30, 59}) {
        const std::vector<ParticleSnapshot>& recorded = frames.at(frame).at(0);
        ASSERT_FALSE(recorded.empty());
        EXPECT_NEAR(recorded.front().size.x, 0.1f * float(frame), 1e-4f) << "frame " << frame;
    }
}

// Compares saved text as well as curve points, so a loss on either the writing or the reading side
// shows up.
TEST(CurveNodes, TheCurveSavesWithTheNodeWhenItIsTheMotorsOnlyCurve)
{
    ParticlesManager mgr;
    auto node = add<ParticleDataSplineInterp>(mgr);
    keyCurveOf(*node).addKey(40.0f, 3.0f);
    keyCurveOf(*node).rebuildCurve();
    const std::string saved = sectionOf(mgr);
    EXPECT_NE(saved.find("\"m_InterpManager\""), std::string::npos);

    ParticlesManager back;
    ASSERT_EQ(readSection(back, saved), "");
    EXPECT_EQ(sectionOf(back), saved);
    auto read = std::dynamic_pointer_cast<ParticleDataSplineInterp>(back.getObjects().front());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getValName(), node->getValName());
    EXPECT_EQ(keyCurveOf(*read).getPoints(), keyCurveOf(*node).getPoints());

    // A second curve in the motor: nothing of the curves is saved.
    node->interpMotor->setInterpolator("other", new bezierPathSplineInterpolator(0.0f, 1.0f));
    const std::string twoCurves = sectionOf(mgr);
    EXPECT_EQ(twoCurves.find("\"m_InterpManager\""), std::string::npos);
    ParticlesManager backDefault;
    ASSERT_EQ(readSection(backDefault, twoCurves), "");
    auto plain = std::dynamic_pointer_cast<ParticleDataSplineInterp>(backDefault.getObjects().front());
    // A default curve is the single point (0, 0), which tells it apart from the saved one with its
    // extra key at 40.
    EXPECT_EQ(keyCurveOf(*plain).getPoints(), std::vector<glm::vec2>{glm::vec2(0.0f)});

    // A motor entry that is no object is reported and leaves the default curve.
    std::string damaged = saved;
    // The quoted name and its colon take 18 characters, so the tail starts at the original value.
    // That value moves under "ignored", which keeps the text valid JSON while the motor entry
    // becomes an array.
    const std::size_t at = damaged.find("\"m_InterpManager\"");
    damaged = damaged.substr(0, at) + "\"m_InterpManager\":[1,2],\"ignored\":" + damaged.substr(at + 18);
    ParticlesManager backDamaged;
    EXPECT_NE(readSection(backDamaged, damaged), "");
    auto kept = std::dynamic_pointer_cast<ParticleDataSplineInterp>(backDamaged.getObjects().front());
    ASSERT_TRUE(kept);
    EXPECT_EQ(keyCurveOf(*kept).getPoints().size(), 1u);
}
