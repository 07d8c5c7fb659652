/*
 * Shows the export choices as a column of flat buttons and passes each click to the exportChoices
 * object given at construction, which is only referenced and must outlive the widget. Each handler
 * closes the chooser before it starts anything.
 */
#include "app/export/export_main_mode_popover.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The button has no parent yet; adding it to the layout in the constructor gives it one, which
// then deletes it.
QPushButton* choiceButton(const QString& title, const QString& name)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    // A border only while the mouse is over it.
    button->setFlat(true);
    // The idle border is transparent but as wide as the hover one, so the label does not shift
    // when the mouse enters.
    button->setStyleSheet("QPushButton { border: 1px solid transparent; padding: 8px 16px; }"
                          "QPushButton:hover { border: 1px solid palette(highlight); border-radius: 4px; }");
    button->setMinimumWidth(220);
    return button;
}

} // namespace

ExportMainModeViewController::ExportMainModeViewController(exportChoices& choices, QWidget* parent)
    : QWidget(parent), choices(choices)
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
}

// choices is read again after closeChooser, so closing must not delete this widget at once. The
// same holds for the two handlers below.
void ExportMainModeViewController::videoExportClick()
{
    choices.closeChooser();
    choices.exportVideo();
}

void ExportMainModeViewController::gameEngineExportClick()
{
    choices.closeChooser();
    choices.exportForGameEngine();
}

void ExportMainModeViewController::gameExportToolClick()
{
    choices.closeChooser();
    choices.openGameExportTool();
}

void ExportMainModeViewController::cancelClick()
{
    choices.closeChooser();
}
