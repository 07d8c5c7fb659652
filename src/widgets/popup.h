#pragma once

// A window that hangs beside a widget of another window (the parent window), with a
// small arrow pointing at its anchor. It lives on the screen, follows its parent window
// and stays in front of it. A press anywhere but on its own button closes it.

#include "widgets/window.h"

namespace nanogui {

class PopupButton;

class Popup : public Window {
public:
    enum Side { Left = 0, Right };

    Popup(Widget* parent, Window* parentWindow);

    Window* parentWindow() { return mParentWindow; }
    const Window* parentWindow() const { return mParentWindow; }

    // Anchor relative to the parent window's top left, and the height of the arrow's
    // offset below the popup's top.
    void setAnchorPos(const Vector2i& anchorPos) { mAnchorPos = anchorPos; }
    const Vector2i& anchorPos() const { return mAnchorPos; }
    void setAnchorHeight(int anchorHeight) { mAnchorHeight = anchorHeight; }
    int anchorHeight() const { return mAnchorHeight; }
    void setSide(Side side) { mSide = side; }
    Side side() const { return mSide; }
    // The side it opens on: the other one when the chosen side would put it past the
    // screen's edge and the other side has room.
    Side shownSide() const { return mShownSide; }

    // The button that opens the popup; presses on it do not close the popup.
    void setOwnerButton(PopupButton* button) { mOwnerButton = button; }

    void performLayout(NVGcontext* ctx) override;
    void outsidePressNotice(Widget* pressed) override;
    void draw(NVGcontext* ctx) override;
    void refreshRelativePlacement() override;

protected:
    Window* mParentWindow;
    PopupButton* mOwnerButton = nullptr;
    Vector2i mAnchorPos = Vector2i::Zero();
    int mAnchorHeight = 30;
    Side mSide = Right;
    Side mShownSide = Right;
};

} // namespace nanogui
