#pragma once

// The regions of the character's mesh grid as a table of the main window's meshing page:
// row i is region i of the global grid, with its name ("Meshes", editable) and its triangle
// count ("Triangles"). The table holds no copy of the regions: it reads the grid on every
// reload. Its selection is the texture canvas's: a change is announced with
// "MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE". Renaming trims the name and refuses an
// empty one or one another region bears; one row can be dragged out as its region's name in
// plain text. Main thread only.

#include "app/canvas/meshing/meshing_canvas_host.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include <vector>

class textureRegionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A rename of the region (see the file's note); the table shows the stored name after.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    // The region name of exactly one row as plain text; null for more rows or no grid.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    void reload();
};

class TextureRegionsView : public QTableView, public meshingRegionsTable {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;

    explicit TextureRegionsView(QWidget* parent = nullptr);

    void reloadData() override;
    std::vector<int> selectedRowIndexes() const override;
    void selectRowIndexes(const std::vector<int>& rows, bool extend) override;
    textureRegionsModel* getRegionsModel() const { return regions_model; }

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void announceSelection();

    textureRegionsModel* regions_model = nullptr;
    bool announce_selection = true;
    // The rows of the last announcement: a reload that drops some announces again.
    std::vector<int> announced_rows;
    // The number of rows the last reload found.
    int loaded_rows = 0;
};

// The table in a scroll area filling the top nine tenths of the panel.
class TextureRegionsHolderView : public QWidget {
    Q_OBJECT
public:
    explicit TextureRegionsHolderView(QWidget* parent = nullptr);
    TextureRegionsView* getRegionsView() const { return regions_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshUI();

    TextureRegionsView* regions_view = nullptr;
};
