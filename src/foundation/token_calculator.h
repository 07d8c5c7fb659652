#pragma once

#include <string>
#include <vector>

// Integer arithmetic over an expression already split into tokens: operands at even
// positions, the operators "+", "-", "x" (multiplication) and "/" at odd ones, with "x" and
// "/" binding tighter than "+" and "-".

// The result of an unknown operator and of a division by zero. It takes part in the rest of
// the arithmetic like any other value.
constexpr int kTokenOperatorError = -99993232;

bool isOperatorToken(const std::string& token);

// At least three tokens, operators exactly at the odd positions.
bool isValidTokenList(const std::vector<std::string>& tokens);

// Wraps around in 32 bits; "/" truncates toward zero.
int applyTokenOperator(int left, int right, const std::string& op);

// 0 for no tokens. A list that isValidTokenList rejects is still evaluated, reading even
// positions as operands (an operand that is not a number counts as 0).
int evaluateTokenList(const std::vector<std::string>& tokens);
