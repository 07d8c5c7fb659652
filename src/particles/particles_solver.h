#pragma once

// The particle-graph node that simulates one particle system frame by frame. It owns a fixed
// pool of particles: at every step its sources take free entries, its fields change their
// velocities and every living particle is moved, aged, given a trail point and an animation
// frame; each living particle is then shown to the graph through the embedded Particle node and
// the sensors, the embedded shader pulls its display attributes, and the cache records them
// under the current frame.
//
// A run (init, then steps) happens on one thread. The particle updates of a step may be spread
// over several threads (setWorkerThreads); the state a run leaves is the same bit for bit
// whatever their number, and the same for the same seed (seedRandom).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "foundation/fast_random.h"
#include "particles/data_flow_object.h"
#include "particles/particle_cache.h"
#include "particles/particle_nodes.h"
#include "particles/sim_particle.h"

namespace ParticleEngine {

class Field;
class Source;
class SubEmitSource;

// Largest pool and longest trail a solver takes: a pool entry costs about 200 bytes and every
// trail point is copied into every recorded frame, so a larger value only exhausts memory.
constexpr int32_t kMaxParticlesPerSolver = 1'000'000;
constexpr int32_t kMaxTrailPoints = 1000;

// What one emitted particle starts with (the arguments of emitParticle).
struct ParticleEmission {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    int32_t regionIdx = 0;
    int32_t spriteImage = 0;
    int32_t emissionIdx = 0;
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    float lifetime = 0.0f;
    float lifetimeFade = 0.5f;
    float twist = 1.0f;
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f};
    bool hasTrail = false;
    int32_t trailNum = 3;
    // Sprite ids of an animation; none when null.
    const std::vector<int32_t>* spriteFrames = nullptr;
    int32_t spriteFramePause = 1;
};

// A sprite's place in the sprite atlas, in pixels.
struct spriteRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A sprite of a loaded atlas: its place and the size of the atlas it lies in.
struct spriteMember {
    spriteRect rect;
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
};

class ParticlesSolver : public dataFlow::NodeUIObject {
public:
    ParticlesSolver();
    ~ParticlesSolver() override;

    // Reads the saved graph; a pool or trail bound above the limits is reported as damage.
    void readJSON(const rapidjson::Value& doc, const rapidjson::Value& obj, dataFlow::ObjectsManager* manager) override;

    // Prepares a run whose first recorded frame is frame: the pool is made anew (at least one
    // entry, at most kMaxParticlesPerSolver), the cache emptied, the sources reset.
    virtual void init(int32_t frame);
    // Called by emitParticle right after an entry was initialised.
    virtual void onParticleEmitted(const glm::vec3& position, const glm::vec3& velocity, float angularVelocity);
    // One step; dt <= 0 takes "TimeStep".
    virtual void step(float dt);
    // The particle pass of a step.
    virtual void postStep(float dt);

    // A free entry initialised from e, or null when the pool is full (nothing is emitted).
    SimParticle* emitParticle(const ParticleEmission& e);
    bool hasFreeParticle() const { return !freeList.empty(); }
    int32_t countLiveParticles() const { return liveCount; }
    const std::vector<SimParticle>& getParticlePool() const { return particlePool; }

    const std::vector<std::shared_ptr<dataFlow::Object>>& getSourceProperty() const;
    const std::vector<std::shared_ptr<dataFlow::Object>>& getFieldsProperty() const;
    const std::vector<std::shared_ptr<dataFlow::Object>>& getFields() const { return getFieldsProperty(); }
    const std::vector<std::shared_ptr<dataFlow::Object>>& getSensors() const;
    float getTimeStep(float dt) const;
    void advanceFields(float dt);

    // Adds the members of a loaded sprite atlas of the given size: each replaces a sprite of its
    // id, and sprites of earlier atlases the new one lacks keep their rectangles, so particles
    // drawing them do not go blank.
    void addSpriteAtlas(int32_t width, int32_t height, const std::unordered_map<int32_t, spriteRect>& members);
    // (x/W, y/H, (x+w)/W, (y+h)/H) of the sprite in its atlas, (0,0,0,0) for one no atlas had.
    glm::vec4 spriteUVRect(int32_t spriteId) const;

    // The run's generator: sources draw from it in emission order.
    void seedRandom(uint32_t seed);
    fastRandomState& random() { return generator; }
    // Threads the particle updates of a step may use, the run's own included; 0 lets them use
    // every worker of the global queue.
    void setWorkerThreads(int32_t threads) { workerThreads = threads; }

    ParticleCache& getParticleCache() { return cache; }
    Particle& getParticleNode() { return particleNode; }
    ParticleShader& getShaderNode() { return shaderNode; }

    int32_t maxTrailClamped = 10;
    bool hasTrail = false;
    int32_t currentFrame = 0;

    // Bound to the properties.
    int32_t particlesMaxNum = 5000;
    int32_t particlesMaxTrailNum = 10;
    float timeStep = 1.0f / 60.0f;

protected:
    // Moves, ages and stores every particle of the pool (the particle pass of a step), with the
    // fields applied or not.
    void particlePass(bool applyFields, float dt);
    // The step's shared state for the particle updates: fields captured, sub-emitters listed.
    particleStep prepareParticleStep(bool applyFields, float dt);
    // Hands the particle to each sensor, then recomputes the shader's inputs for it.
    void applySensors(const SimParticle& particle, const std::vector<std::shared_ptr<dataFlow::Object>>& sensors);
    // Returns an expired entry to the free list, or shows a living one to the graph and records it.
    void storeParticle(uint32_t index, bool expired);
    // Hands the matches taken during updates to their sub-emitters.
    static void deliverMatches(const particleStep& step, subEmitterMatches& matches);
    void resetParticlePool(int32_t n);

    // Entries whose lifetime is above 0 are alive.
    std::vector<SimParticle> particlePool;

private:
    friend class SimParticle;
    // Whether a sensor's recompute of the shader's inputs can change a field of this solver
    // during the particle pass: then updates and stores must alternate particle by particle.
    bool fieldsFollowSensors(const std::vector<std::shared_ptr<dataFlow::Object>>& sensors) const;
    uint64_t stepDrawSeed() const;
    // Threads for a pass over the pool.
    std::size_t passThreads() const;
    // Stores the step's particles as storeParticle does, shading them straight from the pool
    // on several threads; false, doing nothing, when the shader reads other nodes.
    bool storeDirectly(const std::vector<uint8_t>& expired, std::size_t threads);

    Particle particleNode;
    ParticleShader shaderNode;
    ParticleCache cache;
    // Free entries; the last is handed out next (last freed, first reused).
    std::vector<uint32_t> freeList;
    int32_t liveCount = 0;
    std::unordered_map<int32_t, spriteMember> spriteMembers;
    fastRandomState generator;
    uint32_t runSeed = 1000;
    int32_t workerThreads = 1;
};

} // namespace ParticleEngine
