/*
 * Splits a flat grid into triangles, deals them out at random into pieces, moves the pieces and
 * writes their corners and UVs into float buffers for drawing. A mesh hands out chains of touching
 * triangles, and makeRemainder gathers the unused ones, so that call belongs last. A rigid piece
 * moves as one and a loose one triangle by triangle; localize must first make the points relative
 * to whatever they turn about. The ground variant keeps its points in mesh coordinates and sheds
 * triangles that reach the ground, which then fly on alone.
 */
#include "scene/shatter_triangles.h"

#include "foundation/fast_random.h"
#include "foundation/vector_util.h"
#include "platform/report.h"
#include "scene/b2_glm.h"
#include "scene/body_forces.h"

namespace {

constexpr int32_t sharedPointCount = 32000;
// The fill size at which a fill is reported as too large.
constexpr int32_t reportedFill = 32000;
constexpr int maxPickTries = 500;

int32_t nextTriangleId()
{
    static int32_t counter = 0;
    return ++counter;
}

b2Vec2 turned(const b2Vec2& p, float a)
{
    return toB2(VectorUtil::rotateVec2(toGlm(p), a));
}

void reportFill(const renderBuffer& buffer, bool dropped)
{
    if (dropped || buffer.count >= reportedFill)
        tvk::report() << "ERROR!  meshTriangles::getRenderPoints() - Exceeded point array! Num: "
                      << buffer.count;
}

// Writes a triangle's floats when they fit; false when they do not.
template <size_t N>
bool append(renderBuffer& buffer, const std::array<float, N>& values)
{
    // A triangle goes in whole or not at all. Writing starts at the current count, which nothing
    // here resets, so several fills can share a buffer and a fresh one needs count set to 0.
    if (!buffer.data || buffer.count < 0 || buffer.count + int32_t(N) > buffer.capacity)
        return false;
    for (size_t i = 0; i < N; ++i)
        buffer.data[buffer.count + int32_t(i)] = values[i];
    buffer.count += int32_t(N);
    return true;
}

std::array<float, 9> placedCorners(const meshTriangle& t, const b2Vec2& shift, float a, const b2Vec2& t0, float z)
{
    std::array<float, 9> out{};
    for (size_t k = 0; k < 3; ++k) {
        // The point is made relative to shift, turned, then placed: with no turn, (3, 1) with
        // shift (2, 1) and t0 (10, 5) lands on (11, 5).
        const b2Vec2 p = turned(t.points[k] - shift, a) + t0;
        out[k * 3] = p.x;
        out[k * 3 + 1] = p.y;
        out[k * 3 + 2] = z;
    }
    return out;
}

} // namespace

renderBuffer& getSharedRenderPoints()
{
    static std::vector<float> storage(size_t(sharedPointCount) * 3);
    // The buffer points into storage, so storage must be declared first and never resized.
    static renderBuffer buffer{storage.data(), 0, int32_t(storage.size())};
    return buffer;
}

renderBuffer& getSharedRenderUVs()
{
    static std::vector<float> storage(size_t(sharedPointCount) * 2);
    static renderBuffer buffer{storage.data(), 0, int32_t(storage.size())};
    return buffer;
}

meshTriangle::meshTriangle(const b2Vec2& p0, const b2Vec2& p1, const b2Vec2& p2, const b2Vec2& uv0,
                           const b2Vec2& uv1, const b2Vec2& uv2)
    : points{p0, p1, p2}, uvs{uv0, uv1, uv2}, triangleId(nextTriangleId())
{
    computeCentroid();
}

// The rest is left for later: the mesh constructor fills the points and UVs from its grid, and
// computeCentres the centroid.
meshTriangle::meshTriangle(int32_t i0, int32_t i1, int32_t i2) : indices{i0, i1, i2}, triangleId(nextTriangleId())
{
}

void meshTriangle::computeCentroid()
{
    centroid = 0.33333334f * (points[0] + points[1] + points[2]);
}

b2Vec2 meshTriangles::forceAt(const b2Vec2& at) const
{
    b2Vec2 sum(0.0f, 0.0f);
    if (forces)
        for (const auto& force : forces->forces)
            sum += force->getForce(at);
    return sum;
}

void meshTriangles::update(float dt)
{
    if (rigid) {
        position += dt * velocity;
        angle += angularVelocity * dt;
        // The position has already moved by the old velocity, so the force is taken at the new
        // place. No mass enters: the force acts as an acceleration.
        if (forces)
            velocity += dt * forceAt(position);
        return;
    }
    for (meshTriangle& t : triangles) {
        t.position += dt * t.velocity;
        t.angle += t.angularVelocity * dt;
        if (forces)
            t.velocity += dt * forceAt(t.position);
    }
}

void meshTriangles::getRenderPoints(renderBuffer& buffer, float z)
{
    bool dropped = false;
    for (const meshTriangle& t : triangles) {
        const float a = rigid ? angle : t.angle;
        // localize has already taken the centre off the points, so nothing is subtracted here and
        // the position is added after the turn.
        const b2Vec2& shift = rigid ? position : t.position;
        dropped |= !append(buffer, placedCorners(t, b2Vec2(0.0f, 0.0f), a, shift, z));
    }
    reportFill(buffer, dropped);
}

void meshTriangles::getRenderUVs(renderBuffer& buffer)
{
    bool dropped = false;
    for (const meshTriangle& t : triangles)
        dropped |= !append(buffer, std::array<float, 6>{t.uvs[0].x, t.uvs[0].y, t.uvs[1].x, t.uvs[1].y, t.uvs[2].x,
                                                         t.uvs[2].y});
    reportFill(buffer, dropped);
}

void meshTriangles::computeCentres()
{
    b2Vec2 sum(0.0f, 0.0f);
    for (meshTriangle& t : triangles) {
        t.computeCentroid();
        sum += t.centroid;
    }
    centre = triangles.empty() ? b2Vec2(0.0f, 0.0f) : (1.0f / float(triangles.size())) * sum;
}

void meshTriangles::localize()
{
    // The centroids and centre keep their mesh places after the points shift, which setPosition
    // relies on. Run this once: a second run would take them from points already near zero and
    // lose those places.
    computeCentres();
    for (meshTriangle& t : triangles) {
        const b2Vec2 about = rigid ? centre : t.centroid;
        for (b2Vec2& p : t.points)
            p -= about;
        if (!rigid)
            t.position = t.centroid;
    }
}

void meshTriangles::setPosition(const b2Vec2& p, const b2Vec2& origin)
{
    if (rigid) {
        // origin is the mesh point that should land on p: with centre (5, 2), origin (4, 2) and p
        // (10, 0), the piece goes to (11, 0).
        position = p + (centre - origin);
        return;
    }
    for (meshTriangle& t : triangles)
        t.position = p + (t.centroid - origin);
}

b2Vec2 meshTriangles::getMeshCentre() const
{
    if (triangles.empty())
        return b2Vec2(0.0f, 0.0f);
    b2Vec2 sum(0.0f, 0.0f);
    for (const meshTriangle& t : triangles)
        sum += 0.33333334f * (t.points[0] + t.points[1] + t.points[2]);
    return (1.0f / float(triangles.size())) * sum;
}

flatTriangleMesh::flatTriangleMesh(const b2Vec2& bottomLeft, const b2Vec2& topRight, const b2Vec2& uvBottomLeft,
                                   const b2Vec2& uvTopRight, int32_t columns, int32_t rows)
{
    meshPoints.reserve(2000);
    meshUVs.reserve(2000);
    triangles.reserve(2000);
    vertexTriangles.max_load_factor(1.0f);
    usedTriangles.max_load_factor(1.0f);
    // columns and rows count points, not cells, so the steps divide by one less. 3 by 3 points
    // give 4 cells and 8 triangles.
    if (columns < 2 || rows < 2) {
        tvk::report()
            << "flatTriangleMesh::flatTriangleMesh() - ERROR! A mesh needs at least 2 columns and 2 rows.";
        return;
    }
    const b2Vec2 step((topRight.x - bottomLeft.x) / float(columns - 1), (topRight.y - bottomLeft.y) / float(rows - 1));
    const b2Vec2 uvStep((uvTopRight.x - uvBottomLeft.x) / float(columns - 1),
                        (uvTopRight.y - uvBottomLeft.y) / float(rows - 1));
    b2Vec2 p = bottomLeft;
    b2Vec2 uv = uvBottomLeft;
    for (int32_t r = 0; r < rows; ++r) {
        p.x = bottomLeft.x;
        uv.x = uvBottomLeft.x;
        for (int32_t c = 0; c < columns; ++c) {
            meshPoints.push_back(p);
            meshUVs.push_back(uv);
            p.x += step.x;
            uv.x += uvStep.x;
        }
        p.y += step.y;
        uv.y += uvStep.y;
    }
    for (int32_t r = 0; r < rows - 1; ++r) {
        for (int32_t c = 0; c < columns - 1; ++c) {
            const int32_t k = r * columns + c;
            // With 3 columns the first cell becomes (0, 1, 3) and (1, 4, 3), two halves wound the
            // same way that share the edge from 1 to 3.
            triangles.emplace_back(k, k + 1, k + columns);
            triangles.emplace_back(k + 1, k + columns + 1, k + columns);
        }
    }
    // Listed only once the list is complete, so the pointers stay valid.
    for (meshTriangle& t : triangles) {
        for (size_t k = 0; k < 3; ++k) {
            t.points[k] = meshPoints[size_t(t.indices[k])];
            t.uvs[k] = meshUVs[size_t(t.indices[k])];
            vertexTriangles[t.indices[k]].push_back(&t);
        }
    }
}

meshTriangle* flatTriangleMesh::pickRandomFreeTriangle(bool markUsed)
{
    if (triangles.empty())
        return nullptr;
    // Random picks can keep hitting used triangles, so the tries are capped; null can therefore
    // come back while a few are still free.
    for (int tries = 0; tries < maxPickTries; ++tries) {
        meshTriangle& t = triangles[size_t(fastRandomRange(0, int(triangles.size()) - 1))];
        if (usedTriangles.count(t.triangleId))
            continue;
        if (markUsed)
            usedTriangles[t.triangleId] = &t;
        return &t;
    }
    return nullptr;
}

std::vector<meshTriangle*> flatTriangleMesh::freeNeighbours(const meshTriangle& t)
{
    std::vector<meshTriangle*> found;
    for (int32_t index : t.indices) {
        const auto listed = vertexTriangles.find(index);
        if (listed == vertexTriangles.end())
            continue;
        // A triangle is listed once per shared corner, so one that shares an edge appears twice
        // and is twice as likely to be drawn.
        for (meshTriangle* n : listed->second)
            if (!usedTriangles.count(n->triangleId))
                found.push_back(n);
    }
    return found;
}

meshTriangles* flatTriangleMesh::makePiece(int32_t maxTriangles)
{
    auto* piece = new meshTriangles();
    meshTriangle* last = pickRandomFreeTriangle(true);
    // When no free triangle was found the caller gets an empty piece, not null.
    if (!last)
        return piece;
    piece->triangles.push_back(*last);
    while (int32_t(piece->triangles.size()) < maxTriangles) {
        const std::vector<meshTriangle*> candidates = freeNeighbours(*last);
        // Counts entries, not triangles: one free neighbour across an edge gives two and the chain
        // goes on, while a single one at a corner ends it.
        if (candidates.size() < 2)
            break;
        last = candidates[size_t(fastRandomRange(0, int(candidates.size()) - 1))];
        piece->triangles.push_back(*last);
        usedTriangles[last->triangleId] = last;
    }
    return piece;
}

meshTriangles* flatTriangleMesh::makeRemainder()
{
    auto* piece = new meshTriangles();
    // The leftovers may lie far apart, so each moves on its own. They are not marked used.
    piece->rigid = false;
    for (const meshTriangle& t : triangles)
        if (!usedTriangles.count(t.triangleId))
            piece->triangles.push_back(t);
    tvk::report() << "Total triangles: " << int(triangles.size());
    tvk::report() << "Unused triangles: " << int(piece->triangles.size());
    return piece;
}

meshGroundShatterTriangles::meshGroundShatterTriangles(const flatTriangleMesh& mesh, float groundY, float bounce)
    : groundY(groundY), bounce(bounce)
{
    triangles = mesh.getTriangles();
    attached.assign(triangles.size(), true);
    attachedCount = int32_t(triangles.size());
    // Drawing and placing need the centroids; the points themselves stay in mesh coordinates.
    computeCentres();
    // Drawn where the mesh was until the first update places the triangles.
    for (meshTriangle& t : triangles)
        t.position = t.centroid;
}

void meshGroundShatterTriangles::update(float dt)
{
    attachedMin.Set(1000.0f, 1000.0f);
    attachedMax.Set(-1000.0f, -1000.0f);
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (!attached[i])
            continue;
        for (const b2Vec2& p : triangles[i].points) {
            attachedMin = b2Min(attachedMin, p);
            attachedMax = b2Max(attachedMax, p);
        }
    }

    const b2Vec2 middle = 0.5f * (attachedMin + attachedMax);
    const b2Vec2 corners[4] = {attachedMin, {attachedMax.x, attachedMin.y}, attachedMax, {attachedMin.x, attachedMax.y}};
    bool touches = false;
    // A quick test with the turned box of the attached triangles; single corners are looked at
    // only when it dips below the ground.
    for (const b2Vec2& corner : corners)
        touches |= turned(corner - middle, angle).y + position.y < groundY;

    if (touches) {
        // Sends the body up whatever the sign was: -8 with a bounce of 0.5 becomes 4.
        velocity.y = std::abs(velocity.y) * bounce;
        detachPoint.SetZero();
        int32_t shed = 0;
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (!attached[i])
                continue;
            meshTriangle& t = triangles[i];
            for (const b2Vec2& p : t.points) {
                // Where the corner is drawn: an attached triangle sits at its centroid.
                const b2Vec2 at = turned(p - t.centroid, t.angle) + t.position;
                if (at.y > groundY + groundOffset)
                    continue;
                // One low corner frees the whole triangle, and the break below keeps it from being
                // counted again. Its position and angle stay as last placed, so it leaves from
                // where it was drawn.
                attached[i] = false;
                --attachedCount;
                const glm::vec2 kick(0.0f, float(randomIntRange(int(kickMin), int(kickMax))));
                t.velocity = toB2(VectorUtil::rotateVec2Random(kick, -70, 70));
                t.angularVelocity = float(randomIntRange(int(spinMin), int(spinMax)));
                detachPoint += at;
                ++shed;
                break;
            }
        }
        // Turns the sum into the mean of the corners that touched, one per shed triangle; the
        // check avoids dividing by zero.
        if (shed > 0)
            detachPoint *= 1.0f / float(shed);
    }

    position += dt * velocity;
    angle += angularVelocity * dt;
    if (forces)
        velocity += dt * forceAt(position);

    for (size_t i = 0; i < triangles.size(); ++i) {
        meshTriangle& t = triangles[i];
        if (attached[i]) {
            // Placed after the body has moved, so attached triangles share this step's pose. Those
            // shed above already fly on their own in this same pass.
            t.position = position + turned(t.centroid, angle);
            t.angle = angle;
            continue;
        }
        t.position += dt * t.velocity;
        t.angle += t.angularVelocity * dt;
        if (forces)
            t.velocity += dt * forceAt(t.position);
    }
}

void meshGroundShatterTriangles::getRenderPoints(renderBuffer& buffer, float z)
{
    bool dropped = false;
    // Unlike the base version, the centroid is taken off here, because the points still carry
    // their mesh coordinates.
    for (const meshTriangle& t : triangles)
        dropped |= !append(buffer, placedCorners(t, t.centroid, t.angle, t.position, z));
    reportFill(buffer, dropped);
}
