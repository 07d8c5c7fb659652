/*
 * Owns and steps a clip's opacity motors, and packs baked region colours into an export file. A
 * step updates each motor's curves, hands the values to its region, and moves time on once all
 * motors have run. Motors read from a project carry only a region id, so they must be linked to
 * regions before stepping shows any effect. The colour writer is static and uses none of the
 * motors.
 */
#include "motors/scene/mesh_opacity_motor_manager.h"

#include "foundation/base64.h"
#include "foundation/data_serialize.h"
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

// A null region matches the first motor that is not linked yet, since its region pointer is null
// too.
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

// Takes ownership: the motor is deleted with the list. Neither its region nor its name is checked
// against the motors already there.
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
    // Curves first: apply only passes on the fields that the curve callbacks fill, so the other
    // order would hand over the previous step's values.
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
    // Without a motors section the present motors stay; past this point they are all replaced.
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

bool meshOpacityMotorManager::writeRegionColors(const std::string& path, const regionColorTable& colours)
{
    // A rapidjson value has to use the allocator of the document that will hold it, so the tree is
    // built in this callback, where that document is known.
    const auto build = [&colours](rapidjson::Document& doc) {
        auto& alloc = doc.GetAllocator();
        rapidjson::Value clips(rapidjson::kObjectType);
        for (const auto& [clipName, regions] : colours) {
            rapidjson::Value clip(rapidjson::kObjectType);
            for (const auto& [regionName, entries] : regions) {
                std::vector<unsigned char> bytes;
                bytes.reserve(entries.size() * 7);
                for (const regionColorEntry& entry : entries) {
                    // Going through unsigned keeps the shifts well defined for a negative frame.
                    // Frame 258 gives the bytes 2, 1, 0, 0; frame -1 gives 255 four times.
                    const auto frame = uint32_t(entry.frame);
                    for (int shift = 0; shift < 32; shift += 8)
                        bytes.push_back(static_cast<unsigned char>(frame >> shift));
                    bytes.insert(bytes.end(), {entry.red, entry.green, entry.blue});
                }
                // Both strings are copied into the allocator; the encoded text is a temporary that
                // is gone after this statement.
                clip.AddMember(rapidjson::Value(regionName, alloc),
                               rapidjson::Value(base64Encode(bytes.data(), bytes.size()), alloc), alloc);
            }
            clips.AddMember(rapidjson::Value(clipName, alloc), clip, alloc);
        }
        return clips;
    };
    return setJsonFileMember(path, "AnimRegionColors", build, "meshOpacityMotorManager::writeRegionColors()");
}
