#pragma once

#include <optional>
#include <string>

// The arithmetic formulas of the curve expression tool ("sin(t / 4) * 10 + x"), evaluated by
// one process-wide Lua 5.2 state whose global table is the math library with the lmathx
// additions, so formulas call sin, hypot, pi, ... without a prefix. Nothing else is open to a
// formula: it cannot load code or reach files, the system or other libraries, a formula that
// runs too long is stopped, and its memory is capped. Compiled formulas are kept in the state
// by their text until it closes. Main thread only; no locking.

// Nothing when already open.
void exprOpen();
// Discards the variables and the compiled formulas.
void exprClose();
// Ignored while closed.
void exprSetVariable(const std::string& name, double value);
// The formula's number (true gives 1, false 0). A syntax or run-time error or a result that is
// no number gives 0 and sets the error text; success clears it. 0 while closed.
double exprEvaluate(const std::string& text);
// The error of the last evaluation, without the interpreter's chunk and line prefix; none when
// it succeeded or the evaluator is closed.
std::optional<std::string> exprLastError();
