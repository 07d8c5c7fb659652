#include "app/shell/main_window_controller.h"

#include "app/canvas/rig_render_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "platform/version.h"

#include <QCloseEvent>
#include <QTimer>

MainWindowController::MainWindowController(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf8(tvk::programName()));
    setMinimumSize(800, 600);
    resize(1280, 800);
    rig_render_view = new RigRenderView(this);
    setCentralWidget(rig_render_view);
    connect(rig_render_view, &RigRenderView::progressIndicatorShown, this,
            &MainWindowController::showProgressIndicator);
    connect(rig_render_view, &RigRenderView::progressValueChanged, this, &MainWindowController::setProgressValue);
}

void MainWindowController::showProgressIndicator(bool shown)
{
    progressShown = shown;
    if (shown) progressValue = 0.0f;
}

void MainWindowController::setProgressValue(float fraction)
{
    progressValue = fraction;
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (activationQueued) return;
    activationQueued = true;
    QTimer::singleShot(0, this, &MainWindowController::didBecomeMainHelper);
}

void MainWindowController::didBecomeMainHelper()
{
    if (firstTimeRun) return;
    firstTimeRun = true;
    if (!getStartFilePath().empty()) loadFileOnStart();
}

void MainWindowController::loadFileOnStart()
{
    loadProjectFromPath(getStartFilePath(), false);
}

void MainWindowController::closeEvent(QCloseEvent* event)
{
    AppDelegate* delegate = getAppDelegate();
    if (delegate && !delegate->applicationShouldTerminate()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindowController::stopAllRenders()
{
    // Frames are drawn on this thread, so none is under way while a command runs here.
    rig_render_view->setDrawActive(false);
}

void MainWindowController::startMainRender()
{
    rig_render_view->setDrawActive(true);
}
