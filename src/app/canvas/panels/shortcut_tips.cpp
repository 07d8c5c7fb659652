/*
 * Keeps the list of shortcut tips with its on/off switch, and draws it as a panel with a title and
 * one line per entry. The setter, the getters and the drawing share one static state and take its
 * lock, so a list is never replaced while it is being drawn. Drawing goes in two passes: the first
 * measures the entries to size the panel, the second places the text from the bottom upwards.
 */
#include "app/canvas/panels/shortcut_tips.h"

#include "document/engine_values.h"
#include "document/motor_help.h"
#include "render/vg/nanovg.h"

#include <algorithm>
#include <mutex>

namespace AppSideUtil {

namespace {

struct shortcutTipsState {
    std::mutex lock;
    bool on = false;
    // (description, keys), as the shortcut table lists them.
    std::vector<std::pair<std::string, std::string>> tips;
};

// A static inside a function is built on first use, and the language makes that first use safe
// from several threads.
shortcutTipsState& tipsState()
{
    static shortcutTipsState state;
    return state;
}

} // namespace

void setShortcutTipsMode(bool on, const std::string& mainModeKey, const std::string& editModeKey,
                         const std::string& /*thirdKey*/)
{
    shortcutTipsState& state = tipsState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.on = on;
    if (on) state.tips = tvk::engine_state::getShortcutTips(mainModeKey, editModeKey);
}

bool getShortcutTipsShown()
{
    shortcutTipsState& state = tipsState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.on;
}

std::vector<std::pair<std::string, std::string>> getShownShortcutTips()
{
    shortcutTipsState& state = tipsState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The caller gets a copy and so needs no lock while reading it.
    if (!state.on) return {};
    return state.tips;
}

void drawShortcutTips(NVGcontext* ctx, float width, float height)
{
    shortcutTipsState& state = tipsState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Besides skipping empty work, this keeps the aspect ratio below from dividing by zero.
    if (!ctx || !state.on || state.tips.empty() || width <= 0.0f || height <= 0.0f) return;
    const float s = tvk::engine_state::getUIScale(2.0f);
    const float gap = 10.0f * s;
    const int align = NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE;

    nvgBeginFrame(ctx, width, height, width / height);
    nvgTextAlign(ctx, align);
    nvgFontFace(ctx, "bold");
    nvgFontSize(ctx, 20.0f * s);

    // The entries' extent, stacked from the top.
    float y = 0.0f, w = 0.0f, h = 0.0f;
    float keysBox[4], textBox[4];
    // Bounds are left, top, right, bottom, so [2] is the width reached and [3] the depth. Each
    // entry starts a gap below the deepest one so far: with a gap of 10 and text reaching 10
    // either side of its line, y goes 0, 20, 40 while h goes 10, 30, 50.
    for (const auto& [description, keys] : state.tips) {
        nvgTextBounds(ctx, 0.0f, y, keys.c_str(), nullptr, keysBox);
        h = std::max(h, keysBox[3]);
        nvgTextBounds(ctx, keysBox[2], y, description.c_str(), nullptr, textBox);
        h = std::max(h, textBox[3]);
        w = std::max(w, textBox[2]);
        y = gap + h;
    }

    const float x0 = width / 2.0f - w / 2.0f;
    const float left = x0 - 20.0f * s, top = height / 2.0f - h - 35.0f * s;
    // The panel is wider and taller than the measured text. With s = 1, w = 200, h = 100 in a view
    // of 800 by 600, x0 is 300 and the panel runs from 280 to 620 across and from 165 to 370 down.
    const float panelWidth = 1.7f * w, panelHeight = 1.7f * h + 35.0f * s;
    // A long list on a small canvas would run past its edges: the panel is then centred and
    // shrunk to fit.
    const float margin = 10.0f * s;
    if (left < margin || top < margin || left + panelWidth > width - margin ||
        top + panelHeight > height - margin) {
        // The 1.0 keeps a panel that merely sits too near an edge from growing; it is just
        // centred. A 340 wide panel in a 320 wide view gets (320 - 20) / 340, about 0.88.
        const float fit =
            std::min({1.0f, (width - 2.0f * margin) / panelWidth, (height - 2.0f * margin) / panelHeight});
        // Points go through these in reverse order: the panel's centre moves to the origin, is
        // scaled there, then lands on the view's centre.
        nvgTranslate(ctx, width / 2.0f, height / 2.0f);
        nvgScale(ctx, fit, fit);
        nvgTranslate(ctx, -(left + panelWidth / 2.0f), -(top + panelHeight / 2.0f));
    }
    nvgBeginPath(ctx);
    nvgRect(ctx, left, top, panelWidth, panelHeight);
    nvgFillColor(ctx, nvgRGBA(30, 30, 30, 230));
    nvgFill(ctx);

    const NVGcolor keysColour = nvgRGBA(255, 255, 155, 255);
    nvgFillColor(ctx, keysColour);
    nvgFontSize(ctx, 30.0f * s);
    nvgText(ctx, x0, height / 2.0f - h - 15.0f * s, "Useful Shortcuts", nullptr);
    nvgFontSize(ctx, 20.0f * s);
    nvgTextAlign(ctx, align);

    // The first entry lowest.
    y = height / 2.0f + h / 2.0f;
    for (const auto& [description, keys] : state.tips) {
        // Set again for each entry, because the one before ended in the regular face and white.
        nvgFontFace(ctx, "bold");
        nvgFillColor(ctx, keysColour);
        nvgTextBounds(ctx, x0, y, keys.c_str(), nullptr, keysBox);
        nvgText(ctx, x0, y, keys.c_str(), nullptr);
        nvgFontFace(ctx, "regular");
        nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
        nvgTextBounds(ctx, keysBox[2] + gap, y, description.c_str(), nullptr, textBox);
        nvgText(ctx, keysBox[2] + gap, y, description.c_str(), nullptr);
        // Moves up by the taller of the two texts plus the gap, so 20 high text with a gap of 10
        // steps 30.
        y -= std::max(keysBox[3] - keysBox[1], textBox[3] - textBox[1]) + gap;
    }
    nvgEndFrame(ctx);
}

} // namespace AppSideUtil
