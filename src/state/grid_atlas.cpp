#include "state/grid_atlas.h"

#include "foundation/image_file.h"
#include "foundation/max_rects_packer.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Where one grid region's pixels go: the packer's rectangle (padding included) and the
// region's box in the old picture, in pixels and in UVs (v up).
struct placement {
    packRect placed;
    glm::vec2 sourceMin;
    glm::vec2 sourceMax;
    glm::vec2 uvMin;
    glm::vec2 uvMax;
    std::string name;
};

struct freeDeleter {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};

} // namespace

namespace AppSideUtil {

bool repackAtlas(const std::string& imagePath, int newWidth, int newHeight, meshGrid& grid,
                 meshBoneComposition& rig, int padding, bool skipEmpty)
{
    padding = std::max(padding, 0);
    if (newWidth <= 0 || newHeight <= 0 || int64_t(newWidth) * newHeight > kMaxImagePixels) return false;
    int width = 0, height = 0;
    // Straight alpha: the pixels are written back to a file.
    std::unique_ptr<unsigned char, freeDeleter> source(loadAppleImage(imagePath, width, height, false));
    if (!source) return false;

    const auto matches = rig.matchGridEntities(grid);
    std::vector<meshGridEntity>& regions = grid.getGridEntities();
    std::vector<std::pair<glm::vec2, glm::vec2>> boxes;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        boxes.push_back(regions[i].computePackageBoundingBox(grid));
        order.push_back(i);
    }
    const auto area = [&](std::size_t i) {
        const glm::vec2 size = boxes[i].second - boxes[i].first;
        return size.x * size.y;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return area(a) > area(b); });

    // Every region placed first: nothing is written unless all fit.
    maxRectsPacker packer;
    packer.init(newWidth, newHeight);
    std::vector<placement> placements;
    for (std::size_t i : order) {
        const auto [uvMin, uvMax] = boxes[i];
        const glm::vec2 sourceMin(float(width - 1) * uvMin.x, (1.0f - uvMax.y) * float(height - 1));
        const glm::vec2 sourceMax(float(width - 1) * uvMax.x, (1.0f - uvMin.y) * float(height - 1));
        const auto w = int32_t(sourceMax.x - sourceMin.x + 2.0f * float(padding));
        const auto h = int32_t(sourceMax.y - sourceMin.y + 2.0f * float(padding));
        const packRect placed = packer.insert(w, h, kBestShortSideFit);
        if (placed.height < 1) return false;
        placements.push_back({placed, sourceMin, sourceMax, uvMin, uvMax, regions[i].getName()});
    }

    std::vector<unsigned char> atlas(std::size_t(newWidth) * std::size_t(newHeight) * 4, 0);
    // The new UVs are applied only once the picture is written.
    std::vector<std::pair<meshTriPackage*, std::vector<glm::vec2>>> newUvs;
    for (const placement& entry : placements) {
        const auto match = matches.find(entry.name);
        const bool hasRegions = match != matches.end() && !match->second.empty();
        if (skipEmpty && match != matches.end() && !hasRegions) continue;
        const int x0 = entry.placed.x + padding, y0 = entry.placed.y + padding;
        const int x1 = entry.placed.x + entry.placed.width - padding - 1;
        const int y1 = entry.placed.y + entry.placed.height - padding - 1;
        const int left = int(entry.sourceMin.x), top = int(entry.sourceMin.y);
        for (int k = 0; k < y1 - y0; ++k) {
            // The box's pixels lie in the picture; a window past its edge copies less.
            const int columns = std::min(x1 - x0, width - left);
            if (top + k >= height || columns <= 0) break;
            std::memcpy(&atlas[(std::size_t(y0 + k) * std::size_t(newWidth) + std::size_t(x0)) * 4],
                        source.get() + (std::size_t(top + k) * std::size_t(width) + std::size_t(left)) * 4,
                        std::size_t(columns) * 4);
        }
        if (!hasRegions) continue;
        const glm::vec2 span = entry.uvMax - entry.uvMin;
        for (const std::string& name : match->second) {
            meshTriPackage* package = rig.getTriPackageByName(name);
            if (!package) continue;
            std::vector<glm::vec2> uvs = package->getTriUvs();
            for (glm::vec2& uv : uvs) {
                const float u = span.x > 0.0f ? (uv.x - entry.uvMin.x) / span.x : 0.0f;
                const float v = span.y > 0.0f ? (uv.y - entry.uvMin.y) / span.y : 0.0f;
                uv.x = float(x0) / float(newWidth) + u * float(x1 - x0) / float(newWidth);
                uv.y = (1.0f - float(y1) / float(newHeight)) + v * float(y1 - y0) / float(newHeight);
            }
            newUvs.emplace_back(package, std::move(uvs));
        }
    }
    if (!saveAppleImage(imagePath, atlas.data(), newWidth, newHeight, false)) return false;
    for (auto& [package, uvs] : newUvs)
        package->getTriUvs() = std::move(uvs);
    return true;
}

void renameMeshesByRig(meshGrid& grid, meshBoneComposition& rig)
{
    const auto matches = rig.matchGridEntities(grid);
    std::vector<meshGridEntity*> unmatched;
    for (meshGridEntity& entity : grid.getGridEntities()) {
        const auto found = matches.find(entity.getName());
        if (found != matches.end() && !found->second.empty())
            entity.setName(found->second.front());
        else
            unmatched.push_back(&entity);
    }
    for (meshGridEntity* entity : unmatched)
        entity->setName(grid.makeUniqueEntityName());
}

} // namespace AppSideUtil
