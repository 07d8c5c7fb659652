/*
 * Shows a snapshot of the open rig's bone influences in a table dialog. Opening the window resyncs
 * the model, which copies names and flags out of the rig, and then sets the column widths. The
 * table reads only these copies, so it does not follow later rig changes until resyncData runs
 * again.
 */
#include "app/outline/rig_bones_debug_window.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "state/engine_state.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRegionsColumnWidth = 180;
constexpr int kBoneColumnWidth = 50;

} // namespace

void rigBonesDebugModel::resync()
{
    // The reset brackets the whole rebuild, so the view never reads half-filled lists. Without a
    // rig the table ends up with no rows and only the Regions column.
    beginResetModel();
    region_names.clear();
    bone_names.clear();
    influence_flags.clear();
    if (meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition()) {
        const std::vector<meshTriPackage*>& regions = rig->getTriPackages();
        for (const meshTriPackage* region : regions)
            region_names.push_back(region->getName());
        const std::vector<meshBone*> bones = rig->getAllBonesList();
        for (int i = 0; i < int(bones.size()); ++i) {
            bone_names.push_back(bones[std::size_t(i)]->getName());
            const std::vector<meshTriPackage*> touched =
                meshBoneUtil::getBoneTriPackages(rig, bones[std::size_t(i)]);
            // Regions are matched by pointer, and a flag is stored for each pair, false ones
            // included.
            for (int r = 0; r < int(regions.size()); ++r)
                influence_flags[i][r] =
                    std::find(touched.begin(), touched.end(), regions[std::size_t(r)]) != touched.end();
        }
    }
    endResetModel();
}

int rigBonesDebugModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(region_names.size());
}

int rigBonesDebugModel::columnCount(const QModelIndex& parent) const
{
    // The extra column holds the region names: three bones make four columns.
    return parent.isValid() ? 0 : 1 + int(bone_names.size());
}

QVariant rigBonesDebugModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    if (index.column() == 0) return QString::fromStdString(region_names[std::size_t(index.row())]);
    // Column 1 is bone 0. The lookup uses find and count because this method is const and
    // operator[] would insert; a missing pair reads as "NO".
    const auto bone = influence_flags.find(index.column() - 1);
    const bool set =
        bone != influence_flags.end() && bone->second.count(index.row()) && bone->second.at(index.row());
    return set ? QStringLiteral("YES") : QStringLiteral("NO");
}

QVariant rigBonesDebugModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0) return {};
    if (section == 0) return QStringLiteral("Regions");
    // With three bones, sections 1 to 3 are bones 0 to 2, and section 4 is out of range.
    if (section > int(bone_names.size())) return {};
    return QString::fromStdString(bone_names[std::size_t(section - 1)]);
}

RigBonesDebugWindowController::RigBonesDebugWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("RigBonesDebugWindowController");
    setWindowTitle("Rig Bones");
    setWindowModality(Qt::ApplicationModal);
    debug_model = new rigBonesDebugModel(this);
    debugGrid = new QTableView(this);
    debugGrid->setModel(debug_model);
    debugGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    debugGrid->verticalHeader()->hide();
    doneBtn = new QPushButton("Done", this);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->hide();
    connect(doneBtn, &QPushButton::clicked, this, &RigBonesDebugWindowController::doneClick);
    connect(cancelBtn, &QPushButton::clicked, this, &RigBonesDebugWindowController::cancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(doneBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(debugGrid);
    layout->addLayout(buttons);
    resize(720, 420);
}

void RigBonesDebugWindowController::openWindow()
{
    // The data must be fresh before the window shows; open returns at once instead of waiting for
    // the user.
    resyncData();
    open();
}

void RigBonesDebugWindowController::resyncData()
{
    debug_model->resync();
    // The number of columns follows the rig's bones, so the widths are applied again after each
    // rebuild.
    debugGrid->setColumnWidth(0, kRegionsColumnWidth);
    for (int column = 1; column < debug_model->columnCount(); ++column)
        debugGrid->setColumnWidth(column, kBoneColumnWidth);
}

void RigBonesDebugWindowController::doneClick()
{
    closeOutWindow();
}

void RigBonesDebugWindowController::cancelClick()
{
    closeOutWindow();
}

void RigBonesDebugWindowController::closeOutWindow()
{
    // Both buttons end here with the same result, as a read-only table has nothing to discard.
    // done hides the dialog without deleting it, so it can be opened again.
    done(QDialog::Accepted);
}
