/*
 * Shows the process-wide sprite module on an OpenGL canvas and turns button clicks into atlas
 * edits and swap keys. openForFrame loads the atlas and starts drawing; imports, removals and tags
 * then change the module in memory, and finish writes the files, has the host reload its portions,
 * stops drawing and closes. Atlas edits and drawing share the canvas's draw_lock, while keying
 * goes through the host's underDrawLock. The draw-active flag also marks the sheet as open, which
 * keeps a dismissal from finishing it a second time.
 */
#include "app/editing/sprite_swap_window.h"

#include "app/controls/interface_helpers.h"
#include "app/editing/editing_hosts.h"
#include "app/editing/lip_sync_window.h"
#include "app/editing/win_sprite_module.h"
#include "export/atlas_files.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/report.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

namespace engine_state = tvk::engine_state;

// The pair is in the order loadAtlas and saveAtlas take it, the JSON path first and the PNG path
// second. It is worked out from the project path on each call and not stored at opening.
std::pair<std::string, std::string> projectAtlasPaths()
{
    return tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
}

QPushButton* spriteSheetButton(QWidget* parent, const char* name, const QString& title, const QString& tip)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

} // namespace

// ---- The canvas ----

SpriteSwapRenderView::SpriteSwapRenderView(QWidget* parent) : BaseOpenGLRenderView(parent)
{
    setObjectName("spriteSwapRenderView");
    // Drops the handlers already attached to the timer, those of the base class included. The
    // handler below is then the only one, and the timer does not repaint an inactive canvas.
    QObject::disconnect(&displayTimer, &QTimer::timeout, nullptr, nullptr);
    connect(&displayTimer, &QTimer::timeout, this, [this] {
        if (draw_active) update();
    });
}

// The module outlives this view, so it has to let go of the context before the context is deleted,
// or it would keep a dangling pointer. Drawing stops first so that no new frame is started during
// the teardown. Without vg there are no vector-drawing resources to release.
SpriteSwapRenderView::~SpriteSwapRenderView()
{
    stopDrawing();
    if (!vg) return;
    makeCurrent();
    // The images belong to this context.
    if (sprite_module) sprite_module->setContext(nullptr);
    nvgDeleteGL3(vg);
    doneCurrent();
}

void SpriteSwapRenderView::setDrawActive(bool active)
{
    draw_active = active;
    if (active)
        startDrawing(kDisplayTimerMs);
    else
        stopDrawing();
}

void SpriteSwapRenderView::initializeGL()
{
    BaseOpenGLRenderView::initializeGL();
    std::lock_guard<std::mutex> lock(draw_lock);
    vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    if (!vg) {
        tvk::report() << "No OpenGL pixel format";
        return;
    }
    registerInterfaceFonts(vg);
    // A new context holds none of the sprites' images, so the first frame has to make them.
    refresh_all = true;
    // openForFrame turns drawing on before it shows the sheet, so on the first opening
    // startDrawing can come before there is a context. It is called again here, now that vg
    // exists.
    if (draw_active) startDrawing(kDisplayTimerMs);
}

void SpriteSwapRenderView::paintFrame()
{
    if (!vg) {
        frameDone(false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        drawView();
    }
    frameDone(true);
}

// Runs with draw_lock already held by paintFrame and must not take it again, as std::mutex is not
// recursive. The images are made here, and not where the atlas is edited, because that needs the
// GL context, which the button handlers do not make current; they only set refresh_all.
void SpriteSwapRenderView::drawView()
{
    if (!draw_active || !sprite_module) return;
    sprite_module->setContext(vg);
    if (refresh_all) {
        refresh_all = false;
        sprite_module->refreshImages();
    }
    sprite_module->setScroll(thumb_pos);
    sprite_module->draw(width(), height(), thumb_pos);
}

void SpriteSwapRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !sprite_module) return;
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier,
    // so testing both accepts either key there.
    const bool toggle = event->modifiers().testFlag(Qt::ControlModifier) || event->modifiers().testFlag(Qt::MetaModifier);
    std::lock_guard<std::mutex> lock(draw_lock);
    sprite_module->click(int(event->position().x()), int(event->position().y()), toggle);
}

// Each event moves the slider by 10 whatever the size of delta, and by nothing when delta is 0.
// setValue clamps to the slider's range, which is why the value is read back: from 95 a scroll up
// asks for 105, the slider stops at 100 and thumb_pos becomes 0. The slider's valueChanged slot
// runs inside setValue while draw_lock is held, so that slot must not take the lock.
void SpriteSwapRenderView::wheelEvent(QWheelEvent* event)
{
    if (!parent_scroller) return;
    const int delta = event->angleDelta().y();
    std::lock_guard<std::mutex> lock(draw_lock);
    const int value = parent_scroller->value() + (delta > 0 ? 10 : delta < 0 ? -10 : 0);
    parent_scroller->setValue(value);
    thumb_pos = 100 - parent_scroller->value();
}

// ---- The sheet ----

SpriteSwapWindowController::SpriteSwapWindowController(swapSheetHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("SpriteSwapWindowController");
    setWindowTitle("Sprite Frame Manager");
    resize(900, 640);

    render_view = new SpriteSwapRenderView(this);
    render_view->setMinimumSize(600, 460);
    render_view->setSpriteModule(initSpriteModule());
    vertScroller = new QSlider(Qt::Vertical, this);
    vertScroller->setObjectName("vertScroller");
    vertScroller->setRange(0, 100);
    // The slider runs opposite to the scroll position: 100 is the top of a vertical QSlider and
    // stands for thumb position 0, which is also the canvas's starting value.
    vertScroller->setValue(100);
    render_view->setParentScroller(vertScroller);

    setBtn = spriteSheetButton(this, "setBtn", "Set",
                               "Keys the selected sprites, in the order you picked them, on the selected region.");
    importBtn = spriteSheetButton(this, "importBtn", "Import...", "Adds PNG pictures to the sprites.");
    removeBtn = spriteSheetButton(this, "removeBtn", "Remove", "Removes the selected sprites.");
    backBtn = spriteSheetButton(this, "backBtn", "Back", "Saves the sprites and closes without keying.");
    lipSyncTagBtn = spriteSheetButton(this, "lipSyncTagBtn", "Lip Sync Tag...",
                                      "Gives the selected sprite a mouth shape for lip sync.");
    runLipSyncBtn = spriteSheetButton(this, "runLipSyncBtn", "Import Lip Sync...",
                                      "Keys the region's sprites from a lip-sync phoneme file (.dat).");
    frameDeltaText = new QLineEdit("1", this);
    frameDeltaText->setObjectName("frameDeltaText");
    // Zero and negative numbers pass this validator and the one for Repeat, and the module's
    // keying functions receive them as typed.
    frameDeltaText->setValidator(new QIntValidator(-100000, 100000, frameDeltaText));
    repeatText = new QLineEdit("1", this);
    repeatText->setObjectName("repeatText");
    repeatText->setValidator(new QIntValidator(-100000, 100000, repeatText));

    auto* hint = new QLabel("Click sprites in the order they should play (Ctrl-click adds or removes one).", this);
    auto* canvasRow = new QHBoxLayout;
    canvasRow->addWidget(render_view, 1);
    canvasRow->addWidget(vertScroller);
    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel("Frame Delta:", this));
    fields->addWidget(frameDeltaText);
    fields->addWidget(new QLabel("Repeat:", this));
    fields->addWidget(repeatText);
    fields->addStretch(1);
    fields->addWidget(lipSyncTagBtn);
    fields->addWidget(runLipSyncBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(importBtn);
    buttons->addWidget(removeBtn);
    buttons->addStretch(1);
    buttons->addWidget(backBtn);
    buttons->addWidget(setBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(canvasRow, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(setBtn, &QPushButton::clicked, this, &SpriteSwapWindowController::setClick);
    connect(importBtn, &QPushButton::clicked, this, &SpriteSwapWindowController::importClick);
    connect(removeBtn, &QPushButton::clicked, this, &SpriteSwapWindowController::removeClick);
    connect(backBtn, &QPushButton::clicked, this, &SpriteSwapWindowController::backClick);
    connect(vertScroller, &QSlider::valueChanged, this, &SpriteSwapWindowController::vertScrollerValueChanged);
    connect(lipSyncTagBtn, &QPushButton::clicked, this, &SpriteSwapWindowController::lipSyncTagClick);
    connect(runLipSyncBtn, &QPushButton::clicked, this, &SpriteSwapWindowController::runLipSyncCllick);
    // Escape or the window's close button is Back.
    connect(this, &QDialog::rejected, this, [this] {
        // QDialog::reject leads here, but done with kSetResponse or kBackResponse does not, as
        // neither value equals QDialog::Rejected. The call to finish therefore cannot bring the
        // handler round again, and the test skips a sheet that has already been finished.
        if (render_view->getDrawActive()) finish(kBackResponse);
    });
}

WinSpriteModule* SpriteSwapWindowController::initSpriteModule()
{
    // Lives as long as the process: the sheet keeps its selection between openings.
    static WinSpriteModule* module = new WinSpriteModule();
    return module;
}

void SpriteSwapWindowController::openForFrame(int frame, meshUVSwapMotor* motor)
{
    // Null means that Set keys the selected region instead. The pointer is kept until the next
    // opening, so a motor given here has to stay alive while the sheet is open.
    target_motor = motor;
    const auto [json, png] = projectAtlasPaths();
    WinSpriteModule* module = getSpriteModule();
    {
        // drawView reads the module under the same lock, so no frame is drawn from a half-loaded
        // atlas.
        std::lock_guard<std::mutex> lock(*render_view->getDrawLock());
        module->setCurFrame(frame);
        module->loadAtlas(json, png);
    }
    // Reset at each opening, so that getResponse does not report the Set of an earlier one.
    response = kBackResponse;
    render_view->setDrawActive(true);
    render_view->setRefreshAll();
    if (QWidget* window = host.sheetWindow())
        showAsSheet(this, window);
    else
        show();
}

// Set, Back, the lip-sync import and a dismissal all end here. A failed save is reported but does
// not keep the sheet open, and the edits remain in the module's memory. response is stored before
// done, because done emits finished and a receiver may call getResponse.
void SpriteSwapWindowController::finish(int code)
{
    const auto [json, png] = projectAtlasPaths();
    if (!getSpriteModule()->saveAtlas(json, png))
        tvk::ui_bridge::showErrorAlert("Error Saving Sprites",
                                        "The sprites could not be written to " + json + ". The previous files are kept.");
    host.reloadAtlasPortions();
    render_view->setDrawActive(false);
    response = code;
    done(code);
}

void SpriteSwapWindowController::setClick()
{
    // With neither a given motor nor a selected region there is nothing to key, so the click is
    // ignored and the sheet stays open.
    if (!target_motor && engine_state::getSelectedRegions().empty()) return;
    const int delta = frameDeltaText->text().toInt(), repeat = repeatText->text().toInt();
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    int keyed = 0;
    const auto key = [&] {
        WinSpriteModule& module = *getSpriteModule();
        // A motor given at opening takes precedence over the selection, and only that call passes
        // the end of the global time range. Both calls take repeat before delta, the reverse of
        // the order of the fields on the sheet; both are ints, so a swap would compile unnoticed.
        keyed = target_motor
                    ? module.keySelectedFramesOn(*target_motor, repeat, delta, engine_state::getGlobalTimeRange().second)
                    : module.keySelectedFrames(repeat, delta);
    };
    // The lambda captures locals by reference and keyed is read right after, so this relies on
    // underDrawLock running it before it returns.
    host.underDrawLock(key);
    // A negative count means there was no swap motor to key, while 0 raises no alert. The sheet
    // closes in both cases, so edits to the sprites are still saved.
    if (keyed < 0)
        tvk::ui_bridge::showErrorAlert("Cannot Set Sprite Frames",
                                        "Check Enable Image Swap on the selected region first.");
    finish(kSetResponse);
}

void SpriteSwapWindowController::importClick()
{
    QFileDialog panel(this, "Import Sprites");
    panel.setObjectName("spriteImportPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter("PNG Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    const bool chosen = panel.exec() == QDialog::Accepted;
    std::lock_guard<std::mutex> lock(*render_view->getDrawLock());
    if (chosen) {
        if (!panel.selectedFiles().isEmpty())
            rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
        // The first picture that cannot be added ends the loop; those added before it stay in the
        // atlas.
        for (const QString& file : panel.selectedFiles())
            if (!addImageToContainer(*getSpriteModule()->getAtlas(), file.toStdString(), false)) {
                tvk::ui_bridge::showErrorAlert("Error Importing image",
                                                "Error importing file. There is not enough space to import the "
                                                "selected image! Please remove some images and try again.");
                break;
            }
    }
    render_view->setRefreshAll();
}

void SpriteSwapWindowController::removeClick()
{
    if (!tvk::ui_bridge::runConfirmAlert(
            "Delete these images?", "Are you sure you want to remove the selected images? This operation cannot be undone."))
        return;
    std::lock_guard<std::mutex> lock(*render_view->getDrawLock());
    WinSpriteModule* module = getSpriteModule();
    // isSelected goes by position in the member list, removal by img_id. The ids are gathered
    // before anything is removed, because taking a member out can shift the positions. With ids
    // 10, 11 and 12 and the first two selected, removing 10 at once could move 11 to position 0
    // and 12 to position 1, and the wrong sprite would be tested.
    std::vector<int> ids;
    const auto& members = module->getAtlas()->getMembers();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (module->isSelected(int(i))) ids.push_back(members[i]->img_id);
    // Stops at the first removal that fails; sprites already taken out stay out.
    for (int id : ids)
        if (!module->getAtlas()->removeMemberAndRepack(id, false)) {
            tvk::ui_bridge::showErrorAlert(
                "Remove Error", "Error removing images. Try removing more images or different images to solve this problem.");
            break;
        }
    render_view->setRefreshAll();
}

void SpriteSwapWindowController::backClick()
{
    finish(kBackResponse);
}

void SpriteSwapWindowController::vertScrollerValueChanged()
{
    render_view->setThumbPos(100 - vertScroller->value());
}

void SpriteSwapWindowController::lipSyncTagClick()
{
    LipSyncwindowController* dialog = host.lipSyncDialog();
    if (!dialog) return;
    WinSpriteModule* module = getSpriteModule();
    dialog->setTagListArray(module->getFreeTagNames());
    dialog->exec();
    // Taken only after exec returns. The canvas can repaint during the dialog's event loop, and
    // paintFrame would block on draw_lock if it were held by then.
    std::lock_guard<std::mutex> lock(*render_view->getDrawLock());
    // Tag 0 stands for no tag: Set ignores it and Clear writes it.
    const int tag = module->getTagIdByName(dialog->getTagString());
    const std::vector<int> ids = module->getSelectedIdsInOrder();
    switch (dialog->getCloseVal()) {
    case LipSyncwindowController::kSet:
        // A tag goes to exactly one sprite; with none or several selected, Set changes nothing.
        if (tag != 0 && ids.size() == 1) module->setTag(ids.front(), tag);
        break;
    case LipSyncwindowController::kClear:
        // Clear acts on the sprite picked first, even when more are selected.
        if (!ids.empty()) module->setTag(ids.front(), 0);
        break;
    case LipSyncwindowController::kClearAll:
        module->clearAllTags();
        break;
    default:
        break;
    }
}

void SpriteSwapWindowController::runLipSyncCllick()
{
    QFileDialog panel(this, "Import Lip Sync");
    panel.setObjectName("lipSyncImportPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter("Lip Sync Files (*.dat)");
    panel.setDirectory(pickerStartFolder(pickedFile::data));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::data);
    doImportAndApplyLipSync(panel.selectedFiles().front().toStdString());
}

// The early returns come before pushUndoState, so a cancelled prompt or a bad number leaves the
// animation untouched and the sheet open. Past that point the sheet closes whatever applyLipSync
// reports.
void SpriteSwapWindowController::doImportAndApplyLipSync(const std::string& path)
{
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::informational;
    request.message = "Lip Sync Speed";
    request.informativeText = "Enter Lip Sync Speed (Default is 1.0):";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = "1.0";
    // A result of 0 is the OK button, first in the list. The typed text comes back in
    // request.fieldText, which is why the same request is read below.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    bool number = false;
    // toFloat follows the C locale, so "1.5" is accepted and "1,5" is refused. Speeds under 0.1
    // are raised to 0.1 when the scale is computed: speed 1 gives about 2.4, speed 2 about 1.2,
    // and 0 or a negative speed about 24.
    const float speed = QString::fromStdString(request.fieldText).trimmed().toFloat(&number);
    if (!number) {
        tvk::ui_bridge::showErrorAlert("Lip Sync Speed", "\"" + request.fieldText + "\" is not a number.");
        return;
    }
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // The file's times are 24ths of a second at speed 1.
    const float scale = 1.0f / (std::max(0.1f, speed) * 0.41666f);
    std::vector<std::string> notes;
    int keyed = 0;
    const auto key = [&] { keyed = getSpriteModule()->applyLipSync(path, scale, &notes); };
    host.underDrawLock(key);
    // Placed at the front so that it is among the notes shown when the list is cut short.
    if (keyed < 0) notes.insert(notes.begin(), "no selected region with image swap enabled: nothing was keyed");
    if (!notes.empty()) {
        std::string text;
        // Keeps the alert to a readable height: 15 notes give 12 lines and then "... and 3 more."
        for (std::size_t i = 0; i < notes.size() && i < 12; ++i)
            text += notes[i] + "\n";
        if (notes.size() > 12) text += "... and " + std::to_string(notes.size() - 12) + " more.";
        tvk::ui_bridge::alertRequest report;
        report.style = tvk::ui_bridge::alertStyle::informational;
        report.message = "Lip Sync Import";
        // A negative result is shown as 0 keys.
        report.informativeText = std::to_string(std::max(keyed, 0)) + " keys set.\n" + text;
        report.buttons = {"OK"};
        tvk::ui_bridge::runAlert(report);
    }
    finish(kSetResponse);
}
