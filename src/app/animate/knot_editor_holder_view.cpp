/*
 * Shows the animation curves of the chosen motors as a stack of rows, with a toolbar, a frame
 * ruler, scrollers and a field for the value of one selected key. Motors gathered in
 * interpolate_managers are turned into rows by createEditorViews, and redraw paints those rows on
 * a NanoVG surface whose y runs up from the bottom edge. Rows hold plain pointers to motors and
 * curves owned by the engine, so they are compared with the live motors before use and rebuilt by
 * resyncEditorViews when they no longer match. Input goes through eventFilter, notifications are
 * queued to the main thread, and repaint requests are merged in refreshEditorViews. The rows are
 * replaced and drawn under draw_lock.
 */
#include "app/animate/knot_editor_holder_view.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/expression_window_controller.h"
#include "app/animate/sound_asset_window.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/data_input_window.h"
#include "app/editing/sprite_swap_window.h"
#include "app/motors/motor_panel_images.h"
#include "document/engine_values.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/motor_property_help.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "motors/scene/sound_motor.h"
#include "motors/scene/sound_motor_manager.h"
#include "particles/data_nodes.h"
#include "particles/particles_manager.h"
#include "platform/dispatch.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/gl_host.h"
#include "render/vg/nanovg.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "state/knot_editing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine_state = tvk::engine_state;

namespace {

// What the value field shows for a stepped key: a sound curve's key holds the sound's id.
QString steppedKeyName(const fixedValueInterpolator& curve, int frame)
{
    if (curve.tag != soundMotor::soundCurveTag) return "Texture";
    const soundAssetManager* sounds = engine_state::getSoundAssetManager();
    if (!sounds) return "Missing sound";
    // The lookup by frame uses at(), which needs a value at that frame, so showSingleValue asks
    // hasValue first. An id that no sound has any more still gives a readable text instead of an
    // empty field.
    const auto found = sounds->getSounds().find(curve.getValues().at(frame));
    return found != sounds->getSounds().end() ? QString::fromStdString(found->second.name) : QString("Missing sound");
}

// Height of the frame ruler in logical pixels. The scroll limits subtract it from the surface
// height, so that the top row can be brought fully below the ruler.
constexpr int kHeaderHeight = 20;

// Turns the scroller position into a fraction from 0 to 1, the form the rows take, so they need
// not know kScrollSteps.
float scrollValue(const QScrollBar* bar)
{
    return float(bar->value()) / float(KnotEditorHolderView::kScrollSteps);
}

// The curves of the active clip's particle graph ("Animation Knots" nodes), in graph order.
std::vector<interpolatorManager*> particleCurveMotors()
{
    // The pointers are borrowed from the graph's nodes, so the list is good only while those nodes
    // keep their motors. No active graph gives an empty list.
    std::vector<interpolatorManager*> motors;
    if (const std::shared_ptr<ParticleEngine::ParticlesManager> graph = engine_state::getParticlesManager())
        for (const auto& node : graph->getSplineInterpNodes())
            if (node->interpMotor) motors.push_back(node->interpMotor.get());
    return motors;
}

// Every motor of the live clip whose curves the rows may show.
std::vector<engine_state::namedMotor> liveMotors()
{
    // The order matters to refindManagers, which takes the first motor that matches a row. Each
    // entry pairs the motor with the name that rows are compared by.
    std::vector<engine_state::namedMotor> motors = engine_state::getLiveKnotMotors();
    if (meshUVMotorManager* uvs = engine_state::getGlobalUVMotorManager())
        for (meshUVSwapMotor* motor : uvs->getMotors())
            motors.push_back({motor->getName(), motor});
    if (forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager())
        for (forceFieldMotor* motor : fields->getMotors())
            motors.push_back({motor->getName(), motor});
    if (soundMotorManager* sounds = engine_state::getSoundMotorManager())
        for (soundMotor* motor : sounds->getMotors())
            motors.push_back({motor->getName(), motor});
    for (interpolatorManager* motor : particleCurveMotors())
        motors.push_back({AppSideUtil::motorNameOf(motor), motor});
    return motors;
}

} // namespace

namespace AppSideUtil {

// Rows keep this word and refindManagers compares it, so that two motors of different kinds with
// the same name or id are not taken for each other. A kind that is not listed gives an empty word.
std::string getMotorGroupWord(interpolatorManager* motor)
{
    if (dynamic_cast<meshBonesMotor*>(motor)) return "BonesMotor";
    if (dynamic_cast<meshDeformMotor*>(motor)) return "DeformMotor";
    if (dynamic_cast<meshUVSwapMotor*>(motor)) return "UVMotor";
    if (dynamic_cast<meshOpacityMotor*>(motor)) return "OpacityMotor";
    if (dynamic_cast<forceFieldMotor*>(motor)) return "ForceFieldMotor";
    if (dynamic_cast<meshControllerMotor*>(motor)) return "MeshControllerMotor";
    // Its own family, so that a resync finds the sound row again by name.
    if (dynamic_cast<soundMotor*>(motor)) return "SoundMotor";
    if (dynamic_cast<ParticleEngine::ParticleInterpMotor*>(motor)) return "ParticleMotor";
    return "";
}

// Finds the name by concrete type and must cover the same kinds as getMotorGroupWord, because rows
// are matched by both. A particle motor has no name of its own here and takes that of its node, or
// an empty one without a node.
std::string motorNameOf(interpolatorManager* motor)
{
    if (auto* m = dynamic_cast<meshBonesMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<meshDeformMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<meshUVSwapMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<meshOpacityMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<forceFieldMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<meshControllerMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<soundMotor*>(motor)) return m->getName();
    if (auto* m = dynamic_cast<ParticleEngine::ParticleInterpMotor*>(motor))
        return m->node ? m->node->getParticleValName() : "";
    return "";
}

// Appends one row for each curve and leaves the rows already in the list in place. Origins are
// measured upwards from the bottom of the surface, so the first row is the lowest on screen. The
// new rows borrow the motors and curves they are given.
void createCurvePanels(const std::vector<interpolatorManager*>& motors,
                       std::vector<std::unique_ptr<WinSplineKnots>>& rows, bool curveMode)
{
    const float uiScale = engine_state::getUIScale(2.0f);
    // At a UI scale of 2 this gives (2 - 1) * 20 + 25 = 45 pixels for each row.
    const float rowHeight = (uiScale - 1.0f) * 20.0f + 25.0f;
    float originY = 20.0f;
    // New rows go above the highest existing one. With an empty list and 45 pixel rows, the
    // origins are 20, 65, 110 and so on.
    for (const auto& row : rows)
        originY = std::max(originY, row->originY + row->getHeight());
    for (size_t m = 0; m < motors.size(); ++m) {
        interpolatorManager* motor = motors[m];
        // The shade alternates by motor and not by row, so the curves of one motor read as one
        // block.
        const float grey = m % 2 == 0 ? 210.0f / 255.0f : 172.0f / 255.0f;
        auto* exchange = dynamic_cast<dataExchangeNode*>(motor);
        std::vector<std::string> names = motor->getInterpolatorNames();
        // Sorting keeps the rows of a motor in the same order after a rebuild, whatever order the
        // motor lists its names in.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            basicInterpolator* curve = motor->getInterpolator(name);
            // A name without a curve is skipped before originY advances, so it leaves no gap in
            // the stack.
            if (!curve) continue;
            auto row = std::make_unique<WinSplineKnots>();
            row->setPropertyName(name);
            row->setMotorGroup(getMotorGroupWord(motor));
            row->setMotorName(motorNameOf(motor));
            // The id is the second way to find the motor again after a resync, for when its name
            // has changed.
            row->setMotorId(motor->id);
            const bool particleCurve = dynamic_cast<ParticleEngine::ParticleInterpMotor*>(motor) != nullptr;
            row->setMotorTypeName(exchange ? exchange->getTypeName() : particleCurve ? "ParticleValMotor" : "");
            row->setInterpolator(curve);
            row->setInterpolateManager(motor);
            row->setCurveMode(curveMode);
            row->setBgColor(grey, grey, grey);
            row->rebuildCells();
            // The width is provisional, since redraw sets each visible row to the surface width
            // before drawing it. The height is final and the scroll limits depend on it.
            row->setSize(300.0f, rowHeight);
            row->originX = 0.0f;
            row->originY = originY;
            originY += rowHeight;
            rows.push_back(std::move(row));
        }
    }
}

} // namespace AppSideUtil

// Hands the surface's drawing to the page while the page lives.
class KnotEditorHolderView::renderSource : public NanoVGProtocol {
public:
    explicit renderSource(KnotEditorHolderView* view) : owner(view) {}
    void setupData() override {}
    void redraw() override
    {
        if (owner) owner->redraw();
    }
    // Not owned. The page's destructor sets it to null, which turns a later redraw into a no-op
    // even if the surface still holds this object.
    KnotEditorHolderView* owner;
};

// The order of construction matters: removeEditorViews and refreshUI at the end touch the surface,
// the scrollers, the toolbar and the value controls, so these must exist by then.
KnotEditorHolderView::KnotEditorHolderView(animatePageHost& host, QWidget* parent)
    : QWidget(parent), host(host)
{
    setObjectName("KnotEditorHolderView");
    gl_view = new NanoVGView(this);
    gl_view->setObjectName("knotEditorSurface");
    source = std::make_shared<renderSource>(this);
    gl_view->setRenderSource(source);
    gl_view->setup();
    // Mouse, wheel and key events of the surface are handled in this page's eventFilter and not in
    // the surface class.
    gl_view->installEventFilter(this);
    gl_view->setMouseTracking(false);
    // A click on the rows gives them the keyboard for the hot keys.
    gl_view->setFocusPolicy(Qt::ClickFocus);

    horizontal_scroller = new QScrollBar(Qt::Horizontal, this);
    horizontal_scroller->setRange(0, kScrollSteps);
    connect(horizontal_scroller, &QScrollBar::valueChanged, this, [this] { trackKnob(); });
    // In pixels, from the top of the row stack (0) down to its first row (updateVertScrollRange).
    vertical_scroller = new QScrollBar(Qt::Vertical, this);
    vertical_scroller->setRange(0, 0);
    connect(vertical_scroller, &QScrollBar::valueChanged, this, [this] { updateVertScroll(); });

    zoom_slider = new QSlider(Qt::Horizontal, this);
    zoom_slider->setToolTip("Zoom in/Zoom Out");
    zoom_slider->setRange(0, 100);
    // Set before the signal is connected, so zoomChange does not run while the page is still being
    // built.
    zoom_slider->setValue(100);
    connect(zoom_slider, &QSlider::valueChanged, this, [this] { zoomChange(); });

    zoom_up_icon = new QLabel(this);
    zoom_up_icon->setPixmap(motorPanelImage("ui-toolbar-magnify-up.png").pixmap(16, 16));
    zoom_down_icon = new QLabel(this);
    zoom_down_icon->setPixmap(motorPanelImage("ui-toolbar-magnify-down.png").pixmap(16, 16));
    createToolbar();
    // Drags go on while the pointer rests, so a rubber band outside the page keeps scrolling.
    selection_timer = new QTimer(this);
    selection_timer->setInterval(100);
    connect(selection_timer, &QTimer::timeout, this, [this] {
        if (drag_work == dragWork::selection) processMouseSelection();
        if (drag_work == dragWork::scale) processMouseScale();
    });

    valueLabel = new QLabel("Value: ", this);
    valueTextField = new QLineEdit(this);
    valueTextField->setObjectName("valueTextField");
    // Typing into the field is off because a value is changed through keyClick, which the event
    // filter calls when the field is pressed.
    valueTextField->setReadOnly(true);
    valueTextField->installEventFilter(this);
    keyBtn = new QToolButton(this);
    keyBtn->setObjectName("keyBtn");
    keyBtn->setIcon(motorPanelImage("ui-toolbar-key-button.png"));
    keyBtn->setToolTip("Set a Key Knot/Value for this motor.");
    connect(keyBtn, &QToolButton::clicked, this, [this] { keyClick(); });
    calcBtn = new QToolButton(this);
    calcBtn->setObjectName("calcBtn");
    calcBtn->setIcon(motorPanelImage("ui-toolbar-calculator.png"));
    calcBtn->setToolTip("Run a mathematical expression on this property");
    connect(calcBtn, &QToolButton::clicked, this, [this] { calcClick(); });
    valueTipsBtn = new QToolButton(this);
    valueTipsBtn->setObjectName("valueTipsBtn");
    valueTipsBtn->setIcon(motorPanelImage("ui-toolbar-question-button.png"));
    valueTipsBtn->setToolTip("Information on what this value does for the motor.");
    connect(valueTipsBtn, &QToolButton::clicked, this, [this] { valueTipsClick(); });
    showValueControls(false);

    frame_line_view = new FrameLineView(this);
    frame_line_view->setGeometry(0, 0, 20, height());

    removeEditorViews();
    setClipboardButtonsEnable();
    observeNotifications();
    refreshUI();
}

void KnotEditorHolderView::createToolbar()
{
    // Each button is tied to a member function through its pointer. The inner lambda copies that
    // pointer, because the parameter is gone by the time a click arrives.
    auto button = [this](const char* name, const char* image, const char* tip,
                         void (KnotEditorHolderView::*action)()) {
        auto* made = new QToolButton(this);
        made->setObjectName(name);
        made->setIcon(motorPanelImage(image));
        made->setIconSize(QSize(24, 24));
        made->setAutoRaise(true);
        made->setToolTip(tip);
        connect(made, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
        return made;
    };
    clear_btn = button("clear_btn", "ui-toolbar-remove.png", "Hide Motors in editing sheet.",
                       &KnotEditorHolderView::clearClick);
    remove_btn = button("remove_btn", "ui-toolbar-delete-button.png", "Delete Key Knot.",
                        &KnotEditorHolderView::tryRemoveSelectedKnot);
    copyBtn = button("copyBtn", "ui-toolbar-copy-button.png", "Copy Selected Key Knots.",
                     &KnotEditorHolderView::copyClick);
    cutBtn = button("cutBtn", "ui-toolbar-cut-button.png", "Cut Selected Key Knots.",
                    &KnotEditorHolderView::cutClick);
    pasteBtn = button("pasteBtn", "ui-toolbar-paste-button.png", "Paste Selected Key Knots.",
                      &KnotEditorHolderView::pasteClick);
    shiftBtn = button("shiftBtn", "ui-toolbar-shift-button.png", "Shift Selected Key Knots.",
                      &KnotEditorHolderView::shiftClick);
    retimeBtn = button("retimeBtn", "ui-toolbar-retime-button.png", "Retime Selected Key Knots.",
                       &KnotEditorHolderView::retimeClick);
    focusBtn = button("focusBtn", "ui-toolbar-focus.png", "Scroll to current time.",
                      &KnotEditorHolderView::scrollToCurrentTime);
    breakdownBtn = button("breakdownBtn", "ui-toolbar-breakdown.png",
                          "Writes the value(s) of the selected motor at the current frame",
                          &KnotEditorHolderView::breakDownClick);

    clear_menu = new QMenu("Clear Animation Timeline", this);
    clear_menu->setObjectName("clearAnimationTimelineMenu");
    clear_menu->addAction("Clear the Animation Editor Sheet", this, [this] { clearAll(); });
    clear_menu->addAction("Remove selected motor timeline from Animation Editor Sheet", this,
                          [this] { clearSelectInterps(); });
}

std::vector<QToolButton*> KnotEditorHolderView::toolbarButtons() const
{
    // The order is the order on screen: refreshUI places the buttons from left to right by their
    // index. A button left out of this list would be neither placed nor shown and hidden with the
    // rows.
    return {clear_btn, remove_btn, copyBtn, cutBtn, pasteBtn, shiftBtn, retimeBtn, focusBtn, breakdownBtn};
}

KnotEditorHolderView::~KnotEditorHolderView()
{
    // The observers captured this page, so they go first. Work they have already queued is dropped
    // by Qt, because the page is the context object of the queued call.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    // The surface is a child widget and is destroyed after this body, so it may still hold the
    // source for a while. Clearing the owner stops a late redraw from reaching a half destroyed
    // page.
    source->owner = nullptr;
}

void KnotEditorHolderView::observeNotifications()
{
    auto& centre = tvk::NotificationCenter::defaultCenter();
    // Handlers may be called on any thread: each hops to the main thread without waiting.
    auto onMain = [this](std::function<void()> work) {
        // The work runs in a later turn of the event loop, so it must read the state as it is then
        // and not rely on what held when the notification was sent.
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    };
    auto frameChange = [this, onMain](const tvk::Notification&) {
        onMain([this] {
            // Playback can send many of these, but refreshEditorViews merges the requests, and
            // with no rows there is nothing to repaint.
            if (!editor_views.empty()) refreshEditorViews();
        });
    };
    centre.addObserver(this, frameChange, MAIN_NOTIFY_FRAME_CHANGE);
    centre.addObserver(this, frameChange, MAIN_NOTIFY_USER_FRAME_CHANGE);
    centre.addObserver(
        this,
        [this, onMain](const tvk::Notification&) {
            onMain([this] {
                refreshEditorViews();
                processValueDisplay();
            });
        },
        MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE);
    // The rows go with the motors: cleared and resynced on the main thread, never while a
    // frame draws them.
    centre.addObserver(
        this, [this, onMain](const tvk::Notification&) { onMain([this] { clearAll(); }); },
        MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
    centre.addObserver(
        this, [this, onMain](const tvk::Notification&) { onMain([this] { resyncEditorViews(); }); },
        MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
}

float KnotEditorHolderView::getRealZoomValue() const
{
    // Width of one frame in pixels, from 5 at slider 0 to 105 at slider 100. The added 5 keeps a
    // frame from shrinking to nothing.
    return float(zoom_slider->value()) + 5.0f;
}

float KnotEditorHolderView::surfaceHeight() const
{
    return float(gl_view->height());
}

// Adds a motor to the list the next createEditorViews builds from; no row appears until then.
// Returns false for null and for a motor already listed, so a motor cannot get its rows twice.
bool KnotEditorHolderView::addInterpolateManager(interpolatorManager* motor)
{
    if (!motor) return false;
    if (std::find(interpolate_managers.begin(), interpolate_managers.end(), motor) !=
        interpolate_managers.end())
        return false;
    interpolate_managers.push_back(motor);
    return true;
}

// Rebuilds the rows from the listed motors. The motors are found again before the old rows are
// removed, because a motor that went away is matched through the names those rows still hold.
void KnotEditorHolderView::createEditorViews()
{
    // Motors removed since they were added are never built on; the particle graph's curves
    // are always listed, after the motors chosen.
    interpolate_managers = refindManagers();
    for (interpolatorManager* curve : particleCurveMotors())
        addInterpolateManager(curve);
    // Must stay outside the locked block below: it takes draw_lock itself, and locking a
    // std::mutex twice on one thread is undefined behaviour.
    removeEditorViews();
    if (interpolate_managers.empty()) {
        emit shownMotorsChanged();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        AppSideUtil::createCurvePanels(interpolate_managers, editor_views);
        // The new rows know nothing of the earlier choice, so the highlight is put back from the
        // stored name.
        for (const auto& row : editor_views)
            row->setHighlighted(highlighted_motor && row->getMotorName() == *highlighted_motor);
    }
    if (!editor_views.empty()) {
        horizontal_scroller->show();
        zoom_slider->show();
        zoom_up_icon->show();
        zoom_down_icon->show();
        for (QToolButton* button : toolbarButtons())
            button->show();
    }
    refreshUI();
    // Runs after refreshUI, because it needs the laid out width of the surface. It changes the
    // slider without a signal, so the next call has to hand the zoom to the rows.
    fitZoomToNewRange();
    setEditorsWithZoomAndScroll();
    emit shownMotorsChanged();
}

// Picks a zoom at which the whole time range fits beside the row labels. With a surface 1000 wide
// and a UI scale of 2 the room is 1000 - 400 = 600; frames 0 to 29 are 30 frames, so the slider
// gets 600 / 30 - 5 = 15 and a frame is 20 pixels wide. For 600 frames the result is -4 and is
// clamped to 0.
void KnotEditorHolderView::fitZoomToNewRange()
{
    const std::pair<int32_t, int32_t> range = engine_state::getGlobalTimeRange();
    // A range is fitted once, so a zoom the user chose survives a rebuild with the same range. The
    // range is recorded only past this check, so a surface that has no width yet gets its fit
    // later.
    if (range == fitted_range || range.second < range.first || gl_view->width() <= 0) return;
    fitted_range = range;
    // Both ends of the range are frames, hence the added 1, which also keeps the divisor at 1 or
    // more.
    const float frames = float(range.second - range.first + 1);
    const float room = float(gl_view->width()) - 200.0f * engine_state::getUIScale(2.0f);
    const int zoom = std::clamp(int(room / frames - 5.0f), zoom_slider->minimum(), zoom_slider->maximum());
    const QSignalBlocker block(zoom_slider);
    zoom_slider->setValue(zoom);
}

// Drops the rows and hides the controls that act on them, but keeps interpolate_managers, so that
// createEditorViews can call it in the middle of a rebuild.
void KnotEditorHolderView::removeEditorViews()
{
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        editor_views.clear();
    }
    horizontal_scroller->hide();
    zoom_slider->hide();
    zoom_up_icon->hide();
    zoom_down_icon->hide();
    for (QToolButton* button : toolbarButtons())
        button->hide();
    showValueControls(false);
    // These are positions in the old rows and their curves and would point at the wrong row after
    // a rebuild.
    single_editor_index = single_val_index = single_knot_index = -1;
    selected_knot_copy_data.clear();
    // Without rows both scroll limits are 0, so this also puts the vertical displacement back to
    // 0.
    updateVertScrollRange();
}

void KnotEditorHolderView::clearInterpolateManagers()
{
    interpolate_managers.clear();
    highlighted_motor.reset();
    removeEditorViews();
    emit shownMotorsChanged();
}

// Unlike a resync, this forgets the chosen motors, the highlight and the knot clipboard.
void KnotEditorHolderView::clearAll()
{
    clearInterpolateManagers();
    refreshEditorViews();
    engine_state::clearKnotClipboard();
}

bool KnotEditorHolderView::rowsAreLive() const
{
    // An empty stack counts as live. Otherwise redraw would ask for a resync again and again while
    // there is nothing to show.
    if (editor_views.empty()) return true;
    const std::vector<engine_state::namedMotor> live = liveMotors();
    for (const auto& row : editor_views) {
        interpolatorManager* motor = row->getInterpolateManager();
        // Only addresses are compared until the motor is known to be live.
        const bool found = std::any_of(live.begin(), live.end(),
                                       [motor](const engine_state::namedMotor& named) { return named.motor == motor; });
        // The order of the two tests matters: the motor is dereferenced only after its address was
        // found in the live list. A live motor may still have replaced a curve, so the curve
        // pointer is compared too.
        if (!found || motor->getInterpolator(row->getPropertyName()) != row->getInterpolator()) return false;
    }
    return true;
}

// A resync destroys the rows and sets the single selection indices to -1. After this call, row
// pointers taken earlier must not be used and the indices must be checked again.
void KnotEditorHolderView::ensureLiveRows()
{
    if (!rowsAreLive()) resyncEditorViews();
}

// Maps the listed motors to live ones, keeping their order. A motor that is still live stays as it
// is; one that is gone is replaced by its match, or dropped when it had no rows or nothing
// matches.
std::vector<interpolatorManager*> KnotEditorHolderView::refindManagers() const
{
    const std::vector<engine_state::namedMotor> live = liveMotors();
    auto isLive = [&](const interpolatorManager* motor) {
        return std::any_of(live.begin(), live.end(),
                           [motor](const engine_state::namedMotor& named) { return named.motor == motor; });
    };
    // The name is tried over the whole live list before the id. A motor rebuilt under the same
    // name but with a new id is found by the first pass, a renamed one with its old id by the
    // second; both demand the same kind.
    auto findLive = [&](const WinSplineKnots& row) -> interpolatorManager* {
        for (const engine_state::namedMotor& named : live)
            if (named.name == row.getMotorName() &&
                AppSideUtil::getMotorGroupWord(named.motor) == row.getMotorGroup())
                return named.motor;
        for (const engine_state::namedMotor& named : live)
            if (named.motor->id == row.getMotorId() &&
                AppSideUtil::getMotorGroupWord(named.motor) == row.getMotorGroup())
                return named.motor;
        return nullptr;
    };
    std::vector<interpolatorManager*> found;
    for (interpolatorManager* motor : interpolate_managers) {
        // Only addresses are compared until the motor is known to be live; a motor gone is
        // found again through the names its rows kept.
        interpolatorManager* match = isLive(motor) ? motor : nullptr;
        // The rows serve as the memory of the lost motor. Their stored pointer is compared but not
        // followed, and the search stops at the first row that leads to a match.
        for (size_t i = 0; !match && i < editor_views.size(); ++i)
            if (editor_views[i]->getInterpolateManager() == motor) match = findLive(*editor_views[i]);
        // Two old entries can lead to the same live motor; the second is left out so that its rows
        // do not appear twice.
        if (match && std::find(found.begin(), found.end(), match) == found.end()) found.push_back(match);
    }
    return found;
}

void KnotEditorHolderView::resyncEditorViews()
{
    // The horizontal position is carried over the rebuild as a fraction. The vertical one is not
    // kept, since removing the rows resets it.
    const float scroll = scrollValue(horizontal_scroller);
    // The knot clipboard names its motors, so it stays valid and is kept.
    createEditorViews();
    horizontal_scroller->setValue(int(std::lround(scroll * kScrollSteps)));
    refreshEditorViews();
}

void KnotEditorHolderView::highlightSelectedMotor(const std::string& name)
{
    // The name is kept apart from the rows, so the highlight also reaches rows that are created
    // later. Motors that share the name are highlighted together.
    highlighted_motor = name;
    for (const auto& row : editor_views)
        row->setHighlighted(row->getMotorName() == name);
    // The chosen motor's keys are where the user looks next.
    scrollRowsIntoView(name);
    emit shownMotorsChanged();
}

std::string KnotEditorHolderView::getHighlightedMotorName() const
{
    for (const auto& row : editor_views)
        if (row->getHighlighted()) return row->getMotorName();
    return "";
}

// Asks for a repaint and may be called from any thread. Calls made before the timer fires are
// merged into one repaint.
void KnotEditorHolderView::refreshEditorViews()
{
    if (!tvk::dispatch::isMainThread()) {
        QMetaObject::invokeMethod(
            this, [this] { refreshEditorViews(); }, Qt::QueuedConnection);
        return;
    }
    // The flag is read and written on the main thread only, since other threads were sent away
    // above, so it needs no lock.
    if (redraw_queued) return;
    redraw_queued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the updates, so that a request made from here on queues a new repaint
        // instead of being lost.
        redraw_queued = false;
        gl_view->update();
        update();
    });
}

// Places the child widgets by hand from the size of the page. It can be called at any time after
// construction, with or without rows.
void KnotEditorHolderView::refreshUI()
{
    const int w = width(), h = height();
    const int s = horizontal_scroller->sizeHint().height();
    // Qt's y runs down. The rows get every pixel the toolbar above and the value area with the
    // time scroller below leave: the toolbar's buttons and zoom slider share one row when the
    // page is wide enough, else the slider sits above them.
    const std::vector<QToolButton*> buttons = toolbarButtons();
    const int buttonsEnd = 15 + 35 * int(buttons.size());
    // With nine buttons buttonsEnd is 15 + 35 * 9 = 330, so one row needs a page at least 330 + 20
    // + 142 + 20 + 30 = 542 wide. The rows then start at y 34, and at y 55 on a narrower page.
    const bool oneRow = w >= buttonsEnd + 20 + 142 + 20 + 30;
    const int buttonsY = oneRow ? 1 : 22;
    const int sliderX = oneRow ? buttonsEnd + 20 : 35, sliderY = oneRow ? 7 : 0;
    zoom_slider->setGeometry(sliderX, sliderY, 142, 20);
    zoom_up_icon->setGeometry(sliderX - 20, sliderY + 2, 16, 16);
    zoom_down_icon->setGeometry(sliderX + zoom_slider->width() + 2, sliderY + 2, 16, 16);
    for (size_t k = 0; k < buttons.size(); ++k)
        buttons[k]->setGeometry(15 + 35 * int(k), buttonsY, 32, 32);
    const int top = buttonsY + 33, bottom = 24;
    // A page 300 high with one toolbar row leaves 300 - 34 - 24 = 242 pixels. A page lower than
    // its toolbar gives 0 and not a negative height.
    const int rowsHeight = std::max(0, h - top - bottom);
    gl_view->setGeometry(0, top, std::max(0, w - 30), rowsHeight);
    vertical_scroller->setGeometry(w - 15, top, s, rowsHeight);
    horizontal_scroller->setGeometry(210, h - bottom + (bottom - s) / 2, std::max(0, w - 210), s);
    valueLabel->setGeometry(10, h - 22, 60, 20);
    valueTextField->setGeometry(55, h - 22, 60, 20);
    keyBtn->setGeometry(120, h - 22, 20, 20);
    calcBtn->setGeometry(145, h - 22, 20, 20);
    valueTipsBtn->setGeometry(175, h - 22, 20, 20);
    frame_line_view->setGeometry(0, 0, 20, h);
    frame_line_view->raise();
    // Comes after the geometry is set, because the scroll limits are worked out from the new
    // height of the surface.
    updateVertScrollRange();
}

void KnotEditorHolderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshUI();
    update();
}

void KnotEditorHolderView::disableView(bool flag)
{
    // Besides greying the buttons, the flag makes singleChosenRow return null, which also stops a
    // click on the value field from editing.
    disable_view = flag;
    clear_btn->setEnabled(!flag);
    for (QToolButton* valueButton : {keyBtn, calcBtn, valueTipsBtn}) valueButton->setEnabled(!flag);
    setClipboardButtonsEnable();
}

void KnotEditorHolderView::zoomChange()
{
    // The x positions of the cells follow from the cell width, so the cells have to be rebuilt
    // after each change of zoom.
    for (const auto& row : editor_views) {
        row->setCellWidth(getRealZoomValue());
        row->rebuildCells();
    }
    refreshEditorViews();
}

void KnotEditorHolderView::trackKnob()
{
    for (const auto& row : editor_views)
        row->setHorizontalScroll(scrollValue(horizontal_scroller));
    update();
    refreshEditorViews();
}

// Hands the state of the scroller and the slider to rows that were just created, or after the
// slider was set with its signals blocked. It asks for no repaint.
void KnotEditorHolderView::setEditorsWithZoomAndScroll()
{
    for (const auto& row : editor_views) {
        row->setHorizontalScroll(scrollValue(horizontal_scroller));
        row->setCellWidth(getRealZoomValue());
        row->rebuildCells();
    }
}

// Gives the lowest and highest displacement that may be added to the row origins. Take a surface
// 242 high, so 222 below the ruler, and ten 45 pixel rows from 20 to 470: the lowest is 222 - 470
// = -248, with the top row just under the ruler, and the highest is -20, with the first row on the
// bottom edge.
std::pair<float, float> KnotEditorHolderView::vertScrollLimits() const
{
    if (editor_views.empty()) return {0.0f, 0.0f};
    float stackBottom = editor_views.front()->originY, stackTop = stackBottom;
    for (const auto& row : editor_views) {
        stackBottom = std::min(stackBottom, row->originY);
        stackTop = std::max(stackTop, row->originY + row->getHeight());
    }
    const float underRuler = surfaceHeight() - float(kHeaderHeight);
    // A stack that fits stays where it stands; a taller one runs from its top row just under
    // the ruler to its first row on the surface's bottom edge, never under the ruler.
    const float lowest = std::min(0.0f, underRuler - stackTop);
    // The outer maximum keeps the pair in order. A stack from 20 to 230 on that surface has a
    // lowest of -8, and -20 would lie below it, so both become -8 and nothing scrolls.
    return {lowest, std::max(lowest, -stackBottom)};
}

// Fits the scroller to the current stack and surface while keeping the displacement where the new
// limits allow it. Needed after a change to the rows or to the height of the surface.
void KnotEditorHolderView::updateVertScrollRange()
{
    const auto [lowest, highest] = vertScrollLimits();
    const int range = int(std::lround(highest - lowest));
    {
        // Without the blocker, setRange could clamp the old value and signal it, and
        // updateVertScroll would overwrite vert_scroll_displace before it is read below.
        const QSignalBlocker block(vertical_scroller);
        vertical_scroller->setRange(0, range);
        vertical_scroller->setPageStep(std::max(1, int(surfaceHeight()) - kHeaderHeight));
        const int rowHeight = editor_views.empty() ? 1 : int(editor_views.front()->getHeight());
        vertical_scroller->setSingleStep(std::max(1, rowHeight));
        // Value 0 stands for the lowest displacement, which shows the top of the stack. With
        // limits of -248 and -20, a displacement of -100 becomes value 148; QScrollBar clamps a
        // value outside the range.
        vertical_scroller->setValue(int(std::lround(vert_scroll_displace - lowest)));
    }
    // Called by hand because the signal was blocked. It takes the displacement back from the
    // value, which may have been clamped.
    updateVertScroll();
}

void KnotEditorHolderView::updateVertScroll()
{
    vert_scroll_displace = vertScrollLimits().first + float(vertical_scroller->value());
    refreshEditorViews();
}

// Scrolls no further than needed to show the rows of one motor, and does nothing when no row has
// that name. With limits of -248 and -20, the view at -248 and a row from 20 to 65, the
// displacement becomes -20 and the scroller gets -20 + 248 = 228.
void KnotEditorHolderView::scrollRowsIntoView(const std::string& motorName)
{
    float blockBottom = 0.0f, blockTop = 0.0f;
    bool found = false;
    for (const auto& row : editor_views) {
        if (row->getMotorName() != motorName) continue;
        const float top = row->originY + row->getHeight();
        blockBottom = found ? std::min(blockBottom, row->originY) : row->originY;
        blockTop = found ? std::max(blockTop, top) : top;
        found = true;
    }
    if (!found) return;
    float displace = vert_scroll_displace;
    // Up from the bottom edge first, then down from the ruler: a motor with more rows than the
    // surface shows keeps its top rows in view.
    if (blockBottom + displace < 0.0f) displace = -blockBottom;
    const float underRuler = surfaceHeight() - float(kHeaderHeight);
    if (blockTop + displace > underRuler) displace = underRuler - blockTop;
    // The scroller is moved and not the displacement itself, so that the two stay in step through
    // updateVertScroll.
    vertical_scroller->setValue(int(std::lround(displace - vertScrollLimits().first)));
}

void KnotEditorHolderView::scrollToCurrentTime()
{
    const int32_t current = engine_state::getCurrentTime();
    // The first row can answer for the others, because they share one horizontal scroll and one
    // cell width.
    if (!editor_views.empty() && editor_views.front()->isFrameVisible(current, float(gl_view->width())))
        return;
    const auto [start, end] = engine_state::getGlobalTimeRange();
    // A range of one frame has nowhere to scroll.
    if (end > start) {
        // Position of the current frame in the range: in a range from 0 to 200, frame 50 gives
        // 0.25.
        const double v = double(current - start) / double(end - start);
        if (std::abs(double(scrollValue(horizontal_scroller)) - v) > 0.01) {
            // The signal is blocked because the rows are given the fraction directly below,
            // without the rounding to whole scroller steps.
            const QSignalBlocker block(horizontal_scroller);
            horizontal_scroller->setValue(int(std::lround(v * kScrollSteps)));
            for (const auto& row : editor_views)
                row->setHorizontalScroll(float(v));
        }
    }
    refreshEditorViews();
}

// Paints one frame of the surface, called through the render source. The check for live rows comes
// before draw_lock is taken and before any row is touched, because a row may point at a motor that
// no longer exists.
void KnotEditorHolderView::redraw()
{
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) return;
    // Rows whose motors went away are rebuilt after this frame, never drawn.
    if (!rowsAreLive()) {
        // Put off to a later turn of the event loop, since a resync replaces the rows and takes
        // draw_lock, which is not something to do in the middle of a paint. This frame leaves the
        // surface undrawn.
        QTimer::singleShot(0, this, [this] {
            ensureLiveRows();
            refreshEditorViews();
        });
        return;
    }
    std::lock_guard<std::mutex> lock(draw_lock);
    NVGcontext* vg = gl_view->nanoCtx();
    if (!vg) return;
    // GL viewports are in device pixels while the rows and NanoVG work in logical ones, so the
    // viewport numbers below are multiplied by this ratio.
    const float scale = float(gl_view->devicePixelRatioF());
    const float sw = float(gl_view->width()), sh = float(gl_view->height());
    tvk::gl::setViewport(0, 0, int(sw * scale), int(sh * scale));
    tvk::gl::clearColorAndDepth(0.15f, 0.15f, 0.15f, 1.0f);

    for (const auto& row : editor_views) {
        row->setNVGContext(vg);
        // GL places viewports from the bottom left corner, which matches the upward origins of the
        // rows, so no flip is needed here.
        const float y0 = row->originY + vert_scroll_displace;
        const float y1 = y0 + row->getHeight();
        // One edge inside the surface is enough: a row from -20 to 25 is partly visible and is
        // drawn.
        const bool visible = (y0 >= 0.0f && y0 <= sh) || (y1 >= 0.0f && y1 <= sh);
        if (!visible) continue;
        const int rowHeight = int(row->getHeight());
        // Each row gets a viewport of its own and so draws in coordinates that start at its own
        // corner, whatever the scroll position.
        tvk::gl::setViewport(int(row->originX * scale), int(y0 * scale), int(sw * scale),
                             int(float(rowHeight + 1) * scale));
        row->setSize(sw, row->getHeight());
        const float ratio = sw / row->getHeight();
        nvgBeginFrame(vg, sw, row->getHeight(), ratio);
        row->draw();
        nvgEndFrame(vg);
        // The label has its own NanoVG frame after the curve. Ending a frame flushes its drawing,
        // so the label lies on top.
        nvgBeginFrame(vg, sw, row->getHeight(), ratio);
        row->drawLabel();
        nvgEndFrame(vg);
    }

    // Back to the whole surface for the ruler and the time line. They come last, so that the ruler
    // covers rows scrolled up beneath it.
    tvk::gl::setViewport(0, 0, int(sw * scale), int(sh * scale));
    drawFramesUI(sw, sh);
    drawFrameLineView(sw, sh);
}

// Draws the ruler along the top edge. Within a NanoVG frame y runs down, so 0 is the top here,
// unlike the row origins. Scroll and cell width come from the first row, since the rows share
// them.
void KnotEditorHolderView::drawFramesUI(float width, float height)
{
    if (editor_views.empty()) return;
    NVGcontext* vg = gl_view->nanoCtx();
    nvgBeginFrame(vg, width, height, 1.0f);
    nvgBeginPath(vg);
    nvgRect(vg, 0.0f, 0.0f, width, float(kHeaderHeight));
    nvgFillColor(vg, nvgRGBA(80, 80, 80, 255));
    nvgFill(vg);

    const WinSplineKnots& first = *editor_views.front();
    const std::vector<WinSplineKnots::frameCell> cells = first.getCells();
    const float scroll = first.getScrollOffset();
    const float label = first.getLabelWidth();
    const float c = first.getCellWidth();
    const float z = getRealZoomValue();
    // The font follows the zoom in three steps: 12 below a cell width of 15, 15 below 50, and 25
    // from there on.
    const float size = z < 15.0f ? 12.0f : z < 50.0f ? 15.0f : 25.0f;
    nvgFontFace(vg, "bold");
    nvgFontSize(vg, size);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    // The frame was already begun, so it has to be ended on this path as well for the ruler's
    // background to appear.
    if (cells.empty()) {
        nvgEndFrame(vg);
        return;
    }
    float widest = 0.0f;
    // The first and last frame stand for the widest number. Both are measured because a range from
    // -100 to 5 has its longest number at the start.
    for (const WinSplineKnots::frameCell& cell : {cells.front(), cells.back()})
        widest = std::max(
            widest, nvgTextBounds(vg, 0.0f, 0.0f, std::to_string(cell.frame).c_str(), nullptr, nullptr));
    const int step = frameRulerStep(c, widest);
    for (size_t i = 0; i < cells.size(); ++i) {
        // Tests the frame number and not the cell index, so the labels stay on multiples of the
        // step. With a step of 5 and a range starting at 3, the first candidates are 5 and 10.
        if (cells[i].frame % step != 0) continue;
        const float x = cells[i].x + scroll + 0.5f * c;
        // Cells run from left to right, so once a number would not fit at the right edge, the
        // later ones will not either. Numbers over the label column are skipped one by one
        // instead, as later ones may be clear of it.
        if (x + 2.0f * size > width) break;
        if (x < label) continue;
        nvgText(vg, x, 10.0f, std::to_string(cells[i].frame).c_str(), nullptr);
    }
    nvgEndFrame(vg);
}

void KnotEditorHolderView::drawFrameLineView(float width, float height)
{
    if (editor_views.empty()) return;
    const WinSplineKnots& first = *editor_views.front();
    const std::vector<WinSplineKnots::frameCell> cells = first.getCells();
    // The cell index is the distance from the start of the range: time 25 in a range from 10 is
    // cell 15. The 64-bit subtraction cannot overflow, and a time outside the cells draws no line.
    const int64_t index = int64_t(engine_state::getCurrentTime()) - int64_t(engine_state::getGlobalTimeRange().first);
    if (index < 0 || index >= int64_t(cells.size())) return;
    const float x = cells[size_t(index)].x + first.getScrollOffset() + 0.5f * first.getCellWidth();
    if (x < 210.0f) return;
    NVGcontext* vg = gl_view->nanoCtx();
    nvgBeginFrame(vg, width, height, 1.0f);
    nvgBeginPath(vg);
    nvgRect(vg, x - 2.5f, 0.0f, 5.0f, height);
    nvgFillColor(vg, nvgRGBA(175, 175, 0, 105));
    nvgFill(vg);
    nvgBeginPath(vg);
    // The round knob has its centre at y 10 with radius 10, so it just fills the 20 pixel ruler.
    // The colour is translucent and leaves the frame number below readable.
    nvgCircle(vg, x, 10.0f, 10.0f);
    nvgFillColor(vg, nvgRGBA(175, 175, 0, 105));
    nvgFill(vg);
    nvgEndFrame(vg);
}

void KnotEditorHolderView::showValueControls(bool flag)
{
    valueLabel->setVisible(flag);
    valueTextField->setVisible(flag);
    for (QToolButton* valueButton : {keyBtn, calcBtn, valueTipsBtn}) valueButton->setVisible(flag);
}

// Receives the events of the value field and of the surface. Returning true ends the handling of
// an event; the rest goes to the base class.
bool KnotEditorHolderView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == valueTextField) {
        // A single click on the value acts as the key button; other clicks do nothing.
        if (event->type() == QEvent::MouseButtonPress) {
            keyClick();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) return true;
        return QWidget::eventFilter(watched, event);
    }
    if (watched != gl_view) return QWidget::eventFilter(watched, event);
    // Qt's y runs down and the row origins run up, so y is flipped: on a surface 242 high, a press
    // at y 10 becomes 232. The mouse handlers can then compare points with the rows directly.
    auto surfacePoint = [this](const QMouseEvent* e) {
        return glm::vec2(float(e->position().x()), surfaceHeight() - float(e->position().y()));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) mouseDown(surfacePoint(e), e->modifiers() & Qt::ControlModifier);
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton) mouseMoveTo(surfacePoint(e));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) mouseUp();
        return true;
    case QEvent::Wheel: {
        // A notch of the wheel scrolls the rows by one.
        auto* e = static_cast<QWheelEvent*>(event);
        // Qt reports 120 units for one notch. With 45 pixel rows a full notch up lowers the
        // scroller by 45, towards the top of the stack, and finer wheels scroll by a matching
        // part.
        const float notches = float(e->angleDelta().y()) / 120.0f;
        vertical_scroller->setValue(vertical_scroller->value() -
                                    int(std::lround(notches * float(vertical_scroller->singleStep()))));
        return true;
    }
    case QEvent::KeyPress: {
        // A plain key runs the hot key bound to it; the key goes on to the surface either way.
        auto* e = static_cast<QKeyEvent*>(event);
        const QString text = e->text();
        // Shortcuts with a modifier are left alone, and keys that give no single character, such
        // as arrows, are skipped. The lower case form makes a letter work with Caps Lock on.
        if (!(e->modifiers() &
              (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            text.size() == 1)
            AppSideUtil::runHotKeyAction(int32_t(text.toLower().at(0).unicode()));
        return QWidget::eventFilter(watched, event);
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void KnotEditorHolderView::processValueDisplay()
{
    showSingleValue();
    buildSelectedKnotsData();
}

// Shows the value controls when exactly one frame is selected over all rows together. It then
// remembers the row, the frame and, for a Bezier curve with a key there, the index of its point;
// keyClick and the other value actions start from these.
void KnotEditorHolderView::showSingleValue()
{
    single_val_index = single_editor_index = single_knot_index = -1;
    if (editor_views.empty()) {
        showValueControls(false);
        return;
    }
    // Comes before the loop, because a resync replaces the rows and clears the indices that the
    // loop is about to fill.
    ensureLiveRows();
    size_t chosen = 0;
    for (size_t i = 0; i < editor_views.size(); ++i) {
        const std::vector<int32_t> frames = editor_views[i]->getSelectedFrames();
        chosen += frames.size();
        if (frames.size() == 1) {
            single_val_index = frames.front();
            single_editor_index = int32_t(i);
        }
    }
    if (chosen != 1) {
        showValueControls(false);
        return;
    }
    showValueControls(true);
    basicInterpolator* curve = editor_views[size_t(single_editor_index)]->getInterpolator();
    if (auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
        const std::vector<glm::vec2>& points = bezier->getPoints();
        valueTextField->setText("No Key");
        for (size_t j = 0; j < points.size(); ++j) {
            // The point list also holds points that are not keys, so the index is tested as well
            // as the frame. The frame is compared with a small tolerance because x is a float.
            if (std::abs(points[j].x - float(single_val_index)) > 0.0001f ||
                !bezierPathSplineInterpolator::isKeyPointIndex(int(j)))
                continue;
            single_knot_index = int32_t(j);
            valueTextField->setText(QString::asprintf("%.2f", points[j].y));
            break;
        }
    } else if (auto* fixed = dynamic_cast<fixedValueInterpolator*>(curve)) {
        // The test for a value comes first, as steppedKeyName needs one at this frame.
        valueTextField->setText(fixed->hasValue(single_val_index) ? steppedKeyName(*fixed, single_val_index)
                                                                   : "No Key");
    }
}

// Returns the row the value controls act on, or null when the page is disabled or no row is
// chosen. The pointer lasts only until the next rebuild, so code that ran a dialog has to ask
// again.
const WinSplineKnots* KnotEditorHolderView::singleChosenRow()
{
    if (disable_view || single_editor_index < 0) return nullptr;
    ensureLiveRows();
    // A resync inside ensureLiveRows leaves the index at -1, which turns into a huge size_t and is
    // caught by this same comparison.
    if (size_t(single_editor_index) >= editor_views.size()) return nullptr;
    return editor_views[size_t(single_editor_index)].get();
}

std::string KnotEditorHolderView::propertyHelp(const WinSplineKnots& row)
{
    interpolatorManager* motor = row.getInterpolateManager();
    // For these kinds the help is looked up by motor type and property; the others pass an empty
    // type and are looked up by property name alone.
    const bool typed = dynamic_cast<meshBonesMotor*>(motor) || dynamic_cast<meshDeformMotor*>(motor) ||
                       dynamic_cast<forceFieldMotor*>(motor) || dynamic_cast<meshControllerMotor*>(motor);
    return getMotorPropertyHelpHtml(typed ? row.getMotorTypeName() : std::string(), row.getPropertyName());
}

// Edits the value of the chosen key, or sets one on a frame without a key. Stepped curves open a
// picker. Bezier curves ask for a number, in the dialog with help text if the property has one,
// else in a plain alert.
void KnotEditorHolderView::keyClick()
{
    const WinSplineKnots* chosen = singleChosenRow();
    if (!chosen) return;
    const WinSplineKnots& row = *chosen;
    if (auto* fixed = dynamic_cast<fixedValueInterpolator*>(row.getInterpolator())) {
        // Stepped values are picked, never typed: a sound for a sound curve, a sprite for an image curve.
        if (fixed->tag == soundMotor::soundCurveTag) showSoundAssetWindow();
        if (fixed->tag == meshUVSwapMotor::imageCurveTag) showSpriteSwapWindow();
        return;
    }
    auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(row.getInterpolator());
    if (!bezier) return;
    const std::vector<glm::vec2>& points = bezier->getPoints();
    // A frame without a key starts from the curve's first point, and a curve without points from
    // 0.
    const size_t index = single_knot_index < 0 ? 0 : size_t(single_knot_index);
    const float value = index < points.size() ? points[index].y : 0.0f;
    const std::string help = propertyHelp(row);
    if (!help.empty()) {
        auto* input = host.dialogOf<DataInputWindowController>("DataInputWindowController");
        if (!input) return;
        input->initStartWithValue(QString::fromStdString(help), value);
        input->exec();
        // The row and the points are not used after the dialog closes. The setter looks the row up
        // again, because the rows may have changed while the dialog was open.
        if (input->valueWasEntered()) setKeyValueKnotFromInput(input->getValue());
        return;
    }
    tvk::ui_bridge::alertRequest request;
    request.message = "Enter Key Value:";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = QString::asprintf("%.2f", value).toStdString();
    // The result is the index of the button, so 0 is OK and anything else leaves the curve alone.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    bool ok = false;
    // The finite test below is needed besides ok, because QString::toFloat also accepts texts such
    // as "inf" and "nan".
    const float entered = QString::fromStdString(request.fieldText).toFloat(&ok);
    // Text that is no number keys nothing.
    if (ok && std::isfinite(entered)) setKeyValueKnotFromInput(entered);
}

void KnotEditorHolderView::showSoundAssetWindow()
{
    auto* window = host.dialogOf<SoundAssetWindowController>("SoundAssetWindowController");
    if (!window) return;
    window->setHost(&host);
    window->reloadData();
    window->exec();
    if (window->getPickVal() != 1 || window->getPickSoundToken() < 0) return;
    setFixedValueFromPicker(soundMotor::soundCurveTag, window->getPickSoundToken());
}

void KnotEditorHolderView::setFixedValueFromPicker(int32_t curveTag, int value)
{
    // The sheet ran its own event loop: the rows may have been rebuilt meanwhile.
    const WinSplineKnots* row = singleChosenRow();
    // The selection may have moved to another curve while the picker was open. The tag test keeps
    // a value picked for one kind of curve from being written to a curve of another kind.
    auto* fixed = row ? dynamic_cast<fixedValueInterpolator*>(row->getInterpolator()) : nullptr;
    if (!fixed || fixed->tag != curveTag) return;
    editCurves([&] {
        // The undo state is pushed before the value changes, so that undo leads back to the curve
        // as it was.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        fixed->setValue(single_val_index, value);
    });
    processValueDisplay();
}

void KnotEditorHolderView::showSpriteSwapWindow()
{
    const WinSplineKnots* row = singleChosenRow();
    auto* motor = row ? dynamic_cast<meshUVSwapMotor*>(row->getInterpolateManager()) : nullptr;
    auto* sheet = host.dialogOf<SpriteSwapWindowController>("SpriteSwapWindowController");
    if (!motor || !sheet) return;
    // Connected before the sheet opens, since the answer arrives by signal. The single shot keeps
    // handlers from piling up if the same sheet is used again, which would run this code several
    // times for one answer.
    connect(
        sheet, &QDialog::finished, this,
        [this, sheet] {
            if (sheet->getResponse() != SpriteSwapWindowController::kSetResponse) return;
            if (RigRenderView* canvas = host.canvas()) canvas->setRecomputeCache(true);
            refreshEditorViews();
            processValueDisplay();
        },
        Qt::SingleShotConnection);
    sheet->openForFrame(single_val_index, motor);
}

void KnotEditorHolderView::calcClick()
{
    const WinSplineKnots* row = singleChosenRow();
    auto* expression = host.dialogOf<ExpressionWindowController>("ExpressionWindowController");
    if (!row || !expression) return;
    // The expression window is given the curve itself, and the text motor/property as its label.
    expression->setInterp(row->getInterpolator(), row->getMotorName() + "/" + row->getPropertyName());
    expression->updateUI();
    expression->open();
}

void KnotEditorHolderView::valueTipsClick()
{
    const WinSplineKnots* row = singleChosenRow();
    if (!row) return;
    const std::string help = propertyHelp(*row);
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::informational;
    request.message = row->getMotorName() + "/" + row->getPropertyName();
    request.informativeText = help.empty() ? "There is no description of this value." : help;
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
}

// Writes a Bezier key at the remembered frame, replacing or adding as setKey decides. If the rows
// had to be rebuilt, the index is -1 by now and nothing is written.
void KnotEditorHolderView::setKeyValueKnotFromInput(float value)
{
    ensureLiveRows();
    if (single_editor_index < 0 || size_t(single_editor_index) >= editor_views.size()) return;
    auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(
        editor_views[size_t(single_editor_index)]->getInterpolator());
    if (!bezier) return;
    const int32_t frame = single_val_index;
    // The undo state and the change form one step, so that both run under the same lock below.
    auto key = [&] {
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        bezier->setKey(float(frame), value);
    };
    RigRenderView* canvas = host.canvas();
    // With a canvas, the change is made under its draw lock, so that no frame is drawn from a
    // curve that is half changed.
    if (canvas)
        canvas->runUnderDrawLock(key);
    else
        key();
    valueTextField->setText(QString::asprintf("%.2f", value));
    // The canvas is told to recompute, since its picture depends on the curve that was just
    // edited.
    if (canvas) canvas->setRecomputeCache(true);
    refreshEditorViews();
    // Runs last, so that the field and the remembered point index are taken from the curve as it
    // is now; a new key has no index until then.
    processValueDisplay();
}
