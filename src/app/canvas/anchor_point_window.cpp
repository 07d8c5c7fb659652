#include "app/canvas/anchor_point_window.h"

#include "app/canvas/rig_render_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AnchorPointWindowController::AnchorPointWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("AnchorPointWindowController");
    setWindowTitle("Anchor Point");
    // A tool window over the main one, which stays usable.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel("Click on the canvas to place the anchor point of the clip.", this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    okBtn = new QPushButton("OK", this);
    okBtn->setObjectName("okBtn");
    layout->addWidget(okBtn, 0, Qt::AlignHCenter);
    connect(okBtn, &QPushButton::clicked, this, &AnchorPointWindowController::okClick);
    resize(260, 110);
}

AnchorPointWindowController* AnchorPointWindowController::fromApplication()
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? qobject_cast<AnchorPointWindowController*>(
                          delegate->getControllers().getController("AnchorPointWindowController"))
                    : nullptr;
}

void AnchorPointWindowController::initState()
{
    if (MainWindowController* window = getMainWindowController()) window->startPlayBackWorker();
    placing = true;
}

void AnchorPointWindowController::okClick()
{
    finish();
    hide();
}

void AnchorPointWindowController::reject()
{
    finish();
    QDialog::reject();
}

void AnchorPointWindowController::finish()
{
    if (!placing) return;
    placing = false;
    if (MainWindowController* window = getMainWindowController()) window->endPlayBackWorker();
    if (RigRenderView* canvas = getMainRigRenderView()) canvas->setAnchorPointActive(false);
}
