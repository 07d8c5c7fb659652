#pragma once

#include <box2d/b2_math.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class forceManager;

// A flat float buffer that triangle pieces fill for drawing: count floats are written so
// far, at most capacity.
struct renderBuffer {
    float* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// The two process-wide drawing buffers: 32,000 points of 3 floats and of 2 floats.
renderBuffer& getSharedRenderPoints();
renderBuffer& getSharedRenderUVs();

class meshTriangle {
public:
    // Ids come from a process-wide counter; the first triangle made gets 1.
    meshTriangle(const b2Vec2& p0, const b2Vec2& p1, const b2Vec2& p2, const b2Vec2& uv0, const b2Vec2& uv1,
                 const b2Vec2& uv2);
    meshTriangle(int32_t i0, int32_t i1, int32_t i2);
    virtual ~meshTriangle() = default;
    meshTriangle(const meshTriangle&) = default;
    meshTriangle& operator=(const meshTriangle&) = default;

    void computeCentroid();

    std::array<b2Vec2, 3> points{};
    std::array<b2Vec2, 3> uvs{};
    std::array<int32_t, 3> indices{};
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 centroid{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    int32_t triangleId;
};

// A piece cut from a mesh: its triangles move as one rigid piece or each on its own.
class meshTriangles {
public:
    meshTriangles() = default;
    virtual ~meshTriangles() = default;

    virtual void update(float dt);
    // 9 floats per triangle: each corner placed by the piece (rigid) or its triangle, then z.
    // Triangles that do not fit are dropped with a message.
    virtual void getRenderPoints(renderBuffer& buffer, float z);
    // 6 floats per triangle: the corners' texture coordinates.
    void getRenderUVs(renderBuffer& buffer);

    // Each triangle's centroid and the piece's centre, the mean of the centroids.
    void computeCentres();
    // Moves the points about the centre (rigid) or each triangle's centroid.
    void localize();
    void setPosition(const b2Vec2& p, const b2Vec2& origin);
    b2Vec2 getMeshCentre() const;

    std::vector<meshTriangle> triangles;
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 centre{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    bool rigid = true;
    // Not owned.
    forceManager* forces = nullptr;

protected:
    b2Vec2 forceAt(const b2Vec2& at) const;
};

// A rectangle covered by a regular grid of triangles, from which pieces are cut by random
// walks over neighbouring triangles. Each triangle is given to at most one piece.
class flatTriangleMesh {
public:
    // Needs at least 2 columns and 2 rows; fewer make an empty mesh.
    flatTriangleMesh(const b2Vec2& bottomLeft, const b2Vec2& topRight, const b2Vec2& uvBottomLeft,
                     const b2Vec2& uvTopRight, int32_t columns, int32_t rows);
    virtual ~flatTriangleMesh() = default;
    flatTriangleMesh(const flatTriangleMesh&) = delete;
    flatTriangleMesh& operator=(const flatTriangleMesh&) = delete;

    const std::vector<meshTriangle>& getTriangles() const { return triangles; }
    // Up to 500 random draws for a triangle not yet given away; null when none is found.
    meshTriangle* pickRandomFreeTriangle(bool markUsed);
    // The free triangles sharing a corner with t, once per shared corner.
    std::vector<meshTriangle*> freeNeighbours(const meshTriangle& t);
    // A rigid piece of up to maxTriangles triangles grown from a random free seed; empty when
    // every triangle is used. The caller owns it.
    meshTriangles* makePiece(int32_t maxTriangles);
    // A loose piece of every triangle not given away. The caller owns it.
    meshTriangles* makeRemainder();

    std::vector<b2Vec2> meshPoints;
    std::vector<b2Vec2> meshUVs;
    std::vector<meshTriangle> triangles;
    std::unordered_map<int32_t, std::vector<meshTriangle*>> vertexTriangles;
    std::unordered_map<int32_t, meshTriangle*> usedTriangles;
};

// A rigid piece that falls onto a ground line, bounces, and sheds the triangles that reach
// the ground, each with a random kick and spin.
class meshGroundShatterTriangles : public meshTriangles {
public:
    meshGroundShatterTriangles(const flatTriangleMesh& mesh, float groundY, float bounce);

    void update(float dt) override;
    void getRenderPoints(renderBuffer& buffer, float z) override;
    b2Vec2 getAttachedSize() const { return attachedMax - attachedMin; }

    std::vector<bool> attached;
    float groundY;
    float groundOffset = 0.0f;
    b2Vec2 attachedMin{0.0f, 0.0f};
    b2Vec2 attachedMax{0.0f, 0.0f};
    float bounce;
    float kickMin = 50.0f;
    float kickMax = 100.0f;
    float spinMin = 10.0f;
    float spinMax = 40.0f;
    int32_t attachedCount = 0;
    // The mean point where the last update's triangles came off.
    b2Vec2 detachPoint{0.0f, 0.0f};
};

// A handle on one piece's data; not owned.
class trianglesMeshPiece {
public:
    explicit trianglesMeshPiece(void* data) : data(data) {}
    virtual ~trianglesMeshPiece() = default;

    void* data;
};
