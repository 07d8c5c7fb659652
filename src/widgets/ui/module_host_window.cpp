/*
 * Fills a dialog with one module view and ties the view's activity to the window: starting makes
 * it active, and every close goes through closeEvent, which makes it inactive and hides the
 * window.
 */
#include "widgets/ui/module_host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

moduleHostWindow::moduleHostWindow(moduleHostView* view, const char* objectName, const QString& title, QSize size,
                                   QWidget* parent)
    : QDialog(parent), host_view(view)
{
    setObjectName(objectName);
    setWindowTitle(title);
    view->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    resize(size);
}

void moduleHostWindow::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void moduleHostWindow::initGLRenders()
{
    host_view->setActive(true);
    if (gl_done_init)
        return;
    // Set even when the view is not ready yet, because its initializeGL then calls initGLWork
    // itself.
    gl_done_init = true;
    if (host_view->isReady())
        host_view->initGLWork();
}

void moduleHostWindow::closeOutWindow()
{
    host_view->setActive(false);
    hide();
}

void moduleHostWindow::reject()
{
    // QDialog's own reject hides the dialog without a close event, which would leave the view
    // active.
    close();
}

void moduleHostWindow::closeEvent(QCloseEvent* event)
{
    // Hiding has to come first: QDialog::closeEvent calls reject() on a dialog that is still
    // visible, and reject() here calls close() again.
    closeOutWindow();
    QDialog::closeEvent(event);
}
