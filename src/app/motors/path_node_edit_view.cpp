/*
 * Routes canvas mouse input to one of three path edits and keeps buttons and gizmos in step with
 * frame and submode. The submode lives in the canvas: the segmented control writes it,
 * prepareManipControls shows the matching gizmo, and the mouse handlers read it back to pick a
 * branch. A press stores what was hit, a node's time or a gizmo handle; the drags that follow
 * apply their deltas to it, and the release asks for the cache to be recomputed. Button states are
 * worked out afresh in updateUI from the selected path and the current time.
 */
#include "app/motors/path_node_edit_view.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/segmented_control.h"
#include "app/motors/curve_import_window.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/edit_bar_layout.h"
#include "foundation/string_util.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/axis_handles.h"
#include "render/components/path_render_component.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kControlWidth = 300;
constexpr int kControlHeight = 32;

// The canvas's path submodes by segment: point editing, translate, scale.
constexpr int kPointMode = 11;
constexpr int kTranslateMode = 12;
constexpr int kScaleMode = 13;

// A scale drag changes the path's scale by at most this much per step.
constexpr float kMaxScaleStep = 0.2f;

simpleAxisScaleComponent* scaleGizmo(RigRenderView& canvas)
{
    return dynamic_cast<simpleAxisScaleComponent*>(canvas.getPickerComponent("node_scale_component"));
}

void placeGizmo(axisHandleComponent* gizmo, const glm::vec2& point)
{
    gizmo->setConstantProperty("posX", point.x);
    gizmo->setConstantProperty("posY", point.y);
}

} // namespace

PathNodeEditView::PathNodeEditView(RigRenderView& canvas, editBarHost& host, QWidget* parent)
    : QWidget(parent), canvas(canvas), host(host)
{
    setObjectName("PathNodeEditView");
    initUI();
    // Both frame notices end in updateUI through a zero timer: it runs from the event loop once
    // the poster has returned, and the call is dropped if the view is destroyed first.
    for (const char* name : {MAIN_NOTIFY_FRAME_CHANGE, MAIN_NOTIFY_USER_FRAME_CHANGE})
        tvk::NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const tvk::Notification&) { QTimer::singleShot(0, this, &PathNodeEditView::updateUI); },
            name);
}

PathNodeEditView::~PathNodeEditView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void PathNodeEditView::initUI()
{
    editModeControl = new segmentedControl({"Point", "Translate", "Scale"}, editBarLayout::kSegmentWidth,
                                           kControlHeight, true, this);
    editModeControl->setObjectName("editModeControl");
    editModeControl->setSelectedSegment(0);
    // Connected after the first segment is set, so building the bar cannot reach editModeClick and
    // alter the canvas's submode.
    connect(editModeControl, &segmentedControl::segmentChosen, this, &PathNodeEditView::editModeClick);

    const auto button = [this](const char* name, const char* title) {
        auto* made = new QPushButton(QString::fromUtf8(title), this);
        made->setObjectName(name);
        made->resize(editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
        // Shown once placed.
        made->hide();
        return made;
    };
    // This button gets no clicked handler: its checked state is itself the pending request, which
    // mousePointsActionDown reads and clears.
    addPtBtn = button("addPtBtn", "Add Point");
    // Pushed on, it waits for the next click on the canvas.
    addPtBtn->setCheckable(true);
    removePtBtn = button("removePtBtn", "Remove Point");
    shiftTimeBtn = button("shiftTimeBtn", "Shift Point Time");
    importBtn = button("importBtn", "Import Path");
    importBtn->setToolTip("Replaces the path with a curve read from a curve file.");
    doneBtn = button("doneBtn", "Finished Editing");
    connect(removePtBtn, &QPushButton::clicked, this, &PathNodeEditView::removePtBtnClick);
    connect(shiftTimeBtn, &QPushButton::clicked, this, &PathNodeEditView::shiftTimeBtnClick);
    connect(importBtn, &QPushButton::clicked, this, &PathNodeEditView::importBtnClick);
    connect(doneBtn, &QPushButton::clicked, this, &PathNodeEditView::doneBtnClick);
    updateUI();
}

void PathNodeEditView::placeUI()
{
    const float h = float(height());
    editModeControl->resize(kControlWidth, kControlHeight);
    // Heights count from the bottom edge: in a view 400 by 600 the segments go to x 50, y 540, and
    // the buttons start at y 480 and step down by 50 to 280.
    setViewOriginFromBottom(editModeControl, float(width() - kControlWidth) / 2.0f, h - 60.0f);
    const float x = float(width() - editBarLayout::kButtonWidth) / 2.0f;
    float y = h - 120.0f;
    for (QPushButton* control : {addPtBtn, removePtBtn, shiftTimeBtn, importBtn, doneBtn}) {
        setViewOriginFromBottom(control, x, y);
        control->show();
        y -= 50.0f;
    }
}

void PathNodeEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void PathNodeEditView::updateUI()
{
    const meshPathMotor* path = engine_state::getSelectedPathMotor();
    const int t = engine_state::getCurrentTime();
    const bool onKnot = path && path->getKnotTimeSet().count(t);
    // canAddKnotAt is asked just for a frame without a knot, so adding is not enabled together
    // with removing and shifting.
    const bool canAdd = path && !onKnot && path->canAddKnotAt(t);
    removePtBtn->setEnabled(onKnot);
    shiftTimeBtn->setEnabled(onKnot);
    addPtBtn->setEnabled(canAdd);
    // A knot pending for a frame that can no longer take one is dropped.
    if (!canAdd) addPtBtn->setChecked(false);
}

void PathNodeEditView::resetUI()
{
    canvas.setPathTransformSubmode(kPointMode);
    editModeControl->setSelectedSegment(0);
}

void PathNodeEditView::editModeClick(int segment)
{
    // Segment 1 gives 12, segment 2 gives 13 and anything else 11. The submode must be written
    // first, because prepareManipControls reads it back from the canvas.
    canvas.setPathTransformSubmode(segment == 1 ? kTranslateMode : segment == 2 ? kScaleMode : kPointMode);
    prepareManipControls();
}

void PathNodeEditView::prepareManipControls()
{
    // Forgets a handle grabbed under the former submode, so a drag that arrives without a new
    // press moves nothing.
    oper_submode = -1;
    // Both gizmos switch inside one hold of the draw lock, so no drawn frame shows the change half
    // made. The early return leaves just the lambda: if either gizmo is missing, neither is
    // touched.
    canvas.runUnderDrawLock([&] {
        simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas);
        simpleAxisScaleComponent* scale = scaleGizmo(canvas);
        const meshPathMotor* path = engine_state::getSelectedPathMotor();
        if (!move || !scale) return;
        const glm::vec2 centre = path ? path->getCentroid() : glm::vec2(0.0f);
        switch (canvas.getPathTransformSubmode()) {
        case kScaleMode:
            move->setActive(false);
            scale->setActive(true);
            placeGizmo(scale, centre);
            break;
        case kTranslateMode:
            move->setActive(true);
            scale->setActive(false);
            placeGizmo(move, centre);
            break;
        case kPointMode:
            move->setActive(false);
            scale->setActive(false);
            break;
        default:
            break;
        }
    });
}

void PathNodeEditView::removePtBtnClick()
{
    // Acts on the knot at the current frame, whatever node was last picked on the canvas.
    if (engine_state::getSelectedPathMotor()) canvas.removePathRenderPt(engine_state::getCurrentTime());
    updateUI();
}

void PathNodeEditView::shiftTimeBtnClick()
{
    if (!engine_state::getSelectedPathMotor()) return;
    tvk::ui_bridge::alertRequest request;
    request.message = "Enter New Time/Frame for Point:";
    request.buttons = {"Ok", "Cancel"};
    request.hasTextField = true;
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    std::string text = request.fieldText;
    text = trimString(text);
    // strtol stops at the limits of long and the clamp then brings the value into int range before
    // the cast, so 99999999999 becomes 2147483647 instead of wrapping to an unrelated frame.
    const long typed = isNumber(text) ? std::strtol(text.c_str(), nullptr, 10) : 0;
    const int frame =
        int(std::clamp<long>(typed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    canvas.shiftPathRenderPt(engine_state::getCurrentTime(), frame);
    updateUI();
}

void PathNodeEditView::importBtnClick()
{
    CurveImportWIndowController* options = host.curveImportWindow();
    if (!options || !engine_state::getSelectedPathMotor()) return;
    QFileDialog panel(this, "Import Path");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("Curve data (*.curvedata)");
    panel.setDirectory(pickerStartFolder(pickedFile::data));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    const QString picked = panel.selectedFiles().front();
    rememberPickedPath(picked, pickedFile::data);
    options->setImportFilename(picked.toStdString());
    options->runModal();
}

void PathNodeEditView::doneBtnClick()
{
    // Point mode comes back first, which switches the gizmos off while the canvas is still in path
    // editing. Directly connected receivers of editingFinished also run before the canvas leaves
    // that state, and must not delete this bar there, as the lines after the signal still use its
    // members.
    editModeControl->setSelectedSegment(0);
    editModeClick(0);
    emit editingFinished();
    canvas.switchToPathEditRender(false);
    canvas.setRecomputeCache(true);
}

void PathNodeEditView::jumpToSelectedTime()
{
    host.showFrame(selected_time);
}

// ---- Mouse, from the canvas in mode 104 ----

void PathNodeEditView::mouseActionDown(const b2Vec2& point)
{
    switch (canvas.getPathTransformSubmode()) {
    case kPointMode:
        mousePointsActionDown(point);
        break;
    case kTranslateMode:
        mouseTranslateActionDown(point);
        break;
    case kScaleMode:
        mouseScaleActionDown(point);
        break;
    default:
        break;
    }
}

void PathNodeEditView::mouseActionDragged(const b2Vec2& delta)
{
    switch (canvas.getPathTransformSubmode()) {
    case kPointMode:
        mousePointsActionDragged(delta);
        break;
    case kTranslateMode:
        mouseTranslateActionDragged(delta);
        break;
    case kScaleMode:
        mouseScaleActionDragged(delta);
        break;
    default:
        break;
    }
}

void PathNodeEditView::mouseActionUp(const b2Vec2&)
{
    const int submode = canvas.getPathTransformSubmode();
    if (submode == kTranslateMode) mouseTranslateActionUp();
    if (submode == kScaleMode) mouseScaleActionUp();
    tvk::ui_bridge::setRigViewRecomputeCache();
}

void PathNodeEditView::mousePointsActionDown(const b2Vec2& point)
{
    // A pending knot takes this press whole, and the picked node stays as it was. The button is
    // disabled at once, without waiting for the next updateUI, so a second knot cannot be armed
    // for the same frame.
    if (addPtBtn->isChecked()) {
        canvas.addPathRenderPt(point, engine_state::getCurrentTime());
        addPtBtn->setChecked(false);
        addPtBtn->setEnabled(false);
        return;
    }
    // Cleared before the tests, so a press that hits no node deselects. Since 0 can also be a
    // node's time, is_selected and not the time tells whether a node is picked.
    selected_time = 0;
    is_selected = false;
    const meshPathMotor* path = engine_state::getSelectedPathMotor();
    pathRenderComponent* render = canvas.getSelectedPathRender();
    if (!path || !render || path->getPoints().empty()) return;
    int time = 0;
    if (!render->hitTestNodes(point, time)) return;
    selected_time = time;
    is_selected = true;
    // The canvas calls this inside its locked input handler, so the frame jump waits for the event
    // loop and runs after that handler has returned.
    QTimer::singleShot(0, this, &PathNodeEditView::jumpToSelectedTime);
}

void PathNodeEditView::mousePointsActionDragged(const b2Vec2& delta)
{
    if (addPtBtn->isChecked() || !is_selected) return;
    meshPathMotor* path = engine_state::getSelectedPathMotor();
    if (!path) return;
    const glm::vec2* node = path->findPointAtTime(selected_time);
    if (!node) return;
    // Drag deltas have y growing downward and world points upward, so a delta of (3, 2) moves the
    // node by (3, -2).
    const glm::vec2 step(delta.x, -delta.y);
    // A knot takes its handles along; a handle moves alone.
    std::vector<int> moved = {selected_time};
    if (path->getKnotTimeSet().count(selected_time)) {
        const auto [before, after] = path->getNeighbourTimes(selected_time);
        // A neighbour equal to the knot's own time is left out; pushed again, the knot would move
        // twice as far as the mouse.
        for (int t : {before, after})
            if (t != selected_time) moved.push_back(t);
    }
    for (int t : moved) {
        // The result of the lookup is used unchecked, so the neighbour times must belong to
        // existing points.
        const glm::vec2 p = *path->findPointAtTime(t) + step;
        canvas.setPathRenderPt(b2Vec2(p.x, p.y), t);
    }
}

void PathNodeEditView::mouseTranslateActionDown(const b2Vec2& point)
{
    simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas);
    if (!move) return;
    // A result above 0 names the grabbed handle, which stays in oper_submode for the drags; its
    // offset lasts until the release resets it.
    oper_submode = move->pickHandle(point.x, point.y);
    if (oper_submode > 0) move->setHandleOffset(oper_submode, editBarLayout::kGrabbedOffset);
}

void PathNodeEditView::mouseTranslateActionDragged(const b2Vec2& delta)
{
    meshPathMotor* path = engine_state::getSelectedPathMotor();
    simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas);
    if (!path || !move) return;
    float dx = editBarLayout::kDragFactor * delta.x, dy = -editBarLayout::kDragFactor * delta.y;
    // The centre moves freely, each arrow along its own axis.
    switch (oper_submode) {
    case 3:
        break;
    case 2:
        dy = 0.0f;
        break;
    case 1:
        dx = 0.0f;
        break;
    default:
        return;
    }
    // Read before the points move: adding the step to the old centre gives the gizmo its new
    // place, while a centre read afterwards would have the step in it already.
    const glm::vec2 centre = path->getCentroid();
    path->translatePoints(dx, dy);
    placeGizmo(move, centre + glm::vec2(dx, dy));
    canvas.updateSelectedPathRender();
}

void PathNodeEditView::mouseTranslateActionUp()
{
    if (simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas)) move->resetHandleOffsets();
}

void PathNodeEditView::mouseScaleActionDown(const b2Vec2& point)
{
    simpleAxisScaleComponent* scale = scaleGizmo(canvas);
    if (!scale) return;
    oper_submode = scale->pickHandle(point.x, point.y);
    if (oper_submode > 0) scale->setHandleOffset(oper_submode, editBarLayout::kGrabbedOffset);
}

void PathNodeEditView::mouseScaleActionDragged(const b2Vec2& delta)
{
    meshPathMotor* path = engine_state::getSelectedPathMotor();
    if (!path) return;
    // Each axis is limited on its own, so after one large mouse jump a single-axis factor is still
    // no less than 0.8 and no more than 1.2.
    const float ax = std::clamp(editBarLayout::kDragFactor * delta.x, -kMaxScaleStep, kMaxScaleStep);
    const float ay = std::clamp(editBarLayout::kDragFactor * delta.y, -kMaxScaleStep, kMaxScaleStep);
    float sx = 1.0f, sy = 1.0f;
    switch (oper_submode) {
    case 1:
        sy = 1.0f + ay;
        break;
    case 2:
        sx = 1.0f + ax;
        break;
    case 3: {
        // The centre knob scales evenly, shrinking when dragged to the left.
        const float s = std::copysign(std::sqrt(ax * ax + ay * ay), ax);
        // With ax -0.03 and ay 0.04 the length is 0.05 and takes the sign of ax, giving a factor
        // of 0.95; with both axes at their limit the factor is near 0.717 or 1.283.
        sx = sy = 1.0f + s;
        break;
    }
    default:
        break;
    }
    // Without a grabbed handle both factors are still 1 here. The gizmo is not moved, unlike in a
    // translation, because scaling about the centre leaves the centre in place.
    path->scalePoints(sx, sy);
    canvas.updateSelectedPathRender();
}

void PathNodeEditView::mouseScaleActionUp()
{
    if (simpleAxisScaleComponent* scale = scaleGizmo(canvas)) scale->resetHandleOffsets();
}
