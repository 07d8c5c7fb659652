/*
 * Draws the corner text of the rig canvas with NanoVG from names stored beforehand by the setters.
 * loadFonts must have found the bold font before anything shows, and setBoneInfo starts a
 * countdown that draw runs down by one per call. The edit mode passed to draw then picks the
 * bone's region list with its colour key, or the single region name. One mutex guards the stored
 * names, the font state and the counter.
 */
#include "render/rig_display_module.h"

#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"

namespace {

constexpr float kFontSize = 20.0f;
constexpr float kLeft = 10.0f;
constexpr float kTop = 20.0f;
constexpr float kIndent = 35.0f;
constexpr float kLineStep = 25.0f;
constexpr float kKeyFontSize = 16.0f;
constexpr float kKeySwatch = 14.0f;
// Above the canvas's mode line in its lower left corner.
constexpr float kKeyBottom = 60.0f;

// One line of text in a frame of its own.
void drawLine(NVGcontext* ctx, int width, int height, float x, float y, const std::string& text,
              NVGcolor colour)
{
    // nvgBeginFrame resets the drawing state, so font, size, alignment and colour have to be set
    // after it for each line.
    nvgBeginFrame(ctx, float(width), float(height), float(width) / float(height));
    nvgFontFace(ctx, "bold");
    nvgFontSize(ctx, kFontSize);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFillColor(ctx, colour);
    nvgText(ctx, x, y, text.c_str(), nullptr);
    nvgEndFrame(ctx);
}

// The colours of the weight overlay, named at the canvas's lower left: what the selected
// bone moves (white, grey where partly) and what no bone moves yet (red).
void drawWeightKey(NVGcontext* ctx, int width, int height, const std::string& boneName)
{
    const struct {
        NVGcolor swatch;
        std::string text;
    } rows[] = {{nvgRGBA(255, 255, 255, 255), "Moves with " + boneName + " (grey: partly)"},
                {nvgRGBA(255, 0, 0, 255), "Moves with no bone yet"}};
    nvgBeginFrame(ctx, float(width), float(height), float(width) / float(height));
    nvgFontFace(ctx, "bold");
    nvgFontSize(ctx, kKeyFontSize);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    // The rows' middle line, not their top. At a height of 600 the first row sits at 515 and the
    // second at 540, which is kKeyBottom above the lower edge.
    float y = float(height) - kKeyBottom - kLineStep;
    for (const auto& row : rows) {
        nvgBeginPath(ctx);
        nvgRect(ctx, kLeft, y - kKeySwatch / 2.0f, kKeySwatch, kKeySwatch);
        nvgFillColor(ctx, row.swatch);
        nvgFill(ctx);
        // Text uses the same fill colour as shapes, so the swatch's colour must be replaced before
        // the label is drawn.
        nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
        nvgText(ctx, kLeft + kKeySwatch + 8.0f, y, row.text.c_str(), nullptr);
        y += kLineStep;
    }
    nvgEndFrame(ctx);
}

} // namespace

void RigDisplayModule::loadFonts(NVGcontext* ctx)
{
    // The canvas's context usually holds the interface fonts already.
    int regular = nvgFindFont(ctx, "regular"), bold = nvgFindFont(ctx, "bold");
    // nvgFindFont gives -1 for an unknown name. If either font is missing, both handles are taken
    // from the registration.
    if (regular < 0 || bold < 0) {
        const InterfaceFonts fonts = registerInterfaceFonts(ctx);
        regular = fonts.regular;
        bold = fonts.bold;
    }
    std::lock_guard<std::mutex> lock(data_lock);
    fontNormal = regular;
    fontBold = bold;
    // Drawing uses the bold face alone, so a missing regular font does not hold the text back.
    is_ready = bold >= 0;
}

// Restarts the wait on each call, even with unchanged names; a caller that repeats it every frame
// would keep the text hidden.
void RigDisplayModule::setBoneInfo(const std::string& boneName, const std::vector<std::string>& regionNames)
{
    std::lock_guard<std::mutex> lock(data_lock);
    selected_bone_name = boneName;
    selected_bone_region_names = regionNames;
    ready_cnter = kReadyFrames;
}

// Does not start a wait itself, but draw tests the counter for both modes, so a region name is
// also held back while a bone update is waiting.
void RigDisplayModule::setRegionName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(data_lock);
    selected_region_name = name;
}

bool RigDisplayModule::waitsToShow() const
{
    std::lock_guard<std::mutex> lock(data_lock);
    return ready_cnter > 0;
}

void RigDisplayModule::draw(NVGcontext* ctx, int boneEditMode, int boneSubmode, int width, int height)
{
    std::lock_guard<std::mutex> lock(data_lock);
    // Counted first, so that the frame that ends the wait shows the text.
    if (ready_cnter > 0) --ready_cnter;
    if (ctx && width > 0 && height > 0 && is_ready && ready_cnter < 1) {
        const NVGcolor white = nvgRGBA(255, 255, 255, 255);
        const NVGcolor names = nvgRGBA(255, 255, 185, 255);
        if (boneEditMode == 2 && boneSubmode == 10) {
            if (!selected_bone_name.empty()) drawWeightKey(ctx, width, height, selected_bone_name);
            // An empty list stands for all regions, so it gets its own sentence instead of a
            // heading with nothing under it.
            if (selected_bone_region_names.empty()) {
                drawLine(ctx, width, height, kLeft, kTop, selected_bone_name + " has all regions", white);
            } else {
                drawLine(ctx, width, height, kLeft, kTop, selected_bone_name + " has regions:", white);
                float y = kTop + kLineStep;
                for (const std::string& region : selected_bone_region_names) {
                    drawLine(ctx, width, height, kIndent, y, region, names);
                    y += kLineStep;
                }
            }
        } else if (boneEditMode == 1 && !selected_region_name.empty()) {
            drawLine(ctx, width, height, kLeft, kTop, "Region:", white);
            // Measuring depends on the current face, size and alignment, so these must match what
            // drawLine uses, or the name would not line up behind the label.
            nvgFontFace(ctx, "bold");
            nvgFontSize(ctx, kFontSize);
            nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
            float bounds[4] = {0, 0, 0, 0};
            nvgTextBounds(ctx, kLeft, kTop, "Region:", nullptr, bounds);
            // bounds[2] is the right edge of "Region:", and the name starts 5 units after it.
            drawLine(ctx, width, height, bounds[2] + 5.0f, kTop, selected_region_name, names);
        }
    }
}
