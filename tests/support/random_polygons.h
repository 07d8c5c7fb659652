#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk::test {

// A star-shaped polygon around centre, counter-clockwise: n points at sorted random angles
// (each kept within its own sector, so no two points come close) and radii in [rMin, rMax].
inline std::vector<glm::vec2> randomStar(std::mt19937& rng, int n, glm::vec2 centre, float rMin, float rMax)
{
    const double sector = 2.0 * M_PI / n;
    std::uniform_real_distribution<double> jitter(0.1, 0.9), radius(rMin, rMax);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < n; ++i) {
        const double a = (i + jitter(rng)) * sector;
        const double r = radius(rng);
        pts.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return pts;
}

// A polygon around the origin whose outline has radii in [1, 2]; up to four holes of radius
// at most 0.2 sit on the circle of radius 0.5. From 13 points on, the outline's widest gap
// between angles is narrow enough that it holds the disc of radius 0.9, holes and all.
constexpr int kPointsAroundDisc = 13;

struct RandomPolygon {
    std::vector<glm::vec2> outline;
    std::vector<std::vector<glm::vec2>> holes;
};

inline RandomPolygon randomPolygon(std::mt19937& rng, int n, int holeCount)
{
    RandomPolygon poly;
    poly.outline = randomStar(rng, n, {0, 0}, 1.0f, 2.0f);
    std::uniform_int_distribution<int> holeSize(3, 12);
    for (int h = 0; h < holeCount; ++h) {
        const double a = h * M_PI / 2;
        const glm::vec2 c(0.5 * std::cos(a), 0.5 * std::sin(a));
        poly.holes.push_back(randomStar(rng, holeSize(rng), c, 0.08f, 0.2f));
    }
    return poly;
}

// Random points in the disc of radius 0.9 that keep clear of the holes' discs.
inline std::vector<glm::vec2> randomInteriorPoints(std::mt19937& rng, int count, int holeCount)
{
    std::uniform_real_distribution<float> coord(-0.9f, 0.9f);
    std::vector<glm::vec2> pts;
    while (static_cast<int>(pts.size()) < count) {
        const glm::vec2 p(coord(rng), coord(rng));
        bool keep = p.x * p.x + p.y * p.y < 0.81f;
        for (int h = 0; h < holeCount && keep; ++h) {
            const double a = h * M_PI / 2;
            const double dx = p.x - 0.5 * std::cos(a), dy = p.y - 0.5 * std::sin(a);
            keep = dx * dx + dy * dy > 0.25 * 0.25;
        }
        if (keep) pts.push_back(p);
    }
    return pts;
}

inline double signedArea(const std::vector<glm::vec2>& ring)
{
    double twice = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        twice += static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
    return twice / 2;
}

// Rings that touch, with the area they enclose (inside the first ring, outside the others).
// All points are small integers, so every area and predicate is exact.
struct TouchingRings {
    std::vector<std::vector<glm::vec2>> rings;
    double area = 0;
};

// A k x k square outline, given by its corners only or by every grid point on it, with holes
// that each fill a unit cell or a triangular half of one: holes share edges and corners with
// each other and lie along the outline, their points landing inside its edges. Sometimes the
// outline also cuts into the square along a grid line and comes back. One cell always stays
// whole, so there is area left.
inline TouchingRings randomCellHoles(std::mt19937& rng, int k)
{
    TouchingRings poly;
    std::bernoulli_distribution coin(0.5);
    const bool everyPoint = coin(rng);
    const glm::vec2 corners[4] = {{0, 0}, {float(k), 0}, {float(k), float(k)}, {0, float(k)}};
    std::vector<glm::vec2> outline;
    for (int side = 0; side < 4; ++side) {
        const glm::vec2 from = corners[side], step = (corners[(side + 1) % 4] - from) / float(k);
        for (int i = 0; i < (everyPoint ? k : 1); ++i)
            outline.push_back(from + step * float(i));
    }
    if (everyPoint && k > 1 && coin(rng)) {
        // In from a point of the bottom edge and back out: it encloses nothing.
        std::uniform_int_distribution<int> at(1, k - 1), depth(1, k - 1);
        const int i = at(rng);
        outline.insert(outline.begin() + i + 1,
                       {glm::vec2(float(i), float(depth(rng))), glm::vec2(float(i), 0)});
    }
    poly.rings.push_back(outline);
    poly.area = double(k) * k;

    std::uniform_int_distribution<int> cell(0, k * k - 1), kind(0, 7);
    const int whole = cell(rng);
    for (int c = 0; c < k * k; ++c) {
        const int r = kind(rng);
        if (c == whole || r < 3) continue;
        const glm::vec2 o(float(c % k), float(c / k));
        std::vector<glm::vec2> hole{o, o + glm::vec2(1, 0), o + glm::vec2(1, 1), o + glm::vec2(0, 1)};
        if (r > 3) hole.erase(hole.begin() + (r - 4));
        poly.area -= r > 3 ? 0.5 : 1.0;
        poly.rings.push_back(hole);
    }
    return poly;
}

// Two to four petals around the origin, one per quadrant, each a fan of integer points from
// the origin. As an outline the petals are one ring that passes through the origin once per
// petal; as holes they sit in a square and touch each other (and nothing else) at the origin.
inline TouchingRings randomFlower(std::mt19937& rng, bool asHoles)
{
    TouchingRings poly;
    std::uniform_int_distribution<int> coord(1, 9), count(2, 5), petals(2, 4);
    const int petalCount = petals(rng);
    std::vector<int> quadrants{0, 1, 2, 3};
    std::shuffle(quadrants.begin(), quadrants.end(), rng);
    std::vector<glm::vec2> flower;
    if (asHoles) {
        poly.rings.push_back({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
        poly.area = 400;
    }
    for (int q = 0; q < petalCount; ++q) {
        const glm::vec2 sign(quadrants[q] == 0 || quadrants[q] == 3 ? 1 : -1, quadrants[q] < 2 ? 1 : -1);
        std::vector<glm::vec2> fan;
        while (static_cast<int>(fan.size()) < count(rng)) {
            const glm::vec2 p = sign * glm::vec2(float(coord(rng)), float(coord(rng)));
            // Distinct directions from the origin keep the fan simple.
            bool clash = false;
            for (glm::vec2 f : fan)
                clash = clash || f.x * p.y == f.y * p.x;
            if (!clash) fan.push_back(p);
        }
        // Within a quadrant the angles do not wrap around.
        std::sort(fan.begin(), fan.end(),
                  [](glm::vec2 a, glm::vec2 b) { return std::atan2(a.y, a.x) < std::atan2(b.y, b.x); });
        std::vector<glm::vec2> petal{{0, 0}};
        petal.insert(petal.end(), fan.begin(), fan.end());
        const double petalArea = signedArea(petal);
        if (asHoles) {
            poly.rings.push_back(petal);
            poly.area -= petalArea;
        } else {
            flower.insert(flower.end(), petal.begin(), petal.end());
            poly.area += petalArea;
        }
    }
    if (!asHoles) poly.rings.push_back(flower);
    return poly;
}

// Starts each ring at a random point, and turns some of them the other way round.
inline void shuffleRings(std::mt19937& rng, std::vector<std::vector<glm::vec2>>& rings)
{
    std::bernoulli_distribution coin(0.5);
    for (auto& ring : rings) {
        std::uniform_int_distribution<size_t> start(0, ring.size() - 1);
        std::rotate(ring.begin(), ring.begin() + static_cast<long>(start(rng)), ring.end());
        if (coin(rng)) std::reverse(ring.begin(), ring.end());
    }
}

} // namespace tvk::test
