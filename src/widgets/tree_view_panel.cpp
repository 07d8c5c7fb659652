/*
 * Keeps a tree column and a list in step by comparing the panes before and after an event and
 * copying what changed to the other one. Mouse and wheel events run inside scrollTogether, while
 * keys go to the list pane alone and the tree copies the result. Entry i of nodeData, child i of
 * the tree's inner panel and list item i are one row, so selected indices can be copied unchanged.
 * Scroll positions are fractions, turned into pixels with the content size stored by the last
 * layout. rebuildNodes must run before layoutNodes, which passes the list's row height to the
 * tree.
 */
#include "widgets/tree_view_panel.h"

#include "platform/assertion.h"
#include "render/vg/nanovg.h"
#include "widgets/theme.h"

#include <algorithm>
#include <numeric>

namespace nanogui {

// Without a context nothing can be measured, so the cell's current height, as set by the last
// layout, stands in.
int TreeLayout::nodeHeight(NVGcontext* ctx, int idx) const
{
    const Widget* cell = (*mNodeData)[size_t(idx)].treeCell;
    if (!cell)
        return 0;
    if (cell->fixedHeight() > 0)
        return cell->fixedHeight();
    return ctx ? cell->preferredSize(ctx).y() : cell->height();
}

// Needs no context but relies on heights from an earlier layout. With an indent of 15 and rows 20
// high, entry 3 at level 2 is at (30, 60).
Vector2i TreeLayout::getNodePos(int idx) const
{
    TVK_ASSERT((idx >= 0) && (idx < int(mNodeData->size())), "(idx >= 0) && (idx < nodeData.size())");
    if (idx < 0 || idx >= int(mNodeData->size()))
        return Vector2i::Zero();
    const int rowHeight = std::max(nodeHeight(nullptr, idx), mMinRowHeight);
    return Vector2i((*mNodeData)[size_t(idx)].level * mIndent, idx * rowHeight);
}

// The height is the start of the lowest row plus one minimum row height: five rows of 20 give 80 +
// 20 = 100. The width reaches to the farthest right edge of a cell, indent included.
Vector2i TreeLayout::preferredSize(NVGcontext* ctx, const Widget* widget) const
{
    TVK_ASSERT(int(mNodeData->size()) == widget->childCount(), "nodeData.size() == widget->childCount()");
    Vector2i size(2 * mMargin, 2 * mMargin);
    for (int i = 0; i < int(mNodeData->size()); ++i) {
        const Widget* cell = (*mNodeData)[size_t(i)].treeCell;
        if (!cell)
            continue;
        const int h = std::max(nodeHeight(ctx, i), mMinRowHeight);
        const Vector2i pos((*mNodeData)[size_t(i)].level * mIndent, i * h);
        const int w = cell->fixedWidth() > 0 ? cell->fixedWidth() : cell->preferredSize(ctx).x();
        size.x() = std::max(size.x(), pos.x() + w);
        size.y() = std::max(size.y(), pos.y());
    }
    size.y() += mMinRowHeight;
    return size;
}

void TreeLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    TVK_ASSERT(int(mNodeData->size()) == widget->childCount(), "nodeData.size() == widget->childCount()");
    for (int i = 0; i < int(mNodeData->size()); ++i) {
        Widget* cell = (*mNodeData)[size_t(i)].treeCell;
        if (!cell)
            continue;
        // The position is the index times this row's own height, so rows meet without gaps only
        // while their heights are equal. layoutNodes raises the minimum to the list's row height
        // for this.
        const int h = std::max(nodeHeight(ctx, i), mMinRowHeight);
        cell->setPosition(Vector2i((*mNodeData)[size_t(i)].level * mIndent, i * h));
        const int w = cell->fixedWidth() > 0 ? cell->fixedWidth() : cell->preferredSize(ctx).x();
        cell->setSize(Vector2i(w, h));
        cell->performLayout(ctx);
    }
}

// The layout keeps the pointer, not a copy, so the vector must outlive this pane and stay at the
// same address.
HVScrollPanel::HVScrollPanel(Widget* parent, const std::vector<TreeNodeData>* nodeData) : Widget(parent)
{
    mInner = new Widget(this);
    mTreeLayout = std::make_shared<TreeLayout>(nodeData);
    mInner->setLayout(mTreeLayout);
}

// Turns the scroll fractions into pixels: content 500 high in a pane 200 high at 0.5 gives (500 -
// 200) × 0.5 = 150.
Vector2i HVScrollPanel::scrollOffset() const
{
    // Content that fits the pane on an axis is shown from its start on that axis.
    const int x = wide() ? int(float(mContentWidth - mSize.x()) * mHScroll) : 0;
    const int y = mContentHeight > mSize.y() ? int(float(mContentHeight - mSize.y()) * mScroll) : 0;
    return Vector2i(x, y);
}

float HVScrollPanel::knobHeight() const
{
    if (mContentHeight <= 0)
        return float(mSize.y());
    return std::min(float(mSize.y()) / float(mContentHeight), 1.f) * float(mSize.y());
}

float HVScrollPanel::hKnobWidth() const
{
    if (mContentWidth <= 0)
        return float(mSize.x());
    return std::min(float(mSize.x()) / float(mContentWidth), 1.f) * float(mSize.x());
}

// Compares in the inner panel's coordinates. Both ends of a row count, so a point on an edge
// shared by two rows goes to the earlier one. The horizontal position is ignored.
int HVScrollPanel::rowAt(const Vector2i& p) const
{
    const int y = p.y() - mPos.y() + scrollOffset().y() - mInner->position().y();
    const auto& rows = mInner->children();
    for (size_t i = 0; i < rows.size(); ++i)
        if (y >= rows[i]->position().y() && y <= rows[i]->position().y() + rows[i]->height())
            return int(i);
    return -1;
}

Vector2i HVScrollPanel::preferredSize(NVGcontext* ctx) const
{
    return mInner->preferredSize(ctx) + Vector2i(12, 0);
}

// Stores the content size that scrollOffset, wide and the knob sizes read, so after rows change
// these keep their old values until the next layout.
void HVScrollPanel::performLayout(NVGcontext* ctx)
{
    Widget::performLayout(ctx);
    const Vector2i content = mInner->preferredSize(ctx);
    mContentWidth = content.x();
    mContentHeight = content.y();
    mInner->setPosition(Vector2i::Zero());
    mInner->setSize(Vector2i(mSize.x() - 12, mContentHeight));
    mInner->performLayout(ctx);
}

bool HVScrollPanel::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    // While the bar shows, the bottom 12 pixels jump to the fraction under the pointer: 50 pixels
    // into a pane 200 wide gives 0.25.
    if (wide() && p.y() >= mPos.y() + mSize.y() - 12) {
        mHScroll = float(p.x() - mPos.x()) / float(mSize.x());
        return true;
    }
    // A release counts as selected, so it reaches the cells whenever forwarding is on. For a press
    // the state must be read before click changes it: the first press on a row selects it and is
    // offered to check boxes only, a later one goes to the cells.
    bool wasSelected = !down;
    if (down) {
        const int row = rowAt(p);
        if (row >= 0) {
            wasSelected = isSelected(row);
            mSelection.click(row, mMultiSelect, modifiers);
            if (key::shiftHeld(modifiers) || key::controlHeld(modifiers))
                return true;
        }
    }
    if (!mForwardCellClicks)
        return true;
    const Vector2i content = p - mPos + scrollOffset();
    if (wasSelected)
        return mInner->mouseButtonEvent(content, button, down, modifiers);
    bool anyBox = false;
    return offerToCheckBoxes(this, content, button, down, modifiers, &anyBox);
}

bool HVScrollPanel::mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers)
{
    return mInner->mouseMotionEvent(p - mPos + scrollOffset(), rel, button, modifiers);
}

// The step is divided by the track left free by the knob, for example 200 - 8 - 80 = 112. A zero
// length leaves the position unchanged.
bool HVScrollPanel::scrollEvent(const Vector2i&, const Vector2f& rel)
{
    const float divisor = float(mSize.y()) - 8.f - knobHeight();
    if (divisor != 0.f)
        mScroll = std::clamp(mScroll + (float(mSize.y()) / -20.f) * rel.y() * mScrollSpeed / divisor, 0.f, 1.f);
    return true;
}

// In a pane 200 wide over content 400 wide the knob is 100 wide with 92 pixels to travel, so
// dragging by 46 adds 0.5. draw uses the same travel, which makes the knob follow the pointer.
bool HVScrollPanel::mouseDragEvent(const Vector2i&, const Vector2i& rel, int, int)
{
    if (!wide())
        return false;
    mHScroll = std::clamp(mHScroll + float(rel.x()) / (float(mSize.x()) - 8.f - hKnobWidth()), 0.f, 1.f);
    return true;
}

void HVScrollPanel::draw(NVGcontext* ctx)
{
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());
    const Vector2i offset = scrollOffset();
    nvgSave(ctx);
    nvgTranslate(ctx, x, y);
    // Set between the two translations, the clip stays on the pane while the content moves under
    // it. Intersecting keeps an outer widget's clip in force.
    nvgIntersectScissor(ctx, 0, 0, w, h);
    nvgTranslate(ctx, float(-offset.x()), float(-offset.y()));
    for (int idx : getSelection()) {
        // The selection holds plain indices, which can outlast their rows.
        if (idx < 0 || idx >= mInner->childCount())
            continue;
        const Widget* row = mInner->childAt(idx);
        nvgBeginPath(ctx);
        nvgRect(ctx, 0, float(mInner->position().y() + row->position().y()), 2.f * float(mContentWidth),
                float(row->height()));
        nvgFillColor(ctx, Color(255, 185, 0, std::clamp(mSelectionAlpha, 0, 255)));
        nvgFill(ctx);
    }
    mInner->draw(ctx);
    nvgRestore(ctx);

    if (!wide())
        return;
    NVGpaint track = nvgBoxGradient(ctx, x + 6, y + h - 8, w - 8, 8, 3, 4, Color(120, 120, 120, 32),
                                    Color(120, 120, 120, 92));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 6, y + h - 8, w - 8, 8, 3);
    nvgFillPaint(ctx, track);
    nvgFill(ctx);
    const float kw = hKnobWidth();
    const float kx = x + 4 + (w - 8 - kw) * mHScroll - 1;
    NVGpaint knob = nvgBoxGradient(ctx, kx, y + h - 8, kw - 2, 8, 3, 4, Color(220, 220, 220, 100),
                                   Color(128, 128, 128, 100));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, kx, y + h - 8, kw, 8, 2);
    nvgFillPaint(ctx, knob);
    nvgFill(ctx);
}

TreeViewPanel::TreeViewPanel(Widget* parent, int classCount, int headerHeight)
    : Widget(parent), mHeaderHeight(headerHeight), mClasses(size_t(std::max(classCount, 0)))
{
    setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 0, 0));
    mHeader = new Widget(this);
    mHeader->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 0, 10));
    mHeader->setFixedHeight(headerHeight);
    mBody = new Widget(this);
    mBody->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 10, 0));
    mTreePane = new HVScrollPanel(mBody, &nodeData);
    mListPane = new ListboxScrollerPanel(mBody, std::max(classCount - 1, 0));
    mListPane->mLinkedTreeView = this;
    // Focus belongs to this panel, which requests it in mouseButtonEvent and hands keys to the
    // list in keyboardEvent.
    mListPane->mNoFocusOnClick = true;
}

// Class i becomes the list's class i - 1, as class 0 is the tree; classes beyond the list's own
// count are not passed on. Widths 200, 100 and 50 with a factor of 1.5 make the tree 200 and the
// list 225 wide.
void TreeViewPanel::setClasses(const std::vector<ListboxClassData>& classes, float listWidthFactor)
{
    mClasses = classes;
    rebuildClassHeader(mHeader, classes);
    const int listClasses = int(mListPane->getClasses().size());
    for (int i = 1; i < int(classes.size()) && i - 1 < listClasses; ++i)
        mListPane->setClassData(i - 1, classes[size_t(i)].name, classes[size_t(i)].width);
    if (classes.empty())
        return;
    const int total = std::accumulate(classes.begin(), classes.end(), 0,
                                      [](int sum, const ListboxClassData& c) { return sum + c.width; });
    mTreePane->setFixedWidth(classes[0].width);
    mListPane->setFixedWidth(int(float(total - classes[0].width) * listWidthFactor));
}

// The cell and row pointers in nodeData are left as they were, so the caller must clear them, as
// clearNodes does, or overwrite them, as rebuildNodes does.
void TreeViewPanel::clearPanes()
{
    mListPane->clearItems();
    Widget* inner = mTreePane->innerPanel();
    while (inner->childCount() > 0)
        inner->removeChild(inner->childCount() - 1);
    mTreePane->clearSelection();
    mTreePane->setScroll(0.f);
    mTreePane->setHScroll(0.f);
}

HVScrollPanel* TreeViewPanel::clearNodes()
{
    nodeData.clear();
    clearPanes();
    return mTreePane;
}

// Making both widgets in one pass keeps the indices of nodeData and the two panes equal. The
// levels are kept, and without entries the result is null.
Widget* TreeViewPanel::rebuildNodes()
{
    clearPanes();
    Widget* last = nullptr;
    for (TreeNodeData& node : nodeData) {
        node.treeCell = new Widget(mTreePane->innerPanel());
        node.treeCell->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 0, 10));
        node.listRow = mListPane->newItem();
        last = node.listRow;
    }
    return last;
}

Widget* TreeViewPanel::getNodePanel(int classIdx, int nodeIdx)
{
    TVK_ASSERT((classIdx >= 0) && (classIdx < int(getClasses().size())),
               "(classIdx >= 0) && (classIdx < getClasses().size())");
    TVK_ASSERT((nodeIdx >= 0) && (nodeIdx < int(nodeData.size())), "(nodeIdx >= 0) && (nodeIdx < nodeData.size())");
    if (classIdx < 0 || classIdx >= int(getClasses().size()) || nodeIdx < 0 || nodeIdx >= int(nodeData.size()))
        return nullptr;
    const TreeNodeData& node = nodeData[size_t(nodeIdx)];
    // Classes from 1 up share one list row; the cell of class c is its child c - 1, as layoutNodes
    // assumes.
    return classIdx == 0 ? node.treeCell : node.listRow;
}

// Two passes are needed: the first gives the list rows a height, which becomes the tree's minimum
// row height, and the second applies it. Does nothing without entries or before rebuildNodes has
// made their rows.
void TreeViewPanel::layoutNodes(NVGcontext* ctx, Widget* widget)
{
    if (nodeData.empty() || !nodeData.front().listRow)
        return;
    widget->performLayout(ctx);
    mTreePane->treeLayout()->mMinRowHeight = nodeData.front().listRow->height();
    for (const TreeNodeData& node : nodeData) {
        Widget* row = node.listRow;
        for (int j = 0; row && j < row->childCount() && j + 1 < int(mClasses.size()); ++j)
            row->childAt(j)->setFixedWidth(mClasses[size_t(j) + 1].width);
    }
    // The row heights and cell widths set above take effect here.
    widget->performLayout(ctx);
}

void TreeViewPanel::setFixedHeight(int height)
{
    mTreePane->setFixedHeight(height);
    mListPane->setFixedHeight(height);
}

void TreeViewPanel::clearSelection()
{
    mTreePane->clearSelection();
    mListPane->clearSelection();
}

// Unlike a change by mouse, this does not run the selection callback.
void TreeViewPanel::setSelection(const std::vector<int>& selection)
{
    mTreePane->setSelection(selection);
    mListPane->setSelection(selection);
}

void TreeViewPanel::setMultiSelect(bool multi)
{
    mTreePane->mMultiSelect = multi;
    mListPane->mMultiSelect = multi;
}

void TreeViewPanel::setForwardCellClicks(bool forward)
{
    mTreePane->mForwardCellClicks = forward;
    mListPane->mForwardCellClicks = forward;
}

void TreeViewPanel::setSelectionAlpha(int alpha)
{
    mTreePane->mSelectionAlpha = alpha;
    mListPane->mSelectionAlpha = alpha;
}

template <typename Fn> auto TreeViewPanel::scrollTogether(Fn&& fn)
{
    const float list = mListPane->scroll(), tree = mTreePane->scroll();
    auto result = fn();
    if (mListPane->scroll() != list)
        mTreePane->setScroll(mListPane->scroll());
    else if (mTreePane->scroll() != tree)
        mListPane->setScroll(mTreePane->scroll());
    return result;
}

void TreeViewPanel::scrollToRow(Widget* row)
{
    scrollTogether([&] {
        const int idx = mListPane->listMainPanel()->childIndex(row);
        if (idx >= 0)
            mListPane->scrollRowIntoView(idx);
        return 0;
    });
}

void TreeViewPanel::listScrolled()
{
    mTreePane->setScroll(mListPane->scroll());
}

void TreeViewPanel::runCallback()
{
    if (mSelectionCallback)
        mSelectionCallback();
}

bool TreeViewPanel::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    return scrollTogether([&] {
        // Copies are needed because getSelection returns a reference to the vector that the event
        // may change.
        const std::vector<int> listBefore = mListPane->getSelection();
        const std::vector<int> treeBefore = mTreePane->getSelection();
        const bool taken = Widget::mouseButtonEvent(p, button, down, modifiers);
        if (taken)
            requestFocus();
        // The callback runs once both panes hold the new selection, but before scrollTogether
        // matches their positions. A click that leaves the selection as it was does not run it.
        if (mListPane->getSelection() != listBefore) {
            mTreePane->setSelection(mListPane->getSelection());
            runCallback();
        } else if (mTreePane->getSelection() != treeBefore) {
            mListPane->setSelection(mTreePane->getSelection());
            runCallback();
        }
        return taken;
    });
}

bool TreeViewPanel::mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers)
{
    return scrollTogether([&] { return Widget::mouseMotionEvent(p, rel, button, modifiers); });
}

bool TreeViewPanel::scrollEvent(const Vector2i& p, const Vector2f& rel)
{
    return scrollTogether([&] { return Widget::scrollEvent(p, rel); });
}

bool TreeViewPanel::mouseDragEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers)
{
    return scrollTogether([&] { return Widget::mouseDragEvent(p, rel, button, modifiers); });
}

// The list alone handles keys, so its state is copied without comparing, and the callback runs for
// each key it accepts even if the selection stays the same.
bool TreeViewPanel::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    if (!mListPane->keyboardEvent(key, scancode, action, modifiers))
        return false;
    mTreePane->setSelection(mListPane->getSelection());
    mTreePane->setScroll(mListPane->scroll());
    runCallback();
    return true;
}

void TreeViewPanel::draw(NVGcontext* ctx)
{
    // During a drag the list's position may change while drawing, outside any event, so the tree
    // is matched here too.
    if (mListPane->mDragEnabled && mListPane->dragInProgress()) {
        scrollTogether([&] {
            Widget::draw(ctx);
            return 0;
        });
        return;
    }
    Widget::draw(ctx);
}

} // namespace nanogui
