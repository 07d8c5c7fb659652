#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"

class meshRenderRegion;
class meshOpacityMotorManager;

// Animates one region's opacity and red, green and blue tint with four key curves. Values are
// percentages (100: opaque, untinted) handed to the region unclamped; drawing clamps them.
class meshOpacityMotor : public interpolatorManager,
                         public dataExchangeNode,
                         public dataExSerialize::dataNode {
public:
    meshOpacityMotor();
    ~meshOpacityMotor() override;

    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    // Hands the four current values to the region; nothing without a region.
    virtual void apply(meshOpacityMotorManager& manager);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void linkToRegion(meshRenderRegion* newRegion);
    meshRenderRegion* getRegion() const { return region; }
    int32_t getRegionId() const { return regionId; }
    void setRegionId(int32_t id) { regionId = id; }
    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }

    float getOpacity() const { return opacity; }
    float getRed() const { return red; }
    float getGreen() const { return green; }
    float getBlue() const { return blue; }

private:
    float opacity = 100.0f;
    float red = 100.0f;
    float green = 100.0f;
    float blue = 100.0f;
    meshRenderRegion* region = nullptr;
    int32_t regionId = -1;
    std::string name;
};
