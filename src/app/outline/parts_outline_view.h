#pragma once

// The tree view every parts outline is: its own data source over an outlineModel, rows
// selected by the user written into the engine by the outline (outlineSelectionDidChange),
// rows selected from the engine's state without writing it back. Outlines register for
// notifications through observe; they are removed with the view. Main thread only.

#include "app/outline/outline_model.h"

#include <QTreeView>

#include <functional>
#include <set>
#include <string>
#include <vector>

class partsOutlineView : public QTreeView, public outlineDataSource {
    Q_OBJECT
public:
    partsOutlineView(std::vector<outlineColumn> columns, std::string category, bool tree, bool multiple,
                     QWidget* parent = nullptr);
    ~partsOutlineView() override;

    // Rebuilds the items from the engine and resets the rows; the name columns widen to show
    // their longest text.
    virtual void reloadData();
    const outlineItem* getData(const std::string& key) const { return outline_model->getData(key); }
    outlineModel* getOutlineModel() const { return outline_model; }
    // The selected items, top to bottom.
    std::vector<const outlineItem*> selectedItems() const;
    // Expands every row and selects exactly the items the test accepts, replacing the
    // selection; the engine is not told.
    void selectItemsWhere(const std::function<bool(const outlineItem&)>& test);
    void selectKeys(const std::set<std::string>& keys);
    // The row of the item (its index in engine order) made the only selection, or none for -1.
    void selectItemIndexes(const std::vector<int>& items);
    // The view of the cell at the item's column, for tests and editors.
    QModelIndex indexOfKey(const std::string& key, const std::string& column) const;

protected:
    // Each sized column given its width, or its widest cell's when wider, down to that cell's
    // when the last column needs the room; the last one takes what is left when that is
    // enough. Run again when the cells' texts may have changed (a motor installed or removed).
    void fitNameColumns();
    void resizeEvent(QResizeEvent* event) override;
    // The user changed the selection.
    virtual void outlineSelectionDidChange() {}
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Registers the handler for the name; it runs when the notification is posted.
    void observe(const char* name, std::function<void()> handler);
    // Registers the handler to run later on the main thread's event loop.
    void observeQueued(const char* name, std::function<void()> handler);
    // Runs the work later on the main thread's event loop, dropped if the view is gone.
    void queue(std::function<void()> work);

private:
    outlineModel* outline_model = nullptr;
    bool selecting_from_engine = false;
};
