// The main window's pages, their split views and panels, its first activation, the main-mode
// switch and the progress of long work.

#include "app/shell/main_window_controller.h"

#include "app/animate/anim_clip_manager.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/lighting_window.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/canvas/guide_canvas_dialog.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/panels/shortcut_tips.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/capture/anim_mocap_window.h"
#include "app/controls/disabled_tips.h"
#include "app/controls/segmented_control.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/rig_build_modes.h"
#include "app/editing/texture_boundary_remesh_view.h"
#include "app/editing/texture_region_edit_view.h"
#include "app/editing/texture_region_poly_view.h"
#include "app/editing/texture_region_sculpt_view.h"
#include "app/motors/deform_motor_edit_view.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/force_edit_view.h"
#include "app/motors/guide_edit_view.h"
#include "app/motors/motor_edit_view.h"
#include "app/motors/path_edit_view.h"
#include "app/motors/warp_edit_view.h"
#include "app/outline/affected_regions_window.h"
#include "app/outline/parts_view.h"
#include "app/outline/rig_build_lists.h"
#include "app/shell/animate_host_adapter.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/canvas_host_adapter.h"
#include "app/shell/editing_host_adapter.h"
#include "app/shell/holder_views.h"
#include "app/shell/motor_hosts_adapter.h"
#include "app/shell/split_view.h"
#include "app/shell/status_line.h"
#include "app/shell/tool_window_commands.h"
#include "app/shell/window_hosts.h"
#include "app/start/splash_screen.h"
#include "document/project_restore.h"
#include "document/undo_snapshots.h"
#include "motors/animation_cache_bake.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "platform/dispatch.h"
#include "platform/user_defaults.h"
#include "platform/work_progress.h"
#include "platform/version.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <utility>

namespace {

// The editing bars' view of this window: its animating canvas, its timeline and its menus; the
// rig under the canvas as the motor panels see it.
class windowEditBarHost final : public editBarHost {
public:
    windowEditBarHost(MainWindowController& window, rigMotorEdits& rig) : window(window), rig(rig) {}

    void underDrawLock(const std::function<void()>& work) override { rig.underDrawLock(work); }
    void askForBake() override { rig.askForBake(); }
    void askForBakeAfter(const std::string& done) override { rig.askForBakeAfter(done); }
    void bakeBeforeNextFrame() override { rig.bakeBeforeNextFrame(); }
    void boneMotorSelectionChanged() override { rig.boneMotorSelectionChanged(); }
    void clearKeysEditor() override { rig.clearKeysEditor(); }
    void showCurrentTime() override { rig.showCurrentTime(); }
    deformRenderComponent* deformEditor() const override { return canvas().getDeformEditRender(); }
    void finishDeformEditing() override { canvas().switchToDeformEditRender(false, ""); }
    void showFrame(int32_t frame) override { window.getPlaybackView()->setTime(frame); }
    void rewindTimeline() override { window.getPlaybackView()->backSkipClick(); }
    void addToKeysEditor(interpolatorManager* motor) override
    {
        if (KnotEditorHolderView* keys = keysEditor(); keys && keys->addInterpolateManager(motor))
            keys->createEditorViews();
    }
    void highlightInKeysEditor(const std::string& name) override
    {
        if (KnotEditorHolderView* keys = keysEditor()) {
            keys->highlightSelectedMotor(name);
            keys->refreshEditorViews();
        }
    }
    void holdWindow(bool hold) override
    {
        window.setAllowMenus(!hold);
        if (AnimClipViewController* clips = window.getAnimClipView(); clips && clips->clipBtn)
            clips->clipBtn->setVisible(!hold);
    }
    CurveImportWIndowController* curveImportWindow() const override
    {
        const AppDelegate* delegate = getAppDelegate();
        return delegate ? delegate->getCurveImportWindow() : nullptr;
    }

private:
    RigRenderView& canvas() const { return *window.getRigRenderView(); }
    KnotEditorHolderView* keysEditor() const { return window.getTimelineView()->getKnotHolderView(); }

    MainWindowController& window;
    rigMotorEdits& rig;
};

// The least distance of a dragged divider from the leading edge of its split view, and the
// room the side column keeps from the window's far edge.
constexpr int kDividerMin = 100;
constexpr float kSideColumnRoom = 450.0f;
// The animation canvas's height over the timeline, and the least the timeline keeps below it
// in a window shorter than a 1280 x 800 screen's whole height: a motor's three key rows.
constexpr int kAnimateCanvasHeight = 500;
constexpr int kTimelineLeast = 190;
constexpr int kProgressWidth = 160;
// The meshing page's edit bars: two rows of 50 high buttons under their labels, the sculpt
// bar's slider, modes and button, the polygon bar's pages and its Back button.
constexpr int kRegionEditBarsHeight = 260;
// How long work runs before its progress dialog shows.
constexpr int kLongOperationShownAfterMs = 400;
// Steps of a long work's progress dialog: its share in thousandths.
constexpr int kShareSteps = 1000;

// Runs the event loop, the user's input held back, until the condition holds.
void spinUntil(const std::function<bool()>& condition,
               QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents)
{
    if (condition()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    poll.start(10);
    loop.exec(flags);
}

// While installed on the application, the user's input reaches the one window alone; what is
// meant for any other (the window under a progress dialog not shown yet, a shortcut) is dropped.
class inputOnlyTo : public QObject {
public:
    explicit inputOnlyTo(QWidget* target) : target(target) { qApp->installEventFilter(this); }
    ~inputOnlyTo() override { qApp->removeEventFilter(this); }
    inputOnlyTo(const inputOnlyTo&) = delete;
    inputOnlyTo& operator=(const inputOnlyTo&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window() != target;
            if (auto* window = qobject_cast<QWindow*>(receiver)) return window != target->windowHandle();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* target;
};

const char* const kWindowGeometryKey = "MAIN_WINDOW_GEOMETRY";

} // namespace

MainWindowController::MainWindowController(QWidget* parent) : QMainWindow(parent)
{
    setMinimumSize(800, 600);
    resize(1280, 800);
    const std::string geometry = tvk::standardUserDefaults().stringForKey(kWindowGeometryKey);
    if (!geometry.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
    initAllViews();
    observePlaybackAndRigTest();
    // Told from inside edits, which may hold the canvases' locks: the title follows afterwards.
    tvk::engine_state::setProjectChangedListener(
        [](void* window) {
            QMetaObject::invokeMethod(static_cast<MainWindowController*>(window),
                                      &MainWindowController::showProjectChanged, Qt::QueuedConnection);
        },
        this);
    showProjectInTitle();
    QTimer::singleShot(0, this, &MainWindowController::focusSplitView);
}

MainWindowController::~MainWindowController()
{
    tvk::engine_state::setProjectChangedListener(nullptr, nullptr);
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    // The canvas, a child, outlives the members.
    if (rig_render_view) {
        rig_render_view->setEditBarHost(nullptr);
        rig_render_view->setHost(nullptr);
    }
    if (texture_render_view) texture_render_view->setHost(nullptr);
}

void MainWindowController::showProjectInTitle()
{
    const QString program = QString::fromUtf8(tvk::programName());
    const QString folder = QString::fromStdString(tvk::engine_state::getProjectPath());
    // Qt shows "[*]" as a star while the window is marked modified, and hides it otherwise.
    setWindowTitle(folder.isEmpty() ? program : QFileInfo(folder).fileName() + "[*] - " + program);
    setWindowModified(!folder.isEmpty() && tvk::engine_state::getProjectChanged());
}

void MainWindowController::showProjectChanged()
{
    showProjectInTitle();
    status_line->projectChanged();
}

void MainWindowController::tellBonesAdded(const QStringList& bones, const QString& parent)
{
    if (bones.isEmpty()) return;
    const QString made = bones.size() == 1 ? QString("the bone \"%1\"").arg(bones.front())
                                           : QString("a chain of %1 bones, \"%2\" to \"%3\",")
                                                 .arg(bones.size())
                                                 .arg(bones.front(), bones.back());
    tellUser("Added " + made + (parent.isEmpty() ? " as the rig's root" : " under \"" + parent + "\""));
}

void MainWindowController::tellUser(const QString& message)
{
    status_line->say(message);
}

void MainWindowController::observePlaybackAndRigTest()
{
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    // Posted from frames and bakes: handled on the main thread, after the poster returns.
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            QMetaObject::invokeMethod(this, [this] { startPlayBackWorker(); }, Qt::QueuedConnection);
        },
        MAIN_NOTIFY_ANIM_START_PLAYING);
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            QMetaObject::invokeMethod(this, [this] { endPlayBackWorker(); }, Qt::QueuedConnection);
        },
        MAIN_NOTIFY_ANIM_END_PLAYING);
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            enableSegmentSayingWhy(boneModeSegmentControl, 2, false, kRigTestNeedsRegionsAndBones);
        },
        MAIN_NOTIFY_TEST_EMPTY);
    centre.addObserver(
        this,
        [this](const tvk::Notification&) {
            enableSegmentSayingWhy(boneModeSegmentControl, 2, true, kRigTestNeedsRegionsAndBones);
        },
        MAIN_NOTIFY_TEST_AVAILABLE);
}

void MainWindowController::initAllViews()
{
    createProjectMenus();
    createAdditionalMenus();
    createMainModeToolBar();
    createPopovers();
    createMainTabView();
    createTextureSplitView();
    createBoneSplitView();
    createRigSplitView();
    main_tab_view->setCurrentIndex(0);

    progressLabel = new QLabel(this);
    progressLabel->setObjectName("progressLabel");
    progressIndicator = new QProgressBar(this);
    progressIndicator->setObjectName("progressIndicator");
    progressIndicator->setFixedWidth(kProgressWidth);
    progressIndicator->setTextVisible(false);
    status_line = std::make_unique<statusLine>(*statusBar());
    statusBar()->addPermanentWidget(progressLabel);
    statusBar()->addPermanentWidget(progressIndicator);
    statusBar()->setSizeGripEnabled(false);
    showProgressIndicator(false);
}

void MainWindowController::createMainTabView()
{
    main_tab_view = new QStackedWidget(this);
    main_tab_view->setObjectName("main_tab_view");
    setCentralWidget(main_tab_view);
}

void MainWindowController::makeDelegateOf(splitView* view)
{
    view->setDelegateConstraints(
        [this, view](int proposed, int divider) { return splitViewConstrainMinCoordinate(view, proposed, divider); },
        [this, view](int proposed, int divider) { return splitViewConstrainMaxCoordinate(view, proposed, divider); });
}

void MainWindowController::createTextureSplitView()
{
    textureSplitView = new splitView(splitView::direction::vertical);
    textureSplitView->setObjectName("textureSplitView");
    meshing_host = std::make_unique<meshingHostAdapter>([this] { return this; });
    texture_render_view = new TextureGridRenderView;
    texture_render_view->setHost(meshing_host.get());
    texture_render_view->setMinimumSize(100, 100);
    textureSplitView->addWidget(texture_render_view);
    textureSplitOperView = new splitView(splitView::direction::horizontal);
    textureSplitOperView->setObjectName("textureSplitOperView");
    auto* regionsHolder = new TextureRegionsHolderView;
    texture_regions_view = regionsHolder->getRegionsView();
    texture_render_view->setRegionsView(texture_regions_view);
    textureSplitOperView->addWidget(regionsHolder);
    texture_region_edit_holder_view = new TextureRegionEditHolderView;
    texture_region_edit_view = new TextureRegionEditView(texture_render_view, *meshing_host);
    texture_region_edit_holder_view->addHolderView(texture_region_edit_view, "texture_region_edit_view");
    texture_region_edit_holder_view->addHolderView(
        new TextureBoundaryRemeshView(texture_render_view, [this] { restoreNormalTextureMeshMode(); }),
        "texture_boundary_remesh_view");
    texture_region_edit_holder_view->addHolderView(
        new TextureRegionSculptView(texture_render_view, *meshing_host), "texture_region_sculpt_view");
    texture_region_edit_holder_view->addHolderView(
        new TextureRegionPolyView(texture_render_view, *meshing_host), "texture_region_poly_view");
    textureSplitOperView->addWidget(texture_region_edit_holder_view);
    textureSplitView->addWidget(textureSplitOperView);
    // The canvas takes what the window gains and the column keeps its width; in the column the
    // edit bars keep the height their two rows of buttons need and the regions list fills the
    // rest, so that it shows as many regions as there is room for.
    textureSplitView->setStretchFactor(0, 1);
    textureSplitView->setStretchFactor(1, 0);
    textureSplitOperView->setStretchFactor(0, 1);
    textureSplitOperView->setStretchFactor(1, 0);
    textureSplitView->setSizes({130, 512});
    textureSplitOperView->setSizes({512, kRegionEditBarsHeight});
    main_tab_view->addWidget(textureSplitView);
    makeDelegateOf(textureSplitView);
}

void MainWindowController::createBoneSplitView()
{
    boneSplitView = new splitView(splitView::direction::vertical);
    boneSplitView->setObjectName("boneSplitView");
    bone_render_view = new BoneRenderView;
    bone_render_view->setMinimumSize(100, 100);
    bone_tab_holder_view = new BoneTabHolderView;
    // The page's mode controls are the toolbar's bone segments.
    weighting_host = std::make_unique<weightingHostAdapter>([this] { return this; });
    rig_build_modes = new rigBuildModes(bone_render_view, bone_tab_holder_view, *weighting_host, this);
    connect(bone_render_view, &BoneRenderView::boneWeightModeEnabled, this,
            &MainWindowController::setEnableBoneWeightMode);
    // Said once the frame has added them, after the edit's snapshot.
    connect(
        bone_render_view, &BoneRenderView::regionsAdded, this,
        [this](int count) { tellUser(QString("Added %1 region%2 to the rig").arg(count).arg(count == 1 ? "" : "s")); },
        Qt::QueuedConnection);
    connect(bone_render_view, &BoneRenderView::bonesAdded, this, &MainWindowController::tellBonesAdded,
            Qt::QueuedConnection);
    boneSplitView->addWidget(bone_render_view);
    bone_tab_holder_view->addHolderView(new QWidget, "Blank");
    rig_build_host = std::make_unique<rigBuildCanvasHost>([this] { return bone_render_view; },
                                                          [this]() -> QWidget* { return this; });
    undo_host = std::make_unique<windowUndo>(*this);
    bone_bone_view = new BoneBoneView(*rig_build_host, *rig_build_host, *undo_host);
    bone_region_view = new BoneRegionView(*rig_build_host, *rig_build_host);
    bone_tab_holder_view->addHolderView(bone_bone_view, "Bones");
    bone_tab_holder_view->addHolderView(bone_region_view, "Regions");
    bone_tab_holder_view->setTab(1);
    boneSplitView->addWidget(bone_tab_holder_view);
    boneSplitView->setStretchFactor(0, 1);
    boneSplitView->setStretchFactor(1, 0);
    boneSplitView->setSizes({880, 400});
    main_tab_view->addWidget(boneSplitView);
    makeDelegateOf(boneSplitView);
}

void MainWindowController::createRigSplitView()
{
    rigSplitView = new splitView(splitView::direction::vertical);
    rigSplitView->setObjectName("rigSplitView");
    rigCanvasSplitView = new splitView(splitView::direction::horizontal);
    rigCanvasSplitView->setObjectName("rigCanvasSplitView");
    rig_render_view = new RigRenderView;
    rig_render_view->setMinimumSize(100, 100);
    connect(rig_render_view, &RigRenderView::progressIndicatorShown, this, [this](bool shown) {
        progressLabel->setText(shown ? "Baking the animation…" : QString());
        showProgressIndicator(shown);
        // What the bake that ended did, when the user's edit asked for it.
        const QString summary = rig_render_view->property("bakeSummary").toString();
        if (!shown && !summary.isEmpty()) tellUser(summary);
    });
    connect(rig_render_view, &RigRenderView::progressValueChanged, this, &MainWindowController::setProgressValue);
    rigCanvasSplitView->addWidget(rig_render_view);
    animate_host = std::make_unique<animateHostAdapter>([this] { return this; });
    timeline_view = new TimelineView(*animate_host);
    timeline_view->initUI();
    rigCanvasSplitView->addWidget(timeline_view);
    // The toolbar of the animation page shows these while that page shows.
    playback_view = new PlaybackView(*animate_host, this);
    playback_view->hide();
    anim_clip_view_controller = new AnimClipViewController(*animate_host, this);
    anim_clip_view_controller->hide();
    motor_hosts = std::make_unique<motorHostsAdapter>([this] { return this; });
    edit_bar_host = std::make_unique<windowEditBarHost>(*this, *motor_hosts);
    rig_render_view->setEditBarHost(edit_bar_host.get());
    rig_canvas_host = std::make_unique<windowRigCanvasHost>(*this);
    rig_render_view->setHost(rig_canvas_host.get());
    rigCanvasSplitView->setStretchFactor(0, 1);
    rigCanvasSplitView->setStretchFactor(1, 0);
    rigCanvasSplitView->setSizes({450, 250});
    rigSplitView->addWidget(rigCanvasSplitView);

    rigPropSplitView = new splitView(splitView::direction::horizontal);
    rigPropSplitView->setObjectName("rigPropSplitView");
    animate_outline_host = std::make_unique<windowAnimateOutlineHost>(*this);
    parts_view = new PartsView({*animate_outline_host, *animate_outline_host, *rig_build_host});
    rigPropSplitView->addWidget(parts_view);
    motor_edit_holder_view = new MotorEditHolderView;
    const motorPanelHosts panelHosts = motor_hosts->panelHosts();
    motor_edit_holder_view->addHolderView(new MotorEditView(panelHosts), "BonesTab");
    motor_edit_holder_view->addHolderView(new DeformMotorEditView(panelHosts), "DeformTab");
    motor_edit_holder_view->addHolderView(new PathEditView(*motor_hosts, *motor_hosts), "PathTab");
    motor_edit_holder_view->addHolderView(new GuideEditView(*motor_hosts, *motor_hosts, *motor_hosts),
                                          "GuideTab");
    motor_edit_holder_view->addHolderView(new WarpEditView(*motor_hosts), "WarpTab");
    motor_edit_holder_view->addHolderView(new ForceEditView(*motor_hosts, panelHosts), "FieldTab");
    motor_edit_holder_view->setTab(0);
    rigPropSplitView->addWidget(motor_edit_holder_view);
    rigPropSplitView->setStretchFactor(0, 0);
    rigPropSplitView->setStretchFactor(1, 1);
    rigPropSplitView->setSizes({550, 250});
    rigSplitView->addWidget(rigPropSplitView);
    rigSplitView->setStretchFactor(0, 1);
    rigSplitView->setStretchFactor(1, 0);
    rigSplitView->setSizes({830, 450});
    main_tab_view->addWidget(rigSplitView);
    makeDelegateOf(rigSplitView);
    makeDelegateOf(rigPropSplitView);
}

MotorEditView* MainWindowController::getMotorEditView() const
{
    return qobject_cast<MotorEditView*>(motor_edit_holder_view->getTabSubview(0));
}

DeformMotorEditView* MainWindowController::getDeformMotorEditView() const
{
    return qobject_cast<DeformMotorEditView*>(motor_edit_holder_view->getTabSubview(1));
}

PathEditView* MainWindowController::getPathEditView() const
{
    return qobject_cast<PathEditView*>(motor_edit_holder_view->getTabSubview(2));
}

GuideEditView* MainWindowController::getGuideEditView() const
{
    return qobject_cast<GuideEditView*>(motor_edit_holder_view->getTabSubview(3));
}

WarpEditView* MainWindowController::getWarpEditView() const
{
    return qobject_cast<WarpEditView*>(motor_edit_holder_view->getTabSubview(4));
}

ForceEditView* MainWindowController::getForceEditView() const
{
    return qobject_cast<ForceEditView*>(motor_edit_holder_view->getTabSubview(5));
}

int MainWindowController::splitViewConstrainMinCoordinate(const splitView*, int, int) const
{
    return kDividerMin;
}

int MainWindowController::splitViewConstrainMaxCoordinate(const splitView* view, int proposed, int) const
{
    if (view == textureSplitView || view == boneSplitView || view == rigSplitView)
        return std::min(proposed, int(float(frameGeometry().width()) - kSideColumnRoom));
    if (view == rigPropSplitView) return std::min(proposed, int(float(frameGeometry().height()) - kSideColumnRoom));
    return proposed;
}

void MainWindowController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (activationQueued) return;
    activationQueued = true;
    QTimer::singleShot(0, this, &MainWindowController::didBecomeMainHelper);
}

void MainWindowController::didBecomeMainHelper()
{
    if (firstTimeRun) return;
    textureSplitOperView->adjustSubviews();
    firstTimeRun = true;
    if (!getStartFilePath().empty())
        loadFileOnStart();
    else
        showStartScreen();
}

void MainWindowController::loadFileOnStart()
{
    if (!loadProjectFromPath(getStartFilePath(), false)) showStartScreen();
}

void MainWindowController::showStartScreen()
{
    AppDelegate* delegate = getAppDelegate();
    if (SplashScreenGLController* splash = delegate ? delegate->getStartScreen() : nullptr) {
        setAllowMenus(false);
        hideCharacterUntilAProjectOpens();
        splash->showModal();
        return;
    }
    // Without a start screen the window stays empty and its menus make or open a project.
    tvk::report()
        << "MainWindowController::showStartScreen() - No project is open: make one with New Project "
           "or open one with Open.";
}

void MainWindowController::closeEvent(QCloseEvent* event)
{
    AppDelegate* delegate = getAppDelegate();
    if (busy || (delegate && !delegate->applicationShouldTerminate())) {
        event->ignore();
        return;
    }
    // The next start opens the window as it was left.
    tvk::standardUserDefaults().setString(kWindowGeometryKey, saveGeometry().toBase64().toStdString());
    tvk::standardUserDefaults().synchronize();
    QMainWindow::closeEvent(event);
    // Closing the main window quits: the tool windows go with it, and the program ends once
    // the event loop is back (a program not in its loop, a test, goes on).
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != this && other->isVisible()) other->close();
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindowController::stopAllRenders()
{
    // Frames are drawn on this thread, so none is under way while a command runs here; only a
    // bake may still be running elsewhere.
    rig_render_view->setDrawActive(false);
    bone_render_view->setDrawActive(false);
    texture_render_view->setDrawActive(false);
    waitForBakes();
}

void MainWindowController::waitForBakes()
{
    if (meshBoneUtil::isBaking()) {
        meshBoneUtil::stopCacheBake();
        const bool shown = getProgressIndicatorShown();
        progressLabel->setText("Stopping the animation bake…");
        showProgressIndicator(true);
        setProgressValue(-1.0f);
        spinUntil([] { return !meshBoneUtil::isBaking(); });
        showProgressIndicator(shown);
        progressLabel->clear();
    }
    // Drops the bakes queued but not started; none runs now, so this returns at once.
    meshBoneUtil::cancelCacheBakes();
}

void MainWindowController::activateCanvasOfMode()
{
    if (tvk::engine_state::getMainMode() == tvk::engine_state::MAIN_MODE_FULL_BODY)
        rig_render_view->setDrawActive(true);
    if (tvk::engine_state::getMainMode() == tvk::engine_state::MAIN_MODE_BODY_PART)
        bone_render_view->setDrawActive(true);
    if (tvk::engine_state::getMainMode() == tvk::engine_state::MAIN_MODE_TEXTURE)
        texture_render_view->setDrawActive(true);
}

void MainWindowController::focusSplitView()
{
    stopAllRenders();
    focusSplitViewWorker();
}

void MainWindowController::focusSplitViewWorker()
{
    namespace engine_state = tvk::engine_state;
    engine_state::clearUndoStacks();
    engine_state::clearRedoStacks();
    // The tips shown, and what the status bar said, are the last page's.
    AppSideUtil::setShortcutTipsMode(false, "", "", "");
    status_line->pageShown();
    createModeToolBar();
    const int sidePosition = int(float(frameGeometry().width()) - kSideColumnRoom);
    switch (engine_state::getMainMode()) {
    case engine_state::MAIN_MODE_TEXTURE:
        main_tab_view->setCurrentIndex(0);
        texture_render_view->setDrawActive(true);
        textureSplitView->adjustSubviews();
        textureSplitView->setPosition(sidePosition, 0);
        textureSplitOperView->adjustSubviews();
        break;
    case engine_state::MAIN_MODE_BODY_PART:
        main_tab_view->setCurrentIndex(1);
        boneSplitView->setPosition(sidePosition, 0);
        boneSplitView->adjustSubviews();
        bone_tab_holder_view->setTab(2);
        bone_render_view->setDrawActive(true);
        bone_render_view->fitOnNextFrame();
        break;
    case engine_state::MAIN_MODE_FULL_BODY:
        // The key rows stay, found again on the motors the page poses from.
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, this);
        main_tab_view->setCurrentIndex(2);
        // The rig may have changed on the other pages: the character is posed from it again.
        rig_render_view->tryInstantRefreshPose();
        engine_state::storeBaseDocument();
        rig_render_view->setShouldRefreshTexture(true);
        rig_render_view->setShouldRefreshGuides(true);
        // The clip's particle caches are read inside the canvas's next drawn frame.
        rig_render_view->delayParticlesCacheLoad(true);
        rig_render_view->setDrawActive(true);
        // Bones, regions and fields added on the Rig page are listed.
        refreshRigDataView();
        parts_view->getGuidePartsHolderView()->reloadData();
        rigPropSplitView->setPosition(200, 0);
        rigCanvasSplitView->setPosition(
            std::min(kAnimateCanvasHeight, rigCanvasSplitView->height() - kTimelineLeast), 0);
        rigSplitView->setPosition(sidePosition, 0);
        rigSplitView->adjustSubviews();
        break;
    default:
        break;
    }
    // The retarget tool's motion and proxy belong to the page it was opened on.
    showAnimMocapDialog(false, true);
    showVideoPostProcess(false);
    hideLightingWindow(*animate_host);
    // The rig tools edit the animating page's clip and canvas: they do not float over the others.
    closeRigToolWindows();
    // Closed, not just hidden: the canvas stops taking presses as strokes, and they are saved.
    if (GuideCanvasDialog* guides = applicationGuideCanvasDialog(); guides && guides->isVisible())
        guides->close();
}

void MainWindowController::showProgressIndicator(bool flag)
{
    progressLabel->setVisible(flag);
    progressIndicator->setVisible(flag);
    if (mainToolBar)
        if (auto* spinner = mainToolBar->findChild<QProgressBar*>("toolbarSpinner")) spinner->setVisible(flag);
    if (flag) setProgressValue(0.0f);
}

void MainWindowController::setProgressValue(float fraction)
{
    progressValue = fraction;
    if (fraction < 0.0f) {
        progressIndicator->setRange(0, 0);
        return;
    }
    progressIndicator->setRange(0, 1000);
    progressIndicator->setValue(int(std::clamp(fraction, 0.0f, 1.0f) * 1000.0f));
}

bool MainWindowController::getProgressIndicatorShown() const
{
    return !progressIndicator->isHidden();
}

bool MainWindowController::runLongOperation(const QString& label, const std::function<bool()>& work,
                                            tvk::workProgress* progress)
{
    busy = true;
    progressLabel->setText(label);
    showProgressIndicator(true);
    setProgressValue(progress ? progress->getShare() : -1.0f);
    // Shown, the progress window takes the keyboard as a modal window does; the window that had
    // it gets it back after, which without a window manager nothing else does.
    const QPointer<QWidget> hadKeyboard = QApplication::activeWindow();
    // Work that lasts shows itself over whatever window is up (the start screen may hide the
    // status bar); quick work shows nothing more. A share is shown in thousandths.
    QProgressDialog shown(label, progress ? "Cancel" : QString(), 0, progress ? kShareSteps : 0, this);
    shown.setObjectName("longOperationProgress");
    shown.setWindowTitle(windowTitle());
    shown.setWindowModality(Qt::ApplicationModal);
    shown.setMinimumDuration(kLongOperationShownAfterMs);
    // Its timer starts with the first value.
    shown.setValue(0);
    if (progress)
        connect(&shown, &QProgressDialog::canceled, this, [this, progress] {
            progress->cancel();
            progressLabel->setText("Cancelling…");
        });
    std::atomic<bool> done{false};
    bool result = false;
    tvk::dispatch::globalQueue().async([&] {
        result = work();
        done = true;
    });
    if (progress) {
        // Cancel is the one thing the user can reach meanwhile.
        const inputOnlyTo cancelOnly(&shown);
        spinUntil(
            [&] {
                const float share = progress->getShare();
                if (!shown.wasCanceled()) {
                    setProgressValue(share);
                    // The whole share ends the work, not the dialog.
                    shown.setValue(std::min(int(share * float(kShareSteps)), kShareSteps - 1));
                }
                return done.load();
            },
            QEventLoop::AllEvents);
    } else {
        spinUntil([&] { return done.load(); });
    }
    showProgressIndicator(false);
    progressLabel->clear();
    if (shown.isVisible()) {
        shown.hide();
        if (hadKeyboard && hadKeyboard->isVisible() && !QApplication::activeWindow()) hadKeyboard->activateWindow();
    }
    busy = false;
    for (std::function<void()>& deferred : std::exchange(after_long_operation, {}))
        tvk::dispatch::mainAsync(std::move(deferred));
    return result;
}

void MainWindowController::runAfterLongOperation(std::function<void()> work)
{
    if (busy)
        after_long_operation.push_back(std::move(work));
    else
        tvk::dispatch::mainAsync(std::move(work));
}
