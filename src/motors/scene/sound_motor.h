#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

class soundMotorManager;

// Starts sound files while the animation plays: its stepped "sound" curve holds a sound asset
// id per keyed frame. It is stepped by playback ticks, never by the bake.
class soundMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    // The editor kind by which the key editors recognise the sound curve.
    static constexpr int32_t soundCurveTag = 1125;

    soundMotor();
    ~soundMotor() override;

    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    // Plays the sound the curve moved to, at most once per manager frame.
    virtual void apply(soundMotorManager& manager);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void resetPlaybackState();
    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    int getCurrentSound() const { return currentSound; }
    int getLastPlayed() const { return lastPlayed; }
    // The stepped "sound" curve, or null when a file replaced it by a curve of another kind.
    class fixedValueInterpolator* getSoundCurve() const;

private:
    std::string name;
    int currentSound = -1;
    int lastFrame = -2000;
    int lastPlayed = -1;
};
