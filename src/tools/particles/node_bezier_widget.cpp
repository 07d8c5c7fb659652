/*
 * Draws a node's curve with two draggable handles and turns pointer moves into changes of the
 * node's tangents. The panel converts between plot and view coordinates: drawing goes one way,
 * dragging the other. The node holds the real values, and the widget copies its tangents into the
 * panel's handles before each draw. A drag runs from mouseDown through mouseMove to endDrag, with
 * handleMoved passing each step out. The curve is cached as samples, so a change to the tangents
 * shows only after resample.
 */
#include "tools/particles/node_bezier_widget.h"

#include "particles/calc_nodes.h"

#include <glm/geometric.hpp>

namespace NanoComponent {

// ---- nodeBezierPanel ----

glm::vec2 nodeBezierPanel::plotToView(const glm::vec2& p) const
{
    // Divides by the range, so callers must rule out an empty one first. In a 250 by 250 panel
    // with margin 10 and range 0 to 1, the point (0.5, 0.25) lands 125 right of and 182.5 below
    // the panel's corner: the inner side is 230, and y is flipped.
    const glm::vec2 s = getScaledSize(), a = getAbsolutePos();
    const float w = s.x - 2.0f * margin.x, h = s.y - 2.0f * margin.y;
    const float px = (p.x - xStart) / (xEnd - xStart) * w;
    const float py = h - (p.y - yStart) / (yEnd - yStart) * h;
    return {a.x + margin.x + px, a.y + margin.y + py};
}

glm::vec2 nodeBezierPanel::viewToPlot(const glm::vec2& v) const
{
    // Exact inverse of plotToView: offsets 125 and 182.5 give (0.5, 0.25) again. Nothing is
    // clamped, so a pointer outside the plot gives values beyond the range.
    const glm::vec2 s = getScaledSize(), a = getAbsolutePos();
    const float w = s.x - 2.0f * margin.x, h = s.y - 2.0f * margin.y;
    return {(xEnd - xStart) * ((v.x - (a.x + margin.x)) / w) + xStart,
            (yEnd - yStart) * ((h - (v.y - (a.y + margin.y))) / h) + yStart};
}

void nodeBezierPanel::resample()
{
    samples.resize(size_t(std::max(0, sampleCount)));
    if (!curveFunction)
        return;
    const float n = float(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Dividing by the count and not by count minus one puts the last of 50 samples at t =
        // 0.98.
        const float t = float(i) / n;
        const float x = (1.0f - t) * xStart + t * xEnd;
        samples[i] = {x, curveFunction(x)};
    }
}

void nodeBezierPanel::draw(NVGcontext* ctx, int, int, int)
{
    if (!isActive())
        return;
    const glm::vec2 a = getAbsolutePos(), s = getScaledSize();
    nvgSave(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, a.x, a.y, s.x, s.y);
    nvgFillColor(ctx, backgroundColor);
    nvgFill(ctx);
    // An empty range has no plot.
    if (!curveFunction || xEnd == xStart || yEnd == yStart) {
        nvgRestore(ctx);
        return;
    }
    nvgStrokeWidth(ctx, strokeWidth);
    nvgStrokeColor(ctx, curveColor);
    // Fills the cache on the first draw or after sampleCount changed. A changed curve with the
    // same count is not noticed here; whoever changes it calls resample.
    if (samples.size() != size_t(sampleCount))
        resample();
    nvgBeginPath(ctx);
    for (size_t i = 0; i < samples.size(); ++i) {
        const glm::vec2 v = plotToView(samples[i]);
        if (i == 0)
            nvgMoveTo(ctx, v.x, v.y);
        else
            nvgLineTo(ctx, v.x, v.y);
    }
    nvgStroke(ctx);

    // The handle lines start at the plot's lower left and upper right corners, whatever the
    // curve's values there are.
    const glm::vec2 start = plotToView({xStart, yStart}), end = plotToView({xEnd, yEnd});
    const float r = handleRadius * getAccumulatedScale();
    nvgStrokeColor(ctx, handleColor);
    nvgFillColor(ctx, handleColor);
    for (int k = 0; k < 2; ++k) {
        const glm::vec2 anchor = k == 0 ? start : end, handle = plotToView(handles[k]);
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, anchor.x, anchor.y);
        nvgLineTo(ctx, handle.x, handle.y);
        nvgStroke(ctx);
        nvgBeginPath(ctx);
        nvgCircle(ctx, handle.x, handle.y, r);
        nvgFill(ctx);
    }
    nvgRestore(ctx);
}

bool nodeBezierPanel::mouseDown(int x, int y, int, int, int)
{
    if (!isActive() || xEnd == xStart || yEnd == yStart)
        return false;
    const glm::vec2 p{float(x), float(y)};
    const float r = handleRadius * getAccumulatedScale();
    for (int k = 0; k < 2 && !dragging; ++k) {
        if (glm::distance(p, plotToView(handles[k])) <= r) {
            dragging = true;
            dragHandle = k;
        }
    }
    // The first move is measured from this point, so grabbing a handle off its centre does not
    // make it jump.
    lastPlotPos = viewToPlot(p);
    if (dragging && pressRelease)
        pressRelease(0);
    return dragging;
}

void nodeBezierPanel::endDrag()
{
    // Reported before the state is cleared, so the callback can still read dragHandle.
    if (pressRelease)
        pressRelease(1);
    dragHandle = -1;
    dragging = false;
}

bool nodeBezierPanel::mouseMove(int x, int y, int, int)
{
    if (!dragging)
        return false;
    const glm::vec2 p = viewToPlot({float(x), float(y)});
    if (handleMoved) {
        const glm::vec2 delta = p - lastPlotPos;
        lastPlotPos = p;
        // The callback may write the handle's new position straight into the panel through the
        // last argument. The resample follows because the curve depends on the tangents just
        // changed.
        handleMoved(dragHandle, delta, handles[dragHandle == 0 ? 0 : 1]);
        resample();
    }
    // Leaving the panel ends the drag as a release would, so the handle does not stay attached if
    // the button goes up elsewhere.
    if (!isInside(x, y))
        endDrag();
    return true;
}

bool nodeBezierPanel::mouseUp(int x, int y, int button, int width, int height)
{
    if (dragging)
        endDrag();
    return ComponentWidget::mouseUp(x, y, button, width, height);
}

// ---- nodeBezierWidget ----

nodeBezierWidget::nodeBezierWidget(dataFlow::Object* node) : nodeParticlePanel(node) {}

ParticleEngine::CalcBezierCurveVal* nodeBezierWidget::bezierNode() const
{
    return dynamic_cast<ParticleEngine::CalcBezierCurveVal*>(node);
}

void nodeBezierWidget::iniBeziertUI(NVGcontext* ctx, float scale)
{
    rows.clear();
    auto box = std::make_unique<nodeContainer>();
    box->fillColor = nvgRGBAf(0.0f, 0.1f, 0.15f, 1.0f);
    box->position = {0.0f, 1.2f * titleSize};
    box->setLayout(0, {10.0f, 10.0f}, 10.0f);
    auto plot = std::make_unique<nodeBezierPanel>();
    plot->size = {250.0f * scale, 250.0f * scale};
    ParticleEngine::CalcBezierCurveVal* curveNode = bezierNode();
    // The lambda keeps a raw node pointer, so the node must outlive the plot. Control points are
    // updated on each call so that fresh tangents count; a node of another type gives a flat line
    // at 0.
    plot->curveFunction = [curveNode](float x) {
        if (!curveNode)
            return 0.0f;
        curveNode->updateControlPoints();
        float bx = 0.0f, by = 0.0f;
        curveNode->bezierCurve->evaluate(bx, by, x);
        return by;
    };
    // The tree owns the plot and the container; bezierPanel and content only point into it. Both
    // are set before rebuild, which uses them.
    bezierPanel = static_cast<nodeBezierPanel*>(box->addChild(std::move(plot)));
    if (node) {
        for (const char* name : {"XStart", "XEnd", "YStart", "YEnd"})
            addCustomNormalValProperty(scale, box.get(), node->getProperty(name), false);
        for (const char* name : {"XVal", "YVal"})
            addCustomNormalValProperty(scale, box.get(), node->getProperty(name), true);
    }
    box->performLayout(ctx);
    content = static_cast<nodeContainer*>(addChild(std::move(box)));
    rebuild(ctx);
    setPassMovesToChildren(true);
}

void nodeBezierWidget::syncBezierPanel()
{
    ParticleEngine::CalcBezierCurveVal* curveNode = bezierNode();
    if (!bezierPanel || !curveNode)
        return;
    // Clamping comes before the resample, so the samples show the final tangents. Until the unit
    // range is set here, the panel's range is empty and it neither draws a curve nor takes a
    // press.
    curveNode->clampTangents(-1);
    bezierPanel->xStart = 0.0f;
    bezierPanel->xEnd = 1.0f;
    bezierPanel->yStart = 0.0f;
    bezierPanel->yEnd = 1.0f;
    bezierPanel->resample();
}

void nodeBezierWidget::rebuild(NVGcontext* ctx)
{
    refreshValues();
    syncBezierPanel();
    if (content)
        content->performLayout(ctx);
    fitSizeToChildren();
}

void nodeBezierWidget::draw(NVGcontext* ctx, int mode, int width, int height)
{
    if (!isActive())
        return;
    if (bezierPanel && node) {
        bezierPanel->handles[0] = node->getVec2Val("Tangent1");
        bezierPanel->handles[1] = node->getVec2Val("Tangent2");
    }
    drawFrame(ctx);
    ComponentWidget::draw(ctx, mode, width, height);
}

bool nodeBezierWidget::mouseDown(int x, int y, int button, int width, int height)
{
    // Only the left button can grab a handle; a press that misses both goes on to the normal panel
    // handling.
    if (bezierPanel && button == 0 && bezierPanel->mouseDown(x, y, button, width, height))
        return true;
    return nodeParticlePanel::mouseDown(x, y, button, width, height);
}

bool nodeBezierWidget::mouseUp(int x, int y, int button, int width, int height)
{
    if (bezierPanel && bezierPanel->dragging)
        bezierPanel->mouseUp(x, y, button, width, height);
    return nodeParticlePanel::mouseUp(x, y, button, width, height);
}

void nodeBezierWidget::moveTangent(ParticleEngine::CalcBezierCurveVal& node, int handle, const glm::vec2& delta,
                                   glm::vec2& point)
{
    const char* name = handle == 0 ? "Tangent1" : "Tangent2";
    const glm::vec2 value = (handle == 0 || handle == 1) ? node.getVec2Val(name) : glm::vec2(0.0f);
    node.setVec2Val(name, value + delta);
    node.clampTangents(-1);
    // Read back after the clamp: a tangent at x = 0.9 moved by 0.3 would be 1.2, but the caller
    // gets 1.0, the value the node holds.
    point = node.getVec2Val(name);
}

} // namespace NanoComponent
