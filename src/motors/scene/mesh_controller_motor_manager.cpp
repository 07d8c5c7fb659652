/*
 * Holds a clip's pose controllers and drives them in two phases. resetAllToTime puts the bone and
 * deform motors back on their own curves and lets the controllers claim them again; runStep then
 * moves each control point and recomputes the weights those overrides blend with. Link the motor
 * managers before a reset or a load, since both reach motors through them. List order carries
 * meaning: lookups search in that order and overrides are installed in it.
 */
#include "motors/scene/mesh_controller_motor_manager.h"

#include "foundation/string_util.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/motor_section.h"
#include "motors/scene/mesh_controller_motor.h"

meshControllerMotorManager::meshControllerMotorManager() = default;

meshControllerMotorManager::~meshControllerMotorManager()
{
    deleteAllMotors();
}

void meshControllerMotorManager::setMotorManagers(meshBonesMotorManager* bones,
                                                  meshDeformMotorManager* deforms)
{
    bonesMotorManager = bones;
    deformMotorManager = deforms;
}

// The list takes over the motor, which goes with it in deleteAllMotors unless removeMotor takes it
// out first. The pointer must not be null or already listed.
void meshControllerMotorManager::addMotor(meshControllerMotor* motor)
{
    motor->setManager(this);
    motors.push_back(motor);
}

void meshControllerMotorManager::removeMotor(meshControllerMotor* motor)
{
    motorSection::removeFromList(motors, motor);
}

bool meshControllerMotorManager::removeMotorByName(const std::string& motorName)
{
    meshControllerMotor* motor = findMotorByName(motorName);
    if (!motor) return false;
    removeMotor(motor);
    return true;
}

void meshControllerMotorManager::deleteAllMotors()
{
    motorSection::deleteAll(motors);
}

meshControllerMotor* meshControllerMotorManager::findMotorByName(const std::string& motorName) const
{
    return motorSection::findByName(motors, motorName);
}

std::string meshControllerMotorManager::makeUniqueName() const
{
    std::vector<std::string> names;
    for (meshControllerMotor* motor : motors)
        names.push_back(motor->getName());
    return getUniqueName("mesh_controller_", names);
}

// Bone and deform ids sit in separate sets, so bone motor 3 and deform motor 3 are never confused.
meshControllerMotor* meshControllerMotorManager::findMotorOverridingBoneMotor(int motorId) const
{
    for (meshControllerMotor* motor : motors)
        if (motor->hasBoneMotorId(motorId)) return motor;
    return nullptr;
}

meshControllerMotor* meshControllerMotorManager::findMotorOverridingDeformMotor(int motorId) const
{
    for (meshControllerMotor* motor : motors)
        if (motor->hasDeformMotorId(motorId)) return motor;
    return nullptr;
}

void meshControllerMotorManager::resetAllToTime(float t)
{
    // Clearing is a full pass before the controllers' loop; done inside it, a later controller
    // would wipe what an earlier one had installed. It also frees motors whose controller has left
    // the list.
    if (bonesMotorManager)
        for (meshBonesMotor* motor : bonesMotorManager->getMotors())
            motor->overrideFunc = nullptr;
    if (deformMotorManager)
        for (meshDeformMotor* motor : deformMotorManager->getMotors())
            motor->overrideFunc = nullptr;
    for (meshControllerMotor* motor : motors) {
        motor->resetAllToTime(t);
        motor->registerOverrideFunc();
    }
}

void meshControllerMotorManager::runOneMotor(meshControllerMotor* motor)
{
    // The curves place the control point, and the weights are computed from that place, so this
    // order must hold.
    motor->updateInterpolators();
    motor->computeWeights();
    motor->apply(*this);
}

void meshControllerMotorManager::runStep()
{
    for (meshControllerMotor* motor : motors)
        runOneMotor(motor);
    time += step;
}

void meshControllerMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshControllerMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshControllerMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors);
}

void meshControllerMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj =
        motorSection::findMotors(obj, "meshControllerMotorManager::dataReadBack()");
    if (!motorsObj) return;
    // Reached only once a motors section is found, so a failed lookup keeps the current
    // controllers.
    deleteAllMotors();
    for (const auto& member : motorsObj->GetObject()) {
        if (!dataExSerialize::isObjectElement(
                member.value, "meshControllerMotorManager::dataReadBack()",
                "motor " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        auto* motor = new meshControllerMotor();
        // addMotor sets this too, but readMotorData already needs the link to turn saved motor
        // names into ids.
        motor->setManager(this);
        motor->readMotorData(doc, member.value);
        addMotor(motor);
    }
}
