/*
 * Turns the selected force field's curves into a dial, and drags on that dial back into curve
 * keys. computeGeometry samples the curves at the current frame; draw, mouseDown and mouseMove
 * each call it afresh, so for one view size the picture and the hit tests agree and no shape is
 * stored. mouseDown chooses which drag flag to set, and mouseMove keys the curve belonging to that
 * flag. Angles are degrees in the curves and labels, radians in the drawing and rotation calls.
 */
#include "app/canvas/panels/nano_force_field_component.h"

#include "model/mesh_bone_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/force_field_motor.h"
#include "platform/ui_bridge.h"
#include "render/vg/nanovg.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <sstream>

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Also the reach of a press in mouseDown; the larger dragged radius only affects drawing.
constexpr float kHandleRadius = 15.0f;
constexpr float kDraggedHandleRadius = 20.0f;
// Null both when the field has no curve of that name and when its interpolator is of another type.
bezierPathSplineInterpolator* findCurve(forceFieldMotor& field, const char* name)
{
    return dynamic_cast<bezierPathSplineInterpolator*>(field.getInterpolator(name));
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 45.0 becomes
// "45".
std::string formatNumber(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// White text over a dark shadow.
void drawLabel(NVGcontext* ctx, const glm::vec2& at, const std::string& text)
{
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFontSize(ctx, 25.0f);
    nvgFontFace(ctx, "sans-bold");
    nvgFillColor(ctx, nvgRGBA(10, 10, 10, 255));
    nvgText(ctx, at.x, at.y, text.c_str(), nullptr);
    nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
    nvgText(ctx, at.x - 2.0f, at.y - 2.0f, text.c_str(), nullptr);
}

void drawHandle(NVGcontext* ctx, const glm::vec2& at, bool dragged)
{
    nvgBeginPath(ctx);
    nvgCircle(ctx, at.x, at.y, dragged ? kDraggedHandleRadius : kHandleRadius);
    nvgFillColor(ctx, dragged ? nvgRGBA(255, 0, 0, 255) : nvgRGBA(255, 255, 50, 220));
    nvgFill(ctx);
}

} // namespace

std::optional<nanoForceFieldComponent::dialGeometry> nanoForceFieldComponent::computeGeometry(int width, int height)
{
    forceFieldMotor* field = tvk::engine_state::getSelectedForceField();
    if (!field)
        return std::nullopt;
    bezierPathSplineInterpolator* angleCurve = findCurve(*field, "angle");
    bezierPathSplineInterpolator* deltaCurve = findCurve(*field, "angleDelta");
    if (!angleCurve || !deltaCurve || !findCurve(*field, "scale"))
        return std::nullopt;

    const float frame = float(tvk::engine_state::getCurrentTime());
    dialGeometry g{};
    g.angleCurve = angleCurve;
    g.deltaCurve = deltaCurve;
    g.angle = angleCurve->valueAtStep(frame);
    const float delta = deltaCurve->valueAtStep(frame);
    // An angle of 30 with a delta of 20 gives a dial from 10 to 50.
    g.low = g.angle - delta;
    g.high = g.angle + delta;
    // Three tenths of the mean side: a view of 800 by 600 gives a radius of 210 around (400, 300),
    // so an angle of 90 puts the tip near (400, 90).
    g.radius = float(width + height) * 0.5f * 0.3f;
    g.centre = {float(width / 2), float(height / 2)};
    // Negated: a positive angle points up on a screen whose y grows downwards.
    const glm::vec2 arm{g.radius, 0.0f};
    g.tip = g.centre + meshBoneUtil::rotateVec2(arm, -g.angle * kDegToRad);
    g.lowHandle = g.centre + meshBoneUtil::rotateVec2(arm, -g.low * kDegToRad);
    g.highHandle = g.centre + meshBoneUtil::rotateVec2(arm, -g.high * kDegToRad);
    return g;
}

nanoForceFieldComponent::nanoForceFieldComponent()
{
    active = true;
    pass = 1;
}

bool nanoForceFieldComponent::isActive() { return tvk::engine_state::getSelectedForceField() && active; }

void nanoForceFieldComponent::draw(NVGcontext* ctx, int mode, int width, int height)
{
    const auto g = computeGeometry(width, height);
    if (!g)
        return;
    nvgSave(ctx);

    nvgBeginPath(ctx);
    // Clockwise runs toward growing angles, so the negated high end has to come first: 10 to 50 is
    // drawn from -50 to -10. With the ends swapped, the arc would cover the other 320 degrees.
    nvgArc(ctx, g->centre.x, g->centre.y, g->radius, -g->high * kDegToRad, -g->low * kDegToRad, NVG_CW);
    nvgStrokeWidth(ctx, 25.0f);
    nvgStrokeColor(ctx, nvgRGBA(255, 192, 0, 150));
    nvgStroke(ctx);

    nvgBeginPath(ctx);
    nvgMoveTo(ctx, g->centre.x, g->centre.y);
    nvgLineTo(ctx, g->tip.x, g->tip.y);
    nvgClosePath(ctx);
    nvgStrokeWidth(ctx, 5.0f);
    nvgStrokeColor(ctx, nvgRGBA(80, 255, 0, 220));
    nvgStroke(ctx);

    drawHandle(ctx, g->tip, draggingAngle);
    if (draggingAngle)
        drawLabel(ctx, g->tip, "Angle: " + formatNumber(g->angle));
    // Both spread handles react together, since either one edits the same delta.
    for (const glm::vec2& handle : {g->lowHandle, g->highHandle}) {
        drawHandle(ctx, handle, draggingSpread);
        if (draggingSpread)
            drawLabel(ctx, handle, "Delta: " + formatNumber(std::fabs(g->angle - g->low)));
    }

    nvgRestore(ctx);
}

bool nanoForceFieldComponent::mouseDown(int x, int y, int button, int width, int height)
{
    const auto g = computeGeometry(width, height);
    if (!g)
        return false;
    const glm::vec2 p{float(x), float(y)};
    if (button == 1) {
        // The direction handle is tested first and wins where handles overlap, as they do at a
        // delta of 0.
        if (glm::distance(p, g->tip) <= kHandleRadius)
            draggingAngle = true;
        else if (glm::distance(p, g->lowHandle) <= kHandleRadius || glm::distance(p, g->highHandle) <= kHandleRadius)
            draggingSpread = true;
        else
            return false;
        lastPointer = p;
        // Pushed before any key is written, so the snapshot holds the curves as they were before
        // the drag.
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        return true;
    }
    if (button == 0 && (draggingAngle || draggingSpread)) {
        tvk::ui_bridge::setRigViewRecomputeCache();
        draggingAngle = draggingSpread = false;
    }
    return false;
}

bool nanoForceFieldComponent::mouseMove(int x, int y, int width, int height)
{
    if (!draggingAngle && !draggingSpread)
        return false;
    const auto g = computeGeometry(width, height);
    if (!g)
        return false;
    lastPointer = {float(x), float(y)};
    const float dx = float(x) - float(width) / 2.0f, dy = float(y) - float(height) / 2.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    // On the centre itself there is no direction to key.
    if (length <= 0.0f)
        return true;
    // acos alone gives 0 to 180 and cannot tell above from below, so the sign comes from dy:
    // straight above the centre is 90, straight below is -90.
    float theta = std::acos(dx / length) * 57.29578f;
    if (dy > 0.0f)
        theta = -theta;
    const float frame = float(tvk::engine_state::getCurrentTime());
    if (draggingAngle) {
        g->angleCurve->setKey(frame, theta);
    } else {
        // The two directions may lie on either side of the 180 degree seam, so the shorter way
        // round is taken: an angle of 170 and a pointer at -170 differ by 340, which becomes a
        // spread of 20.
        float spread = std::fabs(theta - g->angle);
        if (spread > 180.0f)
            spread = 360.0f - spread;
        g->deltaCurve->setKey(frame, spread);
    }
    return true;
}
