#pragma once

// The easing-curve tool: replaces the stretch of a key curve between two keys by a standard
// easing shape. One window holds the choice of function ("Graph Type:") and of direction
// ("Ease Type:"), a live plot of the shape with a marker running along it, and Apply and
// Cancel. Apply samples the shape at every whole frame from the start key to the end key, fits
// keys to the samples and splices them into the curve, with one undo snapshot. The host view
// creates the module once its GL context exists, hands it the curve and the two keys before
// every frame, drives render and feeds it events, all on the main thread under its draw lock.

#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <vector>

class bezierPathSplineInterpolator;

namespace InterpUtilities {
class EaseFunction;
}

namespace nanogui {
class Button;
class ComboBox;
class Graph;
class Window;
} // namespace nanogui

namespace QVEaseFunc {

class QVEaseFunctions : public QVBaseProcessModule {
public:
    QVEaseFunctions();
    ~QVEaseFunctions() override;

    void render(int width, int height, bool offscreen, float time) override;
    void initUI() override;
    void createUI();
    // The plot: 60 samples of the chosen shape and direction, normalised to 0..1.
    void updateGraph();
    // Splices the chosen shape into the curve between the two keys; nothing without a curve.
    void applyEase();
    // The function whose name the function box shows, or null.
    const InterpUtilities::EaseFunction* chosenFunction() const;

    nanogui::Window* easeWindow = nullptr;
    nanogui::Graph* easeGraph = nullptr;
    nanogui::ComboBox* graphTypeBox = nullptr;
    nanogui::ComboBox* easeTypeBox = nullptr;
    nanogui::Button* applyButton = nullptr;
    nanogui::Button* cancelButton = nullptr;
    int lastViewSize[2] = {0, 0};
    std::vector<std::unique_ptr<InterpUtilities::EaseFunction>> easeFunctions;
    // Installed by the host: closes the window; refreshes the curve editor after an apply.
    std::function<void()> closeCallback;
    std::function<void()> appliedCallback;
    // Not owned.
    bezierPathSplineInterpolator* spline = nullptr;
    glm::vec2 splineStart{0.0f};
    glm::vec2 splineEnd{0.0f};
};

} // namespace QVEaseFunc
