/*
 * Shows the targeted region's position, angle and scale in five text fields and writes them back
 * through the canvas. The constructor builds the form and fills it once from the selection. OK and
 * Return share one path, which parses every field before it changes anything, pushes an undo
 * state, applies the values and closes. Angles are radians in the region and degrees in the
 * fields.
 */
#include "app/outline/transform_dialog.h"

#include "app/outline/outline_hosts.h"
#include "model/mesh_tri_package.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <box2d/b2_math.h>

#include <array>

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// The code a sheet ends with, whichever button closed it.
constexpr int kSheetReturnCode = -1002;

} // namespace

TransformDialog::TransformDialog(rigBuildSelection& selection, rigBuildEdits& canvas, QWidget* parent)
    : QDialog(parent), selection(selection), canvas(canvas)
{
    setObjectName("TransformDialog");
    setWindowTitle("Transform");
    auto* form = new QFormLayout;
    // Holds the addresses of the member pointers, as the edits do not exist yet; the loop creates
    // each one and stores it through its address. The array order is the row order.
    const std::array<std::pair<QLineEdit**, const char*>, 5> fields{{{&posX_Text, "Position X:"},
                                                                     {&posY_Text, "Position Y:"},
                                                                     {&angle_Text, "Angle:"},
                                                                     {&scaleX_Text, "Scale X:"},
                                                                     {&scaleY_Text, "Scale Y:"}}};
    for (const auto& [field, label] : fields) {
        *field = new QLineEdit(this);
        form->addRow(label, *field);
        connect(*field, &QLineEdit::returnPressed, this, &TransformDialog::okClick);
    }
    okBtn = new QPushButton("OK", this);
    cancelBtn = new QPushButton("Cancel", this);
    // Return belongs to the fields, which apply through okClick themselves.
    okBtn->setAutoDefault(false);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return in a field would
    // then click one as well as running okClick.
    cancelBtn->setAutoDefault(false);
    connect(okBtn, &QPushButton::clicked, this, &TransformDialog::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &TransformDialog::cancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    refreshUI();
}

void TransformDialog::refreshUI()
{
    const meshTriPackage* target = selection.targetRegion();
    // With no target at construction the fields stay empty.
    if (!target) return;
    // QString::number writes six significant digits, so 1234.567 shows as 1234.57.
    posX_Text->setText(QString::number(double(target->getTranslate().x)));
    posY_Text->setText(QString::number(double(target->getTranslate().y)));
    // An angle of 0.5 radians shows as 28.6479.
    angle_Text->setText(QString::number(double(target->getAngle() * kDegreesPerRadian)));
    scaleX_Text->setText(QString::number(double(target->getScaleX())));
    scaleY_Text->setText(QString::number(double(target->getScaleY())));
}

void TransformDialog::okClick()
{
    std::array<float, 5> values{};
    const std::array<QLineEdit*, 5> fields{posX_Text, posY_Text, angle_Text, scaleX_Text, scaleY_Text};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool ok = false;
        // Spaces around the number are accepted, empty text is not. The conversion uses the C
        // locale: "1.5" parses and "1,5" fails whatever the system's settings.
        values[i] = fields[i]->text().trimmed().toFloat(&ok);
        if (!ok) {
            tvk::ui_bridge::showErrorAlert("Invalid Transform", "Every field must hold a number.");
            // Focus goes to the first bad field in row order, and the region is still untouched.
            fields[i]->setFocus();
            return;
        }
    }
    if (selection.targetRegion()) {
        // Pushed before the edit so the saved state holds the old transform. Without a target no
        // step is added and the dialog just closes.
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_RIG, false, true);
        // Typing 90 passes about 1.5708 radians.
        canvas.transformTargetRegion(b2Vec2(values[0], values[1]), values[2] * kRadiansPerDegree,
                                     b2Vec2(values[3], values[4]));
    }
    done(kSheetReturnCode);
}

void TransformDialog::cancelClick()
{
    // The code is neither Accepted nor Rejected, so QDialog emits finished() but not accepted() or
    // rejected().
    done(kSheetReturnCode);
}
