#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "particles/particle_nodes.h"

namespace ParticleEngine {

class ParticlesSolver;

// What a particle looked like in one recorded frame: the display values of the particle
// shader after it was evaluated for that particle.
struct ParticleSnapshot {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    int32_t spriteImage = 0;
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f};
    int32_t regionIdx = 0;
    float alpha = 1.0f;
    // uMin, vMin, uMax, vMax of the sprite.
    glm::vec4 uvRect{0.0f};
    bool hasTrail = false;
    std::vector<glm::vec2> trail;
};

// One particle of the engine export data: its position, then its trail (oldest first) when
// it has two points or more; the colour already multiplied by the particle's alpha.
struct ParticleExportEntry {
    std::vector<glm::vec3> points;
    float angle = 0.0f;
    int32_t spriteImage = 0;
    glm::vec2 size{0.0f};
    glm::vec4 color{0.0f};
    bool operator==(const ParticleExportEntry&) const = default;
};

// The export of one solver's frames for one clip, or of several solvers' merged: per exported
// frame, in order, the particles per mesh region.
struct ParticleExportData {
    using regionEntries = std::unordered_map<int32_t, std::vector<ParticleExportEntry>>;
    std::vector<regionEntries> frames;
    // The clip's.
    std::string name;
    bool operator==(const ParticleExportData&) const = default;
};

// The draw arrays of one mesh region's particles, sized for the region's largest frame and
// refilled in place for every drawn frame; indexCount says how much of them the last fill used.
struct RenderBuffers {
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<float> colors;
    std::vector<uint32_t> indices;
    int32_t indexCount = 0;
    // Set when the vectors were sized.
    bool resized = false;
};

// Bytes the frames of one run hold at most by default: the pool cap bounds a frame, this the
// run, since every frame's particles are kept.
constexpr std::size_t kMaxRecordedBytes = std::size_t(1) << 30;

// The frames a solver recorded: per frame, per mesh region, the particles in recording order.
// It writes and reads the binary cache files kept in the project folder. Filled by the thread
// that runs its solver; read by others only when no run goes on.
class ParticleCache {
public:
    using regionMap = std::unordered_map<int32_t, std::vector<ParticleSnapshot>>;

    ParticleCache();

    // Empties the frames and the render buffers and installs the recorder as the solver's
    // shader callback.
    void init(ParticlesSolver& owner);
    // Whether init installed the recorder for owner.
    bool records(const ParticlesSolver& owner) const { return recording && solver == &owner; }
    // Appends what the shader gave for the particle just stored (its trail comes from the
    // particle) to the open frame, under the shaded region.
    void record(const ParticleShader::shaded& shaded, float alpha, const SimParticle& particle);
    // The snapshot record makes, into s.
    void fill(ParticleSnapshot& s, const ParticleShader::shaded& shaded, float alpha,
              const SimParticle& particle) const;
    // The region's snapshots in the open frame, made with room for as many as the frame before
    // held there (500 at least).
    std::vector<ParticleSnapshot>& openRegion(int32_t region);
    // The frame new snapshots are recorded into; made when missing.
    void openFrame(int32_t frame);
    // Adds the open frame's snapshots to the bytes the run holds. False, dropping the frame, when
    // they would pass limit: the run must stop (overRunLimit() then tells it).
    bool admitOpenFrame(std::size_t limit);
    bool overRunLimit() const { return overLimit; }
    std::size_t getRecordedBytes() const { return recordedBytes; }
    int32_t countFrameParticles(int32_t frame) const;

    // Writes the cache file (beside the path first, then renamed over it); false when it
    // could not be written.
    bool writeCacheFile(const std::string& path) const;
    // Replaces the frames by the file's and sizes the render buffers. False, keeping both, when
    // the file cannot be read, starts with another identifier than cacheId, or is cut short or
    // damaged.
    bool loadCachedFrames(const std::string& path);

    // allocate: sizes renderBuffers for the largest recorded frame of each region (after a run
    // or a load). Otherwise fills them for frame, each particle a quad turned by its angle, or a
    // ribbon along its trail when the solver draws trails; false, changing nothing, for a frame
    // that was not recorded. A fill never writes past the sizes: a particle or a region without
    // room left (recorded or switched to ribbons after the sizing) is not drawn.
    bool refreshRenderBuffers(bool allocate, int32_t frame);

    // Exports frames start .. end - 1 under name into out. False at the first frame that was
    // not recorded (out keeps the frames before it and an empty one for it).
    bool buildExportData(int32_t start, int32_t end, const std::string& name, ParticleExportData& out) const;
    // in[0] with the later elements' particles appended region by region, frame by frame; a
    // frame past in[0]'s last is added. in must not be empty.
    static ParticleExportData mergeFramesEngineExportData(const std::vector<ParticleExportData>& in);
    // Every element as one msgpack array of plain values (see the particles file of the game
    // export); gapStep must be 1. Regions go in ascending order.
    static std::vector<unsigned char> packAllFramesEngineExportData(const std::vector<ParticleExportData>& in,
                                                                    int32_t gapStep);

    std::unordered_map<int32_t, regionMap> frames;
    int32_t openFrameIndex = 0;
    // Per mesh region (tag id); read by the character's drawing on the main thread.
    std::unordered_map<int32_t, RenderBuffers> renderBuffers;
    // The identifier every cache file starts with.
    int32_t cacheId = 0;
    ParticlesSolver* solver = nullptr;

private:
    bool recording = false;
    std::size_t recordedBytes = 0;
    bool overLimit = false;
};

} // namespace ParticleEngine
