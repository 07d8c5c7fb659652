/*
 * Arranges a widget's children under several placement schemes and works out the size each scheme
 * would like. The schemes share the helpers at the top, which read the title bar height, choose
 * between fixed and preferred sizes, drop hidden children, and align or widen cells. The
 * preferredSize methods only measure, while performLayout sets each child's position and size and
 * then calls the child's own performLayout. That order matters because a nested layout reads its
 * container's size from the widget just sized. Measurements are not kept between calls, so both
 * methods must add up margins, gaps and headers alike.
 */
#include "widgets/layout.h"

#include "widgets/label.h"
#include "widgets/theme.h"
#include "widgets/widget.h"
#include "widgets/window.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace nanogui {

namespace {

// Height of the title bar when the widget is a window that shows one.
int headerHeight(const Widget* widget)
{
    auto* window = dynamic_cast<const Window*>(widget);
    // The result is 0 for a plain widget, for a window with an empty title and for a widget
    // without a theme. Callers use 0 as the sign that no header offset applies.
    if (!window || window->title().empty() || !widget->theme())
        return 0;
    return widget->theme()->mWindowHeaderHeight;
}

// Chooses per axis: a non-zero fixed size wins, and 0 means the axis is free. With preferred (80,
// 25) and fixed (0, 40) the result is (80, 40).
Vector2i targetSize(NVGcontext* ctx, const Widget* child)
{
    const Vector2i pref = child->preferredSize(ctx);
    const Vector2i fix = child->fixedSize();
    return Vector2i(fix.x() ? fix.x() : pref.x(), fix.y() ? fix.y() : pref.y());
}

// Same rule as targetSize, but a free axis falls back to the widget's current size, so the widget
// must have been sized before its children are laid out.
Vector2i containerSize(const Widget* widget)
{
    const Vector2i fix = widget->fixedSize();
    return Vector2i(fix.x() ? fix.x() : widget->width(), fix.y() ? fix.y() : widget->height());
}

// Keeps the order of children. Grid cells are therefore numbered over the visible children alone,
// and hiding one moves the later ones up a cell.
std::vector<Widget*> visibleChildren(const Widget* widget)
{
    std::vector<Widget*> out;
    for (Widget* c : widget->children())
        if (c->visible())
            out.push_back(c);
    return out;
}

// Places a child of size `target` in a cell [start, start + cell) of one axis.
void alignInCell(Alignment a, int start, int cell, int fixed, int& pos, int& size)
{
    // `size` goes in as the wanted size and is changed only by Fill. With start 10, cell 100 and
    // size 40, Minimum gives position 10, Middle 40 and Maximum 70. A child larger than its cell
    // sticks out on both sides under Middle and before the start under Maximum.
    switch (a) {
    case Alignment::Minimum: pos = start; break;
    case Alignment::Middle: pos = start + (cell - size) / 2; break;
    case Alignment::Maximum: pos = start + cell - size; break;
    case Alignment::Fill:
        pos = start;
        // A fixed size outranks Fill, so such a child keeps its size and sits at the start of the
        // cell.
        size = fixed ? fixed : cell;
        break;
    }
}

// Shares `room` beyond the sum of `sizes` evenly, the remainder going to the first cells.
void shareOut(std::vector<int>& sizes, int room)
{
    // The empty check also guards the division below. Zero or negative room leaves the sizes
    // alone, so cells can grow here but not shrink.
    if (sizes.empty() || room <= 0)
        return;
    const int n = int(sizes.size());
    const int each = room / n;
    // Sharing 11 among 3 cells gives each = 3 and rest = 2, so they grow by 4, 4 and 3 and no
    // pixel is lost to the integer division.
    const int rest = room - each * n;
    for (int i = 0; i < n; ++i)
        sizes[size_t(i)] += each + (i < rest ? 1 : 0);
}

} // namespace

// ---- BoxLayout ----

BoxLayout::BoxLayout(Orientation orientation, Alignment alignment, int margin, int spacing)
    : mOrientation(orientation), mAlignment(alignment), mMargin(margin), mSpacing(spacing)
{
}

// Adds sizes and gaps along the stacking axis and takes the largest child across it. A vertical
// box with margin 10, spacing 5 and children 30 and 40 high wants 20 + 30 + 5 + 40 = 95.
Vector2i BoxLayout::preferredSize(NVGcontext* ctx, const Widget* widget) const
{
    Vector2i size(2 * mMargin, 2 * mMargin);
    const int header = headerHeight(widget);
    // The orientation doubles as a vector index: Horizontal is 0 for x and Vertical is 1 for y.
    // Reordering that enum would swap the axes.
    const int axis1 = int(mOrientation), axis2 = 1 - axis1;
    bool first = true;
    for (const Widget* child : visibleChildren(widget)) {
        if (!first)
            size[axis1] += mSpacing;
        first = false;
        const Vector2i target = targetSize(ctx, child);
        size[axis1] += target[axis1];
        size[axis2] = std::max(size[axis2], target[axis2] + 2 * mMargin);
    }
    // In a vertical stack the header takes over half of the top margin; a horizontal box adds the
    // header in full. performLayout makes the same distinction.
    if (header)
        size.y() += mOrientation == Orientation::Vertical ? header - mMargin / 2 : header;
    return size;
}

// Walks the visible children with a running position along the stacking axis and aligns each one
// across it. Only the cross axis goes through alignInCell, so Fill stretches a child across the
// stack but not along it.
void BoxLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    const Vector2i container = containerSize(widget);
    const int header = headerHeight(widget);
    const int axis1 = int(mOrientation), axis2 = 1 - axis1;
    // Where the stack starts along its axis and across it.
    int position = mMargin;
    int acrossStart = mMargin;
    int acrossRoom = container[axis2] - 2 * mMargin;
    if (header) {
        // With header 30 and margin 10, a vertical stack starts at 10 + 30 - 5 = 35. In a
        // horizontal box the header lies on the cross axis, so it moves the start down and shrinks
        // the room by the same amount, keeping both margins.
        if (mOrientation == Orientation::Vertical) {
            position += header - mMargin / 2;
        } else {
            acrossStart += header;
            acrossRoom -= header;
        }
    }
    bool first = true;
    for (Widget* child : visibleChildren(widget)) {
        if (!first)
            position += mSpacing;
        first = false;
        Vector2i size = targetSize(ctx, child);
        Vector2i pos;
        pos[axis1] = position;
        alignInCell(mAlignment, acrossStart, acrossRoom, child->fixedSize()[axis2], pos[axis2], size[axis2]);
        child->setPosition(pos);
        child->setSize(size);
        // The child must already have its size, since its own layout may read it through
        // containerSize.
        child->performLayout(ctx);
        position += size[axis1];
    }
}

// ---- GroupLayout ----

Vector2i GroupLayout::preferredSize(NVGcontext* ctx, const Widget* widget) const
{
    // The margin is counted once here for the top and again after the loop for the bottom, while
    // the width holds both sides from the start.
    int height = mMargin, width = 2 * mMargin;
    if (const int header = headerHeight(widget))
        height += header - mMargin / 2;
    bool first = true, indent = false;
    for (const Widget* child : visibleChildren(widget)) {
        auto* label = dynamic_cast<const Label*>(child);
        // A label gets the larger-scale group gap before it and other widgets the normal spacing;
        // the first visible child gets neither.
        if (!first)
            height += label ? mGroupSpacing : mSpacing;
        first = false;
        const Vector2i size = targetSize(ctx, child);
        const bool indentCur = indent && !label;
        height += size.y();
        width = std::max(width, size.x() + 2 * mMargin + (indentCur ? mGroupIndent : 0));
        // The flag is updated after the label itself has been measured, so it affects only the
        // widgets that follow. A label with an empty caption ends the indentation.
        if (label)
            indent = !label->caption().empty();
    }
    height += mMargin;
    return Vector2i(width, height);
}

// Follows the same vertical steps as preferredSize, but widens children without a fixed width to
// the column instead of using their preferred width.
void GroupLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    int height = mMargin;
    if (const int header = headerHeight(widget))
        height += header - mMargin / 2;
    const int availableWidth = containerSize(widget).x() - 2 * mMargin;
    bool first = true, indent = false;
    for (Widget* child : visibleChildren(widget)) {
        auto* label = dynamic_cast<const Label*>(child);
        if (!first)
            height += label ? mGroupSpacing : mSpacing;
        first = false;
        const bool indentCur = indent && !label;
        const Vector2i pref = child->preferredSize(ctx);
        const Vector2i fix = child->fixedSize();
        // The indent is taken off the width so that right edges line up. In a 200 wide container
        // with margin 15 and indent 20, a label spans 15 to 185 and an indented widget 35 to 185.
        const Vector2i size(fix.x() ? fix.x() : availableWidth - (indentCur ? mGroupIndent : 0),
                            fix.y() ? fix.y() : pref.y());
        child->setPosition(Vector2i(mMargin + (indentCur ? mGroupIndent : 0), height));
        child->setSize(size);
        child->performLayout(ctx);
        height += size.y();
        if (label)
            indent = !label->caption().empty();
    }
}

// ---- GridLayout ----

GridLayout::GridLayout(Orientation orientation, int resolution, Alignment alignment, int margin, int spacing)
    : mOrientation(orientation), mResolution(resolution), mSpacing(spacing, spacing), mMargin(margin, margin)
{
    // The per-column and per-row lists start empty, so this default holds on both axes until a
    // setter changes it.
    mDefaultAlignment[0] = mDefaultAlignment[1] = alignment;
}

// The list may be shorter than the grid: columns or rows past its end use the default of the axis.
Alignment GridLayout::alignment(int axis, int item) const
{
    if (item >= 0 && size_t(item) < mAlignment[axis].size())
        return mAlignment[axis][size_t(item)];
    return mDefaultAlignment[axis];
}

// Fills grid[0] with column widths and grid[1] with row heights, so `grid` must point to two
// vectors. Old contents are replaced.
void GridLayout::measureGrid(NVGcontext* ctx, const Widget* widget, std::vector<int>* grid) const
{
    const int axis1 = int(mOrientation), axis2 = 1 - axis1;
    const std::vector<Widget*> children = visibleChildren(widget);
    // A resolution below 1 would divide by zero in the count that follows.
    const int resolution = std::max(mResolution, 1);
    Vector2i dim;
    dim[axis1] = resolution;
    // Rounds up so a partly filled last line counts: 7 children at resolution 3 give (7 + 2) / 3 =
    // 3 lines. Without children this axis has no cells, while the other still has `resolution`
    // cells of size 0.
    dim[axis2] = int((children.size() + size_t(resolution) - 1) / size_t(resolution));
    grid[axis1].assign(size_t(dim[axis1]), 0);
    grid[axis2].assign(size_t(dim[axis2]), 0);

    size_t next = 0;
    for (int i2 = 0; i2 < dim[axis2]; ++i2) {
        // The check on `next` ends the last line early when there are fewer children than cells.
        for (int i1 = 0; i1 < dim[axis1] && next < children.size(); ++i1) {
            const Vector2i size = targetSize(ctx, children[next++]);
            int& a = grid[axis1][size_t(i1)];
            int& b = grid[axis2][size_t(i2)];
            a = std::max(a, size[axis1]);
            b = std::max(b, size[axis2]);
        }
    }
}

Vector2i GridLayout::preferredSize(NVGcontext* ctx, const Widget* widget) const
{
    std::vector<int> grid[2];
    measureGrid(ctx, widget, grid);
    Vector2i size;
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<int>& g = grid[axis];
        // There is one gap fewer than there are cells, and the clamp keeps an empty axis from
        // adding a negative gap. Columns of 40 and 60 with margin 10 and spacing 5 give 20 + 100 +
        // 5 = 125.
        size[axis] = 2 * mMargin[axis] + std::accumulate(g.begin(), g.end(), 0) +
                     std::max(int(g.size()) - 1, 0) * mSpacing[axis];
    }
    if (const int header = headerHeight(widget))
        size.y() += header - mMargin.y() / 2;
    return size;
}

// Measures the cells, widens them to use up the container, then places the children in the order
// measureGrid counted them, so each child lands in the cell measured for it.
void GridLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    std::vector<int> grid[2];
    measureGrid(ctx, widget, grid);
    // Spare room of the container goes to the cells.
    Vector2i room = containerSize(widget) - 2 * mMargin;
    if (const int header = headerHeight(widget))
        room.y() -= header - mMargin.y() / 2;
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<int>& g = grid[axis];
        const int used = std::accumulate(g.begin(), g.end(), 0) + std::max(int(g.size()) - 1, 0) * mSpacing[axis];
        // When the container is too small the room is negative and shareOut does nothing, so cells
        // keep their measured size and may run past the container.
        shareOut(g, room[axis] - used);
    }
    const int axis1 = int(mOrientation), axis2 = 1 - axis1;
    const std::vector<Widget*> children = visibleChildren(widget);

    Vector2i start = mMargin;
    if (const int header = headerHeight(widget))
        start.y() += header - mMargin.y() / 2;

    size_t next = 0;
    Vector2i pos = start;
    for (size_t i2 = 0; i2 < grid[axis2].size(); ++i2) {
        pos[axis1] = start[axis1];
        for (size_t i1 = 0; i1 < grid[axis1].size() && next < children.size(); ++i1) {
            Widget* child = children[next++];
            Vector2i size = targetSize(ctx, child);
            Vector2i itemPos;
            // Turns the loop indices into column and row. In a horizontal grid i1 is the column;
            // in a vertical one i1 is the row and i2 the column.
            const size_t cell[2] = {axis1 == 0 ? i1 : i2, axis1 == 0 ? i2 : i1};
            for (int axis = 0; axis < 2; ++axis)
                alignInCell(alignment(axis, int(cell[axis])), pos[axis], grid[axis][cell[axis]],
                            child->fixedSize()[axis], itemPos[axis], size[axis]);
            child->setPosition(itemPos);
            child->setSize(size);
            child->performLayout(ctx);
            // Steps by the widened cell, not by the child's size, which keeps columns and rows
            // straight when children are smaller than their cells.
            pos[axis1] += grid[axis1][i1] + mSpacing[axis1];
        }
        pos[axis2] += grid[axis2][i2] + mSpacing[axis2];
    }
}

// ---- AutoGridLayout ----

void AutoGridLayout::fitResolution(NVGcontext* ctx, const Widget* widget) const
{
    // Without children there is nothing to measure, and the resolution keeps its previous value.
    if (widget->childCount() == 0)
        return;
    const Widget* first = widget->children().front();
    // The first child stands for all cells. At a width of 100 in a container of 320 the result is
    // 320 / 100 = 3 cells.
    const int cellWidth = first->fixedWidth() ? first->fixedWidth() : first->preferredSize(ctx).x();
    const int width = containerSize(widget).x();
    // A container narrower than one cell (or a cell of no width) still gets one column.
    mResolution = cellWidth > 0 ? std::max(width / cellWidth, 1) : 1;
}

Vector2i AutoGridLayout::preferredSize(NVGcontext* ctx, const Widget* widget) const
{
    // The fit must come first because measureGrid reads mResolution. It also overwrites a value
    // given through setResolution.
    fitResolution(ctx, widget);
    return GridLayout::preferredSize(ctx, widget);
}

void AutoGridLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    // Fitted anew because the container may have changed width since the preferred size was asked
    // for.
    fitResolution(ctx, widget);
    GridLayout::performLayout(ctx, widget);
}

// ---- SplitLayout ----

Vector2i SplitLayout::preferredSize(NVGcontext*, const Widget* widget) const
{
    Vector2i size = widget->fixedSize();
    if (dynamic_cast<const Window*>(widget) && widget->theme())
        size.y() += widget->theme()->mWindowHeaderHeight;
    return size;
}

void SplitLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    // The split is defined for exactly two children, and this check runs before either is moved or
    // sized.
    if (widget->childCount() != 2)
        throw std::logic_error("widget->childCount() == 2");
    const Vector2i fix = widget->fixedSize();
    const Vector2i pref = widget->preferredSize(ctx);
    const int w = fix.x() ? fix.x() : pref.x();
    const int h = fix.y() ? fix.y() : pref.y();
    const int top = dynamic_cast<const Window*>(widget) && widget->theme() ? widget->theme()->mWindowHeaderHeight : 0;
    Widget* a = widget->childAt(0);
    Widget* b = widget->childAt(1);
    if (mOrientation == 1) {
        const int first = int(mRatio * float(h));
        a->setPosition(Vector2i(0, top));
        a->setSize(Vector2i(w, int(mRatio * float(h))));
        b->setPosition(Vector2i(0, top + mGap + first));
        b->setSize(Vector2i(w, int((1.f - mRatio) * float(h))));
    } else if (mOrientation == 0) {
        const int first = int(mRatio * float(w));
        a->setPosition(Vector2i(0, top));
        a->setSize(Vector2i(first, h));
        b->setPosition(Vector2i(first + mGap, top));
        b->setSize(Vector2i(int((1.f - mRatio) * float(w)), h));
    } else {
        // Any other orientation value gives both children the same full area, one over the other.
        a->setPosition(Vector2i(0, top));
        a->setSize(Vector2i(w, h));
        b->setPosition(Vector2i(0, top));
        b->setSize(Vector2i(w, h));
    }
    a->performLayout(ctx);
    b->performLayout(ctx);
}

// ---- AdvancedGridLayout ----

AdvancedGridLayout::AdvancedGridLayout(const std::vector<int>& cols, const std::vector<int>& rows, int margin)
    : mCols(cols), mRows(rows), mMargin(margin)
{
    // Each column and row needs a stretch entry, since computeLayout indexes both lists together.
    // A stretch of 0 means the cell takes no spare room.
    mColStretch.assign(mCols.size(), 0.f);
    mRowStretch.assign(mRows.size(), 0.f);
}

void AdvancedGridLayout::appendRow(int size, float stretch)
{
    // Size and stretch are appended as a pair so the two lists stay the same length.
    mRows.push_back(size);
    mRowStretch.push_back(stretch);
}

void AdvancedGridLayout::appendCol(int size, float stretch)
{
    mCols.push_back(size);
    mColStretch.push_back(stretch);
}

AdvancedGridLayout::Anchor AdvancedGridLayout::anchor(const Widget* widget) const
{
    auto it = mAnchor.find(widget);
    // The layout methods look up anchors for visible children only, so a hidden child needs none
    // until it is shown.
    if (it == mAnchor.end())
        throw std::runtime_error("Widget was not registered with the grid layout!");
    return it->second;
}

// Works out final column widths and row heights in three steps per axis: start from the configured
// sizes, grow cells to fit their children, then hand spare room to stretchable cells. Configured
// sizes act as minimums, because no step shrinks a cell.
void AdvancedGridLayout::computeLayout(NVGcontext* ctx, const Widget* widget, std::vector<int>* grid) const
{
    const Vector2i container = containerSize(widget);
    const int header = headerHeight(widget);
    const Vector2i room(container.x() - 2 * mMargin, container.y() - 2 * mMargin - header);
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<int>& g = grid[axis];
        const std::vector<int>& sizes = axis == 0 ? mCols : mRows;
        const std::vector<float>& stretch = axis == 0 ? mColStretch : mRowStretch;
        g = sizes;
        // Single cells first, then spans grow their cells evenly where they are short.
        for (int phase = 0; phase < 2; ++phase) {
            for (const Widget* child : visibleChildren(widget)) {
                const Anchor a = anchor(child);
                // Phase 0 takes children covering one cell on this axis and phase 1 the spans; a
                // span of 0 is skipped. Doing spans last means they add only what is still
                // missing. With columns {0, 0}, a 40 wide child in the first and a 100 wide span
                // over both, the widths go from {40, 0} to {70, 30}.
                if ((a.size[axis] == 1) != (phase == 0) || a.size[axis] == 0)
                    continue;
                const int need = targetSize(ctx, child)[axis];
                const size_t from = a.pos[axis];
                // Cuts a span off at the last cell. An anchor that starts past the grid gives an
                // empty range and is skipped.
                const size_t to = std::min(from + a.size[axis], g.size());
                if (from >= to)
                    continue;
                int have = 0;
                for (size_t i = from; i < to; ++i)
                    have += g[i];
                if (need <= have)
                    continue;
                // shareOut works on a whole vector, so the spanned cells are copied out, grown and
                // written back.
                std::vector<int> part(g.begin() + long(from), g.begin() + long(to));
                shareOut(part, need - have);
                std::copy(part.begin(), part.end(), g.begin() + long(from));
            }
        }
        const int used = std::accumulate(g.begin(), g.end(), 0);
        const float totalStretch = std::accumulate(stretch.begin(), stretch.end(), 0.f);
        const int spare = room[axis] - used;
        // Shares by weight and rounds down: spare 100 with stretches 1 and 2 adds 33 and 66. The
        // total check avoids dividing by zero when nothing stretches.
        if (spare > 0 && totalStretch > 0.f)
            for (size_t i = 0; i < g.size(); ++i)
                g[i] += int(float(spare) * stretch[i] / totalStretch);
    }
}

Vector2i AdvancedGridLayout::preferredSize(NVGcontext* ctx, const Widget* widget) const
{
    std::vector<int> grid[2];
    computeLayout(ctx, widget, grid);
    Vector2i size(2 * mMargin + std::accumulate(grid[0].begin(), grid[0].end(), 0),
                  2 * mMargin + std::accumulate(grid[1].begin(), grid[1].end(), 0));
    if (const int header = headerHeight(widget))
        size.y() += header - mMargin / 2;
    return size;
}

void AdvancedGridLayout::performLayout(NVGcontext* ctx, Widget* widget) const
{
    std::vector<int> grid[2];
    computeLayout(ctx, widget, grid);
    const int header = headerHeight(widget);
    // Cell edges along each axis.
    std::vector<int> edge[2];
    // Builds running edges, one more than there are cells. Columns 50 and 70 with margin 10 give
    // 10, 60, 130, so a child spanning both gets the cell from 10 to 130.
    for (int axis = 0; axis < 2; ++axis) {
        int at = mMargin + (axis == 1 && header ? header - mMargin / 2 : 0);
        edge[axis].push_back(at);
        for (int g : grid[axis])
            edge[axis].push_back(at += g);
    }
    for (Widget* child : visibleChildren(widget)) {
        const Anchor a = anchor(child);
        Vector2i size = targetSize(ctx, child);
        Vector2i pos;
        for (int axis = 0; axis < 2; ++axis) {
            const size_t last = edge[axis].size() - 1;
            // Clamping to the last edge keeps the lookups in bounds. A child anchored past the
            // grid gets a cell of size 0 at its end.
            const size_t from = std::min<size_t>(a.pos[axis], last);
            const size_t to = std::min<size_t>(from + a.size[axis], last);
            alignInCell(a.align[axis], edge[axis][from], edge[axis][to] - edge[axis][from],
                        child->fixedSize()[axis], pos[axis], size[axis]);
        }
        child->setPosition(pos);
        child->setSize(size);
        child->performLayout(ctx);
    }
}

} // namespace nanogui
