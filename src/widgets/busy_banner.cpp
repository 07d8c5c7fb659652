/*
 * Builds a mostly upper-case message and paints it over a translucent band whose lighter left part
 * shows the progress. Drawing advances a call counter and passes it to the text function, so the
 * letter's speed follows the number of draws, not time.
 */
#include "widgets/busy_banner.h"

#include "render/vg/nanovg.h"

#include <cctype>

std::string busyBannerText(const std::string& text, unsigned long frame)
{
    std::string shown = text;
    for (char& c : shown)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The size is unsigned, so the subtraction below needs more than three characters to stay
    // above zero. With 10 characters the index runs from 0 to 6 and moves on every 5 frames.
    if (text.size() > 3) {
        const size_t keep = (frame / 5) % (text.size() - 3);
        shown[keep] = text[keep];
    }
    return shown;
}

void drawBusyBanner(const std::string& text, NVGcontext* ctx, int width, int height, float progress, float fontSize)
{
    if (text.empty())
        return;
    // Counts every banner frame of the program, so the letter keeps walking.
    static unsigned long frame = 0;
    ++frame;

    nvgBeginFrame(ctx, float(width), float(height), height > 0 ? float(width) / float(height) : 1.f);
    const float top = float(height / 2 - 75);
    nvgBeginPath(ctx);
    nvgRect(ctx, 0, top, float(width), 150);
    nvgFillColor(ctx, nvgRGBA(30, 30, 30, 192));
    nvgFill(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, 0, top, progress * float(width), 150);
    nvgFillColor(ctx, nvgRGBA(90, 90, 90, 192));
    nvgFill(ctx);

    nvgFontFace(ctx, "sans-bold");
    nvgFontSize(ctx, fontSize);
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFontBlur(ctx, 1);
    nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
    const std::string shown = busyBannerText(text, frame);
    nvgText(ctx, float(width / 2), float(height / 2), shown.c_str(), nullptr);
    nvgEndFrame(ctx);
}
