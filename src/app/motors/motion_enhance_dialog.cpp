/*
 * Builds a settings form for one motor from its list of constants, then runs the motor over a
 * range of frames. The form and the run are tied by order: controls_list holds one widget for each
 * constant that has a control, and okClick walks the constants again in the same order to read
 * them. Nothing reaches the motor until all the fields have been read. The frame range outlives
 * the dialog and is offered again at the next opening.
 */
#include "app/motors/motion_enhance_dialog.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_hosts.h"
#include "motors/forward_bone_motors.h"
#include "platform/ui_bridge.h"
#include "state/engine_state.h"
#include "state/motion_tools.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace {

namespace engine_state = tvk::engine_state;

// The range last run, for the rest of the process; -1 until the first run.
int rememberedStart = -1;
int rememberedEnd = -1;
// The slider's starting value, and the detail passed to the run for a motor that has no slider.
constexpr float kDefaultDetail = 50.0f;

// Sized, then placed from the dialog's lower left as the rows are given.
template <typename View>
View* placed(View* view, int x, int y, int width, int height)
{
    // A position measured from the lower left becomes Qt's upper left only with the view's own
    // height, so the size has to be set first.
    view->resize(width, height);
    setViewOriginFromBottom(view, float(x), float(y));
    return view;
}

// Empty when the text is not a finite number. The extra test is needed because toFloat accepts
// "inf" and "nan" as numbers.
std::optional<float> numberIn(const QLineEdit* field)
{
    bool ok = false;
    const float value = field->text().trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Takes whole numbers only: "12" and " 12 " pass, "12.5" and an empty field do not.
std::optional<int> frameIn(const QLineEdit* field)
{
    bool ok = false;
    const int frame = field->text().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return frame;
}

void refuse(const QString& why)
{
    tvk::ui_bridge::showErrorAlert("Invalid Motion Enhance Settings", why.toStdString());
}

} // namespace

MotionEnhanceDialog::MotionEnhanceDialog(rigMotorEdits& rig, QWidget* parent) : QDialog(parent), rig(rig)
{
    setObjectName("MotionEnhanceDialog");
    setModal(true);
}

// Keeps the pointer without owning it, so the motor must live as long as the dialog may run it.
// The form is built here by adding widgets and removing none, so use one dialog for one motor. A
// null motor builds no form, and okClick does nothing.
void MotionEnhanceDialog::setForwardMotor(forwardBoneMotor* motor)
{
    forward_motor = motor;
    if (forward_motor) windowDidLoad();
}

void MotionEnhanceDialog::windowDidLoad()
{
    setWindowTitle(QString::fromStdString(forward_motor->getDisplayName()));
    const int settings = int(forward_motor->constants.size());
    // Sized first: the rows are placed from its lower edge.
    setFixedSize(550, settings * 60 + 150);

    // Rows go downwards in steps of 50. With two constants the window is 270 high, the settings
    // lie at 200 and 150, the times at 100 and the detail at 50, which leaves the buttons clear at
    // 10.
    int y = settings * 60 + 80;
    for (const dataExchangeConstant& setting : forward_motor->constants) {
        const QString name = QString::fromStdString(setting.name);
        // Kind 2 is edited as a number and kind 0 as a tick. Another kind gets no widget and no
        // entry in controls_list, though its row space stays empty. okClick must make the same
        // distinction.
        if (setting.kind == 2) {
            placed(new QLabel(name, this), 10, y, 150, 20);
            std::ostringstream number;
            number << setting.number;
            auto* field = placed(new QLineEdit(QString::fromStdString(number.str()), this), 190, y, 100, 20);
            field->setObjectName(name);
            controls_list.push_back(field);
        } else if (setting.kind == 0) {
            auto* check = placed(new QCheckBox(name, this), 10, y, 150, 20);
            check->setObjectName(name);
            check->setChecked(setting.flag);
            controls_list.push_back(check);
        }
        y -= 50;
    }

    // The first opening offers ten frames on either side of the current one, cut to the global
    // range: at frame 5 of 0 to 100 that is 0 to 15. Later openings show the remembered numbers as
    // they are.
    if (rememberedStart == -1 && rememberedEnd == -1) {
        const int32_t current = engine_state::getCurrentTime();
        const auto [first, last] = engine_state::getGlobalTimeRange();
        rememberedStart = std::max(current - 10, first);
        rememberedEnd = std::min(current + 10, last);
    }
    placed(new QLabel("Start Time:", this), 10, y, 100, 20);
    placed(new QLabel("End Time:", this), 160, y, 100, 20);
    startTimeText = placed(new QLineEdit(QString::number(rememberedStart), this), 80, y, 60, 20);
    startTimeText->setObjectName("startTimeText");
    endTimeText = placed(new QLineEdit(QString::number(rememberedEnd), this), 222, y, 60, 20);
    endTimeText->setObjectName("endTimeText");

    // The detail is how closely the baked motion is keyed: only a motor that bakes takes one.
    if (forward_motor->bakesCache()) {
        // Without this row detailSlider stays null, which okClick takes as the sign to use the
        // default.
        y -= 50;
        placed(new QLabel("Detail:", this), 10, y, 80, 20);
        detailSlider = placed(new QSlider(Qt::Horizontal, this), 95, y, 100, 20);
        detailSlider->setObjectName("detailSlider");
        detailSlider->setRange(10, 100);
        detailSlider->setValue(int(kDefaultDetail));
    }

    okBtn = placed(new QPushButton("Run", this), 380, 10, 60, 30);
    okBtn->setObjectName("okBtn");
    okBtn->setDefault(true);
    cancelBtn = placed(new QPushButton("Cancel", this), 460, 10, 60, 30);
    cancelBtn->setObjectName("cancelBtn");
    cancelBtn->setAutoDefault(false);
    connect(okBtn, &QPushButton::clicked, this, &MotionEnhanceDialog::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &MotionEnhanceDialog::cancelClick);
}

void MotionEnhanceDialog::okClick()
{
    if (!forward_motor) return;
    const std::optional<int> start = frameIn(startTimeText), end = frameIn(endTimeText);
    if (!start || !end) {
        refuse("The start and end times must be whole frame numbers.");
        return;
    }
    // Every field is read before the motor takes any of them.
    std::vector<dataExchangeConstant> settings = forward_motor->constants;
    // Counts widgets, not constants, and moves on only for the kinds that have one. For kinds 2,
    // 1, 0 the first reads widget 0, the second none and the third widget 1. The casts rely on
    // this match with windowDidLoad.
    std::size_t control = 0;
    for (dataExchangeConstant& setting : settings) {
        if (setting.kind == 2) {
            const std::optional<float> number = numberIn(static_cast<QLineEdit*>(controls_list[control++]));
            if (!number) {
                // Only the local copy has been touched so far, so returning leaves the motor as it
                // was and the dialog open for a correction.
                refuse(QString("%1 must be a number.").arg(QString::fromStdString(setting.name)));
                return;
            }
            setting.number = *number;
        } else if (setting.kind == 0) {
            setting.flag = static_cast<QCheckBox*>(controls_list[control++])->isChecked();
        }
    }
    // Remembered before the run, so a range that the run turns down is offered again as well.
    rememberedStart = *start;
    rememberedEnd = *end;
    forward_motor->constants = settings;

    const float detail = detailSlider ? float(detailSlider->value()) : kDefaultDetail;
    bool ran = false;
    // The order and limits of the two frames are not tested here; the run reports by its result
    // whether it took them.
    rig.underDrawLock(
        [&] { ran = engine_state::runForwardBoneMotor(*forward_motor, float(*start), float(*end), detail); });
    rig.bakeBeforeNextFrame();
    // Closed before a failed run is reported, so the message does not appear on top of the form.
    closeOutWindow();
    if (!ran)
        tvk::ui_bridge::showErrorAlert(
            "Unable run Motion Enhance",
            QString("Nothing was changed: frames %1 to %2 must lie within the clip's frame range.")
                .arg(*start)
                .arg(*end)
                .toStdString());
}

void MotionEnhanceDialog::cancelClick()
{
    closeOutWindow();
}

void MotionEnhanceDialog::closeOutWindow()
{
    // Running and cancelling both end with Rejected, so the dialog's result does not tell whether
    // the motor ran.
    done(QDialog::Rejected);
}
