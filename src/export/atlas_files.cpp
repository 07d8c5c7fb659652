/*
 * Loads, packs and saves atlases kept as a container JSON with a PNG, and fits a further picture
 * in beside the members. addImageToContainer is the shared packing step: searchAtlasSize tries it
 * at growing sizes and throws the containers away, while repackExportAtlas runs it once at the
 * given size, bakes UVs from the packed positions and writes the picture. Both pack strictly, so
 * they judge a size by the same rule.
 */
#include "export/atlas_files.h"

#include <cstdlib>

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "motors/scene/mesh_uv_motor_manager.h"

namespace {

// The image loader's buffers are released with std::free, so unique_ptr's default delete would be
// the wrong call for them.
struct freeBuffer {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};
using pixelBuffer = std::unique_ptr<unsigned char, freeBuffer>;

// What the UV baking reads of the repacked atlas.
class containerView : public uvAtlasContainer {
public:
    explicit containerView(const TextureAtlas::Container& container) : container(container) {}
    int32_t getWidth() const override { return container.getWidth(); }
    int32_t getHeight() const override { return container.getHeight(); }
    // The result points at the one view field, so it holds only until the next call, and a
    // containerView cannot be shared between threads. The container has to outlive it.
    const member* findMember(int32_t imageId) const override
    {
        const auto found = container.findMember(imageId);
        if (!found) return nullptr;
        view = {found->img_id, found->x, found->y, found->width, found->height};
        return &view;
    }

private:
    const TextureAtlas::Container& container;
    mutable member view;
};

} // namespace

std::shared_ptr<TextureAtlas::Container> loadContainerWithImage(const std::string& jsonPath, const std::string& pngPath)
{
    int width = 0, height = 0;
    // Straight alpha: the pixels go back into a file unchanged.
    const pixelBuffer pixels(loadAppleImage(pngPath, width, height, false));
    auto container = std::make_shared<TextureAtlas::Container>();
    if (!container->loadFromFile(jsonPath, pixels.get(), width, height)) return nullptr;
    return container;
}

bool loadAtlasPortions(const std::string& jsonPath, meshUVMotorManager& manager)
{
    TextureAtlas::Container atlas;
    if (!atlas.loadFromFile(jsonPath)) return false;
    // The corners divide by the atlas size - 1.
    if (atlas.getWidth() <= 1 || atlas.getHeight() <= 1) return true;
    const float width = float(atlas.getWidth()), height = float(atlas.getHeight());
    for (const auto& member : atlas.getMembers()) {
        const glm::vec2 topLeft(float(member->x), float(member->y));
        const glm::vec2 size(float(member->width), float(member->height));
        // A member at (10, 20) with 30 by 40 pixels gives the corners (10, 20) and (40, 60). They
        // are still in pixels; the atlas size goes along for the division.
        manager.addAtlasImage(member->img_id, topLeft, topLeft + size, width, height);
    }
    return true;
}

std::shared_ptr<TextureAtlas::Member> addImageToContainer(TextureAtlas::Container& container,
                                                          const std::string& imagePath, bool strict)
{
    int width = 0, height = 0;
    const pixelBuffer pixels(loadAppleImage(imagePath, width, height, false));
    // Without pixels the sizes are reset, so the member never claims an area that has no data
    // behind it.
    if (!pixels) width = height = 0;
    auto member = container.addMember(width, height, pixels.get());
    if (container.packMembers(strict)) return member;
    container.removeMember(member->img_id);
    return nullptr;
}

std::shared_ptr<TextureAtlas::Container> createContainer(int size)
{
    return std::make_shared<TextureAtlas::Container>(size);
}

bool saveContainerAndImage(const TextureAtlas::Container& container, const std::string& jsonPath,
                           const std::string& pngPath)
{
    const auto image = container.getImage();
    if (!image) return false;
    // Each writer gets a temporary path from replaceFiles instead of the target itself. A
    // container without an image has already been turned away, with both files untouched.
    return replaceFiles(
        {{jsonPath, [&](const std::string& temp) { return container.writeJSONFile(temp); }},
         {pngPath, [&](const std::string& temp) {
              return saveAppleImage(temp, image->data(), container.getWidth(), container.getHeight(), false);
          }}});
}

int searchAtlasSize(const std::string& jsonPath, const std::string& pngPath, const std::string& imagePath,
                    int requestedSize, int steps)
{
    if (!fileExists(jsonPath) || steps <= 0) return requestedSize;
    const float half = static_cast<float>(requestedSize) * 0.5f;
    for (int i = 0; i < steps; ++i) {
        // With 1024 and 4 steps the candidates are 512, 640, 768 and 896. They rise, so the first
        // that fits is the smallest. Fractions are cut off: 5 with 2 steps tries 2 and 3.
        const int candidate = static_cast<int>(static_cast<float>(i) / static_cast<float>(steps) * half + half);
        // Loaded anew for each candidate, because resizing and a failed packing both leave the
        // container changed.
        const auto container = loadContainerWithImage(jsonPath, pngPath);
        if (!container) return requestedSize;
        container->resize(candidate);
        if (addImageToContainer(*container, imagePath, true)) return candidate;
    }
    return requestedSize;
}

std::shared_ptr<meshUVAtlasPacket> repackExportAtlas(
    const std::string& jsonPath, const std::string& pngPath, const std::string& characterImagePath,
    const std::string& outputPngPath, int startFrame, float atlasSize, int endFrame,
    const std::unordered_map<std::string, meshRenderRegion*>& regions, meshUVMotorManager& manager, float* uvs,
    int pointCount, std::map<std::string, std::vector<uvSwapItem>>& swapTable, std::map<int32_t, meshUVImage>& images)
{
    auto packet = std::make_shared<meshUVAtlasPacket>();
    const auto atlas = loadContainerWithImage(jsonPath, pngPath);
    if (!atlas) return packet;
    // Resized before the character picture is added, since that call also packs and must do so at
    // the export size.
    atlas->resize(static_cast<int>(atlasSize));
    const auto character = addImageToContainer(*atlas, characterImagePath, true);
    if (!character) return packet;

    const containerView view(*atlas);
    // The character's packed position goes in with its size, because its UVs have to land on that
    // rectangle of the atlas. The view reads the container live and so gives the sprites' packed
    // places.
    if (!meshBoneUtil::bakeAtlasPacket(*packet, startFrame, endFrame, regions, manager,
                                       static_cast<float>(character->width), static_cast<float>(character->height),
                                       static_cast<float>(atlas->getWidth()), static_cast<float>(atlas->getHeight()),
                                       view, uvs, pointCount, glm::vec2(character->x, character->y), swapTable,
                                       images))
        return packet;
    // Written only once the bake has succeeded. When the write fails the flag is cleared, so
    // bakeClip does not take UVs whose atlas picture is not on disk.
    if (!saveAppleImage(outputPngPath, atlas->getImage()->data(), atlas->getWidth(), atlas->getHeight(), false))
        packet->ready = false;
    return packet;
}
