/*
 * Builds a small non-modal dialog and pairs an editing lock with its use. initState takes the lock
 * and sets placing; the OK button and reject both go through finish, which releases it. Neither
 * the constructor nor showing the window takes the lock, so initState has to be called for each
 * placement.
 */
#include "app/canvas/anchor_point_window.h"

#include "app/canvas/rig_canvas_host.h"
#include "app/canvas/rig_render_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AnchorPointWindowController::AnchorPointWindowController(rigCanvasTools& tools, QWidget* parent)
    : QDialog(parent), tools(tools)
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

void AnchorPointWindowController::initState()
{
    tools.lockEditing(true);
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
    // The flag makes a second call, such as a close after OK, leave the lock alone.
    if (!placing) return;
    placing = false;
    tools.lockEditing(false);
    if (RigRenderView* canvas = tools.canvas()) canvas->setAnchorPointActive(false);
}
