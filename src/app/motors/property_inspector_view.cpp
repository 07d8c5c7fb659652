/*
 * Shows the animated properties of one motor as rows, each with a value field and buttons to key,
 * unkey and move between keys. A selection or value notice queues dataChangeNotify, which takes
 * the selected motor and rebuilds the rows; a frame notice queues updateValues, which just
 * refreshes them. The motor is kept as a bare pointer, so the methods go through liveManager and
 * curveOfRow, which search the motors still in the scene first. Typed values and the key button
 * meet in setActualValue, with the curve and frame held in pendingCurve and pendingFrame.
 */
#include "app/motors/property_inspector_view.h"

#include "app/controls/data_input_window.h"
#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_images.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/data_exchange_node.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/motor_property_help.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

namespace engine_state = tvk::engine_state;

const char* const kNoKey = "NO KEY";
constexpr int kInspectorRowHeight = 18;

// A key edit from the moment a row asks for a value to the moment it is applied.
bezierPathSplineInterpolator* pendingCurve = nullptr;
// Taken when the edit begins, so the key lands on that frame even if the current frame changes
// while an input window is open. Both pending values are shared by all inspectors in the process
// and are never cleared, so setActualValue checks the curve before using it.
float pendingFrame = 0.0f;

// The point index of the curve's key at the current frame; -1 without one.
int keyAtCurrentFrame(const bezierPathSplineInterpolator& curve)
{
    const float now = float(engine_state::getCurrentTime());
    const std::vector<glm::vec2>& points = curve.getPoints();
    // The point list also holds points that are not keys, and those are skipped. The tolerance
    // absorbs float error alone: at frame 12 a key at 12.00005 matches and one at 12.25 does not.
    for (int i = 0; i < int(points.size()); ++i)
        if (bezierPathSplineInterpolator::isKeyPointIndex(i) &&
            std::fabs(points[std::size_t(i)].x - now) <= 0.0001f)
            return i;
    return -1;
}

QString formatted(const char* format, float value)
{
    // With three decimals the longest result is that of the most negative float: sign, 39 digits,
    // point and 3 digits make 44 characters, which fits the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, double(value));
    return QString::fromLatin1(text);
}

// The whole text as a finite number; none for anything else.
std::optional<float> parseNumber(const QString& text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    // toFloat reads the C locale, so "1,5" fails, and it accepts "nan" and "inf", which the finite
    // test turns away.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QPushButton* rowButton(QWidget* parent, const char* image, const char* tip)
{
    auto* button = new QPushButton(motorPanelImage(image), QString(), parent);
    button->setIconSize(QSize(14, 14));
    button->setFlat(true);
    button->setToolTip(tip);
    button->resize(kInspectorRowHeight, kInspectorRowHeight);
    return button;
}

std::string typeNameOf(const interpolatorManager* manager)
{
    const auto* node = dynamic_cast<const dataExchangeNode*>(manager);
    return node ? node->getTypeName() : std::string();
}

} // namespace

PropertyInspectorView::PropertyInspectorView(const motorPanelHosts& hosts, QWidget* parent)
    : QWidget(parent), hosts(hosts)
{
    setObjectName("PropertyInspectorView");
    scroll_view = new QScrollArea(this);
    scroll_view->setObjectName("scroll_view");
    scroll_view->setFrameShape(QFrame::NoFrame);
    scroll_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_view->setWidgetResizable(false);
    // Created without a parent because setWidget makes it the scroll area's child; with widget
    // resizing off, updateUI and createAnimControllerUI give it its size.
    document_view = new QWidget;
    document_view->setObjectName("document_view");
    document_view->resize(100, 100);
    scroll_view->setWidget(document_view);
    scroll_view->hide();

    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    // Frames may change on any thread; the values are read on the main thread.
    for (const char* name : {MAIN_NOTIFY_FRAME_CHANGE, MAIN_NOTIFY_USER_FRAME_CHANGE})
        centre.addObserver(
            this,
            [this](const tvk::Notification&) {
                QMetaObject::invokeMethod(this, &PropertyInspectorView::updateValues, Qt::QueuedConnection);
            },
            name);
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            QMetaObject::invokeMethod(this, &PropertyInspectorView::removeUI, Qt::QueuedConnection);
        },
        MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA);
}

PropertyInspectorView::~PropertyInspectorView()
{
    // The observers hold this view's raw pointer and must not outlive it; calls already queued are
    // dropped by Qt together with the object.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void PropertyInspectorView::setMode(int newMode)
{
    // Mode 0 follows the selected bone motor, 1 the region motor and 2 the force field; another
    // number listens to nothing. Observers are added without removing earlier ones, so call this
    // once per view.
    mode = newMode;
    std::vector<const char*> names;
    if (mode == 0)
        names = {MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE};
    else if (mode == 1)
        names = {MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_REGION_MOTOR_VALUE_CHANGE,
                 MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE};
    else if (mode == 2)
        names = {MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE, MAIN_NOTIFY_FORCE_FIELD_CHANGE,
                 MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE};
    for (const char* name : names)
        tvk::NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const tvk::Notification&) {
                QMetaObject::invokeMethod(this, &PropertyInspectorView::dataChangeNotify,
                                          Qt::QueuedConnection);
            },
            name);
}

void PropertyInspectorView::dataChangeNotify()
{
    if (mode == 0) setInterpolateManager(engine_state::getSelectedBoneMotor());
    if (mode == 1) setInterpolateManager(engine_state::getSelectedRegionDeformMotor());
    if (mode == 2) setInterpolateManager(engine_state::getSelectedForceField());
    resyncUI();
}

void PropertyInspectorView::setInterpolateManager(interpolatorManager* manager)
{
    interpolate_manager = manager;
}

interpolatorManager* PropertyInspectorView::liveManager() const
{
    // The stored pointer may point to a deleted motor, so it is compared by address with the
    // motors in the three managers and not dereferenced. The match comes back from the manager's
    // list, and a motor that has left the scene gives null.
    if (!interpolate_manager) return nullptr;
    if (meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager())
        for (meshBonesMotor* motor : bones->getMotors())
            if (motor == interpolate_manager) return motor;
    if (meshDeformMotorManager* deforms = engine_state::getGlobalDeformMotorManager())
        for (meshDeformMotor* motor : deforms->getMotors())
            if (motor == interpolate_manager) return motor;
    if (forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager())
        for (forceFieldMotor* field : fields->getMotors())
            if (field == interpolate_manager) return field;
    return nullptr;
}

bezierPathSplineInterpolator* PropertyInspectorView::curveOfRow(int row) const
{
    interpolatorManager* manager = liveManager();
    // The curve is looked up by name at each use and not stored in the row, so an outdated row
    // index, a removed motor or a property of another kind ends in null.
    if (!manager || row < 0 || row >= int(property_views.size())) return nullptr;
    return dynamic_cast<bezierPathSplineInterpolator*>(
        manager->getInterpolator(property_views[std::size_t(row)].name));
}

void PropertyInspectorView::removeUI()
{
    // The widgets are deleted at once, so this must not run from a signal of one of them; notices
    // reach it through the event queue. The list is cleared with them, as its entries would
    // otherwise hold dead pointers.
    for (const propertyViews& row : property_views)
        for (QWidget* view :
             std::initializer_list<QWidget*>{row.label, row.valueField, row.addKeyBtn, row.removeKeyBtn,
                                             row.nextKeyBtn, row.prevKeyBtn, row.jumpKeyBtn})
            delete view;
    property_views.clear();
}

void PropertyInspectorView::removeAnimControllerUI()
{
    delete anim_controller_btn;
    anim_controller_btn = nullptr;
    delete anim_controller_label;
    // Must be null again after the deletion: updateUI takes a set label to mean that the
    // controller notice is shown.
    anim_controller_label = nullptr;
}

void PropertyInspectorView::resyncUI()
{
    removeUI();
    removeAnimControllerUI();
    interpolatorManager* manager = liveManager();
    if (manager) {
        std::shared_ptr<meshControllerMotorManager> controllers = engine_state::getControllerMotorManager();
        meshControllerMotor* controller = nullptr;
        // Controllers are searched by motor id for bone and region motors; a force field matches
        // neither cast and gets its rows directly.
        if (controllers && dynamic_cast<meshBonesMotor*>(manager))
            controller = controllers->findMotorOverridingBoneMotor(manager->id);
        else if (controllers && dynamic_cast<meshDeformMotor*>(manager))
            controller = controllers->findMotorOverridingDeformMotor(manager->id);
        // An active controller drives the motor, so the notice replaces the rows. It does its own
        // layout, hence the return before updateUI.
        if (controller && controller->isActive()) {
            createAnimControllerUI();
            return;
        }
        createUI();
    }
    updateUI();
}

void PropertyInspectorView::createUI()
{
    interpolatorManager* manager = liveManager();
    if (!manager) return;
    std::vector<std::string> names = manager->getInterpolatorNames();
    // Sorted so that the rows come in the same order on each rebuild.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!dynamic_cast<bezierPathSplineInterpolator*>(manager->getInterpolator(name))) continue;
        // The index this row will have after push_back. The button handlers capture it, so rows
        // must keep their places until removeUI clears them all.
        const int row = int(property_views.size());
        const QString help = QString::fromStdString(getShortDescrip(name));
        propertyViews views;
        views.name = name;
        views.label = new QLineEdit(QString::fromStdString(name), document_view);
        makeLabelStatic(views.label);
        views.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        views.label->setAutoFillBackground(true);
        QPalette shade = views.label->palette();
        shade.setColor(QPalette::Base, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
        shade.setColor(QPalette::Window, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
        views.label->setPalette(shade);
        views.label->setToolTip(help);
        views.nextKeyBtn =
            rowButton(document_view, "ui-toolbar-next.png", "Jumps to the next frame with a key value.");
        views.prevKeyBtn =
            rowButton(document_view, "ui-toolbar-prev.png", "Jumps to the previous frame with a key value.");
        views.addKeyBtn =
            rowButton(document_view, "ui-toolbar-key-button.png", "Adds a key value at this frame.");
        views.jumpKeyBtn =
            rowButton(document_view, "ui-toolbar-up.png", "Jumps to the closest key in the scene");
        views.removeKeyBtn =
            rowButton(document_view, "ui-toolbar-delete-button.png", "Removes the key value at this frame.");
        // Takes the add button as an argument, so that button has to exist by now.
        views.valueField = new customPropertyClickTextField(this, views.addKeyBtn, document_view);
        views.valueField->setToolTip(help);
        connect(views.nextKeyBtn, &QPushButton::clicked, this, [this, row] { nextKeyBtnClick(row); });
        connect(views.prevKeyBtn, &QPushButton::clicked, this, [this, row] { prevKeyBtnClick(row); });
        connect(views.addKeyBtn, &QPushButton::clicked, this, [this, row] { addKeyBtnClick(row); });
        connect(views.jumpKeyBtn, &QPushButton::clicked, this, [this, row] { jumpKeyBtnClick(row); });
        connect(views.removeKeyBtn, &QPushButton::clicked, this, [this, row] { removeKeyBtnClick(row); });
        connect(views.valueField, &QLineEdit::editingFinished, this,
                [this, row] { controlTextDidEndEditing(row); });
        // Children added to a parent that is already visible stay hidden until shown; updateUI
        // then places them and updateValues hides the buttons that do not apply.
        for (QWidget* view : std::initializer_list<QWidget*>{views.label, views.valueField, views.addKeyBtn,
                                                             views.removeKeyBtn, views.nextKeyBtn,
                                                             views.prevKeyBtn, views.jumpKeyBtn})
            view->show();
        property_views.push_back(views);
    }
}

void PropertyInspectorView::createAnimControllerUI()
{
    anim_controller_label = new QLabel("Motor Driven by Anim Controller", document_view);
    anim_controller_label->setAlignment(Qt::AlignCenter);
    anim_controller_btn = new QPushButton("Edit", document_view);
    connect(anim_controller_btn, &QPushButton::clicked, this, &PropertyInspectorView::animControllerBtnClick);
    scroll_view->setGeometry(rect());
    scroll_view->show();
    // At least 430 by 60, enough for the button, which ends at x 420 and y 50.
    document_view->resize(std::max(width() - 5, 430), std::max(height() - 5, 60));
    const int top = 50 - 30;
    anim_controller_label->setGeometry(0, top, 280, 30);
    anim_controller_btn->setGeometry(320, top, 100, 30);
    anim_controller_label->show();
    anim_controller_btn->show();
}

void PropertyInspectorView::animControllerBtnClick()
{
    hosts.window.showAnimController();
}

void PropertyInspectorView::updateUI()
{
    if (!liveManager()) {
        scroll_view->hide();
        return;
    }
    scroll_view->show();
    scroll_view->setGeometry(rect());
    if (anim_controller_label) return;
    const int rows = int(property_views.size());
    // A width of 370 holds the rightmost button, which ends at 368. The bottom of row i lies at 50
    // + 25 * i, so 50 per row is enough: with 4 rows the last ends at 125 of 200.
    document_view->resize(std::max(scroll_view->width() - 5, 370),
                          std::max(scroll_view->height() - 5, 50 * rows));
    for (int i = 0; i < rows; ++i) {
        const propertyViews& row = property_views[std::size_t(i)];
        // Rows from the top, 25 apart.
        const int top = 50 + 25 * i - kInspectorRowHeight;
        row.label->setGeometry(0, top, 130, kInspectorRowHeight);
        row.valueField->setGeometry(132, top, 120, kInspectorRowHeight);
        row.prevKeyBtn->move(260, top);
        row.nextKeyBtn->move(280, top);
        row.addKeyBtn->move(310, top);
        // Overlaps the remove button at 350, which works because updateValues shows at most one of
        // the two.
        row.jumpKeyBtn->move(338, top);
        row.removeKeyBtn->move(350, top);
    }
    updateValues();
}

void PropertyInspectorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateUI();
}

void PropertyInspectorView::updateValues()
{
    if (!liveManager()) return;
    for (int i = 0; i < int(property_views.size()); ++i) {
        const propertyViews& row = property_views[std::size_t(i)];
        bezierPathSplineInterpolator* curve = curveOfRow(i);
        // Text being typed is left alone, or a frame change would wipe it out.
        if (row.valueField->hasFocus() && row.valueField->isModified()) continue;
        if (!curve) {
            row.valueField->setText(kNoKey);
            for (QPushButton* button :
                 {row.addKeyBtn, row.removeKeyBtn, row.nextKeyBtn, row.prevKeyBtn, row.jumpKeyBtn})
                button->hide();
            continue;
        }
        const int key = keyAtCurrentFrame(*curve);
        if (key >= 0) {
            const int last = int(curve->getPoints().size()) - 1;
            row.valueField->setText(formatted("%1.3f", curve->getPoints()[std::size_t(key)].y));
            row.prevKeyBtn->show();
            row.nextKeyBtn->show();
            row.prevKeyBtn->setEnabled(key > 0);
            row.nextKeyBtn->setEnabled(key != last);
            row.addKeyBtn->show();
            // A curve's single remaining point cannot be removed; removeKeyBtnClick holds to the
            // same limit.
            row.removeKeyBtn->setVisible(curve->getPoints().size() > 1);
            row.jumpKeyBtn->hide();
        } else {
            row.valueField->setText(kNoKey);
            for (QPushButton* button : {row.prevKeyBtn, row.nextKeyBtn}) {
                button->hide();
                button->setEnabled(false);
            }
            row.removeKeyBtn->hide();
            // The index is negative just for a missing or empty curve, which has no key to jump to
            // or to propose a value from.
            const bool anyKey = getClosestKnot(i).first >= 0;
            row.addKeyBtn->setVisible(anyKey);
            row.jumpKeyBtn->setVisible(anyKey);
        }
        row.valueField->setModified(false);
    }
}

std::pair<int, float> PropertyInspectorView::getClosestKnot(int row) const
{
    bezierPathSplineInterpolator* curve = curveOfRow(row);
    if (!curve || curve->getPoints().empty()) return {-1, 0.0f};
    const std::vector<glm::vec2>& points = curve->getPoints();
    const int now = engine_state::getCurrentTime();
    // Starts from point 0, which is taken to be a key. The strict comparison keeps the earlier of
    // two equally near keys: with keys at 10 and 20 and the frame at 15, the one at 10 wins.
    int best = 0;
    for (int i = 1; i < int(points.size()); ++i) {
        if (!bezierPathSplineInterpolator::isKeyPointIndex(i)) continue;
        const int bestTime = int(points[std::size_t(best)].x);
        if (std::fabs(points[std::size_t(i)].x - float(now)) < float(std::abs(bestTime - now))) best = i;
    }
    return {best, points[std::size_t(best)].y};
}

std::string PropertyInspectorView::getShortDescrip(const std::string& name) const
{
    return getMotorPropertyHelpText(typeNameOf(liveManager()), name);
}

void PropertyInspectorView::goToFrame(float frame)
{
    // The time is set before the observers are told, since those of this view read it back from
    // the engine state. The cast cuts off fractions, so 12.9 goes to 12.
    engine_state::setCurrentTime(int32_t(frame));
    hosts.rig.showCurrentTime();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
    updateValues();
}

void PropertyInspectorView::nextKeyBtnClick(int row)
{
    bezierPathSplineInterpolator* curve = curveOfRow(row);
    const int key = curve ? keyAtCurrentFrame(*curve) : -1;
    if (key < 0) return;
    const std::vector<glm::vec2>& points = curve->getPoints();
    // Relies on the points being in order of time, so the first later key is the nearest: with
    // keys at 0, 10 and 25 and the frame at 10, it goes to 25.
    for (int i = 0; i < int(points.size()); ++i)
        if (bezierPathSplineInterpolator::isKeyPointIndex(i) &&
            points[std::size_t(i)].x > points[std::size_t(key)].x) {
            goToFrame(points[std::size_t(i)].x);
            return;
        }
}

void PropertyInspectorView::prevKeyBtnClick(int row)
{
    bezierPathSplineInterpolator* curve = curveOfRow(row);
    const int key = curve ? keyAtCurrentFrame(*curve) : -1;
    if (key < 0) return;
    const std::vector<glm::vec2>& points = curve->getPoints();
    for (int i = int(points.size()) - 1; i >= 0; --i)
        if (bezierPathSplineInterpolator::isKeyPointIndex(i) &&
            points[std::size_t(i)].x < points[std::size_t(key)].x) {
            goToFrame(points[std::size_t(i)].x);
            return;
        }
}

void PropertyInspectorView::jumpKeyBtnClick(int row)
{
    const auto [index, value] = getClosestKnot(row);
    // An index of 0 or more means getClosestKnot found this row's curve, so the second lookup is
    // not null.
    if (index >= 0) goToFrame(curveOfRow(row)->getPoints()[std::size_t(index)].x);
}

void PropertyInspectorView::addKeyBtnClick(int row)
{
    bezierPathSplineInterpolator* curve = curveOfRow(row);
    if (!curve) return;
    // Fixed before the input window opens, because the user can be in it for a while and
    // setActualValue is given neither curve nor frame.
    pendingCurve = curve;
    pendingFrame = float(engine_state::getCurrentTime());
    const int key = keyAtCurrentFrame(*curve);
    // Proposes the key's own value on a key, else that of the closest key, or 0 for a curve
    // without points.
    const float proposed = key >= 0 ? curve->getPoints()[std::size_t(key)].y : getClosestKnot(row).second;
    const std::string html =
        getMotorPropertyHelpHtml(typeNameOf(liveManager()), property_views[std::size_t(row)].name);
    DataInputWindowController* input = hosts.dialogs.dataInputWindow();
    // Properties with an HTML help text are asked for in the window that is given it; without text
    // or window the plain prompt is used.
    if (!html.empty() && input) {
        input->initStartWithValue(QString::fromStdString(html), proposed);
        input->exec();
        if (input->valueWasEntered()) setActualValue(input->getValue());
        return;
    }
    const std::string typed =
        tvk::ui_bridge::runTextInputAlert("Enter Key Value:", formatted("%.2f", proposed).toStdString());
    // Cancel leaves the field empty; text that is no number keys nothing.
    if (const std::optional<float> value = parseNumber(QString::fromStdString(typed))) setActualValue(*value);
}

void PropertyInspectorView::controlTextDidEndEditing(int row)
{
    if (row < 0 || row >= int(property_views.size())) return;
    QLineEdit* field = property_views[std::size_t(row)].valueField;
    bezierPathSplineInterpolator* curve = curveOfRow(row);
    // editingFinished also arrives when an untouched field loses focus, and the modified flag
    // sorts those out. It is cleared before the value is handled, so Return followed by leaving
    // the field keys once, and updateValues may write to the field again.
    if (!curve || !field->isModified()) return;
    field->setModified(false);
    const std::string& name = property_views[std::size_t(row)].name;
    const std::optional<float> value = parseNumber(field->text());
    if (!value) {
        // Not a number: the field shows the curve again.
        hosts.window.tellUser(
            "\"" + field->text().trimmed().toStdString() + "\" is no number: type a number into " + name +
            " and press Return to key it at frame " + std::to_string(engine_state::getCurrentTime()));
        updateValues();
    } else {
        pendingCurve = curve;
        pendingFrame = float(engine_state::getCurrentTime());
        setActualValue(*value);
    }
    // Still in the field: the next value typed replaces this one.
    if (field->hasFocus()) field->selectAll();
}

void PropertyInspectorView::setActualValue(float value)
{
    // The curve must still be one of the shown motor's.
    int row = -1;
    // Compares addresses with the curves the rows have now, so a curve deleted while the input
    // window was open is not touched.
    for (int i = 0; i < int(property_views.size()) && row < 0; ++i)
        if (pendingCurve && curveOfRow(i) == pendingCurve) row = i;
    if (row < 0) return;
    // The undo state goes first, to hold the curve without the new key.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // The curve changes under the canvas's draw lock, so that drawing does not read it halfway
    // through.
    hosts.rig.underDrawLock([&] { pendingCurve->setKey(pendingFrame, value); });
    const std::string keyed = "Keyed " + property_views[std::size_t(row)].name + " at frame " +
                              std::to_string(int(pendingFrame)) + ": " +
                              formatted("%1.3f", value).toStdString() + ".";
    hosts.rig.askForBakeAfter(keyed);
    updateValues();
    // After the undo step, which clears what the status bar said before the change.
    hosts.window.tellUser(keyed);
}

void PropertyInspectorView::removeKeyBtnClick(int row)
{
    bezierPathSplineInterpolator* curve = curveOfRow(row);
    const int key = curve ? keyAtCurrentFrame(*curve) : -1;
    if (key < 0) return;
    pendingCurve = curve;
    pendingFrame = float(engine_state::getCurrentTime());
    // Leaves before the undo state is pushed, so a refused removal adds no undo step.
    if (curve->getPoints().size() < 2) return;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    hosts.rig.underDrawLock([&] { curve->removeKey(key, false); });
    hosts.rig.askForBake();
    updateValues();
}
