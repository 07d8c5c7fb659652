#pragma once

// The "Bezier Map" node of the particle graph. nodeBezierPanel plots a curve function over a
// range with two draggable handles (plot y grows upwards); nodeBezierWidget is the node's panel:
// the plot of the node's curve, its handles on the node's two tangents, and its six value rows.
// Dragging a handle reports the pointer's move in plot units through handleMoved, and the
// drag's start and end through pressRelease; the tool writes the tangents. Main thread.

#include "tools/particles/node_particle_panel.h"

#include <functional>
#include <vector>

namespace ParticleEngine {
class CalcBezierCurveVal;
}

namespace NanoComponent {

class nodeBezierPanel : public ComponentWidget {
public:
    using handleMovedCallback = std::function<void(int handle, const glm::vec2& delta, glm::vec2& point)>;

    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    // Taken only when it starts a handle drag (handle 0 wins where both are in reach).
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseMove(int x, int y, int width, int height) override;
    bool mouseUp(int x, int y, int button, int width, int height) override;

    // sampleCount points of curveFunction from xStart on, one step short of xEnd.
    void resample();
    glm::vec2 plotToView(const glm::vec2& p) const;
    glm::vec2 viewToPlot(const glm::vec2& v) const;

    std::function<float(float)> curveFunction;
    float xStart = 0.0f, xEnd = 0.0f, yStart = 0.0f, yEnd = 0.0f;
    glm::vec2 handles[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    NVGcolor curveColor = nvgRGBAf(0.0f, 1.0f, 0.35f, 1.0f);
    NVGcolor handleColor = nvgRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    NVGcolor backgroundColor = nvgRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    int sampleCount = 50;
    float strokeWidth = 1.0f;
    float handleRadius = 5.0f;
    std::vector<glm::vec2> samples;
    bool dragging = false;
    int dragHandle = -1;
    glm::vec2 margin{10.0f, 10.0f};
    glm::vec2 lastPlotPos{0.0f, 0.0f};
    handleMovedCallback handleMoved;
    std::function<void(int)> pressRelease;

private:
    void endDrag();
};

class nodeBezierWidget : public nodeParticlePanel {
public:
    explicit nodeBezierWidget(dataFlow::Object* node);

    // The plot and the rows "XStart", "XEnd", "YStart", "YEnd" (no socket), "XVal", "YVal".
    void iniBeziertUI(NVGcontext* ctx, float scale);
    void draw(NVGcontext* ctx, int mode, int width, int height) override;
    // The handles first; elsewhere as any panel.
    bool mouseDown(int x, int y, int button, int width, int height) override;
    bool mouseUp(int x, int y, int button, int width, int height) override;
    // Values, then the tangents clamped into the unit square and the plot resampled.
    void rebuild(NVGcontext* ctx) override;

    // Handle h's tangent moved by delta, clamped; point gets its new value.
    static void moveTangent(ParticleEngine::CalcBezierCurveVal& node, int handle, const glm::vec2& delta,
                            glm::vec2& point);

    nodeBezierPanel* bezierPanel = nullptr;

private:
    ParticleEngine::CalcBezierCurveVal* bezierNode() const;
    void syncBezierPanel();
};

} // namespace NanoComponent
