/*
 * Swaps the part of a texture a region shows by stretching and moving its UV box onto an image
 * rectangle. The motor's "image" curve holds a tag per key frame; its callback stores the tag, and
 * apply fetches that image from the manager and hands the region two centres and a scale. The
 * motor's own box is measured from the region's UVs and cached, so it must be measured again when
 * they change. Images save only their tag and corners and derive the rest through setCorners.
 */
#include "motors/scene/mesh_uv_swap_motor.h"

#include <algorithm>

#include "foundation/json_read_write.h"
#include "model/mesh_render_region.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/scene/mesh_uv_motor_manager.h"

meshUVImage::meshUVImage() = default;

meshUVImage::meshUVImage(const glm::vec2& lower, const glm::vec2& upper, int32_t tag) : tag_id(tag)
{
    setCorners(lower, upper);
}

meshUVImage::~meshUVImage() = default;

void meshUVImage::setCorners(const glm::vec2& lower, const glm::vec2& upper)
{
    lower_pt = lower;
    upper_pt = upper;
    centre = (lower + upper) * 0.5f;
    warpCentre = glm::vec2(centre.x, ((1.0f - lower.y) + (1.0f - upper.y)) * 0.5f);
    size = upper - lower;
    valid = true;
}

void meshUVImage::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName("meshUVImage");
    setType("meshUVImage");
}

void meshUVImage::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeInt(doc, obj, "tag_id", tag_id);
    dataExSerialize::writeGlmVec2(doc, obj, "lower_pt", lower_pt);
    dataExSerialize::writeGlmVec2(doc, obj, "upper_pt", upper_pt);
}

void meshUVImage::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    const glm::vec2 lower = dataExSerialize::readGlmVec2(obj, "lower_pt");
    const glm::vec2 upper = dataExSerialize::readGlmVec2(obj, "upper_pt");
    setCorners(lower, upper);
    tag_id = dataExSerialize::readInt(obj, "tag_id");
}

// ---------------------------------------------------------------------------------------------

meshUVSwapMotor::meshUVSwapMotor()
{
    // The curve and its callback are joined by the key "image". The callback captures this, so it
    // stays bound to the motor that was constructed.
    setTypeName("meshUVSwapMotor");
    auto* curve = new fixedValueInterpolator();
    curve->tag = imageCurveTag;
    setInterpolator("image", curve);
    // Truncation toward zero: a value of -0.5 names image 0.
    updateCallbacks["image"] = [this](basicInterpolator* c) { currentImage = int32_t(c->value); };
}

meshUVSwapMotor::~meshUVSwapMotor() = default;

// Null when there is no "image" curve or it is of another kind; the key functions below then do
// nothing.
fixedValueInterpolator* meshUVSwapMotor::imageCurve() const
{
    return dynamic_cast<fixedValueInterpolator*>(getInterpolator("image"));
}

void meshUVSwapMotor::apply(meshUVMotorManager& manager)
{
    meshUVImage* image = manager.getImage(currentImage);
    // A tag without an image leaves the region's previous warp in place rather than switching it
    // off.
    if (!image || !region) return;
    region->setUvWarpLocalOffset(uvCentre);
    region->setUvWarpGlobalOffset(image->warpCentre);
    region->setUvWarpScale(scaleFor(*image));
    region->setUseUvWarp(true);
    // Negative tags are atlas sprites and use level 1; the character texture's images use level 0.
    region->setUvLevel(currentImage < 0 ? 1 : 0);
}

// The ratio of image size to UV box size on each axis: a box 0.2 wide on an image 0.4 wide gives
// 2.
glm::vec2 meshUVSwapMotor::scaleFor(const meshUVImage& image) const
{
    // A flat UV box has no extent to stretch on that axis; its points then land on the
    // image's centre line instead of becoming NaN.
    return glm::vec2(uvSize.x != 0.0f ? image.size.x / uvSize.x : 1.0f,
                     uvSize.y != 0.0f ? image.size.y / uvSize.y : 1.0f);
}

// Passing null unlinks the motor but keeps regionId and the last bounds.
void meshUVSwapMotor::linkToRegion(meshRenderRegion* newRegion)
{
    region = newRegion;
    if (!region) return;
    regionId = region->getTagId();
    computeUVBounds();
}

void meshUVSwapMotor::computeUVBounds()
{
    uvCentre = glm::vec2(0.0f);
    uvSize = glm::vec2(0.0f);
    if (!region || region->getNumPts() <= 0) return;
    const float* uvs = region->getUVs();
    // Starting from the first point keeps the origin out of the box: points (0.2, 0.4) and (0.6,
    // 0.5) give size (0.4, 0.1) and centre (0.4, 0.45).
    glm::vec2 lo(uvs[0], uvs[1]);
    glm::vec2 hi = lo;
    for (int i = 1; i < region->getNumPts(); ++i) {
        const glm::vec2 uv(uvs[2 * i], uvs[2 * i + 1]);
        lo = glm::min(lo, uv);
        hi = glm::max(hi, uv);
    }
    uvSize = hi - lo;
    uvCentre = (hi + lo) * 0.5f;
}

void meshUVSwapMotor::setImageKey(int frame, int tag)
{
    if (fixedValueInterpolator* curve = imageCurve()) curve->setValue(frame, tag);
}

void meshUVSwapMotor::removeImageKey(int frame)
{
    if (fixedValueInterpolator* curve = imageCurve()) curve->removeValue(frame);
}

std::vector<int> meshUVSwapMotor::getImageKeyFrames() const
{
    std::vector<int> frames;
    if (fixedValueInterpolator* curve = imageCurve())
        for (const auto& entry : curve->getValues())
            frames.push_back(entry.first);
    return frames;
}

// Reads the curve directly and leaves currentImage alone, so looking at another frame does not
// disturb playback. The value is truncated as in the callback.
meshUVImage* meshUVSwapMotor::getImageAtFrame(meshUVMotorManager& manager, int frame) const
{
    basicInterpolator* curve = getInterpolator("image");
    if (!curve) return nullptr;
    return manager.getImage(int32_t(curve->valueAtStep(float(frame))));
}

// Replaces the image keys under a phoneme list by one key per phoneme that has a tag. For a list
// from 0 to 6 with offset 10 and scale 2, a phoneme at 3 gets its key at 16 and the old keys from
// 10 to 22 are erased.
void meshUVSwapMotor::applyPhonemes(int offset, const lipSyncPhonemeList& phonemes,
                                    const std::map<std::string, int>& tagsByPhoneme, float scale)
{
    fixedValueInterpolator* curve = imageCurve();
    if (!curve) return;
    const auto [lo, hi] = frameRange(phonemes);
    std::vector<std::pair<int, int>> keys;
    for (const lipSyncPhoneme& entry : phonemes) {
        // A list starting before 0 is moved up first; lo keeps its value.
        const int frame = lo < 0 ? entry.frame - lo : entry.frame;
        const auto found = tagsByPhoneme.find(entry.phoneme);
        // A phoneme without a tag adds no key, so the image before it stays on.
        if (found == tagsByPhoneme.end()) continue;
        keys.emplace_back(offset + int(float(lo) * scale) + int(float(frame - lo) * scale), found->second);
    }
    const int span = int(float(hi - lo) * scale);
    // With a negative span the end of the erased range could lie before its start, which erase
    // does not allow.
    if (span >= 0) {
        std::map<int, int>& values = curve->getValues();
        values.erase(values.lower_bound(offset + lo), values.upper_bound(offset + lo + span));
    }
    // Set only after the erase, which would otherwise remove the new keys too.
    for (const auto& [frame, tag] : keys)
        curve->setValue(frame, tag);
}

void meshUVSwapMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshUVSwapMotor");
}

void meshUVSwapMotor::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeInt(doc, obj, "region_id", regionId);
    meshBoneUtil::writeDataInterpolators(doc, obj, *this);
}

void meshUVSwapMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    regionId = dataExSerialize::readInt(obj, "region_id");
    meshBoneUtil::readDataInterpolators(doc, obj, *this);
    // Sets the constructor's tag again on fixed value curves, whatever the reading left there.
    for (auto& [curveName, curve] : interpolators)
        if (dynamic_cast<fixedValueInterpolator*>(curve)) curve->tag = imageCurveTag;
}

namespace meshBoneUtil {

// Null for an unknown type, which the manager's read takes as the sign to keep the entry unread.
// The caller owns the new motor.
meshUVSwapMotor* createUVSwapMotor(const std::string& type)
{
    return type == "meshUVSwapMotor" ? new meshUVSwapMotor() : nullptr;
}

} // namespace meshBoneUtil
