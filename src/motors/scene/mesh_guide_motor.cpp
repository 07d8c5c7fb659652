#include "motors/scene/mesh_guide_motor.h"

#include <algorithm>

#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "motors/framework/motor_section.h"

meshGuideMotor::meshGuideMotor(basicGame* game, const std::string& assetFilename)
    : assetFilename(assetFilename), game(game)
{
}

meshGuideMotor::~meshGuideMotor() = default;

void meshGuideMotor::setTimes(float frame, float start, float end)
{
    currentFrame = frame;
    rangeStart = start;
    rangeEnd = end;
}

void meshGuideMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshGuideMotor");
}

void meshGuideMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeb2Vec2Array(doc, obj, "handle_points", handlePoints);
    dataExSerialize::writeString(doc, obj, "asset_filename", assetFilename);
}

void meshGuideMotor::dataReadBack(const rapidjson::Value&, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    handlePoints = dataExSerialize::readb2Vec2Array(obj, "handle_points");
    assetFilename = dataExSerialize::readString(obj, "asset_filename");
}

// ---------------------------------------------------------------------------------------------

meshGuideMotorManager::meshGuideMotorManager() = default;

meshGuideMotorManager::~meshGuideMotorManager()
{
    clearMotors();
}

void meshGuideMotorManager::endGuide(meshGuideMotor* guide)
{
    guide->markedForRemoval = true;
    if (!guide->owner) delete guide;
}

void meshGuideMotorManager::addMotor(meshGuideMotor* guide, bool makeName)
{
    if (makeName) guide->setName(makeUniqueName());
    motors.push_back(guide);
}

std::string meshGuideMotorManager::makeUniqueName() const
{
    return motorSection::uniqueNameFrom1(
        "guide_", [this](const std::string& name) { return findMotorByName(name) || unread.hasKey(name); });
}

void meshGuideMotorManager::removeMotor(const std::string& guideName, bool removeAsset)
{
    auto ending = std::stable_partition(motors.begin(), motors.end(),
                                        [&](meshGuideMotor* guide) { return guide->getName() != guideName; });
    for (auto it = ending; it != motors.end(); ++it) {
        if (removeAsset && !(*it)->getAssetFilename().empty()) removeFile((*it)->getAssetFilename());
        endGuide(*it);
    }
    motors.erase(ending, motors.end());
}

meshGuideMotor* meshGuideMotorManager::findMotorByName(const std::string& guideName) const
{
    return motorSection::findByName(motors, guideName);
}

void meshGuideMotorManager::clearMotors()
{
    for (meshGuideMotor* guide : motors)
        endGuide(guide);
    motors.clear();
    unread.clear();
}

void meshGuideMotorManager::setGuideTimes(float frame, float start, float end)
{
    for (meshGuideMotor* guide : motors)
        guide->setTimes(frame, start, end);
}

void meshGuideMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName("guideManager");
    setType("meshGuideMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshGuideMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors, &unread);
}

void meshGuideMotorManager::dataReadBack(const rapidjson::Value&, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj =
        motorSection::findMotors(obj, "meshGuideMotorManager::dataReadBack()");
    if (!motorsObj) return;
    clearMotors();
    // The image and video guides come with the scene's pictures; until then every saved
    // guide is kept as read and saved back unchanged.
    for (const auto& member : motorsObj->GetObject())
        unread.keep("meshGuideMotorManager::dataReadBack()",
                    std::string(member.name.GetString(), member.name.GetStringLength()), member.value);
}
