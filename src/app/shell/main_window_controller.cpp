#include "app/shell/main_window_controller.h"

#include "app/canvas/main_canvas_view.h"
#include "document/project_restore.h"
#include "foundation/file_util.h"
#include "model/mesh_bone_composition.h"
#include "platform/version.h"
#include "state/drovane_utilities.h"

#include <QMessageBox>

MainWindowController::MainWindowController(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf8(tvk::programName()));
    setMinimumSize(800, 600);
    canvas_view = new MainCanvasView(this);
    setCentralWidget(canvas_view);
}

bool MainWindowController::loadProjectFromPath(const QString& folder)
{
    const std::string path = folder.toStdString();
    const std::string characterFile = path + "/character.csf";
    if (!fileExists(characterFile)) {
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Invalid Folder"),
                          QStringLiteral("Invalid Folder"), QMessageBox::Ok, this);
        alert.setInformativeText(QStringLiteral("Could not find valid character.csf in folder."));
        alert.exec();
        return false;
    }
    const std::string previousFolder = DrovaneUtilities::getProjectPath();
    DrovaneUtilities::setProjectPath(path);
    std::string clip = "default";
    if (!DrovaneUtilities::restoreProject(characterFile, clip)) {
        // The open project stays, in its own folder.
        DrovaneUtilities::setProjectPath(previousFolder);
        return false;
    }
    // The old character poses the rig and managers the restore has just replaced.
    canvas_view->removeProjectCharacter();
    meshBoneComposition* rig = DrovaneUtilities::getGlobalBoneComposition();
    if (rig && rig->getRootBone() && !rig->getTriPackages().empty())
        canvas_view->showProjectCharacter();
    return true;
}
