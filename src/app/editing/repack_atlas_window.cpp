/*
 * Asks for a picture size and padding and remembers whether OK was pressed. Call initUI before
 * each run: it sets the answer back to false, so a window dismissed with Escape or its close
 * button counts as a refusal even after an earlier OK. The values are parsed from the fields when
 * the getters are called, so they can be read after the dialog has closed.
 */
#include "app/editing/repack_atlas_window.h"

#include "app/controls/interface_helpers.h"
#include "model/mesh_grid.h"
#include "state/engine_state.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RepackAtlasWindowController::RepackAtlasWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("RepackAtlasWindowController");
    setWindowTitle("Repack Atlas Texture");
    imageWidthText = new QLineEdit(this);
    imageHeightText = new QLineEdit(this);
    // The 2 is only the first value: initUI leaves this field alone, so a typed padding carries
    // over to the next run.
    paddingText = new QLineEdit("2", this);
    for (QLineEdit* field : {imageWidthText, imageHeightText, paddingText})
        field->setValidator(new NumbersOnly(field));
    okBtn = new QPushButton("OK", this);
    cancelBtn = new QPushButton("Cancel", this);
    okBtn->setDefault(true);
    connect(okBtn, &QPushButton::clicked, this, &RepackAtlasWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &RepackAtlasWindowController::cancelClick);

    auto* fields = new QFormLayout;
    fields->addRow("Image Width:", imageWidthText);
    fields->addRow("Image Height:", imageHeightText);
    fields->addRow("Padding:", paddingText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void RepackAtlasWindowController::initUI()
{
    click_response = false;
    // Without a grid the size fields keep whatever they held.
    if (const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid()) {
        imageWidthText->setText(QString::number(grid->getImageWidth()));
        imageHeightText->setText(QString::number(grid->getImageHeight()));
    }
}

int RepackAtlasWindowController::getImageWidth() const
{
    return imageWidthText->text().toInt();
}

int RepackAtlasWindowController::getImageHeight() const
{
    return imageHeightText->text().toInt();
}

int RepackAtlasWindowController::getPadding() const
{
    return paddingText->text().toInt();
}

void RepackAtlasWindowController::okClick()
{
    // Set before accept(), so that code reacting to the dialog's accepted signal already reads the
    // new answer.
    click_response = true;
    accept();
}

void RepackAtlasWindowController::cancelClick()
{
    click_response = false;
    reject();
}
