/*
 * Takes a grid resolution and a background colour, and remeshes the whole picture or the selected
 * region on the host's meshing canvas. OK queues the work and closes the dialog, so meshing starts
 * from the event loop. After a whole-picture remesh the new regions are named from the layout file
 * if it can be used, otherwise from the matches left by a picture swap, otherwise from the rig. A
 * run that finds a canvas ends by posting the region selection notification.
 */
#include "app/editing/remesh_window.h"

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/color_well.h"
#include "app/controls/interface_helpers.h"
#include "app/editing/editing_hosts.h"
#include "document/engine_values.h"
#include "document/picture_swap.h"
#include "foundation/file_util.h"
#include "model/mesh_grid.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "state/engine_state.h"
#include "state/grid_atlas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

// Fewer cells than this cannot mesh a region.
constexpr int kMinResolution = 3;

} // namespace

RemeshWindowController::RemeshWindowController(meshingPageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("RemeshWindowController");
    setWindowTitle("Remesh");
    titleLabel = new QLabel(this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    xResTextField = new QLineEdit(this);
    yResTextField = new QLineEdit(this);
    // Each validator has its field as parent and is destroyed with it.
    for (QLineEdit* field : {xResTextField, yResTextField})
        field->setValidator(new NumbersOnly(field));
    bgColorWell = new NSColorWellWithAlpha(this);
    // The background starts as fully transparent, with alpha 0.
    bgColorWell->setColor(QColor(0, 0, 0, 0));
    okBtn = new QPushButton("OK", this);
    cancelBtn = new QPushButton("Cancel", this);
    okBtn->setDefault(true);
    connect(okBtn, &QPushButton::clicked, this, &RemeshWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &RemeshWindowController::cancelClick);

    auto* fields = new QFormLayout;
    fields->addRow("X Resolution:", xResTextField);
    fields->addRow("Y Resolution:", yResTextField);
    fields->addRow("Background Colour:", bgColorWell);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Called here as well as from setGlobalRemesh, so the label has its text even if the mode is
    // never set.
    setTitleLabel();
}

void RemeshWindowController::setGlobalRemesh(bool flag)
{
    global_remesh = flag;
    setTitleLabel();
}

void RemeshWindowController::setTitleLabel()
{
    titleLabel->setText(global_remesh ? "Remesh Texture" : "Remesh Region");
}

// Every showing overwrites what was typed before. Without a grid the fields keep their old text.
void RemeshWindowController::showEvent(QShowEvent* event)
{
    // Starts from the resolution the picture is meshed at now.
    if (const meshGrid* grid = engine_state::getGlobalMeshGrid()) {
        xResTextField->setText(QString::number(grid->getResX()));
        yResTextField->setText(QString::number(grid->getResY()));
    }
    QDialog::showEvent(event);
}

void RemeshWindowController::okClick()
{
    // An empty field reads as 0 and is raised to 3, as is a typed 2; a typed 40 stays 40.
    const int xRes = std::max(kMinResolution, xResTextField->text().toInt());
    const int yRes = std::max(kMinResolution, yResTextField->text().toInt());
    const QColor background = bgColorWell->color();
    // A zero timer fires only once control is back in the event loop, so accept() below comes
    // before the meshing. The values are captured by copy, so later edits to the fields do not
    // reach the run. With this as context object, the call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(0, this, [this, xRes, yRes, background] { runRemesh(xRes, yRes, background); });
    accept();
}

void RemeshWindowController::cancelClick()
{
    reject();
}

// In the global case a layout path whose file has gone skips both ways of renaming. A file size of
// zero or less, or a layout that fails to apply, falls through to renameWithoutLayout.
void RemeshWindowController::runRemesh(int xRes, int yRes, const QColor& background)
{
    TextureGridRenderView* canvas = host.meshingCanvas();
    if (!canvas) return;
    const float r = float(background.redF()), g = float(background.greenF()), b = float(background.blueF()),
                a = float(background.alphaF());
    const std::string grid = std::to_string(xRes) + " x " + std::to_string(yRes) + " grid";
    if (global_remesh) {
        canvas->remesh(xRes, yRes, r, g, b, a);
        // Said first: the sync of the rig that may follow says what it did after.
        const meshGrid* remeshed = engine_state::getGlobalMeshGrid();
        // The grid is looked up again after the remesh, so this counts the new regions; no grid
        // counts as 0.
        const std::size_t regions = remeshed ? remeshed->getGridEntities().size() : 0;
        host.tellUser("Remeshed the picture on a " + grid + " into " + std::to_string(regions) +
                      (regions == 1 ? " region" : " regions"));
        // The new regions take the names of the layout's frames when there is a layout; one
        // that has gone since the sheet was opened names nothing.
        if (!loadLayoutJson.empty() && !fileExists(loadLayoutJson))
            tvk::report() << "The layout " << loadLayoutJson << " is gone; the new regions keep their own names.";
        else if (getFileSize(loadLayoutJson) <= 0 || !runRenameAndReassignment())
            renameWithoutLayout();
    } else {
        // Nothing is renamed after a local remesh, and the layout path stays set for a later
        // global one.
        canvas->remeshLocal(xRes, yRes, r, g, b, a);
        host.tellUser("Remeshed the selected region on a " + grid);
    }
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE, this);
}

// On failure the path is kept and false sends the caller on to renameWithoutLayout. On success it
// is cleared, so the next remesh does not use this layout unless it is set again.
bool RemeshWindowController::runRenameAndReassignment()
{
    std::string why;
    if (!host.renameMeshByLayout(loadLayoutJson, &why)) {
        tvk::ui_bridge::showErrorAlert("Could not Read Layout JSON File",
                                        "The new regions are named after the rig's regions instead: " + why + ".");
        return false;
    }
    // The path has to be stored before the next line empties it.
    engine_state::setPSDSourcePath(loadLayoutJson);
    loadLayoutJson.clear();
    host.syncMeshToRig();
    return true;
}

void RemeshWindowController::renameWithoutLayout()
{
    // A picture just swapped names the new regions after the old ones found in it, whose rig
    // regions then follow; otherwise the rig's regions name them.
    if (!AppSideUtil::hasPendingRegionMatches()) {
        runGlobalRenameMeshByRig();
        return;
    }
    // The matches are applied first, so that the reloaded tables and the rig sync both work from
    // the new names.
    AppSideUtil::applyPendingRegionMatches();
    host.reloadRegionTables();
    host.syncMeshToRig();
}

// Needs both a grid and a rig; if either is missing, the regions keep their names and the tables
// are not reloaded. No rig sync follows, since the names come from the rig itself.
void RemeshWindowController::runGlobalRenameMeshByRig()
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!grid || !rig) return;
    AppSideUtil::renameMeshesByRig(*grid, *rig);
    host.reloadRegionTables();
}
