#pragma once

// A popup button listing items; choosing one closes the popup, shows it on the button
// and reports its index. The wheel over the closed button steps through the items. With
// a scrolling popup the list scrolls inside a fixed height.

#include "widgets/popupbutton.h"

#include <functional>
#include <vector>

namespace nanogui {

class VScrollPanel;

class ComboBox : public PopupButton {
public:
    explicit ComboBox(Widget* parent, const std::vector<std::string>& items = {}, bool scrollingPopup = false);
    ComboBox(Widget* parent, const std::vector<std::string>& items, const std::vector<std::string>& itemsShort,
             bool scrollingPopup = false);

    const std::function<void(int)>& callback() const { return mCallback; }
    void setCallback(const std::function<void(int)>& callback) { mCallback = callback; }
    int selectedIndex() const { return mSelectedIndex; }
    // Ignored for an index outside the items.
    void setSelectedIndex(int index);
    void setItems(const std::vector<std::string>& items, const std::vector<std::string>& itemsShort);
    void setItems(const std::vector<std::string>& items) { setItems(items, items); }
    const std::vector<std::string>& items() const { return mItems; }
    const std::vector<std::string>& itemsShort() const { return mItemsShort; }

    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;

protected:
    std::vector<std::string> mItems, mItemsShort;
    std::function<void(int)> mCallback;
    int mSelectedIndex = 0;
    VScrollPanel* mScroll = nullptr;
    Widget* mContainer = nullptr;
};

} // namespace nanogui
