/*
 * Evaluates a tokenized integer expression in two passes. The first finds runs joined by "x" and
 * "/" and folds each into one value; the second walks the operators left outside the runs from
 * left to right, taking a folded run as a single operand. In 2 + 3 x 4 - 1 the run 3 x 4 becomes
 * 12, then 2 + 12 - 1 gives 13.
 */
#include "foundation/token_calculator.h"

#include "foundation/string_util.h"

#include <climits>
#include <cstdint>

namespace {

bool isMultiplicative(const std::string& token)
{
    return token == "x" || token == "/";
}

bool isAdditive(const std::string& token)
{
    return token == "+" || token == "-";
}

// A run from an operand through following "x" / "/" operators and their operands.
struct Group {
    size_t first;
    size_t last;
    int value;
};

// Works strictly left to right with integer division, so 12 / 5 x 2 is 2 x 2 = 4. An operator
// without an operand after it is dropped.
int foldRange(const std::vector<std::string>& tokens, size_t first, size_t last)
{
    int value = stringToInt(tokens[first]);
    for (size_t op = first + 1; op + 1 <= last; op += 2)
        value = applyTokenOperator(value, stringToInt(tokens[op + 1]), tokens[op]);
    return value;
}

} // namespace

bool isOperatorToken(const std::string& token)
{
    return isAdditive(token) || isMultiplicative(token);
}

bool isValidTokenList(const std::vector<std::string>& tokens)
{
    if (tokens.size() < 3)
        return false;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (isOperatorToken(tokens[i]) != (i % 2 == 1))
            return false;
    return true;
}

int applyTokenOperator(int left, int right, const std::string& op)
{
    // Unsigned arithmetic: an overflow wraps instead of being undefined.
    const auto l = uint32_t(left), r = uint32_t(right);
    if (op == "+")
        return int(l + r);
    if (op == "-")
        return int(l - r);
    if (op == "x")
        return int(l * r);
    // INT_MIN / -1 does not fit in an int, so the wrapped result, INT_MIN again, is given without
    // dividing.
    if (op == "/" && right != 0)
        return left == INT_MIN && right == -1 ? INT_MIN : left / right;
    return kTokenOperatorError;
}

int evaluateTokenList(const std::vector<std::string>& tokens)
{
    if (tokens.empty())
        return 0;

    std::vector<Group> groups;
    bool open = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!open && isMultiplicative(tokens[i])) {
            // A leading "x" or "/" has no operand before it: the group starts at itself.
            groups.push_back({i == 0 ? 0 : i - 1, 0, 0});
            open = true;
        } else if (open && isAdditive(tokens[i])) {
            groups.back().last = i - 1;
            open = false;
        }
    }
    // A run that reaches the last token meets no "+" or "-" to close it.
    if (open)
        groups.back().last = tokens.size() - 1;
    for (Group& g : groups)
        g.value = foldRange(tokens, g.first, g.last);

    // The operand at position i, a whole group where one begins; next is the position after it.
    auto group = groups.begin();
    auto operandAt = [&](size_t i, size_t& next) {
        // group only moves forward, so operandAt has to be called with rising positions.
        while (group != groups.end() && group->first < i)
            ++group;
        if (group != groups.end() && group->first == i) {
            // Skips the whole run: one at positions 2 to 4 sets next to 5, the operator after it.
            next = group->last + 1;
            return group->value;
        }
        next = i + 1;
        return stringToInt(tokens[i]);
    };

    size_t op = 0;
    int value = operandAt(0, op);
    while (op + 1 < tokens.size()) {
        size_t next = 0;
        const int right = operandAt(op + 1, next);
        value = applyTokenOperator(value, right, tokens[op]);
        op = next;
    }
    return value;
}
