#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/scene/lip_sync_phonemes.h"

class meshRenderRegion;
class meshUVMotorManager;

// A tagged rectangle of a texture that a region can be swapped to. Corners are normalised
// texture coordinates with v counting upwards; positive tags name rectangles of the character
// texture, negative tags sprites of the sprite-swap atlas.
class meshUVImage : public dataExSerialize::dataNode {
public:
    meshUVImage();
    meshUVImage(const glm::vec2& lower, const glm::vec2& upper, int32_t tag);
    ~meshUVImage() override;

    // Stores the corners and recomputes the centres and the size; the image becomes valid.
    void setCorners(const glm::vec2& lower, const glm::vec2& upper);
    void invalidate() { valid = false; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    glm::vec2 lower_pt{0.0f, 0.0f};
    glm::vec2 upper_pt{0.0f, 0.0f};
    glm::vec2 centre{0.0f, 0.0f};
    // The centre in the orientation of region UVs (v counting downwards).
    glm::vec2 warpCentre{0.0f, 0.0f};
    glm::vec2 size{0.0f, 0.0f};
    int32_t tag_id = -1;
    bool valid = true;
};

// Swaps the picture one region shows: its stepped "image" curve holds an image tag per keyed
// frame, and each step maps the region's UV box onto that image's rectangle.
class meshUVSwapMotor : public interpolatorManager,
                        public dataExchangeNode,
                        public dataExSerialize::dataNode {
public:
    // The editor kind by which the key editors recognise the image curve.
    static constexpr int32_t imageCurveTag = 1123;

    meshUVSwapMotor();
    ~meshUVSwapMotor() override;

    using dataExSerialize::dataNode::getValue;
    using interpolatorManager::getValue;

    // Maps the region onto the image of the current tag; no image of that tag leaves the
    // region as it is.
    virtual void apply(meshUVMotorManager& manager);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void linkToRegion(meshRenderRegion* newRegion);
    void computeUVBounds();
    meshRenderRegion* getRegion() const { return region; }
    int32_t getRegionId() const { return regionId; }
    void setRegionId(int32_t id) { regionId = id; }
    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    int32_t getCurrentImage() const { return currentImage; }
    glm::vec2 getUVCentre() const { return uvCentre; }
    glm::vec2 getUVSize() const { return uvSize; }

    void setImageKey(int frame, int tag);
    void removeImageKey(int frame);
    std::vector<int> getImageKeyFrames() const;
    // The image the curve selects at the frame, or null.
    meshUVImage* getImageAtFrame(meshUVMotorManager& manager, int frame) const;
    // Keys the image curve from a lip-sync list placed at offset and stretched by scale: the
    // keys in the list's span are erased, then each entry whose phoneme has a tag is keyed
    // with it, later entries winning on a shared frame.
    void applyPhonemes(int offset, const lipSyncPhonemeList& phonemes, const std::map<std::string, int>& tagsByPhoneme,
                       float scale);
    // What the region's UV box is scaled by to cover the image; 1 on an axis the box is flat on.
    glm::vec2 scaleFor(const meshUVImage& image) const;

private:
    class fixedValueInterpolator* imageCurve() const;

    int32_t currentImage = -1;
    meshRenderRegion* region = nullptr;
    int32_t regionId = -1;
    glm::vec2 uvCentre{0.0f, 0.0f};
    glm::vec2 uvSize{0.0f, 0.0f};
    std::string name;
};

namespace meshBoneUtil {
// A new UV swap motor for "meshUVSwapMotor", else null.
meshUVSwapMotor* createUVSwapMotor(const std::string& type);
} // namespace meshBoneUtil
