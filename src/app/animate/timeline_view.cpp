/*
 * Keeps the key editor and the curve editor on the same motors. A bone motor selection
 * notification is queued to the main thread, where the selected motor goes to the key editor. When
 * that editor signals that its shown motors changed, the curve editor is brought in line with it,
 * so motors flow one way, from keys to curves. The pages exist only after initUI; the methods that
 * use them return early before that.
 */
#include "app/animate/timeline_view.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/spline_editor_holder_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>

TimelineView::TimelineView(animatePageHost& host, QWidget* parent) : QWidget(parent), host(host)
{
    setObjectName("TimelineView");
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            // Queued even when posted on the main thread, so the handler never runs inside the
            // notification. With this as context, Qt drops the call if the view is destroyed
            // first.
            QMetaObject::invokeMethod(this, [this] { showSelectedBoneMotor(); }, Qt::QueuedConnection);
        },
        MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
}

TimelineView::~TimelineView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void TimelineView::showSelectedBoneMotor()
{
    if (!knot_holder_view || tvk::engine_state::getMainMode() != tvk::engine_state::MAIN_MODE_FULL_BODY) return;
    // This runs after the notification: by now the motor may have been removed, so it is only
    // used while the clip still lists it.
    meshBonesMotorManager* motors = tvk::engine_state::getGlobalBonesMotorManager();
    meshBonesMotor* motor = motors ? motors->containsMotor(tvk::engine_state::getSelectedBoneMotor()) : nullptr;
    if (!motor) return;
    // False means the motor already has its rows, so only the highlight and redraw below are
    // needed.
    if (knot_holder_view->addInterpolateManager(motor)) knot_holder_view->createEditorViews();
    knot_holder_view->highlightSelectedMotor(motor->getName());
    knot_holder_view->refreshEditorViews();
}

void TimelineView::initUI()
{
    tab_view = new QTabWidget(this);
    tab_view->setObjectName("timelineTabView");
    tab_view->setGeometry(rect());
    // Created without a parent; addTab reparents each page into the tab view, which then owns it.
    knot_holder_view = new KnotEditorHolderView(host);
    tab_view->addTab(knot_holder_view, "Keys/Knots");
    tab_view->widget(0)->setProperty("identifier", "Keys/Knots");
    spline_holder_view = new SplineEditorHolderView(host);
    spline_holder_view->setProperty("identifier", "Spline");
    tab_view->addTab(spline_holder_view, "Spline");
    tab_view->setCurrentIndex(0);
    connect(knot_holder_view, &KnotEditorHolderView::shownMotorsChanged, this, [this] { followKeyEditor(); });
}

void TimelineView::followKeyEditor()
{
    if (!knot_holder_view || !spline_holder_view) return;
    // The key editor's list may still name a motor removed since its rows were made.
    const std::vector<interpolatorManager*> motors = knot_holder_view->refindManagers();
    // Rows are rebuilt only when the motors differ, so a curve's chosen points survive.
    if (spline_holder_view->controlsModule()->getManagers() != motors) {
        // The comparison includes order, so [A, B] against [B, A] is also rebuilt. An empty list
        // ends here with the rows cleared.
        spline_holder_view->clearInterpolateManagers();
        bool added = false;
        // The add stands left of || so it runs for every motor; the other way round, the first
        // success would short-circuit the rest.
        for (interpolatorManager* motor : motors)
            added = spline_holder_view->addInterpolateManager(motor) || added;
        if (added) spline_holder_view->createEditorViews();
    }
    const std::string highlighted = knot_holder_view->getHighlightedMotorName();
    if (!highlighted.empty()) spline_holder_view->highlightSelectedMotor(highlighted);
    spline_holder_view->refreshEditorViews();
}

void TimelineView::refreshUI()
{
    // A resize can arrive before initUI. No layout manages the tab view, so its size is set by
    // hand.
    if (tab_view) tab_view->setGeometry(0, 0, width(), height());
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshUI();
}

FrameLineView::FrameLineView(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrameLineView");
    // Lets presses on the marker reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameLineView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const QRectF r = rect();
    const QColor grey = palette().color(QPalette::Dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The y-up drawing turned over for Qt's y-down painter: the triangle hangs from the top.
    QPainterPath triangle;
    triangle.moveTo(r.left(), r.top());
    triangle.lineTo(r.right(), r.top());
    // In a 12-pixel-wide view the tip lands at (6, 10), and the line below runs down x = 6.
    triangle.lineTo(r.center().x(), r.top() + 10.0);
    triangle.closeSubpath();
    painter.fillPath(triangle, grey);
    painter.setPen(QPen(grey, 2.0));
    painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}
