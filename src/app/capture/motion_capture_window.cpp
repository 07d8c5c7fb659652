/*
 * Tracks markers through a guide's movie and turns one tracked marker into a path on the canvas.
 * The left view shows the reference frame with its markers, the right one the selected marker at
 * its own slider's time. Compute gathers its settings on the main thread and hands them to a
 * worker; progress and the result return as queued calls, and finishMoCap joins the worker before
 * it publishes the matcher. The views hold the matcher as a bare pointer, so they are detached
 * before it is replaced. The computing flag guards against a second run, and the cancel flag is
 * shared with the worker.
 */
#include "app/capture/motion_capture_window.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "capture/video_capture_run.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// Sliders step in tenths of a percent of the animation range.
constexpr int kSliderSteps = 1000;
// A click this close (view points) to a marker's reference corner selects it.
constexpr double kMarkerPickDistance = 5.0;

// Copies packed four-byte pixels in alpha, red, green, blue order and leaves the alpha out. Source
// rows follow one another without padding, so in a frame 640 wide row 2 starts at byte 5120; the
// target row is asked of QImage instead.
QImage pictureOf(const movieFrame& frame)
{
    QImage picture(frame.width, frame.height, QImage::Format_RGB32);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* from = &frame.argb[std::size_t(y) * std::size_t(frame.width) * 4];
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < frame.width; ++x, from += 4) to[x] = qRgb(from[1], from[2], from[3]);
    }
    return picture;
}

void drawMarker(QPainter& painter, QPointF at, bool selected)
{
    // The size is a diameter while drawEllipse takes radii, so a selected marker gets a radius of
    // 7.5 and the others 2.5.
    const double size = selected ? 15.0 : 5.0;
    painter.setPen(QPen(selected ? Qt::black : Qt::white, 2.0));
    painter.setBrush(selected ? QColor(255, 255, 0) : QColor(255, 0, 0, 64));
    painter.drawEllipse(at, size / 2.0, size / 2.0);
}

} // namespace

// ---- VideoPlayerView ----

VideoPlayerView::VideoPlayerView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(320, 240);
    // paintEvent fills the whole widget itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPlayerView::setVideoDimensions(float width, float height)
{
    video_width = width;
    video_height = height;
}

// Gives the largest centred rectangle that keeps the movie's proportions. A 640 by 480 movie in a
// 320 by 300 view takes the smaller scale, 0.5, and lands at (0, 30) with a size of 320 by 240.
// Until the dimensions are known it is the whole widget.
QRectF VideoPlayerView::videoRect() const
{
    if (video_width <= 0.0f || video_height <= 0.0f) return QRectF(rect());
    const double scale = std::min(double(width()) / video_width, double(height()) / video_height);
    const double w = video_width * scale, h = video_height * scale;
    return QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
}

// Maps movie pixels, with y counted down from the top, to widget points. In a 320 by 300 view, the
// middle (320, 240) of a 640 by 480 movie falls on (160, 150). Drawing and picking both use this
// mapping, so a marker is hit where it is seen.
QPointF VideoPlayerView::getScaledPoint(float x, float y) const
{
    const QRectF shown = videoRect();
    if (video_width <= 0.0f || video_height <= 0.0f) return shown.topLeft();
    return {shown.x() + x / video_width * shown.width(), shown.y() + y / video_height * shown.height()};
}

void VideoPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The shared pointer keeps this frame alive while it is painted, even if the player moves on
    // to another.
    if (const std::shared_ptr<const movieFrame> frame = video_player ? video_player->currentFrame() : nullptr)
        painter.drawImage(videoRect(), pictureOf(*frame));
    if (!motion_matcher) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& markers = motion_matcher->getMarkers();
    if (ref_mode) {
        const std::vector<cv::Point2f>& corners = motion_matcher->getSample()->reg_points;
        painter.setCompositionMode(QPainter::CompositionMode_Overlay);
        for (const auto& [id, marker] : markers) {
            // A marker's id is its index into the sample's reference corners; an id without a
            // corner is not drawn.
            if (id < 0 || std::size_t(id) >= corners.size()) continue;
            const cv::Point2f& corner = corners[std::size_t(id)];
            drawMarker(painter, getScaledPoint(corner.x, corner.y), id == ref_select_index);
        }
        return;
    }
    // Outside reference mode only the selected marker is drawn. An index of -1 stands for no
    // selection, and a time without a recorded position leaves the picture unmarked.
    const auto selected = markers.find(ref_select_index);
    if (selected == markers.end()) return;
    const auto at = selected->second.positions.find(ref_time);
    if (at != selected->second.positions.end()) drawMarker(painter, getScaledPoint(at->second.x, at->second.y), true);
}

void VideoPlayerView::mousePressEvent(QMouseEvent* event)
{
    if (!ref_mode || !motion_matcher || !capture_controller) return QWidget::mousePressEvent(event);
    const std::vector<cv::Point2f>& corners = motion_matcher->getSample()->reg_points;
    // Counts markers in the map's order, which gives the table row that setRefSelection expects.
    // It must advance for markers without a corner too, or later rows would shift.
    int count = 0;
    for (const auto& [id, marker] : motion_matcher->getMarkers()) {
        if (id >= 0 && std::size_t(id) < corners.size()) {
            const QPointF at = getScaledPoint(corners[std::size_t(id)].x, corners[std::size_t(id)].y);
            // The first marker within reach wins, not the nearest one. The distance is measured in
            // widget points, so it does not change with the movie's scale.
            if (std::hypot(at.x() - event->position().x(), at.y() - event->position().y()) <= kMarkerPickDistance) {
                capture_controller->setRefSelection(count);
                return;
            }
        }
        ++count;
    }
}

// ---- MocapProgressWindowController ----

MocapProgressWindowController::MocapProgressWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("MocapProgressWindowController");
    setWindowTitle("Tracking Markers");
    setWindowModality(Qt::WindowModal);
    levelIndicator = new QProgressBar(this);
    levelIndicator->setObjectName("levelIndicator");
    levelIndicator->setRange(0, 100);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Tracking the markers over the animation range...", this));
    layout->addWidget(levelIndicator);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancelBtn);
    layout->addLayout(row);
    resize(360, 120);
    connect(cancelBtn, &QPushButton::clicked, this, &MocapProgressWindowController::cancelClick);
}

void MocapProgressWindowController::setProgress(float percent)
{
    // Rounds to the nearest whole percent, so 42.6 shows as 43.
    levelIndicator->setValue(int(std::lround(percent)));
}

void MocapProgressWindowController::hideProgress()
{
    QDialog::done(0);
}

void MocapProgressWindowController::cancelClick()
{
    // This only asks the worker to stop. The progress window goes at once, but the main window
    // stays disabled until finishMoCap arrives and drops the result.
    if (motion_capture_controller) motion_capture_controller->setMocapCancel(true);
    hideProgress();
}

// ---- MotionCaptureWindowController ----

MotionCaptureWindowController::MotionCaptureWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("MotionCaptureWindowController");
    setWindowTitle("Motion Capture from Video");
    setWindowModality(Qt::WindowModal);
    auto slider = [this](const char* name) {
        auto* made = new QSlider(Qt::Horizontal, this);
        made->setObjectName(name);
        made->setRange(0, kSliderSteps);
        return made;
    };
    video1_view = new VideoPlayerView(this);
    video1_view->setObjectName("video1_view");
    video2_view = new VideoPlayerView(this);
    video2_view->setObjectName("video2_view");
    video1_slider = slider("video1_slider");
    video2_slider = slider("video2_slider");
    markers_table = new QTableWidget(0, 1, this);
    markers_table->setObjectName("markers_table");
    markers_table->setHorizontalHeaderLabels({"Markers"});
    markers_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    markers_table->verticalHeader()->hide();
    markers_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    markers_table->setSelectionMode(QAbstractItemView::SingleSelection);
    markers_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    markers_table->setFixedWidth(180);
    auto button = [this](const char* title, const char* name) {
        auto* made = new QPushButton(title, this);
        made->setObjectName(name);
        // Push buttons in a dialog are auto-default otherwise, and Enter could then set one off.
        made->setAutoDefault(false);
        return made;
    };
    extractBtn = button("Extract", "extractBtn");
    cancelBtn = button("Cancel", "cancelBtn");
    computeBtn = button("Compute", "computeBtn");
    filterBtn = new QCheckBox("Filter", this);
    filterBtn->setObjectName("filterBtn");

    auto* views = new QHBoxLayout;
    for (auto [view, bar] : {std::pair{video1_view, video1_slider}, std::pair{video2_view, video2_slider}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(view, 1);
        column->addWidget(bar);
        views->addLayout(column, 1);
    }
    views->addWidget(markers_table);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filterBtn);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(computeBtn);
    buttons->addWidget(extractBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(views, 1);
    layout->addLayout(buttons);
    resize(1000, 420);

    progress = new MocapProgressWindowController(this);
    progress->setMotionCaptureController(this);
    video1_view->setCaptureController(this);
    video2_view->setCaptureController(this);
    connect(video1_slider, &QSlider::valueChanged, this, &MotionCaptureWindowController::video1SliderChange);
    connect(video2_slider, &QSlider::valueChanged, this, &MotionCaptureWindowController::video2SliderChange);
    connect(markers_table, &QTableWidget::itemSelectionChanged, this,
            &MotionCaptureWindowController::updateTrackingData);
    connect(computeBtn, &QPushButton::clicked, this, &MotionCaptureWindowController::computeClick);
    connect(extractBtn, &QPushButton::clicked, this, &MotionCaptureWindowController::extractClick);
    connect(cancelBtn, &QPushButton::clicked, this, &MotionCaptureWindowController::cancelClick);
    // Extract needs a marker to work on; updateTrackingData turns it on once a row is selected.
    extractBtn->setEnabled(false);
}

MotionCaptureWindowController::~MotionCaptureWindowController()
{
    // The worker uses this object's members, and destroying a thread that is still joinable ends
    // the program, so it must be joined here. The flag is raised first so that the wait need not
    // last for the whole tracking run.
    mocap_cancelled = true;
    joinWorker();
}

void MotionCaptureWindowController::joinWorker()
{
    if (worker.joinable()) worker.join();
}

bool MotionCaptureWindowController::loadVideo(const std::string& path, double timeScale)
{
    video_filename = path;
    time_scale = timeScale;
    // Each view has its own streamer on the same file, so the two sliders can stand at different
    // times. If the first fails to load, the second is not tried.
    const bool loaded = video_streamer1.loadFile(path) && video_streamer2.loadFile(path);
    int index = 0;
    for (appleVideoStreamer* streamer : {&video_streamer1, &video_streamer2}) {
        streamer->setTimeScale(timeScale);
        VideoPlayerView* view = index++ == 0 ? video1_view : video2_view;
        view->setVideoPlayer(streamer->getVideoPlayer());
        view->setVideoDimensions(float(streamer->getVideoWidth()), float(streamer->getVideoHeight()));
    }
    computeBtn->setEnabled(loaded);
    // Called directly because the sliders have not moved and so send no signal; this brings both
    // views to the new movie.
    video1SliderChange();
    video2SliderChange();
    return loaded;
}

int MotionCaptureWindowController::getSliderTime(const QSlider* slider) const
{
    const auto [start, end] = engine_state::getGlobalTimeRange();
    // Turns the slider's steps into a percentage of the animation range: step 250 of 1000 becomes
    // 25.0, which sliderFrame then places between start and end.
    return sliderFrame(double(slider->value()) * 100.0 / kSliderSteps, start, end);
}

void MotionCaptureWindowController::video1SliderChange()
{
    const auto [start, end] = engine_state::getGlobalTimeRange();
    video_streamer1.setFrameTime(getSliderTime(video1_slider), start, end);
    video_streamer1.updateToTime();
    video1_view->updateDrawLayer();
}

void MotionCaptureWindowController::video2SliderChange()
{
    const auto [start, end] = engine_state::getGlobalTimeRange();
    video_streamer2.setFrameTime(getSliderTime(video2_slider), start, end);
    video_streamer2.updateToTime();
    // Also passes the new time to the right view and redraws it, so no separate redraw is needed
    // here.
    updateTrackingData();
}

void MotionCaptureWindowController::computeClick()
{
    if (computing || !video_streamer1.isLoaded()) return;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined before the new one is stored.
    joinWorker();
    // Raised before the table is emptied: losing the selected row can signal a selection change,
    // and updateTrackingData then keeps Extract disabled.
    computing = true;
    mocap_cancelled = false;
    enableView(false);
    // The views must not draw the result this computation replaces.
    video1_view->setMotionMatcher(nullptr);
    video2_view->setMotionMatcher(nullptr);
    // Released only after both views have let go of their bare pointers to it.
    motion_matcher.reset();
    reloadTable();
    video1_view->updateDrawLayer();
    video2_view->updateDrawLayer();
    const auto [start, end] = engine_state::getGlobalTimeRange();
    // Everything the worker needs from the widgets is read here and copied into the request,
    // because widgets may be used only on the main thread.
    captureRequest request;
    request.rangeStart = start;
    request.rangeEnd = end;
    // The frame shown on the left when Compute is clicked becomes the reference frame.
    request.referenceFrame = getSliderTime(video1_slider);
    request.timeScale = time_scale;
    request.filter = filterBtn->isChecked();
    progress->setProgress(0.0f);
    // open returns at once, unlike exec, so the worker can be started while the progress window is
    // showing.
    progress->open();
    worker = std::thread([this, request] { doMoCap(request); });
}

// Runs on the worker thread. It reads through the left view's streamer, which is why computeClick
// disables the sliders first: moving the left one would change that streamer's time during the
// run.
void MotionCaptureWindowController::doMoCap(captureRequest request)
{
    captureCallbacks callbacks;
    callbacks.cancelled = &mocap_cancelled;
    callbacks.progress = [this](float percent) {
        // Queued to the main thread, where the progress bar may be changed.
        QMetaObject::invokeMethod(progress, [this, percent] { progress->setProgress(percent); }, Qt::QueuedConnection);
    };
    std::shared_ptr<motionMatcher> result = runVideoCapture(video_streamer1, ref_sample, request, callbacks);
    // The captured shared pointer keeps the result alive until the main thread takes it over.
    QMetaObject::invokeMethod(this, [this, result] { finishMoCap(result); }, Qt::QueuedConnection);
}

void MotionCaptureWindowController::finishMoCap(std::shared_ptr<motionMatcher> result)
{
    // Posting this call is the worker's last step, so the wait is short.
    joinWorker();
    progress->hideProgress();
    // Read here, not on the worker: a Cancel clicked after its last frame, while the progress
    // window still showed, drops the result too.
    const bool cancelled = mocap_cancelled;
    motion_matcher = cancelled ? nullptr : std::move(result);
    // Lowered before the table is filled again, so that a selection made from here on can enable
    // Extract.
    computing = false;
    enableView(true);
    reloadTable();
    // The views were already detached in computeClick, so a cancelled run leaves them without
    // markers.
    if (cancelled) return;
    showNewMarkerData();
    QMetaObject::invokeMethod(this, [this] { selFirstRef(); }, Qt::QueuedConnection);
}

void MotionCaptureWindowController::enableView(bool flag)
{
    // Cancel is disabled as well, so during a run the way to stop is the progress window. The list
    // type is spelled out because the controls are of different classes.
    for (QWidget* control : std::initializer_list<QWidget*>{markers_table, video1_slider, video2_slider, cancelBtn,
                                                           computeBtn})
        control->setEnabled(flag);
    // Turning the controls back on does not by itself allow extracting; a row must be selected
    // too.
    extractBtn->setEnabled(flag && !markers_table->selectedItems().isEmpty());
}

void MotionCaptureWindowController::reloadTable()
{
    // One row for each marker, or none without a matcher, which is how computeClick empties the
    // table. The table owns the items given to it.
    const int rows = motion_matcher ? int(motion_matcher->getMarkers().size()) : 0;
    markers_table->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        markers_table->setItem(row, 0, new QTableWidgetItem("Marker " + QString::number(row)));
}

void MotionCaptureWindowController::showNewMarkerData()
{
    const float w = float(video_streamer1.getVideoWidth()), h = float(video_streamer1.getVideoHeight());
    // Both views share one matcher and differ only in mode: the left draws the reference corners,
    // the right the tracked position.
    video1_view->setRefMode(true);
    video1_view->setMotionMatcher(motion_matcher.get());
    video1_view->setVideoDimensions(w, h);
    video2_view->setRefMode(false);
    video2_view->setMotionMatcher(motion_matcher.get());
    video2_view->setVideoDimensions(w, h);
    video1SliderChange();
    video2SliderChange();
}

void MotionCaptureWindowController::setRefSelection(int row)
{
    if (row < 0 || row >= markers_table->rowCount()) return;
    markers_table->selectRow(row);
    // Selecting a row that is already selected sends no signal, so the views are brought up to
    // date explicitly.
    updateTrackingData();
}

void MotionCaptureWindowController::updateTrackingData()
{
    const QList<QTableWidgetItem*> selected = markers_table->selectedItems();
    // With nothing selected the row is -1, which clears the highlight in both views and disables
    // Extract.
    const int row = selected.isEmpty() ? -1 : selected.front()->row();
    video1_view->setRefSelectIndex(row);
    video1_view->updateDrawLayer();
    video2_view->setRefTime(getSliderTime(video2_slider));
    video2_view->setRefSelectIndex(row);
    video2_view->updateDrawLayer();
    extractBtn->setEnabled(row >= 0 && !computing);
}

void MotionCaptureWindowController::extractClick()
{
    const QList<QTableWidgetItem*> selected = markers_table->selectedItems();
    RigRenderView* canvas = host.canvas();
    // Without a selected row, a matcher and a canvas nothing is changed and the window stays open.
    if (selected.isEmpty() || !motion_matcher || !canvas) return;
    const auto [start, end] = engine_state::getGlobalTimeRange();
    const markerPath path = motion_matcher->getMarkerPath(selected.front()->row(), start, end);
    const float vw = float(video_streamer1.getVideoWidth()), vh = float(video_streamer1.getVideoHeight());
    b2Vec2 centre(0.0f, 0.0f);
    float gw = 0.0f, gh = 0.0f;
    if (guide_obj) {
        centre = guide_obj->getPicturePosition();
        gw = guide_obj->getPictureWidth();
        gh = guide_obj->getPictureHeight();
    }
    std::pair<std::vector<b2Vec2>, std::vector<int32_t>> keys;
    for (const cv::Point2f& p : path.points) {
        // Movie pixels become fractions of the picture, with y turned over because the canvas
        // counts upward. The fractions are then measured from the picture's centre and scaled to
        // its size. In a 640 by 480 movie, (480, 120) gives 0.75 and 0.75; on a picture 4 by 3
        // centred at (1, 2) that is (2, 2.75).
        const float x = vw > 0.0f ? p.x / vw : 0.0f, y = vh > 0.0f ? (vh - p.y) / vh : 0.0f;
        keys.first.emplace_back(gw * (x - 0.5f) + centre.x, centre.y + gh * (y - 0.5f));
    }
    keys.second = path.times;
    // Pushed before the canvas changes, so that undo returns to the state without the new path.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    canvas->addPathRenderWithPoints(keys);
    // Posted once the path has been added, so observers that read the canvas find it there.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_PATH_CHANGE, this);
    QDialog::done(1);
}

void MotionCaptureWindowController::cancelClick()
{
    QDialog::done(0);
}

// The window stays while a computation runs: its progress sheet cancels that first.
void MotionCaptureWindowController::reject()
{
    // Escape and the title bar's close button both reach a QDialog through reject, so this one
    // test covers them.
    if (!computing) cancelClick();
}

void MotionCaptureWindowController::openForGuide(meshGuideVideo* guide)
{
    if (!guide) return;
    setGuideObj(guide);
    // On failure the error is shown and the window does not open, though the guide stays set.
    if (!loadVideo(guide->getAssetFilename(), double(guide->getTimeScale()))) {
        tvk::ui_bridge::showErrorAlert("Cannot read the guide's movie",
                                        guide->getAssetFilename() + ": " + getLoadError());
        return;
    }
    open();
}
