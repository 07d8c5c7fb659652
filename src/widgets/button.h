#pragma once

// A push button with a caption and an optional icon (a font glyph, or a vector image
// handle below 1024). Behaviour flags: normal, radio (one pushed per group or parent),
// toggle, popup. Beside the usual look this program's buttons may cut long captions, draw
// an image icon at a set size and offset, and turn their background off. A disabled
// button ignores clicks.

#include "widgets/widget.h"

#include <functional>
#include <vector>

namespace nanogui {

class Button : public Widget {
public:
    enum Flags { NormalButton = 1 << 0, RadioButton = 1 << 1, ToggleButton = 1 << 2, PopupButton = 1 << 3 };
    enum class IconPosition { Left, LeftCentered, RightCentered, Right };

    Button(Widget* parent, const std::string& caption = "Untitled", int icon = 0);

    const std::string& caption() const { return mCaption; }
    void setCaption(const std::string& caption) { mCaption = caption; }
    const Color& backgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const Color& color) { mBackgroundColor = color; }
    const Color& textColor() const { return mTextColor; }
    void setTextColor(const Color& color) { mTextColor = color; }
    int icon() const { return mIcon; }
    void setIcon(int icon) { mIcon = icon; }
    int flags() const { return mFlags; }
    void setFlags(int flags) { mFlags = flags; }
    IconPosition iconPosition() const { return mIconPosition; }
    void setIconPosition(IconPosition position) { mIconPosition = position; }
    bool pushed() const { return mPushed; }
    void setPushed(bool pushed) { mPushed = pushed; }

    const std::function<void()>& callback() const { return mCallback; }
    void setCallback(const std::function<void()>& callback) { mCallback = callback; }
    const std::function<void(bool)>& changeCallback() const { return mChangeCallback; }
    void setChangeCallback(const std::function<void(bool)>& callback) { mChangeCallback = callback; }

    const std::vector<Button*>& buttonGroup() const { return mButtonGroup; }
    void setButtonGroup(const std::vector<Button*>& group) { mButtonGroup = group; }

    // Size and offset of an image icon, in points (stored times the UI scale); a size of
    // (-1, -1) fits the icon to the caption height.
    void setIconSize(int w, int h);
    const Vector2i& iconSize() const { return mIconSize; }
    void setIconOffset(int x, int y);
    const Vector2i& iconOffset() const { return mIconOffset; }
    // Captions longer than this are cut to (length - 2) characters and ".."; -1: never.
    void setMaxCaptionLength(int length) { mMaxCaptionLength = length; }
    int maxCaptionLength() const { return mMaxCaptionLength; }
    void setDrawBackground(bool draw) { mDrawBackground = draw; }
    bool drawBackground() const { return mDrawBackground; }

    // The own font size when set, else the theme's button font size.
    int buttonFontSize() const;

    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

protected:
    // The press logic shared by the button kinds; answers whether the event was taken.
    bool handlePress(const Vector2i& p, int button, bool down);
    // Cuts the caption for good when a maximum length is set and exceeded.
    void applyMaxCaptionLength();
    // Background, border and, for images, the icon at the given rectangle.
    void drawFrame(NVGcontext* ctx);
    // Draws an image icon into the box, faded when disabled.
    void drawImageIcon(NVGcontext* ctx, float x, float y, float h, float fallbackHeight);

    std::string mCaption;
    int mIcon;
    IconPosition mIconPosition = IconPosition::LeftCentered;
    bool mPushed = false;
    int mFlags = NormalButton;
    Color mBackgroundColor;
    Color mTextColor;
    std::function<void()> mCallback;
    std::function<void(bool)> mChangeCallback;
    std::vector<Button*> mButtonGroup;
    Vector2i mIconSize = Vector2i(-1, -1);
    Vector2i mIconOffset = Vector2i::Zero();
    int mMaxCaptionLength = -1;
    bool mDrawBackground = true;
};

// A square toggle button showing only an icon.
class ToolButton : public Button {
public:
    ToolButton(Widget* parent, int icon, const std::string& caption = "");
};

} // namespace nanogui
