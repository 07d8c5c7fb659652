#pragma once

// Two components for moving artwork by dragging it. draggablePicRenderComponent shows a
// picture the user drags, optionally over a bounds box that turns red while the picture
// leaves it. moveMeshAndPicRenderComponent lifts one meshed region out of the character's
// image (its pixels become a picture of their own, the rest of the image is shown without
// them), lets the user drag the lifted picture, and applies the drag to the image file and
// the mesh once. Both register in the game's "ui" group, which owns them. Main thread only.

#include "foundation/quad_tree.h"
#include "foundation/single_bounce_value.h"
#include "scene/directible_game_process_interface.h"

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class basicGame;
class renderBasicTextureEntity;
class textureObject;

class draggablePicRenderComponent : public directibleGameProcessInterface {
public:
    // The picture shows texture (not owned) at size world units; with withBounds a pale box
    // (placed by the owner through bounds) lies behind it.
    draggablePicRenderComponent(basicGame* game, const std::string& name, bool withBounds, textureObject* texture,
                                const b2Vec2& size);
    ~draggablePicRenderComponent() override;

    // Pulses the picture and colours the bounds by whether the picture lies strictly inside.
    void update() override;
    void press(const b2Vec2& point);
    void drag(const b2Vec2& point);

    renderBasicTextureEntity* picture = nullptr;
    renderBasicTextureEntity* bounds = nullptr;
    int32_t pictureWidth = 0, pictureHeight = 0;
    bool dragging = false;
    b2Vec2 lastPoint{0.0f, 0.0f};
    bool inside = true;

private:
    singleBounceValue pulse{0.0f, 1.0f, 0.05f};
    basicGame* game;
};

class moveMeshAndPicRenderComponent : public basicGameProcessInterface {
public:
    // Lifts the pixels of the global mesh grid's region of that name; a name no region has
    // leaves the component empty, with nothing to show or drag.
    moveMeshAndPicRenderComponent(basicGame* game, const std::string& regionName);
    ~moveMeshAndPicRenderComponent() override;

    void update() override;
    // Whether the press hit the lifted picture.
    bool press(const b2Vec2& point);
    void drag(const b2Vec2& point);
    // Moves the region's pixels in the source image by the dragged offset into the destination
    // image and the region's mesh with them. Applied once: a later call, or one on an empty
    // component, is refused (false, nothing changed), since the image and mesh have moved
    // and the lifted pixels no longer describe them.
    bool apply(const std::string& sourceImagePath, const std::string& destinationImagePath);

    // Whether the pixel (column x, row y from the top) lies in one of the region's triangles.
    bool insideTest(int x, int y);

    bool empty() const { return !regionSprite; }
    bool applied() const { return wasApplied; }
    const b2Vec2& getTotalOffset() const { return totalOffset; }
    const std::string& getRegionName() const { return regionName; }
    int imageWidth() const { return width; }
    int imageHeight() const { return height; }

    renderBasicTextureEntity* regionSprite = nullptr;
    renderBasicTextureEntity* imageSprite = nullptr;

private:
    void buildTriangleTree(const std::vector<glm::vec2>& points);

    basicGame* game;
    std::unique_ptr<textureObject> regionTexture, imageTexture;
    bool dragging = false;
    b2Vec2 lastPoint{0.0f, 0.0f};
    singleBounceValue pulse{0.2f, 1.0f, 0.05f};
    std::string regionName;
    // The region's triangles (corners in texture units) and a tree of their boxes.
    std::vector<glm::vec2> triangleCorners;
    std::unique_ptr<QuadTreeUtils::QuadTree> triangleTree;
    std::shared_ptr<QuadTreeUtils::Entity> queryEntity;
    std::vector<std::shared_ptr<QuadTreeUtils::Entity>> triangleEntities;
    std::vector<std::weak_ptr<QuadTreeUtils::Entity>> queryResults;
    // Pixels found inside; once complete, the mask alone answers.
    std::vector<bool> insideMask;
    bool maskComplete = false;
    int width = 0, height = 0;
    b2Vec2 totalOffset{0.0f, 0.0f};
    bool wasApplied = false;
};
