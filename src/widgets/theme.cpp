/*
 * Sets up the look that widgets share: registers three fonts with the NanoVG context, then fills
 * in sizes and colours. Widgets such as TextBox choose the fonts by the names given here ("sans",
 * "sans-bold", "icons") and read the other fields directly. The sizes follow the scale while the
 * colours are fixed. Construction ends with all three fonts available or throws.
 */
#include "widgets/theme.h"

#include "platform/platform_services.h"
#include "render/vg/nanovg.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace nanogui {

namespace {

// The context frees the copy it is given.
int fontFromBuffer(NVGcontext* ctx, const char* name, const uint8_t* data, int size)
{
    // NanoVG releases font memory with free, so the copy has to come from malloc and not from new.
    // The caller's buffer is no longer needed once this returns.
    auto* copy = static_cast<unsigned char*>(std::malloc(size_t(size)));
    // The same value NanoVG returns for a font it cannot load, so the constructor needs just one
    // kind of check.
    if (!copy)
        return -1;
    std::memcpy(copy, data, size_t(size));
    return nvgCreateFontMem(ctx, name, copy, size, 1);
}

// A font the context already knows by that name, else the bundled file.
int builtInFont(NVGcontext* ctx, const char* name, const char* resource)
{
    // Lets a further theme on the same context reuse the font instead of loading the file again.
    const int known = nvgFindFont(ctx, name);
    if (known >= 0)
        return known;
    const std::string path = getResourcePathString(resource, "ttf");
    return path.empty() ? -1 : nvgCreateFont(ctx, name, path.c_str());
}

} // namespace

Theme::Theme(NVGcontext* ctx, const std::string& name, const uint8_t* regularFont, int regularSize,
             const uint8_t* boldFont, int boldSize, float scale)
    : mName(name), mScale(scale)
{
    // The buffers count only as a pair: with one of them missing, both fonts come from the bundled
    // files.
    if (regularFont && boldFont) {
        mFontNormal = fontFromBuffer(ctx, "sans", regularFont, regularSize);
        mFontBold = fontFromBuffer(ctx, "sans-bold", boldFont, boldSize);
    } else {
        mFontNormal = builtInFont(ctx, "sans", "Font-Regular");
        mFontBold = builtInFont(ctx, "sans-bold", "Font-Bold");
    }
    // Icons use the bundled regular font under a name of their own, even when the caller supplied
    // the text fonts.
    mFontIcons = builtInFont(ctx, "icons", "Font-Regular");
    // Thrown before any size or colour is set; fonts registered up to here stay in the context.
    if (mFontNormal < 0 || mFontBold < 0 || mFontIcons < 0)
        throw std::runtime_error("Could not load fonts!");

    mStandardFontSize = scaled(16);
    mButtonFontSize = scaled(20);
    // TextBox copies this in its constructor and derives its height from it.
    mTextBoxFontSize = scaled(20);
    mWindowCornerRadius = scaled(2);
    mWindowHeaderHeight = scaled(30);
    mWindowDropShadowSize = scaled(10);
    mButtonCornerRadius = scaled(2);
    // Computed straight from the scale as a fraction: 0.75 at scale 1, 1.5 at scale 2.
    mTabBorderWidth = 0.75f * scale;
    mTabInnerMargin = scaled(5);
    mTabMinButtonWidth = scaled(20);
    mTabMaxButtonWidth = scaled(160);
    mTabControlWidth = scaled(20);
    mTabButtonHorizontalPadding = scaled(10);
    mTabButtonVerticalPadding = scaled(2);

    // A dark desktop palette: window grey 53, base 25, light text, blue selection.
    mDropShadow = Color(0, 0, 0, 128);
    mTransparent = Color(0, 0, 0, 0);
    mBorderDark = Color(20, 20, 20, 255);
    mBorderLight = Color(90, 90, 90, 255);
    mBorderMedium = Color(32, 32, 32, 255);
    mTextColor = Color(235, 235, 235, 255);
    mDisabledTextColor = Color(127, 127, 127, 255);
    mTextColorShadow = Color(0, 0, 0, 160);
    // A copy, so it has to follow the text colour's assignment and does not track later changes to
    // it.
    mIconColor = mTextColor;
    // In a text box this marks the focused border and, made translucent, the selected text.
    mSelectionColor = Color(42, 130, 218, 255);

    mButtonGradientTopFocused = Color(84, 84, 84, 255);
    mButtonGradientBotFocused = Color(66, 66, 66, 255);
    mButtonGradientTopUnfocused = Color(70, 70, 70, 255);
    mButtonGradientBotUnfocused = Color(56, 56, 56, 255);
    // Runs from dark to light, the reverse of the two gradients above, which makes a pushed button
    // look sunken.
    mButtonGradientTopPushed = Color(38, 38, 38, 255);
    mButtonGradientBotPushed = Color(46, 46, 46, 255);

    mWindowFillUnfocused = Color(50, 50, 50, 245);
    mWindowFillFocused = Color(53, 53, 53, 250);
    mWindowTitleUnfocused = Color(200, 200, 200, 190);
    mWindowTitleFocused = Color(255, 255, 255, 235);
    mWindowHeaderGradientTop = Color(68, 68, 68, 255);
    mWindowHeaderGradientBot = Color(58, 58, 58, 255);
    mWindowHeaderSepTop = Color(92, 92, 92, 255);
    mWindowHeaderSepBot = Color(25, 25, 25, 255);
    mWindowPopup = Color(45, 45, 45, 255);
    // The popup grey with no opacity, so a blend between the two fades out without changing shade.
    mWindowPopupTransparent = Color(45, 45, 45, 0);

    mTextBoxFill = Color(25, 25, 25, 255);
    mTextBoxFillFocused = Color(30, 30, 30, 255);
    mCheckBoxFill = Color(25, 25, 25, 255);
    mSliderTrack = Color(25, 25, 25, 255);
    mSliderKnobOuter = Color(200, 200, 200, 255);
    mSliderKnobInner = Color(150, 150, 150, 255);
    mScrollTrack = Color(25, 25, 25, 160);
    mScrollKnob = Color(110, 110, 110, 220);
}

} // namespace nanogui
