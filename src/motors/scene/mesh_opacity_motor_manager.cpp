#include "motors/scene/mesh_opacity_motor_manager.h"

#include "motors/framework/motor_section.h"
#include "motors/scene/mesh_opacity_motor.h"

meshOpacityMotorManager::meshOpacityMotorManager() = default;

meshOpacityMotorManager::~meshOpacityMotorManager()
{
    deleteAllMotors();
}

meshOpacityMotor* meshOpacityMotorManager::findMotorByName(const std::string& motorName) const
{
    return motorSection::findByName(motors, motorName);
}

meshOpacityMotor* meshOpacityMotorManager::getMotorForRegion(const meshRenderRegion* region) const
{
    for (meshOpacityMotor* motor : motors)
        if (motor->getRegion() == region) return motor;
    return nullptr;
}

meshOpacityMotor* meshOpacityMotorManager::addMotorForRegion(meshRenderRegion* region)
{
    if (!region || getMotorForRegion(region)) return nullptr;
    auto* motor = new meshOpacityMotor();
    motor->linkToRegion(region);
    motor->setName(makeUniqueName());
    motors.push_back(motor);
    return motor;
}

void meshOpacityMotorManager::addMotor(meshOpacityMotor* motor)
{
    motors.push_back(motor);
}

void meshOpacityMotorManager::removeMotor(meshOpacityMotor* motor)
{
    motorSection::removeFromList(motors, motor);
}

void meshOpacityMotorManager::deleteAllMotors()
{
    motorSection::deleteAll(motors);
}

std::string meshOpacityMotorManager::makeUniqueName() const
{
    return motorSection::uniqueNameFrom1("mesh_opacity_",
                                         [this](const std::string& name) { return findMotorByName(name); });
}

void meshOpacityMotorManager::resetAllToTime(float t)
{
    for (meshOpacityMotor* motor : motors)
        motor->resetAllToTime(t);
}

void meshOpacityMotorManager::runOneMotor(meshOpacityMotor* motor)
{
    motor->updateInterpolators();
    motor->apply(*this);
}

void meshOpacityMotorManager::runStep()
{
    for (meshOpacityMotor* motor : motors)
        runOneMotor(motor);
    time += step;
}

void meshOpacityMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshOpacityMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshOpacityMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors);
}

void meshOpacityMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj =
        motorSection::findMotors(obj, "meshOpacityMotorManager::dataReadBack()");
    if (!motorsObj) return;
    deleteAllMotors();
    for (const auto& member : motorsObj->GetObject()) {
        if (!dataExSerialize::isObjectElement(
                member.value, "meshOpacityMotorManager::dataReadBack()",
                "motor " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        auto* motor = new meshOpacityMotor();
        motor->readMotorData(doc, member.value);
        addMotor(motor);
    }
}
