/*
 * Drives an export from the settings dialog to a finished file through one state, mode:
 * recordClick moves it from idle to rendering, the canvas's notification or the end of the FBX
 * bake moves it to encoding, and exitRecord brings it back to idle. Work is handed on through
 * queued calls, so each stage checks mode again in case Cancel came in between. The writer thread
 * shares only atomics and values fixed before it starts, and its reports are posted back to the
 * window's thread. At most one writer exists, and joinWriter must run before another is started or
 * the window is destroyed.
 */
#include "app/export/export_video_window.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "document/clip_operations.h"
#include "document/project_files.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "render/render_pose_mesh_entity.h"
#include "runtime/mesh_bone_export_packet.h"
#include "state/engine_state.h"
#include "video/gif_writer.h"
#include "video/movie_writer.h"
#include "state/qt/picker_folders.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Both the button's caption and the mark for no path. The path is kept nowhere but in the button's
// text, so resetUI and getPath have to use this same constant.
const QString kUnsetPath = "<CLICK TO SET>";

// Bakes the active clip's whole range into the entity's caches, on this thread.
void bakeClip(RigRenderView& view, renderPoseMeshEntity& entity)
{
    // Named apart: clang 14 cannot capture structured bindings.
    const auto range = tvk::engine_state::getGlobalTimeRange();
    const int32_t start = range.first, end = range.second;
    // Dereferences the first composition, so the caller must have checked that the list is not
    // empty, as recordFBXClips does before each bake.
    meshRenderBoneComposition& posed = *entity.getRenderCompositions().front();
    // The lambda refers to locals of this function, so it has to finish before the call returns.
    view.runUnderDrawLock([&] {
        meshBoneUtil::recomputeCaches(start, end, entity.getBoneCacheManager(), entity.getBonesMotorManager(),
                                      entity.getDisplacementCacheManager(), entity.getUVWarpCacheManager(),
                                      entity.getOpacityCacheManager(), entity.getDeformMotorManager(),
                                      entity.getUVMotorManager(), entity.getWarpMotorManager(),
                                      entity.getOpacityMotorManager(), entity.getForceFieldMotorManager(),
                                      tvk::engine_state::getControllerMotorManager().get(),
                                      posed.getRootBone(), posed.getBonesMap(), posed.getRegionsMap(), true);
    });
}

// Both limits are allowed: 8 and 4096 pass, 7 and 4097 bring up the alert in recordClick.
constexpr int kMinResolution = 8;
constexpr int kMaxResolution = 4096;

// The field does not own its validator, so callers give the validator a parent. A validator still
// lets the user leave the field empty, which reads back as 0, so code that needs a positive number
// has to check for it.
QLineEdit* numberField(const QString& text, QValidator* validator)
{
    auto* field = new QLineEdit(text);
    field->setValidator(validator);
    field->setFixedWidth(90);
    return field;
}

} // namespace

// ---- Option views ----

ExportOptionViewController::ExportOptionViewController(ExportVideoWindowController* window, bool chooseFolder,
                                                       const QString& fileType, bool withResolution)
    : window(window), chooseFolder(chooseFolder), fileType(fileType)
{
    // Installed as this widget's layout here in the base constructor, so that the derived
    // constructors can already call addRow.
    form = new QFormLayout(this);
    pathBtn = new QPushButton(kUnsetPath);
    pathBtn->setObjectName("pathBtn");
    pathBtn->setMinimumWidth(320);
    connect(pathBtn, &QPushButton::clicked, this, &ExportOptionViewController::pathClick);
    form->addRow(chooseFolder ? "Folder:" : "File:", pathBtn);
    if (!withResolution) return;
    resolutionTextField = numberField("512", new NumbersOnly(this));
    resolutionTextField->setObjectName("resolutionTextField");
    form->addRow("Resolution:", resolutionTextField);
}

void ExportOptionViewController::addRow(const QString& label, QWidget* field)
{
    form->addRow(label, field);
}

void ExportOptionViewController::resetUI()
{
    pathBtn->setText(kUnsetPath);
}

QString ExportOptionViewController::getPath() const
{
    // An empty string stands for no choice yet; updateRecordEnabled and recordClick both test for
    // that.
    return pathBtn->text() == kUnsetPath ? QString() : pathBtn->text();
}

int ExportOptionViewController::getResolution() const
{
    // Gives 0 for a tab without the field and for text that is no whole number. As 0 is below
    // kMinResolution, an emptied field ends in recordClick's alert; the FBX tab branches off
    // before it is asked.
    return resolutionTextField ? resolutionTextField->text().toInt() : 0;
}

void ExportOptionViewController::pathClick()
{
    // The panel is opened without blocking and deletes itself when closed, so the result arrives
    // later in the accepted handler. Dismissing the panel leaves the earlier path as it was.
    auto* panel = new QFileDialog(window);
    panel->setObjectName("exportPathPanel");
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    if (chooseFolder) {
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
    } else {
        // Save mode lets the user name a file that does not exist yet, while the folder branch
        // picks a folder with open mode.
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setNameFilter(QString("*.%1").arg(fileType));
        // Completes a name typed without an ending: with fileType "gif", "walk" becomes
        // "walk.gif".
        panel->setDefaultSuffix(fileType);
        panel->setOption(QFileDialog::ShowDirsOnly, false);
    }
    panel->setDirectory(pickerStartFolder(pickedFile::exported));
    connect(panel, &QFileDialog::accepted, this, [this, panel] {
        const QStringList chosen = panel->selectedFiles();
        if (chosen.isEmpty()) return;
        rememberPickedPath(chosen.front(), pickedFile::exported);
        pathBtn->setText(chosen.front());
        // Has to follow setText, because the window reads the path back from the button's text.
        window->updateRecordEnabled();
    });
    panel->open();
}

// The file type can stay empty because pathClick uses it only when a file is chosen, not a folder.
ExportPNGFramesViewController::ExportPNGFramesViewController(ExportVideoWindowController* window)
    : ExportOptionViewController(window, true, QString())
{
}

ExportPNGSheetViewController::ExportPNGSheetViewController(ExportVideoWindowController* window)
    : ExportOptionViewController(window, false, "png")
{
    maxPerRowTextField = numberField("5", new NumbersOnly(this));
    maxPerRowTextField->setObjectName("maxPerRowTextField");
    addRow("Maximum per row:", maxPerRowTextField);
    paddingTextField = numberField("0", new NumbersOnly(this));
    paddingTextField->setObjectName("paddingTextField");
    addRow("Padding:", paddingTextField);
    powersTwoBtn = new QCheckBox("Powers of two");
    powersTwoBtn->setObjectName("powersTwoBtn");
    addRow(QString(), powersTwoBtn);
}

ExportQTViewController::ExportQTViewController(ExportVideoWindowController* window)
    : ExportOptionViewController(window, false, "mov")
{
}

ExportGifViewController::ExportGifViewController(ExportVideoWindowController* window)
    : ExportOptionViewController(window, false, "gif")
{
    ditherBtn = new QCheckBox("Dither");
    ditherBtn->setObjectName("ditherBtn");
    addRow(QString(), ditherBtn);
}

// The last argument leaves out the resolution row, since this tab exports geometry and recordClick
// renders no frames for it.
ExportFbxViewController::ExportFbxViewController(ExportVideoWindowController* window)
    : ExportOptionViewController(window, false, "fbx", false)
{
    zDeltaText = numberField("0.1", new QDoubleValidator(this));
    zDeltaText->setObjectName("zDeltaText");
    addRow("Z Delta:", zDeltaText);
    scaleText = numberField("1.0", new QDoubleValidator(this));
    scaleText->setObjectName("scaleText");
    addRow("Scale:", scaleText);
    // Each entry points at the member that will receive the new check box. The names array below
    // runs in parallel: index 3 is mirrorXCheck, "Mirror X" and "mirrorXCheck". A new box needs an
    // entry at the same place in both, as the loop is bounded by this array alone.
    const std::pair<QCheckBox**, const char*> checks[] = {{&asciiBtn, "Text format"},
                                                          {&embedTextureBtn, "Embed texture"},
                                                          {&flipOrderCheck, "Flip triangle order"},
                                                          {&mirrorXCheck, "Mirror X"},
                                                          {&mirrorYCheck, "Mirror Y"}};
    const char* names[] = {"asciiBtn", "embedTextureBtn", "flipOrderCheck", "mirrorXCheck", "mirrorYCheck"};
    for (size_t i = 0; i < std::size(checks); ++i) {
        *checks[i].first = new QCheckBox(checks[i].second);
        (*checks[i].first)->setObjectName(names[i]);
        addRow(QString(), *checks[i].first);
    }
    // Only possible after the loop, since the member is null until the loop has created its box.
    embedTextureBtn->setChecked(true);
    asciiBtn->setToolTip("Writes the FBX text layout instead of the binary one; fewer programs read it.");
}

// Reads the fields at the moment of the call. textureName is not set here; recordFBXClips fills it
// in once it knows the output path.
fbxExportOptions ExportFbxViewController::getOptions() const
{
    fbxExportOptions options;
    options.zDelta = zDeltaText->text().toFloat();
    const float scale = scaleText->text().toFloat();
    // A scale of 0 would flatten the model to a point, so 0, empty text and non-finite values
    // become 1. Negative values pass: -2 stays -2, and 0.5 stays 0.5.
    options.scale = std::isfinite(scale) && scale != 0.0f ? scale : 1.0f;
    options.textFormat = asciiBtn->isChecked();
    options.flipOrder = flipOrderCheck->isChecked();
    options.mirrorX = mirrorXCheck->isChecked();
    options.mirrorY = mirrorYCheck->isChecked();
    return options;
}

// Decides only which picture recordFBXClips copies beside the FBX file: the character's image when
// ticked, the black one otherwise. The scene gets a texture name in both cases.
bool ExportFbxViewController::embedTexture() const
{
    return embedTextureBtn->isChecked();
}

// ---- Wait view ----

ExportVideoWaitViewController::ExportVideoWaitViewController(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    spinner = new QProgressBar;
    // An empty range makes the bar a busy indicator without a value; the percentage is shown in
    // textLabel by recordProgress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    textLabel = new QLabel("Please wait...");
    textLabel->setObjectName("waitText");
    textLabel->setAlignment(Qt::AlignCenter);
    cancelBtn = new QPushButton("Cancel");
    cancelBtn->setObjectName("waitCancelBtn");
    connect(cancelBtn, &QPushButton::clicked, this, &ExportVideoWaitViewController::cancelClick);
    layout->addStretch();
    layout->addWidget(spinner);
    layout->addWidget(textLabel);
    layout->addWidget(cancelBtn, 0, Qt::AlignCenter);
    layout->addStretch();
}

void ExportVideoWaitViewController::cancelClick()
{
    // The controller is null until setExportController is called, so a click before that does
    // nothing.
    if (export_controller) export_controller->stopRecord();
}

// ---- The window ----

ExportVideoWindowController::ExportVideoWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setWindowTitle("Export Video");
    auto* layout = new QVBoxLayout(this);

    generalBox = new QGroupBox("Recording");
    auto* general = new QFormLayout(generalBox);
    startFrameLabel = numberField(QString(), new NumbersOnly(this));
    startFrameLabel->setObjectName("startFrameLabel");
    endFrameLabel = numberField(QString(), new NumbersOnly(this));
    endFrameLabel->setObjectName("endFrameLabel");
    timeDeltaLabel = numberField(QString(), new QDoubleValidator(this));
    timeDeltaLabel->setObjectName("timeDeltaLabel");
    general->addRow("Start Frame:", startFrameLabel);
    general->addRow("End Frame:", endFrameLabel);
    general->addRow("Time Step:", timeDeltaLabel);
    trackCheckbox = new QCheckBox("Track character");
    trackCheckbox->setObjectName("trackCheckbox");
    trackCheckbox->setChecked(true);
    flipCheckbox = new QCheckBox("Flip");
    flipCheckbox->setObjectName("flipCheckbox");
    fixedCheckbox = new QCheckBox("Fixed box");
    fixedCheckbox->setObjectName("fixedCheckbox");
    auto* checks = new QHBoxLayout;
    checks->addWidget(trackCheckbox);
    checks->addWidget(flipCheckbox);
    checks->addWidget(fixedCheckbox);
    general->addRow(checks);
    layout->addWidget(generalBox);

    tabView = new QTabWidget;
    tabView->setObjectName("tabView");
    // Connected before any tab exists, so adding the first tab already calls updateRecordEnabled.
    // That method uses recordBtn, which is why the buttons are created before the addHolderView
    // calls.
    connect(tabView, &QTabWidget::currentChanged, this, &ExportVideoWindowController::updateRecordEnabled);
    layout->addWidget(tabView);

    auto* buttons = new QHBoxLayout;
    cancelBtn = new QPushButton("Cancel");
    cancelBtn->setObjectName("cancelBtn");
    recordBtn = new QPushButton("Record");
    recordBtn->setObjectName("recordBtn");
    recordBtn->setDefault(true);
    connect(cancelBtn, &QPushButton::clicked, this, &ExportVideoWindowController::cancelClick);
    connect(recordBtn, &QPushButton::clicked, this, &ExportVideoWindowController::recordClick);
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(recordBtn);
    layout->addLayout(buttons);

    exportPNGFramesController = new ExportPNGFramesViewController(this);
    exportPNGSheetController = new ExportPNGSheetViewController(this);
    exportQTController = new ExportQTViewController(this);
    exportGifController = new ExportGifViewController(this);
    exportFbxController = new ExportFbxViewController(this);
    // The titles are more than captions: doRecord compares the current tab's text with "Images",
    // "Sheet", "Movie" and "Gif" to choose the writer. Renaming a tab means changing it there too.
    // FBX is recognised by its pointer instead.
    addHolderView(exportPNGFramesController, "Images");
    addHolderView(exportPNGSheetController, "Sheet");
    addHolderView(exportQTController, "Movie");
    addHolderView(exportGifController, "Gif");
    addHolderView(exportFbxController, "FBX");

    // Lives in the same layout as the settings and starts hidden; showWaitUI and resetUI swap the
    // two by showing one and hiding the other.
    waitController = new ExportVideoWaitViewController;
    waitController->setExportController(this);
    waitController->setMinimumHeight(160);
    layout->addWidget(waitController);
    waitController->hide();

    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { bitmapsRendered(); }, MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED);
}

ExportVideoWindowController::~ExportVideoWindowController()
{
    // The order matters: first no new notification can start work, then the writer is told to
    // stop, then it is waited for. The thread uses this object until its last line, and destroying
    // a std::thread that is still joinable ends the program.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    should_encode = false;
    joinWriter();
}

void ExportVideoWindowController::addHolderView(QWidget* view, const QString& type)
{
    view->setObjectName(type);
    tabView->addTab(view, type);
}

// The fields take the animation range when the window is first shown.
void ExportVideoWindowController::windowDidLoad()
{
    // Set once, so reopening the window keeps the frame range and step the user typed, even when
    // the animation's range has changed since.
    loaded = true;
    mode = kIdle;
    should_encode = true;
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    startFrameLabel->setText(QString::number(start));
    endFrameLabel->setText(QString::number(end));
    timeDeltaLabel->setText("1.0");
    recordBtn->setEnabled(false);
}

void ExportVideoWindowController::showEvent(QShowEvent* event)
{
    if (!loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void ExportVideoWindowController::resetUI()
{
    // Covers a call before the first show. Once loaded, should_encode is not touched here, so a
    // cancelled writer that is still finishing keeps its order to stop.
    if (!loaded) windowDidLoad();
    generalBox->show();
    tabView->show();
    recordBtn->show();
    cancelBtn->show();
    waitController->hide();
    for (ExportOptionViewController* option :
         {static_cast<ExportOptionViewController*>(exportPNGFramesController),
          static_cast<ExportOptionViewController*>(exportPNGSheetController),
          static_cast<ExportOptionViewController*>(exportQTController),
          static_cast<ExportOptionViewController*>(exportGifController),
          static_cast<ExportOptionViewController*>(exportFbxController)})
        option->resetUI();
    // After the loop has cleared the paths, this turns Record off.
    updateRecordEnabled();
    mode = kIdle;
    notify_aware = true;
}

void ExportVideoWindowController::showWaitUI()
{
    // Put back each time, as an earlier export may have left its last percentage in the label.
    waitController->textLabel->setText("Please wait...");
    waitController->show();
    generalBox->hide();
    tabView->hide();
    recordBtn->hide();
    cancelBtn->hide();
}

void ExportVideoWindowController::updateRecordEnabled()
{
    // With no current tab the cast gives null and Record stays off.
    const auto* option = qobject_cast<ExportOptionViewController*>(tabView->currentWidget());
    recordBtn->setEnabled(option && !option->getPath().isEmpty());
}

RigRenderView* ExportVideoWindowController::getRigView() const
{
    return rig_view ? rig_view : host.canvas();
}

void ExportVideoWindowController::recordClick()
{
    const auto* option = qobject_cast<ExportOptionViewController*>(tabView->currentWidget());
    RigRenderView* view = getRigView();
    // Checked again although the button is disabled without a path, because this is a public slot
    // that can be called directly.
    if (!option || option->getPath().isEmpty() || !view) return;
    if (option == exportFbxController) {
        // The thread member is assigned again later, and assigning to a std::thread that is still
        // joinable ends the program.
        joinWriter();
        showWaitUI();
        mode = kRendering;
        should_encode = true;
        notify_aware = true;
        // Nothing is rendered: the clips are baked once the wait view shows.
        QMetaObject::invokeMethod(this, &ExportVideoWindowController::recordFBXClips, Qt::QueuedConnection);
        return;
    }
    const int resolution = option->getResolution();
    if (resolution < kMinResolution || resolution > kMaxResolution) {
        tvk::ui_bridge::showErrorAlert("The resolution must be a whole number from " +
                                            std::to_string(kMinResolution) + " to " + std::to_string(kMaxResolution) +
                                            ".",
                                        "");
        return;
    }
    // A writer cancelled earlier ends with the frame it was writing; its frames must stay
    // readable until then.
    joinWriter();
    showWaitUI();
    // Set before startRecord, because bitmapsRendered and canvasRecordFailed ignore the canvas in
    // any other mode.
    mode = kRendering;
    // Raised only after the join. Raised earlier, it would take back the cancel of a writer still
    // at work, and the join would then wait for that writer's whole output.
    should_encode = true;
    notify_aware = true;

    const int start = startFrameLabel->text().toInt();
    const int end = endFrameLabel->text().toInt();
    const float step = timeDeltaLabel->text().toFloat();
    // Once for each canvas: a connection to a member, which UniqueConnection can compare.
    connect(view, &RigRenderView::recordFailed, this, &ExportVideoWindowController::canvasRecordFailed,
            Qt::UniqueConnection);
    view->setDrawActive(true);
    // A step that is empty, zero or negative is replaced by 1, since it could not carry the
    // recording from start towards end; 0.5 is passed on as it is.
    view->startRecord(resolution, start, end, step > 0.0f ? step : 1.0f, trackCheckbox->isChecked(),
                      flipCheckbox->isChecked(), fixedCheckbox->isChecked());
}

void ExportVideoWindowController::canvasRecordFailed(const QString& message)
{
    // A failure reported after Cancel, or once encoding has begun, no longer concerns this
    // recording and is dropped.
    if (mode == kRendering) recordFailed(message.toStdString());
}

void ExportVideoWindowController::bitmapsRendered()
{
    if (!notify_aware || mode != kRendering) return;
    // Changed at once and not in doRecord, so that a second notification arriving before the
    // queued call runs cannot start a second writer.
    mode = kEncoding;
    // Posted from inside the canvas's drawn frame: the writing starts after it.
    QMetaObject::invokeMethod(this, &ExportVideoWindowController::doRecord, Qt::QueuedConnection);
}

void ExportVideoWindowController::doRecord()
{
    RigRenderView* view = getRigView();
    // Cancel may have been handled between the queuing and this call; mode is then idle and
    // nothing is written.
    if (mode != kEncoding || !view) return;
    // The host's renders are stopped only when its own canvas did the recording, not for a view
    // given through setRigRenderView.
    if (view == host.canvas()) host.stopAllRenders();
    const recordFrameList frames = view->getRecordBitmaps();
    const int width = view->getRecordWidth(), height = view->getRecordHeight();
    const QString type = tabView->tabText(tabView->currentIndex());
    // Ends in a space because each branch appends its own words: one frame gives "Exported 1 frame
    // ", 24 give "Exported 24 frames ".
    const QString framesTaken = QString("Exported %1 frame%2 ").arg(frames.size()).arg(frames.size() == 1 ? "" : "s");

    // Every widget is read here, on the main thread, and the values are captured by copy. The
    // function itself runs on the writer thread, where widgets must not be touched.
    std::function<bool()> write;
    if (type == "Images") {
        const std::string folder = exportPNGFramesController->getPath().toStdString();
        writtenSummary = framesTaken + "as pictures into " + exportPNGFramesController->getPath();
        write = [=, this] { return appleVideoWriteImageFrames(frames, width, height, folder, this); };
    } else if (type == "Sheet") {
        const std::string path = exportPNGSheetController->getPath().toStdString();
        const int maxPerRow = exportPNGSheetController->maxPerRowTextField->text().toInt();
        const float padding = static_cast<float>(exportPNGSheetController->paddingTextField->text().toInt());
        const bool powersOfTwo = exportPNGSheetController->powersTwoBtn->isChecked();
        writtenSummary = framesTaken + "as a sprite sheet to " + exportPNGSheetController->getPath();
        write = [=, this] {
            return appleVideoWriteImageSheet(frames, width, height, maxPerRow, powersOfTwo, path, padding, this);
        };
    } else if (type == "Movie") {
        const std::string path = exportQTController->getPath().toStdString();
        writtenSummary = framesTaken + "as a movie to " + exportQTController->getPath();
        write = [=, this] { return appleVideoWriteMovie(frames, width, height, path, this); };
    } else if (type == "Gif") {
        const std::string path = exportGifController->getPath().toStdString();
        const bool dither = exportGifController->ditherBtn->isChecked();
        writtenSummary = framesTaken + "as a GIF to " + exportGifController->getPath();
        write = [=, this] { return appleVideoWriteGif(frames, width, height, dither, path, this); };
    } else {
        return;
    }
    // Set before the thread starts, so isWriting is already true when this returns and cannot
    // overwrite the thread's own false.
    writing = true;
    // The hook is copied into the thread, so assigning beforeWriting later does not disturb a
    // running writer. The outcome is taken from the recordProgress and recordFailed calls, not
    // from the writer's return value.
    writer = std::thread([this, write, hold = beforeWriting] {
        if (hold) hold();
        write();
        // The thread stays joinable after this, so joinWriter is still needed although isWriting
        // is now false.
        writing = false;
    });
}

void ExportVideoWindowController::recordFBXClips()
{
    RigRenderView* view = getRigView();
    // This call was queued, so Cancel may have put mode back to idle before it runs.
    if (mode != kRendering || !view) return;
    if (!view->getPoseAnimRender() || view->getPoseAnimRender()->getRenderCompositions().empty()) {
        recordFailed("Nothing to export: open a rigged character on the Animate page first.");
        return;
    }
    if (view == host.canvas()) host.stopAllRenders();
    const std::string outputPath = exportFbxController->getPath().toStdString();
    fbxExportOptions options = exportFbxController->getOptions();
    const std::string textureFile = fbxTextureBeside(outputPath);
    // The scene refers to the picture by file name only; the picture itself is copied to
    // textureFile after the bake.
    options.textureName = getFileNameFromPath(textureFile);
    bool nameChanged = false;
    const std::string texture = exportFbxController->embedTexture()
                                    ? tvk::engine_state::getCharacterImagePath(nameChanged)
                                    : getResourcePathString("black", "png");

    const std::string previousClip = tvk::engine_state::getActiveClipName();
    const int32_t previousFrame = tvk::engine_state::getCurrentTime();
    // The active clip leads, so its pose is baked without a switch. With "run" active among
    // "idle", "run" and "jump", the order is "run", "idle", "jump".
    std::vector<std::string> clips{previousClip};
    for (const meshAnimClip& clip : tvk::engine_state::getAnimClips())
        if (clip.getName() != previousClip) clips.push_back(clip.getName());

    // Errors inside the loop are kept here and break out instead of returning, so the user's clip
    // and frame are still restored below before the failure is reported.
    std::string failure;
    std::vector<meshBoneExportPacket> packets;
    fbx::Scene scene;
    for (const std::string& name : clips) {
        if (name != previousClip) {
            if (!tvk::engine_state::switchAnimClip(name, true)) {
                failure = "The clip \"" + name + "\" could not be read.";
                break;
            }
            tvk::engine_state::setActiveClipByName(name);
            view->tryInstantCreatePose();
        }
        // Fetched anew for each clip, because the pose has just been created again and a pointer
        // from the previous round may no longer hold.
        renderPoseMeshEntity* entity = view->getPoseAnimRender();
        if (!entity || entity->getRenderCompositions().empty()) {
            failure = "The clip \"" + name + "\" has no posed character.";
            break;
        }
        // Read after the switch, so it is this clip's range. bakeClip asks for the same global
        // range, which keeps the packet's start and end in step with what was baked.
        const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
        bakeClip(*view, *entity);
        packets.emplace_back(*entity->getBoneCacheManager(), *entity->getDisplacementCacheManager(),
                             *entity->getUVWarpCacheManager(), *entity->getOpacityCacheManager(), name, start,
                             end);
        // Compares addresses, which finds the last element because clips does not change during
        // the loop. The scene is built here, when all packets exist and the entity that supplies
        // the mesh arrays is still at hand. With a single clip the first round is also the last.
        if (&name == &clips.back()) {
            const fbxMeshArrays arrays{entity->getIndexCount(), entity->getPointCount(),
                                       reinterpret_cast<const int*>(entity->getIndices()),
                                       entity->getPoints(), entity->getUVs()};
            scene = buildFbxScene(packets, *entity->getRenderCompositions().front(), arrays, options);
        }
    }
    // Skipped after a failure, and when the picture already lies at the target, where it would be
    // copied onto itself.
    if (failure.empty() && texture != textureFile && !fileCopy(texture, textureFile))
        failure = "The texture could not be copied to " + textureFile + ".";

    // Back to the clip and frame the user was on.
    if (tvk::engine_state::getActiveClipName() != previousClip &&
        tvk::engine_state::switchAnimClip(previousClip, true))
        tvk::engine_state::setActiveClipByName(previousClip);
    // Follows the clip's return, since the saved frame number belongs to that clip. The pose is
    // then created again and moved to that frame.
    tvk::engine_state::setCurrentTime(previousFrame);
    view->tryInstantCreatePose();
    view->updateToTime(float(tvk::engine_state::getCurrentTime()));
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    if (!failure.empty()) {
        // Mode is still rendering here, so the queued handler also closes the wait view through
        // exitRecord.
        recordFailed(failure);
        return;
    }
    mode = kEncoding;
    writtenSummary = QString("Exported %1 clip%2 as an FBX scene to %3")
                         .arg(packets.size())
                         .arg(packets.size() == 1 ? "" : "s")
                         .arg(exportFbxController->getPath());
    writing = true;
    const fbx::FileLayout layout = options.textFormat ? fbx::FileLayout::Text : fbx::FileLayout::Binary;
    // This thread does not look at should_encode: Cancel closes the window, but the FBX file is
    // still written to its end and its result reported. The scene is moved in, so the thread owns
    // it.
    writer = std::thread([this, scene = std::move(scene), outputPath, layout] {
        std::string error;
        if (fbx::writeSceneFile(scene, outputPath, error, layout))
            recordProgress(100, true);
        else
            recordFailed("The FBX scene could not be written: " + error);
        writing = false;
    });
}

bool ExportVideoWindowController::shouldStopRecord()
{
    // Read on the writer's thread while the main thread may be changing it, hence the atomic flag.
    return !should_encode;
}

void ExportVideoWindowController::recordProgress(int percent, bool done)
{
    // Queued calls run on the window's thread, where widgets may be used, and in the order they
    // were posted, so the final one follows all percentages.
    QMetaObject::invokeMethod(
        this,
        [this, percent, done] {
            if (mode == kEncoding)
                waitController->textLabel->setText(QString("Encoding progress: %1 % done").arg(percent));
            if (!done) return;
            tvk::report() << "Done Video Recording";
            // Reported even after Cancel, when mode is already idle; only the closing below
            // depends on mode. The summary was set on this same thread before the writer started,
            // so it needs no lock.
            writerEnded(true, writtenSummary);
            if (mode == kEncoding) exitRecord();
        },
        Qt::QueuedConnection);
}

void ExportVideoWindowController::recordFailed(const std::string& message)
{
    // The text is converted into a copy held by the lambda, since the caller's string may be gone
    // when it runs. The window leaves the record state before the alert appears.
    QMetaObject::invokeMethod(
        this,
        [this, text = QString::fromStdString(message)] {
            if (mode != kIdle) exitRecord();
            writerEnded(false, "Export failed: " + text);
            tvk::ui_bridge::showErrorAlert("The export failed", text.toStdString());
        },
        Qt::QueuedConnection);
}

void ExportVideoWindowController::writerEnded(bool ok, const QString& message)
{
    // Stored before the signal, so a slot connected to exported already finds the new text in
    // getLastMessage.
    lastMessage = message;
    host.showStatus(message);
    emit exported(ok, message);
}

void ExportVideoWindowController::stopRecord()
{
    if (mode == kEncoding) {
        // Only asks the writer to stop and does not wait, which would freeze the window for the
        // rest of a frame. The join comes with the next recording or in the destructor.
        should_encode = false;
    } else if (mode == kRendering) {
        if (RigRenderView* view = getRigView()) view->stopRecord();
    }
    // Comes last because it sets mode to idle, and the branches above need the old value.
    exitRecord();
}

void ExportVideoWindowController::exitRecord()
{
    if (RigRenderView* view = getRigView()) view->setDrawActive(true);
    notify_aware = false;
    mode = kIdle;
    // A window that is already closed is not accepted a second time.
    if (isVisible()) accept();
}

void ExportVideoWindowController::cancelClick()
{
    notify_aware = false;
    // Calls done directly and not reject, because reject is overridden below and calls this method
    // when idle. Listeners to finished receive this code in place of QDialog's usual rejected
    // value.
    done(-1002);
}

// Escape and the title bar's close button arrive here too, so closing the window during an export
// acts like the wait view's Cancel.
void ExportVideoWindowController::reject()
{
    if (mode == kIdle)
        cancelClick();
    else
        stopRecord();
}

void ExportVideoWindowController::joinWriter()
{
    // Does nothing when no writer was started or it has been joined already. Waiting on the main
    // thread cannot deadlock with the progress reports, as they are queued and the writer does not
    // wait for them to be handled.
    if (writer.joinable()) writer.join();
}
