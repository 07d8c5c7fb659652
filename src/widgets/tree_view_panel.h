#pragma once

// A table whose first column is a tree: TreeViewPanel puts a tree pane (HVScrollPanel, its
// rows placed by a TreeLayout, indented by level) beside a list pane (ListboxScrollerPanel)
// for the other columns, under a row of column titles. Both panes scroll together and
// share one selection. The owner fills nodeData with the levels and calls rebuildNodes,
// then fills each node's tree cell and list row with widgets; it keeps the entries and the
// rows in step after changes. Main thread only.

#include "widgets/layout.h"
#include "widgets/listbox_panel.h"

#include <functional>
#include <vector>

namespace nanogui {

// One row of a tree view, in display order.
struct TreeNodeData {
    int level = 0;
    Widget* treeCell = nullptr;
    Widget* listRow = nullptr;
};

// Places one widget per node: at (level × indent, index × row height).
class TreeLayout : public Layout {
public:
    explicit TreeLayout(const std::vector<TreeNodeData>* nodeData) : mNodeData(nodeData) {}

    Vector2i getNodePos(int idx) const;
    Vector2i preferredSize(NVGcontext* ctx, const Widget* widget) const override;
    void performLayout(NVGcontext* ctx, Widget* widget) const override;

    int mIndent = 15;
    int mMargin = 2;
    int mMinRowHeight = 0;

private:
    // The node's fixed height, else its preferred height.
    int nodeHeight(NVGcontext* ctx, int idx) const;

    const std::vector<TreeNodeData>* mNodeData;
};

// The tree pane: scrolls both ways over an inner panel laid out by a tree layout, with a
// horizontal bar when the content is wider than the pane. Selection follows the list
// scroller's click rules; rows are hit by their vertical extent.
class HVScrollPanel : public Widget {
public:
    HVScrollPanel(Widget* parent, const std::vector<TreeNodeData>* nodeData);

    void clearSelection() { mSelection.indices.clear(); }
    bool isSelected(int idx) const { return mSelection.isSelected(idx); }
    const std::vector<int>& getSelection() const { return mSelection.indices; }
    void setSelection(const std::vector<int>& selection) { mSelection.indices = selection; }
    void addToSelection(int idx) { mSelection.add(idx); }
    void removeFromSelection(int idx) { mSelection.remove(idx); }

    Widget* innerPanel() { return mInner; }
    TreeLayout* treeLayout() { return mTreeLayout.get(); }
    float scroll() const { return mScroll; }
    void setScroll(float scroll) { mScroll = scroll; }
    float hScroll() const { return mHScroll; }
    void setHScroll(float scroll) { mHScroll = scroll; }
    int contentWidth() const { return mContentWidth; }
    int contentHeight() const { return mContentHeight; }
    // Index of the row whose vertical extent holds the point (parent coordinates), or -1.
    int rowAt(const Vector2i& p) const;

    float mScrollSpeed = 0.01f;
    bool mMultiSelect = true;
    bool mForwardCellClicks = true;
    int mSelectionAlpha = 150;

    Vector2i scrollOffset() const override;
    Vector2i preferredSize(NVGcontext* ctx) const override;
    void performLayout(NVGcontext* ctx) override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    void draw(NVGcontext* ctx) override;

private:
    bool wide() const { return mContentWidth > mSize.x(); }
    float knobHeight() const;
    float hKnobWidth() const;

    int mContentHeight = 0;
    int mContentWidth = 0;
    float mScroll = 0.f;
    float mHScroll = 0.f;
    Widget* mInner = nullptr;
    std::shared_ptr<TreeLayout> mTreeLayout;
    RowSelection mSelection;
};

class TreeViewPanel : public Widget {
public:
    TreeViewPanel(Widget* parent, int classCount, int headerHeight);

    const std::vector<ListboxClassData>& getClasses() const { return mClasses; }
    // Titles, the list pane's classes and both panes' widths (the list's scaled by the factor).
    void setClasses(const std::vector<ListboxClassData>& classes, float listWidthFactor);

    // Empties the node data and both panes; returns the tree pane.
    HVScrollPanel* clearNodes();
    // Makes a tree cell and a list row for every node entry; returns the last list row.
    Widget* rebuildNodes();
    // Class 0 gives the node's tree cell, any other class its list row.
    Widget* getNodePanel(int classIdx, int nodeIdx);
    // Lays out widget, then sizes the tree rows to the list rows and the list cells to
    // their classes.
    void layoutNodes(NVGcontext* ctx, Widget* widget);

    void setFixedHeight(int height);
    int getNodeCount() const { return mListPane->getItemCount(); }
    Widget* getItem(int idx) { return mListPane->getItem(idx); }
    const std::vector<int>& getSelection() const { return mListPane->getSelection(); }
    bool isSelected(int idx) const { return mListPane->isSelected(idx); }
    void clearSelection();
    void setSelection(const std::vector<int>& selection);
    void setMultiSelect(bool multi);
    void setForwardCellClicks(bool forward);
    void setSelectionAlpha(int alpha);
    void setDragEnabled(bool enabled) { mListPane->mDragEnabled = enabled; }
    // Scrolls the list pane to the row, then the tree pane with it.
    void scrollToRow(Widget* row);
    // The list pane scrolled by itself: the tree follows.
    void listScrolled();

    HVScrollPanel* treePane() { return mTreePane; }
    ListboxScrollerPanel* listPane() { return mListPane; }
    Widget* header() { return mHeader; }
    // In points, before the UI scale.
    int headerHeight() const { return mHeaderHeight; }

    std::vector<TreeNodeData> nodeData;
    std::function<void()> mSelectionCallback;

    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool scrollEvent(const Vector2i& p, const Vector2f& rel) override;
    bool mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers) override;
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    void draw(NVGcontext* ctx) override;

private:
    // Runs fn, then copies the fraction of the pane that scrolled to the other one.
    template <typename Fn> auto scrollTogether(Fn&& fn);
    void clearPanes();
    void runCallback();

    HVScrollPanel* mTreePane = nullptr;
    ListboxScrollerPanel* mListPane = nullptr;
    Widget* mHeader = nullptr;
    Widget* mBody = nullptr;
    int mHeaderHeight;
    std::vector<ListboxClassData> mClasses;
};

} // namespace nanogui
