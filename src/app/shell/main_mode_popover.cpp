/*
 * Builds the mode popover and carries out the choice made in it. A click on one of the three
 * buttons is queued, then reaches chooseMode, which sets the engine's main mode and has the window
 * close the popover and show the matching page.
 */
#include "app/shell/main_mode_popover.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/toolbar_images.h"
#include "app/shell/main_window_controller.h"
#include "platform/report.h"
#include "state/engine_state.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

popover::popover(QWidget* contentView, QWidget* parent) : QFrame(parent, Qt::Popup), content(contentView)
{
    setObjectName("popover");
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The layout makes the content a child of this frame, which then deletes it with itself.
    layout->addWidget(content);
}

void popover::showRelativeTo(QWidget* anchor)
{
    adjustSize();
    // An anchor 30 high whose top left corner is at (100, 50) on the screen puts the popover at
    // (100, 80). Without an anchor it shows where it last was.
    if (anchor) move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
}

namespace {

QPushButton* modeButton(const QString& title, const char* image, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(toolbarImage(image), title, parent);
    button->setObjectName(name);
    button->setIconSize(QSize(32, 32));
    button->setMinimumSize(180, 44);
    // A border only while the mouse is over the button.
    button->setFlat(true);
    button->setStyleSheet("QPushButton { text-align: left; padding-left: 8px; font-size: 15px; }"
                          "QPushButton:hover { border: 1px solid palette(mid); border-radius: 4px; }");
    return button;
}

} // namespace

// The main window must be given and must outlive this view, as chooseMode uses it unchecked.
MainModePopOverViewController::MainModePopOverViewController(MainWindowController* mainWindow, QWidget* parent)
    : QWidget(parent), window(mainWindow)
{
    setObjectName("MainModePopOverViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    textureBtn = modeButton("Meshing", "mode-texture.png", "textureBtn", this);
    bodyPartBtn = modeButton("Rig", "mode-rig.png", "bodyPartBtn", this);
    fullBodyBtn = modeButton("Animate", "mode-animate.png", "fullBodyBtn", this);
    for (QPushButton* button : {textureBtn, bodyPartBtn, fullBodyBtn})
        layout->addWidget(button);
    // Handled after the click returns, so the popover's own event has ended before the page
    // switches.
    connect(textureBtn, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { textureClick(); }); });
    // The timer has this view as its context, so a queued choice is dropped if the view is deleted
    // first.
    connect(bodyPartBtn, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { bodyPartClick(); }); });
    connect(fullBodyBtn, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { fullBodyClick(); }); });
}

void MainModePopOverViewController::textureClick()
{
    tvk::report() << "Texture Mode clicked.";
    // Only the button's click is deferred; calling this slot directly switches the mode at once.
    chooseMode(engine_state::MAIN_MODE_TEXTURE);
}

void MainModePopOverViewController::bodyPartClick()
{
    tvk::report() << "Body Part Mode clicked.";
    chooseMode(engine_state::MAIN_MODE_BODY_PART);
}

void MainModePopOverViewController::fullBodyClick()
{
    tvk::report() << "Full Body Mode clicked.";
    chooseMode(engine_state::MAIN_MODE_FULL_BODY);
}

void MainModePopOverViewController::chooseMode(int32_t mode)
{
    // Picking the current mode only closes the popover. Going on would reach focusSplitView, which
    // stops the canvases and clears the undo and redo stacks.
    if (engine_state::getMainMode() == mode) {
        window->showMainModePopover(false);
        return;
    }
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY) {
        // The playback bar's time goes back to the start; without the bar, the canvas's.
        const int32_t start = engine_state::getGlobalTimeRange().first;
        // For a time range from 10 to 50 both the stored time and the canvas go to 10.
        engine_state::setCurrentTime(start);
        window->getRigRenderView()->updateToTime(float(start));
    }
    // Set before focusSplitView, which reads the main mode to decide which page to show and which
    // canvas to start.
    engine_state::setMainMode(mode);
    window->showMainModePopover(false);
    window->resetMainModeButton();
    window->focusSplitView();
}
