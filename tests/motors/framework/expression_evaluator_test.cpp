/*
 * Evaluates formulas as text and checks the number or the error message that comes back. The
 * evaluator is reached through free functions that share one state, so the fixture opens it and
 * sets x to 3 before each test and closes it afterwards. The helpers good() and bad() check the
 * result and the last error together, because a result of 0 by itself does not tell a failure from
 * a true zero.
 */
#include "motors/framework/expression_evaluator.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

class expressionEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exprOpen();
        exprSetVariable("x", 3.0);
    }
    void TearDown() override { exprClose(); }

    // The result, checked to leave no error behind.
    double good(const std::string& formula)
    {
        // Evaluated first, since exprLastError() speaks of the latest evaluation.
        const double result = exprEvaluate(formula);
        EXPECT_EQ(exprLastError(), std::nullopt) << formula << ": " << exprLastError().value_or("");
        return result;
    }

    // The error text, checked to come with the result 0.
    std::string bad(const std::string& formula)
    {
        EXPECT_EQ(exprEvaluate(formula), 0.0) << formula;
        return exprLastError().value_or("<no error>");
    }
};

TEST_F(expressionEvaluatorTest, FormulasInXWithTheMathLibraryAsGlobals)
{
    // Some results are less obvious: remainder(7, 4) rounds 1.75 to 2 and gives 7 - 8 = -1,
    // scalbn(1.5, 3) is 1.5 times 2 to the power 3, and fdim(5, x) is 5 - 3 = 2. Truth values
    // count as 1 and 0.
    const struct {
        const char* formula;
        double expected;
    } cases[] = {
        {"x*2", 6.0},
        {"x", 3.0},
        {"sin(0)+x", 3.0},
        {"pi", M_PI},
        {"true", 1.0},
        {"x == 3", 1.0},
        {"x > 5", 0.0},
        {"max(x, 7, 2) + floor(2.5)", 9.0},
        // lmathx
        {"hypot(3, 4)", 5.0},
        {"cbrt(-27)", -3.0},
        {"round(2.5) + trunc(-1.7)", 2.0},
        {"fma(2, x, 1)", 7.0},
        {"copysign(2, -0.0)", -2.0},
        {"scalbn(1.5, 3)", 12.0},
        {"signbit(-x)", 1.0},
        {"log2(8) + exp2(2)", 7.0},
        {"gamma(5)", 24.0},
        {"remainder(7, 4)", -1.0},
        {"fmin(x, 1) + fmax(x, 1) + fdim(5, x)", 6.0},
        {"infinity > 1e308", 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(good(c.formula), c.expected, 1e-12) << c.formula;
    }
    // Kept out of the table because NaN compares unequal to everything, so EXPECT_NEAR could not
    // pass.
    EXPECT_TRUE(std::isnan(good("nan")));
}

TEST_F(expressionEvaluatorTest, ErrorsGiveZeroAndATextWithoutTheChunkPrefix)
{
    EXPECT_EQ(bad("x >"), "unexpected symbol near <eof>");
    EXPECT_EQ(bad("y + 1"), "attempt to perform arithmetic on global 'y' (a nil value)");
    EXPECT_EQ(bad("'abc'"), "not a number");
    // Lua would turn '5' into a number in arithmetic, but a string as the final result is refused.
    EXPECT_EQ(bad("'5'"), "not a number");
    EXPECT_EQ(bad("sin"), "not a number");
    EXPECT_EQ(bad("hypot(1)"), "bad argument #2 to 'hypot' (number expected, got no value)");

    // A good evaluation clears the error.
    EXPECT_EQ(good("x"), 3.0);
}

TEST_F(expressionEvaluatorTest, ACompiledFormulaIsKeptAndReadsTheCurrentVariables)
{
    EXPECT_EQ(good("x*2"), 6.0);
    exprSetVariable("x", 10.0);
    // The same text must give 20 now, so what is kept is the compiled formula and not its earlier
    // result of 6.
    EXPECT_EQ(good("x*2"), 20.0);
    exprSetVariable("t", 4.0);
    EXPECT_EQ(good("x + t"), 14.0);

    // Closing forgets the variables; opening again starts afresh, and opening twice changes nothing.
    exprClose();
    // While closed, an evaluation gives 0 and reports no error.
    EXPECT_EQ(exprEvaluate("x"), 0.0);
    EXPECT_EQ(exprLastError(), std::nullopt);
    exprOpen();
    exprSetVariable("x", 1.0);
    exprOpen();
    EXPECT_EQ(good("x*2"), 2.0);
    // t was set before the close, so it is nil now, while x has survived the second exprOpen().
    EXPECT_EQ(bad("t"), "not a number");
}

TEST_F(expressionEvaluatorTest, AFormulaReachesNothingButTheMathLibrary)
{
    // First, while no formula named like them has been kept in the global table.
    EXPECT_EQ(bad("os.execute('true')"), "attempt to index global 'os' (a nil value)");
    EXPECT_EQ(bad("load('return 1')()"), "attempt to call global 'load' (a nil value)");
    // Strings have no methods here, so the string library cannot be reached through a literal
    // either.
    EXPECT_EQ(bad("('abc'):rep(2)"), "attempt to index constant 'abc' (a string value)");
    for (const char* name : {"print", "load", "loadstring", "dofile", "loadfile", "require", "io", "os",
                             "package", "debug", "string", "coroutine", "setmetatable", "rawset", "_G"}) {
        EXPECT_EQ(bad(name), "not a number") << name;
    }
}

TEST_F(expressionEvaluatorTest, AFormulaThatRunsOnOrHoardsMemoryIsStopped)
{
    EXPECT_EQ(bad("(function() while true do end end)()"),
              "the formula was stopped after 1000000 steps; does it loop forever?");
    // The string doubles on every pass, so it hits the memory limit long before the step limit.
    EXPECT_EQ(bad("(function() local s = 'ab' while true do s = s .. s end end)()"),
              "the formula needs more memory than it may use");
    // The state is still usable, and the count starts again for every formula.
    EXPECT_EQ(good("(function() local n = 0 for i = 1, 100000 do n = n + i end return n end)()"), 5000050000.0);
    // 100000 passes of so short a loop stay under the limit of 1000000 steps.
    EXPECT_EQ(good("(function() local n = 0 for i = 1, 100000 do n = n + 1 end return n end)()"), 100000.0);
}

} // namespace
