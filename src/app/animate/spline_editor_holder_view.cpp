/*
 * Builds the curve editor's widgets, keeps its rows of curves in step with the scrollers, sliders
 * and motor changes, and turns mouse input on the drawing surface into curve edits. The rows live
 * in controls_module; after a change refreshEditorViews() queues one repaint, which comes back
 * through renderSource to redraw(). draw_lock keeps drawing apart from changes to the rows. A
 * press takes an undo snapshot, drags work under it, and finishCurveEdit() either asks for a bake
 * or drops the snapshot. When motor values change, resyncEditorViews() finds the motors again by
 * name and rebuilds the rows.
 */
#include "app/animate/spline_editor_holder_view.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/toolbar_images.h"
#include "app/motors/motor_panel_images.h"
#include "document/undo_snapshots.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/gl_host.h"
#include "render/vg/nanovg.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine_state = tvk::engine_state;

namespace {

// Scroll bars hold 0..1 in these steps.
constexpr int kSplineScrollSteps = 10000;
// A press this close below the surface's top edge is in the frame ruler.
constexpr float kRulerDepth = 15.0f;
// How long a hint over the rows stays, long enough to read it.
constexpr int kHintShownMs = 3000;

// Turns the bar's whole steps into a fraction: 2500 of 10000 gives 0.25.
float splineScrollValue(const QScrollBar* bar)
{
    return float(bar->value()) / float(kSplineScrollSteps);
}

// The curve editor's own button pictures; the others come from the shared sets.
QIcon curveEditorImage(const QString& name)
{
    // Runs the shape, then strokes the path it filled. A shape may also draw straight on the
    // painter, as the end circles do. It is captured by value, so the picture's function keeps its
    // own copy.
    auto curve = [](std::function<void(QPainter&, QPainterPath&)> shape) {
        return drawnImage([shape](QPainter& p) {
            QPainterPath path;
            shape(p, path);
            p.drawPath(path);
        });
    };
    if (name == "ui-toolbar-linear.png")
        return curve([](QPainter& p, QPainterPath& path) {
            // The painter's y runs down, so going from 52 to 12 makes the line rise to the right.
            path.moveTo(10, 52);
            path.lineTo(54, 12);
            p.drawEllipse(QPointF(10, 52), 4, 4);
            p.drawEllipse(QPointF(54, 12), 4, 4);
        });
    if (name == "ui-toolbar-scurve.png")
        return curve([](QPainter& p, QPainterPath& path) {
            path.moveTo(10, 52);
            path.cubicTo(36, 52, 28, 12, 54, 12);
            p.drawEllipse(QPointF(10, 52), 4, 4);
            p.drawEllipse(QPointF(54, 12), 4, 4);
        });
    if (name == "graph.png")
        return curve([](QPainter& p, QPainterPath& path) {
            p.drawLine(QPointF(8, 8), QPointF(8, 56));
            p.drawLine(QPointF(8, 56), QPointF(56, 56));
            path.moveTo(8, 56);
            path.cubicTo(40, 56, 44, 14, 56, 12);
        });
    if (name == "ui-toolbar-size-up.png" || name == "ui-toolbar-size-down.png") {
        // Both squares are centred on (32, 32): side 40 spans 12 to 52, side 22 spans 21 to 43.
        const double side = name == "ui-toolbar-size-up.png" ? 40 : 22;
        return drawnImage([side](QPainter& p) { p.drawRect(QRectF(32 - side / 2, 32 - side / 2, side, side)); });
    }
    // Every other name is looked up in the motor panel's set, which is why one function serves all
    // the buttons here.
    return motorPanelImage(name);
}

} // namespace

// Hands the surface's drawing to the page while the page lives.
class SplineEditorHolderView::renderSource : public NanoVGProtocol {
public:
    explicit renderSource(SplineEditorHolderView* view) : owner(view) {}
    void setupData() override
    {
        // The surface holds the source through a shared pointer, so a call can come when the page
        // is already gone; the test on owner covers that.
        if (owner) owner->controls_module->loadFonts(owner->gl_view->swapfontNormal, owner->gl_view->swapfontBold);
    }
    void redraw() override
    {
        if (owner) owner->redraw();
    }
    // Not owned. The page's destructor sets it to null.
    SplineEditorHolderView* owner;
};

// The order matters: the surface and controls must exist before notifications are observed, and
// before removeEditorViews() and refreshUI() hide and place them. The page starts with no rows, so
// the toolbar, scrollers and value controls begin hidden.
SplineEditorHolderView::SplineEditorHolderView(animatePageHost& host, QWidget* parent)
    : QWidget(parent), controls_module(std::make_unique<WinSplineControlsModule>()), host(host)
{
    setObjectName("SplineEditorHolderView");
    gl_view = new NanoVGView(this);
    gl_view->setObjectName("splineEditorSurface");
    source = std::make_shared<renderSource>(this);
    gl_view->setRenderSource(source);
    gl_view->setup();
    // Mouse, wheel and key input on the surface is handled in eventFilter(), not in the surface's
    // own class.
    gl_view->installEventFilter(this);
    // Without tracking, move events come only while a button is held, which is all that dragging
    // needs.
    gl_view->setMouseTracking(false);
    // The surface has to take focus on a click for its key presses, and with them the hot keys, to
    // arrive.
    gl_view->setFocusPolicy(Qt::ClickFocus);
    // The right press itself opens the curve menu, so no separate context menu event is wanted.
    gl_view->setContextMenuPolicy(Qt::PreventContextMenu);
    createControls();
    hint_timer = new QTimer(this);
    // Runs once per start; easeClick() starts it after setting its hint.
    hint_timer->setSingleShot(true);
    hint_timer->setInterval(kHintShownMs);
    connect(hint_timer, &QTimer::timeout, this, [this] {
        controls_module->clearHintText();
        refreshEditorViews();
    });
    frame_line_view = new FrameLineView(this);
    frame_line_view->setGeometry(0, 0, 20, height());
    observeNotifications();
    removeEditorViews();
    refreshUI();
}

// Observers go first, so that no new notification is directed here. Calls already queued with this
// object as their context are dropped by Qt when it is destroyed. The source may live on, so its
// pointer back is cut.
SplineEditorHolderView::~SplineEditorHolderView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    source->owner = nullptr;
}

void SplineEditorHolderView::createControls()
{
    horizontal_scroller = new QScrollBar(Qt::Horizontal, this);
    horizontal_scroller->setObjectName("horizontal_scroller");
    horizontal_scroller->setRange(0, kSplineScrollSteps);
    connect(horizontal_scroller, &QScrollBar::valueChanged, this, [this] { trackKnob(); });
    // Up is 1 (rows unshifted), as the vertical value reads.
    vertical_scroller = new QScrollBar(Qt::Vertical, this);
    vertical_scroller->setObjectName("vertical_scroller");
    vertical_scroller->setRange(0, kSplineScrollSteps);
    // A vertical bar normally has its largest value at the bottom; inverting it puts the full
    // value at the top.
    vertical_scroller->setInvertedAppearance(true);
    vertical_scroller->setValue(kSplineScrollSteps);
    connect(vertical_scroller, &QScrollBar::valueChanged, this, [this] { updateVertScroll(); });

    // Makes a slider that runs a method of the page. The value is set before the signal is
    // connected: the actions read zoom_slider or size_slider, which are not assigned until this
    // helper returns.
    auto slider = [this](const char* name, const char* tip, int max, int value, void (SplineEditorHolderView::*action)()) {
        auto* made = new QSlider(Qt::Horizontal, this);
        made->setObjectName(name);
        made->setToolTip(tip);
        made->setRange(0, max);
        made->setValue(value);
        connect(made, &QSlider::valueChanged, this, [this, action] { (this->*action)(); });
        return made;
    };
    // Starts at full zoom, a cell width of 90 by getRealZoomValue().
    zoom_slider = slider("zoom_slider", "Zoom in/Zoom Out", 100, 100, &SplineEditorHolderView::zoomChange);
    // Holds hundredths: 0 to 300 stands for 0 to 3.
    size_slider = slider("size_slider", "Size in/Size Out", 300, 0, &SplineEditorHolderView::updateScaleHeight);
    auto icon = [this](const char* image) {
        auto* made = new QLabel(this);
        made->setPixmap(curveEditorImage(image).pixmap(16, 16));
        return made;
    };
    zoom_up_icon = icon("ui-toolbar-magnify-up.png");
    zoom_down_icon = icon("ui-toolbar-magnify-down.png");
    size_up_icon = icon("ui-toolbar-size-up.png");
    size_down_icon = icon("ui-toolbar-size-down.png");

    // Makes a toolbar button that runs a method of the page. The value buttons made with it get a
    // smaller icon and a raised frame further down.
    auto button = [this](const char* name, const char* image, const char* tip, void (SplineEditorHolderView::*action)()) {
        auto* made = new QToolButton(this);
        made->setObjectName(name);
        made->setIcon(curveEditorImage(image));
        made->setIconSize(QSize(24, 24));
        made->setAutoRaise(true);
        made->setToolTip(tip);
        connect(made, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
        return made;
    };
    clear_btn = button("clear_btn", "ui-toolbar-remove.png", "Hide Motors in editing sheet.",
                       &SplineEditorHolderView::clearClick);
    remove_btn = button("remove_btn", "ui-toolbar-delete-button.png", "Delete Key Knot.",
                        &SplineEditorHolderView::removeClick);
    linearBtn = button("linearBtn", "ui-toolbar-linear.png",
                       "Sets the curve either on the left or right of the knot to Linear",
                       &SplineEditorHolderView::linearClick);
    scurveBtn = button("scurveBtn", "ui-toolbar-scurve.png",
                       "Sets the curve either on the left or right of the knot to a S-Curve",
                       &SplineEditorHolderView::scurveClick);
    easeBtn = button("easeBtn", "graph.png", "Applies an Easing Function to the selected knots",
                     &SplineEditorHolderView::easeClick);

    valueLabel = new QLabel("Value: ", this);
    valueTextField = new QLineEdit(this);
    valueTextField->setObjectName("valueTextField");
    // Values are typed in keyClick()'s prompt. The field only shows the number, and the event
    // filter turns a click on it into that prompt.
    valueTextField->setReadOnly(true);
    valueTextField->installEventFilter(this);
    keyBtn = button("keyBtn", "ui-toolbar-key-button.png", "Set a Key Knot/Value for this motor.",
                    &SplineEditorHolderView::keyClick);
    calcBtn = button("calcBtn", "ui-toolbar-calculator.png", "Run a mathematical expression on this property",
                     &SplineEditorHolderView::calcClick);
    valueTipsBtn = new QToolButton(this);
    valueTipsBtn->setObjectName("valueTipsBtn");
    valueTipsBtn->setIcon(curveEditorImage("ui-toolbar-question-button.png"));
    valueTipsBtn->setToolTip("Information on what this value does for the motor.");
    for (QToolButton* small : {keyBtn, calcBtn, valueTipsBtn}) {
        small->setIconSize(QSize(16, 16));
        small->setAutoRaise(false);
    }

    viewModeLabel = new QLabel("Mode:", this);
    viewModeCombo = new QComboBox(this);
    viewModeCombo->setObjectName("viewModeCombo");
    viewModeCombo->addItems({"Focus", "All"});
    // Set before the signal is connected, because onViewComboClick() refills focusPropertyCombo,
    // which is made only after this.
    viewModeCombo->setCurrentIndex(0);
    connect(viewModeCombo, &QComboBox::currentIndexChanged, this, [this] { onViewComboClick(); });
    focusPropLabel = new QLabel("Filter:", this);
    focusPropertyCombo = new QComboBox(this);
    focusPropertyCombo->setObjectName("focusPropertyCombo");
    // activated comes from the user's choice and not from setCurrentIndex(), so code that changes
    // the index has to call the handler itself, as highlightSelectedMotor() does.
    connect(focusPropertyCombo, &QComboBox::activated, this, [this] { onFocusPropertyComboClick(); });

    // Kept for the life of the page, as showCurveMenu() opens it with popup() and returns while it
    // is still on screen. It offers both families of handle commands in one list.
    curve_menu = new QMenu("S-Curve", this);
    curve_menu->setObjectName("curveMenu");
    curve_menu->addAction("Set Left of Knot to Linear", this, [this] { linearLeftClick(); });
    curve_menu->addAction("Set Right of Knot to Linear", this, [this] { linearRightClick(); });
    curve_menu->addAction("Set All Knots to Linear", this, [this] { linearAllClick(); });
    curve_menu->addAction("Set Left of Knot to S-Curve", this, [this] { scurveLeftClick(); });
    curve_menu->addAction("Set Right of Knot to S-Curve", this, [this] { scurveRightClick(); });
    curve_menu->addAction("Set All Knots to S-Curve", this, [this] { scurveAllClick(); });
}

// The order is the order on screen: refreshUI() pairs these with its offsets by index.
std::vector<QToolButton*> SplineEditorHolderView::toolButtons() const
{
    return {clear_btn, remove_btn, linearBtn, scurveBtn, easeBtn};
}

// The buttons that disableView() turns off. A new button that edits curves belongs here too.
std::vector<QToolButton*> SplineEditorHolderView::lockedButtons() const
{
    return {remove_btn, clear_btn, valueTipsBtn, keyBtn, calcBtn, linearBtn, scurveBtn, easeBtn};
}

void SplineEditorHolderView::observeNotifications()
{
    auto& centre = tvk::NotificationCenter::defaultCenter();
    // Handlers may be called on any thread: each hops to the main thread without waiting.
    auto onMain = [this](std::function<void()> work) {
        // This object is the call's context, so the work runs on its thread and is discarded if
        // the page is destroyed first.
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    };
    auto frameChange = [this, onMain](const tvk::Notification&) {
        onMain([this] {
            // An empty page has no marker worth moving, so a frame change asks for no repaint.
            if (!controls_module->getPanels().empty()) refreshEditorViews();
        });
    };
    centre.addObserver(this, frameChange, MAIN_NOTIFY_FRAME_CHANGE);
    centre.addObserver(this, frameChange, MAIN_NOTIFY_USER_FRAME_CHANGE);
    centre.addObserver(
        this, [onMain, this](const tvk::Notification&) { onMain([this] { didUpdateValues(); }); },
        MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE);
    centre.addObserver(
        this, [onMain, this](const tvk::Notification&) { onMain([this] { clearClick(); }); },
        MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
    centre.addObserver(
        this, [onMain, this](const tvk::Notification&) { onMain([this] { resyncEditorViews(); }); },
        MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    centre.addObserver(
        this,
        [onMain, this](const tvk::Notification&) {
            onMain([this] {
                // The focus is restored before the box is filled, because the box selects the
                // module's current property.
                controls_module->restoreFocus();
                reloadFocusCombo();
            });
        },
        MAIN_NOTIFY_ANIM_RESTORE_FOCUS_HOLDER);
    // Bakes and playback lock the page as they lock the key page.
    centre.addObserver(
        this, [onMain, this](const tvk::Notification&) { onMain([this] { disableView(true); }); },
        MAIN_NOTIFY_ANIM_START_PLAYING);
    centre.addObserver(
        this, [onMain, this](const tvk::Notification&) { onMain([this] { disableView(false); }); },
        MAIN_NOTIFY_ANIM_END_PLAYING);
}

// Maps the slider's 0 to 100 onto cell widths of 15 to 90: 0 gives 15, 50 gives 52.5 and 100 gives
// 90.
float SplineEditorHolderView::getRealZoomValue() const
{
    return float(zoom_slider->value()) / 100.0f * 75.0f + 15.0f;
}

// Only hands the motor to the module. Callers go on to createEditorViews(), which makes the rows
// and shows the controls, as resyncEditorViews() does after adding its motors.
bool SplineEditorHolderView::addInterpolateManager(interpolatorManager* motor)
{
    return controls_module->addInterpolateManager(motor);
}

// Makes the rows for the managers added so far, then lays them out. The lock covers only the
// making, because refreshUI() and the two calls after it take draw_lock themselves and a
// std::mutex cannot be locked twice by one thread.
void SplineEditorHolderView::createEditorViews()
{
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        controls_module->createEditorViews();
    }
    reloadFocusCombo();
    if (controls_module->getManagers().empty()) return;
    if (!controls_module->getPanels().empty()) {
        for (QWidget* shown : std::initializer_list<QWidget*>{horizontal_scroller, vertical_scroller, zoom_slider,
                                                             size_slider, zoom_up_icon, zoom_down_icon, size_up_icon,
                                                             size_down_icon})
            shown->show();
        for (QToolButton* shown : toolButtons())
            shown->show();
    }
    // The layout fits the rows to the surface first, then they receive zoom, scroll position and
    // height scale from the controls. updateScaleHeight() also queues the repaint.
    refreshUI();
    setEditorsWithZoomAndScroll();
    updateScaleHeight();
}

// Hides the widgets only. The rows and managers stay as they are; clearInterpolateManagers()
// empties them before it calls this.
void SplineEditorHolderView::removeEditorViews()
{
    for (QWidget* hidden : std::initializer_list<QWidget*>{horizontal_scroller, vertical_scroller, zoom_slider,
                                                          size_slider, zoom_up_icon, zoom_down_icon, size_up_icon,
                                                          size_down_icon})
        hidden->hide();
    for (QToolButton* hidden : toolButtons())
        hidden->hide();
    showValueControls(false);
}

// Empties the page and hides its controls. clearClick() empties it too but leaves the toolbar and
// scrollers in place and repaints.
void SplineEditorHolderView::clearInterpolateManagers()
{
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        controls_module->clearInterpolateManagers();
    }
    // The row index would otherwise refer to a row that is gone.
    single_val_index = single_editor_index = single_knot_index = -1;
    reloadFocusCombo();
    removeEditorViews();
}

void SplineEditorHolderView::clearClick()
{
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        controls_module->clearInterpolateManagers();
    }
    // Cleared along with the rows, so that a key or handle command that follows finds nothing
    // picked and leaves.
    single_val_index = single_editor_index = single_knot_index = -1;
    showValueControls(false);
    reloadFocusCombo();
    refreshEditorViews();
}

void SplineEditorHolderView::highlightSelectedMotor(const std::string& name)
{
    controls_module->highlightMotor(name);
    reloadFocusCombo();
    // The picked motor starts on its first property. With no entries in the box, as in the All
    // view, there is nothing to choose.
    if (focusPropertyCombo->count() > 0) {
        focusPropertyCombo->setCurrentIndex(0);
        onFocusPropertyComboClick();
    }
}

// May be called from any thread: off the main thread it queues itself there. redraw_queued is
// therefore touched on the main thread only and needs no lock.
void SplineEditorHolderView::refreshEditorViews()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QMetaObject::invokeMethod(this, [this] { refreshEditorViews(); }, Qt::QueuedConnection);
        return;
    }
    // Several requests within one event end in a single repaint, since the zero timer fires only
    // after control is back in the event loop.
    if (redraw_queued) return;
    redraw_queued = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the updates, so a request made from then on queues a new repaint.
        redraw_queued = false;
        gl_view->update();
        update();
    });
}

// The buttons are greyed out, but mouse edits and menu choices do not pass through them, so their
// handlers test disable_view as well. A press that is open when the lock comes stays open, because
// mouseUp() then returns early; the next accepted press finishes it.
void SplineEditorHolderView::disableView(bool flag)
{
    disable_view = flag;
    for (QToolButton* locked : lockedButtons())
        locked->setEnabled(!flag);
}

void SplineEditorHolderView::saveFocusData()
{
    controls_module->saveFocus();
}

void SplineEditorHolderView::refreshUI()
{
    // Qt's y runs down. The rows get every pixel the toolbar above and the value controls with
    // the time scroller below leave: the tool buttons, the Mode and Filter boxes and the zoom
    // and size sliders share one row when the page is wide enough, else the sliders sit above
    // the rest.
    const int w = width(), h = height();
    // The horizontal bar's height is its thickness, and the vertical bar is given the same.
    const int sw = horizontal_scroller->sizeHint().height();
    constexpr int base = 15, boxesEnd = base + 470, slidersWidth = 246;
    // With these numbers the tools end at 485 and one row needs a width of 776. At 775 the sliders
    // move to the top and the tools start at y 22.
    const bool oneRow = w >= boxesEnd + 15 + slidersWidth + 30;
    const int slidersX = oneRow ? boxesEnd + 15 : base, slidersY = oneRow ? 7 : 0;
    zoom_up_icon->setGeometry(slidersX, slidersY + 2, 16, 16);
    zoom_slider->setGeometry(slidersX + 20, slidersY, 80, 20);
    zoom_down_icon->setGeometry(slidersX + 102, slidersY + 2, 16, 16);
    size_down_icon->setGeometry(slidersX + 128, slidersY + 2, 16, 16);
    size_slider->setGeometry(slidersX + 148, slidersY, 80, 20);
    size_up_icon->setGeometry(slidersX + 230, slidersY + 2, 16, 16);
    const int toolsY = oneRow ? 1 : 22;
    const std::vector<QToolButton*> buttons = toolButtons();
    // One offset for each of toolButtons(). A button added there needs an offset here, or the loop
    // reads past the array.
    const int offsets[] = {0, 35, 75, 115, 155};
    for (size_t k = 0; k < buttons.size(); ++k)
        buttons[k]->setGeometry(base + offsets[k], toolsY, 32, 32);
    viewModeLabel->setGeometry(base + 195, toolsY + 4, 45, 25);
    viewModeCombo->setGeometry(base + 240, toolsY + 4, 80, 25);
    focusPropLabel->setGeometry(base + 325, toolsY + 4, 45, 25);
    focusPropertyCombo->setGeometry(base + 370, toolsY + 4, 100, 25);
    // The rows start at y 35 with one toolbar row and at 56 with two. A one-row page 300 high
    // leaves them 300 - 35 - 24 = 241.
    const int top = toolsY + 34, bottom = 24;
    // A page shorter than its toolbars would give a negative height, so it stops at zero.
    const int rowsHeight = std::max(0, h - top - bottom);
    gl_view->setGeometry(0, top, std::max(0, w - 30), rowsHeight);
    vertical_scroller->setGeometry(w - 15, top, sw, rowsHeight);
    // Starts at 210 to leave room for the value controls, the last of which ends at 195.
    horizontal_scroller->setGeometry(210, h - bottom + (bottom - sw) / 2, std::max(0, w - 210), sw);
    valueLabel->setGeometry(10, h - 22, 60, 20);
    valueTextField->setGeometry(55, h - 22, 60, 20);
    keyBtn->setGeometry(120, h - 22, 20, 20);
    calcBtn->setGeometry(145, h - 22, 20, 20);
    valueTipsBtn->setGeometry(175, h - 22, 20, 20);
    frame_line_view->setGeometry(0, 0, 20, h);
    // The line's strip overlaps the toolbar and the surface, so it has to be on top of them.
    frame_line_view->raise();
    {
        // Drawing reads the row heights, so they change only under the lock.
        std::lock_guard<std::mutex> lock(draw_lock);
        controls_module->fitRowsTo(float(rowsHeight));
    }
}

void SplineEditorHolderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshUI();
    refreshEditorViews();
}

void SplineEditorHolderView::showValueControls(bool flag)
{
    for (QWidget* control : std::initializer_list<QWidget*>{valueLabel, valueTextField, valueTipsBtn, keyBtn, calcBtn})
        control->setVisible(flag);
}

// Gives the rows the present scroller position and cell width, which newly made rows do not have
// yet.
void SplineEditorHolderView::setEditorsWithZoomAndScroll()
{
    std::lock_guard<std::mutex> lock(draw_lock);
    controls_module->setZoomAndScroll(splineScrollValue(horizontal_scroller), getRealZoomValue());
}

void SplineEditorHolderView::zoomChange()
{
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        for (const auto& row : controls_module->getPanels()) {
            row->setCellWidth(getRealZoomValue());
            // The cells are laid out again after the new width is set, because their positions
            // depend on it.
            row->rebuildCells();
        }
    }
    refreshEditorViews();
}

// Scrolling moves the rows by an offset and leaves their cells as built, so nothing is rebuilt
// here.
void SplineEditorHolderView::trackKnob()
{
    for (const auto& row : controls_module->getPanels())
        row->setHorizontalScroll(splineScrollValue(horizontal_scroller));
    refreshEditorViews();
}

void SplineEditorHolderView::updateScaleHeight()
{
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        // The slider's hundredths become a factor: 150 gives 1.5.
        controls_module->updateScaleHeight(float(size_slider->value()) / 100.0f);
    }
    refreshEditorViews();
}

void SplineEditorHolderView::updateVertScroll()
{
    // The module takes the vertical position on a scale of 0 to 1000, with 1000 at the top: a bar
    // value of 9900 gives 990.
    controls_module->updateVertScroll(splineScrollValue(vertical_scroller) * 1000.0f);
    refreshEditorViews();
}

// Refills the Filter box from the focused motor's rows and selects the current property. Call it
// after any change to the rows, since it also drops a focus that points to a row no longer there.
void SplineEditorHolderView::reloadFocusCombo()
{
    const QSignalBlocker block(focusPropertyCombo);
    focusPropertyCombo->clear();
    WinSplineControlsModule& module = *controls_module;
    const auto& rows = module.getPanels();
    // Only the address is compared. The row behind focusPanel may have been destroyed, so it must
    // not be dereferenced before it is found in the list.
    const bool known = std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.get() == module.focusPanel; });
    if (!known) {
        module.focusPanel = nullptr;
        // The property name outlives the row, so the focus is set again from the name once the old
        // pointer is cleared.
        module.setFocusProperty(module.focusPropertyName);
    }
    // In the All view the box stays empty, which onFocusPropertyComboClick() and
    // highlightSelectedMotor() both allow for.
    if (module.viewMode != WinSplineControlsModule::VIEW_FOCUS) return;
    for (WinSplineKnots* row : module.getFocusMotorPanels())
        focusPropertyCombo->addItem(QString::fromStdString(row->getPropertyName()));
    const int shown = focusPropertyCombo->findText(QString::fromStdString(module.focusPropertyName));
    // A property that is not in the list leaves the box as it was filled.
    if (shown >= 0) focusPropertyCombo->setCurrentIndex(shown);
}

void SplineEditorHolderView::onViewComboClick()
{
    {
        // The rows take the view's heights.
        std::lock_guard<std::mutex> lock(draw_lock);
        controls_module->onViewCombo(viewModeCombo->currentIndex() == 1 ? WinSplineControlsModule::VIEW_ALL
                                                                        : WinSplineControlsModule::VIEW_FOCUS,
                                     "");
    }
    reloadFocusCombo();
    refreshEditorViews();
}

void SplineEditorHolderView::onFocusPropertyComboClick()
{
    // An empty box has index -1 and names no property.
    if (focusPropertyCombo->currentIndex() < 0) return;
    controls_module->setFocusProperty(focusPropertyCombo->currentText().toStdString());
    refreshEditorViews();
}

void SplineEditorHolderView::didUpdateValues()
{
    // Rebuilds the rows unless askForBake() has asked to spare them. The pass lasts for one value
    // change: a key edit clears the flag, the next notification keeps the rows and sets it again,
    // and the one after that rebuilds them.
    if (should_resync)
        resyncEditorViews();
    else
        should_resync = true;
    updateScaleHeight();
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        // The curves may have new values even when the rows were kept, so their ranges are worked
        // out again in both cases.
        for (const auto& row : controls_module->getPanels())
            row->computeValueRange();
    }
    refreshEditorViews();
    processValueDisplay();
}

// Notes each row's motor by name and group, clears the page, looks the motors up again in their
// managers and builds new rows. Names are used because the motors behind the old rows may have
// been replaced. Scroll positions, highlight and focus are carried over.
void SplineEditorHolderView::resyncEditorViews()
{
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) return;
    // What has to outlast a row: enough to find its motor again and put its scroll position back.
    struct shownRow {
        std::string motorName;
        std::string group;
        float scroll = 0.0f;
    };
    std::vector<shownRow> shown;
    std::optional<std::string> highlighted;
    for (const auto& row : controls_module->getPanels()) {
        shown.push_back({row->getMotorName(), row->getMotorGroup(), row->getHorizontalScroll()});
        // Copied as a name, since the row itself is destroyed below.
        if (row->getHighlighted()) highlighted = row->getMotorName();
    }
    // The focused curve is found again among the new rows.
    controls_module->saveFocus();
    // Also clears the picked row, frame and knot. didUpdateValues() works them out again
    // afterwards; other callers leave the value controls hidden.
    clearClick();
    // The group says which manager to search. An unknown group, an absent manager or a name no
    // longer found gives nullptr, and that motor is left out of the new page.
    auto find = [](const shownRow& row) -> interpolatorManager* {
        if (row.group == "BonesMotor") {
            meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
            return motors ? motors->findMotorByName(row.motorName) : nullptr;
        }
        if (row.group == "DeformMotor") {
            meshDeformMotorManager* motors = engine_state::getGlobalDeformMotorManager();
            return motors ? motors->findMotorByName(row.motorName) : nullptr;
        }
        if (row.group == "UVMotor") {
            meshUVMotorManager* motors = engine_state::getGlobalUVMotorManager();
            return motors ? motors->findMotorByName(row.motorName) : nullptr;
        }
        if (row.group == "OpacityMotor") {
            meshOpacityMotorManager* motors = engine_state::getGlobalOpacityMotorManager();
            return motors ? motors->findMotorByName(row.motorName) : nullptr;
        }
        if (row.group == "ForceFieldMotor") {
            forceFieldMotorManager* motors = engine_state::getGlobalForceFieldMotorManager();
            return motors ? motors->findMotorByName(row.motorName) : nullptr;
        }
        if (row.group == "MeshControllerMotor") {
            const auto motors = engine_state::getControllerMotorManager();
            return motors ? motors->findMotorByName(row.motorName) : nullptr;
        }
        return nullptr;
    };
    for (const shownRow& row : shown)
        if (interpolatorManager* motor = find(row)) controls_module->addInterpolateManager(motor);
    createEditorViews();
    const auto& rows = controls_module->getPanels();
    // Stops at the shorter list, as a motor that was not found adds no rows. createEditorViews()
    // has just given the rows one common position, so this has to come after it.
    for (size_t i = 0; i < rows.size() && i < shown.size(); ++i)
        rows[i]->setHorizontalScroll(shown[i].scroll);
    // The picked motor's curves stay marked.
    for (const auto& row : rows)
        row->setHighlighted(highlighted && row->getMotorName() == *highlighted);
    // createEditorViews() filled the box before the focus was restored, so it is filled once more.
    if (controls_module->viewMode == WinSplineControlsModule::VIEW_FOCUS) {
        controls_module->restoreFocus();
        reloadFocusCombo();
    }
    refreshEditorViews();
}

// Draws one frame, called by the surface through renderSource. draw_lock is held for the whole
// frame, so the rows cannot be replaced halfway; the module's draw calls must not take it again.
void SplineEditorHolderView::redraw()
{
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) return;
    std::lock_guard<std::mutex> lock(draw_lock);
    NVGcontext* vg = gl_view->nanoCtx();
    if (!vg) return;
    const float ratio = float(gl_view->devicePixelRatioF());
    const float w = float(gl_view->width()), h = float(gl_view->height());
    // The viewport is in device pixels while NanoVG gets the logical size and the ratio. A surface
    // of 800 by 300 at ratio 2 has a viewport of 1600 by 600.
    tvk::gl::setViewport(0, 0, int(w * ratio), int(h * ratio));
    const float grey = WinSplineKnots::curveEditorGrey;
    tvk::gl::clearColorAndDepth(grey, grey, grey, 1.0f);
    WinSplineControlsModule& module = *controls_module;
    nvgBeginFrame(vg, w, h, ratio);
    // Later calls paint over earlier ones: the rows lie at the bottom, then the frame ruler, the
    // current frame's marker, the value text and the hint.
    module.drawPanels(vg, w, h, ratio);
    module.drawFramesUI(vg, w, float(zoom_slider->value()), 0.0f);
    module.drawCurrentFrameMarker(vg, h);
    module.drawValueText(vg, w, h);
    module.drawHintText(vg, w, h);
    nvgEndFrame(vg);
}

// Takes the input of the value field and the drawing surface. Returning true ends an event here;
// the rest goes to the base class.
bool SplineEditorHolderView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == valueTextField) {
        // A single click on the value acts as the key button; other clicks do nothing.
        if (event->type() == QEvent::MouseButtonPress) {
            keyClick();
            return true;
        }
        // Qt sends this in place of a second press. Swallowing it keeps the field from selecting
        // text and the prompt from opening twice.
        if (event->type() == QEvent::MouseButtonDblClick) return true;
        return QWidget::eventFilter(watched, event);
    }
    if (watched != gl_view) return QWidget::eventFilter(watched, event);
    auto surfacePoint = [this](const QMouseEvent* e) {
        // The module's y runs up from the bottom edge, Qt's down from the top. On a surface 300
        // high a click at y 10 becomes 290.
        return glm::vec2(float(e->position().x()), float(gl_view->height()) - float(e->position().y()));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) mouseDown(surfacePoint(e), e->modifiers());
        if (e->button() == Qt::RightButton) showCurveMenu(e->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A move event has no button of its own, so the held buttons are tested instead.
        if (e->buttons() & Qt::LeftButton) mouseDragTo(surfacePoint(e), e->modifiers());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) mouseUp(surfacePoint(e));
        return true;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // One notch of a common wheel is 120 units and moves the bar by 0.01, or 100 of its 10000
        // steps. Setting the bar runs updateVertScroll() through its signal, so the rows follow
        // without a further call.
        const float delta = float(e->angleDelta().y()) / 120.0f;
        const float v = std::clamp(splineScrollValue(vertical_scroller) - 0.01f * delta, 0.0f, 1.0f);
        vertical_scroller->setValue(int(std::lround(v * kSplineScrollSteps)));
        return true;
    }
    case QEvent::KeyPress: {
        // A plain key runs the hot key bound to it; the key goes on to the surface either way.
        auto* e = static_cast<QKeyEvent*>(event);
        const QString text = e->text();
        // Keys held with a modifier are left out, as are keys that give no single character, such
        // as the arrows. Lowering the case makes a letter count the same with Caps Lock on.
        if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            text.size() == 1)
            AppSideUtil::runHotKeyAction(int32_t(text.toLower().at(0).unicode()));
        return QWidget::eventFilter(watched, event);
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

// Starts a press. Points are in the flipped surface coordinates that eventFilter() makes.
void SplineEditorHolderView::mouseDown(glm::vec2 p, Qt::KeyboardModifiers modifiers)
{
    if (disable_view) return;
    // A press whose release never came is finished first.
    if (press_open) finishCurveEdit();
    WinSplineControlsModule& module = *controls_module;
    module.curveChanged = false;
    // Taken before it is known whether the press will change anything, because the module may edit
    // the curve at once. finishCurveEdit() drops it if nothing changed.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    press_open = true;
    mouse_down_pt = p;
    // On a surface 300 high, points above y 285 are in the ruler.
    press_in_ruler = p.y > float(gl_view->height()) - kRulerDepth;
    if (press_in_ruler) {
        // A ruler press moves the time and not the curves. curveChanged stays false, so the
        // release drops the snapshot.
        module.dragging = false;
        doTimeSelect(p);
        refreshEditorViews();
        return;
    }
    // The drag's start and last point both begin here, before the module handles the press, so no
    // distance is left over from an earlier drag.
    module.mouseDownPoint = p;
    module.lastMouse = p;
    module.dragging = true;
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        // Control stands for the command key.
        module.mouseDown(p, modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier,
                         modifiers & Qt::ShiftModifier, 0.001f, 0.001f, module.vertScroll);
    }
    // The press may have picked another row, frame or knot, so the value controls are brought up
    // to date.
    processValueDisplay();
    refreshEditorViews();
}

void SplineEditorHolderView::mouseDragTo(glm::vec2 p, Qt::KeyboardModifiers modifiers)
{
    // Without an open press there is no snapshot to drag under, for example when the button went
    // down while the page was locked.
    if (disable_view || !press_open) return;
    WinSplineControlsModule::dragAnswer answer;
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        answer = controls_module->processDrag(p, true, float(gl_view->height()), controls_module->vertScroll, -1.0f,
                                              modifiers & Qt::AltModifier, modifiers & Qt::ShiftModifier);
    }
    // The module says what the drag needs. Both are done after the lock is released, so that
    // setting the time does not hold up drawing.
    if (answer.timeSelect) doTimeSelect(p);
    if (answer.refresh) refreshEditorViews();
}

// Ends a press. Drags that shift or retime report on release whether they moved anything; for the
// other modes curveChanged stands as the module left it.
void SplineEditorHolderView::mouseUp(glm::vec2 p)
{
    if (disable_view || !press_open) return;
    WinSplineControlsModule& module = *controls_module;
    module.valueText.clear();
    if (!press_in_ruler) {
        bool moved = false;
        {
            std::lock_guard<std::mutex> lock(draw_lock);
            moved = module.mouseUp(p, module.vertScroll);
        }
        const int mode = module.dragMode;
        if (mode == WinSplineControlsModule::DRAG_SHIFT || mode == WinSplineControlsModule::DRAG_RETIME) {
            // The shift takes a snapshot of its own, the same as the press's: one undo step.
            if (moved) engine_state::discardLastUndoState(engine_state::UNDO_ANIMATION);
            module.curveChanged = moved;
        }
    }
    finishCurveEdit();
}

// Closes the press from mouseUp(), or from mouseDown() when a release was missed. Every snapshot a
// press takes is settled here: kept with a bake when the curve changed, dropped when it did not.
void SplineEditorHolderView::finishCurveEdit()
{
    WinSplineControlsModule& module = *controls_module;
    module.dragging = false;
    // Remembered before the flag is cleared, because only a press that was open has a snapshot to
    // drop.
    const bool pressed = press_open;
    press_open = false;
    processValueDisplay();
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        // The points may have moved during the drag, so each row's value range is worked out again
        // before the repaint.
        for (const auto& row : module.getPanels())
            row->computeValueRange();
    }
    if (module.curveChanged) {
        askForBake();
        module.curveChanged = false;
    } else if (pressed) {
        engine_state::discardLastUndoState(engine_state::UNDO_ANIMATION);
    }
    refreshEditorViews();
}

// Called after each edit made in this editor. Clearing the flag comes first, so that it already
// holds when the bake reports its new values to didUpdateValues().
void SplineEditorHolderView::askForBake()
{
    // The bake's value change must not rebuild the rows under the user's choice.
    should_resync = false;
    if (RigRenderView* canvas = host.canvas()) canvas->setRecomputeCache(true);
}

// Moves the playback bar to the frame under the point. A point left of x 200, or one that meets no
// cell, changes nothing, and neither does a call during playback.
void SplineEditorHolderView::doTimeSelect(glm::vec2 p)
{
    const auto& rows = controls_module->getPanels();
    if (rows.empty() || p.x < 200.0f) return;
    RigRenderView* canvas = host.canvas();
    if (canvas && canvas->getShouldPlayback()) return;
    // The first row's cells stand for the ruler, so its scroll offset and cell width decide which
    // frame is hit.
    const WinSplineKnots& first = *rows.front();
    for (const WinSplineKnots::frameCell& cell : first.getCells()) {
        const float x = cell.x + first.getScrollOffset() + first.originX;
        // The right edge is left out, so a shared border belongs to one cell only: with a width of
        // 90, a cell at 200 takes 200 up to but not including 290.
        if (x <= p.x && p.x < x + first.getCellWidth()) {
            if (PlaybackView* bar = host.playbackBar()) bar->setTime(cell.frame);
            return;
        }
    }
}
