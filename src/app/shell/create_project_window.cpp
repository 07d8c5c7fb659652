/*
 * Collects a project path and a starting image through two file pickers and has the main window
 * create the project from them. Each picker stores its path, sets its flag and calls updateUI,
 * which enables Create from the two flags and the check box. createClick settles the open
 * project's changes first, then hides the dialog while the creation runs, and at the end shows it
 * again or closes it.
 */
#include "app/shell/create_project_window.h"

#include "app/controls/interface_helpers.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app/start/splash_screen.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Only a button title: with nothing picked the stored paths are empty, and folder_set and img_set
// tell whether there was a pick.
constexpr const char* kEmpty = "<EMPTY>";

// The button shows as much of the path as fits, its two ends kept; the whole path is its tip.
void showPath(QPushButton* button, const std::string& path)
{
    const QString text = QString::fromStdString(path);
    // A button not laid out yet can be narrower than its minimum, so the larger width counts: 320
    // leaves 304 pixels for the text.
    const int room = std::max(button->width(), button->minimumWidth()) - 16;
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    button->setToolTip(text);
}
} // namespace

CreateProjectWindowController::CreateProjectWindowController(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("New Project");
    projDirBtn = new QPushButton(kEmpty, this);
    projDirBtn->setObjectName("projDirBtn");
    projImgBtn = new QPushButton(kEmpty, this);
    projImgBtn->setObjectName("projImgBtn");
    for (QPushButton* pathButton : {projDirBtn, projImgBtn}) {
        // A border only while the mouse is over it.
        pathButton->setFlat(true);
        pathButton->setMinimumWidth(320);
        // Push buttons in a QDialog are auto-default, so Enter would open a picker whenever its
        // button had the focus; without that, Enter there still goes to Create.
        pathButton->setAutoDefault(false);
    }
    blankProjCheckbox = new QCheckBox("Start without an image (blank project)", this);
    blankProjCheckbox->setObjectName("blankProjCheckbox");
    createBtn = new QPushButton("Create", this);
    createBtn->setObjectName("createBtn");
    createBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");

    auto* form = new QFormLayout;
    form->addRow("Project folder:", projDirBtn);
    form->addRow("Image:", projImgBtn);
    form->addRow(QString(), blankProjCheckbox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(createBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(projDirBtn, &QPushButton::clicked, this, &CreateProjectWindowController::projDirClick);
    connect(projImgBtn, &QPushButton::clicked, this, &CreateProjectWindowController::projImgClick);
    connect(blankProjCheckbox, &QCheckBox::toggled, this, &CreateProjectWindowController::blankProjCheck);
    connect(createBtn, &QPushButton::clicked, this, &CreateProjectWindowController::createClick);
    connect(cancelBtn, &QPushButton::clicked, this, &CreateProjectWindowController::cancelClick);
    // Runs last, as it needs the buttons to exist.
    initUI();
}

void CreateProjectWindowController::initUI()
{
    createBtn->setEnabled(false);
    for (QPushButton* pathButton : {projDirBtn, projImgBtn}) {
        pathButton->setText(kEmpty);
        pathButton->setToolTip(QString());
    }
    // Paths and flags are cleared together: updateUI reads only the flags, createClick only the
    // paths.
    project_path.clear();
    image_path.clear();
    folder_set = false;
    img_set = false;
}

void CreateProjectWindowController::updateUI()
{
    // With a folder picked, no image and the box ticked this is true && (false || true), so Create
    // is enabled; without a folder it stays disabled whatever else is chosen.
    createBtn->setEnabled(folder_set && (img_set || blankProjCheckbox->isChecked()));
}

void CreateProjectWindowController::showAsSheetOn(QWidget* window)
{
    showAsSheet(this, window);
}

void CreateProjectWindowController::projDirClick()
{
    QFileDialog panel(this, "Pick file where project should save to");
    panel.setObjectName("projectFolderPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setLabelText(QFileDialog::Accept, "Save to File");
    // Completes a name typed without an extension: "walk" becomes "walk.tvkProj".
    panel.setDefaultSuffix("tvkProj");
    panel.setNameFilter("Projects (*.tvkProj)");
    panel.setDirectory(pickerStartFolder(pickedFile::project));
    panel.selectFile("default.tvkProj");
    // Cancelling returns before anything is stored, so an earlier pick and its title stay.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::project);
    project_path = panel.selectedFiles().front().toStdString();
    showPath(projDirBtn, project_path);
    folder_set = true;
    updateUI();
}

void CreateProjectWindowController::projImgClick()
{
    QFileDialog panel(this, "Pick the image the project starts from");
    panel.setObjectName("projectImagePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    // The image must already exist, unlike the project path, which is picked in a save panel.
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    image_path = panel.selectedFiles().front().toStdString();
    showPath(projImgBtn, image_path);
    img_set = true;
    updateUI();
}

void CreateProjectWindowController::blankProjCheck()
{
    // The tick is not stored in a field; updateUI and createClick read it from the box.
    updateUI();
}

void CreateProjectWindowController::createClick()
{
    // A disabled button sends no click, but this is a public slot and can also be called directly.
    if (!createBtn->isEnabled()) return;
    // A ticked box wins over an image picked earlier; image_path itself is kept, so unticking the
    // box brings the image back.
    const std::string image = blankProjCheckbox->isChecked() ? std::string() : image_path;
    // The new project replaces the open one: its unsaved changes are settled first, and on
    // Cancel the dialog stays.
    if (AppDelegate* delegate = getAppDelegate(); delegate && !delegate->settleUnsavedChanges()) return;
    QWidget* shownOn = parentWidget();
    hide();
    MainWindowController* window = getMainWindowController();
    // Creation answers false both when it is refused and when the user cancels it; this flag tells
    // the two apart.
    bool cancelled = false;
    // The dialog comes back only if there is a main window, the user did not cancel, the open
    // project's path is not already the chosen one and the dialog had a parent to show on.
    // Otherwise a failure closes it.
    if (!window || !window->createProjectFromPath(project_path, image, &cancelled)) {
        // Refused (a picture that cannot be read, a folder that cannot be made), the dialog comes
        // back with the user's choices, for another picture or folder; a cancel ends it.
        if (window && !cancelled && tvk::engine_state::getProjectPath() != project_path && shownOn)
            showAsSheetOn(shownOn);
        else
            close();
        return;
    }
    close();
    // Made from the start screen: it goes, and closing it later no longer quits.
    if (SplashScreenGLController* splash = getAppDelegate() ? getAppDelegate()->getSplashScreenWindow() : nullptr;
        splash && splash->isShowing()) {
        splash->setDismissCnt(1);
        splash->closeOutWindow();
    }
}

void CreateProjectWindowController::cancelClick()
{
    // Clears nothing: the choices stay in the fields until initUI runs.
    close();
}
