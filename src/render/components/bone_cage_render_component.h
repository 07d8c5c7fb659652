#pragma once

// The bone cage on the rig canvas: a shaded quad over the cage's four corners and eight
// handles, one at each corner (0 to 3) and one at each edge midpoint (4 to 7), sized to the
// view and pulsing. It draws the controller's cage and answers which handle a point picks;
// the controller moves the corners. Registered by the canvas in its "ui" group.

#include "foundation/single_bounce_value.h"
#include "scene/directible_game_process_interface.h"

#include <box2d/b2_math.h>

#include <array>
#include <string>

class basicGame;
class renderBasicTextureEntity;
namespace meshBoneUtil {
class boneMeanValueCage;
}

class boneCageRenderComponent : public directibleGameProcessInterface {
public:
    // The corner pairs of the edge handles 4 to 7.
    static constexpr std::array<std::array<int, 2>, 4> kEdgeCorners{{{0, 1}, {2, 3}, {0, 3}, {1, 2}}};

    // Hidden until a cage is set and shown.
    boneCageRenderComponent(const std::string& name, basicGame* game, meshBoneUtil::boneMeanValueCage* cage);
    ~boneCageRenderComponent() override;

    void update() override;
    // The first handle under the point becomes the picked one; a miss keeps the last pick.
    int hitTestHandles(const b2Vec2& point);
    int getSelectedHandle() const { return selectedHandle; }
    void clearSelectedHandle() { selectedHandle = -1; }
    void setSizeFactor(float factor) { sizeFactor = factor; }
    // Not owned; null hides nothing by itself.
    void setCage(meshBoneUtil::boneMeanValueCage* newCage) { cage = newCage; }
    meshBoneUtil::boneMeanValueCage* getCage() const { return cage; }
    void setVisible(bool visible) override;
    bool isVisible() const;
    // The handle's place in the world, as last laid out.
    b2Vec2 getHandlePosition(int handle) const;

private:
    basicGame* game;
    meshBoneUtil::boneMeanValueCage* cage;
    // Owned by the render manager.
    renderBasicTextureEntity* quad = nullptr;
    std::array<renderBasicTextureEntity*, 8> handles{};
    singleBounceValue pulse{0.5f, 1.0f, 0.01f};
    int selectedHandle = -1;
    float sizeFactor = 1.0f;
};
