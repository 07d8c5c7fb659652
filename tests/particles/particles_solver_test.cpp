/*
 * Builds small particle graphs, runs them and compares what comes out with numbers worked out by
 * hand. A step lets the listed sources emit into the solver's pool, updates the particles under
 * the fields and records the survivors in the cache under the frame number; the tests read that
 * cache, the pool or a node's outputs. init has to come before the first step or emission. Later
 * tests hand whole frame ranges to the manager, which checks the graph, runs solver after solver
 * and can stop early, and the last one compares runs byte for byte across thread counts.
 */
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "particles/char_embed_pos.h"
#include "particle_graph_fixture.h"

using namespace particletest;
using namespace ParticleEngine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A solver with one radial source that emits at its position without spread.
class OneSolver : public testing::Test {
protected:
    // Radius 0 and angle 0 send a particle from the source's position along +x, so a speed of 60
    // gives one unit of x per step.
    void SetUp() override
    {
        list(*solver, "Source", source);
        RadialSource::shape& s = source->emission;
        s.radius = 0.0f;
        s.angleStart = s.angleEnd = 0.0f;
        s.velStart = s.velEnd = 0.0f;
        s.angleVelStart = s.angleVelEnd = 0.0f;
        source->stored.spawnNum = 1;
    }
    // Can be called again within a test: the run then begins anew, with an empty pool and the
    // frames recorded afresh.
    void start(int frame = 0)
    {
        mgr.rebuildDependencies();
        solver->init(frame);
    }
    void steps(int n)
    {
        for (int k = 0; k < n; ++k) {
            mgr.rebuildDependencies();
            // With -1 the solver takes its own step length, which the expected positions show to
            // be kDt.
            solver->step(-1.0f);
        }
    }
    // Returns a copy, so the result outlives later steps. A missing frame or region gives an empty
    // vector, looked up with find so that asking adds nothing to the cache; a caller cannot tell
    // an unrecorded frame from an empty one.
    std::vector<ParticleSnapshot> recorded(int frame, int region = 0)
    {
        auto& frames = solver->getParticleCache().frames;
        auto f = frames.find(frame);
        if (f == frames.end()) return {};
        auto r = f->second.find(region);
        return r == f->second.end() ? std::vector<ParticleSnapshot>() : r->second;
    }
    // The pointers lead into the pool, whose entries are reused, so they are good until the next
    // step or start.
    std::vector<const SimParticle*> live() const
    {
        std::vector<const SimParticle*> alive;
        for (const SimParticle& p : solver->getParticlePool())
            if (!p.isExpired()) alive.push_back(&p);
        return alive;
    }

    // Declared ahead of the two nodes because their initialisers already add them to it.
    ParticlesManager mgr;
    std::shared_ptr<ParticlesSolver> solver = add<ParticlesSolver>(mgr);
    std::shared_ptr<RadialSource> source = add<RadialSource>(mgr);
};

} // namespace

TEST_F(OneSolver, AFullPoolDropsEmissionsAndAnExpiredEntryComesBackNextStep)
{
    solver->particlesMaxNum = 1;
    source->stored.spawnNum = 10;
    source->emission.velStart = source->emission.velEnd = 5.0f;
    start();
    // Records frames 0 to 241. In the 241st step the source emits while the old particle still
    // holds the one entry, so that emission is lost before the particle dies; the 242nd step is
    // the first to find room again.
    steps(242);
    for (int f = 0; f < 240; ++f)
        ASSERT_EQ(recorded(f).size(), 1u) << "lifetime 2 at fade 0.5 lasts 240 steps; frame " << f;
    EXPECT_TRUE(recorded(240).empty()) << "it runs out in the 241st update and is not recorded";
    EXPECT_EQ(recorded(241).size(), 1u) << "its entry is handed out again";
    // Emitted and moved in the same step: one dt along its velocity, then one more per frame.
    EXPECT_FLOAT_EQ(recorded(0)[0].position.x, 5.0f * kDt);
    // Ten steps of 5 * kDt each. Adding them one at a time rounds a little, hence the tolerance.
    EXPECT_NEAR(recorded(9)[0].position.x, 50.0f * kDt, 1e-5f);
    EXPECT_FLOAT_EQ(recorded(241)[0].position.x, 5.0f * kDt);
}

TEST_F(OneSolver, AParticleBornDeadDoesNotTakeAnEntryForGood)
{
    solver->particlesMaxNum = 4;
    source->stored.lifetime = 0.0f;
    start();
    // Ten particles with no life pass through a pool of four. If each kept its entry, the pool
    // would be used up after four steps and the living particle emitted below would find no room.
    steps(10);
    EXPECT_EQ(solver->countLiveParticles(), 0);
    source->stored.lifetime = 1.0f;
    steps(1);
    EXPECT_EQ(solver->countLiveParticles(), 1);
}

TEST_F(OneSolver, TrailsKeepTheLastThreePositions)
{
    source->stored.useTrail = true;
    source->stored.trailNum = 3;
    source->emission.velStart = source->emission.velEnd = 60.0f;
    solver->particlesMaxTrailNum = 1;
    solver->particlesMaxNum = 1;
    start();
    steps(5);
    const std::vector<ParticleSnapshot> last = recorded(4);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].hasTrail);
    ASSERT_EQ(last[0].trail.size(), 3u) << "the floor of both bounds is 3";
    // At one unit per step the particle stands at x = 1 to 5 after the five steps; the trail keeps
    // 3, 4 and 5, oldest first, with the current position as its last point.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(last[0].trail[std::size_t(k)].x, float(k + 3), 1e-5f) << k;
    EXPECT_EQ(solver->maxTrailClamped, 3);
}

TEST_F(OneSolver, SpriteAnimationsAdvanceOnFramesThePauseDivides)
{
    source->stored.useSpriteAnimation = true;
    source->stored.spriteAnimation = {4, 7, 9};
    source->stored.spriteAnimFramePause = 2;
    solver->particlesMaxNum = 1;
    start();
    steps(7);
    // Frame f shows entry (f / 2) % 3 of the list: frames 2 and 4 move on to 7 and 9, and frame 6
    // wraps round to 4. Frame 0 is divisible by the pause too but still shows the first entry.
    const int expected[] = {4, 4, 7, 7, 9, 9, 4};
    for (int f = 0; f < 7; ++f)
        EXPECT_EQ(recorded(f).at(0).spriteImage, expected[f]) << f;

    // Used as it stands, 0 would be a divisor. Taken as 1, it moves the animation on in frame 1
    // already.
    source->stored.spriteAnimFramePause = 0;
    start();
    steps(2);
    EXPECT_EQ(recorded(1).at(0).spriteImage, 7) << "a pause of 0 counts as 1";
}

// A second atlas replaces the sprites it has; those only the first had keep their rectangles
// in the first atlas, so particles drawing them still show their picture.
TEST_F(OneSolver, ASecondSpriteAtlasKeepsTheSpritesOnlyTheFirstHad)
{
    // Rectangles are x, y, width and height in pixels, and come back as the two corners divided by
    // the atlas size. Sprite 4 on 100 x 50: 10 / 100 and 5 / 50, then (10 + 20) / 100 and (5 + 10)
    // / 50.
    solver->addSpriteAtlas(100, 50, {{4, {10, 5, 20, 10}}, {7, {0, 0, 50, 25}}});
    solver->addSpriteAtlas(200, 200, {{7, {100, 100, 100, 50}}, {9, {0, 0, 20, 20}}});
    EXPECT_EQ(solver->spriteUVRect(4), glm::vec4(0.1f, 0.1f, 0.3f, 0.3f));
    EXPECT_EQ(solver->spriteUVRect(7), glm::vec4(0.5f, 0.5f, 1.0f, 0.75f));
    EXPECT_EQ(solver->spriteUVRect(9), glm::vec4(0.0f, 0.0f, 0.1f, 0.1f));
    EXPECT_EQ(solver->spriteUVRect(5), glm::vec4(0.0f)) << "a sprite no atlas had";

    source->stored.useSpriteAnimation = true;
    source->stored.spriteAnimation = {4};
    solver->particlesMaxNum = 1;
    start();
    steps(1);
    EXPECT_EQ(recorded(0).at(0).uvRect, glm::vec4(0.1f, 0.1f, 0.3f, 0.3f));
}

TEST_F(OneSolver, AlphaFollowsTheLifetimeLeftAndTheSensorSeesTheParticle)
{
    auto sensor = add<SolverSensor>(mgr);
    list(*solver, "Sensors", sensor);
    // The recorded alpha scale is the sensor's lifetime.
    ASSERT_TRUE(wire(*sensor, "Lifetime", solver->getShaderNode(), "ColorScale.A"));
    // With no fade and no emission from the source, the frame holds just the particles emitted by
    // hand below, with their lifetimes unchanged by the step.
    source->stored.lifetimeFade = 0.0f;
    source->stored.spawnNum = 0;
    solver->particlesMaxNum = 3;
    start();
    ParticleEmission e;
    e.lifetime = 0.25f;
    e.lifetimeFade = 0.0f;
    solver->emitParticle(e);
    e.lifetime = 3.0f;
    solver->emitParticle(e);
    steps(1);
    const std::vector<ParticleSnapshot> frame = recorded(0);
    ASSERT_EQ(frame.size(), 2u);
    // Alpha is the lifetime left, cut to 1: 0.25 stays and 3 becomes 1. The colour's alpha goes
    // through the sensor and is not cut. The two differ between the particles, so the sensor is
    // loaded anew for each before it is shaded.
    EXPECT_EQ(frame[0].alpha, 0.25f);
    EXPECT_EQ(frame[0].color.a, 0.25f);
    EXPECT_EQ(frame[1].alpha, 1.0f);
    EXPECT_EQ(frame[1].color.a, 3.0f);
    EXPECT_EQ(sensor->temperature, 0.0f);

    // A particle that dies in the step is not handed over: the sensor keeps the last one's values.
    solver->getShaderNode().stored.alphaFadeWithLifetime = false;
    // One step takes 1 / 60, about 0.017, off the lifetime, so 0.01 does not last through the
    // first update.
    e.lifetime = 0.01f;
    e.lifetimeFade = 1.0f;
    solver->emitParticle(e);
    steps(1);
    EXPECT_EQ(sensor->lifetime, 3.0f);
    EXPECT_EQ(recorded(1).size(), 2u);
    EXPECT_EQ(recorded(1)[0].alpha, 1.0f) << "alpha is not written with the fade off";
}

TEST(SimParticle, OneUpdateAppliesFieldsThenMovesAgesAndHandsToSubEmitters)
{
    ParticlesManager mgr;
    auto solver = add<ParticlesSolver>(mgr);
    auto gravity = add<GravityField>(mgr);
    auto expiry = add<LifetimeSubEmitSource>(mgr);
    auto radial = add<RadialSource>(mgr);
    list(*solver, "Fields", gravity);
    list(*solver, "Source", radial);
    list(*solver, "Source", expiry);
    solver->init(0);
    // A force of (0, -10, 0): gravity is scaled by the field's last step.
    gravity->gravity = {0.0f, -100.0f, 0.0f};
    // Has to precede the updates, as gravity reads the step given here: -100 * 0.1 = -10. The 2.0
    // passed to update is separate and multiplies that force once more.
    solver->advanceFields(0.1f);
    ParticleEmission e;
    e.lifetime = 1.0f;
    // Both references point into the pool and are used after the second emission, so handing out
    // an entry must not move the others.
    SimParticle& p = *solver->emitParticle(e);
    SimParticle& other = *solver->emitParticle(e);

    // The result is not whether the particle lives: it is false here for a living one, true for
    // the update in which the lifetime runs out, and false again for one already dead.
    EXPECT_FALSE(other.update(*solver, false, 0, 0.1f));
    EXPECT_EQ(other.velocity, glm::vec3(0.0f)) << "fields off";
    EXPECT_TRUE(expiry->recordedParticles.empty());
    EXPECT_TRUE(p.update(*solver, true, 0, 2.0f));
    // From rest, -10 * 2 = -20 for the velocity, then -20 * 2 = -40 for the position. Moving first
    // would have left the position at 0.
    EXPECT_FLOAT_EQ(p.velocity.y, -20.0f);
    EXPECT_FLOAT_EQ(p.position.y, -40.0f) << "the force reaches the velocity before the position moves";
    EXPECT_EQ(p.lifetime, 0.0f);
    ASSERT_EQ(expiry->recordedParticles.size(), 1u) << "recorded in the step its lifetime ran out";
    const SimParticle before = p;
    EXPECT_FALSE(p.update(*solver, true, 1, 0.1f));
    EXPECT_EQ(p.position, before.position) << "a dead particle is left alone";
    EXPECT_EQ(expiry->recordedParticles.size(), 1u);
}

TEST(ForceFields, EachFieldActsAsItsKindSays)
{
    ParticlesManager mgr;
    auto solver = add<ParticlesSolver>(mgr);
    solver->init(0);
    auto particle = [&](glm::vec3 velocity, int emission = 0) -> SimParticle& {
        ParticleEmission e;
        e.velocity = velocity;
        e.emissionIdx = emission;
        e.lifetime = 10.0f;
        return *solver->emitParticle(e);
    };
    // Replaces the solver's fields by the given ones, in that order, and advances them once so
    // that gravity has a step to scale by.
    auto withFields = [&](std::vector<std::shared_ptr<Field>> fields) {
        solver->getObjectNodeProperty("Fields")->m_linkedObjects.clear();
        for (auto& f : fields)
            list(*solver, "Fields", f);
        solver->advanceFields(kDt);
    };
    auto gravity = add<GravityField>(mgr);
    auto drag = add<DragField>(mgr);
    drag->drag = 0.5f;

    withFields({gravity});
    SimParticle& falling = particle({0, 0, 0});
    falling.update(*solver, true, 0, kDt);
    // Gravity is -980 by default and takes the step twice, once from advanceFields and once from
    // update: -980 / 60 / 60, about -0.272.
    EXPECT_NEAR(falling.velocity.y, -980.0f / 3600.0f, 1e-5f);

    // An index of 0 or more limits the field to particles of that emission; -1, put back below,
    // lets it act on them whatever their emission.
    gravity->affectEmissionIdx = 1;
    SimParticle& untouched = particle({0, 0, 0}, 0);
    SimParticle& pulled = particle({0, 0, 0}, 1);
    untouched.update(*solver, true, 0, kDt);
    pulled.update(*solver, true, 0, kDt);
    EXPECT_EQ(untouched.velocity.y, 0.0f);
    EXPECT_LT(pulled.velocity.y, 0.0f);
    gravity->affectEmissionIdx = -1;

    // What one step of gravity adds to a velocity. Fields act in list order, each on the velocity
    // the one before left: drag first gives 4 * 0.5 - 0.272 = 1.728, gravity first gives (4 -
    // 0.272) * 0.5 = 1.864.
    const float g = -980.0f * kDt * kDt;
    withFields({drag, gravity});
    SimParticle& dragFirst = particle({0, 4, 0});
    dragFirst.update(*solver, true, 0, kDt);
    EXPECT_FLOAT_EQ(dragFirst.velocity.y, 2.0f + g);
    withFields({gravity, drag});
    SimParticle& gravityFirst = particle({0, 4, 0});
    gravityFirst.update(*solver, true, 0, kDt);
    EXPECT_FLOAT_EQ(gravityFirst.velocity.y, (4.0f + g) * 0.5f);

    *gravity->getBoolProperty("SetAbsoluteVel")->m_value = true;
    withFields({gravity});
    SimParticle& still = particle({1, 1, 0});
    still.update(*solver, true, 0, kDt);
    EXPECT_EQ(still.velocity, glm::vec3(1, 1, 0)) << "gravity that sets velocities does nothing";

    auto curl = add<CurlNoiseField>(mgr);
    curl->curlFactor = 0.0f;
    curl->directionFactor = 1.0f;
    withFields({curl});
    SimParticle& kept = particle({3, -2, 0});
    // Overwrites the current velocity; the one it was emitted with is held separately, and that is
    // what the field brings back.
    kept.velocity = {9, 9, 9};
    kept.update(*solver, true, 0, kDt);
    EXPECT_EQ(kept.velocity, glm::vec3(3, -2, 0)) << "back to its emission velocity";

    auto wind = std::make_shared<WindField>();
    wind->values.angle = 90.0f;
    wind->values.angleDelta = 0.0f;
    wind->values.scale = 2.0f;
    // The wind belongs to no solver here, so its values are captured by hand before force is asked
    // for.
    wind->captureParameters();
    // The angle of 90 degrees points along +y and the strength lies between 0 and the scale of 2.
    // The draw hangs on the arguments and not on how many calls came before, which matters once
    // updates are shared among threads.
    for (uint64_t key = 0; key < 50; ++key) {
        const glm::vec3 f = wind->force({key * 1.0f, 0, 0}, {}, {}, key);
        EXPECT_NEAR(f.x, 0.0f, 1e-6f);
        EXPECT_GE(f.y, 0.0f);
        EXPECT_LE(f.y, 2.0f);
        EXPECT_EQ(f, wind->force({key * 1.0f, 0, 0}, {}, {}, key)) << "the same key draws the same";
    }
}

TEST_F(OneSolver, RadialSourcesEmitInTheirShape)
{
    struct shapeCase {
        const char* what;
        float angleStart, angleEnd, radius, vel;
    };
    const shapeCase cases[] = {
        {"straight up", 90, 90, 5, 3},
        {"an empty range takes its first bound", 30, -10, 5, 3},
        {"no radius starts at the centre", -20, 20, 0, 3},
        {"one speed", -20, 20, 5, 5},
    };
    source->emission.position = {100, 50, 2};
    source->emission.angleVelStart = -0.1f;
    source->emission.angleVelEnd = 0.1f;
    source->stored.spawnNum = 200;
    for (const shapeCase& c : cases) {
        RadialSource::shape& s = source->emission;
        s.angleStart = c.angleStart;
        s.angleEnd = c.angleEnd;
        s.radius = c.radius;
        s.velStart = s.velEnd = c.vel;
        start();
        // Emitting without a step leaves the particles where they were placed, with the speed and
        // angles they were given, so the shape can be checked directly.
        source->emit(*solver);
        ASSERT_EQ(live().size(), 200u) << c.what;
        std::set<float> rotations;
        for (const SimParticle* p : live()) {
            const float direction = std::atan2(p->velocity.y, p->velocity.x) * 180.0f / std::numbers::pi_v<float>;
            // Sorted because the second case has its start above its end, and the rotation is
            // checked against the bounds in either order.
            const float lo = std::min(c.angleStart, c.angleEnd), hi = std::max(c.angleStart, c.angleEnd);
            // A start at or above the end gives one direction, the start. Otherwise the range is
            // open at its upper end; the small allowance below covers the way through atan2 and
            // back to degrees.
            if (c.angleStart >= c.angleEnd)
                EXPECT_NEAR(direction, c.angleStart, 1e-3f) << c.what;
            else
                EXPECT_TRUE(direction >= lo - 1e-3f && direction < hi) << c.what << " " << direction;
            EXPECT_NEAR(glm::length(p->velocity), c.vel, 1e-4f) << c.what;
            EXPECT_LE(glm::distance(p->position, s.position), c.radius + 1e-4f) << c.what;
            EXPECT_EQ(p->position.z, 2.0f);
            EXPECT_TRUE(p->angle >= lo && p->angle <= hi) << c.what;
            EXPECT_TRUE(p->angularVelocity >= -0.1f && p->angularVelocity <= 0.1f) << c.what;
            rotations.insert(p->angle);
        }
        // Holds for the reversed range as well: its direction is fixed at 30 while its rotations
        // still spread between -10 and 30.
        if (c.angleStart != c.angleEnd) EXPECT_GT(rotations.size(), 50u) << c.what;
    }
}

TEST_F(OneSolver, SubEmittersEmitAroundTheParticlesOfTheirTrigger)
{
    auto sub = add<SubEmitSource>(mgr);
    list(*solver, "Source", sub);
    // Copied before the speed is set below, so the sub-particles have speed 0 and their x still
    // tells where they were emitted.
    sub->emission = source->emission;
    sub->stored.spawnNum = 2;
    source->emission.velStart = source->emission.velEnd = 60.0f;
    start();
    steps(1);
    // Switched off after one step, which leaves a single radial particle for the sub-emitter to
    // follow.
    source->stored.spawnNum = 0;
    steps(2);
    // The radial particle is at x = 1, 2, 3 after steps 1, 2, 3; each step adds two sub-particles
    // where it stood after the step before.
    std::multiset<float> xs;
    // emissionIdx is the source's place in the solver's list: the radial one is 0, the sub-emitter
    // 1. Its own particles do not set off further ones, or there would be more than four.
    for (const SimParticle* p : live())
        if (p->emissionIdx == 1) xs.insert(p->position.x);
    EXPECT_EQ(xs, (std::multiset<float>{1, 1, 2, 2}));

    // One radial and four sub-particles are alive. Two more are due in the next step, and the
    // limit lets one of them in.
    sub->maxParticleLimit = 6;
    steps(1);
    EXPECT_EQ(live().size(), 6u) << "the limit counts the live particles";
}

TEST_F(OneSolver, AnExpirySubEmitterBurstsInTheStepAfterTheDeath)
{
    auto burst = add<LifetimeSubEmitSource>(mgr);
    list(*solver, "Source", burst);
    burst->emission = source->emission;
    burst->stored.spawnNum = 3;
    source->emission.velStart = source->emission.velEnd = 60.0f;
    // The life left falls from 2.5 to 1.5 to 0.5 steps and is gone in the third. The particle
    // still moves in that step, so it last stands at x = 3.
    source->stored.lifetime = 2.5f * kDt;
    source->stored.lifetimeFade = 1.0f;
    start();
    steps(1);
    source->stored.spawnNum = 0;
    steps(2);
    EXPECT_TRUE(live().empty()) << "it died in the third step";
    // Sources emit before the particles are updated, so a death recorded during an update has to
    // wait for the next step to set off its burst.
    steps(1);
    ASSERT_EQ(live().size(), 3u);
    for (const SimParticle* p : live())
        EXPECT_NEAR(p->position.x, 3.0f, 1e-5f) << "where it last stood";
}

TEST(CharEmbedPos, ThePointIsTheWeightedCornersOfItsTriangle)
{
    CharEmbedPos point;
    point.outputPoint = {7, 7, 7};
    point.compute();
    EXPECT_EQ(point.outputPoint, glm::vec3(7, 7, 7)) << "no mesh: unchanged";

    // Vertex 0 away from the origin shows that a triangle out of range gives the origin.
    point.meshPoints = {9, 9, 9, 0, 0, 0, 3, 0, 0, 0, 6, 0};
    point.vertexCount = 4;
    // Two triangles. Equal weights on vertices 1, 2 and 3 give (0 + 3 + 0) / 3 = 1 and (0 + 0 + 6)
    // / 3 = 2; weight 1 on the first corner of triangle 1 gives vertex 2, which is (3, 0, 0).
    // Triangles 2 and -1 do not exist.
    point.meshIndices = std::shared_ptr<uint32_t[]>(new uint32_t[6]{1, 2, 3, 2, 0, 3});
    point.indexCount = 6;
    struct place {
        int triangle;
        glm::vec3 bary, expected;
    };
    const place places[] = {
        {0, {0.33333334f, 0.33333334f, 0.3333333f}, {1, 2, 0}},
        {1, {1, 0, 0}, {3, 0, 0}},
        {2, {1, 0, 0}, {0, 0, 0}},
        {-1, {1, 0, 0}, {0, 0, 0}},
    };
    for (const place& p : places) {
        point.embedTri = p.triangle;
        point.baryCentricCoords = p.bary;
        point.compute();
        EXPECT_NEAR(glm::distance(point.outputPoint, p.expected), 0.0f, 1e-5f) << p.triangle;
    }
}

TEST(ParticlesManagerRun, ItChecksTheGraphAndRunsEverySolverOverTheRange)
{
    dataFlow::clearMessages();
    ParticlesManager mgr;
    EXPECT_FALSE(mgr.canRunSolvers());
    EXPECT_EQ(firstMessage(), "No Solvers to run!");
    auto first = add<ParticlesSolver>(mgr);
    EXPECT_FALSE(mgr.canRunSolvers());
    EXPECT_EQ(firstMessage(), "You have no Sources for a Solver!");
    auto source = add<RadialSource>(mgr);
    auto second = add<ParticlesSolver>(mgr);
    list(*first, "Source", source);
    list(*second, "Source", source);
    EXPECT_FALSE(mgr.canRunSolvers());
    EXPECT_EQ(firstMessage(), "Cannot have source(s) connected to more than one solver!");
    // Gives the second solver a source of its own, which clears the last of the three complaints.
    second->getObjectNodeProperty("Source")->m_linkedObjects = {add<RadialSource>(mgr)};
    EXPECT_TRUE(mgr.canRunSolvers());

    std::vector<int> frames;
    // The end frame is not run, yet the table has eleven entries for ten frames; with ten, the run
    // below is refused.
    const auto result = mgr.runSolvers(0, 10, std::vector<std::vector<float>>(11), [&](int f) { frames.push_back(f); });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "Success");
    EXPECT_EQ(frames.size(), 20u) << "frames 0 .. 9 for each solver";
    // The first solver finishes its whole range before the second begins. Taking turns frame by
    // frame would put 4 here.
    EXPECT_EQ(frames[9], 9);
    EXPECT_EQ(first->getParticleCache().frames.size(), 10u);
    EXPECT_EQ(second->getParticleCache().frames.count(9), 1u);

    // A solver that cannot run is reported, where it used to be passed over as a success.
    const auto refused = mgr.runSolvers(0, 10, std::vector<std::vector<float>>(10), nullptr);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.text.find("was not run"), std::string::npos);

    runOptions stop;
    int ran = 0;
    // True on the third call and false again afterwards, so the run has to act on that one answer.
    // Three frames are then in the cache, and the ten of the earlier run are gone.
    stop.cancelled = [&] { return ++ran == 3; };
    EXPECT_EQ(mgr.runSolvers(0, 10, std::vector<std::vector<float>>(11), nullptr, stop).text, "Cancelled");
    EXPECT_EQ(first->getParticleCache().frames.size(), 3u);
}

TEST(ParticlesManagerRun, ARunWhoseFramesWouldHoldTooMuchStopsAndSaysSo)
{
    // The pool at its cap and a source filling a tenth of it every frame: 24 frames of it kept
    // would be gigabytes. The run is held to 64 MB here (1 GB by default) to be quick.
    ParticlesManager mgr;
    auto solver = add<ParticlesSolver>(mgr);
    solver->particlesMaxNum = kMaxParticlesPerSolver;
    auto source = add<RadialSource>(mgr);
    source->stored.spawnNum = 100000;
    // Long enough that no particle dies within the 24 frames, so frame n must hold 100000 * (n +
    // 1) of them.
    source->stored.lifetime = 100.0f;
    list(*solver, "Source", source);
    runOptions options;
    options.maxRecordedBytes = std::size_t(64) << 20;
    const solverRunResult result = mgr.runSolvers(0, 24, std::vector<std::vector<float>>(25), nullptr, options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.text.find("would hold more than 64 MB"), std::string::npos) << result.text;
    const ParticleCache& cache = solver->getParticleCache();
    ASSERT_FALSE(cache.frames.empty());
    EXPECT_LT(cache.frames.size(), 24u);
    // The frame that would have gone over the limit is not kept, so the total stays at or below
    // it.
    EXPECT_LE(cache.getRecordedBytes(), options.maxRecordedBytes);
    // Frames are numbered from 0 without gaps, so the count gives the last one.
    const int32_t last = int32_t(cache.frames.size()) - 1;
    EXPECT_EQ(cache.countFrameParticles(last), 100000 * (last + 1)) << "the frames kept are whole";
}

TEST(ParticlesManagerRun, AReadGraphsSolversTakeTheirTrailBounds)
{
    ParticlesManager mgr;
    EXPECT_EQ(readSection(mgr, R"({"m_Objects":[{"m_obj_id":1,"m_objType":"PARTICLES_SOLVER","m_objName":"s",
        "m_properties":[{"propertyType":"INT","m_name":"ParticlesMaxTrailNum","intVal":1},
        {"propertyType":"SUBOBJECT_NODE","m_name":"ParticleShader","m_subObj":{"m_properties":[
        {"propertyType":"BOOL","m_name":"HasTrail","boolVal":true}]}}]},
        {"m_obj_id":2,"m_objType":"SOURCE","m_objName":"base"}]})"),
              "");
    ASSERT_EQ(mgr.getSolvers().size(), 1u);
    // The cast is unchecked; it holds because the one solver in the text above is a
    // PARTICLES_SOLVER.
    auto& solver = static_cast<ParticlesSolver&>(*mgr.getSolvers()[0]);
    // init was not called: reading the graph alone raises the trail bound of 1 to the floor of 3
    // and takes over the shader's trail flag.
    EXPECT_EQ(solver.maxTrailClamped, 3);
    EXPECT_TRUE(solver.hasTrail);
    EXPECT_EQ(mgr.getObjects().size(), 1u) << "the base kind is kept aside, out of every list";
}

namespace {

// Everything a run leaves in a solver, as bytes.
std::vector<unsigned char> stateOf(ParticlesSolver& solver)
{
    // Taken member by member, because whole structs would bring in padding and the trails' heap
    // addresses, which differ between equal runs. Pool order counts too, so two runs match only if
    // their particles also sit in the same entries.
    std::vector<unsigned char> bytes;
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    for (const SimParticle& p : solver.getParticlePool()) {
        put(&p.position, sizeof p.position);
        put(&p.velocity, sizeof p.velocity);
        put(&p.angle, sizeof p.angle);
        put(&p.lifetime, sizeof p.lifetime);
        put(&p.spriteImage, sizeof p.spriteImage);
        put(p.trail.data(), p.trail.size() * sizeof(glm::vec2));
    }
    auto& frames = solver.getParticleCache().frames;
    // Relies on a run that starts at frame 0 and has no gaps. The regions are copied into a
    // std::map so that they come in key order, however the frame itself iterates.
    for (int f = 0; f < int(frames.size()); ++f)
        for (const auto& [region, shots] : std::map(frames[f].begin(), frames[f].end()))
            for (const ParticleSnapshot& s : shots) {
                put(&s.position, sizeof s.position);
                put(&s.color, sizeof s.color);
                put(&s.size, sizeof s.size);
                put(&s.alpha, sizeof s.alpha);
                put(s.trail.data(), s.trail.size() * sizeof(glm::vec2));
            }
    return bytes;
}

// An idle sensor is listed but wired to nothing, so it cannot change the result; it makes the
// solver shade through the graph all the same.
enum class sensing { none, idle, scalesAlpha };

// A solver with two sources (one of them a sub-emitter) and every field kind, run for 34 frames
// with its pool full, so that the updates are spread over the threads. With the sensor scaling
// the recorded alpha the particles are shaded through the graph one by one; without a sensor
// straight from the pool, on the threads too.
std::vector<unsigned char> runBusyGraph(uint32_t seed, int threads, sensing sensor = sensing::none)
{
    ParticlesManager mgr;
    auto solver = add<ParticlesSolver>(mgr);
    solver->particlesMaxNum = 4096;
    auto radial = add<RadialSource>(mgr);
    // At 150 a step the pool of 4096 is full in the 28th step (28 * 150 = 4200), shortly before
    // the first particles run out.
    radial->stored.spawnNum = 150;
    radial->stored.useTrail = true;
    // 30 steps of life: the pool fills, then the expiry bursts begin.
    radial->stored.lifetimeFade = 4.0f;
    radial->stored.color = {0.5f, 1.0f, 1.0f, 1.0f};
    auto sub = add<LifetimeSubEmitSource>(mgr);
    sub->stored.spawnNum = 2;
    sub->stored.regionIdx = 3;
    // The bursts first: the radial source alone would keep the pool full.
    list(*solver, "Source", sub);
    list(*solver, "Source", radial);
    // A braced list is evaluated from left to right, so the fields are added, and get their ids,
    // in the same order in each run.
    for (auto field : std::vector<std::shared_ptr<Field>>{add<GravityField>(mgr), add<WindField>(mgr),
                                                          add<CurlNoiseField>(mgr), add<DragField>(mgr)})
        list(*solver, "Fields", field);
    solver->getShaderNode().stored.colorScale = {2.0f, 1.0f, 0.5f, 1.0f};
    if (sensor != sensing::none) {
        auto sensorNode = add<SolverSensor>(mgr);
        list(*solver, "Sensors", sensorNode);
        if (sensor == sensing::scalesAlpha) wire(*sensorNode, "Lifetime", solver->getShaderNode(), "ColorScale.A");
    }
    runOptions options;
    options.seed = seed;
    options.threads = threads;
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function has
    // one to return.
    EXPECT_TRUE(mgr.runSolvers(0, 34, std::vector<std::vector<float>>(35), nullptr, options).ok);
    // These two checks make sure the graph was as busy as meant; a nearly empty pool would give
    // equal bytes on any number of threads and prove little.
    EXPECT_GT(solver->countLiveParticles(), 3500);
    EXPECT_FALSE(solver->getParticleCache().frames.at(33).at(3).empty()) << "the bursts' region";
    return stateOf(*solver);
}

} // namespace

TEST(ParticlesManagerRun, TheSameGraphAndSeedGiveTheSameBitsOnOneAndManyThreads)
{
    for (const sensing sensor : {sensing::none, sensing::scalesAlpha}) {
        // The run on one thread is the reference for the others.
        const std::vector<unsigned char> one = runBusyGraph(7, 1, sensor);
        EXPECT_EQ(runBusyGraph(7, 4, sensor), one);
        if (sensor == sensing::none) {
            // Also shows that the bytes depend on the random draws; otherwise the equality above
            // could hold for any two runs.
            EXPECT_NE(runBusyGraph(8, 4, sensor), one) << "another seed, other particles";
            EXPECT_EQ(runBusyGraph(7, 4, sensing::idle), one)
                << "shading straight from the pool records what walking the graph records";
        }
    }
}
