/*
 * Asks which of a curve file's axes become the path's x and y and at what scale, then hands the
 * answer to the canvas. The file name has to be set before runModal, which measures the file to
 * fill in a scale and then shows the window without blocking. Changing either axis measures the
 * file again. Import closes the window first and only then calls the canvas, with an alert if that
 * fails.
 */
#include "app/motors/curve_import_window.h"

#include "app/motors/motor_panel_hosts.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/ui_bridge.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

CurveImportWIndowController::CurveImportWIndowController(canvasPathDialogs& canvas, QWidget* parent)
    : QDialog(parent), canvas(canvas)
{
    setObjectName("CurveImportWIndowController");
    setWindowTitle("Import Curve");
    const auto axisCombo = [this](const char* name, int initial) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        // The indices 0, 1 and 2 are passed on unchanged as coordinate numbers, so the items have
        // to stay in this order.
        combo->addItems({"X", "Y", "Z"});
        combo->setCurrentIndex(initial);
        return combo;
    };
    mapXCombo = axisCombo("mapXCombo", 0);
    mapXCombo->setToolTip("The curve's coordinate that becomes the path's x.");
    mapYCombo = axisCombo("mapYCombo", 2);
    mapYCombo->setToolTip("The curve's coordinate that becomes the path's y.");
    scaleText = new QLineEdit("100", this);
    scaleText->setObjectName("scaleText");
    scaleText->setValidator(new QDoubleValidator(scaleText));
    scaleText->setToolTip("The curve's size on the path, in percent of its own units; offered as the size of "
                          "the character.");
    importBtn = new QPushButton("Import", this);
    importBtn->setObjectName("importBtn");
    importBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    // Keeps Return on Import even while Cancel has the focus.
    cancelBtn->setAutoDefault(false);
    connect(importBtn, &QPushButton::clicked, this, &CurveImportWIndowController::importClick);
    // Connected after the initial choices are set, so building the window reads no file.
    for (QComboBox* axis : {mapXCombo, mapYCombo})
        connect(axis, &QComboBox::currentIndexChanged, this, &CurveImportWIndowController::offerScaleFittingTheCharacter);
    connect(cancelBtn, &QPushButton::clicked, this, &CurveImportWIndowController::cancelClick);

    auto* form = new QFormLayout;
    form->addRow("Path X from:", mapXCombo);
    form->addRow("Path Y from:", mapYCombo);
    form->addRow("Scale (%):", scaleText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(importBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void CurveImportWIndowController::offerScaleFittingTheCharacter()
{
    const posedCharacterMesh* character = tvk::engine_state::getRenderPoseEntity();
    const std::optional<glm::vec2> curve =
        meshPathMotor::curveFileExtent(import_filename, mapXCombo->currentIndex(), mapYCombo->currentIndex());
    if (!character || !curve) return;
    const auto [low, high] = character->getPointsBounds();
    const float characterSide = std::max(high.x - low.x, high.y - low.y);
    const float curveSide = std::max(curve->x, curve->y);
    // Written as negated comparisons so that NaN is turned away along with zero, before the
    // division.
    if (!(characterSide > 0.0f) || !(curveSide > 0.0f)) return;
    // A character 300 units on its larger side and a curve of 700 give 42.86, at four significant
    // digits.
    scaleText->setText(QString::number(100.0 * double(characterSide) / double(curveSide), 'g', 4));
}

// The offer replaces whatever scale was typed last time, if it can be worked out. The modality is
// set before show because Qt ignores a change of it on a visible window.
void CurveImportWIndowController::runModal()
{
    offerScaleFittingTheCharacter();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void CurveImportWIndowController::importClick()
{
    // An empty field gives 0, as any text that is no number.
    const float scale = scaleText->text().toFloat();
    const std::string file = import_filename;
    // Closed first, so the alert below does not open beneath an application-modal window. The
    // fields keep their values and are still read after this.
    closeOutWindow();
    if (canvas.importPath(file, mapXCombo->currentIndex(), mapYCombo->currentIndex(), scale))
        return;
    tvk::ui_bridge::alertRequest alert;
    alert.style = tvk::ui_bridge::alertStyle::warning;
    alert.message = "Could not import the curve.";
    alert.informativeText = file + " holds no curve this program can read, or no path is selected. The path is "
                                   "unchanged.";
    alert.buttons = {"OK"};
    tvk::ui_bridge::runAlert(alert);
}

void CurveImportWIndowController::cancelClick()
{
    closeOutWindow();
}

// The window has to be hidden before its modality changes, or Qt would not apply the change.
void CurveImportWIndowController::closeOutWindow()
{
    hide();
    setWindowModality(Qt::NonModal);
}
