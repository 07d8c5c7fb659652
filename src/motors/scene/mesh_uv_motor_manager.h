#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/unread_motors.h"
#include "motors/framework/stepped_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"

class meshRenderRegion;

// The UV swap motors of one animation clip and the images they swap between. It owns both,
// steps the motors once per baked frame and saves them as one section of the project.
class meshUVMotorManager : public steppedMotorManager {
public:
    meshUVMotorManager();
    ~meshUVMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Every motor updates its curves and applies its image; then time += step.
    void runStep() override;
    void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    std::vector<meshUVSwapMotor*>& getMotors() { return motors; }
    std::map<int32_t, meshUVImage>& getImages() { return images; }
    // Saved motors of kinds this version cannot make; they are written back unchanged.
    const unreadMotors& getUnreadMotors() const { return unread; }

    meshUVSwapMotor* findMotorByName(const std::string& motorName) const;
    meshUVSwapMotor* getMotorForRegion(const meshRenderRegion* region) const;
    // A new motor for a region no motor drives yet; null when there is one already.
    meshUVSwapMotor* addMotorForRegion(meshRenderRegion* region);
    void addMotor(meshUVSwapMotor* motor);
    // Takes the motor out of the list without deleting it.
    void removeMotor(meshUVSwapMotor* motor);
    void deleteAllMotors();
    // "mesh_uv_1", else the first of "mesh_uv_2", "mesh_uv_3", ... that no motor has.
    std::string makeUniqueName() const;

    void resetAllToTime(float t) override;
    void runOneMotor(meshUVSwapMotor* motor);

    // Stores the rectangle scaled by scale under the next positive tag; returns the tag.
    int32_t addImage(const glm::vec2& lower, const glm::vec2& upper, const glm::vec2& scale);
    // A sprite of the atlas, given in its pixels, stored under the tag -id.
    void addAtlasImage(int32_t imageId, const glm::vec2& topLeft, const glm::vec2& bottomRight, float width,
                       float height);
    void setImage(int32_t tag, const glm::vec2& lower, const glm::vec2& upper);
    bool hasImage(int32_t tag) const { return images.count(tag) > 0; }
    meshUVImage* getImage(int32_t tag);
    void invalidateImage(int32_t tag);

private:
    std::vector<meshUVSwapMotor*> motors;
    // Ordered by tag, so saving an unchanged clip writes the same text.
    std::map<int32_t, meshUVImage> images;
    unreadMotors unread;
};
