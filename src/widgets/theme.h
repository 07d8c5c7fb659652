#pragma once

// Sizes, colours and fonts shared by every widget of one screen. The screen creates it
// once; every widget reaches it through its parent chain. Sizes given in points are
// multiplied by the UI scale when stored. The colours follow a dark desktop palette
// (greys around 53, light text, blue selection) so tool windows sit well beside the
// main window.

#include "widgets/common.h"

#include <string>

namespace nanogui {

class Theme {
public:
    // Registers "sans" and "sans-bold" from the two buffers when both are given, else from
    // the built-in fonts, and the icon font "icons"; throws std::runtime_error
    // "Could not load fonts!" when one of them cannot be registered. The buffers are
    // copied.
    Theme(NVGcontext* ctx, const std::string& name, const uint8_t* regularFont, int regularSize,
          const uint8_t* boldFont, int boldSize, float scale);

    const std::string& name() const { return mName; }
    float scale() const { return mScale; }
    int scaled(float points) const { return int(points * mScale); }

    int mFontNormal = -1, mFontBold = -1, mFontIcons = -1;
    float mIconScale = 0.77f;

    int mStandardFontSize;
    int mButtonFontSize;
    int mTextBoxFontSize;
    int mWindowCornerRadius;
    int mWindowHeaderHeight;
    int mWindowDropShadowSize;
    int mButtonCornerRadius;
    float mTabBorderWidth;
    int mTabInnerMargin;
    int mTabMinButtonWidth;
    int mTabMaxButtonWidth;
    int mTabControlWidth;
    int mTabButtonHorizontalPadding;
    int mTabButtonVerticalPadding;

    Color mDropShadow;
    Color mTransparent;
    Color mBorderDark;
    Color mBorderLight;
    Color mBorderMedium;
    Color mTextColor;
    Color mDisabledTextColor;
    Color mTextColorShadow;
    Color mIconColor;
    Color mSelectionColor;

    Color mButtonGradientTopFocused;
    Color mButtonGradientBotFocused;
    Color mButtonGradientTopUnfocused;
    Color mButtonGradientBotUnfocused;
    Color mButtonGradientTopPushed;
    Color mButtonGradientBotPushed;

    Color mWindowFillUnfocused;
    Color mWindowFillFocused;
    Color mWindowTitleUnfocused;
    Color mWindowTitleFocused;
    Color mWindowHeaderGradientTop;
    Color mWindowHeaderGradientBot;
    Color mWindowHeaderSepTop;
    Color mWindowHeaderSepBot;
    Color mWindowPopup;
    Color mWindowPopupTransparent;

    Color mTextBoxFill;
    Color mTextBoxFillFocused;
    Color mCheckBoxFill;
    Color mSliderTrack;
    Color mSliderKnobOuter;
    Color mSliderKnobInner;
    Color mScrollTrack;
    Color mScrollKnob;

private:
    std::string mName;
    float mScale;
};

} // namespace nanogui
