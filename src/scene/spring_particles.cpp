/*
 * Turns a chain of bones into joints, simulates the joints as particles and rebuilds the bones
 * from them. The joints from computeBoneMapData seed initParticles; for each frame setRestPoints
 * supplies the animated pose and solve pulls the particles towards it. Once moved joints are
 * written back into the map data, computeBonePoints places the bones on them. The particles, rest
 * points, rest lengths and rest frames run in parallel by joint, so their counts must agree before
 * solve can index them.
 */
#include "scene/spring_particles.h"
#include "platform/report.h"

#include <stdexcept>

#include <glm/geometric.hpp>

#include "scene/physics_frame.h"

namespace SpringParticles {

namespace {

glm::vec3 onPlane(const glm::vec2& p)
{
    return glm::vec3(p.x, p.y, 0.0f);
}

glm::vec2 inPlane(const glm::vec3& p)
{
    return glm::vec2(p.x, p.y);
}

} // namespace

boneMapData computeBoneMapData(const std::vector<glm::vec2>& pts)
{
    if (pts.size() % 2 != 0)
        throw std::invalid_argument("SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0");
    boneMapData data;
    if (pts.empty()) return data;

    const std::size_t n = pts.size() / 2;
    data.joints.push_back(pts[0]);
    // Entry 2i - 1 is the end of the bone before and 2i the start of this one. Bones (0,0)-(4,0)
    // and (6,0)-(10,0) give the joints (0,0), (5,0) and (10,0), one more than there are bones.
    for (std::size_t i = 1; i < n; ++i)
        data.joints.push_back((pts[2 * i - 1] + pts[2 * i]) * 0.5f);
    data.joints.push_back(pts[2 * n - 1]);

    for (std::size_t i = 0; i < n; ++i) {
        // Storing both bone ends relative to the joint segment preserves the gap or overlap
        // between neighbouring bones that the midpoint joint hides.
        const glm::vec2 start = physicsFrame::pointInSegmentFrame(data.joints[i], data.joints[i + 1], pts[2 * i]);
        const glm::vec2 end = physicsFrame::pointInSegmentFrame(data.joints[i], data.joints[i + 1], pts[2 * i + 1]);
        data.boneFrames.push_back({start.x, start.y, end.x, end.y});
    }
    data.boneCount = int32_t(n);
    return data;
}

std::vector<glm::vec2> computeBonePoints(const boneMapData& data)
{
    std::vector<glm::vec2> pts;
    for (int32_t i = 0; i < data.boneCount; ++i) {
        const glm::vec2 joint = data.joints.at(std::size_t(i));
        // Bone i needs joint i + 1 as well, so whoever replaces the joints must keep boneCount + 1
        // of them; at() throws when one is lacking.
        const glm::vec2 next = data.joints.at(std::size_t(i) + 1);
        const std::array<float, 4>& frame = data.boneFrames.at(std::size_t(i));
        pts.push_back(physicsFrame::pointFromSegmentFrame(joint, next, glm::vec2(frame[0], frame[1])));
        pts.push_back(physicsFrame::pointFromSegmentFrame(joint, next, glm::vec2(frame[2], frame[3])));
    }
    return pts;
}

void physicsMotionSolver::initParticles(const std::vector<glm::vec2>& joints)
{
    particles.clear();
    for (const glm::vec2& joint : joints) {
        simParticle p;
        p.pos = p.prevPos = onPlane(joint);
        particles.push_back(p);
    }
}

void physicsMotionSolver::setFixed(int index, bool fixed)
{
    particles.at(std::size_t(index)).fixed = fixed;
}

void physicsMotionSolver::setRestPoints(const std::vector<glm::vec2>& points)
{
    restPoints = points;
    computeRestState();
}

void physicsMotionSolver::computeRestState()
{
    if (restPoints.size() < 2) {
        tvk::report() << "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() < 2";
        return;
    }
    if (restPoints.size() != particles.size()) {
        const char* message = "physicsMotionSolver::computeRestState() - ERROR! rest_pts.size() != sim_pts.size()";
        tvk::report() << message;
        throw std::runtime_error(message);
    }
    // The two lists are offset differently. Joint k has its length at restLengths[k] but its frame
    // at restFrames[k - 1], whose first entry is a filler for joint 1. Four joints make four
    // lengths and three frames.
    restLengths.assign(1, 0.0f);
    restFrames.assign(1, glm::vec2(0.0f));
    for (std::size_t k = 1; k < restPoints.size(); ++k) {
        restLengths.push_back(glm::length(restPoints[k] - restPoints[k - 1]));
        if (k >= 2)
            restFrames.push_back(physicsFrame::pointInSegmentFrame(restPoints[k - 2], restPoints[k - 1], restPoints[k]));
    }
}

bool physicsMotionSolver::restStateMatches() const
{
    const std::size_t n = particles.size();
    // These counts keep every index in solve in range, for example when initParticles has changed
    // the number of joints since the last setRestPoints.
    return n >= 1 && restPoints.size() == n && restLengths.size() == n && restFrames.size() == n - 1;
}

void physicsMotionSolver::solve(float dt)
{
    if (!restStateMatches()) {
        tvk::report() << "physicsMotionSolver::solve() - ERROR! the rest state does not match the particles";
        return;
    }
    particles[0].fixed = true;
    // Setting prevPos as well removes any displacement the particle would otherwise carry on.
    for (std::size_t k = 0; k < particles.size(); ++k)
        if (particles[k].fixed) particles[k].pos = particles[k].prevPos = onPlane(restPoints[k]);

    // Each of the two passes covers half of dt, and this is that half squared: dt 0.1 gives
    // 0.0025.
    const float g = (dt * 0.5f) * (dt * 0.5f);
    for (int pass = 0; pass < 2; ++pass) {
        for (simParticle& p : particles)
            p.force = glm::vec3(0.0f);
        // Joints are handled from the root outwards and moved at once, so each one reads positions
        // its predecessors already took in this pass. The spring pulls on the later joint alone;
        // the one before it gets no counterforce.
        for (std::size_t j = 1; j < particles.size(); ++j) {
            simParticle& p = particles[j];
            p.retention = velocityRetention;

            const glm::vec3 d = p.pos - particles[j - 1].pos;
            const float length = glm::length(d);
            // A joint 12 away with rest length 10 and stiffness 100 is pulled back with 200. At
            // length 0 there is no direction and the division is skipped.
            if (length > 0.0f) p.force -= (d / length) * springStiffness * (length - restLengths[j]);

            // Joint 1 has just one joint before it and so no segment to measure an angle against;
            // it aims at its own rest point. Later joints aim at their rest place relative to the
            // two joints before them as these now stand.
            const glm::vec3 target =
                j == 1 ? onPlane(restPoints[1])
                       : onPlane(physicsFrame::pointFromSegmentFrame(inPlane(particles[j - 2].pos),
                                                                     inPlane(particles[j - 1].pos), restFrames[j - 1]));
            p.force -= (p.pos - target) * shapeStiffness;

            if (p.fixed) {
                // From joint 2 on, a fixed joint therefore follows the bend of the chain before it
                // instead of staying on its animated rest point.
                p.pos = p.prevPos = target;
            } else {
                // The last displacement, scaled by the retention, plus the force times the squared
                // half step. prevPos must take the old position before pos is overwritten.
                const glm::vec3 next = p.pos + (p.pos - p.prevPos) * p.retention + p.force * g;
                p.prevPos = p.pos;
                p.pos = next;
            }
        }
    }
}

} // namespace SpringParticles
