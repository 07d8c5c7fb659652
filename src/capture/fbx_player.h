#pragma once

// The motion player for FBX files: the file's bytes read into a scene (foundation/fbx_scene.h),
// one joint per skeleton node, and the joints posed at a frame of the selected animation stack
// from each node's global transform. Motion time is counted in frames of 1/24 s of the stack:
// frame f of the player is frame startFrame + f of the stack, held at its last frame (there is
// no lower hold).
//
// Which nodes are joints: the skeleton nodes reached from the scene root through skeleton
// nodes only (a mesh or camera node and everything below it are not joints). The first of
// them under the scene root stands in for the root; further chains under the scene root give
// further parentless joints. A scene this program wrote (named fbx::kNativeSceneName) sets
// isNativeScene. A file that cannot be read leaves the player empty, with the reason.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capture/anim_player.h"
#include "foundation/fbx_scene.h"

namespace FBXUtils {

class FBX_JOINT : public AnimFramework::JOINT {
public:
    glm::vec3 getPosition() const override;
    glm::vec3 getPlacedPosition(const glm::mat4& placement) const override;
    glm::vec2 getPlacedPosition2D(const glm::mat4& placement) const override;
    glm::vec3 getPlacedOrigin(const glm::mat4& placement) const override;
    glm::vec2 getPlacedOrigin2D(const glm::mat4& placement) const override;
};

// The imported scene with its tables of skeleton nodes and the selected stack.
class Skeleton {
public:
    // Reads the bytes; on failure prints the reason and holds no scene.
    explicit Skeleton(const std::vector<uint8_t>& bytes);

    bool hasScene() const { return scene != nullptr; }
    const std::string& getSceneName() const;
    const std::string& getLoadError() const { return loadError; }

    std::vector<std::string> getAnimStackNames() const;
    // False, with no stack selected, when no stack has the name.
    bool setCurrentAnimStack(const std::string& name);
    const std::string& getCurrentAnimStackName() const { return currentAnimStackName; }
    // Whole frames at 24 a second of the named stack (empty: the current one); (0, 0) when no
    // stack has the name, (-1, -1) without a scene.
    std::pair<int, int> getFrameRange(std::string name) const;
    std::pair<int, int> getCurrentFrameRange() const;
    // Empty when the node has no parent in the tables.
    std::string getParentName(const std::string& name) const;
    // The node's global transform at a (fractional) frame and its rotation alone; identity
    // for a name not in the tables.
    std::pair<glm::mat4, glm::mat4> evaluateJointTransforms(const std::string& name, float frame) const;
    // Every scene node's global transform at a frame, by node index, in time linear in the
    // node count however deep the chains (empty without a scene).
    void evaluateNodeTransforms(float frame, std::vector<glm::dmat4>& out) const;
    // The scene node a table name stands for; -1 for the scene root and names not in the tables.
    int nodeIndex(const std::string& name) const;

    // The joint names in table order.
    const std::vector<std::string>& getNodeNames() const { return nodeNames; }
    const std::string& getRootName() const { return rootName; }

private:
    void buildNodeTables(int node, const std::string& name);
    void addNode(const std::string& name, int node);
    void removeNode(const std::string& name);

    std::unique_ptr<fbx::Scene> scene;
    std::unique_ptr<fbx::Evaluator> evaluator;
    bool initialized = false;
    // Name to node index (-1: the scene root); nodeNames keeps the table's order.
    std::unordered_map<std::string, int> nodesByName;
    std::vector<std::string> nodeNames;
    std::unordered_map<std::string, std::string> parentNameByChild;
    std::string rootName;
    std::string currentAnimStackName;
    std::string loadError;
};

class FbxPlayer : public AnimFramework::Player {
public:
    FbxPlayer() = default;
    ~FbxPlayer() override;

    // False, with getLoadError set, when the bytes are no readable FBX scene; the player then
    // has no joints and a frame range of (-1, -1). A player is loaded once.
    bool loadFromBuffer(const std::vector<uint8_t>& bytes);
    // Reads the whole file and loads it.
    bool loadFromFile(const std::string& path);
    const std::string& getLoadError() const { return loadError; }

    // Selects the stack and takes its frame range; the joints stay.
    void setAnimStack(const std::string& name);
    Skeleton* getSkeleton() const { return skeleton.get(); }

    void evaluateAtFrame(float frame) override;
    int getFrameCount() const override;
    void computeBounds(std::array<float, 6>& bounds) override;
    void captureRestBounds(float frame) override;

    int startFrame = 0;
    int endFrame = 0;

private:
    void deleteJoints();

    std::unique_ptr<Skeleton> skeleton;
    // By joint id, the joint's scene node (-1: none); and the posed nodes.
    std::vector<int> jointNodes;
    std::vector<glm::dmat4> nodeTransforms;
    std::string loadError;
};

} // namespace FBXUtils
