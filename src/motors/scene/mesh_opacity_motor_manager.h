#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "motors/framework/stepped_motor_manager.h"

class meshOpacityMotor;
class meshRenderRegion;

// One baked frame of a region's tint for an export's metadata file, each channel a byte.
struct regionColorEntry {
    int32_t frame = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
// Clip name -> region name -> the region's entries in frame order.
using regionColorTable = std::map<std::string, std::map<std::string, std::vector<regionColorEntry>>>;

// The opacity motors of one animation clip, one per region: owned, stepped once per baked
// frame right after the UV swap motors, and saved as one section of the project.
class meshOpacityMotorManager : public steppedMotorManager {
public:
    meshOpacityMotorManager();
    ~meshOpacityMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Every motor updates its curves and applies them; then time += step.
    void runStep() override;
    // Every saved entry becomes an opacity motor, whatever its "type".
    void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    std::vector<meshOpacityMotor*>& getMotors() { return motors; }

    meshOpacityMotor* findMotorByName(const std::string& motorName) const;
    meshOpacityMotor* getMotorForRegion(const meshRenderRegion* region) const;
    // A new motor for a region no motor drives yet; null for a null region or when there
    // is one already.
    meshOpacityMotor* addMotorForRegion(meshRenderRegion* region);
    void addMotor(meshOpacityMotor* motor);
    // Takes the motor out of the list without deleting it.
    void removeMotor(meshOpacityMotor* motor);
    void deleteAllMotors();
    // "mesh_opacity_1", else the first of "mesh_opacity_2", "mesh_opacity_3", ... that no
    // motor has.
    std::string makeUniqueName() const;

    void resetAllToTime(float t) override;
    void runOneMotor(meshOpacityMotor* motor);

    // Sets "AnimRegionColors" of the metadata file at path (kept members stay): per clip, per
    // region, the Base64 text of its entries packed as 7 bytes each, the frame as a 32-bit
    // little-endian integer, then red, green and blue. False, with a message and the file left
    // as it was, when the file holds no JSON object or cannot be written.
    static bool writeRegionColors(const std::string& path, const regionColorTable& colours);

private:
    std::vector<meshOpacityMotor*> motors;
};
