/*
 * Turns pointer events into edits of a morph shape or moves of a test point, and paints both.
 * toScreen maps morph space to pixels for drawing and hit tests, and the motion handler applies
 * its inverse to pointer steps, so the two must change together. A press decides what is held,
 * motion moves it, and a release clears the state and reports a moved target.
 */
#include "tools/game_export/morph_target_ui.h"

#include <algorithm>
#include <cmath>

#include "model/morph_shape.h"
#include "render/vg/nanovg.h"

namespace gameExportUI {

morphTargetUI::morphTargetUI(nanogui::Widget* parent, MorphCoordsEncode::MorphShape* shape)
    : nanogui::Widget(parent), shape(shape)
{
}

glm::vec2 morphTargetUI::safeExtent() const
{
    if (movingTarget) return heldExtent;
    const glm::vec2 e = shape ? shape->getExtents() : glm::vec2(1.0f);
    return {e.x > 0.0f ? e.x : 1.0f, e.y > 0.0f ? e.y : 1.0f};
}

glm::vec2 morphTargetUI::toScreen(glm::vec2 point) const
{
    // The shorter side sets the scale for both axes. On a 400 by 300 pad m is 300; with a scale of
    // 0.7 and an x extent of 2, the point x = 1 lands 1 / 2 * 300 * 0.7 = 105 pixels right of the
    // middle.
    const float m = float(std::min(width(), height()));
    const glm::vec2 e = safeExtent();
    const nanogui::Vector2i at = position();
    return {float(at.x() + width() / 2) + point.x / e.x * m * scale,
            float(at.y() + height() / 2) + point.y / e.y * m * scale};
}

int morphTargetUI::pickRadius() const
{
    // Matches the radius the dots are drawn with, cut to whole pixels: a side of 310 gives 6.2, so
    // 6. As hits compares with "less than", a radius of 0 picks nothing.
    return int(float(std::min(width(), height())) * 0.02f);
}

bool morphTargetUI::hits(glm::vec2 point, const nanogui::Vector2i& pointer) const
{
    const glm::vec2 s = toScreen(point);
    const int dx = int(s.x) - pointer.x(), dy = int(s.y) - pointer.y();
    return int(std::sqrt(float(dx * dx + dy * dy))) < pickRadius();
}

bool morphTargetUI::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int)
{
    if (!shape) return false;
    // The flags are cleared before the callback runs, so a handler that uses the pad finds no drag
    // in progress and the live extent back in force.
    if (!down) {
        dragging = false;
        const bool moved = movingTarget && targetMoved;
        movingTarget = targetMoved = false;
        if (moved && targetMovedCallback) targetMovedCallback(selected);
        return true;
    }
    if (button != 0) return false;
    if (mode == editMode) {
        selected = noneIndex;
        const auto& targets = shape->getTargets();
        // The first hit in list order wins, so where two dots overlap the earlier target is
        // picked.
        for (size_t i = 0; i < targets.size(); ++i) {
            if (!hits(targets[i].pos, p)) continue;
            selected = int(i);
            // Must be read before movingTarget is set, as safeExtent returns heldExtent from then
            // on.
            heldExtent = safeExtent();
            movingTarget = true;
            targetMoved = false;
            if (selectCallback) selectCallback(selected);
            return true;
        }
        if (shape->getUseCentre() && hits({0.0f, 0.0f}, p)) {
            selected = restIndex;
            if (selectCallback) selectCallback(restIndex);
            return true;
        }
        return false;
    }
    dragging = hits(testPoint, p);
    return dragging;
}

bool morphTargetUI::mouseMotionEvent(const nanogui::Vector2i&, const nanogui::Vector2i& rel, int, int)
{
    if (!shape) return true;
    const float m = float(std::min(width(), height())) * scale;
    const glm::vec2 e = safeExtent();
    if (mode == editMode) {
        // The index is checked again because the shape is shared and its target list may have
        // shrunk since the press.
        if (!movingTarget || selected < 0 || selected >= int(shape->getTargets().size())) return true;
        if (rel.x() == 0 && rel.y() == 0) return true;
        // With m at 210 and an extent of 2, a step of 21 pixels moves the target by 21 / 210 * 2 =
        // 0.2.
        shape->getTargets()[size_t(selected)].pos += glm::vec2(rel.x(), rel.y()) / m * e;
        targetMoved = true;
        return true;
    }
    if (!dragging) return true;
    const glm::vec4 bounds = shape->getBounds();
    // bounds carries the lower limits in x and y and the upper ones in z and w.
    testPoint.x = std::clamp(testPoint.x + float(rel.x()) / m * e.x, bounds.x, bounds.z);
    testPoint.y = std::clamp(testPoint.y + float(rel.y()) / m * e.y, bounds.y, bounds.w);
    if (testPointCallback) testPointCallback(testPoint);
    return true;
}

bool morphTargetUI::mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                                   int modifiers)
{
    return mouseMotionEvent(p, rel, button, modifiers);
}

void morphTargetUI::draw(NVGcontext* ctx)
{
    if (!shape) return;
    nvgSave(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, float(position().x()), float(position().y()), float(width()), float(height()));
    nvgFillColor(ctx, nvgRGB(0, 0, 0));
    nvgFill(ctx);
    const auto& targets = shape->getTargets();
    // Fewer than three targets make no polygon, so the pad stays black, and the saved state still
    // has to be restored on this way out.
    if (targets.size() < 3) {
        nvgRestore(ctx);
        return;
    }
    nvgBeginPath(ctx);
    const glm::vec2 first = toScreen(targets[0].pos);
    nvgMoveTo(ctx, first.x, first.y);
    for (const MorphCoordsEncode::MorphTarget& target : targets) {
        const glm::vec2 s = toScreen(target.pos);
        nvgLineTo(ctx, s.x, s.y);
    }
    nvgClosePath(ctx);
    nvgFillColor(ctx, nvgRGB(100, 80, 0));
    nvgFill(ctx);

    const float radius = float(std::min(width(), height())) * 0.02f;
    const auto dot = [&](glm::vec2 at, NVGcolor colour, const std::string& caption, bool labelled) {
        const glm::vec2 s = toScreen(at);
        nvgBeginPath(ctx);
        nvgCircle(ctx, s.x, s.y, radius);
        nvgFillColor(ctx, colour);
        nvgFill(ctx);
        if (!labelled) return;
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, fontSize);
        nvgFillColor(ctx, nvgRGB(255, 255, 255));
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgText(ctx, s.x, s.y, caption.c_str(), nullptr);
    };
    const NVGcolor chosen = nvgRGB(250, 220, 0), plain = nvgRGB(70, 120, 0);
    for (size_t i = 0; i < targets.size(); ++i)
        dot(targets[i].pos, int(i) == selected ? chosen : plain, targets[i].name, true);
    if (shape->getUseCentre())
        dot({0.0f, 0.0f}, selected == restIndex ? chosen : plain, shape->getCentreName(), true);
    // Painted last so that the test point lies over the targets and the rest point.
    if (mode == testMode) dot(testPoint, dragging ? nvgRGB(255, 0, 0) : nvgRGB(200, 200, 200), "", false);
    nvgRestore(ctx);
}

} // namespace gameExportUI
