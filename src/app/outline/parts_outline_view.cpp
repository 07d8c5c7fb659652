/*
 * Ties an outlineModel to a tree view and keeps two kinds of selection change apart. A reload
 * rebuilds the rows through the model, expands trees and refits the columns; the select methods
 * turn item tests, keys or indexes into whole-row selections. Both raise selecting_from_engine
 * while they work, so only changes made outside them reach outlineSelectionDidChange. Notification
 * handlers run either at once or through the event loop, and registrations last as long as the
 * view.
 */
#include "app/outline/parts_outline_view.h"

#include "platform/notification_center.h"

#include <QHeaderView>
#include <QMetaObject>

#include <algorithm>
#include <vector>

partsOutlineView::partsOutlineView(std::vector<outlineColumn> columns, std::string category, bool tree,
                                   bool multiple, QWidget* parent)
    : QTreeView(parent)
{
    // The constructor's columns are moved away here, so everything below must read them back
    // through the model.
    outline_model = new outlineModel(this, std::move(columns), std::move(category), this);
    setModel(outline_model);
    setRootIsDecorated(tree);
    setItemsExpandable(tree);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    const std::vector<outlineColumn>& cols = outline_model->getColumns();
    // Clamped to 0 so that a negative answer for a missing column never reaches setTreePosition.
    const int nameColumn = std::max(0, outline_model->columnOf("mainData"));
    // The tree hangs off the name column; the check box column comes before it.
    if (tree) setTreePosition(nameColumn);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].width > 0) setColumnWidth(int(i), cols[i].width);
    header()->setStretchLastSection(true);
}

partsOutlineView::~partsOutlineView()
{
    // The registered handlers lead back to this view, so they must be gone before it is.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void partsOutlineView::reloadData()
{
    // The flag is a plain bool, not a counter: a select method called from within the reload would
    // clear it early.
    selecting_from_engine = true;
    outline_model->reload();
    // Trees open whole: the parts are found by looking, not by unfolding.
    if (rootIsDecorated()) expandAll();
    // Measured after expanding, so that child rows are laid out and can count towards the widths.
    fitNameColumns();
    selecting_from_engine = false;
}

void partsOutlineView::fitNameColumns()
{
    const std::vector<outlineColumn>& cols = outline_model->getColumns();
    if (cols.empty()) return;
    const int last = int(cols.size()) - 1;
    // What a column's texts and title take.
    const auto textWidth = [this](int column) {
        // With no rows to measure, the title alone decides the width.
        return std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
    };
    // A sized column asks its width, or its texts' when wider; short of room, it gives up its
    // spare width down to its texts' before the last column is cut.
    std::vector<int> widths(cols.size()), least(cols.size());
    int used = 0;
    for (int i = 0; i < last; ++i) {
        // An unsized column has its present width as its least, so it has nothing to give up and
        // is never resized here.
        least[std::size_t(i)] = cols[std::size_t(i)].width > 0 ? textWidth(i) : columnWidth(i);
        widths[std::size_t(i)] = std::max(cols[std::size_t(i)].width, least[std::size_t(i)]);
        used += widths[std::size_t(i)];
    }
    const int needed = textWidth(last);
    // Earlier columns give way first. With a viewport of 300, a first column of 100 whose texts
    // take 60 and a last column needing 230, the excess is 30 and the first shrinks to 70. If the
    // last needs 260, the first stops at 60, and 320 does not fit, so the view scrolls.
    for (int i = 0, excess = used + needed - viewport()->width(); i < last && excess > 0; ++i) {
        const int given = std::min(excess, widths[std::size_t(i)] - least[std::size_t(i)]);
        widths[std::size_t(i)] -= given;
        used -= given;
        excess -= given;
    }
    for (int i = 0; i < last; ++i)
        if (cols[std::size_t(i)].width > 0) setColumnWidth(i, widths[std::size_t(i)]);
    // The last column fills the rest, or, when its texts need more still, takes their width
    // and the view scrolls across.
    const bool stretch = used + needed <= viewport()->width();
    // Stretching must be off before the last width is set, or the header would keep that column at
    // the fill width.
    header()->setStretchLastSection(stretch);
    if (!stretch) setColumnWidth(last, needed);
}

void partsOutlineView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    fitNameColumns();
}

std::vector<const outlineItem*> partsOutlineView::selectedItems() const
{
    std::vector<std::pair<QModelIndex, const outlineItem*>> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (const outlineItem* item = outline_model->itemAt(index)) rows.emplace_back(index, item);
    // The selection model gives no screen order, so the rows are sorted by their position in the
    // view.
    std::sort(rows.begin(), rows.end(), [this](const auto& a, const auto& b) {
        return visualRect(a.first).top() < visualRect(b.first).top();
    });
    std::vector<const outlineItem*> items;
    for (const auto& row : rows)
        items.push_back(row.second);
    return items;
}

void partsOutlineView::selectItemsWhere(const std::function<bool(const outlineItem&)>& test)
{
    expandAll();
    QItemSelection selection;
    const std::vector<outlineItem>& items = outline_model->getItems();
    const int lastColumn = outline_model->columnCount() - 1;
    for (int i = 0; i < int(items.size()); ++i) {
        const outlineItem& item = items[std::size_t(i)];
        // Only rows the outline shows.
        if (item.row < 0 || !test(item)) continue;
        // The range spans every column because selectedRows, which selectedItems relies on,
        // reports only rows selected in full.
        selection.select(outline_model->indexOf(i, 0), outline_model->indexOf(i, lastColumn));
    }
    selecting_from_engine = true;
    // One call with the whole selection replaces the old one; an empty selection simply clears it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    selecting_from_engine = false;
}

void partsOutlineView::selectKeys(const std::set<std::string>& keys)
{
    selectItemsWhere([&](const outlineItem& item) { return keys.count(item.key) > 0; });
}

void partsOutlineView::selectItemIndexes(const std::vector<int>& indexes)
{
    const std::vector<outlineItem>& items = outline_model->getItems();
    selectItemsWhere([&](const outlineItem& item) {
        // The index comes from the item's address, so the test must be given references into the
        // model's own vector, not copies. The third item gives 2.
        const int at = int(&item - items.data());
        return std::find(indexes.begin(), indexes.end(), at) != indexes.end();
    });
}

QModelIndex partsOutlineView::indexOfKey(const std::string& key, const std::string& column) const
{
    return outline_model->indexOf(outline_model->indexOfItem(getData(key)), outline_model->columnOf(column));
}

void partsOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (!selecting_from_engine) outlineSelectionDidChange();
}

void partsOutlineView::observe(const char* name, std::function<void()> handler)
{
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [handler = std::move(handler)](const tvk::Notification&) { handler(); }, name);
}

void partsOutlineView::observeQueued(const char* name, std::function<void()> handler)
{
    // Each post queues its own copy of the handler, so two posts before the event loop runs mean
    // two calls.
    observe(name, [this, handler = std::move(handler)] { queue(handler); });
}

void partsOutlineView::queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}
