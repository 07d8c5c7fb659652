#pragma once

// The motion-capture-from-video window: a video guide's movie shown twice side by side, the
// left view at a reference frame with every detected marker drawn over it, the right at any
// frame with the tracked position of the selected marker. Compute tracks every marker over the
// animation range on a worker thread, with a progress sheet that can cancel; Extract turns the
// selected marker's track into a new path of the rig, laid over the guide's picture.
//
// The window is a sheet on the main window, made once and reused. While a computation runs the
// controls are disabled and the views draw no markers; the worker touches only the first
// streamer and the reference sample, and hands its result back on the main thread.

#include "capture/marker_tracking.h"
#include "video/video_streamer.h"

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QSlider;
class QTableWidget;
class meshGuideVideo;
class MotionCaptureWindowController;
class animatePageHost;
struct captureRequest;

// One movie view: the picture its player shows, fitted into the view, and the markers.
class VideoPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerView(QWidget* parent = nullptr);

    void setVideoPlayer(videoPlayer* player) { video_player = player; }
    void setCaptureController(MotionCaptureWindowController* controller) { capture_controller = controller; }
    // Not owned; none while a computation may replace it.
    void setMotionMatcher(const motionMatcher* matcher) { motion_matcher = matcher; }
    void setRefMode(bool flag) { ref_mode = flag; }
    void setRefSelectIndex(int index) { ref_select_index = index; }
    void setRefTime(int frame) { ref_time = frame; }
    void setVideoDimensions(float width, float height);
    void updateDrawLayer() { update(); }
    // A movie-frame pixel in view coordinates.
    QPointF getScaledPoint(float x, float y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Where the picture is shown: the frame's proportions, centred in the view.
    QRectF videoRect() const;

    videoPlayer* video_player = nullptr;
    MotionCaptureWindowController* capture_controller = nullptr;
    const motionMatcher* motion_matcher = nullptr;
    bool ref_mode = false;
    float video_width = 0.0f;
    float video_height = 0.0f;
    int ref_select_index = -1;
    int ref_time = 0;
};

class MocapProgressWindowController : public QDialog {
    Q_OBJECT
public:
    explicit MocapProgressWindowController(QWidget* parent = nullptr);

    void setMotionCaptureController(MotionCaptureWindowController* controller)
    {
        motion_capture_controller = controller;
    }
    void setProgress(float percent);
    void hideProgress();
    void cancelClick();

    QPushButton* cancelBtn = nullptr;
    QProgressBar* levelIndicator = nullptr;

protected:
    void reject() override { cancelClick(); }

private:
    MotionCaptureWindowController* motion_capture_controller = nullptr;
};

class MotionCaptureWindowController : public QDialog {
    Q_OBJECT
public:
    explicit MotionCaptureWindowController(animatePageHost& host, QWidget* parent = nullptr);
    ~MotionCaptureWindowController() override;

    void setGuideObj(meshGuideVideo* guide) { guide_obj = guide; }
    // The guide panel's motion button: opens on the guide's movie; a movie that cannot be read
    // is reported instead. Nothing for no guide.
    void openForGuide(meshGuideVideo* guide);
    // Opens the movie in both streamers; false, with the reason in getLoadError(), when it
    // cannot be read.
    bool loadVideo(const std::string& path, double timeScale);
    const std::string& getLoadError() const { return video_streamer1.getLoadError(); }

    // The animation frame a slider points at.
    int getSliderTime(const QSlider* slider) const;
    void video1SliderChange();
    void video2SliderChange();
    void computeClick();
    void setMocapCancel(bool flag) { mocap_cancelled = flag; }
    void enableView(bool flag);
    void cancelClick();
    void extractClick();
    void updateTrackingData();
    void showNewMarkerData();
    void selFirstRef() { setRefSelection(0); }
    void setRefSelection(int row);
    // True from Compute until its result is shown.
    bool isComputing() const { return computing; }
    const motionMatcher* getMotionMatcher() const { return motion_matcher.get(); }
    MocapProgressWindowController* getProgressWindow() const { return progress; }

    VideoPlayerView* video1_view = nullptr;
    VideoPlayerView* video2_view = nullptr;
    QSlider* video1_slider = nullptr;
    QSlider* video2_slider = nullptr;
    QTableWidget* markers_table = nullptr;
    QPushButton* extractBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* computeBtn = nullptr;
    QCheckBox* filterBtn = nullptr;

protected:
    void reject() override;

private:
    void reloadTable();
    void doMoCap(captureRequest request);
    void finishMoCap(std::shared_ptr<motionMatcher> result);
    void joinWorker();

    appleVideoStreamer video_streamer1;
    appleVideoStreamer video_streamer2;
    std::string video_filename;
    double time_scale = 1.0;
    meshGuideVideo* guide_obj = nullptr;
    detectSample ref_sample;
    // Shared with the hand-back from the worker, which may never run when the window goes.
    std::shared_ptr<motionMatcher> motion_matcher;
    std::atomic<bool> mocap_cancelled{false};
    bool computing = false;
    std::thread worker;
    MocapProgressWindowController* progress = nullptr;
    animatePageHost& host;
};
