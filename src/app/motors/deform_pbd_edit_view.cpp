/*
 * Turns the bar's sliders and switch into changes on two different objects. Radius and glue mode
 * go to the overlay the canvas currently shows, while flexibility goes to the selected region's
 * motor. Both are looked up afresh at every change, and a change whose target is not there is
 * dropped. Writes run under the host's draw lock, and the closing button asks for the bake that
 * makes the edits count.
 */
#include "app/motors/deform_pbd_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/controls/segmented_control.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/edit_bar_layout.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "render/components/deform_pbd_component.h"
#include "state/engine_state.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

constexpr int kSliderLabelWidth = 80;
constexpr int kLabelHeight = 16;
constexpr int kSliderWidth = 150;
constexpr int kSliderHeight = 32;
// The radius slider steps in hundredths.
constexpr float kRadiusSteps = 100.0f;
// In hundredths: the slider starts at 35, which is a brush radius of 0.35.
constexpr int kRadiusLow = 10;
constexpr int kRadiusHigh = 250;
constexpr int kRadiusStart = 35;

// Null when no deform motor is selected or when it is of another type, so callers must test the
// result.
meshDeformPBDMotor* selectedSoftBodyMotor()
{
    return dynamic_cast<meshDeformPBDMotor*>(tvk::engine_state::getSelectedRegionDeformMotor());
}

// Call under the draw lock: the canvas swaps its editor there.
deformPBDComponent* softBodyOverlay(const editBarHost& host)
{
    return dynamic_cast<deformPBDComponent*>(host.deformEditor());
}

QLineEdit* label(QWidget* parent, const char* name, const QString& text)
{
    auto* made = new QLineEdit(text, parent);
    made->setObjectName(name);
    makeLabelStatic(made);
    made->resize(kSliderLabelWidth, kLabelHeight);
    return made;
}

// The range is set before the value because a slider clamps its value to the current range. With
// Qt's default of 0 to 99, a larger starting value would be cut to 99 first.
QSlider* slider(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* made = new QSlider(Qt::Horizontal, parent);
    made->setObjectName(name);
    made->setRange(low, high);
    made->setValue(value);
    made->resize(kSliderWidth, kSliderHeight);
    return made;
}

} // namespace

DeformPBDEditView::DeformPBDEditView(editBarHost& host, QWidget* parent) : QWidget(parent), host(host)
{
    setObjectName("DeformPBDEditView");
    initUI();
}

void DeformPBDEditView::initUI()
{
    const meshDeformPBDMotor* motor = selectedSoftBodyMotor();
    // Without a soft-body motor selected the slider still gets a valid starting value, the default
    // resolution.
    const int resolution = motor ? motor->getDeformableResolution() : meshDeformPBDMotor::defaultResolution;
    glueRadiusLabel = label(this, "glueRadiusLabel", "Radius:");
    glueRadiusSlider = slider(this, "glueRadiusSlider", kRadiusLow, kRadiusHigh, kRadiusStart);
    flexibilityLabel = label(this, "flexibilityLabel", "Flexibility:");
    // A stored resolution outside the range shows at the nearest end; the motor keeps it
    // until the slider is moved.
    flexibilitySlider = slider(this, "flexibilitySlider", meshDeformPBDMotor::minResolution,
                               meshDeformPBDMotor::maxResolution, resolution);
    glueModeControl = new segmentedControl({"Glue", "Remove"}, editBarLayout::kSegmentWidth,
                                           editBarLayout::kSegmentHeight, true, this);
    glueModeControl->setObjectName("glueModeControl");
    glueModeControl->setSelectedSegment(0);
    doneBtn = new QPushButton("Finished Editing", this);
    doneBtn->setObjectName("doneBtn");
    doneBtn->resize(editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    // Connected after the starting values are set: making the bar changes nothing.
    connect(glueRadiusSlider, &QSlider::valueChanged, this, &DeformPBDEditView::radiusValueChanged);
    connect(flexibilitySlider, &QSlider::valueChanged, this, &DeformPBDEditView::flexibilityValueChanged);
    connect(glueModeControl, &segmentedControl::segmentChosen, this, &DeformPBDEditView::glueModeClick);
    connect(doneBtn, &QPushButton::clicked, this, &DeformPBDEditView::doneBtnClick);
}

// Centres each control and stacks them downwards from the top edge. Positions count from the
// bottom, so subtracting from the height keeps a row at a fixed distance from the top when the bar
// is resized. In a bar 200 wide, a slider 150 wide starts at x = 100 - 75 = 25.
void DeformPBDEditView::placeUI()
{
    const float h = float(height());
    const auto place = [this](QWidget* control, int w, int ht, float y) {
        control->resize(w, ht);
        setViewOriginFromBottom(control, float(width() / 2 - w / 2), y);
    };
    place(glueRadiusLabel, kSliderLabelWidth, kLabelHeight, h - 30.0f);
    place(glueRadiusSlider, kSliderWidth, kSliderHeight, h - 60.0f);
    place(flexibilityLabel, kSliderLabelWidth, kLabelHeight, h - 90.0f);
    place(flexibilitySlider, kSliderWidth, kSliderHeight, h - 120.0f);
    place(glueModeControl, glueModeControl->width(), glueModeControl->height(), h - 150.0f);
    place(doneBtn, editBarLayout::kButtonWidth, editBarLayout::kButtonHeight, h - 210.0f);
}

void DeformPBDEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void DeformPBDEditView::radiusValueChanged(int hundredths)
{
    // A slider value of 120 becomes a radius of 1.2.
    const float radius = float(hundredths) / kRadiusSteps;
    host.underDrawLock([this, radius] {
        if (deformPBDComponent* overlay = softBodyOverlay(host)) overlay->setBrushRadius(radius);
    });
}

void DeformPBDEditView::flexibilityValueChanged(int resolution)
{
    // Taken up when the motor is next installed, at the bake that ends the editing.
    meshDeformPBDMotor* motor = selectedSoftBodyMotor();
    // The selection can change while the bar is up, so the motor is checked at each move and
    // nothing is stored without one.
    if (!motor) return;
    host.underDrawLock([motor, resolution] { motor->setDeformableResolution(resolution); });
}

void DeformPBDEditView::glueModeClick(int segment)
{
    // Segment 0 is "Glue" and segment 1 is "Remove", in the order the control was given its
    // titles.
    const bool glue = segment == 0;
    host.underDrawLock([this, glue] {
        if (deformPBDComponent* overlay = softBodyOverlay(host)) overlay->setGlue(glue);
    });
}

void DeformPBDEditView::doneBtnClick()
{
    // Strokes asked for no bake: the glued points and the flexibility take effect now.
    host.askForBake();
    // The host is still used after this signal, so a slot must not delete the bar directly;
    // deleteLater is fine.
    emit editingFinished();
    host.finishDeformEditing();
}
