#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "motors/framework/stepped_motor_manager.h"

class meshBonesMotorManager;
class meshControllerMotor;
class meshDeformMotorManager;

// The pose controllers of one animation clip, linked to that clip's bone and deform motor
// managers. The bake resets it first (which installs or clears the controllers' overrides)
// and steps it before every other manager, so the blend weights are ready when the overridden
// motors update.
class meshControllerMotorManager : public steppedMotorManager {
public:
    meshControllerMotorManager();
    ~meshControllerMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Every controller updates its curves and computes its weights; then time += step.
    void runStep() override;
    // The motor managers must be set first: the file names motors, which become ids here.
    void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    // Neither is owned.
    void setMotorManagers(meshBonesMotorManager* bones, meshDeformMotorManager* deforms);
    meshBonesMotorManager* getBonesMotorManager() const { return bonesMotorManager; }
    meshDeformMotorManager* getDeformMotorManager() const { return deformMotorManager; }

    std::vector<meshControllerMotor*>& getMotors() { return motors; }

    void addMotor(meshControllerMotor* motor);
    // Takes the motor out of the list without deleting it; overrides it installed stay until
    // the next reset.
    void removeMotor(meshControllerMotor* motor);
    bool removeMotorByName(const std::string& motorName);
    void deleteAllMotors();
    meshControllerMotor* findMotorByName(const std::string& motorName) const;
    // "mesh_controller_" and the smallest number from 0 that no motor's name takes.
    std::string makeUniqueName() const;
    // The first controller listing the motor's curve-set id, active or not.
    meshControllerMotor* findMotorOverridingBoneMotor(int motorId) const;
    meshControllerMotor* findMotorOverridingDeformMotor(int motorId) const;

    // Clears the override of every bone and deform motor, then lets each controller in turn
    // reset its curves to t and install (or clear) its overrides; the last one listing a
    // motor wins.
    void resetAllToTime(float t) override;
    void runOneMotor(meshControllerMotor* motor);

private:
    std::vector<meshControllerMotor*> motors;
    meshBonesMotorManager* bonesMotorManager = nullptr;
    meshDeformMotorManager* deformMotorManager = nullptr;
};
