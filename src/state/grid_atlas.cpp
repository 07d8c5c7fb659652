/*
 * Rearranges the character picture and moves texture coordinates along with its pixels: it repacks
 * grid regions, changes the canvas size, measures clear borders and converts UVs to a trimmed
 * picture. The two functions that rewrite the file build the new picture in a zeroed buffer and
 * save it before they touch a rig UV, so a failed save leaves the UVs alone. Pixel rows count down
 * from the top while v runs up, which is why the vertical formulas work with 1 - v or the bottom
 * margin. A separate function renames grid regions after the rig regions matched to them.
 */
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

// The loaded pixels are released with free on every return path; a plain unique_ptr would call
// delete on them.
struct freeDeleter {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};

} // namespace

namespace AppSideUtil {

bool repackAtlas(const std::string& imagePath, int newWidth, int newHeight, meshGrid& grid,
                 meshBoneComposition& rig, int padding, bool skipEmpty)
{
    padding = std::max(padding, 0);
    // Widening to 64 bits before multiplying keeps a huge size from overflowing int and slipping
    // past the pixel limit.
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
    // Only indices are sorted, so one index still serves both boxes and regions; equal areas keep
    // their grid order. The areas are in UV units, which rank the regions of one picture as pixel
    // areas would.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return area(a) > area(b); });

    // Every region placed first: nothing is written unless all fit.
    maxRectsPacker packer;
    packer.init(newWidth, newHeight);
    std::vector<placement> placements;
    for (std::size_t i : order) {
        const auto [uvMin, uvMax] = boxes[i];
        // The box's top row comes from uvMax.y. In a 101 x 101 picture, u 0.25 to 0.75 spans
        // columns 25 to 75, and v 0.5 to 1 spans rows 0 to 50.
        const glm::vec2 sourceMin(float(width - 1) * uvMin.x, (1.0f - uvMax.y) * float(height - 1));
        const glm::vec2 sourceMax(float(width - 1) * uvMax.x, (1.0f - uvMin.y) * float(height - 1));
        // Padding counts on both sides: a span of 50 pixels with padding 2 asks for 54.
        const auto w = int32_t(sourceMax.x - sourceMin.x + 2.0f * float(padding));
        const auto h = int32_t(sourceMax.y - sourceMin.y + 2.0f * float(padding));
        const packRect placed = packer.insert(w, h, kBestShortSideFit);
        // A height below 1 is taken as no room and gives up the whole repack before any pixel is
        // copied.
        if (placed.height < 1) return false;
        placements.push_back({placed, sourceMin, sourceMax, uvMin, uvMax, regions[i].getName()});
    }

    std::vector<unsigned char> atlas(std::size_t(newWidth) * std::size_t(newHeight) * 4, 0);
    // The new UVs are applied only once the picture is written.
    std::vector<std::pair<meshTriPackage*, std::vector<glm::vec2>>> newUvs;
    for (const placement& entry : placements) {
        const auto match = matches.find(entry.name);
        const bool hasRegions = match != matches.end() && !match->second.empty();
        // The rectangle is already reserved by now, so a skipped region leaves its place
        // transparent.
        if (skipEmpty && match != matches.end() && !hasRegions) continue;
        const int x0 = entry.placed.x + padding, y0 = entry.placed.y + padding;
        const int x1 = entry.placed.x + entry.placed.width - padding - 1;
        const int y1 = entry.placed.y + entry.placed.height - padding - 1;
        const int left = int(entry.sourceMin.x), top = int(entry.sourceMin.y);
        for (int k = 0; k < y1 - y0; ++k) {
            // The box's pixels lie in the picture; a window past its edge copies less.
            const int columns = std::min(x1 - x0, width - left);
            if (top + k >= height || columns <= 0) break;
            // Source and atlas rows can differ in length, so each row is copied by itself, at four
            // bytes a pixel.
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
                // The UV becomes a position within the old box; a box without width or height
                // yields 0 instead of dividing by zero.
                const float u = span.x > 0.0f ? (uv.x - entry.uvMin.x) / span.x : 0.0f;
                const float v = span.y > 0.0f ? (uv.y - entry.uvMin.y) / span.y : 0.0f;
                uv.x = float(x0) / float(newWidth) + u * float(x1 - x0) / float(newWidth);
                // v 0 lands on row y1 and v 1 on row y0: with a new height of 100, y0 10 and y1
                // 50, they become 0.5 and 0.9.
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

// Matches are taken once, before any renaming, because they are looked up by the old names.
// Unmatched regions wait for a second pass, so makeUniqueEntityName runs with the rig names
// already in the grid.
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

namespace {

constexpr int kLargestAtlasCanvasSide = 16384;

// The colour bytes count too: a pixel with alpha 0 but a non-zero red byte is not clear and stops
// a trim.
bool clearAtlasPixel(const unsigned char* pixel)
{
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 0;
}

} // namespace

bool resizeAtlasCanvas(const std::string& imagePath, int newWidth, int newHeight, meshBoneComposition& rig)
{
    if (newWidth <= 0 || newHeight <= 0 || newWidth > kLargestAtlasCanvasSide || newHeight > kLargestAtlasCanvasSide)
        return false;
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, freeDeleter> source(loadAppleImage(imagePath, width, height, false));
    if (!source) return false;
    // The artwork the rig's regions show is never cut away.
    for (const meshTriPackage* package : rig.getTriPackages())
        for (const glm::vec2& uv : package->getTriUvs()) {
            // In a picture 200 wide, a UV at u 0.75 reaches column 150, so a requested width of
            // 100 grows to 150. Height is measured down from the top edge, hence 1 - v.
            newWidth = std::max(newWidth, int(uv.x * float(width)));
            newHeight = std::max(newHeight, int((1.0f - uv.y) * float(height)));
        }
    // The check at the start covers only the requested size; growing to the UVs can pass the
    // largest side, so it is capped again before the buffer is allocated.
    newWidth = std::min(newWidth, kLargestAtlasCanvasSide);
    newHeight = std::min(newHeight, kLargestAtlasCanvasSide);
    std::vector<unsigned char> canvas(std::size_t(newWidth) * std::size_t(newHeight) * 4, 0);
    const int rowBytes = std::min(width, newWidth) * 4;
    // Only the rows and columns both sizes share are copied; the rest of the canvas keeps its
    // zeros and stays transparent.
    for (int y = 0; y < std::min(height, newHeight); ++y)
        std::memcpy(&canvas[std::size_t(y) * std::size_t(newWidth) * 4], source.get() + std::size_t(y) * std::size_t(width) * 4,
                    std::size_t(rowBytes));
    if (!saveAppleImage(imagePath, canvas.data(), newWidth, newHeight, false)) return false;
    // Old size over new keeps each UV on its pixel: going from 200 to 400 wide gives sx 0.5, and u
    // 0.5 becomes 0.25, still column 100.
    scaleAllUVs(rig, float(width) / float(newWidth), float(height) / float(newHeight));
    return true;
}

// Scaling the distance from the top fits pixels that stay at the top-left corner: with sy 0.5, v
// 0.5 becomes 0.75, and v 1 stays 1.
void scaleAllUVs(meshBoneComposition& rig, float sx, float sy)
{
    for (meshTriPackage* package : rig.getTriPackages())
        for (glm::vec2& uv : package->getTriUvs())
            uv = glm::vec2(uv.x * sx, 1.0f - (1.0f - uv.y) * sy);
}

transparentMargins findTransparentMargins(const unsigned char* pixels, int width, int height)
{
    transparentMargins margins;
    if (!pixels || width <= 0 || height <= 0) return margins;
    const auto columnClear = [&](int x) {
        for (int y = 0; y < height; ++y)
            if (!clearAtlasPixel(pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4)) return false;
        return true;
    };
    const auto rowClear = [&](int y) {
        for (int x = 0; x < width; ++x)
            if (!clearAtlasPixel(pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4)) return false;
        return true;
    };
    int left = 0;
    while (left < width && columnClear(left))
        ++left;
    // Nothing visible: nothing to trim to.
    if (left == width) return margins;
    int right = 0;
    // This loop and the row loops below need no bound: the left scan has found a column with a
    // pixel that is not clear, and that pixel stops them all.
    while (columnClear(width - 1 - right))
        ++right;
    int top = 0;
    while (rowClear(top))
        ++top;
    int bottom = 0;
    while (rowClear(height - 1 - bottom))
        ++bottom;
    // One clear line is kept as a border: five clear columns give a margin of 4, and none gives 0
    // rather than -1.
    margins.left = std::max(left - 1, 0);
    margins.right = std::max(right - 1, 0);
    margins.top = std::max(top - 1, 0);
    margins.bottom = std::max(bottom - 1, 0);
    return margins;
}

// The margins must leave at least one column and one row, or the division below fails; those from
// findTransparentMargins do for a picture that is not empty. For a width of 100 with margins 10
// and 20, 70 columns remain, and u 0.5 becomes (50 - 10) / 70, about 0.571. UVs inside the cut
// margins fall outside 0 to 1 and are not clamped.
std::vector<glm::vec2> remapUVsToTrimmedImage(const std::vector<glm::vec2>& uvs, int width, int height,
                                              const transparentMargins& margins)
{
    const float trimmedWidth = float(width - margins.left - margins.right);
    const float trimmedHeight = float(height - margins.top - margins.bottom);
    std::vector<glm::vec2> remapped;
    remapped.reserve(uvs.size());
    // v runs up from the bottom row, so the bottom margin is what it loses.
    for (const glm::vec2& uv : uvs)
        remapped.emplace_back((uv.x * float(width) - float(margins.left)) / trimmedWidth,
                              (uv.y * float(height) - float(margins.bottom)) / trimmedHeight);
    return remapped;
}

} // namespace AppSideUtil
