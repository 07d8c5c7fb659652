#pragma once

// The playback bar of the main window's toolbar: play and stop on the rig canvas, repeat, step
// and skip frames, enter the range and the current frame, and scrub with a slider. It is the
// one place that announces frame changes made by the user ("MAIN_NOTIFY_USER_FRAME_CHANGE").
// While playing it follows the canvas's "MAIN_NOTIFY_FRAME_CHANGE" and stops at the end of
// the range unless repeat is on, returning to the frame shown when Play was pressed.
//
// The range and the current frame live in the engine state; the bar shows them. The slider
// holds one step per frame of the range, so every frame maps to it exactly however long the
// clip. setTime may be called from any thread; everything else belongs to the main thread.

#include <QWidget>

#include <cstdint>
#include <mutex>

class QPushButton;
class QSlider;
class QToolButton;
class RigRenderView;
class animatePageHost;

class PlaybackView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;
    static constexpr int kHeight = 46;

    explicit PlaybackView(animatePageHost& host, QWidget* parent = nullptr);
    ~PlaybackView() override;

    // The slider moved to the frame (a frame outside the range lands on its nearer end); the
    // current frame follows from it on the main thread a moment later.
    void setTime(int32_t frame);
    // The range re-applied after undo, redo or a range entry: the current frame kept inside
    // it (a frame past the end goes to the start), the range stored in the active clip, the key
    // rows rebuilt, a bake asked for, and the frame and selection notifications posted.
    void updateFrameRangeData();
    void enableUI(bool flag);
    void updateFrameInfo();
    bool isPlaying() const { return is_playing; }
    // The frame the slider shows (start of the range plus its steps).
    int32_t getSliderFrame() const;

    // Actions of the controls.
    void playClick();
    void repeatClick();
    void backSkipClick();
    void forwardSkipClick();
    void backwardClick();
    void forwardClick();
    void timeSliderChange();
    void timeStartClick();
    void timeEndClick();
    void timeCurrentClick();

    QToolButton* backSkipBtn = nullptr;
    QToolButton* forwardSkipBtn = nullptr;
    QToolButton* backwardBtn = nullptr;
    QToolButton* forwardBtn = nullptr;
    QToolButton* playBtn = nullptr;
    QToolButton* repeatBtn = nullptr;
    QPushButton* timeStartBtn = nullptr;
    QPushButton* timeEndBtn = nullptr;
    QPushButton* timeCurrentBtn = nullptr;
    QSlider* timeSlider = nullptr;

private:
    void initUI();
    QToolButton* createButtonWithImage(const char* image, float x, float y, float w, float h);
    // Places a control by its frame measured from the bar's bottom left.
    void place(QWidget* control, float x, float y, float w, float h);
    void setSliderFromFrame(int32_t frame);
    void updateAnimateUIControls();
    void stopPlayingAndRestoreTime();
    void frameChangeNotify();
    // The frame entered in an alert with a whole-number field; false on Cancel.
    bool askFrame(const char* message, int32_t shown, int32_t& entered);
    void postUserFrameChange(bool withSelection);
    void rebuildKeyRows();
    RigRenderView* canvas() const;

    std::mutex play_lock;
    bool is_playing = false;
    int32_t store_play_time = 0;
    animatePageHost& host;
};
