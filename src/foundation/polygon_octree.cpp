/*
 * Sorts triangles into a tree of cubes so that a line or sphere query tests just those in nearby
 * leaves. Construction copies the mesh, builds the full triangle list, then inserts each triangle
 * by label, which is its index in that list. Labels live in leaves alone, and one triangle may be
 * listed in several. Line queries gather the leaves the line passes through, then run the exact
 * triangle test on their labels. Lines are infinite in both directions, so hits behind the start
 * point count too.
 */
#include "foundation/polygon_octree.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>

namespace COctTree {

namespace {

// Below this a direction counts as parallel to a plane.
constexpr double kParallel = 1e-6;

// Bit 0 of the child index picks the x side, bit 1 the y side and bit 2 the z side: child 5
// (binary 101) is +x, -y, +z.
const int kBranchOffsets[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};

} // namespace

cOctLine::cOctLine() : p0(0.0), p1(1.0, 0.0, 0.0), dir(1.0, 0.0, 0.0) {}

cOctLine::cOctLine(const glm::dvec3& p0, const glm::dvec3& v, int flag) : p0(p0)
{
    if (flag == 0) {
        p1 = v;
        dir = p1 - p0;
        const double len = glm::length(dir);
        // Two equal points leave a zero direction, which counts as parallel to every plane and so
        // hits nothing.
        if (len > 0.0) dir /= len;
    } else {
        // The direction keeps the length it was given. The projection in sphereRayIntersect holds
        // only for unit length, so pass a normalized vector.
        dir = v;
        p1 = p0 + dir;
    }
}

cOctNode::cOctNode() : size(1.0), level(0), position(0.0), low(-0.5), upp(0.5) {}

cOctNode::cOctNode(int level, const std::string& nid, const glm::dvec3& position, double size)
    : size(size), level(level), nid(nid), position(position), low(position - size * 0.5),
      upp(position + size * 0.5)
{
    data.reserve(MAX_POLYS);
}

void cOctNode::addChild(int level, const std::string& nid, const glm::dvec3& position, double size)
{
    branches.emplace_back(level, nid, position, size);
}

// A cheap first test: projects the centre onto the line and compares the distance with half the
// cube's diagonal. It can pass lines that miss the box, which boxRayIntersect then rejects.
bool cOctNode::sphereRayIntersect(const cOctLine& line) const
{
    const double r = glm::length(low - position);
    const glm::dvec3 proj = line.p0 + line.dir * glm::dot(position - line.p0, line.dir);
    return glm::length(proj - position) <= r;
}

bool cOctNode::boxRayIntersect(const cOctLine& line) const
{
    // Faces -x, -y, -z, then +x, +y, +z.
    for (int face = 0; face < 6; ++face) {
        // Each face is a plane with an outward normal along one axis. For low.x = -0.5, a start at
        // x = -2 and direction +x, the -x face has constant 0.5 and den -1, so s = (0.5 - 2) / -1
        // = 1.5 and the crossing is at x = -0.5.
        const int axis = face % 3;
        const bool negative = face < 3;
        const double sign = negative ? -1.0 : 1.0;
        const double constant = negative ? -low[axis] : upp[axis];
        const double den = line.dir[axis] * sign;
        if (std::abs(den) <= kParallel) continue;
        const double s = (constant - line.p0[axis] * sign) / den;
        const glm::dvec3 q = line.p0 + line.dir * s;
        // The other two axes; the crossing counts when it lies within the face on both, edges
        // included.
        const int a = (axis + 1) % 3;
        const int b = (axis + 2) % 3;
        if (q[a] >= low[a] && q[a] <= upp[a] && q[b] >= low[b] && q[b] <= upp[b]) return true;
    }
    return false;
}

cOctPolygon::cOctPolygon(int label, const glm::dvec3& v0, const glm::dvec3& v1, const glm::dvec3& v2)
    : label(label), vertices{v0, v1, v2}, lowVert(1e30), uppVert(-1e30)
{
    N = glm::cross(v0 - v1, v0 - v2);
    const double len = glm::length(N);
    // A degenerate triangle keeps a zero normal, so no line is ever found to cross it.
    if (len > 0.0) N /= len;
    // The plane is the set of points p with dot(p, N) = D; both intersectRay overloads solve this
    // for s.
    D = glm::dot(v0, N);
    for (const auto& v : vertices) {
        lowVert = glm::min(lowVert, v);
        uppVert = glm::max(uppVert, v);
    }
}

bool cOctPolygon::touchesNode(const cOctNode& node) const
{
    for (int i = 0; i < 3; ++i) {
        if (lowVert[i] > node.upp[i] || node.low[i] > uppVert[i]) return false;
    }
    return true;
}

// Writes p as vertices[0] + u * e1 + v * e2 and solves for u and v by dot products. With e1 = (2,
// 0, 0), e2 = (0, 2, 0) and w = (0.5, 1, 0), m is 16, u = 0.25 and v = 0.5, so p is inside.
// Distance from the plane is not checked: callers pass a point already on it.
bool cOctPolygon::containsPoint(const glm::dvec3& p) const
{
    const glm::dvec3 e1 = vertices[1] - vertices[0];
    const glm::dvec3 e2 = vertices[2] - vertices[0];
    const glm::dvec3 w = p - vertices[0];
    const double a = glm::dot(e1, e1);
    const double b = glm::dot(e1, e2);
    const double c = glm::dot(e2, e2);
    const double d = glm::dot(w, e1);
    const double e = glm::dot(w, e2);
    const double m = a * c - b * b;
    // Zero when the corners are collinear; there is no area to be inside of, and the divisions
    // below would fail.
    if (m == 0.0) return false;
    const double u = (c * d - b * e) / m;
    const double v = (a * e - b * d) / m;
    return u >= 0.0 && v >= 0.0 && 1.0 - u - v >= 0.0;
}

bool cOctPolygon::intersectRay(const cOctLine& line, bool entryOnly) const
{
    const double den = glm::dot(line.dir, N);
    if (entryOnly ? den <= kParallel : std::abs(den) <= kParallel) return false;
    const double s = (D - glm::dot(line.p0, N)) / den;
    return containsPoint(line.p0 + line.dir * s);
}

// Fills s and point even when the crossing falls outside the triangle, and leaves both untouched
// for a parallel line; use them only when this returns true.
bool cOctPolygon::intersectRay(const cOctLine& line, glm::dvec3& point, double& s) const
{
    const double den = glm::dot(line.dir, N);
    if (std::abs(den) <= kParallel) return false;
    s = (D - glm::dot(line.p0, N)) / den;
    point = line.p0 + line.dir * s;
    return containsPoint(point);
}

cOctree::cOctree(const std::vector<glm::dvec3>& vertexCoords3D,
                 const std::vector<std::array<int, 3>>& polyConnectivity)
    : vertexCoords3D(vertexCoords3D), polyConnectivity(polyConnectivity)
{
    std::copy(&kBranchOffsets[0][0], &kBranchOffsets[0][0] + 24, &branchOffsets[0][0]);

    const int vertexCount = int(vertexCoords3D.size());
    polyList.reserve(polyConnectivity.size());
    for (size_t i = 0; i < polyConnectivity.size(); ++i) {
        const auto& tri = polyConnectivity[i];
        for (int index : tri) {
            if (index < 0 || index >= vertexCount)
                throw std::out_of_range("cOctree: triangle " + std::to_string(i) + " names vertex " +
                                        std::to_string(index) + " of a mesh with " +
                                        std::to_string(vertexCount) + " vertices");
        }
        polyList.emplace_back(int(i), vertexCoords3D[tri[0]], vertexCoords3D[tri[1]], vertexCoords3D[tri[2]]);
    }

    // These bounds take in vertices that no triangle uses, unlike polygonBounds.
    glm::dvec3 lo(0.0), hi(0.0);
    if (!vertexCoords3D.empty()) {
        lo = hi = vertexCoords3D.front();
        for (const auto& v : vertexCoords3D) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    }
    const glm::dvec3 extent = hi - lo;
    // The root is a cube on the longest side with 5% to spare: extents 10, 4, 2 give a side of
    // 10.5, so triangles on the mesh boundary lie inside it.
    const double size = std::max({extent.x, extent.y, extent.z}) * 1.05;
    root = cOctNode(1, "0", (lo + hi) * 0.5, size);

    // Starts only once polyList is complete, because splitting a node looks its triangles up there
    // by label.
    for (const auto& poly : polyList)
        insertPoly(root, poly);
}

// Passes the triangle down to all leaves and tests overlap there, so a triangle across a border is
// stored on both sides. A leaf splits on its 201st triangle, but at level 10 it keeps growing
// instead.
void cOctree::insertPoly(cOctNode& node, const cOctPolygon& poly)
{
    if (!node.isLeaf()) {
        for (auto& branch : node.branches)
            insertPoly(branch, poly);
        return;
    }
    if (!poly.touchesNode(node)) return;
    node.addPoly(poly.label);
    // A cube of no size cannot separate its triangles: every child would get them all again,
    // eight times over at every level.
    if (node.numPolys() > cOctNode::MAX_POLYS && node.level < cOctNode::MAX_DEPTH && node.size > 0.0)
        splitNode(node);
}

void cOctree::splitNode(cOctNode& node)
{
    const double childSize = node.size * 0.5;
    node.branches.reserve(8);
    for (int i = 0; i < 8; ++i) {
        const glm::dvec3 offset(branchOffsets[i][0], branchOffsets[i][1], branchOffsets[i][2]);
        // Child centres lie a quarter of the side away from the parent's: a cube of side 8 at the
        // origin gets children of side 4 at ±2. Ids extend the parent's, as in "0-3-7".
        node.addChild(node.level + 1, node.nid + "-" + std::to_string(i),
                      node.position + offset * (node.size * 0.25), childSize);
    }
    for (auto& child : node.branches) {
        for (int label : node.data)
            insertPoly(child, polyList[label]);
    }
    // Labels must not stay in an inner node: queries read data from leaves only.
    node.data.clear();
    node.data.shrink_to_fit();
}

std::vector<const cOctNode*> cOctree::leavesAlongRay(const cOctLine& line) const
{
    std::vector<const cOctNode*> leaves;
    std::vector<const cOctNode*> stack{&root};
    while (!stack.empty()) {
        const cOctNode* node = stack.back();
        stack.pop_back();
        if (!node->sphereRayIntersect(line) || !node->boxRayIntersect(line)) continue;
        if (node->isLeaf()) {
            leaves.push_back(node);
            continue;
        }
        // Pushed in reverse so that child 0 is popped first. The pointers refer into the tree and
        // are valid only as long as it is.
        for (auto it = node->branches.rbegin(); it != node->branches.rend(); ++it)
            stack.push_back(&*it);
    }
    return leaves;
}

// The set drops repeats from triangles stored in several leaves, so intersectRay reports each
// triangle at most once.
std::set<int> cOctree::polysNearRay(const cOctLine& line) const
{
    std::set<int> labels;
    for (const cOctNode* leaf : leavesAlongRay(line))
        labels.insert(leaf->data.begin(), leaf->data.end());
    return labels;
}

// Orders leaves by where their centres project onto the line. Leaves differ in size, so this is
// not strictly the order in which the line enters them.
std::vector<const cOctNode*> cOctree::sortedNodesAlongRay(const cOctLine& line) const
{
    std::vector<const cOctNode*> leaves = leavesAlongRay(line);
    std::stable_sort(leaves.begin(), leaves.end(), [&](const cOctNode* a, const cOctNode* b) {
        return glm::dot(a->position - line.p0, line.dir) < glm::dot(b->position - line.p0, line.dir);
    });
    return leaves;
}

std::vector<cOctIntersection> cOctree::intersectRay(const cOctLine& line) const
{
    std::vector<cOctIntersection> hits;
    for (int label : polysNearRay(line)) {
        cOctIntersection hit{0.0, glm::dvec3(0.0), label};
        if (polyList[label].intersectRay(line, hit.p, hit.s)) hits.push_back(hit);
    }
    // Hits behind the start have negative s and come first; equal s keeps label order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const cOctIntersection& a, const cOctIntersection& b) { return a.s < b.s; });
    return hits;
}

std::vector<int> cOctree::raysHit(const std::vector<cOctLine>& lines) const
{
    std::vector<int> result(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        for (int label : polysNearRay(lines[i])) {
            if (polyList[label].intersectRay(lines[i], false)) {
                result[i] = 1;
                break;
            }
        }
    }
    return result;
}

// Gives the same answers as raysHit but tests leaf by leaf and stops at the first hit. A triangle
// in several leaves may be tested again, and the leaf order affects speed alone.
std::vector<int> cOctree::raysHitSorted(const std::vector<cOctLine>& lines) const
{
    std::vector<int> result(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const cOctNode* leaf : sortedNodesAlongRay(lines[i])) {
            const bool hit = std::any_of(leaf->data.begin(), leaf->data.end(), [&](int label) {
                return polyList[label].intersectRay(lines[i], false);
            });
            if (hit) {
                result[i] = 1;
                break;
            }
        }
    }
    return result;
}

std::set<int> cOctree::getListPolysIntersectSphere(const glm::dvec3& centre, double radius) const
{
    std::set<int> labels;
    // The lambda receives itself as an argument because it cannot name itself to recurse.
    auto visit = [&](const cOctNode& node, auto& self) -> void {
        // Skips a cube whose bounding sphere is clear of the query: with side 2 and radius 1, that
        // is beyond about 1.73 + 1 = 2.73 between centres.
        if (glm::length(centre - node.position) > glm::length(node.low - node.position) + radius) return;
        if (!node.isLeaf()) {
            for (const auto& branch : node.branches)
                self(branch, self);
            return;
        }
        // Only a triangle with a corner of its bounding box inside the sphere counts.
        for (int label : node.data) {
            const cOctPolygon& poly = polyList[label];
            if (glm::length(centre - poly.lowVert) <= radius || glm::length(centre - poly.uppVert) <= radius)
                labels.insert(label);
        }
    };
    visit(root, visit);
    return labels;
}

// Walks the whole tree, as a label may sit in several leaves; an unknown label gives an empty
// list.
std::vector<const cOctNode*> cOctree::nodesWithPolygon(int label) const
{
    std::vector<const cOctNode*> found;
    auto visit = [&](const cOctNode& node, auto& self) -> void {
        if (node.isLeaf()) {
            if (std::find(node.data.begin(), node.data.end(), label) != node.data.end())
                found.push_back(&node);
            return;
        }
        for (const auto& branch : node.branches)
            self(branch, self);
    };
    visit(root, visit);
    return found;
}

// Searches depth first, parents before children, and returns null when no node has the id.
const cOctNode* cOctree::findNode(const std::string& nid) const
{
    auto visit = [&](const cOctNode& node, auto& self) -> const cOctNode* {
        if (node.nid == nid) return &node;
        for (const auto& branch : node.branches) {
            if (const cOctNode* found = self(branch, self)) return found;
        }
        return nullptr;
    };
    return visit(root, visit);
}

std::optional<std::pair<glm::dvec3, glm::dvec3>> cOctree::polygonBounds() const
{
    if (polyList.empty()) return std::nullopt;
    glm::dvec3 lo(1e30), hi(-1e30);
    for (const auto& poly : polyList) {
        lo = glm::min(lo, poly.lowVert);
        hi = glm::max(hi, poly.uppVert);
    }
    return std::make_pair(lo, hi);
}

} // namespace COctTree
