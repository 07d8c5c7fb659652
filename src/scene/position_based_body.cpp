/*
 * Pulls groups of 2D particles back towards a rest shape by matching that shape to overlapping
 * regions of them. Building a body lays out the regions, drops those without particles and gives
 * the listed particles normalised shares in the regions that hold them. On an update all regions
 * first compute goals from the current positions; then the particles blend those goals and take a
 * spring step towards the blend. The step's start position and velocity must already be stored in
 * the particles by then. The rest shape can be exchanged between updates without changing which
 * region holds which particle.
 */
#include "scene/position_based_body.h"

#include <algorithm>
#include <tuple>

#include <Eigen/Core>
#include <Eigen/SVD>
#include <glm/geometric.hpp>

#include "foundation/vector_util.h"

namespace pPhysics {

namespace {

constexpr float defaultBodyStiffness = 200.0f;

void takeRestShape(particleBodyRegion& region)
{
    const glm::vec2 centroid = VectorUtil::averagePoint(region.restPositions);
    region.restOffsets.resize(region.restPositions.size());
    for (std::size_t k = 0; k < region.restPositions.size(); ++k)
        region.restOffsets[k] = region.restPositions[k] - centroid;
}

// The rotation part U·Vᵀ of the two-sided Jacobi decomposition of a.
Eigen::Matrix2f rotationOf(const Eigen::Matrix2f& a)
{
    // When a is a rotation times a symmetric stretch, this product gives back the rotation alone,
    // so stretching and shearing of the members do not reach the goals.
    const Eigen::JacobiSVD<Eigen::Matrix2f> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    return svd.matrixU() * svd.matrixV().transpose();
}

} // namespace

particleBodyRegion::particleBodyRegion(const glm::vec2& boxMin, const glm::vec2& boxMax)
    : boxMin(boxMin), boxMax(boxMax)
{
}

// Slot k of the per-member arrays belongs to members[k], and memberIndex leads from a particle
// index back to k. An index outside the array raises std::out_of_range here, so shapeMatch can
// read the same array unchecked.
void particleBodyRegion::build(const std::vector<int32_t>& indices, const std::vector<particle>& particles)
{
    const glm::vec2 size = boxMax - boxMin;
    const glm::vec2 centre = (boxMin + boxMax) * 0.5f;
    members.clear();
    for (const int32_t index : indices)
        if (VectorUtil::ptInCenteredBox(size.x, size.y, particles.at(std::size_t(index)).restPos, centre))
            members.push_back(index);
    if (members.empty()) return;

    memberIndex.clear();
    restPositions.clear();
    weights.clear();
    const float s = (size.x + size.y) / 2.0f;
    const float sSquared = s * s;
    for (std::size_t k = 0; k < members.size(); ++k) {
        memberIndex[members[k]] = int32_t(k);
        const glm::vec2 rest = particles[std::size_t(members[k])].restPos;
        restPositions.push_back(rest);
        // A box of no size (every rest position on one point) leaves all members at its centre.
        const float spread = sSquared > 0.0f ? glm::length(rest - centre) / sSquared : 0.0f;
        weights.push_back(0.1f + 0.9f * std::min(1.0f, spread));
    }
    takeRestShape(*this);
    curOffsets.resize(members.size());
    goals.resize(members.size());
}

// Membership and weights stay as build derived them; only the offsets that the goals are made from
// change.
void particleBodyRegion::setRestShape(const std::vector<glm::vec2>& points)
{
    for (std::size_t k = 0; k < members.size(); ++k)
        restPositions[k] = points.at(std::size_t(members[k]));
    takeRestShape(*this);
}

void particleBodyRegion::shapeMatch(const std::vector<particle>& particles)
{
    if (members.empty()) return;
    glm::vec2 centroid(0.0f);
    for (const int32_t index : members)
        centroid += particles[std::size_t(index)].pos;
    centroid /= float(members.size());

    // Sums current offset times transposed rest offset. If rest offsets (1, 0), (-1, 0), (0, 1)
    // and (0, -1) are turned a quarter left, the rows of a become (0, -2) and (2, 0), and its
    // rotation part sends (1, 0) to (0, 1).
    Eigen::Matrix2f a = Eigen::Matrix2f::Zero();
    for (std::size_t k = 0; k < members.size(); ++k) {
        curOffsets[k] = particles[std::size_t(members[k])].pos - centroid;
        const glm::vec2 cur = curOffsets[k];
        const glm::vec2 rest = restOffsets[k];
        a(0, 0) += cur.x * rest.x;
        a(0, 1) += cur.x * rest.y;
        a(1, 0) += cur.y * rest.x;
        a(1, 1) += cur.y * rest.y;
    }
    const Eigen::Matrix2f r = rotationOf(a);
    for (std::size_t k = 0; k < members.size(); ++k) {
        const glm::vec2 rest = restOffsets[k];
        goals[k] = glm::vec2(r(0, 0) * rest.x + r(0, 1) * rest.y, r(1, 0) * rest.x + r(1, 1) * rest.y) + centroid;
    }
}

// The goal is current only once shapeMatch has run on the present positions.
glm::vec2 particleBodyRegion::goalOf(int32_t index) const
{
    return goals.at(std::size_t(memberIndex.at(index)));
}

glm::vec2 particleBodyRegion::restOffsetOf(int32_t index) const
{
    return restOffsets.at(std::size_t(memberIndex.at(index)));
}

// This is the raw weight from build; the body divides it by the particle's sum over its regions.
float particleBodyRegion::weightOf(int32_t index) const
{
    const auto found = memberIndex.find(index);
    return found == memberIndex.end() ? 0.0f : weights[std::size_t(found->second)];
}

bool particleBodyRegion::hasMember(int32_t index) const
{
    return memberIndex.count(index) != 0;
}

particleBody::particleBody(const std::vector<int32_t>& indices, std::vector<particle>& particles,
                           int32_t gridCount)
    : indices(indices), particles(&particles), gridCount(gridCount)
{
    std::vector<glm::vec2> restPoints;
    restPoints.reserve(particles.size());
    for (const particle& p : particles)
        restPoints.push_back(p.restPos);
    std::tie(boundsMin, boundsMax) = VectorUtil::getMinMaxPts(restPoints);

    if (gridCount > 0) {
        const glm::vec2 extent = boundsMax - boundsMin;
        // Cells are square, sized by the longer side. An extent of 40 by 20 with gridCount 4 gives
        // cells of 10 and a margin of 4.5, so boxes are 19 wide; the fourth row starts at 25.5,
        // above every rest position, and its regions are dropped as empty.
        const float cell = std::max(extent.x, extent.y) / float(gridCount);
        const float margin = float(double(cell) * 0.45);
        float x = boundsMin.x;
        for (int32_t column = 0; column < gridCount; ++column) {
            float y = boundsMin.y;
            for (int32_t row = 0; row < gridCount; ++row) {
                particleBodyRegion region(glm::vec2(x - margin, y - margin),
                                          glm::vec2(x + cell + margin, y + cell + margin));
                region.build(this->indices, particles);
                if (!region.members.empty()) regions.push_back(std::move(region));
                y += cell;
            }
            x += cell;
        }
    }

    for (const int32_t index : this->indices) {
        std::vector<std::pair<int32_t, float>>& list = memberships[index];
        // Clearing keeps an index listed twice from collecting its regions twice. Raw weights are
        // at least 0.1, so a list with entries has a positive sum: 0.1 and 0.3 become 0.25 and
        // 0.75. An empty list is never divided.
        list.clear();
        float sum = 0.0f;
        for (std::size_t r = 0; r < regions.size(); ++r)
            if (regions[r].hasMember(index)) {
                const float w = regions[r].weightOf(index);
                list.emplace_back(int32_t(r), w);
                sum += w;
            }
        for (auto& entry : list)
            entry.second /= sum;
    }
    stiffness.assign(this->indices.size(), defaultBodyStiffness);
}

void particleBody::setStiffness(float alpha)
{
    std::fill(stiffness.begin(), stiffness.end(), alpha);
}

void particleBody::setRestShape(const std::vector<glm::vec2>& points)
{
    for (particleBodyRegion& region : regions)
        region.setRestShape(points);
}

void particleBody::update(float dt)
{
    std::vector<particle>& array = *particles;
    // Every region must be matched before the last loop changes any position, or later regions
    // would see particles already moved.
    for (particleBodyRegion& region : regions)
        region.shapeMatch(array);

    for (const int32_t index : indices) {
        glm::vec2 goal(0.0f);
        for (const auto& [region, weight] : memberships.at(index))
            goal += weight * regions[std::size_t(region)].goalOf(index);
        array[std::size_t(index)].predPos = goal;
    }

    for (std::size_t k = 0; k < indices.size(); ++k) {
        particle& p = array[std::size_t(indices[k])];
        const float alpha = stiffness[k];
        // Solves the spring with the force taken at the end of the step, which keeps it stable for
        // large alpha. With alpha 200, dt 0.1, no velocity and a goal 3 away, den is 1/3, the
        // velocity becomes 20 and the particle moves 2.
        const float den = 1.0f / (1.0f + alpha * dt * dt);
        p.vel = ((p.predPos - p.prevPos) * (alpha * dt) + p.vel) * den;
        p.pos = p.prevPos + p.vel * dt;
    }
}

} // namespace pPhysics
