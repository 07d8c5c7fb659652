/*
 * Offers the region functions as two rows of buttons and passes each click to the canvas, the host
 * or both. A selection notice leads to regionSelectionChange, which decides from the number of
 * selected rows what can be clicked, so the handlers do not count again. Functions that need an
 * answer ask first and leave everything untouched on an empty or refused one. For brush work the
 * undo state is pushed here once, so that all the strokes undo together.
 */
#include "app/editing/texture_region_edit_view.h"

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/disabled_tips.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/toolbar_images.h"
#include "app/editing/editing_hosts.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/texture_grid_selection.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kButtonSize = 50;

} // namespace

TextureRegionEditView::TextureRegionEditView(TextureGridRenderView* canvas, meshingPageHost& host,
                                             QWidget* parent)
    : QWidget(parent), canvas(canvas), host(host)
{
    setObjectName("TextureRegionEditView");
    mod_label = new QLabel("Modification Functions:", this);
    mesh_label = new QLabel("Mesh Functions:", this);
    for (QLabel* label : {mod_label, mesh_label})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto button = [this](const char* image, const char* tip, void (TextureRegionEditView::*action)()) {
        QToolButton* made = makeImageButton(this, QString(), image, tip);
        connect(made, &QToolButton::clicked, this, action);
        return made;
    };
    growBtn = button("ui-toolbar-mesh-grow.png", "Grows the region outwards.", &TextureRegionEditView::growClick);
    subdivideBtn = button("ui-toolbar-mesh-subdivide.png", "Subdivide the mesh for more resolution.",
                          &TextureRegionEditView::subdivideClick);
    sculptBtn = button("ui-toolbar-sculpt.png", "Add or remove triangles from mesh.",
                       &TextureRegionEditView::sculptClick);
    localRemeshBtn = button("ui-toolbar-remesh-local.png", "Remesh the selected region.",
                            &TextureRegionEditView::localRemeshClick);
    polyCustomBtn = button("ui-toolbar-pen.png", "Custom Polygonal Mesh Authoring",
                           &TextureRegionEditView::polyCustomClick);
    mergeBtn = button("mesh_merge.png", "Merge the selected regions.", &TextureRegionEditView::mergeClick);
    newBtn = button("mesh_new.png", "Create a new mesh region.", &TextureRegionEditView::newClick);
    removeBtn = button("mesh_remove.png", "Remove the selected regions.", &TextureRegionEditView::removeClick);
    // The notice only tells of later changes, so the starting state is set here, once all the
    // buttons it touches exist.
    regionSelectionChange();

    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { regionSelectionChange(); },
        MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE);
    placeUI();
}

TextureRegionEditView::~TextureRegionEditView()
{
    // The observer's lambda holds this, so it is taken out before the view goes.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void TextureRegionEditView::placeUI()
{
    const float h = float(height());
    mod_label->resize(150, 50);
    mesh_label->resize(150, 50);
    setViewOriginFromBottom(mod_label, 0, h - 50);
    setViewOriginFromBottom(mesh_label, 0, h - 160);
    QToolButton* const rows[2][4] = {{growBtn, subdivideBtn, sculptBtn, localRemeshBtn},
                                           {polyCustomBtn, mergeBtn, newBtn, removeBtn}};
    // Heights count from the bottom edge. At a height of 200 the rows sit at 130 and 20; below 180
    // the second row would start under the edge. Columns are 60 apart, which leaves 10 between
    // buttons 50 wide.
    const float rowY[2] = {h - 70, h - 180};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
            QToolButton* made = rows[row][column];
            made->resize(kButtonSize, kButtonSize);
            setViewOriginFromBottom(made, float(column * 60), rowY[row]);
        }
}

void TextureRegionEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void TextureRegionEditView::regionSelectionChange()
{
    // No row disables all six buttons below; one row enables the four single-region ones and
    // Remove; two or more enable Remove and Merge only. The custom polygon and New buttons do not
    // depend on the selection.
    const std::size_t rows = host.selectedRegionRows();
    const QString selectFirst = "Select a region first.";
    for (QToolButton* single : {growBtn, subdivideBtn, sculptBtn, localRemeshBtn})
        enableSayingWhy(single, rows == 1, rows == 0 ? selectFirst : QString("Select a single region."));
    enableSayingWhy(removeBtn, rows >= 1, selectFirst);
    enableSayingWhy(mergeBtn, rows >= 2, "Select two regions or more to merge.");
}

void TextureRegionEditView::growClick()
{
    const std::string steps = tvk::ui_bridge::runTextInputAlert("Grow the region by how many steps?", "1");
    if (steps.empty()) return;
    // Spaces around the number are dropped, so " 2 " grows by 2; text that is not a whole number
    // is read as 0.
    canvas->growSelectedRegion(QString::fromStdString(steps).trimmed().toInt());
    // Comes after the edit, so that the tables are filled from the changed region.
    host.reloadRegionTables();
}

void TextureRegionEditView::subdivideClick()
{
    // Asked first because the count grows fast: 100 triangles become 400, and 1600 after a second
    // run.
    if (!tvk::ui_bridge::runConfirmAlert("Subdivide the selected region?",
                                          "Every triangle of the region is split into four."))
        return;
    canvas->subdivideSelectedRegion();
    host.reloadRegionTables();
}

void TextureRegionEditView::sculptClick()
{
    // A custom polygon grid is edited in its own bar instead of with the brush, and this returns
    // before an undo state is pushed for strokes that will not come.
    if (AppSideUtil::getPolyCustomGrid(-1)) {
        editCustomPolyMeshClick();
        return;
    }
    // The brush strokes until Finished Sculpting are one step.
    engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    host.showSculptBar();
}

void TextureRegionEditView::localRemeshClick()
{
    // Passes the top-level window that holds this bar, not the bar itself.
    host.openLocalRemesh(window());
}

void TextureRegionEditView::polyCustomClick()
{
    // Without a custom grid there is nothing to edit, so the menu is skipped and a new one is
    // started directly.
    if (!AppSideUtil::getPolyCustomGrid(-1)) {
        newCustomPolyMeshClick();
        return;
    }
    QMenu menu("Custom Poly Mesh...", polyCustomBtn);
    menu.setObjectName("customPolyMeshMenu");
    QAction* create = menu.addAction("New Custom Poly Mesh");
    QAction* edit = menu.addAction("Edit Custom Poly Mesh");
    // Opens along the button's lower edge and waits for the choice. Closing the menu without one
    // returns null, which matches neither action, so nothing happens.
    QAction* chosen = menu.exec(polyCustomBtn->mapToGlobal(QPoint(0, polyCustomBtn->height())));
    if (chosen == create)
        newCustomPolyMeshClick();
    else if (chosen == edit)
        editCustomPolyMeshClick();
}

void TextureRegionEditView::newCustomPolyMeshClick()
{
    runPolyCustomMeshMode(0);
}

void TextureRegionEditView::editCustomPolyMeshClick()
{
    runPolyCustomMeshMode(1);
}

void TextureRegionEditView::runPolyCustomMeshMode(int editMode)
{
    // The mode is 0 for a new mesh and 1 for editing the present one.
    host.showCustomPolyBar(editMode);
}

void TextureRegionEditView::newClick()
{
    // Checked before anything else, so that without a grid neither the sculpt bar opens nor an
    // undo state is pushed.
    if (!engine_state::getGlobalMeshGrid()) return;
    canvas->startNewMesh();
    host.showSculptBar();
    // Taken before the brush activates grid triangles, so one undo takes the new region away
    // whole; Finished Sculpting adds the region without a second step.
    engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
}

void TextureRegionEditView::removeClick()
{
    canvas->removeSelectedMeshes();
}

void TextureRegionEditView::mergeClick()
{
    const std::string name = tvk::ui_bridge::runTextInputAlert("Merge Name:", "");
    // An empty name ends the merge before the canvas is touched, so the regions stay apart.
    if (name.empty()) return;
    canvas->mergeSelectedMeshes(name);
}
