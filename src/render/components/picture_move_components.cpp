/*
 * Shows pictures that follow the pointer: a plain one checked against a bounds box, and a mesh
 * region cut out of its image. For the region, the constructor does the heavy work: it builds a
 * tree of triangle boxes, tests pixels against it while cropping, and records the hits in a mask.
 * The same mask then decides which pixels are erased from the image and, later, which ones apply
 * moves. press must hit the picture before drag has any effect, and drag adds up the offset that
 * apply uses.
 */
#include "render/components/picture_move_components.h"

#include "foundation/image_file.h"
#include "foundation/mesh_coords.h"
#include "foundation/vector_util.h"
#include "model/mesh_grid.h"
#include "model/region_pixel_move.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/render_basic_texture_entity.h"
#include "render/texture_object.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cstdlib>

namespace {

glm::vec2 toGlm(const b2Vec2& v)
{
    return {v.x, v.y};
}

// An RGBA8 texture of image rows from the top, shown upright on a sprite.
std::unique_ptr<textureObject> uprightTexture(const uint8_t* pixels, int width, int height)
{
    return makeTextureFromImage(pixels, width, height, true, false, 0, 0, 0, 0, 0.0f, 1.0f, 1.0f, 0.0f);
}

} // namespace

draggablePicRenderComponent::draggablePicRenderComponent(basicGame* game, const std::string& name, bool withBounds,
                                                         textureObject* texture, const b2Vec2& size)
    : directibleGameProcessInterface(name), game(game)
{
    if (withBounds) {
        bounds = game->makeSprite(game->getPlainTexture(), 0.0f);
        if (bounds) {
            bounds->setColor(1.0f, 0.0f, 0.0f);
            bounds->opacity = 0.15f;
            bounds->visible = true;
        }
    }
    if (texture) {
        picture = game->makeSprite(texture, 0.0f);
        pictureWidth = texture->width;
        pictureHeight = texture->height;
    }
    if (picture)
        picture->size = size;
    game->addToUi(this);
}

draggablePicRenderComponent::~draggablePicRenderComponent()
{
    if (picture)
        picture->removeMark = true;
    if (bounds)
        bounds->removeMark = true;
}

void draggablePicRenderComponent::update()
{
    pulse.step();
    if (!picture)
        return;
    picture->opacity = std::clamp(pulse.getValue(), 0.0f, 1.0f);
    if (!bounds)
        return;
    b2Vec2 pMin, pMax, bMin, bMax;
    // Both boxes are read afresh each frame, so either sprite may be moved from outside. Without a
    // picture or bounds, inside keeps its former value.
    picture->getBounds(pMin, pMax);
    bounds->getBounds(bMin, bMax);
    inside = VectorUtil::boxInsideBox(toGlm(pMin), toGlm(pMax), toGlm(bMin), toGlm(bMax));
    if (inside) {
        bounds->setColor(0.9f, 0.9f, 0.9f);
        bounds->opacity = 0.35f;
    } else {
        bounds->setColor(1.0f, 0.0f, 0.0f);
        bounds->opacity = 0.5f;
    }
}

void draggablePicRenderComponent::press(const b2Vec2& point)
{
    // A press that misses ends any earlier drag, as dragging is set anew each time.
    dragging = picture && picture->hitTest(point);
    lastPoint = point;
}

void draggablePicRenderComponent::drag(const b2Vec2& point)
{
    if (!dragging)
        return;
    // Moving by the difference keeps the grabbed spot under the pointer: from (2, 3) to (2.5, 3)
    // the picture shifts by 0.5, wherever it was gripped.
    picture->position += point - lastPoint;
    lastPoint = point;
}

moveMeshAndPicRenderComponent::moveMeshAndPicRenderComponent(basicGame* game, const std::string& regionName)
    : game(game), regionName(regionName)
{
    // Registration comes before the early returns, so a component that stays empty still belongs
    // to the group.
    game->addToUi(this);
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    const meshGridEntity* region = grid ? grid->findGridEntity(regionName) : nullptr;
    if (!region)
        return;
    // The image buffer is released with std::free, not delete, and the loader also fills in width
    // and height.
    std::unique_ptr<uint8_t, decltype(&std::free)> image(
        loadAppleImage(grid->getTextureFilename(true), width, height), &std::free);
    if (!image) {
        tvk::report() << "Move region: cannot read the image of region \"" << regionName << "\"";
        width = height = 0;
        return;
    }
    // One flag per pixel, row by row from the top. Misses are never written, so false has to be
    // the starting value.
    insideMask.assign(size_t(width) * size_t(height), false);

    const auto [boxMin, boxMax] = region->computePackageBoundingBox(*grid);
    std::vector<glm::vec2> points = region->getGridPts(*grid);
    const glm::vec2 uvScale = grid->getAspectScale(false);
    // The points are scaled into texture units because insideTest compares them with pixel
    // positions divided by the image size.
    for (glm::vec2& p : points)
        p *= uvScale;
    for (const meshGridTri& tri : region->getTris())
        for (int corner = 0; corner < 3; ++corner) {
            const int v = tri.getIndex(corner);
            // A bad index becomes a corner at the origin instead of being skipped, which keeps
            // three corners per triangle and the triangle numbers aligned.
            triangleCorners.push_back(v >= 0 && v < int(points.size()) ? points[size_t(v)] : glm::vec2(0.0f));
        }
    // The tree must exist before the crop below, whose pixel test searches it.
    buildTriangleTree(points);

    const AppSideUtil::pixelRect r = AppSideUtil::texturePixelRect(boxMin, boxMax, width, height);
    const auto test = [this](int x, int y) { return insideTest(x, y); };
    const std::vector<uint8_t> lifted =
        AppSideUtil::cropImageRegion(image.get(), width, height, r.x0, r.y0, r.width, r.height, test);
    // The crop has now tested the box, so the mask can answer alone. Erasing the same box with the
    // same test then clears just the pixels that were lifted.
    maskComplete = true;
    AppSideUtil::fillImageRegion(image.get(), width, height, r.x0, r.y0, r.width, r.height, 0, 0, 0, 0, test);
    // Returning here leaves regionSprite null, which is what makes empty() true and apply refuse.
    if (lifted.empty()) {
        tvk::report() << "Move region: the box of region \"" << regionName << "\" does not fit its image";
        return;
    }
    regionTexture = uprightTexture(lifted.data(), r.width, r.height);
    imageTexture = uprightTexture(image.get(), width, height);

    const glm::vec2 imageSize = grid->getAspectScale(true);
    imageSprite = game->makeSprite(imageTexture.get(), 0.0f);
    if (imageSprite) {
        imageSprite->size = b2Vec2(imageSize.x, imageSize.y);
        // Sprites are placed by their centre, so half the size puts the image's lower left corner
        // on the origin.
        imageSprite->position = b2Vec2(imageSize.x * 0.5f, imageSize.y * 0.5f);
    }
    const auto [low, high] = region->computeBoundingBox(*grid);
    regionSprite = game->makeSprite(regionTexture.get(), 0.0f);
    if (regionSprite) {
        // A box from (1, 2) to (3, 6) gives a centre of (2, 4) and a size of 2 by 4, which puts
        // the lifted picture over the place it came from.
        regionSprite->position = b2Vec2(0.5f * (low.x + high.x), 0.5f * (low.y + high.y));
        regionSprite->size = b2Vec2(high.x - low.x, high.y - low.y);
    }
}

moveMeshAndPicRenderComponent::~moveMeshAndPicRenderComponent()
{
    // The sprites are deleted after this frame's drawing, but their textures go with this
    // component now: hidden, they are not drawn meanwhile.
    for (renderBasicTextureEntity* sprite : {regionSprite, imageSprite})
        if (sprite) {
            sprite->visible = false;
            sprite->removeMark = true;
        }
}

void moveMeshAndPicRenderComponent::buildTriangleTree(const std::vector<glm::vec2>& points)
{
    if (points.empty() || triangleCorners.empty())
        return;
    const auto [low, high] = VectorUtil::getMinMaxPts(triangleCorners);
    const glm::vec2 extent = high - low;
    const glm::vec2 margin = 0.1f * extent;
    triangleTree = std::make_unique<QuadTreeUtils::QuadTree>(
        0, QuadTreeUtils::Rectangle(low - margin, extent + margin));
    for (size_t i = 0; i + 2 < triangleCorners.size(); i += 3) {
        const auto [tMin, tMax] =
            VectorUtil::getMinMaxPts({triangleCorners[i], triangleCorners[i + 1], triangleCorners[i + 2]});
        auto entity = std::make_shared<QuadTreeUtils::Entity>(QuadTreeUtils::Rectangle(tMin, tMax - tMin));
        // The triangle's number is stored, not its corners: corners starting at 6 belong to
        // triangle 2, and insideTest multiplies by 3 to get back to 6.
        entity->getIndices().push_back(int(i / 3));
        triangleTree->insert(entity);
        // Searches return weak pointers; this list holds the entities so that they can still be
        // locked.
        triangleEntities.push_back(std::move(entity));
    }
    // A single query entity and result list serve every search, which spares an allocation per
    // pixel. insideTest therefore changes members and cannot run on two threads at once.
    queryEntity = std::make_shared<QuadTreeUtils::Entity>(QuadTreeUtils::Rectangle(0.0f, 0.0f, 0.0f, 0.0f));
    queryResults.reserve(500);
}

bool moveMeshAndPicRenderComponent::insideTest(int x, int y)
{
    const bool onImage = x >= 0 && y >= 0 && x < width && y < height;
    if (maskComplete && onImage)
        return insideMask[size_t(y) * size_t(width) + size_t(x)];
    if (!triangleTree || width <= 0 || height <= 0)
        return false;
    // Image rows run downwards and texture coordinates upwards. In a 200 by 100 image, pixel (50,
    // 25) becomes (0.25, 0.75).
    const glm::vec2 uv(float(x) / float(width), 1.0f - float(y) / float(height));
    queryEntity->getRect() = QuadTreeUtils::Rectangle(uv, 0.0001f, 0.0001f);
    triangleTree->retrieve(queryResults, *queryEntity);
    for (const auto& weak : queryResults) {
        const std::shared_ptr<QuadTreeUtils::Entity> entity = weak.lock();
        if (!entity || entity->getIndices().empty())
            continue;
        const QuadTreeUtils::Rectangle& rect = entity->getRect();
        // The tree yields candidates only; this box check drops the distant ones before the
        // triangle test.
        if (!VectorUtil::ptInBox(uv, rect.getPos(), rect.getPos() + glm::vec2(rect.getWidth(), rect.getHeight())))
            continue;
        const size_t t = size_t(entity->getIndices().front()) * 3;
        if (MeshCoords::ptInTriangle(triangleCorners[t], triangleCorners[t + 1], triangleCorners[t + 2], uv)) {
            if (onImage)
                insideMask[size_t(y) * size_t(width) + size_t(x)] = true;
            return true;
        }
    }
    return false;
}

void moveMeshAndPicRenderComponent::update()
{
    pulse.step();
    if (regionSprite)
        regionSprite->opacity = std::clamp(pulse.getValue(), 0.0f, 1.0f);
}

bool moveMeshAndPicRenderComponent::press(const b2Vec2& point)
{
    dragging = regionSprite && regionSprite->hitTest(point);
    lastPoint = point;
    return dragging;
}

void moveMeshAndPicRenderComponent::drag(const b2Vec2& point)
{
    if (!dragging)
        return;
    const b2Vec2 d = point - lastPoint;
    lastPoint = point;
    // The total runs across separate drags: (1, 0) followed by (0.5, -2) leaves (1.5, -2) for
    // apply.
    totalOffset += d;
    regionSprite->position += d;
}

bool moveMeshAndPicRenderComponent::apply(const std::string& sourceImagePath, const std::string& destinationImagePath)
{
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    if (wasApplied || empty() || !grid) {
        tvk::report() << "Move region: \"" << regionName << "\" has "
                      << (wasApplied ? "been applied already" : "no lifted pixels to apply");
        return false;
    }
    // Copies of the mask answer for the pixels as they were lifted.
    const std::vector<bool> mask = insideMask;
    const int w = width, h = height;
    const auto lifted = [mask, w, h](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y) * size_t(w) + size_t(x)];
    };
    // The result is stored directly, so a move that fails leaves wasApplied false and apply may be
    // called again.
    wasApplied = AppSideUtil::moveRegionPixelsAndMesh(sourceImagePath, destinationImagePath, *grid, regionName,
                                                      toGlm(totalOffset), lifted);
    return wasApplied;
}
