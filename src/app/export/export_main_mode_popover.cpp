#include "app/export/export_main_mode_popover.h"

#include "app/shell/main_window_controller.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* choiceButton(const QString& title, const QString& name)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    // A border only while the mouse is over it.
    button->setFlat(true);
    button->setStyleSheet("QPushButton { border: 1px solid transparent; padding: 8px 16px; }"
                          "QPushButton:hover { border: 1px solid palette(highlight); border-radius: 4px; }");
    button->setMinimumWidth(220);
    return button;
}

} // namespace

ExportMainModeViewController::ExportMainModeViewController(MainWindowController* window, QWidget* parent)
    : QWidget(parent), window(window)
{
    auto* layout = new QVBoxLayout(this);
    videoExportBtn = choiceButton("Video, Images and Sprite Sheets", "videoExportBtn");
    gameEngineExportBtn = choiceButton("Game Engine", "gameEngineExportBtn");
    gameExportToolBtn = choiceButton("Game Engine: Options and Preview", "gameExportToolBtn");
    cancelBtn = choiceButton("Cancel", "cancelBtn");
    layout->addWidget(videoExportBtn);
    layout->addWidget(gameEngineExportBtn);
    layout->addWidget(gameExportToolBtn);
    layout->addWidget(cancelBtn);
    connect(videoExportBtn, &QPushButton::clicked, this, &ExportMainModeViewController::videoExportClick);
    connect(gameEngineExportBtn, &QPushButton::clicked, this, &ExportMainModeViewController::gameEngineExportClick);
    connect(gameExportToolBtn, &QPushButton::clicked, this, &ExportMainModeViewController::gameExportToolClick);
    connect(cancelBtn, &QPushButton::clicked, this, &ExportMainModeViewController::cancelClick);
    adjustSize();
}

void ExportMainModeViewController::videoExportClick()
{
    window->showExportModePopover(false);
    window->showVideoExportWindow();
}

void ExportMainModeViewController::gameEngineExportClick()
{
    window->showExportModePopover(false);
    window->showGameEngineExportWindow(true, window);
}

void ExportMainModeViewController::gameExportToolClick()
{
    window->showExportModePopover(false);
    window->showGameExportToolWindow();
}

void ExportMainModeViewController::cancelClick()
{
    window->showExportModePopover(false);
}
