#pragma once

// A scrolling list whose rows are ordinary widgets, one cell widget per column ("class"),
// with its own scroll bar, single, toggle (Control) and range (Shift) selection, arrow keys
// and, when enabled, dragging the selected row onto a new place. ListboxPanel puts a row of
// column titles above the scroller; ListboxDragDropItem is the small window that follows the
// pointer during a row drag. The scroller never moves rows itself: a drop is handed to the
// owner's callback. Main thread only.

#include "widgets/window.h"

#include <functional>
#include <string>
#include <vector>

namespace nanogui {

class Label;
class TreeViewPanel;

// One column: its title and its width in points (before the UI scale).
struct ListboxClassData {
    std::string name;
    int width = 100;
};

// Selected row indices with the click rules both list and tree panes follow.
struct RowSelection {
    bool isSelected(int idx) const;
    // Adds the index when absent and keeps the indices sorted.
    void add(int idx);
    // Removes the first occurrence.
    void remove(int idx);
    // A press on row: Control toggles it, Shift adds the range from the lowest selected row
    // (or toggles when nothing is selected), anything else selects just the row. Without
    // multiSelect every press selects just the row.
    void click(int row, bool multiSelect, int modifiers);

    std::vector<int> indices;
};

class ListboxScrollerPanel : public Widget {
public:
    ListboxScrollerPanel(Widget* parent, int classCount);

    const std::vector<ListboxClassData>& getClasses() const { return mClasses; }
    void setClassData(int idx, const std::string& name, int width);
    int getClassWidth(int idx) const;

    // Appends an empty row; the caller adds one cell per class and then calls commitItem.
    Widget* newItem();
    // Sizes the row's cells to their classes.
    void commitItem(Widget* itemIn);
    // Sizes the cells of every row that has one cell per class.
    void applyClassWidths();
    // Deletes the row. Selected rows after it keep their selection (their indices move
    // down by one); the removed row's index leaves the selection.
    void removeItem(int idx);
    void clearItems();
    // The row, or null outside the rows.
    Widget* getItem(int idx);
    int getItemCount() const;

    void clearSelection() { mSelection.indices.clear(); }
    bool isSelected(int idx) const { return mSelection.isSelected(idx); }
    const std::vector<int>& getSelection() const { return mSelection.indices; }
    void setSelection(const std::vector<int>& selection) { mSelection.indices = selection; }
    void addToSelection(int idx) { mSelection.add(idx); }
    void removeFromSelection(int idx) { mSelection.remove(idx); }
    // Scrolls so that the first selected row shows.
    void ensureSelectionVisible();
    // Scrolls so that the row shows, when it does not.
    void scrollRowIntoView(int idx);
    // Starts dragging the selection; false without a selection, a screen, or while a drag runs.
    bool startDragDrop();

    float scroll() const { return mScroll; }
    void setScroll(float scroll) { mScroll = scroll; }
    int contentHeight() const { return mContentHeight; }
    Widget* listMainPanel() { return mListMainPanel; }
    // Index of the row under a point in the parent's coordinates, or -1.
    int rowAt(const Vector2i& p) const;
    int dropIndex() const { return mDropIndex; }
    bool dropBefore() const { return mDropBefore; }
    float autoScrollStep() const { return mAutoScrollStep; }
    int dragCountdown() const { return mDragCountdown; }
    // Whether the screen is dragging a window (a row drag of any list).
    bool dragInProgress();

    // Set by owners.
    int mRowHeight = 18;
    float mScrollSpeed = 0.01f;
    TreeViewPanel* mLinkedTreeView = nullptr;
    bool mMultiSelect = true;
    bool mForwardCellClicks = true;
    int mSelectionAlpha = 150;
    bool mNoFocusOnClick = false;
    std::function<void()> mSelectionCallback;
    bool mDragEnabled = false;
    std::function<void(ListboxScrollerPanel*, int, const std::vector<int>&, bool)> mDropCallback;
    std::string mDragLabel;
    int mDragDelay = 2;

    Vector2i scrollOffset() const override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    void performLayout(NVGcontext* ctx) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool dragDropEvent(const Vector2i& p, int buttons, int modifiers, Window* dragged, bool released) override;
    void dragDropEnded() override;
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    void draw(NVGcontext* ctx) override;

private:
    bool scrollable() const { return float(mContentHeight) > float(mSize.y()); }
    float knobHeight() const;
    bool inScrollBarZone(const Vector2i& p) const;
    float contentExtent();
    void notifyScrolled();
    void sizeCells(Widget* row);
    void updateDropTarget(const Vector2i& p);

    float mContentExtent = 0.f;
    bool mExtentDirty = true;
    int mContentHeight = 0;
    float mScroll = 0.f;
    std::vector<ListboxClassData> mClasses;
    Widget* mListMainPanel = nullptr;
    RowSelection mSelection;
    int mDropIndex = -1;
    bool mDropBefore = false;
    float mAutoScrollStep = 0.f;
    int mPressed = 0;
    int mDragCountdown = 2;
};

// Column titles above a scroller.
class ListboxPanel : public Widget {
public:
    ListboxPanel(Widget* parent, int classCount, int headerHeight);

    // Gives the scroller the classes and rebuilds the titles.
    void setClasses(const std::vector<ListboxClassData>& classesIn);
    // In points, before the UI scale.
    int headerHeight() const { return mHeaderHeight; }

    ListboxScrollerPanel* mListBox = nullptr;
    Widget* mHeader = nullptr;

private:
    int mHeaderHeight;
};

// Offers a button event at p (in root's content coordinates) to the check boxes below root
// that lie under it; answers whether one took it and tells whether root holds any check box.
bool offerToCheckBoxes(Widget* root, const Vector2i& p, int button, bool down, int modifiers, bool* anyBox);

// Replaces the children of header with one centred title label per class.
void rebuildClassHeader(Widget* header, const std::vector<ListboxClassData>& classes);

// The window under the pointer while rows are dragged.
class ListboxDragDropItem : public Window {
public:
    ListboxDragDropItem(Widget* parent, const std::string& caption, const std::vector<int>& indices);

    const std::vector<int>& draggedIndices() const { return mIndices; }

private:
    std::vector<int> mIndices;
};

} // namespace nanogui
