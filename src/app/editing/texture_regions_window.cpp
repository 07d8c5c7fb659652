/*
 * Copies the region names of the global mesh grid into a one-column table and turns the chosen row
 * into a visible wireframe on the canvas. The row number is the only link between the two: row N
 * is the grid's entity N and is passed to the canvas as the region index, so the table must be
 * reloaded when the grid's regions change.
 */
#include "app/editing/texture_regions_window.h"

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "model/mesh_grid.h"
#include "state/engine_state.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

// The getter is stored rather than a canvas, so each selection asks for the current one. In the
// constructor's body the name canvas means the moved-from parameter, not the member.
TextureRegionsWindowController::TextureRegionsWindowController(std::function<TextureGridRenderView*()> canvas,
                                                               QWidget* parent)
    : QWidget(parent, Qt::Window), canvas(std::move(canvas))
{
    setObjectName("TextureRegionsWindowController");
    setWindowTitle("Regions");
    regionsListView = new QTableWidget(0, 1, this);
    regionsListView->setObjectName("regionsListView");
    regionsListView->setHorizontalHeaderLabels({"Meshes"});
    regionsListView->horizontalHeader()->setStretchLastSection(true);
    regionsListView->verticalHeader()->hide();
    regionsListView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // With one column and single selection at most one item is selected, which the selection
    // handler relies on when it takes the front one.
    regionsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    regionsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    regionsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(regionsListView, &QTableWidget::itemSelectionChanged, this,
            &TextureRegionsWindowController::tableViewSelectionDidChange);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(regionsListView);
    resize(260, 480);
}

void TextureRegionsWindowController::reloadData()
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    const int rows = grid ? int(grid->getGridEntities().size()) : 0;
    // Clearing and resizing the table would otherwise run the selection handler on a half-filled
    // table and change the wireframes on the canvas.
    const QSignalBlocker quiet(regionsListView);
    regionsListView->clearSelection();
    regionsListView->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        regionsListView->setItem(
            row, 0, new QTableWidgetItem(QString::fromStdString(grid->getGridEntities()[std::size_t(row)].getName())));
}

void TextureRegionsWindowController::tableViewSelectionDidChange()
{
    TextureGridRenderView* shown = canvas();
    if (!shown) return;
    const QList<QTableWidgetItem*> chosen = regionsListView->selectedItems();
    // Hiding all regions first is what leaves the new choice alone on the canvas; -1 stands for no
    // row.
    shown->invisAllRegionRenders();
    shown->setRegionRenderVisible(chosen.isEmpty() ? -1 : chosen.front()->row(), true);
}

void TextureRegionsWindowController::showEvent(QShowEvent* event)
{
    // Filled before the window appears; this also drops the earlier selection.
    reloadData();
    QWidget::showEvent(event);
}
