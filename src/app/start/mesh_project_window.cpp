#include "app/start/mesh_project_window.h"

#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/start/splash_screen.h"
#include "state/drovane_utilities.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

MeshProjectCreateGLWindowController::MeshProjectCreateGLWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("MeshProjectCreateGLWindowController");
    setWindowTitle("Create from 3D Mesh File");
    resize(800, 600);
    windowDidLoad();
}

void MeshProjectCreateGLWindowController::windowDidLoad()
{
    auto* note = new QLabel("Not available yet: the mesh-projection tool is not built.", this);
    note->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    return_to_splash = true;
}

void MeshProjectCreateGLWindowController::startGLRenders()
{
    return_to_splash = true;
}

void MeshProjectCreateGLWindowController::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void MeshProjectCreateGLWindowController::closeOutWindow()
{
    hide();
    if (!return_to_splash || !DrovaneUtilities::getProjectPath().empty()) return;
    AppDelegate* delegate = getAppDelegate();
    SplashScreenGLController* splash = delegate ? delegate->getSplashScreenWindow() : nullptr;
    if (!splash) return;
    splash->setDismissCnt(0);
    splash->showModal();
}

void MeshProjectCreateGLWindowController::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    closeOutWindow();
}
