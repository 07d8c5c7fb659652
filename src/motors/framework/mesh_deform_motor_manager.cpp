/*
 * Owns the deform motors and steps them in two passes: first the execution forest, parent before
 * child, then the motors outside it, in parallel. prepareForBake() has to come before the first
 * runStep(), because it prepares the motors, picks out those outside the forest and binds the
 * nodes to their parents' rest meshes. In the forest a motor fills its region's local
 * displacements, computeAndStoreFinalPts() turns them into final 2D points, and the children are
 * then carried along by those stored points. Nodes know their motors by id in memory and by name
 * in JSON.
 */
#include "motors/framework/mesh_deform_motor_manager.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/json_read_write.h"
#include "foundation/mesh_coords.h"
#include "foundation/quad_tree.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_render_region.h"
#include "motors/framework/mesh_deform_motor.h"
#include "platform/dispatch.h"

// ---------------------------------------------------------------------------------------------
// Execution nodes

meshDeformExecNode::meshDeformExecNode() = default;
meshDeformExecNode::~meshDeformExecNode() = default;

void meshDeformExecNode::writeNode(rapidjson::Document& doc, rapidjson::Value& array,
                                   meshDeformMotorManager& manager)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value obj(rapidjson::kObjectType);
    // The name stands for the motor in the file, and readNode() turns it back into an id. A node
    // whose motor cannot be found is written without a name but keeps its place and its children.
    if (meshDeformMotor* motor = manager.findMotorById(motorId))
        dataExSerialize::writeString(doc, obj, "m_motorname", motor->getName());
    dataExSerialize::writeGlmVec2(doc, obj, "m_display_pt", displayPt);
    rapidjson::Value kids(rapidjson::kArrayType);
    for (auto& child : children)
        child->writeNode(doc, kids, manager);
    // AddMember() and PushBack() move their values and leave the source null, so kids and obj must
    // be complete before they are handed over.
    obj.AddMember("children", kids, alloc);
    array.PushBack(obj, alloc);
}

// The motors must already be loaded, since the name is resolved here. An unknown name gives id -1,
// yet the node stays, so its children keep their place in the tree.
void meshDeformExecNode::readNode(const rapidjson::Value& doc, const rapidjson::Value& obj,
                                  meshDeformMotorManager& manager)
{
    meshDeformMotor* motor = manager.findMotorByName(dataExSerialize::readString(obj, "m_motorname"));
    motorId = motor ? motor->id : -1;
    displayPt = dataExSerialize::readGlmVec2(obj, "m_display_pt");
    auto kids = obj.FindMember("children");
    if (kids == obj.MemberEnd() || !kids->value.IsArray()) return;
    for (const auto& item : kids->value.GetArray()) {
        if (!dataExSerialize::isObjectElement(item, "meshDeformMotorManager::dataReadBack()", "a deform node")) continue;
        auto child = std::make_shared<meshDeformExecNode>();
        child->readNode(doc, item, manager);
        // The back pointer is raw. It holds because nodes live in shared pointers and keep their
        // address when a list grows or a subtree moves.
        child->parent = this;
        children.push_back(std::move(child));
    }
}

// ---------------------------------------------------------------------------------------------
// Forest operations

namespace {

// Depth first, a node before its children: should two nodes carry the same id, the first in that
// order is found.
std::shared_ptr<meshDeformExecNode> findInList(const execForest& list, int motorId)
{
    for (const auto& node : list) {
        if (node->motorId == motorId) return node;
        if (auto found = findInList(node->children, motorId)) return found;
    }
    return nullptr;
}

// Takes this very node out of the list that holds it (its parent's children or the roots).
void unlinkNode(execForest& forest, const std::shared_ptr<meshDeformExecNode>& node)
{
    // The caller must hold its own shared pointer to the node. A reference to the element inside
    // the list would be overwritten by std::remove() while it is still being compared.
    execForest& holder = node->parent ? node->parent->children : forest;
    holder.erase(std::remove(holder.begin(), holder.end(), node), holder.end());
}

// fn must not add or remove nodes in the lists being walked, as that would invalidate the loops'
// iterators.
template <class Fn> void forEachPreOrder(const execForest& list, Fn&& fn)
{
    for (const auto& node : list) {
        fn(*node);
        forEachPreOrder(node->children, fn);
    }
}

} // namespace

std::shared_ptr<meshDeformExecNode> findExecNode(const execForest& forest, int motorId)
{
    return findInList(forest, motorId);
}

meshDeformExecNode* findExecNodeInSubtree(meshDeformExecNode* node, int motorId)
{
    if (!node) return nullptr;
    if (node->motorId == motorId) return node;
    for (auto& child : node->children)
        if (meshDeformExecNode* found = findExecNodeInSubtree(child.get(), motorId)) return found;
    return nullptr;
}

// Searches list level by level and takes out one node, the first found at the shallowest depth.
// Without promoteChildren its subtree leaves the forest with it; with it the children become roots
// at the end of forest. In a forest where A holds B and B holds C, removing B with promotion
// leaves the roots A and C.
bool removeExecNode(execForest& forest, execForest& list, int motorId, bool promoteChildren)
{
    std::vector<execForest*> level{&list};
    while (!level.empty()) {
        for (execForest* holder : level) {
            auto it = std::find_if(holder->begin(), holder->end(),
                                   [&](const auto& node) { return node->motorId == motorId; });
            if (it == holder->end()) continue;
            // This copy keeps the node alive after the erase, while its children are still needed.
            std::shared_ptr<meshDeformExecNode> node = *it;
            holder->erase(it);
            if (promoteChildren) {
                for (auto& child : node->children) {
                    child->parent = nullptr;
                    forest.push_back(child);
                }
                node->children.clear();
            }
            // Returning at once matters: the promotion may have grown the very list that was being
            // searched.
            return true;
        }
        std::vector<execForest*> next;
        for (execForest* holder : level)
            for (auto& node : *holder)
                next.push_back(&node->children);
        level = std::move(next);
    }
    return false;
}

// Moves a node together with its subtree under the parent, or makes it a root when parentId is -1
// or is not found. A childId that is not in the forest yet starts as a new root. The result is
// false just when the link would close a loop.
bool linkExecNode(execForest& forest, int childId, int parentId)
{
    std::shared_ptr<meshDeformExecNode> child = findExecNode(forest, childId);
    std::shared_ptr<meshDeformExecNode> parent;
    if (child) {
        // -1 names no motor: it asks for a root, even if a node of a deleted motor carries -1.
        if (parentId != -1) parent = findExecNode(forest, parentId);
        // Checked before the node is unlinked, so a refused link leaves the forest untouched. If A
        // holds B and B holds C, linking A under C walks up from C through B to A and is refused.
        for (meshDeformExecNode* up = parent.get(); up; up = up->parent)
            if (up == child.get()) return false; // the child itself, or one of its descendants
        unlinkNode(forest, child);
    } else {
        child = std::make_shared<meshDeformExecNode>();
        child->motorId = childId;
    }
    child->parent = nullptr;
    if (parent) {
        child->parent = parent.get();
        parent->children.push_back(child);
    } else {
        forest.push_back(child);
    }
    return true;
}

// Makes a direct child a root, with its own subtree still attached. The child is matched by
// address, not by motor id, and a deeper descendant is not found.
bool detachExecChild(meshDeformExecNode* parent, execForest& forest, meshDeformExecNode* child)
{
    if (!parent || !child) return false;
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [&](const auto& node) { return node.get() == child; });
    if (it == parent->children.end()) return false;
    // The list may hold the last reference, so the node is kept here across the erase.
    std::shared_ptr<meshDeformExecNode> node = *it;
    parent->children.erase(it);
    node->parent = nullptr;
    forest.push_back(std::move(node));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Binding and mapping

namespace {

// The motor of a node when it can run in the graph: it exists, supports it and has a region.
meshDeformMotor* graphMotor(meshDeformMotorManager& manager, int motorId)
{
    meshDeformMotor* motor = manager.findMotorById(motorId);
    if (!motor || !motor->supportsExecGraph() || !motor->getRegion()) return nullptr;
    return motor;
}

// Finds the border of the triangle set: an edge used by exactly one triangle lies on it. Triangles
// 0 1 2 and 0 2 3 share the edge 0-2, which counts 2 and is left out; 0-1, 1-2, 0-3 and 2-3 count
// 1 and are kept.
void collectBoundaryEdges(meshDeformExecNode& node)
{
    auto key = [](int32_t a, int32_t b) {
        // The smaller index goes into the upper half, so both directions of an edge give one key:
        // (5, 2) and (2, 5) both become 2 in the upper and 5 in the lower 32 bits.
        return (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
    };
    std::unordered_map<uint64_t, int> triangleCount;
    for (const auto& tri : node.triEntities) {
        const auto& i = tri->getIndices();
        const uint64_t edges[3] = {key(i[0], i[1]), key(i[0], i[2]), key(i[1], i[2])};
        // A triangle counts once per edge even when two of its corners coincide.
        for (int e = 0; e < 3; ++e)
            if (std::find(edges, edges + e, edges[e]) == edges + e) ++triangleCount[edges[e]];
    }
    // Goes over the triangles again instead of the map, whose order is unspecified. The edge order
    // matters, since mapThroughParent() settles equal distances by the first edge.
    for (const auto& tri : node.triEntities) {
        const auto& i = tri->getIndices();
        for (auto [a, b] : {std::pair{i[0], i[1]}, std::pair{i[0], i[2]}, std::pair{i[1], i[2]}})
            if (triangleCount[key(a, b)] == 1) node.boundaryEdges.emplace_back(a, b);
    }
}

// The child can be carried: its parent offered triangles or boundary edges at bind time.
bool carriedByParent(const meshDeformExecNode& node)
{
    return node.parent && node.triTree && !(node.triEntities.empty() && node.boundaryEdges.empty());
}

} // namespace

// Gathers what mapThroughParent() needs from the parent's rest mesh: the triangles, a tree to
// search them, the border edges and the index of the first point. prepareForBake() does this once
// per node, so a change to the parent's mesh or to the links afterwards takes effect only with a
// new bind.
void bindExecNode(meshDeformExecNode& node, meshDeformMotorManager& manager)
{
    // Cleared first, because a root and a node with an unusable parent keep exactly this empty
    // state, which later marks them as not carried.
    node.triTree.reset();
    node.triEntities.clear();
    node.boundaryEdges.clear();
    node.parentIndexBase = -1;

    if (node.parent) {
        meshDeformMotor* parentMotor = graphMotor(manager, node.parent->motorId);
        // posedBuffer is left alone here. runExecNode() stops at such a parent and does not reach
        // this node.
        if (!parentMotor) return;
        meshRenderRegion& parentRegion = *parentMotor->getRegion();

        std::vector<glm::vec2> rest(std::size_t(parentRegion.getNumPts()));
        for (std::size_t i = 0; i < rest.size(); ++i)
            rest[i] = parentRegion.getRestPtXY(int(i));
        const auto [mn, mx] = VectorUtil::getMinMaxPts(rest);
        // The rectangle takes a corner and a size. It spans all rest points of the region, so each
        // triangle accepted below lies within it.
        node.triTree = std::make_unique<QuadTreeUtils::QuadTree>(
            3, QuadTreeUtils::Rectangle(mn.x, mn.y, mx.x - mn.x, mx.y - mn.y));

        // Only triangles over the region's own points: finalPts covers exactly those.
        const int32_t first = parentRegion.getStartPtIndex();
        // The last index belongs to the region: with shared points 100 to 149, a triangle 147 148
        // 149 is kept and 148 149 150 is skipped.
        const int32_t last = parentRegion.getEndPtIndex();
        const int count = parentRegion.getNumIndices();
        // An incomplete group at the end is ignored: with 8 indices k takes 0 and 3, and the last
        // two form no triangle.
        for (int k = 0; k + 2 < count; k += 3) {
            const int32_t i0 = int32_t(parentRegion.getIndex(k));
            const int32_t i1 = int32_t(parentRegion.getIndex(k + 1));
            const int32_t i2 = int32_t(parentRegion.getIndex(k + 2));
            if (std::min({i0, i1, i2}) < first || std::max({i0, i1, i2}) > last) continue;
            const glm::vec2 a = parentRegion.getGlobalRestPtXY(i0);
            const glm::vec2 b = parentRegion.getGlobalRestPtXY(i1);
            const glm::vec2 c = parentRegion.getGlobalRestPtXY(i2);
            const glm::vec2 lo = glm::min(a, glm::min(b, c));
            const glm::vec2 hi = glm::max(a, glm::max(b, c));
            auto entity = std::make_shared<QuadTreeUtils::Entity>(
                QuadTreeUtils::Rectangle(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y));
            // Points and indices keep the same corner order, because the barycentric weights
            // computed from the points are later applied to final points looked up by the indices.
            entity->getPoints() = {a, b, c};
            entity->getIndices() = {i0, i1, i2};
            // This list keeps the triangles alive; a search of the tree hands back weak pointers
            // that must be locked before use.
            node.triEntities.push_back(entity);
            node.triTree->insert(entity);
        }
        collectBoundaryEdges(node);
        // The parent's finalPts are in region-local order, so shared indices are taken
        // relative to the region's first point, whether or not a triangle uses it.
        node.parentIndexBase = first;
    }

    if (meshDeformMotor* motor = graphMotor(manager, node.motorId)) {
        node.posedBuffer.assign(std::size_t(motor->getRegion()->getNumPts()) * 3, 0.0f);
    } else {
        node.triTree.reset();
        node.triEntities.clear();
        node.boundaryEdges.clear();
    }
}

// Carries a rest-space point along with the parent's deformation, by the triangle that holds it at
// rest or else by the nearest border edge. It reads the parent's finalPts, so the parent must have
// been computed earlier in the same step. Without a parent, a parent region or usable final
// points, p comes back unchanged.
glm::vec2 mapThroughParent(const meshDeformExecNode& node, glm::vec2 p, meshDeformMotorManager& manager)
{
    if (!node.parent) return p;
    meshDeformMotor* parentMotor = manager.findMotorById(node.parent->motorId);
    if (!parentMotor || !parentMotor->getRegion()) return p;
    const meshRenderRegion& parentRegion = *parentMotor->getRegion();
    const std::vector<glm::vec2>& finalPts = node.parent->finalPts;
    auto finalAt = [&](int32_t shared, glm::vec2& out) {
        // With parentIndexBase 100, shared index 103 reads finalPts[3]. The test turns away an
        // unbound node, whose base is -1, and indices beyond the points the parent has stored.
        const int64_t j = int64_t(shared) - node.parentIndexBase;
        if (node.parentIndexBase < 0 || j < 0 || j >= int64_t(finalPts.size())) return false;
        out = finalPts[std::size_t(j)];
        return true;
    };

    if (node.triTree) {
        // The tree is searched by box, so the point becomes a tiny one. The search only narrows
        // the choice; ptInPolygon() decides.
        QuadTreeUtils::Entity query(QuadTreeUtils::Rectangle(p.x, p.y, 0.0001f, 0.0001f));
        for (const auto& candidate : node.triTree->retrieve(query)) {
            const std::shared_ptr<QuadTreeUtils::Entity> tri = candidate.lock();
            if (!tri) {
                tvk::report() << "Invalid Candidate!";
                continue;
            }
            const auto& pts = tri->getPoints();
            if (!VectorUtil::ptInPolygon(p, pts)) continue;
            float u, v, w;
            MeshCoords::computeBarycentric(pts[0], pts[1], pts[2], p, u, v, w);
            // A sliver triangle has no usable coordinates; another one or an edge will do.
            if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w)) continue;
            const auto& idx = tri->getIndices();
            glm::vec2 f0, f1, f2;
            if (!finalAt(idx[0], f0) || !finalAt(idx[1], f1) || !finalAt(idx[2], f2)) continue;
            // A point halfway between the first two corners has weights 0.5, 0.5 and 0, and so
            // lands halfway between f0 and f1, however the parent moved them.
            return u * f0 + v * f1 + w * f2;
        }
    }

    // Outside every triangle: carried rigidly with the nearest boundary edge.
    float best = 3.4028235e38f;
    const std::pair<int32_t, int32_t>* nearest = nullptr;
    for (const auto& edge : node.boundaryEdges) {
        glm::vec2 closest;
        const float d = VectorUtil::closestPtOnSegment(p, parentRegion.getGlobalRestPtXY(edge.first),
                                                       parentRegion.getGlobalRestPtXY(edge.second), closest);
        // The strict comparison keeps the first of equally near edges and passes over a distance
        // that is not a number.
        if (d < best) {
            best = d;
            nearest = &edge;
        }
    }
    glm::vec2 a2, b2;
    if (!nearest || !finalAt(nearest->first, a2) || !finalAt(nearest->second, b2)) return p;
    const glm::vec2 a = parentRegion.getGlobalRestPtXY(nearest->first);
    const glm::vec2 b = parentRegion.getGlobalRestPtXY(nearest->second);
    const float restLength = glm::length(b - a);
    // An edge of no length has no direction to turn with, so the point only shifts: with a at (2,
    // 0) and a2 at (5, 1), p = (3, 1) goes to (6, 2).
    if (restLength <= 0.0f) return p - a + a2;
    const glm::vec2 dir = (b - a) / restLength;
    const glm::vec2 perp(-dir.y, dir.x);
    // The point is measured along and across the rest edge and set out again from the final one.
    // For a = (0, 0), b = (2, 0) and p = (1, -1) this gives 1 along and -1 across; if the edge
    // ends at a2 = (5, 5), b2 = (5, 7), the result is (6, 6). The distances are not scaled when
    // the edge stretches.
    const float along = glm::dot(p - a, dir);
    const float across = glm::dot(p - a, perp);
    // An edge the parent collapsed to a point keeps its rest direction.
    const float finalLength = glm::length(b2 - a2);
    const glm::vec2 dir2 = finalLength > 0.0f ? (b2 - a2) / finalLength : dir;
    const glm::vec2 perp2(-dir2.y, dir2.x);
    return a2 + along * dir2 + across * perp2;
}

// Stores where the region's points end up in this step, for the children to follow, and leaves the
// region's flags so that skinning it again gives that result: local displacements on for a node
// that is not carried, post displacements on for a carried one. It must run after the node's own
// motor and after its parent's turn.
void computeAndStoreFinalPts(meshDeformExecNode& node, meshDeformMotorManager& manager)
{
    meshDeformMotor* motor = manager.findMotorById(node.motorId);
    if (!motor || !motor->getRegion()) return;
    meshRenderRegion& region = *motor->getRegion();
    const std::size_t n = std::size_t(region.getNumPts());
    node.finalPts.resize(n);
    // One local displacement per point, whatever the motor left.
    region.setUseLocalDisplacements(true);

    if (!carriedByParent(node)) {
        // A root, or a child whose parent has no triangles: the region is skinned as it is.
        region.setUsePostDisplacements(false);
        skinRegion(region, node.posedBuffer, motor->getBonesMap());
        // The buffer holds three floats a point and only x and y go on: point 2 takes floats 6 and
        // 7.
        for (std::size_t i = 0; i < n; ++i)
            node.finalPts[i] = {node.posedBuffer[3 * i], node.posedBuffer[3 * i + 1]};
        return;
    }

    const std::vector<glm::vec2>& local = region.getLocalDisplacements();
    // The motor's displacement is added before the mapping because the parent's triangles are in
    // rest space too. The parent thus carries the point already displaced by the child.
    for (std::size_t i = 0; i < n; ++i)
        node.finalPts[i] = mapThroughParent(node, region.getRestPtXY(int(i)) + local[i], manager);

    // The post displacements carry the plain skinned rest points onto the mapped ones.
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(false);
    skinRegion(region, node.posedBuffer, motor->getBonesMap());
    region.setUsePostDisplacements(true);
    std::vector<glm::vec2>& post = region.getPostDisplacements();
    // A point skinned to (3, 1) and mapped to (4, 3) gets the post displacement (1, 2).
    for (std::size_t i = 0; i < n; ++i)
        post[i] = node.finalPts[i] - glm::vec2(node.posedBuffer[3 * i], node.posedBuffer[3 * i + 1]);
}

// ---------------------------------------------------------------------------------------------
// Manager

meshDeformMotorManager::meshDeformMotorManager() = default;

meshDeformMotorManager::~meshDeformMotorManager()
{
    deleteAllMotors();
}

// The manager takes ownership and later deletes the motor, so it must come from new and be added
// only once.
void meshDeformMotorManager::addMotor(meshDeformMotor* motor)
{
    motor->manager = this;
    motors.push_back(motor);
}

// Only takes the motor off both lists; deleting it is left to the caller. Forest nodes with its id
// stay but no longer run, because the id finds no motor.
void meshDeformMotorManager::removeMotor(meshDeformMotor* motor)
{
    motors.erase(std::remove(motors.begin(), motors.end(), motor), motors.end());
    parallelMotors.erase(std::remove(parallelMotors.begin(), parallelMotors.end(), motor),
                         parallelMotors.end());
}

void meshDeformMotorManager::deleteAllMotors()
{
    for (meshDeformMotor* motor : motors)
        delete motor;
    motors.clear();
    // This list holds the same pointers and would otherwise dangle.
    parallelMotors.clear();
}

// Gives the first match in list order; for null that is the first motor without a region.
meshDeformMotor* meshDeformMotorManager::findMotorForRegion(meshRenderRegion* region) const
{
    for (meshDeformMotor* motor : motors)
        if (motor->getRegion() == region) return motor;
    return nullptr;
}

meshDeformMotor* meshDeformMotorManager::findMotorById(int motorId) const
{
    for (meshDeformMotor* motor : motors)
        if (motor->id == motorId) return motor;
    return nullptr;
}

meshDeformMotor* meshDeformMotorManager::findMotorByName(const std::string& motorName) const
{
    for (meshDeformMotor* motor : motors)
        if (motor->getName() == motorName) return motor;
    return nullptr;
}

meshRenderRegion* meshDeformMotorManager::findExecRegion(int motorId) const
{
    meshDeformMotor* motor = findMotorById(motorId);
    // Null covers an unknown id, a motor that cannot take part in the graph and a motor without a
    // region.
    return motor && motor->supportsExecGraph() ? motor->getRegion() : nullptr;
}

std::string meshDeformMotorManager::makeUniqueMotorName() const
{
    // Takes the lowest free number: with mesh_motor_1 and mesh_motor_3 in use the result is
    // mesh_motor_2.
    for (int n = 1;; ++n) {
        std::string candidate = "mesh_motor_" + std::to_string(n);
        if (!findMotorByName(candidate)) return candidate;
    }
}

// Moves the curves of all motors n updates ahead together, without running a motor or advancing
// time. Zero or a negative n does nothing.
void meshDeformMotorManager::advanceInterpolators(int n)
{
    for (int round = 0; round < n; ++round)
        for (meshDeformMotor* motor : motors)
            motor->updateInterpolators();
}

void meshDeformMotorManager::setDisableDq(meshRenderRegion* region, bool disable)
{
    // Stored under the tag id, not the pointer, so that the setting can be saved. The region
    // itself changes only in applyDisableDq().
    disableDqMap[region->getTagId()] = disable;
}

void meshDeformMotorManager::applyDisableDq(const std::vector<meshRenderRegion*>& regions) const
{
    for (meshRenderRegion* region : regions) {
        auto it = disableDqMap.find(region->getTagId());
        // A region without an entry counts as not disabled. The flag is set either way, so an
        // earlier state does not linger.
        region->setUseDq(it == disableDqMap.end() || !it->second);
    }
}

void meshDeformMotorManager::prepareForBake(float startTime)
{
    parallelMotors.clear();
    for (meshDeformMotor* motor : motors) {
        motor->resetAllToTime(startTime);
        motor->onInstall();
    }
    // Splits the motors so that none runs in both passes; with the graph off, all go to the
    // parallel list. Membership goes by id alone, so a motor with a node in the forest stays off
    // the list even if that node is skipped when the forest runs.
    for (meshDeformMotor* motor : motors) {
        bool inGraph = false;
        if (execActive)
            for (auto& root : execRoots)
                inGraph = inGraph || findExecNodeInSubtree(root.get(), motor->id);
        if (!inGraph) parallelMotors.push_back(motor);
    }
    if (execActive) forEachPreOrder(execRoots, [&](meshDeformExecNode& node) { bindExecNode(node, *this); });
}

void meshDeformMotorManager::setFlatStepping(bool on)
{
    for (meshDeformMotor* motor : motors)
        motor->setFlatStepping(on);
}

// Returns the time after the step: starting from 0 with a timeStep of 1/24, the first call gives
// about 0.0417.
float meshDeformMotorManager::runStep()
{
    runExecNodeMotors();
    runMotorsParallel(parallelMotors, skipPhysics);
    time += timeStep;
    return time;
}

void meshDeformMotorManager::runExecNodeMotors()
{
    if (!execActive) return;
    for (auto& root : execRoots)
        runExecNode(*root);
}

void meshDeformMotorManager::runExecNode(meshDeformExecNode& node)
{
    meshDeformMotor* motor = graphMotor(*this, node.motorId);
    if (!motor) return; // and neither does its subtree
    // runMotor() adds to the local displacements, so those of the previous step must be cleared
    // first. The children come last, because they read the finalPts stored just before.
    motor->getRegion()->clearLocalDisplacements();
    motor->updateInterpolators();
    motor->runMotor();
    computeAndStoreFinalPts(node, *this);
    for (auto& child : node.children)
        runExecNode(*child);
}

void meshDeformMotorManager::runMotorsParallel(const std::vector<meshDeformMotor*>& list,
                                               bool skipPhysicsMotors)
{
    // One job per region. A project should give a region one motor at most; should it give
    // more, they share a job and run one after the other, adding up, instead of racing.
    std::vector<std::vector<meshDeformMotor*>> jobs;
    std::unordered_map<meshRenderRegion*, std::size_t> jobOfRegion;
    for (meshDeformMotor* motor : list) {
        if (!motor->getRegion()) continue;
        // A new region gets the index of the job about to be added, a known one keeps its own.
        // Motors on regions A, B, A give two jobs: the first and third motor together, then the
        // second.
        auto [it, fresh] = jobOfRegion.emplace(motor->getRegion(), jobs.size());
        if (fresh) jobs.emplace_back();
        jobs[it->second].push_back(motor);
    }
    // Small regions are gathered into shared tasks: handing a few thousand points to another
    // thread costs more than deforming them, so a small character stays on this thread.
    constexpr int64_t kMinPointsPerTask = 16384;
    int64_t total = 0;
    // Each region counts once, however many motors share its job.
    for (const auto& job : jobs)
        total += std::max(0, job.front()->getRegion()->getNumPts());
    std::vector<std::vector<std::size_t>> tasks(1);
    int64_t filled = 0;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        tasks.back().push_back(j);
        filled += std::max(0, jobs[j].front()->getRegion()->getNumPts());
        // Splitting starts at 32768 points in total. Jobs of 20000, 5000 and 15000 points make two
        // tasks, the first job alone and the other two together. The last test avoids an empty
        // task at the end.
        if (total >= 2 * kMinPointsPerTask && filled >= kMinPointsPerTask && j + 1 < jobs.size()) {
            tasks.emplace_back();
            filled = 0;
        }
    }
    // tasks starts with one empty entry, hence the explicit 0 when there are no jobs. The tasks
    // use local lists by reference, so this relies on apply() returning only after all of them are
    // done.
    tvk::dispatch::apply(jobs.empty() ? 0 : tasks.size(), [&](std::size_t t) {
        for (std::size_t j : tasks[t]) {
            // Cleared once per region, before its motors, so that their displacements add up. A
            // region whose only motor is skipped as physics ends the step without local
            // displacements.
            jobs[j].front()->getRegion()->clearLocalDisplacements();
            for (meshDeformMotor* motor : jobs[j])
                if (!(skipPhysicsMotors && motor->isPhysicsMotor())) motor->updateAndRun();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// JSON

void meshDeformMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshDeformMotorManager");
    for (meshDeformMotor* motor : motors)
        runPrepareWrite(motor, doc);
}

void meshDeformMotorManager::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value& obj = getValue();

    // Appended, not replaced by key: two motors that share a name (a damaged project) both
    // stay in the file.
    rapidjson::Value motorsObj(rapidjson::kObjectType);
    for (meshDeformMotor* motor : motors) {
        motor->dataWrite(doc);
        // The motor's value is moved out and left null, so its dataWrite() has to come just
        // before. The name is copied with the document's allocator and does not depend on the
        // motor's string.
        motorsObj.AddMember(rapidjson::Value(motor->getName(), alloc), motor->getValue(), alloc);
    }
    // AddMember() does not look for an existing key, so without the removal a repeated write would
    // leave two members of this name.
    obj.RemoveMember("motors");
    obj.AddMember("motors", motorsObj, alloc);

    // The map becomes two lists matched by position: tag 7 set and tag 9 not set are written as
    // tags 7, 9 and flags 1, 0, in the map's own order.
    std::vector<int> tags, flags;
    for (const auto& [tag, flag] : disableDqMap) {
        tags.push_back(tag);
        flags.push_back(flag ? 1 : 0);
    }
    rapidjson::Value dqObj(rapidjson::kObjectType);
    dataExSerialize::writeIntArray(doc, dqObj, "tag_values", tags);
    dataExSerialize::writeIntArray(doc, dqObj, "flag_values", flags);
    obj.RemoveMember("disable_dq_map");
    obj.AddMember("disable_dq_map", dqObj, alloc);

    rapidjson::Value execObj(rapidjson::kObjectType);
    dataExSerialize::writeBool(doc, execObj, "deform_exec_active", execActive);
    rapidjson::Value nodes(rapidjson::kArrayType);
    for (auto& root : execRoots)
        root->writeNode(doc, nodes, *this);
    execObj.AddMember("nodes", nodes, alloc);
    obj.RemoveMember("deform_exec_nodes");
    obj.AddMember("deform_exec_nodes", execObj, alloc);
}

// The motors are read before the nodes, which look them up by name. A missing motors or
// deform_exec_nodes section leaves the present state as it is, while the disable map is emptied
// even when its section is missing.
void meshDeformMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj,
                                          const motorFactory& createMotor)
{
    if (!obj.IsObject()) return;

    auto motorsIt = obj.FindMember("motors");
    if (motorsIt != obj.MemberEnd() && motorsIt->value.IsObject()) {
        // From here on earlier motor pointers are invalid, including any held outside the manager.
        deleteAllMotors();
        for (const auto& member : motorsIt->value.GetObject()) {
            if (!dataExSerialize::isObjectElement(
                    member.value, "meshDeformMotorManager::dataReadBack()",
                    "motor " + std::string(member.name.GetString(), member.name.GetStringLength())))
                continue;
            meshDeformMotor* motor = createMotor(dataExSerialize::readString(member.value, "type"));
            // A type for which the factory gives no motor is passed over; forest nodes that name
            // it then get id -1, unless another motor has that name.
            if (!motor) continue;
            motor->readMotorData(doc, member.value);
            addMotor(motor);
        }
    }

    disableDqMap.clear();
    auto dqIt = obj.FindMember("disable_dq_map");
    if (dqIt != obj.MemberEnd() && dqIt->value.IsObject()) {
        const std::vector<int> tags = dataExSerialize::readIntArray(dqIt->value, "tag_values");
        const std::vector<int> flags = dataExSerialize::readIntArray(dqIt->value, "flag_values");
        // Tags and flags are paired by position, so with unequal lengths none of them is used and
        // the map stays empty.
        if (tags.size() != flags.size()) {
            tvk::report() << "meshDeformMotorManager::dataReadBack() - WARNING! read_tag_array.size() == "
                             "read_flag_array.size()!";
            tvk::report() << "read_tag_array.size(): " << tags.size()
                          << " and read_flag_array.size(): " << flags.size();
        } else {
            for (std::size_t i = 0; i < tags.size(); ++i)
                disableDqMap[tags[i]] = flags[i] != 0;
        }
    }

    auto execIt = obj.FindMember("deform_exec_nodes");
    if (execIt != obj.MemberEnd() && execIt->value.IsObject()) {
        execRoots.clear();
        execActive = dataExSerialize::readBool(execIt->value, "deform_exec_active");
        auto nodesIt = execIt->value.FindMember("nodes");
        if (nodesIt != execIt->value.MemberEnd() && nodesIt->value.IsArray())
            for (const auto& item : nodesIt->value.GetArray()) {
                if (!dataExSerialize::isObjectElement(item, "meshDeformMotorManager::dataReadBack()", "a deform node")) continue;
                auto node = std::make_shared<meshDeformExecNode>();
                node->readNode(doc, item, *this);
                execRoots.push_back(std::move(node));
            }
    }
}
