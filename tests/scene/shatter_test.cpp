/*
 * Checks how bodies come apart, from the springs underneath to the loose triangles at the end. The
 * spring tests step a manager by hand and read the forces it leaves on its particles. The body
 * tests give a body to a manager, call buildPieces and then run updates, so the pieces are real
 * Box2D bodies whose positions and velocities can be read or forced. The triangle tests cut a flat
 * grid into pieces that share one record of used triangles, then move, draw and shed them. Tests
 * that depend on random choices seed the fast random generator first.
 */
#include "body_test_support.h"

#include "foundation/fast_random.h"
#include "scene/shatter_body.h"
#include "scene/shatter_triangles.h"
#include "support/report_capture.h"

#include <box2d/b2_body.h>
#include <gtest/gtest.h>

#include <memory>

using tvk::test::engineSetManager;

namespace {

// Starts the capture, runs the callable and returns whatever was reported in between, so a test
// can match error text.
std::string captured(const std::function<void()>& run)
{
    tvk::test::captureReports();
    run();
    return tvk::test::takeReports();
}

} // namespace

// Particles and springs are created with new and never deleted here, because the manager takes
// them over.
TEST(SpringManager, StepForcesAndLimits)
{
    Spring_Manager springs;
    auto* a = new springParticle(true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.9f);
    auto* b = new springParticle(true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.9f);
    auto* far = new springParticle(true, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.9f);
    springs.addParticle(a);
    springs.addParticle(b);
    springs.addParticle(far);
    springs.addParticle(a); // listed twice, deleted once
    springs.addSpring(new springLink(a, b, 10.0f, 3.0f));

    // Coincident particles have no direction, so their spring pulls on neither.
    springs.step(0.1f);
    // With both ends on one point the pull would need a division by zero length, so the force has
    // to stay exactly zero instead of turning into NaN.
    EXPECT_EQ(a->force, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(b->position, b2Vec2(0.0f, 0.0f));

    // A huge push moves a particle by at most maxStep, and only once.
    far->setPendingForce(b2Vec2(1.0e9f, 0.0f));
    // The particle starts at x = 100 and ends at 105, so the step limit here is 5. The pending
    // push is cleared by the step that uses it, and previousPosition keeps the place it had before
    // that step.
    springs.step(0.1f);
    EXPECT_FLOAT_EQ(far->position.x, 105.0f);
    EXPECT_EQ(far->pendingForce, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(far->previousPosition, b2Vec2(100.0f, 0.0f));

    // A stretched spring pulls its ends together with stiffness × stretch.
    b->setPosition(b2Vec2(5.0f, 0.0f));
    a->setPosition(b2Vec2(0.0f, 0.0f));
    // A zero time step works out the forces without time passing. The link has stiffness 10 and
    // rest length 3, and the ends are 5 apart, so the pull is 10 × (5 − 3) = 20, positive on a and
    // negative on b.
    springs.step(0.0f);
    EXPECT_FLOAT_EQ(a->force.x, 20.0f);
    EXPECT_FLOAT_EQ(b->force.x, -20.0f);
}

TEST(SpringManager, ChainAndTargetSprings)
{
    Spring_Manager springs;
    std::vector<springParticle*> chain;
    for (int i = 0; i < 3; ++i)
        chain.push_back(new springParticle(true, float(i) * 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.9f));
    // Three particles at x = 0, 2 and 4 give two links, each joining neighbours, with the starting
    // distance of 2 as rest length. A chain of one particle has no neighbour to join and gives no
    // links.
    const auto links = springs.makeChainSprings(chain, true, 4.0f);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1]->a, chain[1]);
    EXPECT_FLOAT_EQ(links[1]->restLength, 2.0f);
    EXPECT_TRUE(springs.makeChainSprings({chain[0]}, false, 4.0f).empty());

    // Sources and targets are paired by index, so lists of different length are reported and no
    // spring is made.
    const std::string out = captured([&] {
        EXPECT_TRUE(springs.createTargetSprings(chain, {chain[0]}, true, nullptr, 1.0f).empty());
    });
    EXPECT_NE(out.find("Spring_Manager::createTargetSprings() - ERROR! source_particles.size() != "
                       "target_particles.size()"),
              std::string::npos);
    // A stiffness list takes precedence over the single value passed last: the spring gets 7, not
    // 1.
    const std::vector<float> stiffnesses{7.0f};
    const auto targets = springs.createTargetSprings({chain[0]}, {chain[2]}, false, &stiffnesses, 1.0f);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_FLOAT_EQ(targets[0]->stiffness, 7.0f);
    // Two chain links and one target spring make three springs. The particle count is still three,
    // so the rejected call and the target spring added none.
    EXPECT_EQ(springs.springs.size(), 3u);
    EXPECT_EQ(springs.particles.size(), 3u);
}

// The pieces are described 20 apart, which is 10 in world units, and following is switched off so
// that only the spring moves them.
TEST(ShatterBody, SpringsPullPiecesTogetherWithoutGrowingForces)
{
    auto manager = engineSetManager(0.0f);
    auto* body = new shatterBody(1, true, b2Vec2(0.0f, 0.0f), 0.0f);
    body->followPieces = false;
    shatterPieceDescription piece;
    piece.width = 4.0f;
    piece.height = 4.0f;
    piece.position.Set(0.0f, 0.0f);
    body->addPiece(piece);
    piece.position.Set(20.0f, 0.0f);
    body->addPiece(piece);
    manager->addBody(body);
    body->buildPieces();
    ASSERT_EQ(body->simBodies.size(), 2u);
    ASSERT_EQ(body->pieceSprings.size(), 1u);
    EXPECT_EQ(body->getBodyType(), 21);
    // Bodies live in world units (scale 2).
    EXPECT_FLOAT_EQ(body->pieces[1].body->GetPosition().x, 10.0f);

    // Stretch the spring; each step's force is the spring's pull at that moment, not a sum.
    body->pieceSprings[0]->restLength = 10.0f;
    for (int i = 0; i < 5; ++i) {
        // The gap is read before stepSprings so that it is the one the force is computed from. A
        // gap of 20, for example, gives 10 × (20 − 10) = 100. The comparison is with a length,
        // which is never negative, so the gap must not fall below the rest length of 10 during
        // these five steps.
        const b2Vec2 gap = body->pieceParticles[0]->position - body->pieceParticles[1]->position;
        const float expected = 10.0f * (gap.Length() - 10.0f);
        body->stepSprings();
        EXPECT_NEAR(body->pieceParticles[1]->force.Length(), expected, 1e-3f * expected + 1e-3f) << i;
        manager->update();
    }
    // The lower bound catches a velocity that has run away; the position check shows the second
    // piece was really drawn towards the first.
    EXPECT_GT(body->pieces[1].body->GetLinearVelocity().x, -1e6f);
    EXPECT_LT(body->pieces[1].body->GetPosition().x, 10.0f);

    // Pieces that meet lose their spring for good.
    body->pieces[1].body->SetTransform(body->pieces[0].body->GetPosition(), 0.0f);
    // Putting the second piece exactly on the first makes them meet, and the spring is disabled by
    // setting its stiffness to zero while it stays in the list.
    body->stepSprings();
    EXPECT_EQ(body->pieceSprings[0]->stiffness, 0.0f);
}

TEST(ShatterBody, FollowsItsDescribedPoses)
{
    auto manager = engineSetManager();
    auto* body = new shatterBody(1, true, b2Vec2(0.0f, 0.0f), 0.0f);
    shatterPieceDescription piece;
    piece.width = 2.0f;
    piece.height = 2.0f;
    piece.position.Set(10.0f, 10.0f);
    body->addPiece(piece);
    manager->addBody(body);
    body->buildPieces();
    // The described position becomes (14, 10), and the body reaches it at the next update: divided
    // by the scale of 2 that is (7, 5).
    body->movePieces(b2Vec2(4.0f, 0.0f));
    manager->update();
    EXPECT_FLOAT_EQ(body->pieces[0].body->GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(body->pieces[0].body->GetPosition().y, 5.0f);
}

TEST(BlockShatterBody, GridPiecesVelocityJumpsAndLifetime)
{
    auto manager = engineSetManager(0.0f);
    // Two columns and three rows over a block of 60 × 30 give six pieces of 30 × 10. The last
    // argument is the velocity jump that counts as a hit.
    auto* block = new blockShatterBody(1, 2, 3, true, b2Vec2(0.0f, 0.0f), 0.0f, 60.0f, 30.0f, 0.3f, 0.0f, 0.0f,
                                       0.0f, 2.0f);
    manager->addBody(block);
    block->buildPieces();
    ASSERT_EQ(block->pieces.size(), 6u);
    EXPECT_EQ(block->getPiece(1, 2), block->pieces.back());
    // Columns are numbered from 0, so column 2 is outside a block of two and yields null rather
    // than a neighbouring piece.
    EXPECT_EQ(block->getPiece(2, 0), nullptr);
    // Piece (1, 2): x = -30 + 1 × 30, y = -15 + 2 × 10.
    EXPECT_FLOAT_EQ(block->getPiece(1, 2)->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(block->getPiece(1, 2)->GetPosition().y, 5.0f);
    EXPECT_EQ(block->getBodyType(), 15);

    // A jump of exactly the threshold is reported; a piece without a joint reports -1 once.
    block->getPiece(0, 0)->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    block->getPiece(0, 1)->SetLinearVelocity(b2Vec2(0.0f, 2.0f));
    // Two pieces jump by 2 at once, yet the list holds a single -1. Their velocities do not change
    // before the second update, so there is no new jump and the list is emptied.
    block->update();
    EXPECT_EQ(block->hitJoints, std::vector<int32_t>{-1});
    block->update();
    EXPECT_TRUE(block->hitJoints.empty());

    // Two updates have already run. The third still leaves the block alive, and the fourth, past
    // the limit of 3, marks it dead.
    block->lifetimeFrames = 3;
    block->update();
    EXPECT_FALSE(block->dead);
    block->update();
    EXPECT_TRUE(block->dead);
}

TEST(BlockShatterBody, RecordsABreakUpThatReplaysElsewhere)
{
    auto manager = engineSetManager();
    auto* block = new blockShatterBody(1, 3, 2, true, b2Vec2(100.0f, 50.0f), 0.0f, 30.0f, 20.0f, 0.3f, 0.2f, 0.1f,
                                       0.1f, 5.0f);
    manager->addBody(block);
    block->buildPieces();
    shatterRecording recording;
    // A leftover frame shows that attaching a recording clears its old contents and stores the
    // block's position as the new reference point.
    recording.frames[99] = {};
    block->attachRecording(&recording);
    EXPECT_TRUE(recording.frames.empty());
    EXPECT_EQ(recording.position, b2Vec2(100.0f, 50.0f));

    setFastRandomSeed(7);
    block->applyRandomImpulses(block->pieces, 20.0f, 40.0f, -45.0f, 45.0f);
    for (int frame = 0; frame < 4; ++frame)
        manager->update();
    // One recorded frame per sub-step.
    ASSERT_EQ(recording.frames.size(), 32u);
    EXPECT_EQ(recording.currentFrame, 31);
    EXPECT_GT(block->getPiece(2, 1)->GetPosition().y, 45.0f);

    // Asking for the recorded position and size must return the stored pose unchanged. Piece 5 is
    // the last of six, and each measures 30 / 3 by 20 / 2.
    const auto same = recording.getPiecePose(31, 5, recording.position, b2Vec2(30.0f, 20.0f));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->position, recording.frames[31][5].position);
    EXPECT_EQ(same->angle, recording.frames[31][5].angle);
    EXPECT_FLOAT_EQ(same->pieceWidth, 10.0f);
    EXPECT_FLOAT_EQ(same->pieceHeight, 10.0f);

    // Replayed at the origin at twice the size, offsets from the centre double.
    const auto doubled = recording.getPiecePose(31, 5, b2Vec2(0.0f, 0.0f), b2Vec2(60.0f, 40.0f));
    ASSERT_TRUE(doubled);
    // The scale is 60 / 30 = 2 in x and 40 / 20 = 2 in y, applied to the offset from the recorded
    // block position, not to the absolute position.
    const b2Vec2 offset = recording.frames[31][5].position - recording.position;
    EXPECT_FLOAT_EQ(doubled->position.x, 2.0f * offset.x);
    EXPECT_FLOAT_EQ(doubled->position.y, 2.0f * offset.y);

    // Frame 32 and piece 6 are each one past the end, and both give no pose.
    EXPECT_FALSE(recording.getPiecePose(32, 0, recording.position, b2Vec2(30.0f, 20.0f)));
    EXPECT_FALSE(recording.getPiecePose(0, 6, recording.position, b2Vec2(30.0f, 20.0f)));
}

TEST(ShatterTriangles, GridLayoutAndPieces)
{
    // Three columns and two rows of points enclose two cells of two triangles each. Points are
    // numbered row by row, so 0 to 2 lie at the bottom and 3 to 5 at the top.
    flatTriangleMesh mesh(b2Vec2(0.0f, 0.0f), b2Vec2(20.0f, 10.0f), b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 1.0f), 3, 2);
    ASSERT_EQ(mesh.meshPoints.size(), 6u);
    ASSERT_EQ(mesh.triangles.size(), 4u);
    EXPECT_EQ(mesh.triangles[0].indices, (std::array<int32_t, 3>{0, 1, 3}));
    EXPECT_EQ(mesh.triangles[1].indices, (std::array<int32_t, 3>{1, 4, 3}));
    // Ids are compared with the first triangle's id, since only their being consecutive matters
    // and not where they start.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(mesh.triangles[size_t(i)].triangleId, mesh.triangles[0].triangleId + i);
    EXPECT_EQ(mesh.triangles[1].points[1], b2Vec2(10.0f, 10.0f));
    EXPECT_EQ(mesh.triangles[1].uvs[1], b2Vec2(0.5f, 1.0f));
    // Triangle 1 shares corners 1 and 3 with triangle 0 and corner 1 with nothing else.
    EXPECT_EQ(mesh.freeNeighbours(mesh.triangles[0]).size(), 2u + 2u + 2u);

    setFastRandomSeed(3);
    // makePiece hands over ownership and records each triangle it takes in usedTriangles under its
    // id, which keeps later pieces from taking it again.
    std::unique_ptr<meshTriangles> seed(mesh.makePiece(1));
    ASSERT_EQ(seed->triangles.size(), 1u);
    EXPECT_EQ(mesh.usedTriangles.size(), 1u);
    EXPECT_EQ(mesh.usedTriangles.count(seed->triangles[0].triangleId), 1u);

    // Ten triangles are requested but only three are free, so the piece ends up smaller. The
    // remainder then takes what is left, and the three pieces together must account for all four
    // triangles.
    std::unique_ptr<meshTriangles> grown(mesh.makePiece(10));
    EXPECT_GE(grown->triangles.size(), 1u);
    std::string out;
    std::unique_ptr<meshTriangles> rest;
    out = captured([&] { rest.reset(mesh.makeRemainder()); });
    EXPECT_FALSE(rest->rigid);
    EXPECT_EQ(seed->triangles.size() + grown->triangles.size() + rest->triangles.size(), 4u);
    EXPECT_NE(out.find("Total triangles: 4"), std::string::npos);

    // Once every triangle is given away there is no seed and pieces come out empty.
    for (meshTriangle& t : mesh.triangles)
        mesh.usedTriangles[t.triangleId] = &t;
    EXPECT_EQ(mesh.pickRandomFreeTriangle(false), nullptr);
    std::unique_ptr<meshTriangles> none(mesh.makePiece(3));
    EXPECT_TRUE(none->triangles.empty());

    // A single column of points encloses no cell, so the constructor reports it.
    out = captured([] { flatTriangleMesh flat(b2Vec2(0, 0), b2Vec2(1, 1), b2Vec2(0, 0), b2Vec2(1, 1), 1, 5); });
    EXPECT_NE(out.find("at least 2 columns"), std::string::npos);
}

TEST(ShatterTriangles, PiecesMoveAndFillBoundedBuffers)
{
    flatTriangleMesh mesh(b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 10.0f), b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 1.0f), 2, 2);
    meshTriangles piece;
    piece.triangles = mesh.getTriangles();
    piece.position.Set(10.0f, 0.0f);
    // Two triangles have six corners of three floats, 18 in all. The four extra floats hold -1 so
    // that a write past the stated capacity would show.
    std::vector<float> points(18 + 4, -1.0f);
    renderBuffer buffer{points.data(), 0, 18};
    piece.getRenderPoints(buffer, 0.5f);
    ASSERT_EQ(buffer.count, 18);
    for (int i = 0; i < 6; ++i) {
        const b2Vec2& p = piece.triangles[size_t(i / 3)].points[size_t(i % 3)];
        EXPECT_FLOAT_EQ(points[size_t(i * 3)], p.x + 10.0f);
        EXPECT_FLOAT_EQ(points[size_t(i * 3 + 1)], p.y);
        EXPECT_FLOAT_EQ(points[size_t(i * 3 + 2)], 0.5f);
    }
    // A full buffer takes nothing more and says so.
    const std::string out = captured([&] { piece.getRenderPoints(buffer, 0.5f); });
    EXPECT_EQ(buffer.count, 18);
    EXPECT_EQ(points[18], -1.0f);
    EXPECT_NE(out.find("ERROR!  meshTriangles::getRenderPoints() - Exceeded point array! Num: 18"),
              std::string::npos);

    renderBuffer& uvs = getSharedRenderUVs();
    // The buffer is shared, so its count must be reset before filling. Six corners with two values
    // each make 12, and index 2 is the u of the second corner.
    uvs.count = 0;
    piece.getRenderUVs(uvs);
    EXPECT_EQ(uvs.count, 12);
    EXPECT_EQ(uvs.data[2], 1.0f);

    // Loose triangles each move about their own centroid.
    piece.rigid = false;
    piece.localize();
    forceManager forces;
    forces.addForce(new constantForce(b2Vec2(0.0f, -10.0f)));
    piece.forces = &forces;
    // Two steps of one second move the triangle by 10, not 30: each update moves it with the
    // velocity it already had, first 0 and then -10, before the force changes that velocity.
    piece.update(1.0f);
    piece.update(1.0f);
    EXPECT_FLOAT_EQ(piece.triangles[0].position.y, piece.triangles[0].centroid.y - 10.0f);
    EXPECT_NEAR(piece.getMeshCentre().x, 0.0f, 1e-5f);
}

TEST(ShatterTriangles, AGroundPieceBouncesAndShedsItsLowestTriangles)
{
    flatTriangleMesh mesh(b2Vec2(-20.0f, -10.0f), b2Vec2(20.0f, 10.0f), b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 1.0f), 5,
                          3);
    // Five by three points give 4 × 2 cells and so 16 triangles, all attached at first. The ground
    // lies at -35, and 0.5 is the share of speed kept in a bounce.
    meshGroundShatterTriangles piece(mesh, -35.0f, 0.5f);
    EXPECT_EQ(piece.attachedCount, 16);

    // Above the ground nothing changes but the fall.
    piece.velocity.Set(0.0f, -30.0f);
    // The bottom starts at -10, above the ground, so the piece only falls by 30. The contact is
    // found by the next update, when the bottom is at -40.
    piece.update(1.0f);
    EXPECT_EQ(piece.attachedCount, 16);
    EXPECT_FLOAT_EQ(piece.velocity.y, -30.0f);
    EXPECT_EQ(piece.getAttachedSize(), b2Vec2(40.0f, 20.0f));
    EXPECT_FLOAT_EQ(piece.triangles[3].position.y, piece.triangles[3].centroid.y - 30.0f);

    // Its bottom now below the ground: it bounces and sheds only the bottom row.
    setFastRandomSeed(11);
    piece.update(1.0f);
    // The fall of -30 is reversed and halved to 15. The bottom row is the first eight triangles,
    // so indexes 8 to 15 stay attached.
    EXPECT_FLOAT_EQ(piece.velocity.y, 15.0f);
    EXPECT_EQ(piece.attachedCount, 8);
    for (size_t i = 0; i < piece.triangles.size(); ++i)
        EXPECT_EQ(piece.attached[i], i >= 8) << i;
    EXPECT_NEAR(piece.detachPoint.y, -40.0f, 1e-3f);
    const meshTriangle& shed = piece.triangles[0];
    EXPECT_GE(shed.angularVelocity, 10.0f);
    EXPECT_LT(shed.angularVelocity, 40.0f);
    EXPECT_GE(shed.velocity.Length(), 49.0f);

    // Drawn: attached triangles with the piece, shed ones on their own.
    renderBuffer& points = getSharedRenderPoints();
    points.count = 0;
    piece.getRenderPoints(points, 0.0f);
    // Shed triangles are still drawn, so all 16 fill nine floats each. Index 8 × 9 + 1 is the y of
    // the first corner of triangle 8, the first one still attached.
    EXPECT_EQ(points.count, 16 * 9);
    EXPECT_FLOAT_EQ(points.data[8 * 9 + 1], piece.triangles[8].points[0].y + piece.position.y);
}
