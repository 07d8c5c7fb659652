#pragma once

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

} // namespace tvk::test
