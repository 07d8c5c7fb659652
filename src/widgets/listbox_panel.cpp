/*
 * Shows rows of widgets in columns under a line of titles, and scrolls, selects and drags them.
 * The scroll position is a fraction from 0 to 1; scrollOffset turns it into pixels, and hit tests,
 * forwarded mouse events and drawing share that offset. A press changes the selection and may then
 * reach the cells; further motion counts down to a drag, during which motion sets the drop place
 * that dragDropEvent hands to the owner. Layout and drawing refresh the content height, so
 * scrolling depends on one of them having run.
 */
#include "widgets/listbox_panel.h"

#include "platform/assertion.h"
#include "render/vg/nanovg.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"
#include "widgets/tree_view_panel.h"

#include <algorithm>

namespace nanogui {

namespace {

float uiScale(const Theme* theme)
{
    return theme ? theme->scale() : 1.f;
}

// Every check box below widget, depth first in child order.
void collectCheckBoxes(Widget* widget, std::vector<CheckBox*>& out)
{
    for (Widget* child : widget->children()) {
        if (auto* box = dynamic_cast<CheckBox*>(child))
            out.push_back(box);
        collectCheckBoxes(child, out);
    }
}

} // namespace

bool offerToCheckBoxes(Widget* root, const Vector2i& p, int button, bool down, int modifiers, bool* anyBox)
{
    std::vector<CheckBox*> boxes;
    collectCheckBoxes(root, boxes);
    *anyBox = !boxes.empty();
    bool taken = false;
    for (CheckBox* box : boxes) {
        // The point in the box's parent coordinates.
        Vector2i local = p;
        // Climbs from the box's parent, undoing position and scroll at each level. Root is left
        // out because p is already in its content coordinates.
        for (Widget* w = box->parent(); w != root; w = w->parent())
            local -= w->position() - w->scrollOffset();
        // The call stands before || so that a box under the point still gets the event after
        // another has taken it.
        if (box->visibleRecursive() && box->contains(local))
            taken = box->mouseButtonEvent(local, button, down, modifiers) || taken;
    }
    return taken;
}

bool RowSelection::isSelected(int idx) const
{
    return std::find(indices.begin(), indices.end(), idx) != indices.end();
}

// The sort runs even for an index already present, which also orders a list that setSelection
// stored unsorted.
void RowSelection::add(int idx)
{
    if (!isSelected(idx))
        indices.push_back(idx);
    std::sort(indices.begin(), indices.end());
}

void RowSelection::remove(int idx)
{
    auto it = std::find(indices.begin(), indices.end(), idx);
    if (it != indices.end())
        indices.erase(it);
}

// With {2, 6} selected, Shift on row 4 adds 2 to 4 and gives {2, 3, 4, 6}; rows outside the range
// stay selected. Control wins when both keys are held.
void RowSelection::click(int row, bool multiSelect, int modifiers)
{
    const bool toggle = multiSelect && (key::controlHeld(modifiers) || (key::shiftHeld(modifiers) && indices.empty()));
    if (toggle) {
        if (isSelected(row))
            remove(row);
        else
            add(row);
    } else if (multiSelect && key::shiftHeld(modifiers)) {
        // Shift with an empty selection went to the toggle branch, so there is a lowest index to
        // dereference here.
        const int first = *std::min_element(indices.begin(), indices.end());
        for (int i = std::min(first, row); i <= std::max(first, row); ++i)
            add(i);
    } else {
        indices.assign(1, row);
    }
}

// A negative count gives no columns; converted to size_t unclamped it would ask for a huge vector.
ListboxScrollerPanel::ListboxScrollerPanel(Widget* parent, int classCount)
    : Widget(parent), mClasses(size_t(std::max(classCount, 0)))
{
    mListMainPanel = new Widget(this);
    mListMainPanel->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 0, 0));
    mDragCountdown = mDragDelay;
}

// Only stores the column. Rows already committed keep their cell widths until applyClassWidths
// runs.
void ListboxScrollerPanel::setClassData(int idx, const std::string& name, int width)
{
    TVK_ASSERT((idx >= 0) && (idx < int(mClasses.size())), "(idx >= 0) && (idx < mClasses.size())");
    if (idx < 0 || idx >= int(mClasses.size()))
        return;
    mClasses[size_t(idx)] = {name, width};
}

int ListboxScrollerPanel::getClassWidth(int idx) const
{
    TVK_ASSERT((idx >= 0) && (idx < int(mClasses.size())), "(idx >= 0) && (idx < mClasses.size())");
    if (idx < 0 || idx >= int(mClasses.size()))
        return 0;
    return mClasses[size_t(idx)].width;
}

Widget* ListboxScrollerPanel::newItem()
{
    auto* row = new Widget(mListMainPanel);
    row->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 0, 10));
    return row;
}

// Indexes the columns by cell number, so both callers first check that the row has one cell per
// column.
void ListboxScrollerPanel::sizeCells(Widget* row)
{
    for (int j = 0; j < row->childCount(); ++j) {
        Widget* cell = row->childAt(j);
        cell->setFixedWidth(mClasses[size_t(j)].width);
        if (dynamic_cast<CheckBox*>(cell))
            cell->setFixedHeight(mRowHeight);
    }
}

void ListboxScrollerPanel::commitItem(Widget* itemIn)
{
    TVK_ASSERT(itemIn->childCount() == int(mClasses.size()), "itemIn->childCount() == mClasses.size()");
    if (itemIn->childCount() == int(mClasses.size()))
        sizeCells(itemIn);
    // Set even when the cell count is wrong, because the row is in the list either way and counts
    // towards its extent.
    mExtentDirty = true;
}

void ListboxScrollerPanel::applyClassWidths()
{
    if (mClasses.empty())
        return;
    for (Widget* row : mListMainPanel->children())
        if (row->childCount() == int(mClasses.size()))
            sizeCells(row);
}

void ListboxScrollerPanel::removeItem(int idx)
{
    TVK_ASSERT((idx >= 0) && (idx < mListMainPanel->childCount()), "(idx >= 0) && (idx < mListMainPanel->childCount())");
    if (idx < 0 || idx >= mListMainPanel->childCount())
        return;
    mListMainPanel->removeChild(idx);
    mExtentDirty = true;
    // The selection stays on the same rows: no index is left naming a row that is gone.
    std::vector<int> kept;
    // Removing row 3 with {1, 3, 4} selected leaves {1, 3}: 1 stays, 3 is dropped and 4 moves down
    // to 3.
    for (int s : mSelection.indices) {
        if (s < idx)
            kept.push_back(s);
        else if (s > idx)
            kept.push_back(s - 1);
    }
    mSelection.indices = std::move(kept);
    // A drop place past the new last row is forgotten.
    if (mDropIndex >= getItemCount())
        mDropIndex = -1;
}

// The scroll fraction is kept, so a list refilled afterwards shows from the same fraction.
void ListboxScrollerPanel::clearItems()
{
    while (mListMainPanel->childCount() > 0)
        mListMainPanel->removeChild(mListMainPanel->childCount() - 1);
    clearSelection();
    mDropIndex = -1;
    mExtentDirty = true;
}

Widget* ListboxScrollerPanel::getItem(int idx)
{
    if (idx < 0 || idx >= mListMainPanel->childCount())
        return nullptr;
    return mListMainPanel->childAt(idx);
}

int ListboxScrollerPanel::getItemCount() const
{
    return mListMainPanel->childCount();
}

// The visible share of the content applied to the pane: 208 high with 832 of content gives 0.25 *
// 208 = 52. Content that fits gives the full height.
float ListboxScrollerPanel::knobHeight() const
{
    if (mContentHeight <= 0)
        return float(mSize.y());
    return std::min(float(mSize.y()) / float(mContentHeight), 1.f) * float(mSize.y());
}

// Takes p in the parent's coordinates and tests x only. The strip is three times the inset at
// which draw places the bar, so presses well to its left also scroll.
bool ListboxScrollerPanel::inScrollBarZone(const Vector2i& p) const
{
    const float right = float(mPos.x() + mSize.x());
    return scrollable() && float(p.x()) >= right - 55.2f * uiScale(mTheme.get()) && float(p.x()) <= right;
}

Vector2i ListboxScrollerPanel::scrollOffset() const
{
    // A list that fits shows from its top whatever the fraction says.
    if (!scrollable())
        return Vector2i::Zero();
    // With 832 of content in a 208 pane, a fraction of 0.5 gives 624 * 0.5 = 312.
    return Vector2i(0, int(float(mContentHeight - mSize.y()) * mScroll));
}

// Bottom of the lowest row as laid out, cached until rows change or layout runs. A value measured
// before layout does not linger, since performLayout marks it stale again.
float ListboxScrollerPanel::contentExtent()
{
    if (mExtentDirty) {
        float extent = 0.f;
        for (Widget* row : mListMainPanel->children())
            extent = std::max(extent, float(mListMainPanel->position().y() + row->position().y() + row->height()));
        mContentExtent = extent;
        mExtentDirty = false;
    }
    return mContentExtent;
}

void ListboxScrollerPanel::notifyScrolled()
{
    if (mLinkedTreeView)
        mLinkedTreeView->listScrolled();
}

// Undoes the pane position and the scroll before comparing. Edges are inclusive, so a point on the
// border of two touching rows belongs to the earlier one; a point beyond a row's width gives -1.
int ListboxScrollerPanel::rowAt(const Vector2i& p) const
{
    const Vector2i c = p - mPos + scrollOffset() - mListMainPanel->position();
    const auto& rows = mListMainPanel->children();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Vector2i lo = rows[i]->position(), hi = lo + rows[i]->size();
        if (c.x() >= lo.x() && c.x() <= hi.x() && c.y() >= lo.y() && c.y() <= hi.y())
            return int(i);
    }
    return -1;
}

bool ListboxScrollerPanel::dragInProgress()
{
    ScreenX* s = screen();
    return s && s->dragWindow();
}

Vector2i ListboxScrollerPanel::preferredSize(NVGcontext* ctx) const
{
    return mListMainPanel->preferredSize(ctx) + Vector2i(12, 0);
}

void ListboxScrollerPanel::performLayout(NVGcontext* ctx)
{
    // The base layout runs first so that the position and size set below have the last word. The
    // panel is then laid out again to arrange its rows within them, 12 narrower than the pane to
    // match what preferredSize adds.
    Widget::performLayout(ctx);
    mContentHeight = mListMainPanel->preferredSize(ctx).y();
    mListMainPanel->setPosition(Vector2i::Zero());
    mListMainPanel->setSize(Vector2i(mSize.x() - 12, mContentHeight));
    mListMainPanel->performLayout(ctx);
    mExtentDirty = true;
}

bool ListboxScrollerPanel::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    // Only a left press arms a drag; a release or another button disarms it and restores the
    // countdown.
    if (button == 0 && down) {
        mPressed = 1;
    } else {
        mPressed = 0;
        mDragCountdown = mDragDelay;
    }

    // A press here jumps: 52 down a 208 pane sets 0.25. It returns before the row test, so using
    // the bar leaves the selection alone.
    if (down && inScrollBarZone(p)) {
        mScroll = std::clamp(float(p.y() - mPos.y()) / float(mSize.y()), 0.f, 1.f);
        notifyScrolled();
        return true;
    }

    // True for a release, so that it goes on to the cells. For a press it is read before click
    // changes the selection: a plain press on an unselected row selects it, and the next one
    // reaches its cells.
    bool wasSelected = !down;
    if (down) {
        const int row = rowAt(p);
        if (row >= 0) {
            wasSelected = isSelected(row);
            mSelection.click(row, mMultiSelect, modifiers);
            if (mSelectionCallback)
                mSelectionCallback();
            if (key::shiftHeld(modifiers) || key::controlHeld(modifiers))
                return true;
        }
    }

    if (!mForwardCellClicks)
        return true;
    const Vector2i content = p - mPos + scrollOffset();
    if (wasSelected)
        return mListMainPanel->mouseButtonEvent(content, button, down, modifiers);
    bool anyBox = false;
    // Check boxes can react even to the press that selects their row. The result is unused: a list
    // holding any check box, hit or not, does not ask for focus here.
    offerToCheckBoxes(this, content, button, down, modifiers, &anyBox);
    if (!anyBox && !mNoFocusOnClick)
        requestFocus();
    return true;
}

void ListboxScrollerPanel::updateDropTarget(const Vector2i& p)
{
    mDropIndex = -1;
    mDropBefore = false;
    const int row = rowAt(p);
    if (row >= 0) {
        const Widget* item = mListMainPanel->childAt(row);
        const int y = p.y() - mPos.y() + scrollOffset().y() - mListMainPanel->position().y() - item->position().y();
        // With five rows 20 high, y = 8 in row 3 means before row 3, and y = 14 means before row
        // 4. Only the lower half of the last row yields "after", with mDropBefore left false.
        if (float(y) <= float(item->height()) * 0.5f) {
            mDropIndex = row;
            mDropBefore = true;
        } else if (row == getItemCount() - 1) {
            mDropIndex = row;
        } else {
            mDropIndex = row + 1;
            mDropBefore = true;
        }
    }
    mAutoScrollStep = 0.f;
    const float extent = contentExtent();
    if (getItemCount() > 0 && extent > 0.f) {
        // The top and bottom tenths of the pane scroll by one first-row height as a fraction of
        // the extent: 20 of 1000 gives 0.02. This only stores the step; draw applies it, so
        // scrolling goes on while the pointer rests.
        const int edge = int(float(mSize.y()) * 0.1f);
        const float step = float(mListMainPanel->childAt(0)->height()) / extent;
        const int y = p.y() - mPos.y();
        if (y <= edge)
            mAutoScrollStep = -step;
        else if (y >= mSize.y() - edge)
            mAutoScrollStep = step;
    }
}

bool ListboxScrollerPanel::mouseMotionEvent(const Vector2i& p, const Vector2i& rel, int button, int modifiers)
{
    // Reads the scroll offset when called, so after the scroll bar branch the cells get a point
    // that matches the new position.
    const auto forward = [&] {
        return mListMainPanel->mouseMotionEvent(p - mPos + scrollOffset(), rel, button, modifiers);
    };
    if (mPressed != 1)
        return forward();
    if (inScrollBarZone(p)) {
        // During a row drag the position follows the pointer directly. Otherwise motion is divided
        // by the free track: a 208 pane with a 52 knob leaves 148, so moving 37 adds 0.25.
        if (dragInProgress())
            mScroll = std::clamp(float(p.y() - mPos.y()) / float(mSize.y()), 0.f, 1.f);
        else
            mScroll = std::clamp(mScroll + float(rel.y()) / (float(mSize.y()) - 8.f - knobHeight()), 0.f, 1.f);
        notifyScrolled();
        return forward();
    }
    if (getSelection().size() == 1 && mDragEnabled) {
        if (!dragInProgress()) {
            if (rowAt(p) >= 0) {
                // A delay of 2 lets three motion events pass, at 2, 1 and 0, and the fourth starts
                // the drag, so a slightly shaky click does not.
                if (mDragCountdown >= 0) {
                    --mDragCountdown;
                    return forward();
                }
                startDragDrop();
                return true;
            }
        } else {
            updateDropTarget(p);
        }
    }
    return forward();
}

bool ListboxScrollerPanel::scrollEvent(const Vector2i&, const Vector2f& rel)
{
    // A positive rel.y lowers the fraction and so moves towards the top. The event counts as taken
    // even when the list fits.
    if (scrollable()) {
        const float h = knobHeight();
        mScroll = std::clamp(mScroll + (float(mSize.y()) / -20.f) * rel.y() * mScrollSpeed / (float(mSize.y()) - 8.f - h),
                             0.f, 1.f);
    }
    return true;
}

bool ListboxScrollerPanel::mouseDragEvent(const Vector2i&, const Vector2i& rel, int, int)
{
    if (!scrollable())
        return false;
    mScroll = std::clamp(mScroll + float(rel.y()) / (float(mSize.y()) - 8.f - knobHeight()), 0.f, 1.f);
    notifyScrolled();
    return true;
}

bool ListboxScrollerPanel::startDragDrop()
{
    ScreenX* s = screen();
    if (getSelection().empty() || !s || s->dragWindow())
        return false;
    // Finds the nearest enclosing window; without one the screen gets an empty list.
    Window* home = nullptr;
    for (Widget* w = this; w && !home; w = w->parent())
        home = dynamic_cast<Window*>(w);
    const std::vector<int> dragged = getSelection();
    const std::string caption = mDragLabel.empty() ? std::to_string(dragged.size()) + " items" : mDragLabel;
    // The lambda holds copies of the caption and indices, so the drag keeps the rows it began with
    // even if the selection changes before the window is made.
    s->startDragDrop([s, caption, dragged] { return new ListboxDragDropItem(s, caption, dragged); },
                     home ? std::vector<Window*>{home} : std::vector<Window*>{});
    return true;
}

bool ListboxScrollerPanel::dragDropEvent(const Vector2i& p, int buttons, int modifiers, Window* dragged, bool released)
{
    if (!mDragEnabled)
        return Widget::dragDropEvent(p, buttons, modifiers, dragged, released);
    if (!released || !mDropCallback)
        return false;
    // The indices come from the dragged window, which another list may have created. The drop
    // index can be -1 when the last motion was not over a row, so the callback must handle that.
    if (auto* item = dynamic_cast<ListboxDragDropItem*>(dragged))
        mDropCallback(this, mDropIndex, item->draggedIndices(), mDropBefore);
    return true;
}

// Clears the press as well: left at 1, it would let later motion start another drag without a
// button held.
void ListboxScrollerPanel::dragDropEnded()
{
    mPressed = 0;
    mDragCountdown = mDragDelay;
    Widget::dragDropEnded();
}

bool ListboxScrollerPanel::keyboardEvent(int keyCode, int, int action, int)
{
    if (action != key::Press && action != key::Repeat)
        return false;
    const int n = getItemCount();
    // The keys need a single starting row, so an empty or multiple selection leaves the event to
    // others.
    if (getSelection().size() != 1 || n == 0)
        return false;
    const int selected = getSelection().front();
    int next;
    switch (keyCode) {
    case key::Down:
        next = std::min(selected + 1, n - 1);
        break;
    case key::Up:
        next = std::max(selected - 1, 0);
        break;
    case key::Home:
        next = 0;
        break;
    case key::End:
        next = n - 1;
        break;
    default:
        return false;
    }
    setSelection({next});
    ensureSelectionVisible();
    // Runs last, with the new row selected and the scrolling done, and also when Up or Down at an
    // end leaves the row unchanged.
    if (mSelectionCallback)
        mSelectionCallback();
    return true;
}

void ListboxScrollerPanel::ensureSelectionVisible()
{
    if (getSelection().empty())
        return;
    // setSelection keeps the caller's order, so the first row has to be searched for rather than
    // taken from the front.
    scrollRowIntoView(*std::min_element(getSelection().begin(), getSelection().end()));
}

void ListboxScrollerPanel::scrollRowIntoView(int idx)
{
    const Widget* row = getItem(idx);
    if (!row)
        return;
    const float offset = float(scrollOffset().y());
    const float top = float(mListMainPanel->position().y() + row->position().y());
    const float bottom = top + float(row->height());
    if (top >= offset && bottom <= offset + float(mSize.y()))
        return;
    const float extent = contentExtent();
    // The bottom edge as a fraction of the extent: 520 of 1000 gives 0.52, which in a 200 pane is
    // an offset of 416 and puts that edge 104 down the pane.
    mScroll = extent > 0.f ? std::clamp(bottom / extent, 0.f, 1.f) : 0.f;
    notifyScrolled();
}

void ListboxScrollerPanel::draw(NVGcontext* ctx)
{
    // Measured again on each draw, before the knob and the offset use it, so rows added or removed
    // since the last layout are counted.
    mContentHeight = mListMainPanel->preferredSize(ctx).y();
    const float h = knobHeight();
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), sh = float(mSize.y());
    const float scale = uiScale(mTheme.get());

    nvgSave(ctx);
    nvgTranslate(ctx, x, y);
    // Clips before the scroll translation, so the clip stays on the pane while the content moves
    // beneath it.
    nvgIntersectScissor(ctx, 0, 0, w, sh);
    nvgTranslate(ctx, 0, float(-scrollOffset().y()));
    if (mListMainPanel->visible()) {
        const Vector2i base = mListMainPanel->position();
        // Drawn before the panel so that the cells appear on top of the highlight. setSelection
        // does not check indices, hence the null test.
        for (int idx : getSelection()) {
            const Widget* row = getItem(idx);
            if (!row)
                continue;
            nvgBeginPath(ctx);
            nvgRect(ctx, float(base.x() + row->position().x()), float(base.y() + row->position().y()),
                    float(row->width()), float(row->height()));
            nvgFillColor(ctx, Color(255, 185, 0, std::clamp(mSelectionAlpha, 0, 255)));
            nvgFill(ctx);
        }
        mListMainPanel->draw(ctx);
        // The mark is a strip 5 high inside the target row, along its top edge for "before" and
        // its bottom edge for "after".
        if (mDragEnabled && mDropIndex >= 0 && dragInProgress()) {
            if (const Widget* row = getItem(mDropIndex)) {
                const float top = float(base.y() + row->position().y());
                nvgBeginPath(ctx);
                nvgRect(ctx, float(base.x() + row->position().x()),
                        mDropBefore ? top : top + float(row->height()) - 5.f, float(row->width()), 5.f);
                nvgFillColor(ctx, Color(155, 155, 10, 255));
                nvgFill(ctx);
            }
            // One step per draw, and only while there is a drop row; the clamp stops it at either
            // end.
            mScroll = std::clamp(mScroll + mAutoScrollStep, 0.f, 1.f);
        }
    }
    // Drops the clip and both translations, so the bar below is placed in the parent's coordinates
    // and does not scroll.
    nvgRestore(ctx);

    const float right = x + w;
    const float bar = 16.f * 1.15f * scale;
    NVGpaint track = nvgBoxGradient(ctx, right - bar + 1, y + 5, 16, sh - 8, 3, 4, Color(150, 150, 150, 32),
                                    Color(150, 150, 150, 92));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, right - bar, y + 4, 16, sh - 8, 3);
    nvgFillPaint(ctx, track);
    nvgFill(ctx);

    // The knob travels the track left free by its own height: with 208, 52 and a fraction of 0.5
    // it sits 74 down.
    const float t = (sh - 8.f - h) * mScroll;
    NVGpaint knob = nvgBoxGradient(ctx, right - bar - 1, y + 4 + t - 1, 16.f * scale, h, 3, 4,
                                   Color(220, 220, 220, 100), Color(128, 128, 128, 100));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, right - bar + 1, y + 5 + t, 16.f * scale - 2, h - 2, 2);
    nvgFillPaint(ctx, knob);
    nvgFill(ctx);
}

void rebuildClassHeader(Widget* header, const std::vector<ListboxClassData>& classes)
{
    // Old titles go first, so repeated calls do not pile up columns.
    while (header->childCount() > 0)
        header->removeChild(header->childCount() - 1);
    for (const ListboxClassData& c : classes) {
        auto* title = new Label(header, c.name, "sans");
        title->setFixedWidth(c.width);
        title->setFontSize(18);
        title->setAlignment(NVG_ALIGN_CENTER);
        title->setBackgroundColor(Color(50, 50, 50, 150));
    }
}

ListboxPanel::ListboxPanel(Widget* parent, int classCount, int headerHeight)
    : Widget(parent), mHeaderHeight(headerHeight)
{
    // The vertical layout follows creation order, so the header must be made before the scroller
    // to stand above it.
    setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 0, 0));
    mHeader = new Widget(this);
    // Uses the same margin and spacing as the rows from newItem; with equal widths this keeps the
    // titles over their columns.
    mHeader->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 0, 10));
    mHeader->setFixedHeight(headerHeight);
    mListBox = new ListboxScrollerPanel(this, classCount);
}

void ListboxPanel::setClasses(const std::vector<ListboxClassData>& classesIn)
{
    TVK_ASSERT(classesIn.size() == mListBox->getClasses().size(), "classesIn.size() == mListBox->getClasses().size()");
    // The column count is fixed at construction; a list of another length changes neither the
    // scroller nor the titles.
    if (classesIn.size() != mListBox->getClasses().size())
        return;
    for (size_t i = 0; i < classesIn.size(); ++i)
        mListBox->setClassData(int(i), classesIn[i].name, classesIn[i].width);
    rebuildClassHeader(mHeader, classesIn);
}

// Keeps its own copy of the indices, which the list receiving the drop reads back through
// draggedIndices.
ListboxDragDropItem::ListboxDragDropItem(Widget* parent, const std::string& caption, const std::vector<int>& indices)
    : Window(parent, ""), mIndices(indices)
{
    setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Minimum, 0, 0));
    auto* button = new Button(this, caption, 0xE730);
    button->setFontSize(20);
}

} // namespace nanogui
