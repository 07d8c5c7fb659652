#pragma once

#include "scene/base_body.h"
#include "scene/spring_manager.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class b2Joint;

// One box piece of a shatterBody, described before buildPieces makes it.
struct shatterPieceDescription {
    float width = 0.0f;
    float height = 0.0f;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    float mass = 1.0f;
    float inertia = 1.0f;
    float friction = 0.3f;
    float restitution = 0.0f;
    float angularDamping = 0.0f;
    float linearDamping = 0.0f;
    // Filled by buildPieces.
    b2Body* body = nullptr;
};

// A chain of box pieces held together by springs between neighbouring pieces. Each piece has a
// spring particle that follows its body; the spring forces push the bodies. Pieces can also be
// driven to their described poses (followPieces). Always in world scale.
class shatterBody : public baseBody {
public:
    shatterBody(int32_t group, bool collideAll, const b2Vec2& position, float angle);

    static constexpr int shatterKind = 21;

    float getWidth() override { return 0.0f; }
    float getHeight() override { return 0.0f; }
    int getBodyType() override { return shatterKind; }
    // With followPieces every piece is placed on its description first.
    void update() override;

    void addPiece(const shatterPieceDescription& description);
    // Makes the described pieces that are not made yet, their particles and the springs
    // between neighbours. Needs the body to be in a manager.
    void buildPieces();
    void movePieces(const b2Vec2& delta);
    void applyImpulseToPiece(const b2Vec2& impulse, int32_t index);
    void setPieceAngularVelocity(int32_t index, float w);
    // One spring step; the forces push the pieces, the particles then sit on their pieces, and
    // neighbours that have come together lose their spring for good.
    void stepSprings();

    std::vector<shatterPieceDescription> pieces;
    // Also holds pieceParticles, so that their forces start from zero every step.
    Spring_Manager springs;
    std::vector<springParticle*> pieceParticles;
    // Spring k joins pieces k + 1 and k; owned by springs.
    std::vector<springLink*> pieceSprings;
    float springStiffness = 10.0f;
    float particleDamping = 0.9f;
    float collapseDistance = 0.01f;
    float springForceScale = 1.0f;
    bool followPieces = true;
};

// Every piece's pose per frame of a blockShatterBody, replayable elsewhere at another size.
struct shatterRecording {
    struct piecePose {
        b2Vec2 position{0.0f, 0.0f};
        float angle = 0.0f;
    };
    struct placedPiece {
        b2Vec2 position;
        float angle;
        float pieceWidth;
        float pieceHeight;
    };

    // The pose of piece `index` at `frame` mapped from the recorded block onto the box of
    // `size` whose place matches the block's centre at `origin`; none for a frame or piece not
    // recorded.
    std::optional<placedPiece> getPiecePose(int32_t frame, int32_t index, const b2Vec2& origin,
                                            const b2Vec2& size) const;

    float width = 0.0f;
    float height = 0.0f;
    b2Vec2 position{0.0f, 0.0f};
    int32_t currentFrame = 0;
    int32_t rows = 0;
    int32_t cols = 0;
    std::unordered_map<int32_t, std::vector<piecePose>> frames;
};

// A rectangle cut into rows x cols equal box pieces (piece (i, j) is the i-th along x and the
// j-th along y) that fly apart on their own. It reports pieces whose velocity jumps and can
// record every piece's pose each frame.
class blockShatterBody : public baseBody {
public:
    blockShatterBody(int32_t group, int32_t rows, int32_t cols, bool collideAll, const b2Vec2& position, float angle,
                     float width, float height, float friction, float restitution, float angularDamping,
                     float linearDamping, float velocityThreshold);

    float getWidth() override { return width; }
    float getHeight() override { return height; }
    int getBodyType() override { return dynamicKind; }
    // Records the frame when a recording is attached.
    void preStep() override;
    // Finds velocity jumps and counts frames; runs no actions and no velocity clamp.
    void update() override;
    // The block's own pieces always touch each other.
    bool shouldCollide(bodyUserData* own, bodyUserData* other) override;

    // Makes the pieces; needs the body to be in a manager.
    void buildPieces();
    // Null outside the grid.
    b2Body* getPiece(int32_t i, int32_t j) const;
    // The first joint with the body on either side; -1 when none.
    int32_t findJoint(const b2Body* body) const;
    // Not owned; its size, grid and place are set from the block and its frames emptied.
    void attachRecording(shatterRecording* recording);
    void applyRandomImpulses(const std::vector<b2Body*>& bodies, float minMagnitude, float maxMagnitude,
                             float minDegrees, float maxDegrees);

    std::vector<b2Body*> pieces;
    std::set<b2Body*> pieceSet;
    // Filled by game code.
    std::vector<b2Joint*> joints;
    std::vector<b2Vec2> prevVelocities;
    // Indices into joints of the pieces whose velocity jumped in the last update; -1 for a
    // piece without a joint.
    std::vector<int32_t> hitJoints;
    float velocityThreshold;
    float angularDamping;
    float linearDamping;
    float friction;
    float restitution;
    float width;
    float height;
    int32_t rows;
    int32_t cols;
    b2Vec2 blockCentre;
    int32_t frameCounter = 0;
    // -1: unlimited.
    int32_t lifetimeFrames = -1;
    shatterRecording* recording = nullptr;
};
