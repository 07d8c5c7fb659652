/*
 * Runs the bar for editing a control-points motor, turning clicks into mode changes on the canvas
 * overlay and flag changes on the selected motor. Both are looked up afresh at each use, and
 * changes to either are made under the host's draw lock. Laying out the bar also switches the
 * motor's post bindings off and notes in the check box that they were on; Finished Editing sets
 * them from that box. Edits that alter the result ask the host for a bake.
 */
#include "app/motors/deform_control_pts_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/controls/segmented_control.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/edit_bar_layout.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_images.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "render/components/deform_control_pts_render_component.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace engine_state = tvk::engine_state;

namespace {

// The overlay's edit modes.
constexpr int kAddMode = 0;
constexpr int kEditMode = 1;
constexpr int kTranslateMode = 2;
constexpr int kScaleMode = 3;
constexpr int kRotateMode = 4;

// Under the draw lock.
deformControlPtsRenderComponent* controlPtsOverlay(const editBarHost& host)
{
    // Null when no editor is shown or when it is of another kind, so callers test the result
    // before use.
    return dynamic_cast<deformControlPtsRenderComponent*>(host.deformEditor());
}

// The selected region's motor if it is a control-points motor; null for another type of motor and
// when there is none.
meshDeformControlPtsMotor* selectedControlPtsMotor()
{
    return dynamic_cast<meshDeformControlPtsMotor*>(engine_state::getSelectedRegionDeformMotor());
}

} // namespace

DeformControlPtsEditView::DeformControlPtsEditView(editBarHost& host, QWidget* parent)
    : QWidget(parent), host(host)
{
    setObjectName("DeformControlPtsEditView");
    initUI();
}

void DeformControlPtsEditView::initUI()
{
    mainModeControl = new segmentedControl({"Author", "Animate"}, editBarLayout::kSegmentWidth,
                                           editBarLayout::kSegmentHeight, true, this);
    mainModeControl->setObjectName("mainModeControl");
    authorModeControl = new segmentedControl({"Edit", "Add"}, editBarLayout::kSegmentWidth,
                                             editBarLayout::kSegmentHeight, true, this);
    authorModeControl->setObjectName("authorModeControl");
    transformModeControl =
        new segmentedControl({"Translate", "Rotate", "Scale"}, editBarLayout::kSegmentWidth,
                             editBarLayout::kSegmentHeight, true, this);
    transformModeControl->setObjectName("transformModeControl");
    // In the order of the segments above, as the loop pairs image i with segment i.
    const char* images[] = {"ui-toolbar-translate-button.png", "ui-toolbar-rotate-button.png",
                            "ui-toolbar-scale-button.png"};
    for (int i = 0; i < 3; ++i) {
        QToolButton* segment = transformModeControl->segmentButton(i);
        segment->setIcon(motorPanelImage(images[i]));
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The bar opens as Author with Edit chosen. The transform row stands at Translate but stays
    // hidden until Animate is picked.
    for (segmentedControl* control : {mainModeControl, authorModeControl, transformModeControl})
        control->setSelectedSegment(0);
    transformModeControl->hide();
    connect(mainModeControl, &segmentedControl::segmentChosen, this,
            &DeformControlPtsEditView::mainModeClick);
    connect(authorModeControl, &segmentedControl::segmentChosen, this,
            &DeformControlPtsEditView::authorModeClick);
    connect(transformModeControl, &segmentedControl::segmentChosen, this,
            &DeformControlPtsEditView::transformModeClick);

    removeBtn =
        motorPanels::imageButton(this, "removeBtn", "Delete Node", "ui-toolbar-delete-button.png", {});
    // The overlay enables it while a control point is selected.
    removeBtn->setEnabled(false);
    // Its action is left to the timeline's own clear commands.
    clearBtn =
        motorPanels::imageButton(this, "clearBtn", "Clear Animation", "ui-toolbar-delete-button.png", {});
    clearBtn->hide();
    projectionBtn = new QCheckBox("Advanced Projection", this);
    projectionBtn->setObjectName("projectionBtn");
    projectionBtn->resize(editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    doneBtn = new QPushButton("Finished Editing", this);
    doneBtn->setObjectName("doneBtn");
    doneBtn->resize(editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    descripText = new QLabel("Shift + Click to Add a new Control Pt.", this);
    descripText->setObjectName("descripText");
    // Two lines within the bar's column.
    descripText->setWordWrap(true);
    descripText->resize(editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    connect(removeBtn, &QPushButton::clicked, this, &DeformControlPtsEditView::removeBtnClick);
    connect(doneBtn, &QPushButton::clicked, this, &DeformControlPtsEditView::doneBtnClick);
}

// Runs at every resize. The offsets count from the panel's bottom, so subtracting from the height
// keeps each row at a fixed distance from the top.
void DeformControlPtsEditView::placeUI()
{
    const float h = float(height());
    const auto centre = [this](QWidget* control, float y) {
        setViewOriginFromBottom(control, float(width() - control->width()) / 2.0f, y);
    };
    centre(mainModeControl, h - 80.0f);
    // The transform and author controls share one row, and Clear Animation and Delete Node share
    // the next. mainModeClick shows one of each pair at a time.
    centre(transformModeControl, h - 120.0f);
    centre(authorModeControl, h - 120.0f);
    centre(clearBtn, h - 190.0f);
    centre(removeBtn, h - 190.0f);
    centre(doneBtn, h - 250.0f);
    centre(projectionBtn, h - 300.0f);
    centre(descripText, h - 350.0f);

    // The motor is edited and previewed without its post bindings; the box keeps whether it
    // gets them back. A later pass finds the flag cleared and leaves the box as the user set it.
    meshDeformControlPtsMotor* motor = selectedControlPtsMotor();
    // With the flag already off, neither the lock nor a bake is spent, which matters because each
    // resize comes through here.
    if (!motor || !motor->getUsePostBindings()) return;
    // The tick is the one record in this bar that the motor had its post bindings; doneBtnClick
    // reads it to give them back.
    projectionBtn->setChecked(true);
    host.underDrawLock([motor] { motor->setUsePostBindings(false); });
    host.askForBake();
}

void DeformControlPtsEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void DeformControlPtsEditView::initMode()
{
    clearKnotsView();
}

void DeformControlPtsEditView::clearKnotsView()
{
    host.clearKeysEditor();
}

void DeformControlPtsEditView::setOverlayMode(int mode)
{
    host.underDrawLock([this, mode] {
        if (deformControlPtsRenderComponent* overlay = controlPtsOverlay(host)) overlay->setMode(mode);
    });
}

// Segment 1 is Animate, anything else Author. Both branches put their own sub-control back to its
// first segment and set the matching overlay mode, so the bar and the canvas agree whichever
// segment was chosen before the switch.
void DeformControlPtsEditView::mainModeClick(int segment)
{
    const bool animate = segment == 1;
    transformModeControl->setVisible(animate);
    clearBtn->setVisible(animate);
    removeBtn->setVisible(!animate);
    authorModeControl->setVisible(!animate);
    descripText->setVisible(!animate);
    if (animate) {
        transformModeControl->setSelectedSegment(0);
        setOverlayMode(kTranslateMode);
        // The pose curves are keyed on the timeline.
        meshDeformControlPtsMotor* motor = selectedControlPtsMotor();
        // With no control-points motor selected the mode still changes, but no key rows are added.
        if (motor) host.addToKeysEditor(motor);
    } else {
        authorModeControl->setSelectedSegment(0);
        setOverlayMode(kEditMode);
        clearKnotsView();
    }
}

// Segment 1 is Add; anything else falls back to Edit.
void DeformControlPtsEditView::authorModeClick(int segment)
{
    setOverlayMode(segment == 1 ? kAddMode : kEditMode);
}

void DeformControlPtsEditView::transformModeClick(int segment)
{
    // Indexed by segment, because the segments' order differs from that of the constants: segment
    // 1 is Rotate, mode 4, and segment 2 is Scale, mode 3. A segment outside 0 to 2 leaves the
    // mode alone.
    const int modes[] = {kTranslateMode, kRotateMode, kScaleMode};
    if (segment >= 0 && segment < 3) setOverlayMode(modes[segment]);
}

void DeformControlPtsEditView::removeBtnClick()
{
    // Carries out of the locked section whether an overlay of the right kind was there. It is set
    // even if no control point was selected.
    bool removed = false;
    host.underDrawLock([&] {
        if (deformControlPtsRenderComponent* overlay = controlPtsOverlay(host)) {
            overlay->removeSelected();
            removed = true;
        }
    });
    // The key rows and the bake are dealt with after the lock is released, and only when there was
    // an overlay to work on.
    if (!removed) return;
    clearKnotsView();
    host.askForBake();
}

// The box has the last word: ticked gives the motor its post bindings, unticked leaves it without
// them, and a bake follows so the clip matches. With no control-points motor selected this step is
// skipped and editing still ends.
void DeformControlPtsEditView::doneBtnClick()
{
    if (meshDeformControlPtsMotor* motor = selectedControlPtsMotor()) {
        const bool project = projectionBtn->isChecked();
        host.underDrawLock([motor, project] { motor->setUsePostBindings(project); });
        host.askForBake();
    }
    // The signal goes out before the host is told, and host is read from this object afterwards. A
    // directly connected slot may hide the bar but must not delete it on the spot.
    emit editingFinished();
    host.finishDeformEditing();
}
