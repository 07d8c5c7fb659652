#include "motors/scene/sound_motor.h"

#include "foundation/json_read_write.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/scene/sound_motor_manager.h"
#include "platform/platform_services.h"

namespace {

// The curve's time counts frames from the start: a reset to frame f then stands at f, not
// at f hundredths.
fixedValueInterpolator* makeSoundCurve()
{
    auto* curve = new fixedValueInterpolator();
    curve->tag = soundMotor::soundCurveTag;
    curve->step = 1.0f;
    return curve;
}

} // namespace

soundMotor::soundMotor()
{
    setTypeName("soundMotor");
    setInterpolator("sound", makeSoundCurve());
    updateCallbacks["sound"] = [this](basicInterpolator* c) { currentSound = int(c->value); };
}

soundMotor::~soundMotor() = default;

fixedValueInterpolator* soundMotor::getSoundCurve() const
{
    return dynamic_cast<fixedValueInterpolator*>(getInterpolator("sound"));
}

void soundMotor::resetPlaybackState()
{
    currentSound = -1;
    lastFrame = -2000;
    lastPlayed = -1;
}

void soundMotor::apply(soundMotorManager& manager)
{
    const soundFileSource* assets = manager.getSoundAssets();
    fixedValueInterpolator* curve = getSoundCurve();
    if (!assets || !curve || curve->getValues().empty()) return;

    const int frame = manager.getTime();
    if (frame == lastFrame) return;
    lastFrame = frame;

    int sound = currentSound;
    // A key repeating the sound last started, met at its own frame, hands on "no sound", so
    // the held value starts it again at the next tick.
    if (sound == lastPlayed && curve->hasValue(frame)) {
        currentSound = -1;
        sound = -1;
    }
    if (sound == lastPlayed) return;

    const std::string path = assets->getSoundFilename(sound, true);
    lastPlayed = currentSound;
    if (!path.empty()) playSoundFile(path);
}

void soundMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("soundMotor");
}

void soundMotor::dataWrite(rapidjson::Document& doc)
{
    meshBoneUtil::writeDataInterpolators(doc, getValue(), *this);
}

void soundMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
    for (auto& [curveName, curve] : interpolators) {
        if (dynamic_cast<fixedValueInterpolator*>(curve)) {
            curve->tag = soundCurveTag;
            curve->step = 1.0f;
        }
    }
}
