#pragma once

// Small operator nodes of the particle graph: casts between INT and FLOAT, the four arithmetic
// operations, a bezier mapping of one range onto another and a ten-way switch. Each computes
// its single output from its inputs (a wired input gives the value pulled from its wire, an
// unwired one its edited value) and keeps the result as the output's own value.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/spline_object.h"
#include "particles/data_flow_object.h"

namespace ParticleEngine {

class CastIntToFloat final : public dataFlow::NodeUIObject {
public:
    CastIntToFloat();
    void compute() override;

private:
    int32_t intVal = 0;
    float floatVal = 0.0f;
};

class CastFloatToInt final : public dataFlow::NodeUIObject {
public:
    CastFloatToInt();
    // Rounds halves away from zero; a value beyond the int range gives the nearest end, and
    // not-a-number gives 0.
    void compute() override;

private:
    int32_t intVal = 0;
    float floatVal = 0.0f;
};

class CalcOperation : public dataFlow::NodeUIObject {
public:
    CalcOperation();

protected:
    // Val1 and Val2 as read, the result stored on "OutVal".
    float val1() const;
    float val2() const;
    void setOut(float value);

private:
    float val1Member = 0.0f;
    float val2Member = 0.0f;
    float outMember = 0.0f;
};

class CalcAddOperation final : public CalcOperation {
public:
    CalcAddOperation();
    void compute() override;
};

class CalcSubtractOperation final : public CalcOperation {
public:
    CalcSubtractOperation();
    void compute() override;
};

class CalcMultOperation final : public CalcOperation {
public:
    CalcMultOperation();
    void compute() override;
};

// Division by zero gives the floating-point result (infinity or not-a-number).
class CalcDivOperation final : public CalcOperation {
public:
    CalcDivOperation();
    void compute() override;
};

class CalcCurveVal : public dataFlow::NodeUIObject {
public:
    CalcCurveVal();

protected:
    float xStart = 0.0f;
    float xEnd = 100.0f;
    float xVal = 0.0f;
    float yVal = 100.0f;
};

// Maps XVal in XStart..XEnd onto YStart..YEnd along a cubic bezier whose inner control points
// are the two tangents (x and y in 0..1); the default tangents ease in and out.
class CalcBezierCurveVal final : public CalcCurveVal {
public:
    CalcBezierCurveVal();
    void compute() override;

    // controlX = (0, Tangent1.X, Tangent2.X, 1), controlY likewise from the Y values.
    void updateControlPoints();
    // Keeps the edited handle (0: Tangent1, 1: Tangent2) from passing the other along x, then
    // clamps both tangents into the unit square.
    void clampTangents(int edited);

    std::array<float, 4> controlX{0.0f, 0.1f, 0.9f, 1.0f};
    std::array<float, 4> controlY{0.0f, 0.0f, 1.0f, 1.0f};
    std::unique_ptr<Spline_Object> bezierCurve;

private:
    float yStart = 0.0f;
    float yEnd = 100.0f;
    float tangent1[2] = {10.0f, 0.0f};
    float tangent2[2] = {90.0f, 1.0f};
};

// OutVal = "InVal" + i of the first of the ten cases whose "Case" + i equals ConditionInt, 0
// when none does.
class ConditionIntToFloat final : public dataFlow::NodeUIObject {
public:
    static constexpr int caseCount = 10;

    ConditionIntToFloat();
    void compute() override;

private:
    int32_t conditionInt = 0;
    std::array<int32_t, caseCount> cases;
    std::array<float, caseCount> inVals{};
    float outVal = 0.0f;
};

} // namespace ParticleEngine
