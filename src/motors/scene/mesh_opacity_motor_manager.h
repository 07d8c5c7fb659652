#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "motors/framework/stepped_motor_manager.h"

class meshOpacityMotor;
class meshRenderRegion;

// The opacity motors of one animation clip, one per region: owned, stepped once per baked
// frame right after the UV swap motors, and saved as one section of the project.
class meshOpacityMotorManager : public steppedMotorManager {
public:
    meshOpacityMotorManager();
    ~meshOpacityMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Every motor updates its curves and applies them; then time += step.
    void runStep() override;
    // Every saved entry becomes an opacity motor, whatever its "type".
    void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    std::vector<meshOpacityMotor*>& getMotors() { return motors; }

    meshOpacityMotor* findMotorByName(const std::string& motorName) const;
    meshOpacityMotor* getMotorForRegion(const meshRenderRegion* region) const;
    // A new motor for a region no motor drives yet; null for a null region or when there
    // is one already.
    meshOpacityMotor* addMotorForRegion(meshRenderRegion* region);
    void addMotor(meshOpacityMotor* motor);
    // Takes the motor out of the list without deleting it.
    void removeMotor(meshOpacityMotor* motor);
    void deleteAllMotors();
    // "mesh_opacity_1", else the first of "mesh_opacity_2", "mesh_opacity_3", ... that no
    // motor has.
    std::string makeUniqueName() const;

    void resetAllToTime(float t) override;
    void runOneMotor(meshOpacityMotor* motor);

private:
    std::vector<meshOpacityMotor*> motors;
};
