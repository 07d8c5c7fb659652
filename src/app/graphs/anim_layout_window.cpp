/*
 * Ties the layout graph module to the engine's selection and to the rig canvas, in both
 * directions. A press in the graph reaches applyLayoutNodeClick through the module's host
 * callback, which either selects a bone or changes which motor classes show. The other way, a
 * selection notification or a reload request only raises a flag and asks for a frame;
 * drawModuleFrame then does the work before it draws. The controller activates the view when the
 * window is opened, and on closing undoes the class filter before it stops the drawing.
 */
#include "app/graphs/anim_layout_window.h"

#include "app/canvas/bone_select_controllers.h"
#include "app/canvas/rig_render_view.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

AppSideUtil::boneMotorClassController* layoutCanvasClasses(const std::function<RigRenderView*()>& canvas)
{
    // The getter is asked on every call, since the canvas may come into being after this window;
    // callers must handle null.
    RigRenderView* view = canvas();
    return view ? view->getBoneMotorClassController() : nullptr;
}

glm::vec2 layoutPoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

// A selected motor name takes precedence: the type name is read only when no motor is selected, so
// one press changes either the bone selection or the visible classes.
void tvk::ui_bridge::applyLayoutNodeClick(QVAnimLayoutModule& graph,
                                           AppSideUtil::boneMotorClassController* classes)
{
    if (graph.mode != QVAnimLayoutModule::modeMotorClass) return;
    auto& center = tvk::NotificationCenter::defaultCenter();
    const std::string motorName = graph.getSelectedName(2);
    if (!motorName.empty()) {
        meshBonesMotorManager* manager = engine_state::getGlobalBonesMotorManager();
        // Without a manager the loop runs over an empty list. Motors of that name that have no
        // bones are passed over, so the first one with a bone is taken and front() is valid.
        for (meshBonesMotor* motor : manager ? manager->getMotors() : std::vector<meshBonesMotor*>{}) {
            if (motor->getName() != motorName || motor->getBones().empty()) continue;
            engine_state::getSelectedBones() = {motor->getBones().front()};
            // The selected motor is brought in line with the new bone before the notification, so
            // that observers find both up to date.
            engine_state::updateSelectedBoneMotor();
            center.postNotificationName(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, nullptr);
            return;
        }
        // A name that matches no motor with bones leaves the selection and the visible classes as
        // they were.
        return;
    }
    const std::string typeName = graph.getSelectedName(1);
    if (classes) {
        // The order matters: with a type selected, the first call hides every class and the second
        // shows that one again. Swapped, the chosen class would be hidden too.
        classes->setAllVisible(typeName.empty());
        classes->setVisible(typeName, true);
    }
    center.postNotificationName(MAIN_NOTIFY_ANIM_VIS_CHANGE, nullptr);
}

// ---- View ----

AnimLayoutGLView::AnimLayoutGLView(std::function<RigRenderView*()> canvas, QWidget* parent)
    : moduleHostView(parent), canvas(std::move(canvas))
{
    // Frames are drawn only when asked for, and the view stays inactive until the controller
    // starts it.
    drawOnRequest();
    setActive(false);
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            // An inactive view ignores the change: it neither raises the flag nor asks for a
            // frame.
            if (!isActive()) return;
            should_update = true;
            requestFrame();
        },
        MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
}

AnimLayoutGLView::~AnimLayoutGLView()
{
    // The observer's lambda holds a bare pointer to this view, so it has to be removed before the
    // view is gone.
    tvk::NotificationCenter::defaultCenter().removeObserver(this, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
}

std::unique_ptr<QVBaseProcessModule> AnimLayoutGLView::createModule()
{
    auto module = std::make_unique<QVAnimLayoutModule>();
    // Both callbacks look the canvas up when they run, not when the module is made.
    module->host.applySelection = [this](QVAnimLayoutModule& graph) {
        tvk::ui_bridge::applyLayoutNodeClick(graph, layoutCanvasClasses(canvas));
    };
    module->host.setClasses = [this](meshBonesMotorManager& manager) {
        if (AppSideUtil::boneMotorClassController* classes = layoutCanvasClasses(canvas)) {
            classes->setClasses(manager);
            // A new set of classes starts with all of them shown, whatever filter was in force
            // before.
            classes->setAllVisible(true);
        }
    };
    return module;
}

void AnimLayoutGLView::drawModuleFrame(int width, int height)
{
    QVAnimLayoutModule* module = getModule();
    // Each flag is cleared before its work, so a request raised meanwhile still counts for the
    // next frame. The rebuild comes first so that the selection is marked on the new nodes, not on
    // ones about to be replaced.
    if (should_reload_data) {
        should_reload_data = false;
        module->rebuildMotorGraph();
        module->rebuildBoneHierarchy();
    }
    if (should_update) {
        should_update = false;
        module->syncWithEngine();
        meshBonesMotor* selected = engine_state::getSelectedBoneMotor();
        module->selectNodeByName(selected ? selected->getName() : "");
        module->markHierarchySelection(engine_state::getSelectedBones());
    }
    module->renderFrame(width, height, 0.0f);
}

// The button and the Control key are noted before the base class handles the press, because
// moduleMouseDown is given no modifiers and reads command_at_press.
void AnimLayoutGLView::mousePressEvent(QMouseEvent* event)
{
    right_drag = event->button() == Qt::RightButton;
    command_at_press = event->modifiers() & Qt::ControlModifier;
    last_drag_point = event->position();
    moduleHostView::mousePressEvent(event);
}

void AnimLayoutGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    getModule()->commandHeld = command_at_press;
    getModule()->mouseDown(layoutPoint(point), rightButton);
    last_drag_point = point;
}

// A right drag hands over the step since the last point, any other drag the point itself. Going
// from (100, 50) to (104, 47) with the right button pans by (4, -3).
void AnimLayoutGLView::moduleMouseDragged(const QPointF& point)
{
    if (right_drag) {
        // The pan follows the pointer's steps.
        const QPointF delta = point - last_drag_point;
        getModule()->rightMouseDrag(float(delta.x()), float(delta.y()));
    } else {
        getModule()->mouseDrag(layoutPoint(point));
    }
    last_drag_point = point;
}

void AnimLayoutGLView::moduleMouseUp(const QPointF&)
{
    getModule()->mouseUp();
}

void AnimLayoutGLView::moduleScroll(int amount)
{
    getModule()->scrollZoom(amount);
}

bool AnimLayoutGLView::event(QEvent* event)
{
    // Accepting the override makes Qt send the key on as an ordinary key press instead of firing a
    // shortcut. With Control held it goes to the base class.
    if (event->type() == QEvent::ShortcutOverride &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return moduleHostView::event(event);
}

// ---- Controller ----

AnimLayoutWindowController::AnimLayoutWindowController(std::function<RigRenderView*()> canvas,
                                                       QWidget* parent)
    : QDialog(parent), canvas(std::move(canvas))
{
    setObjectName("AnimLayoutWindowController");
    setWindowTitle("Animation Rig Layout Graph");
    // The member is named through this because the parameter of the same name has already been
    // moved from.
    gl_view = new AnimLayoutGLView(this->canvas, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1200, 800);
}

void AnimLayoutWindowController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void AnimLayoutWindowController::initGLRenders()
{
    // Activation happens on every call, since closing switches it off; what follows runs on the
    // first call only.
    gl_view->setActive(true);
    if (gl_done_init) return;
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void AnimLayoutWindowController::closeOutWindow()
{
    // The class filter is set through the module, so without one there is nothing to undo on the
    // canvas.
    if (gl_view->getModule()) {
        if (AppSideUtil::boneMotorClassController* classes = layoutCanvasClasses(canvas))
            classes->setAllVisible(true);
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_VIS_CHANGE, this);
    }
    gl_view->setActive(false);
    hide();
}

void AnimLayoutWindowController::closeEvent(QCloseEvent* event)
{
    closeOutWindow();
    QDialog::closeEvent(event);
}
