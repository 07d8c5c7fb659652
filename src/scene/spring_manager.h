#pragma once

#include <box2d/b2_math.h>

#include <memory>
#include <vector>

// A point of a mass-spring system; its velocity is position − previousPosition.
struct springParticle {
    springParticle(bool movable, float x, float y, float vx, float vy, float forceGain, float damping);
    springParticle(const b2Vec2& p, bool movable, float forceGain, float damping);

    // Places the particle at rest there.
    void setPosition(const b2Vec2& p);
    // Added to the force once, at the next step.
    void setPendingForce(const b2Vec2& f) { pendingForce = f; }
    b2Vec2 getForce() const { return forceGain * force; }

    b2Vec2 position;
    b2Vec2 previousPosition;
    // Kept for callers; the step reads the position difference instead.
    b2Vec2 velocity;
    b2Vec2 force{0.0f, 0.0f};
    b2Vec2 pendingForce{0.0f, 0.0f};
    float forceGain;
    float damping;
    bool movable;
};

// A spring between two particles it does not own. A negative rest length takes the current
// distance.
struct springLink {
    springLink(springParticle* a, springParticle* b, float stiffness, float restLength = -1.0f);

    void resetRestLength();

    springParticle* a;
    springParticle* b;
    float stiffness;
    float restLength;
};

// Mass-spring points moved by a damped Verlet step. The manager owns its springs and, with
// ownsParticles, the particles registered with it. Springs pull on their particles whether
// or not these are registered; only registered particles are cleared and moved by step.
class Spring_Manager {
public:
    Spring_Manager() = default;
    ~Spring_Manager();
    Spring_Manager(const Spring_Manager&) = delete;
    Spring_Manager& operator=(const Spring_Manager&) = delete;

    // Takes the spring over.
    void addSpring(springLink* spring);
    void addParticle(springParticle* particle);
    void step(float dt);
    void clearForces();
    void accumulateSpringForces();
    void applyPendingForces();
    void addGravity();
    // Every rest length becomes the current distance.
    void resetRestLengths();
    void setRestLengths(float length);

    // One spring from each source to its target, with stiffnesses[i] when given. Lists of
    // different lengths make nothing.
    std::vector<springLink*> createTargetSprings(const std::vector<springParticle*>& sources,
                                                 const std::vector<springParticle*>& targets, bool addParticles,
                                                 const std::vector<float>* stiffnesses, float stiffness);
    // A spring between each neighbouring pair.
    std::vector<springLink*> makeChainSprings(const std::vector<springParticle*>& chain, bool addParticles,
                                              float stiffness);

    b2Vec2 gravity{0.0f, 0.0f};
    std::vector<std::unique_ptr<springLink>> springs;
    std::vector<springParticle*> particles;
    bool ownsParticles = true;
    // The longest move of a particle in one step.
    float maxStep = 5.0f;
};
