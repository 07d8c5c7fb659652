/*
 * Moves the current frame of the animation by clicks, typed numbers, a slider or running playback.
 * Each of these paths writes the frame into the engine state first, has the canvas pose the
 * character at the frame read back from there, and refreshes the labels and slider from the same
 * source. The slider is set with its signals blocked, so a refresh never counts as a user's move.
 * While playing, the canvas's frame notifications drive the bar instead; they may arrive off the
 * main thread, so they decide under play_lock and queue the widget work.
 */
#include "app/animate/playback_view.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/alert_dialog.h"
#include "app/controls/disabled_tips.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/toolbar_images.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/post_notification.h"
#include "state/engine_state.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace engine_state = tvk::engine_state;

PlaybackView::PlaybackView(animatePageHost& host, QWidget* parent) : QWidget(parent), host(host)
{
    setObjectName("PlaybackView");
    setFixedSize(kWidth, kHeight);
    initUI();
    is_playing = false;
    store_play_time = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { frameChangeNotify(); }, MAIN_NOTIFY_FRAME_CHANGE);
    // An opened project or another clip brings its own range.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            // Queued, so isPlaying is tested when the main thread gets to it and not when the clip
            // changed. During playback the refresh is left to frameChangeNotify.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!isPlaying()) updateFrameInfo();
                },
                Qt::QueuedConnection);
        },
        MAIN_NOTIFY_ANIM_CLIP_CHANGE);
}

PlaybackView::~PlaybackView()
{
    // Both observers capture a bare this, so they must be gone before the object is.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

RigRenderView* PlaybackView::canvas() const
{
    return host.canvas();
}

void PlaybackView::place(QWidget* control, float x, float y, float w, float h)
{
    // Turns a bottom-left origin into Qt's top-left one: with the bar 46 high, a button at y 0 and
    // height 25 gets top 21, and a label at y 30 and height 15 gets top 1. Fractions are cut off,
    // so x 32.5 becomes 32.
    control->setGeometry(int(x), int(float(kHeight) - y - h), int(w), int(h));
}

QToolButton* PlaybackView::createButtonWithImage(const char* image, float x, float y, float w, float h)
{
    auto* button = new QToolButton(this);
    button->setIcon(toolbarImage(image));
    // Leaves three pixels of margin on each side: a 25 pixel button gets a 19 pixel icon.
    button->setIconSize(QSize(int(w) - 6, int(h) - 6));
    button->setAutoRaise(true);
    place(button, x, y, w, h);
    return button;
}

void PlaybackView::initUI()
{
    auto textButton = [this](const char* name, const char* title, float x, float y, float w, float h) {
        auto* button = new QPushButton(title, this);
        button->setObjectName(name);
        button->setFlat(true);
        QFont font = button->font();
        font.setPixelSize(11);
        button->setFont(font);
        place(button, x, y, w, h);
        return button;
    };
    timeStartBtn = textButton("timeStartBtn", "0", 5, 30, 50, 15);
    timeEndBtn = textButton("timeEndBtn", "24", 175, 30, 50, 15);
    timeCurrentBtn = textButton("timeCurrentBtn", "0", 175, 0, 50, 20);
    timeSlider = new QSlider(Qt::Horizontal, this);
    timeSlider->setObjectName("timeSlider");
    place(timeSlider, 60, 27, 110, 20);

    backSkipBtn = createButtonWithImage("ui-toolbar-backskip.png", 5, 0, 25, 25);
    backSkipBtn->setObjectName("backSkipBtn");
    backwardBtn = createButtonWithImage("ui-toolbar-backward.png", 32.5f, 0, 25, 25);
    backwardBtn->setObjectName("backwardBtn");
    playBtn = createButtonWithImage("ui-toolbar-play.png", 60, 0, 25, 25);
    playBtn->setObjectName("playBtn");
    forwardBtn = createButtonWithImage("ui-toolbar-forward.png", 87.5f, 0, 25, 25);
    forwardBtn->setObjectName("forwardBtn");
    forwardSkipBtn = createButtonWithImage("ui-toolbar-skip.png", 115, 0, 25, 25);
    forwardSkipBtn->setObjectName("forwardSkipBtn");
    repeatBtn = createButtonWithImage("ui-toolbar-repeat.png", 142.5f, 0, 25, 25);
    repeatBtn->setObjectName("repeatBtn");
    repeatBtn->setCheckable(true);

    connect(playBtn, &QToolButton::clicked, this, [this] { playClick(); });
    connect(repeatBtn, &QToolButton::clicked, this, [this] { repeatClick(); });
    connect(backSkipBtn, &QToolButton::clicked, this, [this] { backSkipClick(); });
    connect(forwardSkipBtn, &QToolButton::clicked, this, [this] { forwardSkipClick(); });
    connect(backwardBtn, &QToolButton::clicked, this, [this] { backwardClick(); });
    connect(forwardBtn, &QToolButton::clicked, this, [this] { forwardClick(); });
    connect(timeSlider, &QSlider::valueChanged, this, [this] { timeSliderChange(); });
    connect(timeStartBtn, &QPushButton::clicked, this, [this] { timeStartClick(); });
    connect(timeEndBtn, &QPushButton::clicked, this, [this] { timeEndClick(); });
    connect(timeCurrentBtn, &QPushButton::clicked, this, [this] { timeCurrentClick(); });
    // Comes last because it writes to the three labels and the slider, which must all exist by
    // now.
    updateFrameInfo();
}

void PlaybackView::setSliderFromFrame(int32_t frame)
{
    const auto [start, end] = engine_state::getGlobalTimeRange();
    // Without the block, setRange or setValue would fire valueChanged and run timeSliderChange,
    // which would store the clamped slider frame as the current one and announce a user change
    // that nobody made.
    const QSignalBlocker block(timeSlider);
    // Positions count from the start of the range: for 10 to 34 the slider runs 0 to 24, frame 20
    // sits at 10 and frame 40 is held at 24. The max keeps a reversed range at the single position
    // 0, which std::clamp below also needs, as its upper bound may not be under its lower one.
    timeSlider->setRange(0, std::max(0, end - start));
    // The slider clamps, so a frame outside the range lands on its nearer end.
    timeSlider->setValue(int(std::clamp<int64_t>(int64_t(frame) - start, 0, std::max(0, end - start))));
}

int32_t PlaybackView::getSliderFrame() const
{
    // The inverse of setSliderFromFrame: in a range starting at 10, position 10 gives frame 20.
    return engine_state::getGlobalTimeRange().first + timeSlider->value();
}

void PlaybackView::setTime(int32_t frame)
{
    // Widgets belong to the main thread: a call from elsewhere is handed over whole.
    if (!tvk::dispatch::isMainThread()) {
        QMetaObject::invokeMethod(
            this, [this, frame] { setTime(frame); }, Qt::QueuedConnection);
        return;
    }
    setSliderFromFrame(frame);
    // The slider was set silently, so the change has to be started by hand. It reads the slider
    // when it runs, so of several calls made before then the last one counts, and it does nothing
    // if playback has begun meanwhile.
    QTimer::singleShot(0, this, [this] { timeSliderChange(); });
}

void PlaybackView::timeSliderChange()
{
    // During playback the canvas owns the current frame; writing the slider's frame here would
    // fight with it.
    if (is_playing) return;
    engine_state::setCurrentTime(getSliderFrame());
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateAnimateUIControls();
    updateFrameInfo();
    tvk::postNotification(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
}

void PlaybackView::updateAnimateUIControls()
{
    RigRenderView* view = canvas();
    if (!view) return;
    view->safeUpdateRenderPose();
    // In bones mode the selected motor's selection handling is run again, since the frame under it
    // has changed.
    if (engine_state::getSelectedBoneMotor() && view->getRigMode() == rigModes::kBones)
        view->doSafeMotorSelectionChange();
}

void PlaybackView::postUserFrameChange(bool withSelection)
{
    tvk::postNotification(MAIN_NOTIFY_USER_FRAME_CHANGE, this);
    // Range changes, a typed frame and the end of playback also announce the selection; single
    // steps and skips send the frame change alone.
    if (withSelection) tvk::postNotification(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, this);
}

void PlaybackView::backwardClick()
{
    // Steps from the engine's frame and not from the slider, whose position is clamped to the
    // range and may differ from the real frame.
    engine_state::setCurrentTime(engine_state::getCurrentTime() - 1);
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateAnimateUIControls();
    updateFrameInfo();
    postUserFrameChange(false);
}

void PlaybackView::forwardClick()
{
    engine_state::setCurrentTime(engine_state::getCurrentTime() + 1);
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateAnimateUIControls();
    updateFrameInfo();
    postUserFrameChange(false);
}

void PlaybackView::backSkipClick()
{
    // Goes to the first frame of the range, which need not be 0: for 10 to 34 it is frame 10.
    engine_state::setCurrentTime(engine_state::getGlobalTimeRange().first);
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateAnimateUIControls();
    updateFrameInfo();
    postUserFrameChange(false);
}

void PlaybackView::forwardSkipClick()
{
    engine_state::setCurrentTime(engine_state::getGlobalTimeRange().second);
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateAnimateUIControls();
    updateFrameInfo();
    postUserFrameChange(false);
}

void PlaybackView::rebuildKeyRows()
{
    // The host may have no key editor, and then there are no rows to rebuild.
    if (KnotEditorHolderView* keys = host.keysEditor()) {
        keys->createEditorViews();
        keys->update();
    }
}

void PlaybackView::updateFrameRangeData()
{
    // The frame is corrected before anything is refreshed or announced, so listeners do not see
    // one outside the range. With the range cut from 0 to 24 down to 0 to 12, frame 20 becomes 0
    // and not 12; with a start raised to 10, frame 5 becomes 10.
    const auto [start, end] = engine_state::getGlobalTimeRange();
    const int32_t current = engine_state::getCurrentTime();
    // A frame past a shortened range goes back to its start.
    if (current < start || current > end) engine_state::setCurrentTime(start);
    engine_state::storeRangeInActiveClip();
    rebuildKeyRows();
    updateFrameInfo();
    if (RigRenderView* view = canvas()) view->setRecomputeCache(true);
    postUserFrameChange(true);
}

void PlaybackView::updateFrameInfo()
{
    // Call this after the engine state has been changed: everything shown is read from it, nothing
    // is passed in.
    const auto [start, end] = engine_state::getGlobalTimeRange();
    timeStartBtn->setText(QString::number(start));
    timeEndBtn->setText(QString::number(end));
    timeCurrentBtn->setText(QString::number(engine_state::getCurrentTime()));
    setSliderFromFrame(engine_state::getCurrentTime());
    timeSlider->update();
}

void PlaybackView::enableUI(bool flag)
{
    // Covers every control of the bar, play and repeat included, unlike playClick, which must
    // leave play usable so that playback can be stopped.
    for (QWidget* control :
         std::initializer_list<QWidget*>{playBtn, timeSlider, backSkipBtn, backwardBtn, forwardSkipBtn,
                                         forwardBtn, timeStartBtn, timeEndBtn, timeCurrentBtn, repeatBtn})
        enableSayingWhy(control, flag, "Finish the task in progress first.");
}

void PlaybackView::playClick()
{
    if (is_playing) {
        {
            // The lock covers the flag alone and is released before stopping. Stopping waits for
            // the canvas's draw lock, so keeping play_lock meanwhile could deadlock with a drawing
            // thread that is waiting in frameChangeNotify.
            std::lock_guard<std::mutex> lock(play_lock);
            is_playing = false;
        }
        stopPlayingAndRestoreTime();
        return;
    }
    {
        // Set before the canvas starts, because frameChangeNotify drops frames that arrive while
        // the flag is false.
        std::lock_guard<std::mutex> lock(play_lock);
        is_playing = true;
    }
    playBtn->setIcon(toolbarImage("ui-toolbar-stop.png"));
    if (RigRenderView* view = canvas()) view->setShouldPlayback(true);
    // The three number buttons stay enabled, but their click handlers return at once while
    // playing.
    for (QWidget* control : {static_cast<QWidget*>(timeSlider), static_cast<QWidget*>(backSkipBtn),
                             static_cast<QWidget*>(backwardBtn), static_cast<QWidget*>(forwardSkipBtn),
                             static_cast<QWidget*>(forwardBtn)})
        enableSayingWhy(control, false, "Stop playback first.");
    tvk::postNotification(MAIN_NOTIFY_ANIM_START_PLAYING, this);
    // The frame itself, not its label, which may not have caught up yet.
    store_play_time = engine_state::getCurrentTime();
}

void PlaybackView::repeatClick()
{
    // frameChangeNotify reads the button itself, so a switch made during playback also decides
    // whether the bar stops at the end.
    if (RigRenderView* view = canvas()) view->setShouldRepeatPlayback(repeatBtn->isChecked());
}

void PlaybackView::frameChangeNotify()
{
    std::lock_guard<std::mutex> lock(play_lock);
    // Drops a frame that was still on its way when playback stopped.
    if (!is_playing) return;
    // With the range 0 to 24 and repeat off, frame 23 goes on and frame 24 stops.
    const bool goOn = repeatBtn->isChecked() || engine_state::getCurrentTime() < engine_state::getGlobalTimeRange().second;
    // Cleared here and not in the queued call, so further frames arriving before that call runs
    // return above and the stop is queued once.
    if (!goOn) is_playing = false;
    // The interface is updated on the main thread, never waited for.
    QMetaObject::invokeMethod(
        this,
        [this, goOn] {
            if (goOn)
                updateFrameInfo();
            else
                stopPlayingAndRestoreTime();
        },
        Qt::QueuedConnection);
}

void PlaybackView::stopPlayingAndRestoreTime()
{
    playBtn->setIcon(toolbarImage("ui-toolbar-play.png"));
    // The canvas takes its draw lock to stop, so no frame of playback is left running after
    // this returns; nothing has to sleep.
    if (RigRenderView* view = canvas()) view->setShouldPlayback(false);
    // Only after the canvas has stopped, or a last playback frame could overwrite the restored
    // one. Play pressed at frame 5 ends back at 5, wherever playback got to. Both callers have
    // already cleared is_playing.
    engine_state::setCurrentTime(store_play_time);
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateAnimateUIControls();
    for (QWidget* control : {static_cast<QWidget*>(timeSlider), static_cast<QWidget*>(backSkipBtn),
                             static_cast<QWidget*>(backwardBtn), static_cast<QWidget*>(forwardSkipBtn),
                             static_cast<QWidget*>(forwardBtn)})
        enableSayingWhy(control, true, QString());
    tvk::postNotification(MAIN_NOTIFY_ANIM_END_PLAYING, this);
    postUserFrameChange(true);
    updateFrameInfo();
}

bool PlaybackView::askFrame(const char* message, int32_t shown, int32_t& entered)
{
    tvk::ui_bridge::alertRequest request;
    request.message = message;
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = std::to_string(shown);
    alertDialog alert(request, window());
    if (auto* field = alert.findChild<QLineEdit*>("alertTextField"))
        field->setValidator(new NumbersOnly(field));
    alert.exec();
    // Buttons are numbered in the order given, so 0 is OK. On any other answer the caller's value
    // stays untouched.
    if (alert.pressedButton() != 0) return false;
    // Empty text and a lone sign count as 0.
    entered = alert.fieldText().toInt();
    return true;
}

void PlaybackView::timeStartClick()
{
    if (is_playing) return;
    int32_t value = 0;
    if (!askFrame("Enter Start Frame:", engine_state::getGlobalTimeRange().first, value)) return;
    // Replaces the start and keeps the end as it stands once the alert has closed;
    // updateFrameRangeData then brings the current frame into the new range.
    engine_state::setGlobalTimeRange(value, engine_state::getGlobalTimeRange().second);
    updateFrameRangeData();
}

void PlaybackView::timeEndClick()
{
    if (is_playing) return;
    int32_t value = 0;
    if (!askFrame("Enter End Frame:", engine_state::getGlobalTimeRange().second, value)) return;
    // The end is itself a frame of the range: 0 to 24 gives the slider 25 positions.
    engine_state::setGlobalTimeRange(engine_state::getGlobalTimeRange().first, value);
    updateFrameRangeData();
}

void PlaybackView::timeCurrentClick()
{
    if (is_playing) return;
    int32_t value = 0;
    if (!askFrame("Enter Frame to jump to:", engine_state::getCurrentTime(), value)) return;
    // The number is not checked against the range here. The label shows what the engine state
    // holds, while the slider stops at its nearer end.
    engine_state::setCurrentTime(value);
    if (RigRenderView* view = canvas()) view->updateToTime(float(engine_state::getCurrentTime()));
    updateFrameInfo();
    updateAnimateUIControls();
    postUserFrameChange(true);
}
