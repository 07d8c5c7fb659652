/*
 * Holds three modal dialogs that treat their input differently. The export table writes each
 * edited cell straight into engine_state's range map, so closing it has nothing to cancel. The
 * loop window changes the clip only on OK, under the draw lock, and accepts only if that worked.
 * The range entry changes nothing outside itself: the caller fills it, runs it, checks getDoneVal
 * and then reads the two frames.
 */
#include "app/animate/anim_range_windows.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/playback_view.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_hosts.h"
#include "model/mesh_anim_clip.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/motion_tools.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

QHBoxLayout* okCancelRow(QPushButton* cancel, QPushButton* ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    ok->setDefault(true);
    return row;
}

} // namespace

// ---- Export frame ranges ----

AnimFrameRangeWindowController::AnimFrameRangeWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("AnimFrameRangeWindowController");
    setWindowTitle("Export Frame Ranges");
    setWindowModality(Qt::ApplicationModal);
    animList = new QTableWidget(0, 3, this);
    animList->setObjectName("animList");
    animList->setHorizontalHeaderLabels({"Animation Clip", "Start Frame", "End Frame"});
    animList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    animList->verticalHeader()->hide();
    closeBtn = new QPushButton("Close", this);
    closeBtn->setObjectName("closeBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(animList, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(closeBtn);
    layout->addLayout(row);
    resize(480, 320);
    connect(closeBtn, &QPushButton::clicked, this, [this] { closeOutWindow(); });
    connect(animList, &QTableWidget::cellChanged, this, [this](int r, int c) { storeEditedCell(r, c); });
}

// Works in two passes: first the map gets an entry for every clip, then the table is filled from
// it with row i showing clip i, the pairing storeEditedCell uses to find the name.
void AnimFrameRangeWindowController::reloadData()
{
    engine_state::exportFrameRangeMap& ranges = engine_state::getExportFrameRangeMap();
    const std::vector<meshAnimClip>& clips = engine_state::getAnimClips();
    for (const meshAnimClip& clip : clips) {
        std::pair<int32_t, int32_t> range(clip.start_time, clip.end_time);
        const auto stored = ranges.find(clip.getName());
        if (stored != ranges.end()) {
            const auto inside = [&](int32_t f) { return f >= clip.start_time && f <= clip.end_time; };
            // Each end is checked alone, and one outside the clip falls back to the clip's own
            // start or end, not to the nearest frame. For a clip of 0 to 100, a stored 20 to 150
            // becomes 20 to 100, and a stored start of 150 becomes 0.
            range.first = inside(stored->second.first) ? stored->second.first : clip.start_time;
            range.second = inside(stored->second.second) ? stored->second.second : clip.end_time;
        }
        ranges[clip.getName()] = range;
    }
    // setItem fires cellChanged just as typing does, which would send every cell placed here back
    // through storeEditedCell; the flag makes that return at once.
    filling = true;
    animList->setRowCount(int(clips.size()));
    for (size_t i = 0; i < clips.size(); ++i) {
        const std::pair<int32_t, int32_t> range = ranges[clips[i].getName()];
        auto* name = new QTableWidgetItem(QString::fromStdString(clips[i].getName()));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        animList->setItem(int(i), 0, name);
        animList->setItem(int(i), 1, new QTableWidgetItem(QString::number(range.first)));
        animList->setItem(int(i), 2, new QTableWidgetItem(QString::number(range.second)));
    }
    filling = false;
}

void AnimFrameRangeWindowController::storeEditedCell(int row, int column)
{
    const std::vector<meshAnimClip>& clips = engine_state::getAnimClips();
    if (filling || row < 0 || size_t(row) >= clips.size() || (column != 1 && column != 2)) return;
    // Text that isn't a whole number gives 0: " 12 " is stored as 12, while "12.5" and "abc" are
    // stored as 0.
    const int32_t value = animList->item(row, column)->text().trimmed().toInt();
    std::pair<int32_t, int32_t>& range = engine_state::getExportFrameRangeMap()[clips[size_t(row)].getName()];
    (column == 1 ? range.first : range.second) = value;
    // The cell shows what was stored; clamping waits for the next opening.
    filling = true;
    animList->item(row, column)->setText(QString::number(value));
    filling = false;
}

// Marks the project changed even when no cell was edited; reloadData may already have added or
// clamped entries in the map.
void AnimFrameRangeWindowController::closeOutWindow()
{
    engine_state::setProjectChanged(true);
    done(QDialog::Accepted);
}

// Escape and the title bar's close button arrive here and leave the same way as Close, because the
// edits are already stored.
void AnimFrameRangeWindowController::reject()
{
    closeOutWindow();
}

// ---- Loop ----

AnimLoopWindowController::AnimLoopWindowController(rigMotorEdits& rig, animatePageHost& host, QWidget* parent)
    : QDialog(parent), rig(rig), host(host)
{
    setObjectName("AnimLoopWindowController");
    setWindowTitle("Loop Animation");
    setWindowModality(Qt::ApplicationModal);
    blendTextField = new QLineEdit("10", this);
    blendTextField->setObjectName("blendTextField");
    blendTextField->setValidator(new QIntValidator(0, 100000, blendTextField));
    convertDetailSlider = new QSlider(Qt::Horizontal, this);
    convertDetailSlider->setObjectName("convertDetailSlider");
    convertDetailSlider->setRange(1, 100);
    convertDetailSlider->setValue(50);
    okBtn = new QPushButton("OK", this);
    okBtn->setObjectName("okBtn");
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    auto* form = new QFormLayout;
    form->addRow("Blend Frames:", blendTextField);
    form->addRow("Conversion Detail:", convertDetailSlider);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Makes the bone animation of the clip loop, converting its motors to FK keys.", this));
    layout->addLayout(form);
    layout->addLayout(okCancelRow(cancelBtn, okBtn));
    connect(okBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
}

void AnimLoopWindowController::okClick()
{
    // An emptied field reads as 0, which the message below names as an allowed blend; the
    // validator keeps typed numbers within 0 to 100000.
    const int32_t blend = blendTextField->text().trimmed().toInt();
    const float detail = float(convertDetailSlider->value());
    // The loop takes its own undo snapshot once it knows it changes something.
    bool looped = false;
    // The result leaves the callback through looped, so underDrawLock must have run it before
    // returning.
    rig.underDrawLock([&] { looped = engine_state::makeAnimationLoop(blend, detail); });
    if (!looped) {
        // The window stays open with what was typed, so the blend can be mended.
        tvk::ui_bridge::showErrorAlert("Could not make the loop",
                                        "The blend must span more than 10 frames and leave frames of the clip "
                                        "before it, or be 0; the clip's animation must be baked.");
        return;
    }
    // Reached only after a loop was made. The window's own text says the motors become FK keys, so
    // the chosen motor and the keys editor are let go rather than left on the earlier keys, and a
    // new bake is asked for.
    motorPanels::dropSelectedBoneMotor(rig);
    rig.askForBake();
    rig.clearKeysEditor();
    if (PlaybackView* bar = host.playbackBar()) bar->updateFrameRangeData();
    done(QDialog::Accepted);
}

void AnimLoopWindowController::cancelClick()
{
    done(QDialog::Rejected);
}

// ---- Range entry ----

RangeInputWindowController::RangeInputWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("RangeInputWindowController");
    setWindowModality(Qt::ApplicationModal);
    startText = new QLineEdit(this);
    startText->setObjectName("startText");
    endText = new QLineEdit(this);
    endText->setObjectName("endText");
    okBtn = new QPushButton("OK", this);
    okBtn->setObjectName("okBtn");
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    auto* form = new QFormLayout;
    form->addRow("Start Frame:", startText);
    form->addRow("End Frame:", endText);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(cancelBtn, okBtn));
    connect(okBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
}

// Leaves done_val alone; it is set by the way the dialog is closed, so getDoneVal has a meaning
// only after exec returns.
void RangeInputWindowController::prepareWithRange(int32_t start, int32_t end)
{
    startText->setText(QString::number(start));
    endText->setText(QString::number(end));
}

// The field has no validator, so the text is read as it stands: "-5" gives -5, while an empty
// field or "12a" gives 0.
int32_t RangeInputWindowController::getStart() const
{
    return startText->text().trimmed().toInt();
}

int32_t RangeInputWindowController::getEnd() const
{
    return endText->text().trimmed().toInt();
}

void RangeInputWindowController::okClick()
{
    done_val = 1;
    done(QDialog::Accepted);
}

void RangeInputWindowController::cancelClick()
{
    done_val = 0;
    done(QDialog::Rejected);
}

// Escape and the close button count as Cancel. Without this override they would leave done_val as
// it was, and a 1 from an earlier OK would pass for a new one. cancelClick calls done, not reject,
// so the two don't call each other in a loop.
void RangeInputWindowController::reject()
{
    cancelClick();
}
