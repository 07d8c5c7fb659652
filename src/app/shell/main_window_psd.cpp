// The main window's commands that place rig regions from a PSD layout.

#include "app/editing/psd_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/interface_helpers.h"
#include "app/shell/main_window_controller.h"
#include "document/engine_values.h"
#include "document/project_files.h"
#include "import/psd_util.h"
#include "platform/drovane_mac_layer.h"
#include "platform/platform_services.h"

#include <QFileDialog>

namespace {

namespace DU = DrovaneUtilities;

// Regions are placed best with the atlas sheet they were cut by; without one the user decides.
bool goOnWithoutAtlasSheet()
{
    if (DU::getPSDSourcePath().empty() && !DU::getPsdLayoutDataPath(true).empty())
        DU::setPSDSourcePath(DU::getPsdLayoutDataPath(true));
    if (!DU::getPSDSourcePath().empty()) return true;
    DrovaneMacLayer::alertRequest ask;
    ask.message = "No Texture Packer JSON Loaded";
    ask.informativeText = "No Texture Packer JSON was loaded in Mesh Mode. Continue?";
    ask.buttons = {"Ok", "Cancel"};
    return DrovaneMacLayer::runAlert(ask) == 0;
}

// One file of the type, picked in a panel attached to the window; empty when cancelled.
std::string pickOneFile(QWidget* window, const QString& title, const QString& filter, const QString& name)
{
    QFileDialog panel(window, title);
    panel.setObjectName(name);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(filter);
    panel.setDirectory(startFolderForPicker());
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    rememberPickedPath(panel.selectedFiles().front());
    return panel.selectedFiles().front().toStdString();
}

} // namespace

void MainWindowController::myToolsMenuMeshDirectPSDCreate()
{
    if (!goOnWithoutAtlasSheet()) return;
    const std::string psd = pickOneFile(this, "Pick PSD File", "PSD Files (*.psd)", "rigPsdPanel");
    if (psd.empty()) return;
    const std::string layout = getTempDirectory() + "psd_rig_tmp_json.json";
    std::string why;
    if (!psdUtil::exportLayersAndLayout(psd, layout, &why)) {
        DrovaneMacLayer::showErrorAlert("Could not Read PSD File", why + ".");
        return;
    }
    showPSDRigDialog(layout);
}

void MainWindowController::myToolsMenuRigPSDCreate()
{
    if (!goOnWithoutAtlasSheet()) return;
    const std::string layout = pickOneFile(this, "Pick Layout JSON File", "JSON Files (*.json)", "rigLayoutPanel");
    if (!layout.empty()) showPSDRigDialog(layout);
}

void MainWindowController::showPSDRigDialog(const std::string& layoutPath)
{
    AppDelegate* delegate = getAppDelegate();
    PSDWindowController* picker = delegate ? delegate->getPSDWindow() : nullptr;
    if (!picker) return;
    picker->loadFromFilename(layoutPath);
    showAsSheet(picker, this);
}
