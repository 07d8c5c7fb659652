/*
 * Lets the user tick regions in a table and passes the ticked ones to the canvas as the set a
 * bone, or a group of bones, may affect. The ticks live in cached_data, and the table rows are
 * rebuilt from it, so row i always stands for cached_data[i]. A click on a box goes through
 * setTick, while the two selection buttons write cached_data directly and then redraw through
 * reloadData. init_data_flag separates the first load of an opening, which reads the rig, from
 * those later redraws, which must keep the user's ticks; done clears it.
 */
#include "app/outline/affected_regions_window.h"

#include "app/outline/outline_hosts.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "state/engine_state.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace engine_state = tvk::engine_state;

AffectedRegionsWindowController::AffectedRegionsWindowController(rigBuildSelection& selection, rigBuildEdits& canvas,
                                                                 QWidget* parent)
    : QDialog(parent), selection(selection), canvas(canvas)
{
    setObjectName("AffectedRegionsWindowController");
    setWindowModality(Qt::ApplicationModal);
    regions_model = new QStandardItemModel(0, 2, this);
    regions_model->setHorizontalHeaderLabels({"Region", "Affected"});
    regionsOutlineView = new QTreeView(this);
    regionsOutlineView->setModel(regions_model);
    regionsOutlineView->setRootIsDecorated(false);
    regionsOutlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Stops text editing of the names only; the boxes in the second column still react to clicks,
    // because Qt handles a checkable item apart from the edit triggers.
    regionsOutlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    regionsOutlineView->header()->setStretchLastSection(false);
    regionsOutlineView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    selectAllBtn = new QPushButton("Select All", this);
    selectSingleBtn = new QPushButton("Select Single", this);
    doneBtn = new QPushButton("Done", this);
    cancelBtn = new QPushButton("Cancel", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {selectAllBtn, selectSingleBtn})
        buttons->addWidget(button);
    buttons->addStretch();
    for (QPushButton* button : {cancelBtn, doneBtn})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(regionsOutlineView);
    layout->addLayout(buttons);
    resize(420, 480);

    connect(selectAllBtn, &QPushButton::clicked, this, &AffectedRegionsWindowController::selectAllClick);
    connect(selectSingleBtn, &QPushButton::clicked, this,
            &AffectedRegionsWindowController::selectSingleClick);
    connect(doneBtn, &QPushButton::clicked, this, &AffectedRegionsWindowController::doneClick);
    connect(cancelBtn, &QPushButton::clicked, this, &AffectedRegionsWindowController::cancelClick);
    // The selection model exists only once setModel has run, so this connection has to come after
    // it.
    connect(regionsOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        selectSingleBtn->setEnabled(regionsOutlineView->selectionModel()->selectedRows().size() == 1);
    });
    connect(regions_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // Changes signalled while showTicks refills the table are not user clicks and must not
        // reach setTick. Column 0 holds the name and carries no tick.
        if (showing_ticks || item->column() != 1) return;
        // A refused tick shows its stored state again.
        if (!setTick(item->row(), item->checkState() == Qt::Checked)) showTicks();
    });

    selectSingleBtn->setEnabled(false);
    cancelBtn->hide();
}

void AffectedRegionsWindowController::openWindow()
{
    // Title, buttons and ticks must be ready before the window shows. open() returns at once, so
    // the outcome reaches the canvas through commitChanges and not through a return value here.
    reloadData();
    open();
}

bool AffectedRegionsWindowController::isSingleBoneMode() const
{
    return selection.boneGroupEmpty();
}

void AffectedRegionsWindowController::reloadData()
{
    const bool single = isSingleBoneMode();
    setWindowTitle(single ? "Pick Affected Regions for Bone"
                          : "Pick Affected Regions for Selected Bone Group");
    // A single bone gets only Done; Cancel is offered for a group.
    cancelBtn->setVisible(!single);
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    // Without a rig the flag stays false, so a later call tries the load again.
    if (rig && !init_data_flag) {
        std::set<std::string> listed;
        // In group mode too, the starting ticks come from the selected bone. With no selected bone
        // the set stays empty, which ticks everything below.
        if (meshBone* bone = selection.selectedBone())
            for (const meshTriPackage* package : meshBoneUtil::getBoneTriPackages(rig, bone))
                listed.insert(package->getName());
        cached_data.clear();
        // With regions A, B and C, a recorded set of just B ticks B alone, while an empty set
        // ticks all three.
        for (const meshTriPackage* package : rig->getTriPackages())
            cached_data.push_back(
                {package->getName(), listed.empty() || listed.count(package->getName()) > 0});
        init_data_flag = true;
    }
    // The rows are about to be replaced, so the row selection goes first and the button that
    // depends on it is switched off.
    regionsOutlineView->clearSelection();
    selectSingleBtn->setEnabled(false);
    showTicks();
}

void AffectedRegionsWindowController::showTicks()
{
    showing_ticks = true;
    // Removes the old rows but keeps the header labels. Rows are then appended in cached_data
    // order, which setTick and selectSingleClick rely on when they use a row as an index.
    regions_model->setRowCount(0);
    for (const regionTick& tick : cached_data) {
        auto* name = new QStandardItem(QString::fromStdString(tick.key));
        auto* check = new QStandardItem;
        check->setCheckable(true);
        check->setCheckState(tick.active ? Qt::Checked : Qt::Unchecked);
        regions_model->appendRow({name, check});
    }
    showing_ticks = false;
}

bool AffectedRegionsWindowController::setTick(int row, bool active)
{
    if (row < 0 || row >= int(cached_data.size())) return false;
    // With only A ticked the count is 1, so unticking A is refused. Unticking B, which is already
    // off, passes and changes nothing.
    const auto ticked =
        std::count_if(cached_data.begin(), cached_data.end(), [](const regionTick& t) { return t.active; });
    // At least one region stays ticked.
    if (!active && ticked <= 1 && cached_data[std::size_t(row)].active) return false;
    cached_data[std::size_t(row)].active = active;
    return true;
}

void AffectedRegionsWindowController::selectSingleClick()
{
    const QModelIndexList rows = regionsOutlineView->selectionModel()->selectedRows();
    if (rows.empty()) return;
    // The row number is taken before reloadData clears the selection. Exactly one tick is left, so
    // the rule of at least one holds without setTick.
    const int chosen = rows.front().row();
    for (std::size_t i = 0; i < cached_data.size(); ++i)
        cached_data[i].active = int(i) == chosen;
    reloadData();
}

void AffectedRegionsWindowController::selectAllClick()
{
    for (regionTick& tick : cached_data)
        tick.active = true;
    reloadData();
}

void AffectedRegionsWindowController::doneClick()
{
    commitChanges();
    closeOutWindow();
}

void AffectedRegionsWindowController::cancelClick()
{
    // Nothing is written to the canvas; the leftover ticks are overwritten when the next opening
    // loads afresh.
    closeOutWindow();
}

void AffectedRegionsWindowController::commitChanges()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    std::vector<meshTriPackage*> chosen;
    if (rig)
        for (const regionTick& tick : cached_data)
            if (tick.active)
                if (meshTriPackage* package = rig->getTriPackageByName(tick.key)) chosen.push_back(package);
    // Every region is written as none: the bone may then affect regions added later too.
    if (rig && chosen.size() == rig->getTriPackages().size()) chosen.clear();
    canvas.setAffectedRegions(chosen);
}

void AffectedRegionsWindowController::closeOutWindow()
{
    // Done and Cancel both close with Accepted, so the dialog's result code does not tell them
    // apart.
    done(QDialog::Accepted);
}

// QDialog sends accept, reject and the Escape key through this virtual method too, so clearing the
// flag here covers those ways of closing as well as the buttons.
void AffectedRegionsWindowController::done(int result)
{
    init_data_flag = false;
    QDialog::done(result);
}
