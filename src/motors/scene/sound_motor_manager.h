#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/unread_motors.h"
#include "motors/scene/sound_file_source.h"

class soundMotor;

// The project's sound motors. They take no part in the bake: the rig canvas resets them after
// every cache recompute and steps them once per playback tick with the frame it shows.
class soundMotorManager : public dataExSerialize::dataNode {
public:
    soundMotorManager();
    ~soundMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // One playback tick: every motor steps its curve by one frame and may start a sound;
    // then time += step.
    virtual void runStep();
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    std::vector<soundMotor*>& getMotors() { return motors; }
    const unreadMotors& getUnreadMotors() const { return unread; }

    void addMotor(soundMotor* motor);
    // Takes the motor out of the list without deleting it.
    void removeMotor(soundMotor* motor);
    void deleteAllMotors();
    soundMotor* findMotorByName(const std::string& motorName) const;
    // "sound_motor_" and the smallest number from 0 that no motor's name takes.
    std::string makeUniqueName() const;

    // Not owned.
    void setSoundAssets(soundFileSource* assets) { soundAssets = assets; }
    soundFileSource* getSoundAssets() const { return soundAssets; }
    // Both truncated toward zero: the manager counts whole frames.
    void setTime(float t) { time = int(t); }
    void setStep(float s) { step = int(s); }
    int getTime() const { return time; }
    int getStep() const { return step; }

    // Every motor's curves reset to the frame and its played markers cleared.
    void resetForPlayback(float t);
    void runOneMotor(soundMotor* motor);

private:
    std::string name = "default";
    int time = 0;
    int step = 1;
    std::vector<soundMotor*> motors;
    soundFileSource* soundAssets = nullptr;
    unreadMotors unread;
};
