/*
 * Shows the global mesh grid's regions as table rows and tells the rest of the program when the
 * selected rows change. The model looks the grid up on each call and stores nothing, so the view
 * has to be reloaded after regions are added or removed. A reload puts the selection back by row
 * number with announcements held off, then posts a single notification if the result differs from
 * the rows last announced. Other selection changes are announced as they happen.
 */
#include "app/editing/regions_list_view.h"

#include "model/mesh_grid.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"
#include "state/rig_renames.h"

#include <QHeaderView>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>

#include <set>

namespace {

// These are the model's column indexes, so columnCount has to grow with them.
enum column : int { kMeshes = 0, kTriangles = 1 };

} // namespace

// A valid parent is a cell, and cells of a table have no children, hence 0. A missing grid also
// reads as an empty table.
int textureRegionsModel::rowCount(const QModelIndex& parent) const
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    return parent.isValid() || !grid ? 0 : int(grid->getGridEntities().size());
}

int textureRegionsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

// The row is checked against the grid as it is now, since the grid can shrink between a reload and
// a call with an older index. Display and edit roles share one value, so the editor opens with the
// present name.
QVariant textureRegionsModel::data(const QModelIndex& index, int role) const
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    if (!grid || !index.isValid() || index.row() >= int(grid->getGridEntities().size())) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const meshGridEntity& region = grid->getGridEntities()[std::size_t(index.row())];
    if (index.column() == kMeshes) return QString::fromStdString(region.getName());
    return int(region.getTable().size());
}

QVariant textureRegionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == kMeshes ? QStringLiteral("Meshes") : QStringLiteral("Triangles");
}

Qt::ItemFlags textureRegionsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == kMeshes) flags |= Qt::ItemIsEditable;
    return flags;
}

bool textureRegionsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    // An invalid index has column -1, so the column test refuses it before its row is used.
    if (role != Qt::EditRole || index.column() != kMeshes || !grid ||
        index.row() >= int(grid->getGridEntities().size()))
        return false;
    const bool accepted = AppSideUtil::renameGridEntity(index.row(), value.toString().trimmed().toStdString());
    // A refused name shows the old one again.
    emit dataChanged(index, index);
    return accepted;
}

QStringList textureRegionsModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

// A selected row arrives as one index per column, so the set folds (4, 0) and (4, 1) into row 4.
// Rows 4 and 5 together give null, and Qt then starts no drag. The caller owns the returned
// object.
QMimeData* textureRegionsModel::mimeData(const QModelIndexList& indexes) const
{
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        rows.insert(index.row());
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    if (rows.size() != 1 || !grid || *rows.begin() >= int(grid->getGridEntities().size())) return nullptr;
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(grid->getGridEntities()[std::size_t(*rows.begin())].getName()));
    return mime;
}

// The reset makes attached views drop their indexes and ask for all rows again; it also clears
// their selection, which is why reloadData saves it first.
void textureRegionsModel::reload()
{
    beginResetModel();
    endResetModel();
}

TextureRegionsView::TextureRegionsView(QWidget* parent) : QTableView(parent)
{
    setObjectName("textureRegionsView");
    regions_model = new textureRegionsModel(this);
    setModel(regions_model);
    // selectedRows() counts a row only when all its columns are selected, so selectedRowIndexes
    // depends on whole-row selection.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(kMeshes, 200);
    setShowGrid(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextureRegionsView::reloadData()
{
    const std::vector<int> kept = selectedRowIndexes();
    const int scrolled = verticalScrollBar()->value();
    // Putting the rows back goes through selectionChanged, which would announce a selection that
    // the user never changed.
    announce_selection = false;
    regions_model->reload();
    // The scroll range follows the new rows now rather than at the next layout.
    updateGeometries();
    verticalScrollBar()->setValue(scrolled);
    // When rows were kept, this also brings the first of them into view, which can move the scroll
    // position set just above.
    selectRowIndexes(kept, false);
    announce_selection = true;
    // New regions join the grid last: the list shows the last one added.
    const int rows = regions_model->rowCount();
    // loaded_rows still holds the previous count here. Going from 5 to 6 rows scrolls to row 5,
    // while a first fill from 0 to 6 does not jump to the end.
    if (loaded_rows > 0 && rows > loaded_rows) scrollTo(regions_model->index(rows - 1, 0));
    loaded_rows = rows;
    // Rows the grid no longer has fell out of the selection.
    if (selectedRowIndexes() != announced_rows) announceSelection();
}

std::vector<int> TextureRegionsView::selectedRowIndexes() const
{
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

// Rows outside the table are dropped. The rest go to the selection model in one call, so a change
// of many rows is announced once. An empty list clears the selection unless extend is set.
void TextureRegionsView::selectRowIndexes(const std::vector<int>& rows, bool extend)
{
    QItemSelection selection;
    const int count = regions_model->rowCount();
    for (int row : rows)
        if (row >= 0 && row < count)
            selection.select(regions_model->index(row, 0),
                             regions_model->index(row, regions_model->columnCount() - 1));
    selectionModel()->select(selection,
                             extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) scrollTo(selection.indexes().front());
}

void TextureRegionsView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (announce_selection) announceSelection();
}

void TextureRegionsView::announceSelection()
{
    // Recorded before posting, so a listener that reloads the table compares against this
    // selection and does not set off a second announcement.
    announced_rows = selectedRowIndexes();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE,
                                                                  this);
}

TextureRegionsHolderView::TextureRegionsHolderView(QWidget* parent) : QWidget(parent)
{
    regions_view = new TextureRegionsView(this);
    refreshUI();
}

void TextureRegionsHolderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshUI();
}

void TextureRegionsHolderView::refreshUI()
{
    // Nine tenths of the height from the bottom edge.
    const int tableHeight = int(0.9 * height());
    // A panel 500 high gets a table 450 high whose top is at y = 50.
    regions_view->setGeometry(0, height() - tableHeight, width(), tableHeight);
}
