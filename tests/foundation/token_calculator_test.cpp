/*
 * Checks an integer calculator over lists of string tokens, in which x and / bind tighter than +
 * and -. Evaluation and validation are separate: a malformed list still evaluates to some int, so
 * a caller that wants it refused has to ask isValidTokenList. A failed operator likewise yields an
 * ordinary int, which later arithmetic carries on with.
 */
#include "foundation/token_calculator.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Tokens = std::vector<std::string>;

TEST(TokenCalculator, EvaluatesWithMultiplicationBindingTighter)
{
    // The first case is 2 + 12 - 3 = 11. Grouping from the right would turn 100 / 10 / 5 into 50
    // and 10 - 2 - 3 into 11.
    const std::pair<Tokens, int> cases[] = {
        {{"2", "+", "3", "x", "4", "-", "6", "/", "2"}, 11},
        {{"7", "/", "2"}, 3},
        {{"-7", "/", "2"}, -3},
        {{"2", "x", "3", "x", "4"}, 24},
        {{"100", "/", "10", "/", "5"}, 2},           // left to right inside a group
        {{"10", "-", "2", "-", "3"}, 5},             // and outside
        {{"1", "+", "2", "x", "3", "+", "4", "x", "5"}, 27},
        {{"8", "/", "2", "x", "3", "-", "1"}, 11},
        {{"5", "/", "0"}, kTokenOperatorError},
        {{"1", "+", "5", "/", "0"}, kTokenOperatorError + 1}, // the error value takes part
        {{"5", "%", "3"}, kTokenOperatorError},
        {{"abc", "+", "4"}, 4},                      // not a number: 0
        {{"42"}, 42},
        {{}, 0},
    };
    for (const auto& [tokens, expected] : cases) {
        std::string text;
        for (const auto& t : tokens)
            text += t + " ";
        EXPECT_EQ(evaluateTokenList(tokens), expected) << text;
    }
}

TEST(TokenCalculator, ValidatesTokenLists)
{
    EXPECT_TRUE(isValidTokenList({"1", "+", "2"}));
    EXPECT_TRUE(isValidTokenList({"1", "x", "2", "/", "3"}));
    EXPECT_FALSE(isValidTokenList({"1", "+"}));
    EXPECT_FALSE(isValidTokenList({"1", "%", "2"}));
    EXPECT_FALSE(isValidTokenList({"x", "+", "2"}));
    EXPECT_FALSE(isValidTokenList({"1", "2", "3"}));
    for (const char* op : {"+", "-", "x", "/"})
        EXPECT_TRUE(isOperatorToken(op));
    for (const char* other : {"*", "X", "", "++", "1"})
        EXPECT_FALSE(isOperatorToken(other));
}

TEST(TokenCalculator, ArithmeticWrapsInsteadOfOverflowing)
{
    // Signed overflow is undefined in C++, so wrapping has to be done on purpose. 65536 * 65536 is
    // 2^32, whose low 32 bits are 0.
    EXPECT_EQ(applyTokenOperator(INT_MAX, 1, "+"), INT_MIN);
    EXPECT_EQ(applyTokenOperator(INT_MIN, 1, "-"), INT_MAX);
    EXPECT_EQ(applyTokenOperator(65536, 65536, "x"), 0);
    // The true quotient, 2^31, does not fit an int, and a plain division here is undefined and
    // traps on common processors.
    EXPECT_EQ(applyTokenOperator(INT_MIN, -1, "/"), INT_MIN);
    EXPECT_EQ(applyTokenOperator(-9, 2, "/"), -4);
}

TEST(TokenCalculator, MalformedListsGiveAValueWithoutReadingOutside)
{
    // Operators in operand places or a trailing operator: evaluated, never out of range.
    for (const Tokens& tokens : {Tokens{"x", "3"}, Tokens{"/"}, Tokens{"2", "+"}, Tokens{"2", "x"},
                                 Tokens{"2", "x", "+", "3"}, Tokens{"2", "+", "x", "/", "3"},
                                 Tokens{"+", "x", "-", "/"}})
        evaluateTokenList(tokens);
    EXPECT_EQ(evaluateTokenList({"2", "+"}), 2);
    // The x lacks a right operand and leaves the 2 as it is, giving 2 + 3 = 5; taking the gap as 0
    // would give 3.
    EXPECT_EQ(evaluateTokenList({"2", "x", "+", "3"}), 5);
}

} // namespace
