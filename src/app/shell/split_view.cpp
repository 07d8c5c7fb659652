/*
 * Wraps QSplitter so that dividers count from 0 and are measured from the leading edge. A user's
 * drag arrives through splitterMoved, is compared with the delegate's limits and is moved back
 * when it falls outside them.
 */
#include "app/shell/split_view.h"

#include <algorithm>

splitView::splitView(direction split, QWidget* parent)
    : QSplitter(split == direction::vertical ? Qt::Horizontal : Qt::Vertical, parent)
{
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, &splitView::holdDragWithinLimits);
}

void splitView::setDelegateConstraints(constraint minimum, constraint maximum)
{
    minCoordinate = std::move(minimum);
    maxCoordinate = std::move(maximum);
}

void splitView::setPosition(int position, int divider)
{
    // moveSplitter emits splitterMoved before it returns; the flag keeps holdDragWithinLimits from
    // clamping this move or calling back here.
    placing = true;
    // Qt's handle 0 is the hidden one before the first panel, so divider 0 is handle 1.
    moveSplitter(position, divider + 1);
    placing = false;
}

int splitView::getPosition(int divider) const
{
    const QList<int> panelSizes = sizes();
    int position = 0;
    // Panels of 200 and 300 with a 5 wide handle put divider 0 at 200 and divider 1 at 200 + 300 +
    // 5 = 505.
    for (int panel = 0; panel <= divider && panel < panelSizes.size(); ++panel)
        position += panelSizes[panel] + (panel > 0 ? handleWidth() : 0);
    return position;
}

void splitView::adjustSubviews()
{
    refresh();
}

void splitView::holdDragWithinLimits(int position, int handle)
{
    if (placing || !minCoordinate) return;
    const int divider = handle - 1;
    const int held = std::max(minCoordinate(position, divider), std::min(position, maxCoordinate(position, divider)));
    if (held != position) setPosition(held, divider);
}
