/*
 * Builds and steps two kinds of body made of many boxes: a chain whose neighbours are tied by
 * springs, and a grid block whose pieces move freely and can have their poses recorded per frame.
 * Positions are kept in placement units, divided by the scale on the way into Box2D and multiplied
 * by it on the way out. Pieces exist only after buildPieces, which needs a manager and a world.
 * The arrays beside the pieces are matched to them by index, so they must grow in the same order.
 */
#include "scene/shatter_body.h"

#include "foundation/fast_random.h"
#include "foundation/vector_util.h"
#include "platform/report.h"
#include "scene/b2_glm.h"
#include "scene/body_manager.h"

#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>

#include <algorithm>

shatterBody::shatterBody(int32_t group, bool collideAll, const b2Vec2& position, float angle)
    : baseBody(group, collideAll, position, angle)
{
    useWorldScale = true;
}

void shatterBody::addPiece(const shatterPieceDescription& description)
{
    pieces.push_back(description);
    // A description copied from a built piece would bring that piece's body along, and buildPieces
    // would then skip the new one.
    pieces.back().body = nullptr;
}

void shatterBody::buildPieces()
{
    if (!manager || !world) {
        tvk::report() << "shatterBody::buildPieces() - ERROR! Body is not in a body manager!";
        return;
    }
    const float s = manager->worldScale;
    for (size_t i = 0; i < pieces.size(); ++i) {
        shatterPieceDescription& d = pieces[i];
        // Built pieces are skipped, so more can be added and built later. New ones sit at the end,
        // which keeps pieceParticles[i] belonging to pieces[i].
        if (d.body)
            continue;
        d.body = makeBoxSimBody(world, newSimBodyRecord(), (1.0f / s) * d.position, d.angle, d.angularDamping,
                                d.linearDamping, d.friction, d.restitution, d.mass, d.inertia, d.width / s,
                                d.height / s);
        addSimBody(d.body, b2Vec2(d.width, d.height));
        auto* particle = new springParticle(d.position, true, 1.0f, particleDamping);
        pieceParticles.push_back(particle);
        springs.addParticle(particle);
        // The first piece has no predecessor, so three pieces give two springs: 0 joins pieces 1
        // and 0, and 1 joins pieces 2 and 1.
        if (i > 0) {
            auto* link = new springLink(particle, pieceParticles[i - 1], springStiffness);
            pieceSprings.push_back(link);
            springs.addSpring(link);
        }
    }
}

void shatterBody::movePieces(const b2Vec2& delta)
{
    // Only the descriptions move here; built bodies follow at the next update, and only while
    // followPieces is set.
    for (shatterPieceDescription& d : pieces)
        d.position += delta;
}

void shatterBody::applyImpulseToPiece(const b2Vec2& impulse, int32_t index)
{
    if (index >= 0 && size_t(index) < pieces.size() && pieces[size_t(index)].body)
        pieces[size_t(index)].body->ApplyLinearImpulse(impulse, pieces[size_t(index)].body->GetPosition(), true);
}

void shatterBody::setPieceAngularVelocity(int32_t index, float w)
{
    if (index >= 0 && size_t(index) < pieces.size() && pieces[size_t(index)].body)
        pieces[size_t(index)].body->SetAngularVelocity(w);
}

void shatterBody::update()
{
    // Overrides wherever the simulation has carried the bodies; SetTransform leaves their
    // velocities as they were.
    if (followPieces && manager) {
        const float s = manager->worldScale;
        for (const shatterPieceDescription& d : pieces)
            if (d.body)
                d.body->SetTransform((1.0f / s) * d.position, d.angle);
    }
    baseBody::update();
}

void shatterBody::stepSprings()
{
    if (!manager)
        return;
    const float s = manager->worldScale;
    // One call covers one substep. A substep count below 1 is taken as 1, so nothing divides by
    // zero.
    springs.step(getPhysicsTimeStep() / float(std::max(manager->subSteps, 1)));
    for (size_t i = 0; i < pieceParticles.size(); ++i) {
        b2Body* body = pieces[i].body;
        springParticle* particle = pieceParticles[i];
        pushSimBody(body, springForceScale * particle->getForce());
        // Moved after its force is read, so the next step measures the springs from where the body
        // really is.
        particle->setPosition(s * body->GetPosition());
    }
    for (size_t i = 1; i < pieceParticles.size(); ++i) {
        const float distance = (pieces[i].body->GetPosition() - pieces[i - 1].body->GetPosition()).Length();
        // Body positions are in simulation units, so the limit is scaled too: at a scale of 10 the
        // default 0.01 becomes 0.001.
        if (distance <= collapseDistance / s)
            pieceSprings[i - 1]->stiffness = 0.0f;
    }
}

std::optional<shatterRecording::placedPiece> shatterRecording::getPiecePose(int32_t frame, int32_t index,
                                                                             const b2Vec2& origin,
                                                                             const b2Vec2& size) const
{
    const auto found = frames.find(frame);
    if (found == frames.end() || index < 0 || size_t(index) >= found->second.size())
        return std::nullopt;
    const piecePose& r = found->second[size_t(index)];
    const b2Vec2 offset = r.position - position;
    // Each axis stretches on its own: in a block recorded 100 wide, an offset of 10 becomes 20
    // when size.x is 200. Rows run along x, so they divide the width.
    return placedPiece{origin + b2Vec2(offset.x * size.x / width, offset.y * size.y / height), r.angle,
                       size.x / float(rows), size.y / float(cols)};
}

blockShatterBody::blockShatterBody(int32_t group, int32_t rows, int32_t cols, bool collideAll, const b2Vec2& position,
                                   float angle, float width, float height, float friction, float restitution,
                                   float angularDamping, float linearDamping, float velocityThreshold)
    : baseBody(group, collideAll, position, angle), velocityThreshold(velocityThreshold),
      angularDamping(angularDamping), linearDamping(linearDamping), friction(friction), restitution(restitution),
      width(width), height(height), rows(rows), cols(cols), blockCentre(position)
{
}

void blockShatterBody::buildPieces()
{
    if (!manager || !world) {
        tvk::report() << "blockShatterBody::buildPieces() - ERROR! Body is not in a body manager!";
        return;
    }
    if (rows <= 0 || cols <= 0)
        return;
    const float w = width / float(rows);
    const float h = height / float(cols);
    const float s = simScale();
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < cols; ++j) {
            b2Vec2 p(blockCentre.x - width / 2.0f + float(i) * w, blockCentre.y - height / 2.0f + float(j) * h);
            // A NaN or infinite position never reaches Box2D; the piece goes to the origin
            // instead.
            if (!p.IsValid())
                p.SetZero();
            b2Body* body = makeBoxSimBody(world, newSimBodyRecord(), (1.0f / s) * p, angle, angularDamping,
                                          linearDamping, friction, restitution, 1.0f, 1.0f, w / s, h / s);
            addSimBody(body, b2Vec2(width, height));
            pieces.push_back(body);
            pieceSet.insert(body);
            prevVelocities.emplace_back(0.0f, 0.0f);
        }
    }
}

b2Body* blockShatterBody::getPiece(int32_t i, int32_t j) const
{
    if (i < 0 || j < 0 || i >= rows || j >= cols)
        return nullptr;
    // Follows the order buildPieces pushes in, with j running fastest: with 3 cols, piece (1, 2)
    // is 1 * 3 + 2 = 5. The size check gives null before the pieces are made.
    const size_t k = size_t(i) * size_t(cols) + size_t(j);
    return k < pieces.size() ? pieces[k] : nullptr;
}

int32_t blockShatterBody::findJoint(const b2Body* body) const
{
    for (size_t k = 0; k < joints.size(); ++k)
        if (joints[k]->GetBodyA() == body || joints[k]->GetBodyB() == body)
            return int32_t(k);
    return -1;
}

void blockShatterBody::attachRecording(shatterRecording* target)
{
    recording = target;
    if (!recording)
        return;
    recording->width = width;
    recording->height = height;
    recording->rows = rows;
    recording->cols = cols;
    recording->position = blockCentre;
    recording->frames.clear();
}

void blockShatterBody::applyRandomImpulses(const std::vector<b2Body*>& bodies, float minMagnitude,
                                           float maxMagnitude, float minDegrees, float maxDegrees)
{
    for (b2Body* body : bodies) {
        const glm::vec2 direction = VectorUtil::rotateVec2Random(glm::vec2(0.0f, 1.0f), int(minDegrees), int(maxDegrees));
        const float magnitude = float(fastRandomRange(int(minMagnitude), int(maxMagnitude)));
        body->ApplyLinearImpulse(magnitude * toB2(direction), body->GetPosition(), true);
    }
}

void blockShatterBody::preStep()
{
    if (!recording)
        return;
    // Recorded in the units the block was placed in.
    const float s = simScale();
    // update advances frameCounter, so a second preStep before it lands on the same frame;
    // clearing makes it replace the poses instead of adding to them.
    std::vector<shatterRecording::piecePose>& frame = recording->frames[frameCounter];
    frame.clear();
    frame.reserve(pieces.size());
    recording->currentFrame = frameCounter;
    for (b2Body* body : pieces)
        frame.push_back({s * body->GetPosition(), body->GetAngle()});
}

void blockShatterBody::update()
{
    hitJoints.clear();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const b2Vec2 v = pieces[i]->GetLinearVelocity();
        if ((v - prevVelocities[i]).Length() >= velocityThreshold) {
            const int32_t j = findJoint(pieces[i]);
            // A joint goes in once however many pieces jump, and all pieces without one share a
            // single -1.
            if (std::find(hitJoints.begin(), hitJoints.end(), j) == hitJoints.end())
                hitJoints.push_back(j);
        }
        prevVelocities[i] = v;
    }
    // The count before the increment is compared: with lifetimeFrames 3 the updates that start at
    // 0, 1 and 2 pass and the fourth sets dead. Zero or less never expires.
    const int32_t before = frameCounter++;
    if (lifetimeFrames > 0 && before >= lifetimeFrames)
        dead = true;
}

bool blockShatterBody::shouldCollide(bodyUserData* own, bodyUserData* other)
{
    // Pieces of one owner skip the base class's rule; a missing record on either side falls back
    // to it.
    if (own && other && own->owner == other->owner)
        return true;
    return baseBody::shouldCollide(own, other);
}
