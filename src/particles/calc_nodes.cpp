/*
 * Implements the graph's small arithmetic, cast, curve and switch nodes. Each constructor
 * registers named properties bound to members, and compute later reads the inputs by those same
 * names and stores the result on the output property. A renamed property must therefore change in
 * both places. The arithmetic nodes share their properties and accessors through CalcOperation and
 * add only a type name and a formula.
 */
#include "particles/calc_nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ParticleEngine {

namespace {

// An input: one wire in, never a wire's source.
constexpr int32_t inputFlow = 0, inputMaxIn = 1;

void markOutput(dataFlow::Object& node, const std::string& name)
{
    // The output shows its own stored value, which is the one compute writes.
    node.getProperty(name)->m_useLocalValue = true;
}

void setOutput(dataFlow::Object& node, const std::string& name, float value)
{
    node.getFloatProperty(name)->m_localValue = value;
}

int32_t roundToInt(float value)
{
    // Not-a-number fails both range tests below, and converting it to an integer is undefined, so
    // it is handled first.
    if (std::isnan(value)) return 0;
    const float rounded = std::round(value);
    // 2^31 is exact in float; anything at or past it does not fit.
    if (rounded >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    // The test is strict because -2^31 itself fits in the int range, unlike +2^31.
    if (rounded < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}

} // namespace

CastIntToFloat::CastIntToFloat()
{
    m_objType = "CAST_INT_TO_FLOAT";
    m_className = "CastIntToFloat";
    addIntProperty("IntVal", &intVal, inputFlow, inputMaxIn);
    addFloatProperty("FloatVal", &floatVal, 1, 0);
    markOutput(*this, "FloatVal");
}

void CastIntToFloat::compute()
{
    NodeUIObject::compute();
    // A float holds whole numbers exactly only up to 2^24, so 16777217 becomes 16777216.
    setOutput(*this, "FloatVal", float(getIntVal("IntVal")));
}

CastFloatToInt::CastFloatToInt()
{
    m_objType = "CAST_FLOAT_TO_INT";
    m_className = "CastFloatToInt";
    addIntProperty("IntVal", &intVal, 1, 0);
    markOutput(*this, "IntVal");
    addFloatProperty("FloatVal", &floatVal, inputFlow, inputMaxIn);
}

void CastFloatToInt::compute()
{
    NodeUIObject::compute();
    // Written directly because setOutput handles float properties only. An input of 2.5 gives 3,
    // and -2.5 gives -3.
    getIntProperty("IntVal")->m_localValue = roundToInt(getFloatVal("FloatVal"));
}

CalcOperation::CalcOperation()
{
    m_objType = "CALC_OPERATION";
    m_className = "Calculate";
    addFloatProperty("Val1", &val1Member, inputFlow, inputMaxIn);
    addFloatProperty("Val2", &val2Member, inputFlow, inputMaxIn);
    addFloatProperty("OutVal", &outMember, 1, 0);
    markOutput(*this, "OutVal");
}

float CalcOperation::val1() const
{
    return getFloatVal("Val1");
}
float CalcOperation::val2() const
{
    return getFloatVal("Val2");
}
void CalcOperation::setOut(float value)
{
    setOutput(*this, "OutVal", value);
}

CalcAddOperation::CalcAddOperation()
{
    // Replaces the type name set by the CalcOperation constructor, which has already registered
    // the properties.
    m_objType = "CALC_ADD_OPERATION";
    m_className = "Add";
}

void CalcAddOperation::compute()
{
    NodeUIObject::compute();
    setOut(val1() + val2());
}

CalcSubtractOperation::CalcSubtractOperation()
{
    m_objType = "CALC_SUBTRACT_OPERATION";
    m_className = "Subtract";
}

void CalcSubtractOperation::compute()
{
    NodeUIObject::compute();
    // Operand order matters here and in the division: Val2 is taken from Val1.
    setOut(val1() - val2());
}

CalcMultOperation::CalcMultOperation()
{
    m_objType = "CALC_MULT_OPERATION";
    m_className = "Multiply";
}

void CalcMultOperation::compute()
{
    NodeUIObject::compute();
    setOut(val1() * val2());
}

CalcDivOperation::CalcDivOperation()
{
    m_objType = "CALC_DIV_OPERATION";
    m_className = "Divide";
}

void CalcDivOperation::compute()
{
    NodeUIObject::compute();
    setOut(val1() / val2());
}

CalcCurveVal::CalcCurveVal()
{
    m_objType = "CALC_CURVE_VAL";
    m_className = "CurveMap";
    // The range ends accept no wire and feed none; they are edited on the node, while XVal may be
    // wired.
    addFloatProperty("XStart", &xStart, 0, 0);
    addFloatProperty("XEnd", &xEnd, 0, 0);
    addFloatProperty("XVal", &xVal, inputFlow, inputMaxIn);
    addFloatProperty("YVal", &yVal, 1, 0);
    markOutput(*this, "YVal");
}

CalcBezierCurveVal::CalcBezierCurveVal()
{
    m_objType = "CALC_BEZIER_CURVE_VAL";
    m_className = "BezierMap";
    addFloatProperty("YStart", &yStart, 0, 0);
    addFloatProperty("YEnd", &yEnd, 0, 0);
    addVec2Property("Tangent1", tangent1, 0, 0);
    addVec2Property("Tangent2", tangent2, 0, 0);
    // Fills the control arrays from the tangents before the spline is built from them.
    updateControlPoints();
    bezierCurve = std::make_unique<Spline_Object>(controlX.data(), controlY.data(), 4);
}

void CalcBezierCurveVal::updateControlPoints()
{
    controlX = {0.0f, tangent1[0], tangent2[0], 1.0f};
    controlY = {0.0f, tangent1[1], tangent2[1], 1.0f};
}

void CalcBezierCurveVal::clampTangents(int edited)
{
    // Only the edited handle gives way: dragging Tangent1 to x 0.8 while Tangent2 is at 0.6 stops
    // it at 0.6. Any other value of edited skips this step and just clamps. The control arrays are
    // not refreshed here; the next compute does that.
    if (tangent1[0] >= tangent2[0]) {
        if (edited == 1) tangent2[0] = tangent1[0];
        if (edited == 0) tangent1[0] = tangent2[0];
    }
    for (float* tangent : {tangent1, tangent2})
        for (int k = 0; k < 2; ++k)
            tangent[k] = std::clamp(tangent[k], 0.0f, 1.0f);
}

void CalcBezierCurveVal::compute()
{
    NodeUIObject::compute();
    updateControlPoints();
    const float x0 = getFloatVal("XStart");
    // XVal's position within the range: 30 between 20 and 60 gives 0.25. It also works for a
    // descending range, and an XVal outside the range gives a value outside 0..1.
    const float t = (getFloatVal("XVal") - x0) / (getFloatVal("XEnd") - x0);
    float bx = 0.0f, by = 0.0f;
    bezierCurve->evaluate(bx, by, t);
    // Only the curve's y is used, as the blend weight: 0 gives YStart, 1 gives YEnd, and 0.25
    // between 10 and 30 gives 15.
    setOutput(*this, "YVal", getFloatVal("YStart") * (1.0f - by) + getFloatVal("YEnd") * by);
}

ConditionIntToFloat::ConditionIntToFloat()
{
    m_objType = "CONDITION_INT_OPERATION";
    m_className = "ConditionIntToFloat";
    // Unedited cases hold -1, so a ConditionInt of -1 selects the first of them.
    cases.fill(-1);
    addIntProperty("ConditionInt", &conditionInt, inputFlow, inputMaxIn);
    for (int i = 0; i < caseCount; ++i) {
        addIntProperty("Case" + std::to_string(i), &cases[std::size_t(i)], 0, 0);
        addFloatProperty("InVal" + std::to_string(i), &inVals[std::size_t(i)], inputFlow, inputMaxIn);
    }
    addFloatProperty("OutVal", &outVal, 1, 0);
    markOutput(*this, "OutVal");
}

void ConditionIntToFloat::compute()
{
    NodeUIObject::compute();
    const int32_t condition = getIntVal("ConditionInt");
    float out = 0.0f;
    for (int i = 0; i < caseCount; ++i) {
        if (cases[std::size_t(i)] != condition) continue;
        out = getFloatVal("InVal" + std::to_string(i));
        // Stopping at the first match makes the lowest-numbered case win when several hold the
        // same value.
        break;
    }
    setOutput(*this, "OutVal", out);
}

} // namespace ParticleEngine
