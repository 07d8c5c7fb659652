/*
 * Shows the selected bone motor in a panel and turns clicks there into changes of that motor. A
 * refresh starts in updateViewData, which reads the selection from the engine state, switches the
 * buttons, rebuilds the settings rows and places them. An edit goes the other way: a control
 * changes its row, setConstantsFromUIList compares the rows with the motor and writes the
 * differences under the draw lock. Rows and settings are matched by index, so the rows must be
 * rebuilt whenever another motor is selected. Installing, clearing and converting are handed to
 * the host's windows and the engine state, after which a queued announcement brings the panel up
 * to date.
 */
#include "app/motors/motor_edit_view.h"

#include "app/controls/disabled_tips.h"
#include "app/controls/interface_helpers.h"
#include "app/motors/convert_fk_window.h"
#include "app/motors/motor_install_window.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/path_transfer_windows.h"
#include "app/motors/property_inspector_view.h"
#include "document/item_visibility.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/mesh_bones_motor.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/motion_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;
using motorPanels::imageButton;
using motorPanels::showInstallError;
using motorPanels::staticLabel;

// Shown as both name and type while no motor is selected.
const char* const kEmpty = "<EMPTY>";
const char* const kSelectMotorFirst = "Select a bone motor first (in the motors list or on the canvas).";
// The pair names one visibility flag in the engine state; the check box reads and writes it under
// the same two strings.
const char* const kPlaybackCategory = "main_animation";
const char* const kPlaybackItem = "show_playback_bones";

// Compared with getTypeName() to decide whether the first row gets a picker and which one opens,
// so the spelling must match the type names exactly.
const char* const kPathBoneType = "meshPathBoneMotor";
const char* const kCustomCycleType = "meshCustomCycleMotor";

} // namespace

// The refresh is queued with a zero timer instead of run inside the notification, so whoever posts
// it finishes its own changes first. It also keeps a control from being deleted by
// createConstantsUIList while its own signal is still being handled. The timer has the panel as
// context, so a refresh still waiting when the panel goes away is dropped.
MotorEditView::MotorEditView(const motorPanelHosts& hosts, QWidget* parent) : QWidget(parent), hosts(hosts)
{
    setObjectName("MotorEditView");
    initUI();
    // The bones outline refreshes the panel when the user picks a motor; picks on the canvas,
    // installs and undo announce themselves with these, so the panel follows them too.
    for (const char* name : {MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE})
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this](const tvk::Notification&) { QTimer::singleShot(0, this, &MotorEditView::updateViewData); },
            name);
}

MotorEditView::~MotorEditView()
{
    // The observers capture this, so they must go before the panel does; a later notification
    // would otherwise call into a destroyed object.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

// Makes every fixed control and the inspector before the closing placeUI, which uses them all
// without null checks.
void MotorEditView::initUI()
{
    nameLabel = staticLabel(this, "nameLabel", "Motor Name:", false);
    nameValueLabel = staticLabel(this, "nameValueLabel", "", true);
    typeLabel = staticLabel(this, "typeLabel", "Motor Type:", false);
    typeValueLabel = staticLabel(this, "typeValueLabel", "", true);

    installMotorBtn = imageButton(this, "installMotorBtn", "Install Motor", "ui-toolbar-motor-button.png",
                                  "Installs a new bones motor to the selected bones. This will overwrite any "
                                  "existing motor affecting the selected bones.");
    convertFKMotorsBtn =
        imageButton(this, "convertFKMotorsBtn", "Convert to FK", "ui-toolbar-fkmotor.png",
                    "Converts the all bones affected by the current motor into corresponding FK motors. Use this "
                    "operation to obtain a direct animation spline for each bone.");
    pathTransferMotorBtn = imageButton(this, "pathTransferMotorBtn", "Path Transfer", "ui-toolbar-path.png",
                                       "Transfers a path onto the selected bone motor.");
    removeMotorBtn = imageButton(this, "removeMotorBtn", "Remove Motor", "ui-toolbar-delete-button.png",
                                 "Removes the motor from this region.");
    // These three act on a selected motor, so they start disabled with the reason as their tip
    // until updateViewData finds one. Install is left out because it works on the selected bones.
    for (QPushButton* button : {convertFKMotorsBtn, pathTransferMotorBtn, removeMotorBtn})
        enableSayingWhy(button, false, kSelectMotorFirst);

    showBonesPlaybackCheckbox = new QCheckBox("Show Bones on Playback", this);
    showBonesPlaybackCheckbox->setObjectName("showBonesPlaybackCheckbox");
    showBonesPlaybackCheckbox->resize(196, 45);
    showBonesPlaybackCheckbox->setChecked(engine_state::isItemVisible(kPlaybackCategory, kPlaybackItem));

    properties_inspector_view = new PropertyInspectorView(hosts, this);
    properties_inspector_view->setMode(0);

    connect(installMotorBtn, &QPushButton::clicked, this, &MotorEditView::installMotorBtnClick);
    connect(convertFKMotorsBtn, &QPushButton::clicked, this, &MotorEditView::convertFKBtnClick);
    connect(pathTransferMotorBtn, &QPushButton::clicked, this, &MotorEditView::pathTransferMotorBtnClick);
    connect(removeMotorBtn, &QPushButton::clicked, this, &MotorEditView::removeMotorBtnClick);
    // Connected to clicked, which only the user causes; the setChecked in updateViewData therefore
    // does not write the flag back.
    connect(showBonesPlaybackCheckbox, &QCheckBox::clicked, this, &MotorEditView::showBonesCheckClick);
    placeUI();
}

void MotorEditView::placeUI()
{
    // The fixed controls are given by their distance from the bottom, counted down from 5 below
    // the panel's top edge. At a height of 600 top is 595, so the name row goes to 560, the type
    // row to 540 and the check box to 405.
    const float top = float(height()) - 5.0f;
    setViewOriginFromBottom(nameLabel, 5, top - 35);
    setViewOriginFromBottom(nameValueLabel, 85, top - 35);
    setViewOriginFromBottom(typeLabel, 5, top - 55);
    setViewOriginFromBottom(typeValueLabel, 85, top - 55);
    setViewOriginFromBottom(installMotorBtn, 5, top - 100);
    setViewOriginFromBottom(convertFKMotorsBtn, 185, top - 100);
    setViewOriginFromBottom(pathTransferMotorBtn, 5, top - 150);
    setViewOriginFromBottom(removeMotorBtn, 185, top - 150);
    setViewOriginFromBottom(showBonesPlaybackCheckbox, 5, top - 190);
    // Unlike the lines above this is plain Qt geometry, from the top: the inspector starts at 215
    // and ends 5 above the panel's bottom edge, as 215 + (height - 220) = height - 5. A panel
    // lower than 220 would give a negative height, which is held to 0.
    properties_inspector_view->setGeometry(5, 215, std::max(width() - 5, 0), std::max(height() - 220, 0));
    properties_inspector_view->updateUI();
}

// No Qt layout manages the children, and positions given from the bottom depend on the current
// height, so both the fixed controls and the rows are placed again after each resize.
void MotorEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
    placeConstantsUIList();
}

// Looked up on each call and not kept, because the descriptor is shared and may since have been
// bound to another motor.
dataExchangeWorker* MotorEditView::selectedWorker() const
{
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    return motor ? dataExchangeWorker::findWorkerForNode(dataExchangeWorker::getRegistry(), motor) : nullptr;
}

void MotorEditView::updateViewData()
{
    properties_inspector_view->setInterpolateManager(engine_state::getSelectedBoneMotor());
    // Queued, so the inspector resyncs after the rows and the layout below are done.
    QTimer::singleShot(0, this, &MotorEditView::updatePropertiesView);
    dataExchangeWorker* worker = selectedWorker();
    QString typeText = kEmpty, nameText = kEmpty;
    if (worker) {
        typeText = QString::fromStdString(worker->getDisplayName());
        nameText = QString::fromStdString(worker->getNodeName());
    }
    enableSayingWhy(convertFKMotorsBtn, worker != nullptr, kSelectMotorFirst);
    enableSayingWhy(removeMotorBtn, worker != nullptr, kSelectMotorFirst);
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    // A dynamic_cast of a null motor gives null, so this is false without a selection. Motors
    // derived from these three types count as well.
    const bool takesPath = dynamic_cast<meshFKMotor*>(motor) || dynamic_cast<meshIKMotor*>(motor) ||
                           dynamic_cast<meshPinRopePhysicsMotor*>(motor);
    enableSayingWhy(pathTransferMotorBtn, worker && takesPath,
                    worker ? "Only an FK, IK or pin rope physics motor takes a path." : kSelectMotorFirst);
    motorPanels::showValue(typeValueLabel, typeText);
    motorPanels::showValue(nameValueLabel, nameText);
    showBonesPlaybackCheckbox->setChecked(engine_state::isItemVisible(kPlaybackCategory, kPlaybackItem));
    // The order matters: the rows must exist before placeConstantsUIList can position them.
    createConstantsUIList();
    placeUI();
    placeConstantsUIList();
}

void MotorEditView::updatePropertiesView()
{
    properties_inspector_view->resyncUI();
}

// Throws the old rows away and builds new ones from the motor's settings, one row per setting in
// the same order. The other row methods rely on that order.
void MotorEditView::createConstantsUIList()
{
    // Deleting a child widget also takes it out of its parent, and deleting the null control of a
    // row is harmless. This comes before the check for a motor, so that losing the selection
    // leaves no rows behind.
    for (const motorConstantsUI& row : constants_ui_list) {
        delete row.label;
        delete row.comboBox;
        delete row.button;
    }
    constants_ui_list.clear();
    dataExchangeWorker* worker = selectedWorker();
    if (!worker) return;
    const std::vector<dataExchangeConstant> constants = worker->getProperties();
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const dataExchangeConstant& constant = constants[i];
        motorConstantsUI row;
        row.label = new QLineEdit(QString::fromStdString(constant.name), this);
        makeLabelStatic(row.label);
        row.label->resize(100, 20);
        // Kind 3 holds a text and kind 4 a choice among options; a setting of another kind gets
        // its label alone.
        if (constant.kind == 3) {
            row.button = new QPushButton(QString::fromStdString(constant.text), this);
            row.button->resize(150, 25);
            // Only the first setting has a picker: a path bone motor's path or a custom cycle
            // motor's animation capture.
            const std::string& type = engine_state::getSelectedBoneMotor()->getTypeName();
            const bool picks = i == 0 && (type == kPathBoneType || type == kCustomCycleType);
            row.button->setEnabled(picks);
            // The lambda keeps the row's index, not its address, since the vector may move its
            // rows while it grows.
            if (picks) connect(row.button, &QPushButton::clicked, this, [this, i] { textBtnClick(int(i)); });
        } else if (constant.kind == 4) {
            row.comboBox = new QComboBox(this);
            row.comboBox->setEditable(false);
            // The option's key is stored as the entry's data, because an entry's position need not
            // equal its key. With keys 2 and 5, picking the second entry gives index 1 but writes
            // back 5.
            for (const auto& [key, label] : constant.options) row.comboBox->addItem(QString::fromStdString(label), key);
            row.comboBox->resize(150, 25);
            // Only the user's picks write back; the refresh sets the shown entry quietly.
            connect(row.comboBox, &QComboBox::activated, this, &MotorEditView::setConstantsFromUIList);
        }
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        for (QWidget* control : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.comboBox),
                                 static_cast<QWidget*>(row.button)})
            if (control) control->show();
        constants_ui_list.push_back(row);
    }
    // Needed for the combo boxes: one that is not editable selects its first entry when filled,
    // whatever the motor's choice is.
    updateConstantsUIList();
}

void MotorEditView::placeConstantsUIList()
{
    // Rows go down the panel from just above the inspector's place.
    for (std::size_t i = 0; i < constants_ui_list.size(); ++i) {
        // Rows are 30 apart, measured from the bottom: at a height of 600 they go to 390, 360, 330
        // and so on.
        const float y = float(height()) - 210.0f - 30.0f * float(i);
        const motorConstantsUI& row = constants_ui_list[i];
        setViewOriginFromBottom(row.label, 5, y);
        if (row.comboBox) setViewOriginFromBottom(row.comboBox, 125, y);
        if (row.button) setViewOriginFromBottom(row.button, 125, y);
    }
}

void MotorEditView::updateConstantsUIList()
{
    dataExchangeWorker* worker = selectedWorker();
    if (!worker) return;
    const std::vector<dataExchangeConstant> constants = worker->getProperties();
    // A different count means the rows were built for another motor, and matching by index would
    // then mix up settings.
    if (constants.empty() || constants.size() != constants_ui_list.size()) return;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const motorConstantsUI& row = constants_ui_list[i];
        if (row.button) row.button->setText(QString::fromStdString(constants[i].text));
        // A choice without an entry gives index -1, which leaves the box blank;
        // setConstantsFromUIList passes over such a row.
        if (row.comboBox) row.comboBox->setCurrentIndex(row.comboBox->findData(constants[i].choice));
    }
}

// Collects the rows that differ from the motor first, and only then touches the undo list and the
// motor. All differences of one call thus share one undo step and one bake.
void MotorEditView::setConstantsFromUIList()
{
    dataExchangeWorker* worker = selectedWorker();
    if (!worker) return;
    const std::vector<dataExchangeConstant> constants = worker->getProperties();
    // Rows left from a motor with another number of settings must not be written into this one.
    if (constants.empty() || constants.size() != constants_ui_list.size()) return;
    std::vector<dataExchangeConstant> changes;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const motorConstantsUI& row = constants_ui_list[i];
        dataExchangeConstant value(constants[i].kind, constants[i].name);
        if (constants[i].kind == 3 && row.button) {
            value.text = row.button->text().toStdString();
            if (value.text != constants[i].text) changes.push_back(value);
        } else if (constants[i].kind == 4 && row.comboBox && row.comboBox->currentIndex() >= 0) {
            value.choice = row.comboBox->currentData().toInt();
            if (value.choice != constants[i].choice) changes.push_back(value);
        }
    }
    // Picking the value already set ends here, with no undo step and no bake.
    if (changes.empty()) return;
    // Taken before the first write, so that undo returns to the old values.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    int changed = 0;
    // The lambda counts into a local variable that is read right after, so underDrawLock has to
    // run it before returning.
    hosts.rig.underDrawLock([&] {
        // The shared descriptor may have been bound elsewhere meanwhile.
        if (meshBonesMotor* motor = engine_state::getSelectedBoneMotor()) worker->bindIfType(motor);
        for (const dataExchangeConstant& value : changes)
            if (worker->setProperty(value)) ++changed;
    });
    if (changed > 0) {
        hosts.rig.askForBake();
    } else {
        // Nothing took: the rows show the motor as it is.
        updateConstantsUIList();
    }
}

void MotorEditView::installMotorBtnClick()
{
    if (MotorInstallWindowController* sheet = hosts.dialogs.motorInstallWindow()) sheet->showSheet(window());
}

// The first entry opens the conversion sheet for the selected motor. The two ALL entries ask only
// for a detail and go through convertAllToFK.
void MotorEditView::convertFKBtnClick()
{
    QMenu* menu = motorPanels::popUpMenu("Convert to FK Method", convertFKMotorsBtn, this);
    connect(menu->addAction("Convert Selected Motor to FK/Free FK"), &QAction::triggered, this,
            &MotorEditView::runRegularConvertFK);
    connect(menu->addAction("Convert ALL Motors to FK"), &QAction::triggered, this, &MotorEditView::runAllConvertFK);
    connect(menu->addAction("Convert ALL Motors to Free FK"), &QAction::triggered, this,
            &MotorEditView::runAllConvertFreeFK);
    menu->addSeparator();
}

void MotorEditView::pathTransferMotorBtnClick()
{
    PartsTransferWindowController* transfer = hosts.dialogs.pathTransferWindow();
    // Checked here too, although the button is disabled without a fitting motor, because the slot
    // is public and can be called directly.
    if (!transfer || !engine_state::getSelectedBoneMotor()) return;
    transfer->reloadData();
    transfer->updateModes();
    transfer->runModal();
}

void MotorEditView::textBtnClick(int row)
{
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    // Only the first row ever has a picker. It must be a text row, since its button is used below.
    if (!motor || row != 0 || row >= int(constants_ui_list.size())) return;
    std::string name;
    if (motor->getTypeName() == kCustomCycleType) {
        name = hosts.dialogs.pickAnimCapture();
    } else {
        PathBonesListWindowController* picker = hosts.dialogs.pathBonesWindow();
        if (!picker) return;
        picker->reloadData();
        picker->exec();
        // A cancelled pick leaves the last confirmed path, which applies again.
        name = picker->getSelectedPathName();
    }
    if (name.empty()) return;
    // The button's text serves as the input field: setConstantsFromUIList reads it back and
    // compares it with the motor. If the motor holds "A", picking "B" makes one change, while
    // picking "A" again makes none.
    constants_ui_list[std::size_t(row)].button->setText(QString::fromStdString(name));
    setConstantsFromUIList();
}

void MotorEditView::runRegularConvertFK()
{
    ConvertFKViewController* sheet = hosts.dialogs.convertFKWindow();
    if (!sheet) return;
    sheet->reloadInfo();
    sheet->showSheet(window());
}

void MotorEditView::runAllConvertFK()
{
    if (const auto detail = askConversionDetail("Enter FK Conversion Detail ( 50 is the default, range is 1 to 100)"))
        convertAllToFK(*detail, false);
}

void MotorEditView::runAllConvertFreeFK()
{
    if (const auto detail =
            askConversionDetail("Enter Free FK Conversion Detail ( 50 is the default, range is 1 to 100)"))
        convertAllToFK(*detail, true);
}

// The field text goes in as the proposed default and comes back as what the user typed. Cancelling
// and a refused text both give nothing, but only the refused text raises an error.
std::optional<float> MotorEditView::askConversionDetail(const std::string& message)
{
    tvk::ui_bridge::alertRequest alert;
    alert.message = message;
    alert.buttons = {"Ok", "Cancel"};
    alert.hasTextField = true;
    alert.fieldText = std::to_string(ConvertFKViewController::kDefaultDetail);
    // The result is the index of the pressed button, 0 being "Ok".
    if (tvk::ui_bridge::runAlert(alert) != 0) return std::nullopt;
    const std::optional<float> detail = parseConversionDetail(QString::fromStdString(alert.fieldText));
    if (!detail)
        tvk::ui_bridge::showErrorAlert("Invalid Conversion Detail",
                                        "The detail must be a number from 1 to 100. No motor was converted.");
    return detail;
}

std::optional<float> MotorEditView::parseConversionDetail(const QString& text)
{
    bool ok = false;
    const float detail = text.trimmed().toFloat(&ok);
    // Qt also reads "inf" and "nan" as numbers, so a successful parse is not enough; std::clamp
    // would let a NaN through.
    if (!ok || !std::isfinite(detail)) return std::nullopt;
    // A number out of range is pulled in, not refused: "250" gives 100 and "-3" gives 1, while
    // "abc" or an empty field gave nothing above.
    return std::clamp(detail, 1.0f, 100.0f);
}

void MotorEditView::convertAllToFK(float detail, bool useFreeFK)
{
    // The engine call takes the flag first and the detail second, the reverse of this method. Bool
    // and float convert silently, so a swap would still compile.
    motorPanels::runFKConversion(
        hosts.rig, [&] { engine_state::convertAllMotorsToFK(useFreeFK, detail); }, this);
}

void MotorEditView::removeMotorBtnClick()
{
    QMenu* menu = motorPanels::popUpMenu("Remove Motor(s)", removeMotorBtn, this);
    connect(menu->addAction("Remove/Clear Animation from Selected Motor"), &QAction::triggered, this,
            &MotorEditView::removeSelectedMotorBtn);
    connect(menu->addAction("Remove/Clear Animation from ALL Motors"), &QAction::triggered, this,
            &MotorEditView::removeAllMotorsBtn);
}

// A motor is cleared by installing a fresh FK motor on the selected bones.
void MotorEditView::removeSelectedMotorBtn()
{
    MotorInstallWindowController* install = hosts.dialogs.motorInstallWindow();
    if (!install) return;
    // doInstallMotor records no undo step itself, so it is done here, before the change.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    const auto [installed, message] = install->doInstallMotor("meshFKMotor");
    if (!installed) showInstallError(message);
    // Also announced after a refused install, because doInstallMotor has by then asked for a bake
    // and cleared the keys editor either way.
    announceMotorChange();
}

void MotorEditView::removeAllMotorsBtn()
{
    MotorInstallWindowController* install = hosts.dialogs.motorInstallWindow();
    if (!install) return;
    // One step covers the whole clearing, however many motors there are.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    install->doClearAllMotors();
    announceMotorChange();
}

// This panel observes the posted name too, but its handler only queues another refresh; the direct
// call updates it at once.
void MotorEditView::announceMotorChange()
{
    QTimer::singleShot(0, this, [this] {
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
        updateViewData();
    });
}

void MotorEditView::showBonesCheckClick()
{
    engine_state::setItemVisible(kPlaybackCategory, kPlaybackItem, showBonesPlaybackCheckbox->isChecked());
}
