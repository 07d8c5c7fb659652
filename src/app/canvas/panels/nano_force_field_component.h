#pragma once

// The force-field dial drawn over the rig canvas in its force-field mode: the selected field's
// direction ("angle") and half spread ("angleDelta") at the current frame as an arc, a
// direction line and three handles around the view's centre. Dragging the direction handle or
// either spread handle keys those curves at the current frame; a press pushes one undo
// snapshot and the release asks the canvas for one recompute, so a whole drag is one edit.
// View pixels, y down; the canvas passes presses as button 1 and releases as button 0, both
// through mouseDown. Main thread.

#include "widgets/nano_component.h"

#include <glm/vec2.hpp>

#include <optional>

class bezierPathSplineInterpolator;

class nanoForceFieldComponent : public NanoComponent::Component {
public:
    // The dial's shape for a view of that size, or nothing without a selected field that
    // has the "angle", "angleDelta" and "scale" curves.
    struct dialGeometry {
        bezierPathSplineInterpolator* angleCurve;
        bezierPathSplineInterpolator* deltaCurve;
        float angle, low, high;
        float radius;
        glm::vec2 centre, tip, lowHandle, highHandle;
    };
    static std::optional<dialGeometry> computeGeometry(int width, int height);

    nanoForceFieldComponent();

    // Only while a force field is selected.
    bool isActive() override;
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;

    bool draggingAngle = false;
    bool draggingSpread = false;
    glm::vec2 lastPointer{0.0f, 0.0f};
};
