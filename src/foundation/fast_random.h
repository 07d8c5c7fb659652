#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

// C library generator: a + rand() % (b - a) when a < b, else a (rand() is not called then).
int randomIntRange(int a, int b);

// The fast generator's formula (state = state * 214013 + 2531011, result (state >> 16) & 0x7fff)
// over a state of its own: for work that must repeat exactly from a seed, such as a particle
// run, on whichever thread runs it.
class fastRandomState {
public:
    explicit fastRandomState(std::uint32_t seed = 1000) : state(seed) {}
    void seed(std::uint32_t value) { state = value; }
    // 0..32767.
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
    // a when a >= b (without drawing), else a + next() % (b - a).
    int range(int a, int b);

private:
    std::uint32_t state;
};

// The program-wide fast generator. Its seed is 1000 at start-up; scene containers reseed it.
// Main thread only: the seed is a plain global.
void setFastRandomSeed(std::uint32_t seed);
// 0..32767.
int fastRandom();
// a when a >= b (without drawing), else a + fastRandom() % (b - a).
int fastRandomRange(int a, int b);

// A random point of an n x n grid spanning origin to corner (two draws, x first).
// n <= 0 has no grid: origin is returned and nothing is drawn.
glm::vec2 fastRandomGridPoint(glm::vec2 corner, glm::vec2 origin, int n);
// The grid point of a running index (row-major from origin), clamped into the box.
// n <= 0 has no grid: origin is returned.
glm::vec2 gridCellPoint(glm::vec2 corner, glm::vec2 origin, int n, int index);
