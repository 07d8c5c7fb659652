#include <cmath>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "scene/position_based_body.h"
#include "scene/position_based_physics.h"

using glm::vec2;
using pPhysics::particle;

namespace {

bool finite(vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// A side x side square of particles 10 apart, filled the way the soft-body motor fills its
// solver: springs along the rows, columns and diagonals, the top row pinned on its rest points,
// one body over every particle unless asked for none.
struct squareMesh {
    explicit squareMesh(int side, int gridCount = 2, bool withBody = true) : side(side)
    {
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                const vec2 p(10.0f * float(i), 10.0f * float(j));
                solver.getParticles().push_back(particle{p, p});
            }
        std::vector<particle>& ps = solver.getParticles();
        auto spring = [&](int a, int b) {
            auto* s = solver.addConstraint(std::make_unique<pPhysics::springConstraint>(ps[a], ps[b]));
            s->stiffness = 0.8f;
        };
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                if (i + 1 < side) spring(at(i, j), at(i + 1, j));
                if (j + 1 < side) spring(at(i, j), at(i, j + 1));
                if (i + 1 < side && j + 1 < side) spring(at(i, j), at(i + 1, j + 1));
                if (i > 0 && j + 1 < side) spring(at(i, j), at(i - 1, j + 1));
            }
        for (int i = 0; i < side; ++i) {
            particle& top = ps[std::size_t(at(i, side - 1))];
            solver.addPostConstraint(std::make_unique<pPhysics::posConstraint>(top, top.pos));
        }
        if (withBody) {
            std::vector<int32_t> all(ps.size());
            std::iota(all.begin(), all.end(), 0);
            body = solver.addBody(std::make_unique<pPhysics::particleBody>(all, ps, gridCount));
        }
        solver.prepare();
    }

    int at(int i, int j) const { return i + side * j; }
    vec2 pos(int i, int j) const { return solver.getParticles()[std::size_t(at(i, j))].pos; }

    int side;
    pPhysics::solver solver;
    pPhysics::particleBody* body = nullptr;
};

// Two free particles (or one pinned) joined by one spring, without gravity.
struct springPair {
    springPair(vec2 a, vec2 b, float restLength)
    {
        solver.getParticles() = {particle{a, a}, particle{b, b}};
        spring = solver.addConstraint(std::make_unique<pPhysics::springConstraint>(solver.getParticles()[0],
                                                                                   solver.getParticles()[1]));
        spring->restLength = restLength;
        spring->stiffness = 1.0f;
        solver.gravity = vec2(0.0f);
        solver.damping = 1.0f;
        solver.prepare();
    }
    const particle& p(int k) const { return solver.getParticles()[std::size_t(k)]; }

    pPhysics::solver solver;
    pPhysics::springConstraint* spring = nullptr;
};

} // namespace

TEST(PositionBasedPhysics, SquareMeshSettlesTheSameWayEveryRun)
{
    squareMesh first(6);
    squareMesh second(6);
    for (int step = 0; step < 400; ++step) {
        first.solver.step(1.0f / 24.0f);
        second.solver.step(1.0f / 24.0f);
    }
    float fastest = 0.0f;
    for (std::size_t k = 0; k < first.solver.getParticles().size(); ++k) {
        const particle& a = first.solver.getParticles()[k];
        const particle& b = second.solver.getParticles()[k];
        ASSERT_TRUE(finite(a.pos));
        EXPECT_EQ(a.pos, b.pos) << "particle " << k;
        EXPECT_EQ(a.vel, b.vel) << "particle " << k;
        fastest = std::max(fastest, glm::length(a.vel));
    }
    EXPECT_LT(fastest, 0.01f) << "settled";
    // The body's step comes after the pins, so the pinned row hangs a little below its targets;
    // the square below it sags under gravity and keeps its shape.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(first.pos(i, 5).x, 10.0f * float(i), 0.1f);
        EXPECT_NEAR(first.pos(i, 5).y, 50.0f, 0.5f);
        EXPECT_NEAR(first.pos(i, 0).x, 10.0f * float(i), 0.5f);
        EXPECT_LT(first.pos(i, 0).y, -1.0f);
        EXPECT_GT(first.pos(i, 0).y, -3.0f);
    }
}

TEST(PositionBasedPhysics, SpringProjectionOverTheIterations)
{
    struct Case {
        float stiffness;
        int iterations;
        bool pinned;
        float wantIterStiffness;
        float wantDistance;
    };
    // Ends 10 apart with rest length 6. Free ends share each correction; a pinned end leaves its
    // partner half the error per iteration, since the correction is not divided by the masses.
    const Case cases[] = {
        {1.0f, 1, false, 1.0f, 6.0f},
        {1.0f, 1, true, 1.0f, 8.0f},
        {1.0f, 3, true, 1.0f, 6.5f},
        {0.5f, 2, false, 1.0f - std::sqrt(0.5f), 8.0f},
        {0.0f, 4, false, 0.0f, 10.0f},
        {1.0f, 0, false, 1.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stiffness << " x " << c.iterations << (c.pinned ? " pinned" : ""));
        springPair pair(vec2(10, 0), vec2(0, 0), 6.0f);
        pair.spring->stiffness = c.stiffness;
        pair.solver.iterations = c.iterations;
        if (c.pinned) pair.solver.getParticles()[1].invMass = 0.0f;
        pair.solver.step(0.1f);
        EXPECT_NEAR(pair.spring->iterStiffness, c.wantIterStiffness, 1e-6f);
        EXPECT_NEAR(glm::length(pair.p(0).pos - pair.p(1).pos), c.wantDistance, 1e-4f);
        if (c.pinned) {
            EXPECT_EQ(pair.p(1).pos, vec2(0, 0));
        }
    }
}

TEST(PositionBasedPhysics, PinsTakeHoldFromTheSecondStep)
{
    springPair pair(vec2(10, 0), vec2(0, 0), 6.0f);
    pair.solver.iterations = 2;
    pair.solver.damping = 0.0f;
    pair.solver.addPostConstraint(std::make_unique<pPhysics::posConstraint>(pair.solver.getParticles()[1], vec2(0, 0)));
    pair.solver.prepare();

    // First step: the pinned end still takes half of each correction, then the pin puts it back.
    pair.solver.step(0.1f);
    EXPECT_EQ(pair.p(1).pos, vec2(0, 0));
    EXPECT_EQ(pair.p(1).invMass, 0.0f);
    EXPECT_NEAR(pair.p(0).pos.x, 8.0f, 1e-5f);
    // From then on only the free end moves: half the error, twice.
    pair.solver.step(0.1f);
    EXPECT_NEAR(pair.p(0).pos.x, 6.5f, 1e-5f);
    EXPECT_EQ(pair.p(1).pos, vec2(0, 0));

    // With no iterations the pins still run.
    pair.solver.iterations = 0;
    pair.solver.getParticles()[1].pos = vec2(3, 3);
    pair.solver.step(0.1f);
    EXPECT_EQ(pair.p(1).pos, vec2(0, 0));
    EXPECT_NEAR(pair.p(0).pos.x, 6.5f, 1e-5f);

    // prepare frees the pinned end again.
    pair.solver.prepare();
    EXPECT_EQ(pair.p(1).invMass, 1.0f);
    EXPECT_EQ(pair.p(0).vel, vec2(0, 0));
}

TEST(PositionBasedPhysics, AltitudeConstraintRestoresTheHeightAcrossItsBase)
{
    pPhysics::solver solver;
    solver.getParticles() = {particle{{0, 0}, {0, 0}}, particle{{10, 0}, {10, 0}}, particle{{4, 5}, {4, 5}}};
    std::vector<particle>& ps = solver.getParticles();
    auto* altitude = solver.addConstraint(std::make_unique<pPhysics::altitudeConstraint>(ps[0], ps[1], ps[2]));
    EXPECT_EQ(altitude->kind, 1);
    EXPECT_FLOAT_EQ(altitude->along, 4.0f);
    EXPECT_FLOAT_EQ(altitude->altitude, 5.0f);
    solver.gravity = vec2(0.0f);
    solver.damping = 0.0f;
    solver.iterations = 1;
    solver.prepare();
    ps[2].pos = vec2(4, 9);
    solver.step(0.1f);
    // The error of 4 is split: the tip comes down 2, the base goes up 2.
    EXPECT_NEAR(ps[2].pos.y, 7.0f, 1e-5f);
    EXPECT_NEAR(ps[0].pos.y, 2.0f, 1e-5f);
    EXPECT_NEAR(ps[1].pos.y, 2.0f, 1e-5f);
}

// Coincident particles and a zero time step give no direction or divide by zero; they leave
// the particles finite instead of filling the mesh with NaN.
TEST(PositionBasedPhysics, DegenerateInputStaysFinite)
{
    springPair together(vec2(1, 1), vec2(1, 1), 5.0f);
    together.solver.step(0.1f);
    EXPECT_EQ(together.p(0).pos, vec2(1, 1));
    EXPECT_EQ(together.p(1).pos, vec2(1, 1));

    pPhysics::solver solver;
    solver.getParticles() = {particle{{2, 2}, {2, 2}}, particle{{2, 2}, {2, 2}}, particle{{2, 7}, {2, 7}}};
    std::vector<particle>& ps = solver.getParticles();
    auto* altitude = solver.addConstraint(std::make_unique<pPhysics::altitudeConstraint>(ps[0], ps[1], ps[2]));
    EXPECT_FLOAT_EQ(altitude->altitude, 5.0f) << "a base on one point is read along x";
    solver.prepare();
    solver.step(0.1f);
    for (const particle& p : ps)
        EXPECT_TRUE(finite(p.pos) && finite(p.vel));

    const std::vector<particle> before = ps;
    solver.step(0.0f);
    EXPECT_EQ(ps[2].pos, before[2].pos) << "a zero step is skipped";
    EXPECT_TRUE(finite(ps[2].vel));

    // Stepping after clear without prepare finds an order left from before; it is not followed.
    solver.clear();
    solver.getParticles().push_back(particle{{0, 0}, {0, 0}});
    solver.step(0.1f);
    EXPECT_TRUE(finite(solver.getParticles()[0].pos));
    EXPECT_EQ(solver.getConstraintOrder().size(), 1u) << "the order is rebuilt by prepare only";
}

TEST(PositionBasedPhysics, ConstraintOrderIsAFixedShuffle)
{
    squareMesh a(5);
    squareMesh b(5);
    const std::vector<int32_t>& order = a.solver.getConstraintOrder();
    ASSERT_EQ(order.size(), a.solver.getConstraints().size());
    EXPECT_EQ(std::set<int32_t>(order.begin(), order.end()).size(), order.size()) << "a permutation";
    EXPECT_EQ(order, b.solver.getConstraintOrder());
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
    const std::vector<int32_t> first = order;
    a.solver.prepare();
    EXPECT_EQ(a.solver.getConstraintOrder(), first);
}

TEST(ParticleBody, RegionsOverlapAndWeighMembersByTheirDistanceFromTheCentre)
{
    squareMesh mesh(3);
    const pPhysics::particleBody& body = *mesh.body;
    ASSERT_EQ(body.regions.size(), 4u);
    EXPECT_EQ(body.boundsMax, vec2(20, 20));
    // Regions run column by column; cells of 10 grow by 4.5 on every side.
    EXPECT_EQ(body.regions[1].boxMin, vec2(-4.5f, 5.5f));
    EXPECT_EQ(body.regions[1].boxMax, vec2(14.5f, 24.5f));

    const int centre = mesh.at(1, 1);
    const int corner = mesh.at(0, 0);
    float sum = 0.0f;
    for (const pPhysics::particleBodyRegion& region : body.regions) {
        EXPECT_TRUE(region.hasMember(centre)) << "the shared corner of all four cells";
        sum += region.weightOf(centre);
    }
    const auto& list = body.memberships.at(centre);
    ASSERT_EQ(list.size(), 4u);
    float normalised = 0.0f;
    for (const auto& [region, weight] : list)
        normalised += weight;
    EXPECT_NEAR(normalised, 1.0f, 1e-6f);
    EXPECT_NEAR(list[0].second, body.regions[0].weightOf(centre) / sum, 1e-6f);

    // Box centre (5, 5), s = 19: the member at (10, 10) lies 7.07 from it.
    EXPECT_NEAR(body.regions[0].weightOf(centre), 0.1f + 0.9f * std::sqrt(50.0f) / 361.0f, 1e-6f);
    EXPECT_TRUE(body.regions[0].hasMember(corner));
    EXPECT_FALSE(body.regions[3].hasMember(corner));
    EXPECT_EQ(body.regions[3].weightOf(corner), 0.0f);
    EXPECT_THROW(body.regions[3].goalOf(corner), std::out_of_range);
    EXPECT_THROW(body.regions[3].restOffsetOf(corner), std::out_of_range);
    EXPECT_EQ(body.stiffness, std::vector<float>(9, 200.0f));
}

TEST(ParticleBody, ShapeMatchCarriesTheRestShapeOntoTheCurrentPositions)
{
    struct Case {
        const char* name;
        glm::mat2 turn;
    };
    const float c = std::cos(0.6f);
    const float s = std::sin(0.6f);
    // A rigid turn is found again; so is a mirror image, which is matched by a reflection.
    const Case cases[] = {{"turned", glm::mat2(c, s, -s, c)}, {"mirrored", glm::mat2(-1, 0, 0, 1)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        squareMesh mesh(4);
        std::vector<particle>& ps = mesh.solver.getParticles();
        for (particle& p : ps)
            p.pos = k.turn * p.restPos + vec2(100, -40);
        for (pPhysics::particleBodyRegion& region : mesh.body->regions) {
            region.shapeMatch(ps);
            for (const int32_t m : region.members) {
                EXPECT_NEAR(region.goalOf(m).x, ps[std::size_t(m)].pos.x, 1e-3f);
                EXPECT_NEAR(region.goalOf(m).y, ps[std::size_t(m)].pos.y, 1e-3f);
            }
        }
    }
}

TEST(ParticleBody, RestShapeFollowsTheGivenPoints)
{
    squareMesh mesh(3, 1);
    pPhysics::particleBodyRegion& region = mesh.body->regions.at(0);
    std::vector<vec2> doubled;
    for (const particle& p : mesh.solver.getParticles())
        doubled.push_back(p.restPos * 2.0f);
    mesh.body->setRestShape(doubled);
    EXPECT_EQ(region.restOffsetOf(mesh.at(2, 2)), vec2(20, 20)) << "offsets from the doubled centroid";
    region.shapeMatch(mesh.solver.getParticles());
    // The unmoved mesh is half the new rest shape: the goals spread it about its centroid.
    EXPECT_NEAR(region.goalOf(mesh.at(0, 0)).x, -10.0f, 1e-4f);

    doubled.pop_back();
    EXPECT_THROW(mesh.body->setRestShape(doubled), std::out_of_range);
}

TEST(ParticleBody, StiffnessBlendsBetweenTheConstraintResultAndTheGoals)
{
    // Without stiffness the body leaves the positions the constraints produced.
    squareMesh loose(4);
    loose.body->setStiffness(0.0f);
    squareMesh none(4, 2, false);
    none.solver.getParticles().front().pos += vec2(3, 0);
    loose.solver.getParticles().front().pos += vec2(3, 0);
    loose.solver.step(1.0f / 24.0f);
    none.solver.step(1.0f / 24.0f);
    for (std::size_t k = 0; k < none.solver.getParticles().size(); ++k)
        EXPECT_NEAR(glm::length(loose.solver.getParticles()[k].pos - none.solver.getParticles()[k].pos), 0.0f, 1e-4f);

    // A very stiff body ends each step on its goals, which it leaves in predPos.
    squareMesh stiff(4);
    stiff.body->setStiffness(1e9f);
    stiff.solver.step(1.0f / 24.0f);
    for (const particle& p : stiff.solver.getParticles())
        EXPECT_NEAR(glm::length(p.pos - p.predPos), 0.0f, 1e-3f);
}

TEST(ParticleBody, CollapsedShapesStayFinite)
{
    // Every rest position on one point: the regions have no size and every member sits at
    // their centre; every current position on one point: there is nothing to turn.
    pPhysics::solver solver;
    for (int k = 0; k < 5; ++k)
        solver.getParticles().push_back(particle{{3, 3}, {3, 3}});
    std::vector<int32_t> all = {0, 1, 2, 3, 4};
    pPhysics::particleBody* body =
        solver.addBody(std::make_unique<pPhysics::particleBody>(all, solver.getParticles(), 2));
    solver.prepare();
    ASSERT_FALSE(body->regions.empty());
    EXPECT_EQ(body->regions[0].weightOf(2), 0.1f);
    for (int step = 0; step < 3; ++step)
        solver.step(1.0f / 24.0f);
    for (const particle& p : solver.getParticles())
        EXPECT_TRUE(finite(p.pos) && finite(p.vel) && finite(p.predPos));
}
