/*
 * Presents a data source's items to Qt views as a table or tree, and holds the helpers that link
 * bones into a tree and vet a typed name. The items sit in one flat vector, cached_data; parents
 * and children refer to each other by position in it, and each QModelIndex carries that position
 * as its internal id. top_rows lists the positions shown at the top level. reload replaces the
 * whole vector, so item pointers and indexes taken earlier must not be used after it.
 */
#include "app/outline/outline_model.h"

#include "document/item_visibility.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "state/engine_state_undo.h"

#include <unordered_map>

void outlineDataSource::outlineCellEdited(const outlineItem&, const std::string&, const std::string&) {}

void outlineDataSource::outlineVisibilityChanged(const outlineItem&) {}

// The model has no rows until reload is called.
outlineModel::outlineModel(outlineDataSource* source, std::vector<outlineColumn> columns,
                           std::string category, QObject* parent)
    : QAbstractItemModel(parent), source(source), columns(std::move(columns)), category(std::move(category))
{
}

void outlineModel::reload()
{
    // The reset makes views drop their indexes, whose ids are positions in the vector replaced
    // here.
    beginResetModel();
    cached_data = source->loadOutlineItems();
    top_rows.clear();
    for (int i = 0; i < int(cached_data.size()); ++i) {
        outlineItem& item = cached_data[std::size_t(i)];
        if (item.parent >= 0) continue;
        // A linked tree names its top rows by leaving them without a parent; items a tree
        // left out have neither parent nor place.
        if (item.row < 0) continue;
        // Top rows are numbered without gaps. If three parentless items arrive with rows 0, -1 and
        // 0, top_rows becomes {0, 2} and the two shown items get rows 0 and 1. Child rows stay as
        // the source set them.
        item.row = int(top_rows.size());
        top_rows.push_back(i);
    }
    endResetModel();
}

int outlineModel::columnOf(const std::string& id) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].id == id) return int(i);
    return -1;
}

// Returns the first item with exactly this key, or null; the pointer lasts until the next reload.
const outlineItem* outlineModel::getData(const std::string& key) const
{
    for (const outlineItem& item : cached_data)
        if (item.key == key) return &item;
    return nullptr;
}

// Expects a pointer into cached_data, such as getData or itemAt returns, and gives its position
// there, not its row under its parent.
int outlineModel::indexOfItem(const outlineItem* item) const
{
    if (!item || cached_data.empty() || item < &cached_data.front() || item > &cached_data.back()) return -1;
    return int(item - cached_data.data());
}

const outlineItem* outlineModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() >= cached_data.size()) return nullptr;
    return &cached_data[std::size_t(index.internalId())];
}

// The first argument is a position in cached_data. An item left out of the tree has row -1, which
// yields an invalid index.
QModelIndex outlineModel::indexOf(int item, int column) const
{
    if (item < 0 || item >= int(cached_data.size())) return {};
    return createIndex(cached_data[std::size_t(item)].row, column, quintptr(item));
}

QModelIndex outlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= int(columns.size())) return {};
    if (!parent.isValid()) {
        if (row >= int(top_rows.size())) return {};
        // The row picks an entry of top_rows and that entry becomes the id: with top_rows {0, 2},
        // row 1 gets id 2.
        return createIndex(row, column, quintptr(top_rows[std::size_t(row)]));
    }
    const outlineItem* owner = itemAt(parent);
    if (!owner || row >= int(owner->children.size())) return {};
    return createIndex(row, column, quintptr(owner->children[std::size_t(row)]));
}

QModelIndex outlineModel::parent(const QModelIndex& index) const
{
    const outlineItem* item = itemAt(index);
    if (!item || item->parent < 0) return {};
    return indexOf(item->parent);
}

int outlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return int(top_rows.size());
    // By Qt's convention only the first column's index has children; otherwise each cell of a row
    // would repeat the subtree.
    if (parent.column() != 0) return 0;
    const outlineItem* item = itemAt(parent);
    return item ? int(item->children.size()) : 0;
}

int outlineModel::columnCount(const QModelIndex&) const
{
    return int(columns.size());
}

bool outlineModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant outlineModel::data(const QModelIndex& index, int role) const
{
    const outlineItem* item = itemAt(index);
    if (!item) return {};
    const std::string& column = columns[std::size_t(index.column())].id;
    // This column answers only the check state and shows no text. The state is read from the
    // engine state by category and key, so no copy in the item can go stale.
    if (column == "visible") {
        if (role != Qt::CheckStateRole) return {};
        return tvk::engine_state::isItemVisible(category, item->key) ? Qt::Checked : Qt::Unchecked;
    }
    // The tip shows the whole text of a cell too narrow for it.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
    return QString::fromStdString(source->outlineCellText(*item, column));
}

QVariant outlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(columns.size()))
        return {};
    return columns[std::size_t(section)].header;
}

Qt::ItemFlags outlineModel::flags(const QModelIndex& index) const
{
    if (!itemAt(index)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const outlineColumn& column = columns[std::size_t(index.column())];
    // The visible column is tested first, so it gets a box even if it is also marked editable.
    if (column.id == "visible")
        flags |= Qt::ItemIsUserCheckable;
    else if (column.editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool outlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const outlineItem* found = itemAt(index);
    if (!found) return false;
    // The source may reload, which replaces the items: work on a copy.
    const outlineItem item = *found;
    const outlineColumn& column = columns[std::size_t(index.column())];
    if (column.id == "visible") {
        if (role != Qt::CheckStateRole) return false;
        tvk::engine_state::setItemVisible(category, item.key, value.toInt() != Qt::Unchecked);
        // Emitted before the source is told, since a reload there would leave this index outdated.
        emit dataChanged(index, index, {Qt::CheckStateRole});
        source->outlineVisibilityChanged(item);
        return true;
    }
    if (role != Qt::EditRole || !column.editable) return false;
    source->outlineCellEdited(item, column.id, value.toString().toStdString());
    // True means the text was passed to the source, not that the source accepted it.
    return true;
}

// Each item's key must be its bone's name and its object a meshBone, as the names find the items
// and the objects supply the children. Items never reached from the root keep row -1, and reload
// then leaves them out; a null root leaves out all of them.
void linkBoneTree(std::vector<outlineItem>& items, meshBone* root)
{
    std::unordered_map<std::string, int> byName;
    // Walking backwards lets the first of several equal keys win: for keys a, b, a the map ends
    // with a at 0, and the last item stays out of the tree.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        byName[items[std::size_t(i)].key] = i;
        // Out of the tree until reached from the root.
        items[std::size_t(i)].row = -1;
    }
    if (!root) return;
    const auto rootItem = byName.find(root->getName());
    if (rootItem == byName.end()) return;
    // Any row of 0 or more marks the item as reached; reload gives the root its final row.
    items[std::size_t(rootItem->second)].row = 0;
    std::vector<int> pending{rootItem->second};
    while (!pending.empty()) {
        const int owner = pending.back();
        pending.pop_back();
        auto* bone = static_cast<meshBone*>(items[std::size_t(owner)].object);
        for (meshBone* child : bone->getChildren()) {
            const auto found = byName.find(child->getName());
            // A name met twice would make a loop.
            if (found == byName.end() || items[std::size_t(found->second)].row >= 0) continue;
            outlineItem& childItem = items[std::size_t(found->second)];
            childItem.parent = owner;
            // Read before the push below, so it equals the place the child is about to take: 0 for
            // the first child, 1 for the second.
            childItem.row = int(items[std::size_t(owner)].children.size());
            items[std::size_t(owner)].children.push_back(found->second);
            pending.push_back(found->second);
        }
    }
}

// Returns true only when the rename was carried out. The name is checked as typed and again once
// trimmed, because trimming can turn it into the old name, a taken one or nothing.
bool applyNameEdit(const std::string& oldName, const std::string& typed,
                   const std::function<bool(const std::string&)>& taken,
                   tvk::engine_state::undoContext context, bool animationOnly,
                   const std::function<void(const std::string&)>& rename)
{
    if (typed == oldName || taken(typed)) return false;
    std::string name = typed;
    name = trimString(name);
    if (name.empty() || name == oldName || taken(name)) return false;
    // Comes after the checks, so a refused name adds no undo step, and before the rename, so the
    // step is taken while the old name still stands.
    tvk::engine_state::pushUndoState(context, animationOnly, true);
    rename(name);
    return true;
}
