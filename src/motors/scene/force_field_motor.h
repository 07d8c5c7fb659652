#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

namespace fluidSolver {
class Solver;
}
class forceFieldMotorManager;

// A circular region of the scene in which a vector field pushes the physics motors' points.
// The base holds the field's origin ("posX", "posY") and radius ("radius"), its numbering and
// its saved form; the field kinds derive from it and fill the grid.
class forceFieldMotor : public interpolatorManager,
                        public dataExchangeNode,
                        public dataExSerialize::dataNode {
public:
    forceFieldMotor();
    ~forceFieldMotor() override;

    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    // The field's force at a point; none in the base.
    virtual glm::vec2 getForceAt(const glm::vec2& point) const;
    // A new, zeroed grid of 100 x 100 cells.
    virtual void buildField();
    // Refills the grid from the current curve values and the manager's time.
    virtual void updateField();
    // Steps the curves from start through end (the canvas shows one frame this way), leaves the
    // manager's time at end and updates the field.
    virtual void runToTime(float start, float end);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    int getUniqueId() const { return unique_id; }
    void setUniqueId(int id) { unique_id = id; }
    forceFieldMotorManager* getManager() const { return manager; }
    void setManager(forceFieldMotorManager* newManager) { manager = newManager; }
    const std::shared_ptr<fluidSolver::Solver>& getFieldGrid() const { return fieldGrid; }
    glm::vec2 getOrigin() const { return origin; }
    float getRadius() const { return radius; }

protected:
    std::string name;
    // The id other motors list in "force_field_ids"; saved.
    int unique_id = -1;
    forceFieldMotorManager* manager = nullptr;
    std::shared_ptr<fluidSolver::Solver> fieldGrid;
    glm::vec2 origin{0.0f, 0.0f};
    float radius = 0.0f;
};
