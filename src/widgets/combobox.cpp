/*
 * Fills a popup with one radio button per item and keeps the chosen index, the pushed item and the
 * caption in step. Clicks and the wheel report through the callback, while selecting from code is
 * silent. Item buttons are found by their position in the container, so it must hold nothing but
 * these buttons, in item order.
 */
#include "widgets/combobox.h"

#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/vscrollpanel.h"

namespace nanogui {

ComboBox::ComboBox(Widget* parent, const std::vector<std::string>& items, bool scrollingPopup)
    : ComboBox(parent, items, items, scrollingPopup)
{
}

ComboBox::ComboBox(Widget* parent, const std::vector<std::string>& items, const std::vector<std::string>& itemsShort,
                   bool scrollingPopup)
    : PopupButton(parent)
{
    if (scrollingPopup) {
        mPopup->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Fill, 4, 0));
        // In the scrolling form the items sit in a widget inside a panel of fixed height;
        // otherwise the popup holds them directly.
        mScroll = new VScrollPanel(mPopup);
        mScroll->setFixedHeight(300);
        mContainer = new Widget(mScroll);
    } else {
        mContainer = mPopup;
    }
    mContainer->setLayout(new GroupLayout(10));
    setItems(items, itemsShort);
}

void ComboBox::setSelectedIndex(int index)
{
    if (index < 0 || index >= int(mItemsShort.size()))
        return;
    const std::vector<Widget*>& buttons = mContainer->children();
    // The old item is released before the new one is pushed, so choosing the same index again
    // leaves it pushed.
    if (mSelectedIndex >= 0 && mSelectedIndex < int(buttons.size()))
        static_cast<Button*>(buttons[size_t(mSelectedIndex)])->setPushed(false);
    if (index < int(buttons.size()))
        static_cast<Button*>(buttons[size_t(index)])->setPushed(true);
    mSelectedIndex = index;
    setCaption(mItemsShort[size_t(index)]);
}

void ComboBox::setItems(const std::vector<std::string>& items, const std::vector<std::string>& itemsShort)
{
    mItems = items;
    // A short list of another length could not be indexed alongside the items, so the full texts
    // take its place.
    mItemsShort = itemsShort.size() == items.size() ? itemsShort : items;
    if (mSelectedIndex < 0 || mSelectedIndex >= int(mItems.size()))
        mSelectedIndex = 0;
    // Each button's callback holds its index, so a new list needs new buttons.
    while (mContainer->childCount() > 0)
        mContainer->removeChild(mContainer->childCount() - 1);
    for (int index = 0; index < int(mItems.size()); ++index) {
        auto* button = new Button(mContainer, mItems[size_t(index)]);
        button->setFlags(Button::RadioButton);
        button->setCallback([this, index] {
            mSelectedIndex = index;
            setCaption(mItemsShort[size_t(index)]);
            // Item and popup are closed before the callback, which therefore sees the finished
            // selection.
            setPushed(false);
            mPopup->setVisible(false);
            if (mCallback)
                mCallback(index);
        });
    }
    if (!mItems.empty())
        setSelectedIndex(mSelectedIndex);
    else
        setCaption("");
}

bool ComboBox::scrollEvent(const Vector2i& p, const Vector2f& rel)
{
    // Scrolling down moves to the next item and up to the previous one, stopping at the ends
    // without a callback.
    if (rel.y() < 0 && mSelectedIndex + 1 < int(mItems.size())) {
        setSelectedIndex(mSelectedIndex + 1);
        if (mCallback)
            mCallback(mSelectedIndex);
    } else if (rel.y() > 0 && mSelectedIndex > 0) {
        setSelectedIndex(mSelectedIndex - 1);
        if (mCallback)
            mCallback(mSelectedIndex);
    }
    return Widget::scrollEvent(p, rel);
}

} // namespace nanogui
