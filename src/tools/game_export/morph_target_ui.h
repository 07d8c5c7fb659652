#pragma once

#include <functional>

#include <glm/vec2.hpp>

#include "widgets/widget.h"

namespace MorphCoordsEncode {
class MorphShape;
}

namespace gameExportUI {

// The pad of the "Morph Targets" window: the morph shape drawn as the polygon of its targets,
// each labelled with its clip. In edit mode a click picks a target or the rest point and a drag
// moves the picked target (the rest point stays at the origin); in test mode the test point is
// dragged within the shape's bounding box. Morph space +y is drawn downwards. The shape belongs
// to the engine state and is read afresh on every event and draw.
class morphTargetUI : public nanogui::Widget {
public:
    static constexpr int noneIndex = -2;
    static constexpr int restIndex = -1;
    static constexpr int editMode = 0;
    static constexpr int testMode = 1;

    morphTargetUI(nanogui::Widget* parent, MorphCoordsEncode::MorphShape* shape);

    // Morph space to pad pixels.
    glm::vec2 toScreen(glm::vec2 point) const;

    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                          int modifiers) override;
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                        int modifiers) override;
    void draw(NVGcontext* ctx) override;

    MorphCoordsEncode::MorphShape* shape = nullptr;
    float fontSize = 18.0f;
    float scale = 0.7f;
    int selected = noneIndex;
    int mode = editMode;
    glm::vec2 testPoint{0.0f, 0.0f};
    bool dragging = false;
    std::function<void(int)> selectCallback;
    std::function<void(glm::vec2)> testPointCallback;
    // A target was moved by a drag in edit mode (its index), once the drag ends.
    std::function<void(int)> targetMovedCallback;

private:
    bool hits(glm::vec2 point, const nanogui::Vector2i& pointer) const;
    int pickRadius() const;
    // The shape's extent with no axis of zero width, so a flat shape maps and drags finitely.
    glm::vec2 safeExtent() const;

    // A target's drag in edit mode: the pad keeps the scale it had at the press until the
    // release, so the target stays under the pointer while the extent it changes grows.
    bool movingTarget = false;
    bool targetMoved = false;
    glm::vec2 heldExtent{1.0f, 1.0f};
};

} // namespace gameExportUI
