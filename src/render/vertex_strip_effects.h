#pragma once

#include <list>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

class animatedTextureObject;
class renderManager;

// Geometry of textured strips and effects, written into plain float arrays before upload:
// polyline offsets, ribbons, UV functors, lightning streaks, jagged lines and particle
// sprite quads; plus the three process-wide vertex buffers effects fill. No GL calls.
// Main thread only: the buffers and the ribbon work arrays are unguarded process-wide state.

// Capacity of the shared buffers, in vertices.
constexpr int kEffectBufferVertices = 16000;
// The most points one ribbon takes (the size of the ribbon work arrays).
constexpr int kMaxRibbonPoints = 600;

// x, y, z per vertex.
std::span<float> getPositionBuffer();
// u, v per vertex.
std::span<float> getUVBuffer();
// r, g, b, a per vertex.
std::span<float> getColorBuffer();
// (r, g, b, a) into the first n colour entries (at most the buffer's); returns the buffer.
std::span<float> fillColorBuffer(int n, float r, float g, float b, float a);

// Piecewise-linear lookup in a table of (x, y) pairs: the first neighbouring pair, in table
// order, whose x values bracket x; 0 when none does.
float interpolateTable(const std::vector<glm::vec2>& table, float x);

// Normals of a polyline: the perpendicular (-y, x) of the direction at each point (the
// first and last segments at the ends, the neighbours' difference inside), normalised.
void offsetAlongNormals(const float* xs, const float* ys, float* outX, float* outY, int n, float d);
void offsetAlongNormalsScaled(const float* xs, const float* ys, float* outX, float* outY, int n,
                              const float* widths, float s);
void offsetVertically(const float* xs, const float* ys, float* outX, float* outY, int n, const float* widths,
                      float s);
// Sum of the segment lengths; 0 for fewer than two points.
float polylineLength(const float* xs, const float* ys, int n);
// out = 2 c − p for every point.
void mirrorThrough(const float* xs, const float* ys, const float* cx, const float* cy, float* outX, float* outY,
                   int n);

// How a ribbon's texture lies on it: the band (uStart, uEnd, vStart, vEnd) of the texture;
// alongU: U runs along the ribbon (V across, vEnd on the upper edge), else V runs along it
// (U across, uEnd on the upper edge); byLength: positions along the ribbon are arc-length
// fractions, else j / (n − 1).
struct ribbonTexturing {
    float uStart = 0.0f, uEnd = 1.0f, vStart = 0.0f, vEnd = 1.0f;
    bool alongU = true;
    bool byLength = false;
};

// Ribbon builders: two vertices per point (upper edge, lower edge) into positions and uvs;
// they answer the vertex count 2n. A ribbon of more than kMaxRibbonPoints points, or one the
// given arrays cannot hold, is refused with a message and answers 0, writing nothing.
// Constant width d; the lower edge mirrors the upper one through the point; 2 floats a vertex.
int buildRibbon(const float* xs, const float* ys, int n, float d, const ribbonTexturing& texturing,
                std::span<float> positions, std::span<float> uvs);
// Upper edge point + widths[i] × normal (straight: (x, y + widths[i])); lower edge mirrored;
// (x, y, z) a vertex.
int buildRibbonFromWidths(const float* xs, const float* ys, int n, const float* widths, float z, bool straight,
                          const ribbonTexturing& texturing, std::span<float> positions, std::span<float> uvs);
// Upper edge as buildRibbonFromWidths; lower edge straight down to bottomY.
int buildCurtainRibbon(const float* xs, const float* ys, int n, const float* widths, float z, bool straight,
                       float bottomY, const ribbonTexturing& texturing, std::span<float> positions,
                       std::span<float> uvs);
// Upper edge point + upperWidths[i] × normal, lower edge point − lowerWidths[i] × normal.
int buildRibbonFromTwoWidths(const float* xs, const float* ys, int n, const float* upperWidths,
                             const float* lowerWidths, float z, const ribbonTexturing& texturing,
                             std::span<float> positions, std::span<float> uvs);

// Maps a vertex (x, y) of a strip of size (w, h) to a 2D value (a position or a UV).
class vertexStripFunctor {
public:
    virtual ~vertexStripFunctor() = default;
    virtual glm::vec2 operator()(float x, float y) const = 0;
};

// (x − w/2, y − h/2): centres the strip.
class setVertexStripFunctor : public vertexStripFunctor {
public:
    setVertexStripFunctor(float w, float h) : w(w), h(h) {}
    glm::vec2 operator()(float x, float y) const override;
    float w, h;
};

// UVs rippling with time t.
class setWaveUVStripFunctor : public vertexStripFunctor {
public:
    setWaveUVStripFunctor(float w, float h) : w(w), h(h) {}
    glm::vec2 operator()(float x, float y) const override;
    float w, h;
    float t = 0.0f;
    float ax = 0.0f, ay = 0.0f;
    float speedU = 0.0f, speedV = 0.0f;
    float freqVU = 0.0f, freqUV = 0.0f, freqUU = 0.0f, freqVV = 0.0f;
};

// UVs turned about the strip's centre, more the further out (none at distance 0.5).
class setCircleWarpUVStripFunctor : public vertexStripFunctor {
public:
    setCircleWarpUVStripFunctor(float w, float h) : w(w), h(h) {}
    glm::vec2 operator()(float x, float y) const override;
    float w, h;
    float t = 0.0f;
    float s = 0.0f;
};

// UVs waving along the direction from the strip's centre.
class setCircleWaveWarpUVStripFunctor : public setCircleWarpUVStripFunctor {
public:
    using setCircleWarpUVStripFunctor::setCircleWarpUVStripFunctor;
    glm::vec2 operator()(float x, float y) const override;
    float a = 0.0f;
    float k = 0.0f;
    float v = 0.0f;
};

// A jagged streak between two points made by displacing midpoints at random (the
// program-wide fast generator); maxDepth levels give 2^maxDepth + 1 points.
class lightningStreakRender {
public:
    lightningStreakRender(int maxDepth, float displacement) : displacement(displacement), maxDepth(maxDepth) {}
    virtual ~lightningStreakRender() = default;

    void build(const glm::vec2& a, const glm::vec2& b);
    // Writes x and y in streak order, as many as the arrays hold; answers the count written.
    int copyPoints(std::span<float> outX, std::span<float> outY) const;
    const std::list<glm::vec2>& getPoints() const { return streak; }

    std::list<glm::vec2> streak;
    float displacement;
    int maxDepth;

private:
    void subdivide(std::list<glm::vec2>::iterator from, int depth);
};

// Each segment's midpoint moved up or down by a random fraction (the C library generator)
// of its length × roughness, recursively until depth + 1 reaches maxDepth.
std::vector<glm::vec2> jaggedSubdivide(const std::vector<glm::vec2>& points, int maxDepth, int depth,
                                       float roughness);

// One particle of an emitter as the sprite batch reads it.
struct particleSpriteRecord {
    glm::vec2 position{0.0f, 0.0f};
    float angleDegrees = 0.0f;
    float size = 1.0f;
    int frameId = 0;
    float opacity = 1.0f;
    // Phase of the particle's wobble.
    float phase = 0.0f;
};

struct spriteBatchSettings {
    float scaleX = 1.0f, scaleY = 1.0f;
    float tint[3] = {1.0f, 1.0f, 1.0f};
    // The frames the particles' frame ids index; null: the whole texture, (0, 1, 0, 1).
    const animatedTextureObject* texture = nullptr;
    // Each corner moves by wobbleOffset × sin(wobbleFrequency × time + phase) when set.
    bool wobble = false;
    glm::vec2 wobbleOffset{0.0f, 0.0f};
    float wobbleFrequency = 0.0f;
    float time = 0.0f;
    // With a manager, only particles whose box passes its camera test are batched.
    const renderManager* cullManager = nullptr;
};

struct spriteBatchOutput {
    // Four vertices a particle: x, y, z (z = 0); u, v; r, g, b, a premultiplied.
    std::span<float> positions;
    std::span<float> uvs;
    std::span<float> colours;
    // Appended: (0, 1, 2, 1, 3, 2) of every quad, offset by its first vertex.
    std::vector<unsigned>* indices = nullptr;
    // When given (with a cull manager), receives the index of every particle batched.
    std::vector<int>* visible = nullptr;
};

// Quads of the particles in order; stops, with a message, when the arrays or the shared
// buffers' 16,000 vertices are full. Answers the number of quads written.
int batchParticleSprites(const std::vector<particleSpriteRecord>& particles, const spriteBatchSettings& settings,
                         spriteBatchOutput& output);
