/*
 * Simulates a fixed-size pool of particles and records the shaded result of every step in the
 * cache. init sizes the pool and must come before the first step. A step evaluates the node graph,
 * opens a cache frame, lets the sources fill pool entries through emitParticle, and ends in
 * postStep, which derived solvers replace but which leads to particlePass here. That pass updates
 * the particles, on several threads when it can, hands matches to the sub-emitters and stores the
 * living. The pool, its free list and the live count are shared by all of this and have to change
 * together.
 */
#include "particles/particles_solver.h"
#include "platform/report.h"

#include <algorithm>

#include "foundation/json_read_write.h"
#include "particles/force_fields.h"
#include "particles/particle_random.h"
#include "particles/particle_sources.h"
#include "particles/solver_sensor.h"
#include "platform/dispatch.h"

namespace ParticleEngine {

namespace {

// The shader inputs that copy the particle by default.
const char* const defaultWiring[] = {"Position.X", "Position.Y", "Position.Z", "Velocity.X", "Velocity.Y",
                                     "Velocity.Z", "Angle",      "AngleVelocity", "RegionIdx", "SpriteImage",
                                     "Color.R",    "Color.G",    "Color.B",    "Color.A",    "Size.X",
                                     "Size.Y"};

// Below this many pool entries per thread the hand-over costs more than the updates.
constexpr std::size_t minEntriesPerThread = 1024;

// Used as the filter of the object properties below; a null object gives false.
template <class T> bool isA(const dataFlow::Object* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

} // namespace

// The cache and the shader's connections keep pointers to this object and its embedded nodes, so a
// solver must not be copied or moved by a plain member-wise copy.
ParticlesSolver::ParticlesSolver()
{
    m_objType = "PARTICLES_SOLVER";
    m_className = "ParticleSolver";
    cache.solver = this;
    addIntProperty("ParticlesMaxNum", &particlesMaxNum, 1, 0);
    addIntProperty("ParticlesMaxTrailNum", &particlesMaxTrailNum, 1, 0);
    addFloatProperty("TimeStep", &timeStep, 1, 0);
    addObjectNodeProperty("Source", isA<Source>, 50, 0, 0);
    addObjectNodeProperty("Fields", isA<Field>, 50, 0, 0);
    addObjectNodeProperty("Sensors", isA<SolverSensor>, 50, 0, 0);
    // The properties are looked up by name and used unchecked, so every name in the table has to
    // exist on both embedded nodes.
    for (const char* name : defaultWiring)
        shaderNode.getProperty(name)->addConnection(particleNode.getProperty(name), &particleNode);
    addSubObjectProperty("ParticleShader", &shaderNode);
}

ParticlesSolver::~ParticlesSolver() = default;

void ParticlesSolver::readJSON(const rapidjson::Value& doc, const rapidjson::Value& obj,
                               dataFlow::ObjectsManager* manager)
{
    // The base read comes first because it supplies the values and pending connections that the
    // rest of this method works on.
    NodeUIObject::readJSON(doc, obj, manager);
    // The shader's saved wires from the embedded particle node name it by its id.
    for (const auto& property : shaderNode.properties()) {
        auto& pending = property->m_pendingConnections;
        for (auto it = pending.begin(); it != pending.end();) {
            // A pending wire from another object yields null here and stays pending.
            dataFlow::Property* source =
                it->m_obj_id == particleNode.m_obj_id ? particleNode.getProperty(it->m_prop_name) : nullptr;
            // The wire is added only if it is not there yet, the input has room and both ends are
            // of the same kind. The constructor's default wiring may already have made it.
            if (source && !property->hasConnection(it->m_prop_name, it->m_obj_id) &&
                int32_t(property->m_connections.size()) < property->m_max_connect_in_num &&
                source->kind() == property->kind())
                property->m_connections.push_back({it->m_prop_name, source, it->m_obj_id, &particleNode});
            // A wire from the embedded node leaves the pending list even when it was refused
            // above; erase then gives the next element, so the iterator is not advanced twice.
            it = source ? pending.erase(it) : it + 1;
        }
    }
    // Handles the upper limit only. Values that are too small are kept as read and are raised in
    // init.
    auto bound = [&](const char* name, int32_t& value, int32_t limit) {
        if (value <= limit) return;
        dataExSerialize::reportDamage("ParticlesSolver::readJSON() - ERROR! \"" + m_objName + "\" " + name + " " +
                                      std::to_string(value) + " is more than " + std::to_string(limit) +
                                      "; it is taken as " + std::to_string(limit) + ".");
        value = limit;
    };
    bound("ParticlesMaxNum", particlesMaxNum, kMaxParticlesPerSolver);
    bound("ParticlesMaxTrailNum", particlesMaxTrailNum, kMaxTrailPoints);
}

const std::vector<std::shared_ptr<dataFlow::Object>>& ParticlesSolver::getSourceProperty() const
{
    return getObjectNodes("Source");
}
const std::vector<std::shared_ptr<dataFlow::Object>>& ParticlesSolver::getFieldsProperty() const
{
    return getObjectNodes("Fields");
}
const std::vector<std::shared_ptr<dataFlow::Object>>& ParticlesSolver::getSensors() const
{
    return getObjectNodes("Sensors");
}

// Zero, a negative value and NaN all fail the comparison and select the TimeStep property; runs
// pass -1 for this.
float ParticlesSolver::getTimeStep(float dt) const
{
    return dt > 0.0f ? dt : getFloatVal("TimeStep");
}

void ParticlesSolver::advanceFields(float dt)
{
    for (const auto& object : getFieldsProperty())
        if (auto* field = dynamic_cast<Field*>(object.get())) field->advanceClock(dt);
}

// The seed is kept beside the generator because stepDrawSeed builds its keys from it, independent
// of how many numbers the generator has given out.
void ParticlesSolver::seedRandom(uint32_t seed)
{
    runSeed = seed;
    generator.seed(seed);
}

// The run seed fills the upper 32 bits and the object id the lower, so solvers sharing a seed
// still draw differently: seed 1000 and id 7 give (1000 << 32) | 7 before mixing. The casts to
// uint32_t keep a negative id or frame from spreading its sign over the upper half.
uint64_t ParticlesSolver::stepDrawSeed() const
{
    return mixDrawKey((uint64_t(runSeed) << 32) | uint32_t(m_obj_id), uint64_t(uint32_t(currentFrame)));
}

// ---------------------------------------------------------------------------------------------
// Pool

void ParticlesSolver::resetParticlePool(int32_t n)
{
    particlePool.assign(std::size_t(n), SimParticle());
    // The free list is a stack taken from the back: for n = 3 it holds 2, 1, 0.
    freeList.resize(std::size_t(n));
    // Entry 0 is handed out first.
    for (int32_t i = 0; i < n; ++i)
        freeList[std::size_t(i)] = uint32_t(n - 1 - i);
    liveCount = 0;
}

// Returns null when the pool is full, so callers must check. The pointer leads into the pool and
// holds until the pool is reset; an entry born dead may be taken again by the very next emission.
SimParticle* ParticlesSolver::emitParticle(const ParticleEmission& e)
{
    if (freeList.empty()) return nullptr;
    const uint32_t index = freeList.back();
    freeList.pop_back();
    SimParticle& p = particlePool[index];
    // The entry may have belonged to an expired particle, whose trail and sprite frames must not
    // show up on the new one.
    p.trail.clear();
    p.hasTrail = false;
    p.spriteFrames.clear();
    p.spriteFramePause = 1;
    p.spriteFrameIndex = 0;
    p.position = e.position;
    p.initialVelocity = e.velocity;
    p.velocity = e.velocity;
    p.regionIdx = e.regionIdx;
    p.spriteImage = e.spriteImage;
    p.emissionIdx = e.emissionIdx;
    p.color = e.color;
    p.size = e.size;
    if (e.spriteFrames) {
        p.spriteFrames = *e.spriteFrames;
        // The pause is at least 1, and the first frame of a non-empty sequence takes the place of
        // the emission's own sprite image.
        p.spriteFramePause = std::max(1, e.spriteFramePause);
        if (!p.spriteFrames.empty()) p.spriteImage = p.spriteFrames.front();
    }
    p.initialLifetime = e.lifetime;
    p.lifetime = e.lifetime;
    p.lifetimeFade = e.lifetimeFade;
    p.twist = e.twist;
    p.angle = e.angle;
    p.angularVelocity = e.angularVelocity;
    p.hasTrail = e.hasTrail;
    // The smallest of the three limits counts, but not below 3: a trail of 10 with
    // ParticlesMaxTrailNum 2 becomes 3.
    p.trailMax = std::max(3, std::min({e.trailNum, particlesMaxTrailNum, kMaxTrailPoints}));
    if (p.lifetime > 0.0f) {
        ++liveCount;
    } else {
        // Born dead, it would never expire and so never come back to the free list.
        freeList.push_back(index);
    }
    // Called for particles born dead as well, so a derived solver sees every emission that got an
    // entry.
    onParticleEmitted(p.position, p.velocity, e.angularVelocity);
    return &p;
}

// Does nothing by default; the grid solver overrides it to collect where smoke should appear.
void ParticlesSolver::onParticleEmitted(const glm::vec3&, const glm::vec3&, float) {}

// ---------------------------------------------------------------------------------------------
// Run

void ParticlesSolver::init(int32_t frame)
{
    // The generator is not seeded by init. A repeatable run calls seedRandom beforehand, as
    // runSolver does.
    maxTrailClamped = std::max(3, std::min(particlesMaxTrailNum, kMaxTrailPoints));
    hasTrail = shaderNode.getBoolVal("HasTrail");
    const int32_t poolSize = std::clamp(particlesMaxNum, 1, kMaxParticlesPerSolver);
    if (poolSize != particlesMaxNum)
        tvk::report() << "ParticlesSolver::init() - WARNING! \"" << m_objName << "\" ParticlesMaxNum "
                      << particlesMaxNum << " is outside 1.." << kMaxParticlesPerSolver << "; the pool holds "
                      << poolSize << ".";
    // The property keeps its value and only the pool is bounded: ParticlesMaxNum 0 gives the
    // warning and a pool of one entry.
    resetParticlePool(poolSize);
    cache.init(*this);
    for (const auto& object : getSourceProperty())
        if (auto* source = dynamic_cast<Source*>(object.get())) source->resetSource();
    // The first step records under this number and then raises it by one.
    currentFrame = frame;
}

void ParticlesSolver::step(float dt)
{
    // A copy of the list, so the sources stay alive and the loops stay valid whatever evaluating
    // the graph does to the property.
    const std::vector<std::shared_ptr<dataFlow::Object>> sources = getSourceProperty();
    for (const auto& object : sources)
        if (auto* sub = dynamic_cast<SubEmitSource*>(object.get())) sub->stepHook();
    evaluate(m_framePass);
    shaderNode.evaluate(m_framePass);
    // Opened before emission and storing, so that what this step stores goes into its own frame.
    cache.openFrame(currentFrame);
    const float h = getTimeStep(dt);
    advanceFields(h);
    // Sources take entries in list order, so when the pool runs short the earlier ones are served
    // first. Particles emitted here already take part in this step's particle pass.
    for (const auto& object : sources)
        if (auto* source = dynamic_cast<Source*>(object.get())) source->emit(*this);
    // Virtual: the grid solver advances its fluid at this point, when the step's emissions are
    // known.
    postStep(h);
    ++currentFrame;
}

// Gathers what the updates need before any thread starts. Without applyFields the field list stays
// empty, while the sub-emitters are prepared either way. Their position in step.subEmitters is the
// index that a match carries.
particleStep ParticlesSolver::prepareParticleStep(bool applyFields, float dt)
{
    particleStep step;
    step.dt = dt;
    step.frame = currentFrame;
    step.drawSeed = stepDrawSeed();
    if (applyFields) {
        for (const auto& object : getFieldsProperty()) {
            if (auto* field = dynamic_cast<Field*>(object.get())) {
                field->captureParameters();
                step.fields.push_back(field);
            }
        }
    }
    for (const auto& object : getSourceProperty()) {
        if (auto* sub = dynamic_cast<SubEmitSource*>(object.get())) {
            sub->prepareStep();
            step.subEmitters.push_back(sub);
        }
    }
    return step;
}

void ParticlesSolver::deliverMatches(const particleStep& step, subEmitterMatches& matches)
{
    // The particles are moved out, and clearing the list afterwards lets the caller use it again
    // for the next particle.
    for (auto& [sub, particle] : matches)
        step.subEmitters[sub]->recordedParticles.push_back(std::move(particle));
    matches.clear();
}

// Asks whether the shader node depends on one of the solver's fields, since applySensors evaluates
// from the shader node after each particle and could so change what the next update reads.
bool ParticlesSolver::fieldsFollowSensors(const std::vector<std::shared_ptr<dataFlow::Object>>& sensors) const
{
    if (sensors.empty()) return false;
    for (const auto& field : getFieldsProperty())
        if (shaderNode.dependsOn(field.get())) return true;
    return false;
}

void ParticlesSolver::applySensors(const SimParticle& particle,
                                   const std::vector<std::shared_ptr<dataFlow::Object>>& sensors)
{
    // Dead entries must not feed the sensors, and without sensors the extra evaluation is not
    // needed.
    if (particle.lifetime <= 0.0f || sensors.empty()) return;
    for (const auto& object : sensors)
        if (auto* sensor = dynamic_cast<SolverSensor*>(object.get())) sensor->readParticle(particle);
    shaderNode.evaluate(m_framePass);
}

void ParticlesSolver::storeParticle(uint32_t index, bool expired)
{
    SimParticle& entry = particlePool[index];
    if (entry.lifetime <= 0.0f) {
        // Only the pass in which the particle expired gives its entry back. An entry that was dead
        // before is already on the free list, and a second push would hand it to two particles.
        if (expired) {
            freeList.push_back(index);
            --liveCount;
        }
        return;
    }
    particleNode.particle = entry;
    // Set before the evaluation that uses it: a remaining lifetime of 0.4 gives alpha 0.4, and 3
    // gives 1.
    if (shaderNode.alphaFadeWithLifetime()) shaderNode.alpha = std::clamp(entry.lifetime, 0.0f, 1.0f);
    shaderNode.evaluate(shaderNode.m_particlePass);
    if (shaderNode.onEvaluated) shaderNode.onEvaluated(shaderNode);
}

// Here the fields push the particles directly, unlike in the grid solver, which passes false.
void ParticlesSolver::postStep(float dt)
{
    particlePass(true, dt);
}

void ParticlesSolver::particlePass(bool applyFields, float dt)
{
    const std::vector<std::shared_ptr<dataFlow::Object>> sensors = getSensors();
    particleStep step = prepareParticleStep(applyFields, dt);
    const std::size_t n = particlePool.size();

    if (fieldsFollowSensors(sensors)) {
        // A sensor feeds a field: each update must see the field as the previous particle's
        // sensors left it, so the particles go one by one.
        subEmitterMatches matches;
        for (std::size_t i = 0; i < n; ++i) {
            // The step holds the fields as const because threads merely read them. This branch
            // runs on one thread, so they can be captured anew for each particle.
            for (const Field* field : step.fields)
                const_cast<Field*>(field)->captureParameters();
            const bool expired = updateParticle(particlePool[i], step, uint32_t(i), matches);
            deliverMatches(step, matches);
            applySensors(particlePool[i], sensors);
            storeParticle(uint32_t(i), expired);
        }
        return;
    }

    // The updates only read the fields and write their own particle, so they may be split
    // between threads; the matches go to the sub-emitters in pool order afterwards.
    const std::size_t threads = passThreads();
    // Bytes rather than vector<bool>, whose packed bits would make threads working on neighbouring
    // entries write to the same memory.
    std::vector<uint8_t> expired(n, 0);
    // One list per thread, so matches are collected without a lock.
    std::vector<subEmitterMatches> matches(threads);
    auto updateRange = [&](std::size_t t) {
        // Integer division gives adjoining ranges that cover the pool: 10 entries on 3 threads
        // split into 0..3, 3..6 and 6..10, ends excluded.
        const std::size_t begin = n * t / threads;
        const std::size_t end = n * (t + 1) / threads;
        for (std::size_t i = begin; i < end; ++i)
            expired[i] = updateParticle(particlePool[i], step, uint32_t(i), matches[t]) ? 1 : 0;
    };
    if (threads == 1)
        updateRange(0);
    else
        tvk::dispatch::apply(threads, updateRange);
    for (subEmitterMatches& chunk : matches)
        deliverMatches(step, chunk);

    // With sensors the shader must be evaluated after each particle's readings, so the direct way
    // is not tried. When storeDirectly declines it has stored nothing, and the loop below does the
    // whole work.
    if (sensors.empty() && storeDirectly(expired, threads)) return;
    for (std::size_t i = 0; i < n; ++i) {
        applySensors(particlePool[i], sensors);
        storeParticle(uint32_t(i), expired[i] != 0);
    }
}

std::size_t ParticlesSolver::passThreads() const
{
    // The extra one stands for the calling thread.
    const std::size_t wanted =
        workerThreads > 0 ? std::size_t(workerThreads) : tvk::dispatch::globalQueue().workerCount() + 1;
    // A pool of 5000 allows at most 5000 / 1024 = 4 threads; one of 1000 gives 0, which is raised
    // to 1.
    return std::max<std::size_t>(1, std::min(wanted, particlePool.size() / minEntriesPerThread));
}

// Stores the whole pass without evaluating the shader node per particle: it counts, makes room,
// then fills in parallel. Returns false before touching the cache frame, the free list or the live
// count if the shader has no listener, the cache does not record this solver, or the wiring cannot
// be shaded directly.
bool ParticlesSolver::storeDirectly(const std::vector<uint8_t>& expired, std::size_t threads)
{
    directShading direct;
    if (!shaderNode.onEvaluated || !cache.records(*this) || !direct.prepare(shaderNode, particleNode)) return false;
    const std::size_t n = particlePool.size();
    const bool fade = shaderNode.alphaFadeWithLifetime();
    const float fixedAlpha = shaderNode.alpha;
    // Counting and filling must use the same split, because the write positions are derived from
    // each thread's counts.
    auto range = [&](std::size_t t) { return std::pair(n * t / threads, n * (t + 1) / threads); };
    auto forEach = [&](auto&& body) {
        if (threads == 1)
            body(std::size_t(0));
        else
            tvk::dispatch::apply(threads, body);
    };

    // Each thread counts its particles per region, so that every region's snapshots can be
    // written in pool order into room made once.
    std::vector<std::unordered_map<int32_t, std::size_t>> counts(threads);
    forEach([&](std::size_t t) {
        const auto [begin, end] = range(t);
        for (std::size_t i = begin; i < end; ++i)
            if (particlePool[i].lifetime > 0.0f) ++counts[t][direct.region(particlePool[i])];
    });
    std::unordered_map<int32_t, std::size_t> totals;
    for (const auto& chunk : counts)
        for (const auto& [region, count] : chunk)
            totals[region] += count;
    std::unordered_map<int32_t, std::vector<ParticleSnapshot>*> regions;
    std::vector<std::unordered_map<int32_t, std::size_t>> next(threads);
    for (const auto& [region, total] : totals) {
        // The pointer is kept while further regions are opened, so openRegion must not move the
        // vectors it returned earlier.
        std::vector<ParticleSnapshot>& snapshots = cache.openRegion(region);
        std::size_t at = snapshots.size();
        snapshots.resize(at + total);
        regions[region] = &snapshots;
        // Gives every thread its own stretch, in thread order. If two threads counted 5 and 3
        // particles for an empty region, they start writing at 0 and 5.
        for (std::size_t t = 0; t < threads; ++t) {
            next[t][region] = at;
            auto c = counts[t].find(region);
            at += c == counts[t].end() ? 0 : c->second;
        }
    }
    forEach([&](std::size_t t) {
        const auto [begin, end] = range(t);
        for (std::size_t i = begin; i < end; ++i) {
            const SimParticle& entry = particlePool[i];
            if (entry.lifetime <= 0.0f) continue;
            const ParticleShader::shaded shaded = direct.shade(entry);
            const float alpha = fade ? std::clamp(entry.lifetime, 0.0f, 1.0f) : fixedAlpha;
            // The shared map is read with at, since operator[] could insert while other threads
            // read; next[t] belongs to this thread alone. The region that shade reports must equal
            // the one counted through direct.region, or the positions would not fit.
            cache.fill((*regions.at(shaded.regionIdx))[next[t][shaded.regionIdx]++], shaded, alpha, entry);
        }
    });

    // The free list and the nodes end as storing one by one leaves them.
    std::size_t last = n;
    // Done on one thread in pool order, because the order of the free list decides which entries
    // the next emissions take.
    for (std::size_t i = 0; i < n; ++i) {
        if (particlePool[i].lifetime > 0.0f) {
            last = i;
        } else if (expired[i]) {
            freeList.push_back(uint32_t(i));
            --liveCount;
        }
    }
    // Leaves the nodes showing the last living particle. onEvaluated is not called here, as that
    // particle's snapshot is already written.
    if (last < n) {
        particleNode.particle = particlePool[last];
        if (fade) shaderNode.alpha = std::clamp(particlePool[last].lifetime, 0.0f, 1.0f);
        shaderNode.evaluate(shaderNode.m_particlePass);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sprites

void ParticlesSolver::addSpriteAtlas(int32_t width, int32_t height,
                                     const std::unordered_map<int32_t, spriteRect>& members)
{
    // An id that is already known is overwritten by the newer atlas.
    for (const auto& [id, rect] : members)
        spriteMembers[id] = {rect, width, height};
}

glm::vec4 ParticlesSolver::spriteUVRect(int32_t spriteId) const
{
    auto it = spriteMembers.find(spriteId);
    // An unknown sprite, or an atlas without a size, gives an all-zero rectangle and avoids a
    // division by zero.
    if (it == spriteMembers.end() || it->second.atlasWidth <= 0 || it->second.atlasHeight <= 0)
        return glm::vec4(0.0f);
    const spriteRect& r = it->second.rect;
    const float w = float(it->second.atlasWidth);
    const float h = float(it->second.atlasHeight);
    // Left, top, right and bottom as fractions of the atlas: a 32 x 32 sprite at (64, 0) in a 256
    // x 128 atlas gives 0.25, 0, 0.375, 0.25.
    return {float(r.x) / w, float(r.y) / h, float(r.x + r.width) / w, float(r.y + r.height) / h};
}

} // namespace ParticleEngine
