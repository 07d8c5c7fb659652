/*
 * Owns the sound motors and steps them once per playback tick. A run starts with resetForPlayback;
 * each runStep then updates the curves, lets the motors start sounds and advances the frame
 * counter. Loading replaces the motors, and entries of another type are held in unread and handed
 * back on writing.
 */
#include "motors/scene/sound_motor_manager.h"

#include "foundation/string_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/motor_section.h"
#include "motors/scene/sound_motor.h"

soundMotorManager::soundMotorManager() = default;

soundMotorManager::~soundMotorManager()
{
    deleteAllMotors();
}

void soundMotorManager::addMotor(soundMotor* motor)
{
    motors.push_back(motor);
}

void soundMotorManager::removeMotor(soundMotor* motor)
{
    motorSection::removeFromList(motors, motor);
}

void soundMotorManager::deleteAllMotors()
{
    motorSection::deleteAll(motors);
}

soundMotor* soundMotorManager::findMotorByName(const std::string& motorName) const
{
    return motorSection::findByName(motors, motorName);
}

std::string soundMotorManager::makeUniqueName() const
{
    // Names of the kept unread entries count as taken too, so a new motor cannot clash with one.
    std::vector<std::string> names = unread.getKeys();
    for (soundMotor* motor : motors)
        names.push_back(motor->getName());
    return getUniqueName("sound_motor_", names);
}

void soundMotorManager::resetForPlayback(float t)
{
    for (soundMotor* motor : motors) {
        motor->resetAllToTime(t);
        // Comes after the curve reset, so a sound id set while the curves move is cleared as well.
        motor->resetPlaybackState();
    }
}

void soundMotorManager::runOneMotor(soundMotor* motor)
{
    if (fixedValueInterpolator* curve = motor->getSoundCurve()) curve->step = 1.0f;
    // The update must precede apply, which reads the sound id that the curve's callback stores.
    motor->updateInterpolators();
    motor->apply(*this);
}

void soundMotorManager::runStep()
{
    for (soundMotor* motor : motors)
        runOneMotor(motor);
    // Advanced after the loop, so all motors see the same frame in this tick.
    time += step;
}

void soundMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("soundMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void soundMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors, &unread);
}

void soundMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj = motorSection::findMotors(obj, "soundMotorManager::dataReadBack()");
    // Returning before the deletion leaves the present motors and unread entries untouched.
    if (!motorsObj) return;
    deleteAllMotors();
    unread.clear();
    for (const auto& member : motorsObj->GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (!member.value.IsObject() || dataExSerialize::readString(member.value, "type") != "soundMotor") {
            unread.keep("soundMotorManager::dataReadBack()", key, member.value);
            continue;
        }
        auto* motor = new soundMotor();
        motor->readMotorData(doc, member.value);
        addMotor(motor);
    }
}
