#pragma once

// A self-drawn list of text items with a thin scroll bar, for plain name lists. Items
// are measured and drawn with the vector renderer; no child widgets. The items, the
// highlighted set, the selection, the pending click and the scroll position are guarded
// by the box's own mutex, so items may be added while the list is drawn. A click is
// recorded by the mouse handler and resolved by the next draw (which knows where each
// item lies); the callback then runs inside draw with the mutex held, so it must not
// call the locking operations of the same box. The box is meant to have a fixed size.

#include "widgets/widget.h"

#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace nanogui {

// Text rows as the list box and the tree box measure and draw them, with the font already
// set: with a fixed width a row is a text box hanging from (x, y + offset), else a line
// centred on the widget's middle (y + height / 2 + offset). Bounds: left, top, right, bottom.
void textRowBounds(NVGcontext* ctx, const std::string& text, float x, float y, float fixedWidth, float height,
                   float offset, float* bounds);
void drawTextRow(NVGcontext* ctx, const std::string& text, float x, float y, float fixedWidth, float height,
                 float offset);
// Preferred size of a text list showing visibleRows rows of the longest text (or of a sample
// sentence when there is none); lineHeight is used without a fixed width.
Vector2i textListPreferredSize(NVGcontext* ctx, std::string longest, float fixedWidth, int visibleRows,
                               int lineHeight);

class ListBox : public Widget {
public:
    enum SelectionMode { Single = 0, Toggle = 1 };

    ListBox(Widget* parent, const std::string& caption = "", const std::string& font = "sans");

    void addItem(const std::string& item);
    void clearItems();
    void removeItem(int index);
    const std::vector<std::string>& items() const { return mItems; }

    void clearSelection();
    // Selects exactly this index; ignored outside the items. No callback.
    void setSelectedIndex(int index);
    int getSelectedIndex() const;
    const std::vector<int>& getSelection() const { return mSelection; }
    std::vector<std::string> getSelectedItems() const;
    // Selected and allowRemove: every occurrence goes; selected otherwise: nothing;
    // not selected: appended. Ignored outside the items.
    void toggleSelection(int index, bool allowRemove);
    bool isSelected(int index) const;

    void setScrollSpeed(float speed) { mScrollSpeed = speed; }
    float scroll() const { return mScroll; }
    void setSelectionMode(int mode) { mSelectionMode = mode; }
    int selectionMode() const { return mSelectionMode; }
    void setHighlightedItems(const std::unordered_set<std::string>& items);
    void setVisibleRows(int rows) { mVisibleRows = rows; }
    void setTextColor(const Color& color) { mTextColor = color; }
    void setHighlightColor(const Color& color) { mHighlightColor = color; }
    // Colour of a highlighted item at a pulse phase.
    Color pulsedHighlight(float phase) const;

    std::function<void()> mCallback;

    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;

private:
    void itemBounds(NVGcontext* ctx, const std::string& item, float offset, float* bounds) const;
    void applyFont(NVGcontext* ctx) const;
    void resolveClick(NVGcontext* ctx);
    bool validIndex(int index) const { return index >= 0 && size_t(index) < mItems.size(); }

    std::string mFont;
    Color mTextColor;
    Color mHighlightColor = Color(1.f, 1.f, 0.3f, 1.f);
    std::vector<std::string> mItems;
    std::mutex mMutex;
    int mVisibleRows = 10;
    float mScroll = 0.f;
    float mScrollBarWidth = 10.f;
    float mKnobRadius = 5.f;
    float mScrollSpeed = 0.005f;
    std::vector<int> mSelection;
    std::unordered_set<std::string> mHighlighted;
    bool mClickPending = false;
    Vector2i mClickPoint = Vector2i::Zero();
    float mContentHeight = 0.f;
    int mSelectionMode = Single;
    float mPulsePhase = 0.f;
};

} // namespace nanogui
