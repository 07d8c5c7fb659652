/*
 * Fills a list with region names from a layout file and, on OK, turns the selected rows into names
 * and positions for the rig-building canvas. The file is read twice: loadFromFilename reads it for
 * the names, and okClick reads the same path again for positions at the typed scale. Rows are
 * matched to the second reading by index, so both readings have to yield the same regions in the
 * same order.
 */
#include "app/editing/psd_window.h"

#include "app/canvas/rig_build/rig_build_view.h"
#include "document/project_files.h"
#include "model/mesh_grid.h"
#include "model/region_layout.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace {

namespace engine_state = tvk::engine_state;

// The scale the list is read at; positions are read again at the field's scale on OK.
constexpr float kPsdListScale = 20.0f;
// Atlas offsets are in normalised canvas units; the rig's are 20 times larger.
constexpr float kPsdSheetOffsetScale = 20.0f;

} // namespace

PSDWindowController::PSDWindowController(std::function<BoneRenderView*()> canvas, QWidget* parent)
    : QDialog(parent), canvas(std::move(canvas))
{
    setObjectName("PSDWindowController");
    setWindowTitle("Regions from PSD Layout");
    regionsList = new QListWidget(this);
    regionsList->setObjectName("regionsList");
    regionsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    regionsList->setMinimumSize(240, 300);
    // 1 places the regions as far apart as the layers are on the canvas.
    layoutScaleText = new QLineEdit("1", this);
    layoutScaleText->setObjectName("layoutScaleText");
    layoutScaleText->setToolTip("How far apart the regions are placed");
    okBtn = new QPushButton("OK", this);
    okBtn->setObjectName("okBtn");
    okBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");

    auto* form = new QFormLayout;
    form->addRow("Layout scale:", layoutScaleText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(regionsList);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(okBtn, &QPushButton::clicked, this, &PSDWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &PSDWindowController::cancelClick);
}

// The path is kept even when there is no grid, while the list is emptied first and then stays
// empty. Of each placement only the name is used here.
void PSDWindowController::loadFromFilename(const std::string& path)
{
    input_filename = path;
    list_data.clear();
    if (const meshGrid* grid = engine_state::getGlobalMeshGrid()) {
        std::vector<std::string> missing;
        for (const meshBoneUtil::regionPlacement& entry :
             meshBoneUtil::computeLayoutFromPSDFile(path, *grid, missing, kPsdListScale))
            list_data.push_back(entry.name);
    }
    regionsList->clear();
    for (const std::string& name : list_data)
        regionsList->addItem(QString::fromStdString(name));
    selectAllItems();
}

void PSDWindowController::selectAllItems()
{
    regionsList->selectAll();
}

void PSDWindowController::okClick()
{
    // Row numbers are kept rather than names, as they serve below as indexes into the second
    // reading of the layout.
    std::set<int> selected;
    for (const QModelIndex& index : regionsList->selectionModel()->selectedRows())
        selected.insert(index.row());
    // The canvas is asked for at the click, so one that has been replaced since the window was
    // made is not used by mistake. A null canvas or grid still closes the window, but changes
    // nothing else.
    BoneRenderView* target = canvas();
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    close();
    if (!target || !grid) return;
    // Removing the canvas's regions records the undo step; with none to remove it is taken here.
    if (target->getTriPackages()->empty()) engine_state::pushUndoState(engine_state::UNDO_RIG, false, true);

    // Without a sheet path this stays empty, and the layout's positions are used unmoved.
    std::vector<meshBoneUtil::regionPlacement> frames;
    if (const std::string sheet = engine_state::getPsdLayoutDataPath(true); !sheet.empty())
        frames = meshBoneUtil::matchAtlasFramesToGridEntities(sheet, *grid, false);
    std::vector<std::string> missing;
    const std::vector<meshBoneUtil::regionPlacement> entries = meshBoneUtil::computeLayoutFromPSDFile(
        input_filename, *grid, missing, layoutScaleText->text().trimmed().toFloat());

    std::vector<std::string> names;
    std::vector<b2Vec2> positions;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (!selected.count(i)) continue;
        glm::vec2 pos = entries[std::size_t(i)].pos;
        for (const meshBoneUtil::regionPlacement& frame : frames) {
            if (frame.name != entries[std::size_t(i)].name) continue;
            // A layout position of (3, 1) with a frame offset of (0.1, -0.05) becomes (3 + 20 *
            // 0.1, 1 - 20 * 0.05), which is (5, 0).
            pos += kPsdSheetOffsetScale * frame.pos;
            // The first frame of the name wins, so a repeated name cannot add its offset twice.
            break;
        }
        names.push_back(entries[std::size_t(i)].name);
        positions.emplace_back(pos.x, pos.y);
    }
    // The removal and the placement are one undo step, taken above or by the removal.
    target->setDelayAddMeshStringsAndPositions(names, positions, true);
    // This runs after the new names and positions have been handed to the canvas, and also when no
    // row was selected: an empty choice still takes the old regions away.
    target->removeAllTriPackages({});
}

void PSDWindowController::cancelClick()
{
    close();
}
