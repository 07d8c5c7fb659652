/*
 * Draws pseudo-random integers and places points on a grid. The free fast functions share one
 * hidden state, so every draw shifts what later callers get, and repeating a sequence means
 * reseeding first. randomIntRange draws from rand() instead, which setFastRandomSeed does not
 * affect.
 */
#include "foundation/fast_random.h"

#include <algorithm>
#include <cstdlib>

namespace {
fastRandomState programWide;
}

int fastRandomState::range(int a, int b)
{
    if (a >= b) return a;
    const long long span = static_cast<long long>(b) - a;
    // next() gives at most 32767, so a wider span still yields only a to a + 32767.
    return static_cast<int>(a + next() % span);
}

int randomIntRange(int a, int b)
{
    if (a >= b) return a;
    // The span may not fit an int (e.g. INT_MIN..INT_MAX); the result always does.
    const long long span = static_cast<long long>(b) - a;
    return static_cast<int>(a + std::rand() % span);
}

void setFastRandomSeed(std::uint32_t seed)
{
    programWide.seed(seed);
}

int fastRandom()
{
    return programWide.next();
}

int fastRandomRange(int a, int b)
{
    return programWide.range(a, b);
}

glm::vec2 fastRandomGridPoint(glm::vec2 corner, glm::vec2 origin, int n)
{
    if (n <= 0) return origin;
    const glm::vec2 cell = (corner - origin) * (1.0f / static_cast<float>(n));
    const int r1 = fastRandom();
    const int r2 = fastRandom();
    // The remainders stop at n - 1, so the far edges through corner are not drawn.
    return {static_cast<float>(r1 % n) * cell.x + origin.x, static_cast<float>(r2 % n) * cell.y + origin.y};
}

glm::vec2 gridCellPoint(glm::vec2 corner, glm::vec2 origin, int n, int index)
{
    if (n <= 0) return origin;
    const glm::vec2 cell = (corner - origin) * (1.0f / static_cast<float>(n));
    // With n = 4, index 6 is column 2, row 1.
    float x = static_cast<float>(index % n) * cell.x + origin.x;
    float y = static_cast<float>(index / n) * cell.y + origin.y;
    // Upper limit first, so an inverted box ends on origin.
    y = std::min(y, corner.y);
    y = std::max(y, origin.y);
    x = std::min(x, corner.x);
    x = std::max(x, origin.x);
    return {x, y};
}
