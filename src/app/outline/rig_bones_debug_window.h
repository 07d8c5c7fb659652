#pragma once

// Read-only table of which regions each bone of the open rig influences: one row per region
// (in the rig's order), a "Regions" column with its name and one column per bone (in the
// rig's bone list order) saying "YES" where the region is among the bone's weight regions.
// resyncData rebuilds the columns and flags from the rig. Main thread only.

#include <QAbstractTableModel>
#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QPushButton;
class QTableView;

class rigBonesDebugModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void resync();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::string> region_names;
    std::vector<std::string> bone_names;
    // Bone index to region index to whether the bone influences the region.
    std::map<int, std::map<int, bool>> influence_flags;
};

class RigBonesDebugWindowController : public QDialog {
    Q_OBJECT
public:
    explicit RigBonesDebugWindowController(QWidget* parent = nullptr);

    // Shows the window modally over the rig as it is now.
    void openWindow();
    void resyncData();
    void doneClick();
    void cancelClick();
    void closeOutWindow();
    rigBonesDebugModel* getModel() const { return debug_model; }

    QTableView* debugGrid = nullptr;
    QPushButton* doneBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    rigBonesDebugModel* debug_model = nullptr;
};
