/*
 * Builds a window of push buttons in a grid and turns each click into a call on the host, a start
 * page or the end of the program. The constructor makes and connects the buttons before it calls
 * windowDidLoad, because that step already writes to dismissBtn. Creating and opening a project
 * are queued on the event loop, while the page buttons and the dismiss button act inside the
 * click. The dismiss count decides both how the last button looks and what it does.
 */
#include "app/start/start_screen_window.h"

#include "app/start/splash_screen.h"
#include "app/start/start_actions.h"
#include "app/start/start_host.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

StartScreenWindowController::StartScreenWindowController(startHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host(host)
{
    setObjectName("StartScreenWindowController");
    setWindowTitle("Welcome");
    auto* layout = new QGridLayout(this);
    // Takes the member pointer by reference, so the call itself fills the null members of the
    // header. The window is the parent of each button and therefore deletes it.
    const auto button = [&](QPushButton*& target, const char* name, const char* title, int row, int column,
                            void (StartScreenWindowController::*action)()) {
        target = new QPushButton(title, this);
        target->setObjectName(name);
        target->setMinimumSize(160, 60);
        layout->addWidget(target, row, column);
        connect(target, &QPushButton::clicked, this, action);
    };
    button(createBtn, "createBtn", "Create Project", 0, 0, &StartScreenWindowController::createClick);
    button(openBtn, "openBtn", "Open Project", 0, 1, &StartScreenWindowController::openClick);
    button(runtimeBtn, "runtimeBtn", "Runtimes", 0, 2, &StartScreenWindowController::runtimeClick);
    button(samplesBtn, "samplesBtn", "Samples", 1, 0, &StartScreenWindowController::samplesClick);
    button(tutorialBtn, "tutorialBtn", "Tutorials", 1, 1, &StartScreenWindowController::tutorialClick);
    button(docBtn, "docBtn", "Documentation", 1, 2, &StartScreenWindowController::docClick);
    button(dismissBtn, "dismissBtn", "Quit", 2, 2, &StartScreenWindowController::dismissClick);
    windowDidLoad();
}

void StartScreenWindowController::windowDidLoad()
{
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor::fromRgbF(0.45f, 0.45f, 0.5f, 1.0f));
    setPalette(shade);
    setAutoFillBackground(true);
    updateDismissTitle();
}

// setDismissCnt only stores the number, so call this after it for the button to follow.
void StartScreenWindowController::updateDismissTitle()
{
    dismissBtn->setText(dismiss_cnt <= 0 ? "Quit" : "Dismiss");
    dismissBtn->setVisible(dismiss_cnt > 0);
}

void StartScreenWindowController::createClick()
{
    // After the click has finished, as a performed selector would.
    QTimer::singleShot(0, this, [this] { host.showNewProjectDialog(this); });
}

void StartScreenWindowController::openClick()
{
    // The window is the timer's context object: if it is destroyed before the event loop gets
    // here, the call is dropped. A false result leaves the window up and the menus as they were.
    QTimer::singleShot(0, this, [this] {
        if (!openProjectFromStartScreen(host, this)) return;
        host.allowMenus();
        hide();
    });
}

void StartScreenWindowController::runtimeClick()
{
    openStartPage(startPage::runtimes);
}
void StartScreenWindowController::samplesClick()
{
    openStartPage(startPage::samples);
}
void StartScreenWindowController::tutorialClick()
{
    openStartPage(startPage::tutorials);
}
void StartScreenWindowController::docClick()
{
    openStartPage(startPage::documentation);
}

void StartScreenWindowController::dismissClick()
{
    if (dismiss_cnt > 0)
        doDismiss();
    else
        QCoreApplication::exit(SplashScreenGLView::kExitStatus);
}

// Hiding keeps the object, its buttons and its count, so the window can be shown again.
void StartScreenWindowController::doDismiss()
{
    host.allowMenus();
    hide();
}
