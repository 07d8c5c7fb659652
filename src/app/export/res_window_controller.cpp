/*
 * Lets the user choose how far a character is reduced, as a whole and region by region, and sends
 * the choice to the preview canvas. The region dialog keeps percents and ticks in two maps keyed
 * by region tag. The resolution dialog turns the ticked ones into shares and passes them to
 * runRemesh with the overall percent and the triangle limit. active_resolution is the overall
 * percent last accepted, and the slider goes back to it when the user declines a change.
 * setRefreshData has to come before a remesh, as it gives the canvas its files.
 */
#include "app/export/res_window_controller.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/export/export_json_window.h"
#include "app/export/res_render_view.h"
#include "foundation/string_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "platform/ui_bridge.h"
#include "render/render_pose_mesh_entity.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// (name, tag id) of every region of the rig canvas's posed character, in its order.
std::vector<std::pair<std::string, int>> posedRegions(const animatePageHost& host)
{
    // Stays empty when there is no canvas, no posed character or no composition, and the table
    // then has no rows. Regions are taken from the first composition alone.
    std::vector<std::pair<std::string, int>> regions;
    RigRenderView* canvas = host.canvas();
    renderPoseMeshEntity* posed = canvas ? canvas->getPoseAnimRender() : nullptr;
    if (!posed || posed->getRenderCompositions().empty()) return regions;
    for (const meshRenderRegion* region : posed->getRenderCompositions().front()->getRegions())
        regions.emplace_back(region->getName(), region->getTagId());
    return regions;
}

} // namespace

// ---- Reduction window ----

ReductionWindowController::ReductionWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("ReductionWindowController");
    setWindowTitle("Region Resolutions");
    reductionList = new QTableWidget(0, 3, this);
    reductionList->setObjectName("reductionList");
    reductionList->setHorizontalHeaderLabels({"Region", "Resolution (%)", "Active"});
    reductionList->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    reductionList->verticalHeader()->hide();
    doneBtn = new QPushButton("Done", this);
    doneBtn->setObjectName("doneBtn");
    doneBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(doneBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Tick a region to give it a resolution of its own.", this));
    layout->addWidget(reductionList);
    layout->addLayout(buttons);
    resize(420, 320);
    connect(doneBtn, &QPushButton::clicked, this, &ReductionWindowController::doneClick);
    // Qt emits itemChanged for changes made by code as well as by the user, which is why
    // reloadData raises the reloading flag while it fills the table.
    connect(reductionList, &QTableWidget::itemChanged, this, &ReductionWindowController::cellChanged);
}

void ReductionWindowController::reloadData()
{
    // The rows are rebuilt from the posed character, while the two maps are just read. Choices
    // made earlier therefore come back when the window is opened again.
    reloading = true;
    const std::vector<std::pair<std::string, int>> regions = posedRegions(host);
    reductionList->setRowCount(int(regions.size()));
    for (int row = 0; row < int(regions.size()); ++row) {
        const auto& [name, tag] = regions[size_t(row)];
        auto* nameItem = new QTableWidgetItem(QString::fromStdString(name));
        nameItem->setFlags(Qt::ItemIsEnabled);
        // The tag travels in the name cell, so cellChanged can find the region from whichever cell
        // of the row was changed. Names need not be unique for this to work.
        nameItem->setData(Qt::UserRole, tag);
        reductionList->setItem(row, nameColumn, nameItem);
        const auto percent = resolution_map.find(tag);
        // A region without a stored percent shows 100, the same value getResolutionMap assumes for
        // it.
        auto* percentItem = new QTableWidgetItem(QString::number(percent != resolution_map.end() ? percent->second : 100));
        percentItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        reductionList->setItem(row, percentColumn, percentItem);
        const auto active = active_map.find(tag);
        auto* activeItem = new QTableWidgetItem;
        activeItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        activeItem->setCheckState(active != active_map.end() && active->second ? Qt::Checked : Qt::Unchecked);
        reductionList->setItem(row, activeColumn, activeItem);
    }
    reloading = false;
}

void ReductionWindowController::cellChanged(QTableWidgetItem* item)
{
    if (reloading) return;
    const QTableWidgetItem* nameItem = reductionList->item(item->row(), nameColumn);
    if (!nameItem) return;
    const int tag = nameItem->data(Qt::UserRole).toInt();
    // Tick and percent are stored apart, so unticking a region does not lose its percent: 40
    // typed, unticked and ticked again is still 40.
    if (item->column() == activeColumn)
        active_map[tag] = item->checkState() == Qt::Checked;
    else if (item->column() == percentColumn)
        resolution_map[tag] = stringToInt(item->text().toStdString());
}

std::map<int, int> ReductionWindowController::getResolutionMap() const
{
    std::map<int, int> chosen;
    // Gives the ticked regions alone. With ticks {3: true, 5: false, 8: true} and percents {3: 40,
    // 5: 60} the result is {3: 40, 8: 100}: region 5 is left out and region 8, with no percent
    // stored, gets 100.
    for (const auto& [tag, active] : active_map) {
        if (!active) continue;
        const auto percent = resolution_map.find(tag);
        chosen[tag] = percent != resolution_map.end() ? percent->second : 100;
    }
    return chosen;
}

// Both maps go together. A tick left without its percent would hand its region out at 100 instead
// of leaving it to the overall resolution. Cells already shown keep their contents until
// reloadData.
void ReductionWindowController::clearResolutionMap()
{
    resolution_map.clear();
    active_map.clear();
}

void ReductionWindowController::doneClick()
{
    // A percent still being typed counts.
    if (QWidget* editor = reductionList->focusWidget(); editor && editor != reductionList)
        reductionList->setFocus();
    // Moving the focus has closed the cell editor, and its text went through cellChanged into
    // resolution_map before the dialog ends. specificClick can read the maps as soon as exec
    // returns.
    accept();
}

// ---- Resolution window ----

ResWindowController::ResWindowController(animatePageHost& host, QWidget* parent) : QDialog(parent)
{
    setObjectName("ResWindowController");
    setWindowTitle("Advanced Export (Resolution Remeshing)");
    resSlider = new QSlider(Qt::Horizontal, this);
    resSlider->setObjectName("resSlider");
    resSlider->setRange(kMinResolution, 100);
    // Set before the signals are connected below, so the start value does not ask for a remesh.
    resSlider->setValue(100);
    resSlider->setToolTip("The share of each region's triangles the reduced character keeps.");
    resLabel = new QLabel("Resolution: 100", this);
    resLabel->setObjectName("resLabel");
    minTriText = new QLineEdit("100", this);
    minTriText->setObjectName("minTriText");
    minTriText->setMaximumWidth(80);
    minTriText->setToolTip("Regions of this many triangles or fewer are not reduced.");
    specificBtn = new QPushButton("Region Resolutions...", this);
    specificBtn->setObjectName("specificBtn");
    exportBtn = new QPushButton("Export", this);
    exportBtn->setObjectName("exportBtn");
    DoneBtn = new QPushButton("Done", this);
    DoneBtn->setObjectName("DoneBtn");
    renderView = new ResRenderView(this);
    renderView->setMinimumSize(640, 420);
    // Made once and kept as long as this dialog, so the region choices last from one opening to
    // the next.
    reductionWindow = new ReductionWindowController(host, this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(resLabel);
    controls->addWidget(resSlider, 1);
    controls->addWidget(new QLabel("Min Triangles:", this));
    controls->addWidget(minTriText);
    controls->addWidget(specificBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportBtn);
    buttons->addWidget(DoneBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(renderView, 1);
    layout->addLayout(controls);
    layout->addLayout(buttons);

    // A drag remeshes once, when the slider is let go; a click or a key at once.
    connect(resSlider, &QSlider::sliderReleased, this, &ResWindowController::resSliderChange);
    connect(resSlider, &QSlider::valueChanged, this, [this] {
        if (!resSlider->isSliderDown()) resSliderChange();
    });
    connect(specificBtn, &QPushButton::clicked, this, &ResWindowController::specificClick);
    connect(exportBtn, &QPushButton::clicked, this, &ResWindowController::exportClick);
    connect(DoneBtn, &QPushButton::clicked, this, &ResWindowController::doneClick);
}

void ResWindowController::setRefreshData(const std::string& jsonFilename, const std::string& textureFilename,
                                          bool flipIndicesOrder)
{
    // Makes this dialog the parent of the canvas's FBX save panel.
    renderView->setParentWindow(this);
    renderView->setRefreshData(jsonFilename, textureFilename, flipIndicesOrder);
    {
        // Without the blocker, a slider going from 60 back to 100 would emit valueChanged and ask
        // to remesh a character that has only just been set. As no handler runs, active_resolution
        // and the label are brought up to date by the lines below.
        const QSignalBlocker quiet(resSlider);
        resSlider->setValue(100);
    }
    active_resolution = resSlider->value();
    showResolution();
}

void ResWindowController::showResolution()
{
    resLabel->setText(QString("Resolution: %1").arg(active_resolution));
    // 100 means no overall reduction, and the button is off then.
    exportBtn->setEnabled(active_resolution != 100);
}

std::map<int, float> ResWindowController::getResTable() const
{
    std::map<int, float> table;
    // Shares are what runRemesh takes for single regions: 40 becomes 0.4. The overall percent is
    // passed as it stands, since runRemesh divides that one itself.
    for (const auto& [tag, percent] : reductionWindow->getResolutionMap())
        table[tag] = float(percent) / 100.0f;
    return table;
}

void ResWindowController::resSliderChange()
{
    // Nothing to ask when the slider was let go where it started, or when a second signal comes
    // for a value already settled.
    if (resSlider->value() == active_resolution) return;
    tvk::ui_bridge::alertRequest ask;
    ask.message = "Remesh to the new resolution?";
    ask.buttons = {"OK", "Cancel"};
    // The result is the index of the button, so 0 is OK. Going from 100 to 60, OK makes 60 the
    // active value before remesh reads it; another answer puts the slider back to 100.
    if (tvk::ui_bridge::runAlert(ask) == 0) {
        active_resolution = resSlider->value();
        remesh();
    } else {
        const QSignalBlocker quiet(resSlider);
        resSlider->setValue(active_resolution);
    }
    showResolution();
}

void ResWindowController::specificClick()
{
    // Filled at each opening, since the posed character may have other regions by now.
    reductionWindow->reloadData();
    // The result of exec is not looked at. cellChanged has stored each edit as it was made, so
    // closing the window another way than with Done keeps them too, and the remesh follows in
    // either case.
    reductionWindow->exec();
    active_resolution = resSlider->value();
    remesh();
}

void ResWindowController::remesh()
{
    std::string why;
    // The inputs are read at the moment of the call. Typing a new triangle limit therefore starts
    // nothing by itself; it counts from the next remesh on.
    if (!renderView->runRemesh(active_resolution, stringToInt(minTriText->text().toStdString()), getResTable(), why))
        tvk::ui_bridge::showErrorAlert("Error in Remesh", why);
}

void ResWindowController::exportClick()
{
    QMenu menu("Export Method", this);
    menu.setObjectName("exportMethodMenu");
    QAction* json = menu.addAction("JSON Export");
    QAction* fbx = menu.addAction("FBX Export (Bone Motors Only)");
    // Opens at the button's lower left corner and waits for the choice, so the menu can live on
    // the stack. Dismissing it gives null, which matches neither action.
    QAction* chosen = menu.exec(exportBtn->mapToGlobal(QPoint(0, exportBtn->height())));
    if (chosen == json)
        renderView->doExportJSON();
    else if (chosen == fbx)
        renderView->doExportFBX();
}

void ResWindowController::doneClick()
{
    // Drawing is stopped before the dialog ends, so the display timer does not go on behind a
    // closed window.
    renderView->setDrawActive(false);
    if (!parent_window) {
        std::puts("No parent Window defined!");
        return;
    }
    done(ExportJSONWindowController::kSheetClosed);
}
