#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"

namespace QuadTreeUtils {
class QuadTree;
class Entity;
} // namespace QuadTreeUtils

class forceFieldSource;
class meshDeformMotor;
class meshDeformMotorManager;
class meshRenderRegion;

// A node of the deform execution graph: the region of a child node is carried by the deformed
// shape of its parent node's region. Nodes name their motor by its curve-set id only.
class meshDeformExecNode {
public:
    meshDeformExecNode();
    virtual ~meshDeformExecNode();
    meshDeformExecNode(const meshDeformExecNode&) = delete;
    meshDeformExecNode& operator=(const meshDeformExecNode&) = delete;

    // Appends this node's object (with its subtree) to the array.
    virtual void writeNode(rapidjson::Document& doc, rapidjson::Value& array,
                           meshDeformMotorManager& manager);
    virtual void readNode(const rapidjson::Value& doc, const rapidjson::Value& obj,
                          meshDeformMotorManager& manager);

    meshDeformExecNode* parent = nullptr;
    std::vector<std::shared_ptr<meshDeformExecNode>> children;
    int32_t motorId = -1;
    // Skinned and deformed positions of the node's region points, region-local order.
    std::vector<glm::vec2> finalPts;
    // Skinning output, 3 floats per region point.
    std::vector<float> posedBuffer;
    // The parent region's rest triangles, indexed for the point lookup of a child.
    std::unique_ptr<QuadTreeUtils::QuadTree> triTree;
    std::vector<std::shared_ptr<QuadTreeUtils::Entity>> triEntities;
    // Edges of the parent's mesh that belong to one triangle only, as shared point indices.
    std::vector<std::pair<int32_t, int32_t>> boundaryEdges;
    // Subtracted from a shared point index of the parent region to index its finalPts; -1
    // while unbound.
    int32_t parentIndexBase = -1;
    glm::vec2 displayPt{0.0f, 0.0f};
};

using execForest = std::vector<std::shared_ptr<meshDeformExecNode>>;

// The deform motors of one animation clip: owned, named, stepped once per frame and saved as
// one section of the project. Graph motors step serially, parents first; all others step in
// parallel on the global queue.
class meshDeformMotorManager : public dataExSerialize::dataNode {
public:
    // Makes an empty motor of a saved type name, or null for a name it does not know.
    using motorFactory = std::function<meshDeformMotor*(const std::string& type)>;

    meshDeformMotorManager();
    ~meshDeformMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Returns the new time.
    virtual float runStep();
    // The motors are made through createMotor (the deform motor kinds sit above this manager:
    // meshBoneUtil::createDeformMotor makes them).
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj,
                              const motorFactory& createMotor);

    void addMotor(meshDeformMotor* motor);
    // Takes every occurrence out of the list without deleting the motor.
    void removeMotor(meshDeformMotor* motor);
    void deleteAllMotors();
    std::vector<meshDeformMotor*>& getMotors() { return motors; }
    meshDeformMotor* findMotorForRegion(meshRenderRegion* region) const;
    meshDeformMotor* findMotorById(int motorId) const;
    meshDeformMotor* findMotorByName(const std::string& motorName) const;
    // The region of the motor when it can take part in the graph, else null.
    meshRenderRegion* findExecRegion(int motorId) const;
    std::string makeUniqueMotorName() const;

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    void setTime(float t) { time = t; }
    float getTime() const { return time; }
    void setTimeStep(float s) { timeStep = s; }
    float getTimeStep() const { return timeStep; }
    void setGravity(glm::vec2 g) { gravity = g; }
    glm::vec2 getGravity() const { return gravity; }
    void setSkipPhysics(bool skip) { skipPhysics = skip; }
    bool getSkipPhysics() const { return skipPhysics; }
    // The clip's force-field manager, seen through what the motors ask of it.
    void setForceFieldManager(forceFieldSource* fields) { forceFieldManager = fields; }
    forceFieldSource* getForceFieldManager() const { return forceFieldManager; }

    // n rounds of curve updates on every motor, without running the motors.
    void advanceInterpolators(int n);
    void setDisableDq(meshRenderRegion* region, bool disable);
    void applyDisableDq(const std::vector<meshRenderRegion*>& regions) const;
    const std::map<int32_t, bool>& getDisableDqMap() const { return disableDqMap; }

    execForest& getExecRoots() { return execRoots; }
    bool getExecActive() const { return execActive; }
    void setExecActive(bool active) { execActive = active; }

    // Called once before a bake: curves reset to the start, motors prepared, the parallel
    // list built and the graph bound.
    void prepareForBake(float startTime);
    // Flat curve stepping (interpolatorManager::setFlatStepping) for every motor.
    void setFlatStepping(bool on);
    void runExecNodeMotors();
    void runMotorsParallel(const std::vector<meshDeformMotor*>& list, bool skipPhysicsMotors);
    const std::vector<meshDeformMotor*>& getParallelMotors() const { return parallelMotors; }

private:
    void runExecNode(meshDeformExecNode& node);

    std::string name = "default";
    std::vector<meshDeformMotor*> motors;
    std::vector<meshDeformMotor*> parallelMotors;
    execForest execRoots;
    bool execActive = true;
    std::map<int32_t, bool> disableDqMap;
    float time = 0.0f;
    float timeStep = 1.0f / 24.0f;
    glm::vec2 gravity{0.0f, -980.0f};
    bool skipPhysics = false;
    forceFieldSource* forceFieldManager = nullptr;
};

// Operations on an execution forest (a list of root nodes), as the region node tool edits it.
std::shared_ptr<meshDeformExecNode> findExecNode(const execForest& forest, int motorId);
meshDeformExecNode* findExecNodeInSubtree(meshDeformExecNode* node, int motorId);
// Searches list level by level and removes the first node of that motor from the list holding
// it; promoteChildren turns its children into roots of forest.
bool removeExecNode(execForest& forest, execForest& list, int motorId, bool promoteChildren);
// Puts the child's node (a new root when it has none) under the parent's node, or makes it a
// root for parentId -1; refuses to make a node its own descendant.
bool linkExecNode(execForest& forest, int childId, int parentId);
bool detachExecChild(meshDeformExecNode* parent, execForest& forest, meshDeformExecNode* child);
void bindExecNode(meshDeformExecNode& node, meshDeformMotorManager& manager);
void computeAndStoreFinalPts(meshDeformExecNode& node, meshDeformMotorManager& manager);
// Where a rest-space point of a child region lands on the parent's deformed shape.
glm::vec2 mapThroughParent(const meshDeformExecNode& node, glm::vec2 p, meshDeformMotorManager& manager);
