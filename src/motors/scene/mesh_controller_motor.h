#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

class meshBonesMotorManager;
class meshControllerMotorManager;
class meshDeformMotorManager;

// Pose-space blending: a control point, moved by the curves "posX" and "posY", sits in a
// shape (a polygon of radius 10, optionally with a rest point at its centre, or a line from
// -10 to 10). Poses captured from bone and deform motors sit on the shape's points; while the
// controller is active, every curve of those motors reads the poses blended by the control
// point's weights instead of its own value.
class meshControllerMotor : public interpolatorManager,
                            public dataExchangeNode,
                            public dataExSerialize::dataNode {
public:
    // One captured pose: per motor curve-set id, per curve name, the value it had.
    class nodePose {
    public:
        using valueMap = std::map<int, std::map<std::string, float>>;

        nodePose();
        virtual ~nodePose();
        nodePose(const nodePose&) = default;
        nodePose& operator=(const nodePose&) = default;

        // Motors are saved by name: ids do not survive a save.
        virtual void writeData(rapidjson::Document& doc, rapidjson::Value& obj, meshBonesMotorManager* bones,
                               meshDeformMotorManager* deforms) const;
        virtual void readData(const rapidjson::Value& obj, meshBonesMotorManager* bones,
                              meshDeformMotorManager* deforms);

        valueMap boneValues;
        valueMap meshValues;
        bool is_rest_pt = false;
        std::string name;
    };

    enum { shapePolygon = 0, shapeLine = 1 };

    meshControllerMotor();
    ~meshControllerMotor() override;

    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    // "posX" and "posY" as key curves with one key of 0 at t, replacing any.
    virtual void makeDefaultInterpolators(float t);
    // Nothing for this controller: its effect is the override.
    virtual void apply(meshControllerMotorManager& manager);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setShapeType(int type);
    static constexpr int kMaxShapePoints = 12;
    // A file may hold more than the editor sets up, but not enough to size gigabytes.
    static constexpr int kMaxStoredShapePoints = 1000;
    // Raised to 2 (line) or 3 (polygon), lowered to kMaxShapePoints.
    void setShapePointCount(int n);
    void setHasRestPoint(bool flag);
    bool getHasRestPoint() const { return hasRestPoint; }
    int getShapeType() const { return shapeType; }
    glm::vec2 getShapePoint(int i) const { return shapePoints[std::size_t(i)]; }
    int getShapePointCount() const { return int(shapePoints.size()); }
    // The shape points less the rest point.
    int getVertexCount() const;
    void rebuildShape();

    void addBoneMotorId(int id) { boneMotorIds.insert(id); }
    void removeBoneMotorId(int id) { boneMotorIds.erase(id); }
    const std::set<int>& getBoneMotorIds() const { return boneMotorIds; }
    bool hasBoneMotorId(int id) const { return boneMotorIds.count(id) > 0; }
    void addDeformMotorId(int id) { deformMotorIds.insert(id); }
    void removeDeformMotorId(int id) { deformMotorIds.erase(id); }
    const std::set<int>& getDeformMotorIds() const { return deformMotorIds; }
    bool hasDeformMotorId(int id) const { return deformMotorIds.count(id) > 0; }

    // Captures the listed motors' key curves at step on the shape point vertex; false when a
    // pose already sits there or the manager lacks a motor manager.
    bool addNodeSamplePose(int vertex, const std::string& poseName, float step);
    nodePose* findNodePose(int vertex);
    nodePose* findPoseByName(const std::string& poseName);
    std::vector<std::string> getPoseNames() const;
    std::string makeUniquePoseName() const;
    int getPoseVertex(const nodePose* pose) const;
    const std::vector<std::pair<int, nodePose>>& getPoses() const { return poses; }
    void shiftPoseVertex(const nodePose* pose, int delta);
    bool renamePose(nodePose* pose, const std::string& newName);
    bool removePose(const std::string& poseName);
    // The first pose that does not fit the motor sets or the shape, described in message.
    bool validatePoses(std::string& message) const;

    // Sets the flag and installs or clears the overrides at once.
    void setActive(bool flag);
    // The flag alone; the overrides follow at the next bake.
    void setActiveFlag(bool flag) { activeFlag = flag; }
    bool isActive() const { return activeFlag; }
    void registerOverrideFunc();

    void computeWeights();
    glm::vec2 clampPointToShape(float x, float y);
    // kind 0: a bone motor, 1: a deform motor.
    float blendValue(int kind, int motorId, const std::string& curveName) const;
    const std::vector<float>& getWeights() const { return weights; }

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    void setManager(meshControllerMotorManager* newManager) { manager = newManager; }
    meshControllerMotorManager* getManager() const { return manager; }

private:
    bool hasMotorManagers(const char* caller) const;
    void dropVerticesOutsideShape();
    std::vector<glm::vec2> ringPoints() const;

    meshControllerMotorManager* manager = nullptr;
    std::string name;
    std::vector<std::pair<int, nodePose>> poses;
    std::set<int> boneMotorIds;
    std::set<int> deformMotorIds;
    int shapeType = shapePolygon;
    int shapePointCount = 2;
    bool hasRestPoint = false;
    std::vector<glm::vec2> ring;
    std::vector<glm::vec2> ringCopy;
    std::vector<float> ringWeights;
    std::vector<glm::vec2> shapePoints;
    float posX = 0.0f;
    float posY = 0.0f;
    std::vector<float> weights;
    bool activeFlag = false;
    // The installed overrides hold this weakly, so a deleted controller is never called.
    std::shared_ptr<meshControllerMotor*> self;
};
