// The main window's commands that name meshing regions from an atlas sheet and place rig
// regions from a PSD layout.

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/editing/psd_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "document/engine_values.h"
#include "document/project_files.h"
#include "foundation/file_util.h"
#include "import/psd_util.h"
#include "model/mesh_grid.h"
#include "model/region_layout.h"
#include "platform/ui_bridge.h"
#include "platform/platform_services.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>

namespace {

namespace engine_state = tvk::engine_state;

// Regions are placed best with the atlas sheet they were cut by; without one the user decides.
bool goOnWithoutAtlasSheet()
{
    // The layout kept with the project stands in for a missing source path. It is stored as the
    // source path, so the test below passes without asking and later readers of that path find it
    // too.
    if (engine_state::getPSDSourcePath().empty() && !engine_state::getPsdLayoutDataPath(true).empty())
        engine_state::setPSDSourcePath(engine_state::getPsdLayoutDataPath(true));
    if (!engine_state::getPSDSourcePath().empty()) return true;
    tvk::ui_bridge::alertRequest ask;
    ask.message = "No Texture Packer JSON Loaded";
    ask.informativeText = "No Texture Packer JSON was loaded in Mesh Mode. Continue?";
    ask.buttons = {"Ok", "Cancel"};
    // The answer is the index of the button in the list above: 0 is Ok and goes on, 1 is Cancel
    // and stops the command.
    return tvk::ui_bridge::runAlert(ask) == 0;
}

// One file of the type, picked in a panel attached to the window; empty when cancelled.
std::string pickOneFile(QWidget* window, const QString& title, const QString& filter, const QString& name,
                        pickedFile kind)
{
    QFileDialog panel(window, title);
    panel.setObjectName(name);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(filter);
    panel.setDirectory(pickerStartFolder(kind));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    // Stored only after an accepted pick, so a cancelled panel leaves the folder where the next
    // one starts unchanged.
    rememberPickedPath(panel.selectedFiles().front(), kind);
    return panel.selectedFiles().front().toStdString();
}

} // namespace

// Runs the matcher twice over the sheet, first as a trial and then for real. With no grid or an
// empty file nothing is renamed, yet the result is still true; false means that the trial reported
// a reason, which goes to error if the caller passed one.
bool MainWindowController::doGlobalRenameMeshByPSD(const std::string& atlasFile, std::string* error)
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    bool read = true;
    if (grid && getFileSize(atlasFile) > 0) {
        // Read once without renaming, so a damaged sheet leaves every name as it was.
        std::string why;
        meshBoneUtil::matchAtlasFramesToGridEntities(atlasFile, *grid, false, &why);
        read = why.empty();
        if (read) {
            // The grid is changed under the canvas's draw lock, so no frame is drawn from
            // half-renamed regions. The trial above passes false and runs without it.
            std::lock_guard<std::mutex> lock(*texture_render_view->getDrawLock());
            meshBoneUtil::matchAtlasFramesToGridEntities(atlasFile, *grid, true);
        } else if (error) {
            *error = why;
        }
    }
    reloadRegionsDisplayTables();
    return read;
}

void MainWindowController::myToolsMenuMeshPSDCreate()
{
    const std::string sheet =
        pickOneFile(this, "Pick Layout JSON File", "JSON Files (*.json)", "meshLayoutPanel", pickedFile::data);
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (sheet.empty() || !grid) return;
    std::string why;
    // The trial comes before the undo push, so a sheet that cannot be read leaves no undo step
    // behind.
    meshBoneUtil::matchAtlasFramesToGridEntities(sheet, *grid, false, &why);
    // doGlobalRenameMeshByPSD takes an empty file as nothing to do and returns true, so emptiness
    // has to be reported here.
    if (why.empty() && getFileSize(sheet) <= 0) why = "the file is empty";
    if (!why.empty()) {
        tvk::ui_bridge::showErrorAlert("Could not Read Layout JSON File", why + ".");
        return;
    }
    {
        // The block ends before the renaming call because that call takes the same mutex itself. A
        // std::mutex must not be locked twice by one thread, so widening this scope would hang the
        // window.
        std::lock_guard<std::mutex> lock(*texture_render_view->getDrawLock());
        engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    }
    doGlobalRenameMeshByPSD(sheet);
    // From now on goOnWithoutAtlasSheet finds a source path and lets the rig commands go on
    // without a question.
    engine_state::setPSDSourcePath(sheet);
    tellUser(QString::fromStdString("Named the regions after the frames of " + sheet));
}

void MainWindowController::myToolsMenuMeshDirectPSDCreate()
{
    if (!goOnWithoutAtlasSheet()) return;
    const std::string psd =
        pickOneFile(this, "Pick PSD File", "PSD Files (*.psd)", "rigPsdPanel", pickedFile::picture);
    if (psd.empty()) return;
    // The name is fixed, so each run writes its layout to the same path in the temporary folder.
    // The rig dialog then reads it just as it reads a layout the user picked.
    const std::string layout = getTempDirectory() + "psd_rig_tmp_json.json";
    std::string why;
    if (!psdUtil::exportLayersAndLayout(psd, layout, &why)) {
        tvk::ui_bridge::showErrorAlert("Could not Read PSD File", why + ".");
        return;
    }
    showPSDRigDialog(layout);
}

void MainWindowController::myToolsMenuRigPSDCreate()
{
    if (!goOnWithoutAtlasSheet()) return;
    const std::string layout =
        pickOneFile(this, "Pick Layout JSON File", "JSON Files (*.json)", "rigLayoutPanel", pickedFile::data);
    if (!layout.empty()) showPSDRigDialog(layout);
}

void MainWindowController::showPSDRigDialog(const std::string& layoutPath)
{
    AppDelegate* delegate = getAppDelegate();
    PSDWindowController* picker = delegate ? delegate->getPSDWindow() : nullptr;
    if (!picker) return;
    // Loaded before the sheet is shown, so it opens with this layout's content.
    picker->loadFromFilename(layoutPath);
    showAsSheet(picker, this);
}
