/*
 * Holds a triangle mesh as rest vertices plus a transformed copy, and builds the matrices that
 * lead from one to the other. Vertices and triangles are added by hand or generated as a sphere;
 * updateWorld or updateLocal must then run before transformed positions are read, as new vertices
 * hold only a placeholder. Both updates write the same copy, so the later call decides what
 * readers see.
 */
#include "motors/deform/mesh_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace meshSceneGraph {

namespace {

constexpr float degToRad = 0.017453292f;

glm::mat4 translation(const glm::vec3& v)
{
    glm::mat4 m(1.0f);
    m[3] = glm::vec4(v, 1.0f);
    return m;
}

glm::mat4 scaling(const glm::vec3& v)
{
    glm::mat4 m(1.0f);
    m[0][0] = v.x;
    m[1][1] = v.y;
    m[2][2] = v.z;
    return m;
}

} // namespace

// The returned index is what addTriangle expects. The placeholder keeps both arrays the same
// length.
int meshObject::addVertex(const glm::vec3& p)
{
    restVerts.emplace_back(p, 1.0f);
    verts.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    return int(restVerts.size()) - 1;
}

void meshObject::addTriangle(int a, int b, int c)
{
    indices.insert(indices.end(), {a, b, c});
}

// k must be from 0 to the triangle count less one; triangle 2 starts at index 6.
void meshObject::getTriangleIndices(int k, int& a, int& b, int& c) const
{
    const std::size_t base = std::size_t(k) * 3;
    a = indices[base];
    b = indices[base + 1];
    c = indices[base + 2];
}

// Gives positions as of the last update, not the rest positions.
void meshObject::getTriangleVerts(int k, glm::vec3& a, glm::vec3& b, glm::vec3& c) const
{
    int ia, ib, ic;
    getTriangleIndices(k, ia, ib, ic);
    a = glm::vec3(verts[std::size_t(ia)]);
    b = glm::vec3(verts[std::size_t(ib)]);
    c = glm::vec3(verts[std::size_t(ic)]);
}

// Applies roll about Z first, then pitch about X, then yaw about Y. A yaw of 90 alone turns +X to
// -Z.
glm::mat4 meshObject::rotationMatrix(const glm::vec3& degrees)
{
    const float yaw = degrees.y * degToRad, pitch = degrees.x * degToRad, roll = degrees.z * degToRad;
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float sr = std::sin(roll), cr = std::cos(roll);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(cy * cr + sy * sp * sr, cp * sr, cy * sp * sr - sy * cr, 0.0f);
    m[1] = glm::vec4(sy * sp * cr - cy * sr, cp * cr, cy * sp * cr + sy * sr, 0.0f);
    m[2] = glm::vec4(sy * cp, -sp, cy * cp, 0.0f);
    return m;
}

void meshObject::updateWorld()
{
    localMatrix = translation(localTranslate) * rotationMatrix(localRotate) * scaling(localScale);
    // The inner translation sits outside the outer rotation and scale: the object turns and
    // grows about its own origin while both translations simply add.
    worldMatrix = translation(translate) * translation(localTranslate) * rotationMatrix(rotate) *
                  scaling(scale) * rotationMatrix(localRotate) * scaling(localScale) * parentMatrix;
    transformVerts(worldMatrix);
}

void meshObject::updateLocal()
{
    localMatrix = translation(localTranslate) * rotationMatrix(localRotate) * scaling(localScale);
    transformVerts(localMatrix);
}

// Starts from the rest vertices each time, so repeated updates do not accumulate rounding errors.
void meshObject::transformVerts(const glm::mat4& m)
{
    verts.resize(restVerts.size());
    std::transform(restVerts.begin(), restVerts.end(), verts.begin(),
                   [&m](const glm::vec4& p) { return m * p; });
}

// Replaces the geometry with a unit sphere: an icosahedron of 20 faces, each split in four per
// level. Zero or a negative level leaves the icosahedron.
void meshObject::makeIcoSphere(int subdivisions)
{
    restVerts.clear();
    verts.clear();
    indices.clear();

    constexpr float A = 0.5257311f, B = 0.8506508f;
    const glm::vec3 corners[12] = {{-A, B, 0},  {A, B, 0},  {-A, -B, 0}, {A, -B, 0}, {0, -A, B},  {0, A, B},
                                   {0, -A, -B}, {0, A, -B}, {B, 0, -A},  {B, 0, A},  {-B, 0, -A}, {-B, 0, A}};
    for (const glm::vec3& p : corners)
        addVertex(p);
    indices = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
               4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
               6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};

    const int levels = std::max(0, subdivisions);
    std::size_t triangles = indices.size() / 3;
    for (int level = 0; level < levels; ++level)
        triangles *= 4;
    // A closed mesh of this kind has half as many vertices as triangles, plus 2: 20 triangles need
    // 12 and 80 need 42.
    restVerts.reserve(triangles / 2 + 2);
    verts.reserve(triangles / 2 + 2);

    // One cache for every level: an edge's midpoint is made once and shared by both sides.
    std::unordered_map<uint64_t, int> midpoints;
    auto midpoint = [&](int i, int j) {
        // The smaller index goes in the high half, so edges (5, 2) and (2, 5) share one key.
        const uint64_t key = (uint64_t(uint32_t(std::min(i, j))) << 32) | uint32_t(std::max(i, j));
        auto it = midpoints.find(key);
        if (it != midpoints.end()) return it->second;
        // Normalizing pushes the midpoint out onto the unit sphere; the vec3 conversion drops the
        // summed w.
        const glm::vec3 mid =
            glm::normalize(glm::vec3(restVerts[std::size_t(i)] + restVerts[std::size_t(j)]));
        const int index = addVertex(mid);
        midpoints.emplace(key, index);
        return index;
    };

    for (int level = 0; level < levels; ++level) {
        std::vector<int> next;
        next.reserve(indices.size() * 4);
        for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
            const int a = indices[k], b = indices[k + 1], c = indices[k + 2];
            const int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, all wound like the original.
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        indices = std::move(next);
    }
}

} // namespace meshSceneGraph
