/*
 * Builds the formula dialog and applies what was typed to one curve. setInterp has to come before
 * updateUI and okClick, since both work on the stored curve pointer; updateUI then fills the name
 * and the frame fields. okClick reads the fields, takes an undo state and runs the formula through
 * the canvas's draw lock, or directly when there is no canvas or the lock call reports false.
 * Success closes the dialog as accepted; failure drops the undo state and leaves the fields as
 * typed for another try.
 */
#include "app/animate/expression_window_controller.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "document/undo_snapshots.h"
#include "motors/framework/curve_keying.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace engine_state = tvk::engine_state;

ExpressionWindowController::ExpressionWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("ExpressionWindowController");
    setWindowTitle("Expression");
    setWindowModality(Qt::ApplicationModal);
    targetLabel = new QLabel(this);
    targetLabel->setObjectName("targetLabel");
    startTimeText = new QLineEdit(this);
    startTimeText->setObjectName("startTimeText");
    endTimeText = new QLineEdit(this);
    endTimeText->setObjectName("endTimeText");
    expressionTextField = new QLineEdit(this);
    expressionTextField->setObjectName("expressionTextField");
    expressionTextField->setPlaceholderText("sin(t) * 10 + x");
    timeAwareBtn = new QCheckBox("Time aware ( t is the frame )", this);
    timeAwareBtn->setObjectName("timeAwareBtn");

    auto* form = new QFormLayout;
    form->addRow("Property:", targetLabel);
    form->addRow("Start Frame:", startTimeText);
    form->addRow("End Frame:", endTimeText);
    form->addRow("Expression:", expressionTextField);
    form->addRow("", timeAwareBtn);
    const okCancelButtons buttons = layOutFormDialog(this, form);
    okBtn = buttons.ok;
    cancelBtn = buttons.cancel;
    resize(420, 220);

    connect(okBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
}

void ExpressionWindowController::setInterp(basicInterpolator* curve, const std::string& name)
{
    target_interp = curve;
    target_name = name;
}

void ExpressionWindowController::updateUI()
{
    // Without a curve the fields keep what they held. The formula and the time-aware box are not
    // touched here, so they carry over from one curve to the next.
    if (!target_interp) return;
    targetLabel->setText(QString::fromStdString(target_name));
    const auto [start, end] = engine_state::getGlobalTimeRange();
    startTimeText->setText(QString::number(start));
    endTimeText->setText(QString::number(end));
}

void ExpressionWindowController::okClick()
{
    const std::string expression = expressionTextField->text().toStdString();
    // Text that holds no integer reads as 0.
    const int start = startTimeText->text().trimmed().toInt();
    const int end = endTimeText->text().trimmed().toInt();
    const bool timeAware = timeAwareBtn->isChecked();
    bool applied = false;
    std::string error;
    auto apply = [&] {
        // The undo state is taken before the curve changes, so that it holds the old points.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        applied = meshBoneUtil::applyExpressionToCurve(expression, target_interp, start, end, timeAware, error,
                                                       meshBoneUtil::curveFitTolerance, meshBoneUtil::curveFitError);
        // A failed formula must not leave an undo step that would undo nothing.
        if (!applied) engine_state::discardLastUndoState(engine_state::UNDO_ANIMATION);
    };
    RigRenderView* canvas = host.canvas();
    // A false result is taken to mean that the work did not run, so it runs here instead. The
    // lambda writes to locals by reference and applied is read on the next line, so the work has
    // to be finished by then.
    if (!canvas || !canvas->runUnderDrawLock(apply)) apply();
    if (applied) {
        if (canvas) canvas->setRecomputeCache(true);
        done(QDialog::Accepted);
        return;
    }
    tvk::ui_bridge::alertRequest alert;
    alert.style = tvk::ui_bridge::alertStyle::critical;
    alert.message = "Error in expression!";
    alert.informativeText = error;
    alert.buttons = {"OK"};
    tvk::ui_bridge::runAlert(alert);
}

void ExpressionWindowController::cancelClick()
{
    done(QDialog::Rejected);
}
