/*
 * Turns a layered PSD into a new project through one modal-style form. The two path buttons each
 * fill a path and set a flag, and Create is enabled once both flags are set. Create then runs a
 * fixed chain: layers are extracted to picture files in the temporary directory, those files are
 * packed into an atlas and its sheet, unsaved changes are settled, and the project is made. A
 * failed extraction or packing stops the chain before the open project is touched, so the user can
 * adjust the form and press Create again.
 */
#include "app/start/create_project_psd_window.h"

#include "app/controls/interface_helpers.h"
#include "app/start/splash_screen.h"
#include "app/start/start_host.h"
#include "document/ui_bridge_edits.h"
#include "import/psd_util.h"
#include "platform/ui_bridge.h"
#include "platform/platform_services.h"
#include "video/image_atlas_packer.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Only a title for an unset button. Whether a path was chosen is told by psd_set and folder_set,
// never by comparing a title with this text.
constexpr const char* kEmptyPsdPath = "<EMPTY>";

// The button shows as much of the path as fits, its two ends kept; the whole path is its tip.
void showPsdWindowPath(QPushButton* button, const std::string& path)
{
    const QString text = QString::fromStdString(path);
    // The minimum width is the floor for the measure. A button 400 pixels wide leaves 384 for the
    // text, and none gets less than 304 with the minimum of 320 set in the constructor.
    const int room = std::max(button->width(), button->minimumWidth()) - 16;
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    button->setToolTip(text);
}

void psdCriticalAlert(const std::string& message, const std::string& informativeText)
{
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::critical;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
}

} // namespace

CreateProjectPSDWindowController::CreateProjectPSDWindowController(startHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("CreateProjectPSDWindowController");
    setWindowTitle("New Project from PSD File");
    projectBtn = new QPushButton(kEmptyPsdPath, this);
    projectBtn->setObjectName("projectBtn");
    psdBtn = new QPushButton(kEmptyPsdPath, this);
    psdBtn->setObjectName("psdBtn");
    for (QPushButton* pathButton : {projectBtn, psdBtn}) {
        // A border only while the mouse is over it.
        pathButton->setFlat(true);
        pathButton->setMinimumWidth(320);
        // A focused auto-default button would take Enter and open its file panel; with this off,
        // Enter goes on to Create, the dialog's default button.
        pathButton->setAutoDefault(false);
    }
    resolutionText = new QLineEdit("2048", this);
    resolutionText->setObjectName("resolutionText");
    resolutionText->setToolTip("Side of the square atlas the layers are packed into, in pixels");
    paddingText = new QLineEdit("4", this);
    paddingText->setObjectName("paddingText");
    paddingText->setToolTip("Pixels kept clear around every layer in the atlas");
    createBtn = new QPushButton("Create", this);
    createBtn->setObjectName("createBtn");
    createBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");

    auto* form = new QFormLayout;
    form->addRow("Project:", projectBtn);
    form->addRow("PSD file:", psdBtn);
    form->addRow("Atlas resolution:", resolutionText);
    form->addRow("Padding:", paddingText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(createBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(projectBtn, &QPushButton::clicked, this, &CreateProjectPSDWindowController::projectBtnClick);
    connect(psdBtn, &QPushButton::clicked, this, &CreateProjectPSDWindowController::psdBtnClick);
    connect(createBtn, &QPushButton::clicked, this, &CreateProjectPSDWindowController::createBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &CreateProjectPSDWindowController::cancelBtnClick);
    initUI();
}

// Needs the buttons to exist, so the constructor calls it last. The resolution and padding fields
// are not reset: numbers typed earlier survive another call.
void CreateProjectPSDWindowController::initUI()
{
    createBtn->setEnabled(false);
    for (QPushButton* pathButton : {projectBtn, psdBtn}) {
        pathButton->setText(kEmptyPsdPath);
        pathButton->setToolTip(QString());
    }
    project_path.clear();
    psd_path.clear();
    psd_set = false;
    folder_set = false;
}

void CreateProjectPSDWindowController::updateUI()
{
    createBtn->setEnabled(psd_set && folder_set);
}

void CreateProjectPSDWindowController::projectBtnClick()
{
    QFileDialog panel(this, "Pick file where project should save to");
    panel.setObjectName("psdProjectFolderPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setLabelText(QFileDialog::Accept, "Save to File");
    // Added when the typed name has no extension: "walk" is saved as "walk.tvkProj".
    panel.setDefaultSuffix("tvkProj");
    panel.setNameFilter("Projects (*.tvkProj)");
    panel.setDirectory(pickerStartFolder(pickedFile::project));
    panel.selectFile("default.tvkProj");
    // Cancelling keeps an earlier choice whole: the path, the button's title and the flag change
    // together below or not at all.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::project);
    project_path = panel.selectedFiles().front().toStdString();
    showPsdWindowPath(projectBtn, project_path);
    folder_set = true;
    updateUI();
}

void CreateProjectPSDWindowController::psdBtnClick()
{
    QFileDialog panel(this, "Pick the PSD file the project starts from");
    panel.setObjectName("psdFilePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    // The panel accepts only a file that exists at that moment. Whether it can be read as a PSD is
    // found out when Create extracts its layers.
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("PSD Files (*.psd)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    psd_path = panel.selectedFiles().front().toStdString();
    showPsdWindowPath(psdBtn, psd_path);
    psd_set = true;
    updateUI();
}

void CreateProjectPSDWindowController::createBtnClick()
{
    // The slot is public and can be called without a click, so the button's state is checked here
    // as the sign that both paths are set.
    if (!createBtn->isEnabled()) return;
    std::string why;
    // An empty region list is the sign of failure; the text in why only explains it, and stays
    // empty when there is no reason to give.
    const psdLayout layout = psdUtil::extractLayers(psd_path, getTempDirectory(), &why);
    if (layout.regions.empty()) {
        psdCriticalAlert("Could not Read PSD File", why.empty() ? "It has no layer with pixels." : why);
        return;
    }
    std::vector<std::string> images;
    for (const psdLayerRegion& region : layout.regions) images.push_back(region.imagePath);
    // Text that is no number counts as 0.
    const int resolution = resolutionText->text().trimmed().toInt();
    // The whole text must be an integer: " 4 " gives 4 after trimming, while "4px" gives 0 and not
    // 4.
    const int padding = paddingText->text().trimmed().toInt();
    const auto [atlas, sheet] =
        AppSideUtil::packImagesToAtlasFiles(images, resolution, padding, getTempDirectory(), "tvk_pack_01", &why);
    if (atlas.empty() && sheet.empty()) {
        psdCriticalAlert("Could not Pack Images", "Please pick a larger resolution!");
        return;
    }
    // The new project replaces the open one: its unsaved changes are settled first, and on
    // Cancel the window stays.
    if (!host.settleUnsavedChanges()) return;
    // Closing leaves the path members filled, and the next call still reads them; initUI is what
    // empties them.
    close();
    if (!tvk::ui_bridge::createNewProjectFromPSD(project_path, atlas, sheet, psd_path, "")) return;
    // Made from the start screen: it goes, and closing it later no longer quits.
    if (SplashScreenGLController* splash = host.splashScreen(); splash && splash->isShowing()) {
        // Set before the start screen closes, so that its closing already finds the new count.
        splash->setDismissCnt(1);
        splash->closeOutWindow();
    }
}

void CreateProjectPSDWindowController::cancelBtnClick()
{
    close();
}
