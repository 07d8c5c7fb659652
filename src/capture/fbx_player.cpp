/*
 * Turns FBX bytes into named joints and poses them from the selected animation stack. Skeleton
 * owns the parsed scene, its evaluator and name tables; FbxPlayer builds its joints from those
 * tables and links them by parent name. Loading fixes the joint-to-node mapping, and each pose
 * then runs from player frame to stack frame to ticks, through the evaluator into one matrix per
 * scene node, and from there into the joints. Bounds are measured from whatever pose the joints
 * hold, so a pose has to come first.
 */
#include "capture/fbx_player.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/report.h"

namespace FBXUtils {

namespace {

// The scene root's entry in the node tables; its index is -1.
const std::string kFbxSceneRootName = "RootNode";
constexpr int64_t kFbxTicksPerFrame24 = fbx::kTicksPerSecond / 24;

// Rounds down, also below zero, where integer division alone would round towards it. One tick
// before zero divides to 0 with a remainder, so it becomes frame -1; exactly minus one frame has
// no remainder and stays -1.
int wholeFrames24(int64_t ticks)
{
    int64_t frames = ticks / kFbxTicksPerFrame24;
    if (ticks % kFbxTicksPerFrame24 != 0 && ticks < 0) --frames;
    return int(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX));
}

// The rotation of a transform without its scale.
glm::mat4 rotationOf(const glm::mat4& m)
{
    // Each column is divided by its own length, which removes uneven scale too. A zero column
    // stays zero instead of dividing by zero, and the trip through a normalized quaternion gives a
    // pure rotation even then: three zero columns end as the identity.
    glm::mat3 r(m);
    for (int c = 0; c < 3; ++c) {
        const float length = glm::length(r[c]);
        r[c] = length > 0.0f ? r[c] / length : glm::vec3(0.0f);
    }
    return glm::mat4(glm::mat3_cast(glm::normalize(glm::quat_cast(r))));
}

} // namespace

// ---- Joints ----

glm::vec3 FBX_JOINT::getPosition() const
{
    return glm::vec3(worldTransform[3]);
}

glm::vec3 FBX_JOINT::getPlacedPosition(const glm::mat4& placement) const
{
    // The fourth column of the product is the joint's origin carried through the placement.
    return glm::vec3((placement * worldTransform)[3]);
}

glm::vec2 FBX_JOINT::getPlacedPosition2D(const glm::mat4& placement) const
{
    return glm::vec2(getPlacedPosition(placement));
}

glm::vec3 FBX_JOINT::getPlacedOrigin(const glm::mat4& placement) const
{
    return getPlacedPosition(placement);
}

glm::vec2 FBX_JOINT::getPlacedOrigin2D(const glm::mat4& placement) const
{
    return glm::vec2(getPlacedOrigin(placement));
}

// ---- The imported scene ----

Skeleton::Skeleton(const std::vector<uint8_t>& bytes)
{
    // Read into a local first, so that scene stays null after a failure; hasScene and the null
    // checks in the other methods depend on that.
    auto read = std::make_unique<fbx::Scene>();
    initialized = fbx::readScene(bytes, *read, loadError);
    if (!initialized) {
        tvk::report() << "Error! Skeleton::Skeleton() - Cannot load FBX Stream!";
        tvk::report() << "Skeleton::Skeleton(): " << loadError;
        return;
    }
    scene = std::move(read);
    evaluator = std::make_unique<fbx::Evaluator>(*scene);
    rootName = kFbxSceneRootName;
    buildNodeTables(-1, rootName);
    // The scene root is no skeleton node: the first skeleton node under it stands in.
    for (const std::string& name : nodeNames) {
        // When no skeleton node was found, nothing matches here and the scene root stays as the
        // only name, with index -1.
        const int node = nodesByName.at(name);
        if (node >= 0 && scene->nodes[size_t(node)].parent < 0) {
            // A copy, because removeNode shifts the strings in nodeNames and the reference would
            // no longer hold this name. The loop must also end here, as its iterators are invalid
            // after the erase.
            const std::string found = name;
            removeNode(rootName);
            rootName = found;
            break;
        }
    }
    const std::vector<std::string> stacks = getAnimStackNames();
    if (!stacks.empty()) setCurrentAnimStack(stacks.front());
}

const std::string& Skeleton::getSceneName() const
{
    static const std::string none;
    return scene ? scene->name : none;
}

// A repeated name keeps its first position in nodeNames and is listed once. That order later
// decides the joint ids.
void Skeleton::addNode(const std::string& name, int node)
{
    // A later node of the same name takes the earlier one's place.
    if (nodesByName.insert_or_assign(name, node).second) nodeNames.push_back(name);
}

// Entries in parentNameByChild stay. Children of a removed scene root still name it as parent, and
// the player, finding no such joint, leaves them parentless.
void Skeleton::removeNode(const std::string& name)
{
    nodesByName.erase(name);
    nodeNames.erase(std::remove(nodeNames.begin(), nodeNames.end(), name), nodeNames.end());
}

// Depth first, parents before children, without recursion: a chain may be as deep as the
// file is long.
void Skeleton::buildNodeTables(int node, const std::string& name)
{
    std::vector<std::pair<int, std::string>> pending{{node, name}};
    while (!pending.empty()) {
        const auto [at, atName] = pending.back();
        pending.pop_back();
        addNode(atName, at);
        std::vector<int> children;
        if (at >= 0) {
            children = scene->nodes[size_t(at)].children;
        } else {
            for (size_t n = 0; n < scene->nodes.size(); ++n)
                if (scene->nodes[n].parent < 0) children.push_back(int(n));
        }
        // Reversed onto the stack, so the children come off it in their order.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            const fbx::Node& c = scene->nodes[size_t(*child)];
            // Skipping the child here also drops its whole subtree, since only pushed nodes have
            // their children visited.
            if (c.kind != fbx::NodeKind::Skeleton) continue;
            parentNameByChild[c.name] = atName;
            pending.emplace_back(*child, c.name);
        }
    }
}

std::vector<std::string> Skeleton::getAnimStackNames() const
{
    std::vector<std::string> names;
    if (scene)
        for (const fbx::AnimStack& stack : scene->stacks)
            names.push_back(stack.name);
    return names;
}

bool Skeleton::setCurrentAnimStack(const std::string& name)
{
    if (!scene) return false;
    // Cleared before the search, so a failed selection leaves no current name, in step with the
    // evaluator's stack of -1.
    currentAnimStackName.clear();
    for (size_t i = 0; i < scene->stacks.size(); ++i)
        if (scene->stacks[i].name == name) {
            evaluator->setStack(int(i));
            currentAnimStackName = name;
            return true;
        }
    evaluator->setStack(-1);
    return false;
}

// Both ends are rounded down: a stack running from -0.5 to 2.5 frames gives (-1, 2).
std::pair<int, int> Skeleton::getFrameRange(std::string name) const
{
    if (!scene) return {-1, -1};
    if (name.empty()) name = currentAnimStackName;
    for (const fbx::AnimStack& stack : scene->stacks)
        if (stack.name == name) return {wholeFrames24(stack.localStart), wholeFrames24(stack.localStop)};
    return {0, 0};
}

std::pair<int, int> Skeleton::getCurrentFrameRange() const
{
    return getFrameRange(currentAnimStackName);
}

std::string Skeleton::getParentName(const std::string& name) const
{
    const auto it = parentNameByChild.find(name);
    return it == parentNameByChild.end() ? std::string() : it->second;
}

std::pair<glm::mat4, glm::mat4> Skeleton::evaluateJointTransforms(const std::string& name, float frame) const
{
    const auto it = nodesByName.find(name);
    if (!scene || it == nodesByName.end() || it->second < 0) return {glm::mat4(1.0f), glm::mat4(1.0f)};
    // The frame counts from the stack's time zero, not from the player's start frame: frame 12 is
    // half a second.
    const int64_t time = fbx::secondsToTicks(double(frame) / 24.0);
    const glm::mat4 global(evaluator->globalTransform(it->second, time));
    return {global, rotationOf(global)};
}

void Skeleton::evaluateNodeTransforms(float frame, std::vector<glm::dmat4>& out) const
{
    if (!scene) {
        out.clear();
        return;
    }
    evaluator->globalTransforms(fbx::secondsToTicks(double(frame) / 24.0), out);
}

int Skeleton::nodeIndex(const std::string& name) const
{
    const auto it = nodesByName.find(name);
    return it == nodesByName.end() ? -1 : it->second;
}

// ---- The player ----

FbxPlayer::~FbxPlayer()
{
    deleteJoints();
}

// Frees from the flat list without following parent or children links, so a joint has to be in
// joints to be freed here.
void FbxPlayer::deleteJoints()
{
    for (AnimFramework::JOINT* joint : joints)
        delete joint;
    joints.clear();
}

bool FbxPlayer::loadFromFile(const std::string& path)
{
    std::string unread;
    std::vector<uint8_t> bytes = readFileToVector(path, fileLimits::kMotionFile, &unread);
    // A failed read returns before loadFromBuffer, leaving the skeleton, joints and frame range as
    // they were.
    if (!unread.empty()) {
        loadError = unread + ".";
        return false;
    }
    return loadFromBuffer(bytes);
}

bool FbxPlayer::loadFromBuffer(const std::vector<uint8_t>& bytes)
{
    deleteJoints();
    // Ids restart at 0 because they serve as indices into jointNodes.
    nextJointId = 0;
    skeleton = std::make_unique<Skeleton>(bytes);
    loadError = skeleton->getLoadError();
    // Taken before the scene check, so that a failed load also sets the range, to (-1, -1).
    std::tie(startFrame, endFrame) = skeleton->getFrameRange("");
    isNativeScene = skeleton->hasScene() && skeleton->getSceneName() == fbx::kNativeSceneName ? 1 : 0;
    if (!skeleton->hasScene()) return false;
    for (const std::string& name : skeleton->getNodeNames()) {
        auto* joint = new FBX_JOINT();
        joint->name = name;
        joint->id = nextJointId++;
        joints.push_back(joint);
    }
    std::unordered_map<std::string, AnimFramework::JOINT*> byName;
    for (AnimFramework::JOINT* joint : joints)
        byName.emplace(joint->name, joint);
    for (AnimFramework::JOINT* joint : joints) {
        const std::string parentName = skeleton->getParentName(joint->name);
        const auto parent = parentName.empty() ? byName.end() : byName.find(parentName);
        // A node whose child shares its name shares one table entry with it, so the joint can be
        // listed as its own parent; linking it would make a loop.
        if (parent == byName.end() || parent->second == joint) continue;
        joint->parent = parent->second;
        auto& siblings = parent->second->children;
        if (std::find(siblings.begin(), siblings.end(), joint) == siblings.end()) siblings.push_back(joint);
    }
    // Filled while joints is still in creation order, so entry i belongs to the joint with id i.
    // Posing looks nodes up by id and does not depend on the order of the list.
    jointNodes.clear();
    for (const AnimFramework::JOINT* joint : joints)
        jointNodes.push_back(skeleton->nodeIndex(joint->name));
    sortJointList();
    // Needs the links, jointNodes and frame range set above; player frame 0 is the stack's start
    // frame.
    captureRestBounds(0.0f);
    return true;
}

void FbxPlayer::setAnimStack(const std::string& name)
{
    if (!skeleton) return;
    skeleton->setCurrentAnimStack(name);
    // An unmatched name leaves no current stack, and the range normally becomes (0, 0). The joints
    // keep their old pose until the next evaluateAtFrame, and restBounds is not measured again.
    std::tie(startFrame, endFrame) = skeleton->getCurrentFrameRange();
}

void FbxPlayer::evaluateAtFrame(float frame)
{
    if (!skeleton) return;
    // With a range of 10 to 50, frame 5 gives 15, frame 60 is held at 50 and frame -3 gives 7. NaN
    // and infinities count as frame 0.
    float t = float(startFrame) + (std::isfinite(frame) ? frame : 0.0f);
    if (t > float(endFrame)) t = float(endFrame);
    // Stored as a frame of the stack, with startFrame already added.
    currentFrame = t;
    // Every node once, parents first: posing joint by joint would redo each one's whole chain.
    skeleton->evaluateNodeTransforms(t, nodeTransforms);
    for (AnimFramework::JOINT* joint : joints) {
        // An id outside jointNodes or a node of -1 poses the joint at the identity.
        const int node = joint->id >= 0 && size_t(joint->id) < jointNodes.size() ? jointNodes[size_t(joint->id)] : -1;
        const glm::mat4 global = node >= 0 && size_t(node) < nodeTransforms.size()
                                     ? glm::mat4(nodeTransforms[size_t(node)])
                                     : glm::mat4(1.0f);
        joint->worldTransform = global;
        joint->worldRotation = node >= 0 ? rotationOf(global) : glm::mat4(1.0f);
    }
}

int FbxPlayer::getFrameCount() const
{
    if (!skeleton) return 0;
    // The ends are whole frames anywhere in the int range: their difference needs more.
    const int64_t count = int64_t(endFrame) - int64_t(startFrame);
    // The distance between the ends, not the number of poses: 10 to 50 gives 40, and player frame
    // 40 lands on the last stack frame. After a failed load it is 0.
    return int(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
}

void FbxPlayer::computeBounds(std::array<float, 6>& bounds)
{
    // Without joints the caller's array is left untouched.
    if (joints.empty()) return;
    // Starting from a real joint rather than the origin keeps the box from stretching to (0, 0,
    // 0); a single joint gives a box of zero size.
    glm::vec3 low = joints.front()->getPosition(), high = low;
    for (const AnimFramework::JOINT* joint : joints) {
        low = glm::min(low, joint->getPosition());
        high = glm::max(high, joint->getPosition());
    }
    bounds = {low.x, low.y, low.z, high.x, high.y, high.z};
}

void FbxPlayer::captureRestBounds(float frame)
{
    // The joints stay posed at this frame afterwards, and currentFrame changes with them.
    evaluateAtFrame(frame);
    computeBounds(restBounds);
}

} // namespace FBXUtils
