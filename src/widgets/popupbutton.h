#pragma once

// A toggle button that shows a popup window beside its own window while pushed.
// The button must sit in a window on a screen when it is made.

#include "widgets/button.h"
#include "widgets/popup.h"

namespace nanogui {

class PopupButton : public Button {
public:
    PopupButton(Widget* parent, const std::string& caption = "Untitled", int buttonIcon = 0);

    Popup* popup() { return mPopup; }
    const Popup* popup() const { return mPopup; }
    void setChevronIcon(int icon) { mChevronIcon = icon; }
    int chevronIcon() const { return mChevronIcon; }
    void setSide(Popup::Side side);
    Popup::Side side() const { return mPopup->side(); }

    Vector2i preferredSize(NVGcontext* ctx) const override;
    void performLayout(NVGcontext* ctx) override;
    void draw(NVGcontext* ctx) override;

protected:
    Popup* mPopup;
    int mChevronIcon = icon::ChevronRight;
};

} // namespace nanogui
