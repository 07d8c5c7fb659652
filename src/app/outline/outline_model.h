#pragma once

// The item model every parts outline shares. A reload takes a fresh list of items from the
// outline's data source, in the engine's order; an item names its part by key (the part's name,
// also the row's identity) and may borrow a pointer to the engine object, valid only until the
// next reload. The model is reset on every reload, so the view never holds an index into items
// that are gone. Items with no parent are the top rows; a tree outline links the others to their
// parents. Main thread only.
//
// Columns are named by identifier: "visible" (a check box showing the visibility flag of the
// outline's category and the row's key; a name never set counts as ticked), "mainData",
// "motorNameData", "motorTypeData". Edited text goes to the data source as typed.

#include "state/undo_context.h"

#include <QAbstractItemModel>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class meshBone;

struct outlineItem {
    outlineItem(std::string key = {}, void* object = nullptr) : key(std::move(key)), object(object) {}

    std::string key;
    // Borrowed from the engine; valid until the next reload.
    void* object = nullptr;
    int parent = -1;
    std::vector<int> children;
    // Position under its parent (or among the top rows).
    int row = 0;
};

// The width of a "visible" column.
constexpr int kOutlineVisibleWidth = 50;

struct outlineColumn {
    std::string id;
    QString header;
    bool editable = false;
    // 0 leaves the width to the view.
    int width = 0;
};

class outlineDataSource {
public:
    virtual ~outlineDataSource() = default;
    // The items in the engine's order; links between them (parent, children) make a tree.
    virtual std::vector<outlineItem> loadOutlineItems() = 0;
    virtual std::string outlineCellText(const outlineItem& item, const std::string& column) = 0;
    virtual void outlineCellEdited(const outlineItem& item, const std::string& column,
                                   const std::string& typed);
    // After the row's visibility flag was stored.
    virtual void outlineVisibilityChanged(const outlineItem& item);
};

class outlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // category: the visibility flags' category; empty when the outline has no "visible" column.
    outlineModel(outlineDataSource* source, std::vector<outlineColumn> columns, std::string category,
                 QObject* parent = nullptr);

    void reload();
    const std::vector<outlineItem>& getItems() const { return cached_data; }
    const std::vector<outlineColumn>& getColumns() const { return columns; }
    int columnOf(const std::string& id) const;
    // The first item whose key is the text; null when none.
    const outlineItem* getData(const std::string& key) const;
    int indexOfItem(const outlineItem* item) const;
    // The item of the index; null for the root or an invalid index.
    const outlineItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(int item, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    outlineDataSource* source;
    std::vector<outlineColumn> columns;
    std::string category;
    std::vector<outlineItem> cached_data;
    std::vector<int> top_rows;
};

// Links bone items into the rig's tree: the item of the root bone is the one top row; every
// item's children are the items named by its bone's children, in their stored order. Items
// whose bone is not under the root stay out of the tree. Items carry their meshBone.
void linkBoneTree(std::vector<outlineItem>& items, meshBone* root);

// Renames a part when the typed name is acceptable: different from the old name, taken by no
// other part of its kind, and not blank. The name stored is the typed one without leading or
// trailing blanks; it is tested again after trimming, so two parts never share a name. An undo
// state of the context is pushed before rename runs. False, with nothing pushed, when refused.
bool applyNameEdit(const std::string& oldName, const std::string& typed,
                   const std::function<bool(const std::string&)>& taken,
                   tvk::engine_state::undoContext context, bool animationOnly,
                   const std::function<void(const std::string&)>& rename);
