/*
 * Runs the UV swap motors of a clip and keeps the table of images they pick from by tag. Each step
 * updates a motor's curves, then lets the motor look up its current tag here and set the warp on
 * its region. Positive tags come from addImage and negative ones from atlas sprites, so both kinds
 * share one table. Reading replaces images and motors separately, and motors that cannot be made
 * are kept as raw entries for the next save.
 */
#include "motors/scene/mesh_uv_motor_manager.h"

#include <algorithm>
#include <iostream>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "motors/framework/motor_section.h"

meshUVMotorManager::meshUVMotorManager() = default;

meshUVMotorManager::~meshUVMotorManager()
{
    deleteAllMotors();
}

meshUVSwapMotor* meshUVMotorManager::findMotorByName(const std::string& motorName) const
{
    return motorSection::findByName(motors, motorName);
}

// Compares pointers, so a motor read from a file is not found until it has been linked to its
// region.
meshUVSwapMotor* meshUVMotorManager::getMotorForRegion(const meshRenderRegion* region) const
{
    for (meshUVSwapMotor* motor : motors)
        if (motor->getRegion() == region) return motor;
    return nullptr;
}

meshUVSwapMotor* meshUVMotorManager::addMotorForRegion(meshRenderRegion* region)
{
    if (!region || getMotorForRegion(region)) return nullptr;
    auto* motor = new meshUVSwapMotor();
    motor->linkToRegion(region);
    motor->setName(makeUniqueName());
    motors.push_back(motor);
    return motor;
}

// The list owns the motor from here on and deleteAllMotors deletes it. Neither its name nor its
// region is checked against the other motors.
void meshUVMotorManager::addMotor(meshUVSwapMotor* motor)
{
    motors.push_back(motor);
}

void meshUVMotorManager::removeMotor(meshUVSwapMotor* motor)
{
    motorSection::removeFromList(motors, motor);
}

void meshUVMotorManager::deleteAllMotors()
{
    motorSection::deleteAll(motors);
}

// Names of unread entries count as taken, because those entries are saved in the same section as
// the motors.
std::string meshUVMotorManager::makeUniqueName() const
{
    return motorSection::uniqueNameFrom1(
        "mesh_uv_", [this](const std::string& name) { return findMotorByName(name) || unread.hasKey(name); });
}

void meshUVMotorManager::resetAllToTime(float t)
{
    for (meshUVSwapMotor* motor : motors)
        motor->resetAllToTime(t);
}

// The order matters: the callback of the "image" curve sets the current tag that apply then looks
// up.
void meshUVMotorManager::runOneMotor(meshUVSwapMotor* motor)
{
    motor->updateInterpolators();
    motor->apply(*this);
}

void meshUVMotorManager::runStep()
{
    for (meshUVSwapMotor* motor : motors)
        runOneMotor(motor);
    time += step;
}

// Tags -3, 2 and 5 give 6, and a table with only negative tags gives 1. Gaps are not filled.
int32_t meshUVMotorManager::addImage(const glm::vec2& lower, const glm::vec2& upper, const glm::vec2& scale)
{
    // Negative (atlas) tags never lower the next tag.
    const int32_t tag = images.empty() ? 1 : 1 + std::max(0, images.rbegin()->first);
    setImage(tag, lower * scale, upper * scale);
    return tag;
}

// Pixel rows count downwards and v upwards, so the bottom edge gives the lower corner. In a 101 x
// 101 atlas, (10, 20) to (50, 60) becomes lower (0.1, 0.4) and upper (0.5, 0.8). Width and height
// must not be 1, which would divide by zero.
void meshUVMotorManager::addAtlasImage(int32_t imageId, const glm::vec2& topLeft,
                                       const glm::vec2& bottomRight, float width, float height)
{
    const glm::vec2 lower(topLeft.x / (width - 1.0f), 1.0f - bottomRight.y / (height - 1.0f));
    const glm::vec2 upper(bottomRight.x / (width - 1.0f), 1.0f - topLeft.y / (height - 1.0f));
    setImage(-imageId, lower, upper);
}

// try_emplace would keep an old image of this tag, hence the erase. A pointer got earlier from
// getImage for the tag dangles afterwards.
void meshUVMotorManager::setImage(int32_t tag, const glm::vec2& lower, const glm::vec2& upper)
{
    images.erase(tag);
    images.try_emplace(tag, lower, upper, tag);
}

meshUVImage* meshUVMotorManager::getImage(int32_t tag)
{
    auto it = images.find(tag);
    return it == images.end() ? nullptr : &it->second;
}

void meshUVMotorManager::invalidateImage(int32_t tag)
{
    if (meshUVImage* image = getImage(tag)) image->invalidate();
}

void meshUVMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName(name);
    setType("meshUVMotorManager");
    for (auto& entry : images)
        runPrepareWrite(&entry.second, doc);
    motorSection::prepareMotors(motors, doc);
}

void meshUVMotorManager::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value& obj = getValue();

    rapidjson::Value imagesObj(rapidjson::kObjectType);
    for (auto& [tag, image] : images) {
        image.dataWrite(doc);
        // AddMember moves the image's value into imagesObj and leaves null behind, so the image
        // must be written before this.
        imagesObj.AddMember(rapidjson::Value(intToString(tag), alloc), image.getValue(), alloc);
    }
    // AddMember does not look for an existing key, so without the removal a second write would
    // leave two "images" members.
    obj.RemoveMember("images");
    obj.AddMember("images", imagesObj, alloc);

    motorSection::writeMotors(doc, obj, motors, &unread);
}

void meshUVMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    if (!obj.IsObject()) return;

    auto imagesIt = obj.FindMember("images");
    if (imagesIt != obj.MemberEnd()) {
        if (!imagesIt->value.IsObject()) {
            dataExSerialize::reportDamage(
                "meshUVMotorManager::dataReadBack() - ERROR! \"images\" is not an object, images kept.");
        } else {
            // Reached only for a proper object; a missing or damaged section leaves the current
            // images alone. Of two entries with the same stored tag, the later one wins.
            images.clear();
            for (const auto& member : imagesIt->value.GetObject()) {
                if (!dataExSerialize::isObjectElement(
                        member.value, "meshUVMotorManager::dataReadBack()",
                        "image " + std::string(member.name.GetString(), member.name.GetStringLength())))
                    continue;
                meshUVImage read;
                read.dataRead(doc, member.value);
                // The stored tag, not the member key, names the image.
                setImage(read.tag_id, read.lower_pt, read.upper_pt);
            }
        }
    }

    const rapidjson::Value* motorsObj = motorSection::findMotors(obj, "meshUVMotorManager::dataReadBack()");
    if (!motorsObj) return;
    // Old motors go only once a motor section has been found. The unread entries go with them, or
    // they would be saved into the newly read section.
    deleteAllMotors();
    unread.clear();
    for (const auto& member : motorsObj->GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        meshUVSwapMotor* motor =
            member.value.IsObject()
                ? meshBoneUtil::createUVSwapMotor(dataExSerialize::readString(member.value, "type"))
                : nullptr;
        if (!motor) {
            unread.keep("meshUVMotorManager::dataReadBack()", key, member.value);
            continue;
        }
        // This restores the region's id but no pointer, so the motor has no effect on a region
        // until linkToRegion is called.
        motor->readMotorData(doc, member.value);
        addMotor(motor);
    }
}
