/*
 * Bakes a clip's UV swaps as they look on a packed atlas, then puts the live data back.
 * bakeAtlasPacket overwrites the shared UV buffer and the manager's images with atlas coordinates,
 * runs the motors over the frames and stores the warps, and copies out the swap items and images
 * while the atlas values are in place. Only then does it restore both and replay the frames. The
 * motors cache the bounds of their UVs, so these are measured again after each rewrite of the
 * buffer.
 */
#include "motors/scene/mesh_uv_atlas_packet.h"
#include "platform/report.h"

#include "foundation/data_serialize.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_uv_motor_manager.h"

namespace meshBoneUtil {

namespace {

constexpr float kBakeStep = 1.0f / 24.0f;

struct imageRect {
    glm::vec2 lower;
    glm::vec2 upper;
    bool valid;
};

// Erases first because try_emplace leaves an existing entry alone. The constructor marks the image
// valid, so an invalid rectangle has to be invalidated again afterwards.
void storeImage(std::map<int32_t, meshUVImage>& table, int32_t tag, const imageRect& rect)
{
    table.erase(tag);
    meshUVImage& image = table.try_emplace(tag, rect.lower, rect.upper, tag).first->second;
    if (!rect.valid) image.invalidate();
}

void computeMotorBounds(meshUVMotorManager& manager)
{
    for (meshUVSwapMotor* motor : manager.getMotors())
        if (motor->getRegion()) motor->computeUVBounds();
}

// Both passes of the bake start here, so the second repeats the frames of the first.
void restartAt(meshUVMotorManager& manager, int start)
{
    manager.resetAllToTime(float(start));
    manager.setTime(float(start));
    manager.setStep(kBakeStep);
}

} // namespace

bool bakeAtlasPacket(meshUVAtlasPacket& packet, int start, int end,
                     const std::unordered_map<std::string, meshRenderRegion*>& regions, meshUVMotorManager& manager,
                     float w, float h, float W, float H, const uvAtlasContainer& container, float* uvBuffer, int n,
                     const glm::vec2& offset, std::map<std::string, std::vector<uvSwapItem>>& swapTable,
                     std::map<int32_t, meshUVImage>& images)
{
    // The negated test refuses a NaN size too. No points (n of 0) and a single frame (start equal
    // to end) are allowed.
    if (!(w > 0.0f && h > 0.0f && W > 0.0f && H > 0.0f) || end < start || n < 0) {
        tvk::report() << "meshBoneUtil::bakeAtlasPacket() - ERROR! Texture size " << w << " x " << h
                      << ", atlas size " << W << " x " << H << " or frames " << start << " to " << end
                      << " cannot be baked.";
        return false;
    }

    const std::size_t count = 2 * std::size_t(n);
    packet.referenceUvs.assign(uvBuffer, uvBuffer + count);
    packet.atlasUvs.resize(count);
    for (std::size_t i = 0; i < count; i += 2) {
        // With w 512, W 1024 and offset.x 256, u 0 becomes 0.25 and u 1 becomes 0.75.
        packet.atlasUvs[i] = (uvBuffer[i] * w + offset.x) / W;
        packet.atlasUvs[i + 1] = (uvBuffer[i + 1] * h + offset.y) / H;
    }
    std::copy(packet.atlasUvs.begin(), packet.atlasUvs.end(), uvBuffer);
    computeMotorBounds(manager);

    // Copied out because the loop below replaces entries of the manager's table, and the restore
    // at the end needs the old corners and flags.
    std::map<int32_t, imageRect> saved;
    for (const auto& [tag, image] : manager.getImages())
        saved[tag] = {image.lower_pt, image.upper_pt, image.valid};
    // The character texture's images move with it; the sprites take their atlas rectangles. An
    // atlas one pixel wide or high gives no rectangle (its corners divide by size - 1).
    const bool atlasHasExtent = container.getWidth() > 1 && container.getHeight() > 1;
    for (const auto& [tag, rect] : saved) {
        if (tag >= 0) {
            const auto moveX = [&](float u) { return (u * w + offset.x) / W; };
            // Image corners count v upwards but the buffer counts it downwards, so v is flipped,
            // moved and flipped back: with h 100, H 200 and offset.y 50, v 1 becomes 0.75 and v 0
            // becomes 0.25.
            const auto moveY = [&](float v) { return 1.0f - ((1.0f - v) * h + offset.y) / H; };
            storeImage(manager.getImages(), tag,
                       {{moveX(rect.lower.x), moveY(rect.lower.y)}, {moveX(rect.upper.x), moveY(rect.upper.y)}, rect.valid});
        } else if (const uvAtlasContainer::member* sprite = container.findMember(-tag); sprite && atlasHasExtent) {
            // addAtlasImage negates the id again, so the sprite replaces the entry of its own tag.
            // The corner sums are made in 64 bits so they cannot overflow.
            manager.addAtlasImage(-tag, glm::vec2(float(sprite->x), float(sprite->y)),
                                  glm::vec2(float(int64_t(sprite->x) + sprite->width),
                                            float(int64_t(sprite->y) + sprite->height)),
                                  float(container.getWidth()), float(container.getHeight()));
        }
    }

    restartAt(manager, start);
    packet.uvWarpCache.initFrameRange(start, end);
    for (int frame = start; frame <= end; ++frame) {
        manager.runStep();
        packet.uvWarpCache.storeFrame(frame, regions);
    }

    // Has to come before the restore, while the motors' centres and scales are still those of the
    // atlas.
    for (meshUVSwapMotor* motor : manager.getMotors()) {
        if (!motor->getRegion()) continue;
        std::vector<uvSwapItem>& items = swapTable[motor->getRegion()->getName()];
        items.clear();
        for (const auto& [tag, image] : manager.getImages())
            items.push_back({motor->getUVCentre(), image.warpCentre, motor->scaleFor(image), tag});
    }

    images.clear();
    for (const auto& [tag, image] : manager.getImages())
        storeImage(images, tag, {image.lower_pt, image.upper_pt, image.valid});

    std::copy(packet.referenceUvs.begin(), packet.referenceUvs.end(), uvBuffer);
    computeMotorBounds(manager);
    manager.getImages().clear();
    for (const auto& [tag, rect] : saved)
        storeImage(manager.getImages(), tag, rect);

    // The regions end as the last frame left them on the character texture.
    restartAt(manager, start);
    // Nothing is stored in this pass; it only replaces the atlas warps left in the regions.
    for (int frame = start; frame <= end; ++frame)
        manager.runStep();
    packet.ready = true;
    return true;
}

bool writeUVsData(const std::string& path, const std::map<int32_t, meshUVImage>& images)
{
    // An empty list counts as success.
    if (images.empty()) return true;
    const auto build = [&images](rapidjson::Document& doc) {
        auto& alloc = doc.GetAllocator();
        const auto pair = [&alloc](const glm::vec2& v) {
            rapidjson::Value array(rapidjson::kArrayType);
            array.PushBack(v.x, alloc).PushBack(v.y, alloc);
            return array;
        };
        rapidjson::Value list(rapidjson::kArrayType);
        for (const auto& [tag, image] : images) {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("tag_id", image.tag_id, alloc);
            entry.AddMember("uv0", pair(image.lower_pt), alloc);
            entry.AddMember("uv1", pair(image.upper_pt), alloc);
            list.PushBack(entry, alloc);
        }
        return list;
    };
    return setJsonFileMember(path, "UVsData", build, "meshBoneUtil::writeUVsData()");
}

} // namespace meshBoneUtil
