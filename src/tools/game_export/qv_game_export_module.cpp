/*
 * Collects export options from widgets, runs them through an updateRun that is stepped once per
 * rendered frame, and plays the files it wrote back as a preview. An option's callback marks
 * stages in recalc and enables Update; from there control goes through startUpdate, renderFrame
 * and endRun, and after a finished run to reloadPreview. runningRecalc holds the stages of the run
 * under way, and previewReady tells whether a finished update exists to export. Closing the frame
 * range, region or clip window stores its choices and starts an update at once.
 */
#include "tools/game_export/qv_game_export_module.h"
#include "tools/game_export/export_window_parts.h"

#include "document/engine_values.h"
#include "export/export_preview_players.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/vg/nanovg.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "runtime/tarvick_mesh.h"
#include "runtime/tarvick_meta_data.h"
#include "runtime/tarvick_animation.h"
#include "model/mesh_cache_managers.h"
#include "render/basic_game.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "widgets/busy_banner.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"
#include "widgets/theme.h"
#include "widgets/vscrollpanel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace engine_state = tvk::engine_state;

namespace gameExportUI {

using namespace windowParts;

namespace {

constexpr int kHeaderFont = 24;
constexpr float kBannerFont = 70.0f;
// Shared by the frame range, region and clip windows, which take the place of the two main windows
// while they are open.
const nanogui::Vector2i kSubWindowSize(300, 400);
// The framed character's size times these fills the preview's width or height.
constexpr float kPreviewMarginAcross = 2.0f, kPreviewMarginInBand = 1.4f, kPreviewMarginUp = 1.5f;
// The narrowest free band, as a share of the view's width, the preview is framed in.
constexpr float kPreviewLeastBand = 0.2f;

// The file's size in MB with two decimals, as "1.25 MB".
std::string megabytes(const std::string& path)
{
    // With an error_code file_size does not throw, so a missing file shows as "0.00 MB". A file of
    // 1310720 bytes gives 1310720 / 1048576 = 1.25.
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", error ? 0.0 : double(bytes) / double(1 << 20));
    return text;
}

// The status line. A failure can run to several lines: they are drawn down from the label's
// top, inside the height the label asks for and so inside the options window sized to it.
class ExportStatusLabel : public nanogui::Label {
public:
    using nanogui::Label::Label;
    void draw(NVGcontext* ctx) override
    {
        // Calls Widget's draw and not Label's, which would paint the caption a second time.
        nanogui::Widget::draw(ctx);
        applyFont(ctx);
        nvgTextAlign(ctx, mAlignment | NVG_ALIGN_TOP);
        nvgFillColor(ctx, mColor);
        // The text wraps at the fixed width, so the label needs one before it is drawn; createUI
        // sets 420.
        nvgTextBox(ctx, float(mPos.x()), float(mPos.y()), float(mFixedSize.x()), mCaption.c_str(), nullptr);
    }
};

} // namespace

void CustomScrollWindow::performLayout(NVGcontext* ctx)
{
    // scrollFraction divides the height below the header. For example, a height of 400, a header
    // of 30 and a fraction of 0.8 give the panel 296 and the footer the remaining 74, so rounding
    // never leaves a gap.
    const int header = theme() ? theme()->mWindowHeaderHeight : 0;
    const int d = int(float(height() - header) * scrollFraction);
    if (childCount() < 1) return;
    nanogui::Widget* scroll = childAt(0);
    scroll->setPosition(nanogui::Vector2i(0, header));
    // The fixed size holds in later layouts, while setSize makes the new size count at once for
    // the performLayout call that follows.
    scroll->setFixedSize(nanogui::Vector2i(width(), d));
    scroll->setSize(nanogui::Vector2i(width(), d));
    scroll->performLayout(ctx);
    // The second child counts as the footer only when it is also the last one.
    if (childCount() != 2) return;
    nanogui::Widget* footer = childAt(1);
    footer->setPosition(nanogui::Vector2i(0, header + d));
    footer->setSize(nanogui::Vector2i(width(), height() - header - d));
    footer->performLayout(ctx);
}

QVGameExportModule::QVGameExportModule()
{
    // The process id keeps two running instances out of each other's folder, which matters because
    // the destructor deletes it whole.
    workFolder = (std::filesystem::temp_directory_path() / ("tarvick_game_export_" + std::to_string(::getpid()))).string();
    std::error_code error;
    std::filesystem::create_directories(workFolder, error);
}

QVGameExportModule::~QVGameExportModule()
{
    // The run was given workFolder, so it has to end before the folder is removed below.
    run.reset();
    // The entity draws with the texture, so it leaves its manager first.
    if (previewEntity) renderMgr->removeEntity(previewEntity);
    if (previewTexture) textureMgr->removeTexture(previewTexture->name);
    // The work folder is this process's own; nothing in it outlives the window's module.
    std::error_code error;
    std::filesystem::remove_all(workFolder, error);
}

void QVGameExportModule::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    // The first layout gives the windows their sizes, which the placing below needs; the second
    // follows the move. An options window 500 wide starts at 1150 - 500 = 650, and a very wide one
    // at 10 at the least.
    screen->performLayout();
    exportOptionsWindow->setPosition(nanogui::Vector2i(std::max(10, 1150 - exportOptionsWindow->width()), 10));
    characterAnimationWindow->setPosition(nanogui::Vector2i(0, 10));
    screen->performLayout();
    runInitialUpdate();
    // Set last: renderFrame lays out and draws the widgets only once this is true.
    uiReady = true;
}

nanogui::TextBox* QVGameExportModule::optionBox(nanogui::Widget* parent, const std::string& key,
                                                 const std::string& text, gameExport::recalcData stages)
{
    auto* box = new nanogui::TextBox(parent, text);
    box->setEditable(true);
    box->setFontSize(kLabelFont);
    box->setFixedWidth(80);
    // The text last accepted for the key. It serves to spot edits; currentOptions reads the box
    // itself.
    exportSettings[key] = text;
    // Confirming a box without changing its text marks nothing, so Export stays available. key and
    // stages are captured by value because the parameters are gone when the callback runs.
    box->setCallback([this, key, stages](const std::string& value) {
        if (exportSettings[key] == value) return true;
        exportSettings[key] = value;
        markChanged(stages);
        return true;
    });
    return box;
}

void QVGameExportModule::markChanged(gameExport::recalcData stages)
{
    setRecalcData(stages.optimizeAtlas, stages.rebuildCharacter, stages.remesh);
}

void QVGameExportModule::createUI()
{
    using nanogui::Orientation;
    // The fields stand for the atlas, character and remesh stages in that order: a character edit
    // leaves the atlas stage out, while an atlas edit asks for all three.
    const gameExport::recalcData character{false, true, true};
    const gameExport::recalcData atlas{true, true, true};

    exportOptionsWindow = new nanogui::Window(screen.get(), "Export Options");
    exportOptionsWindow->setPosition(nanogui::Vector2i(10, 10));
    exportOptionsWindow->setLayout(new nanogui::GroupLayout(10, 3, 3, 5));
    label(exportOptionsWindow, "General", "sans-bold", kHeaderFont);
    nanogui::Widget* general = row(exportOptionsWindow, Orientation::Horizontal, 0, 5);
    runtimesButton = new nanogui::Button(general, "Runtimes");
    runtimesButton->setFontSize(kLabelFont);
    runtimesButton->setTooltip("Download Runtimes");
    // Work outside this window goes to the host by number: 1 for the runtimes here, 0 for the web
    // previewer and 2 for the frame operations. The host has to use the same numbers.
    runtimesButton->setCallback([this] {
        if (callback) callback->runHostAction(1);
    });
    previewerButton = new nanogui::Button(general, "Web Previewer");
    previewerButton->setFontSize(kLabelFont);
    previewerButton->setTooltip("Launch Web Animation Previewer");
    previewerButton->setCallback([this] {
        if (callback) callback->runHostAction(0);
    });
    // Applies the stored flag to the buttons just made, as setWebAvailable may have been called
    // before they existed.
    setWebAvailable(webAvailable);
    label(exportOptionsWindow, "Standard Export", "sans-bold", kHeaderFont);
    nanogui::Widget* standard = row(exportOptionsWindow, Orientation::Vertical, 5, 5);
    nanogui::Widget* operations = row(standard, Orientation::Horizontal, 2, 2);
    frameOperationsButton = new nanogui::Button(operations, "Frame Operations");
    frameOperationsButton->setFontSize(kLabelFont);
    frameOperationsButton->setTooltip("Frame Ranges/Morph Targets etc.");
    frameOperationsButton->setCallback([this] {
        if (callback) callback->runHostAction(2);
    });
    pickClipsButton = new nanogui::Button(operations, "Pick Clips");
    pickClipsButton->setFontSize(kLabelFont);
    pickClipsButton->setTooltip("Pick which clips to export");
    pickClipsButton->setCallback([this] { switchToExportClipsWindow(); });
    nanogui::Widget* scaleRow = row(standard, Orientation::Horizontal, 5, 5);
    label(scaleRow, "Scale:");
    scaleBox = optionBox(scaleRow, "scale", "1.0", character);
    // The new state is ignored here because currentOptions reads the box when a run starts.
    counterClockwiseBox = checkBox(scaleRow, "CounterClockwise", [this, character](bool) { markChanged(character); });
    nanogui::Widget* atlasColumn = row(standard, Orientation::Vertical, 5, 5);
    label(atlasColumn, "Texture Atlas ( Sprite Swapping Only)", "sans-bold");
    nanogui::Widget* sizeRow = row(atlasColumn, Orientation::Horizontal, 5, 5);
    label(sizeRow, "Size:");
    atlasSizeBox = optionBox(sizeRow, "size", "1024", atlas);
    label(sizeRow, "Powers of 2:");
    // The run gets the index of the entry and not its text, so a change in the order of these
    // entries changes what is exported. Index 0, NONE, is also what endRun selects after the run
    // has fitted a size.
    atlasSizeCombo = new nanogui::ComboBox(sizeRow, {"NONE", "512", "1024", "2048", "4096"});
    atlasSizeCombo->setFontSize(kLabelFont);
    atlasSizeCombo->setCallback([this, atlas](int) { markChanged(atlas); });
    nanogui::Widget* gapRow = row(standard, Orientation::Horizontal, 5, 5);
    label(gapRow, "Gap Step:");
    gapStepBox = optionBox(gapRow, "gapStep", "1", character);

    label(exportOptionsWindow, "Tarvick Pack Export", "sans-bold", kHeaderFont);
    nanogui::Widget* pack = row(exportOptionsWindow, Orientation::Vertical, 5, 5);
    nanogui::Widget* packRow = row(pack, Orientation::Horizontal, 5, 5);
    label(packRow, "Gap Step:");
    // A stored step outside 1 to 20 is brought inside before it is shown.
    packGapStepBox = optionBox(packRow, "packGapStep", std::to_string(std::clamp(engine_state::getPackGapStep(), 1, 20)),
                               character);
    // The shared packed gap step follows every edit, changed or not.
    packGapStepBox->setCallback([this, character](const std::string& value) {
        // This callback replaces the one optionBox installed, so the comparison and markChanged
        // are repeated below. Typing 50 stores a step of 20 in the engine state, and typing 0
        // stores 1.
        engine_state::setPackGapStep(std::clamp(stringToInt(value), 1, 20));
        if (exportSettings["packGapStep"] == value) return true;
        exportSettings["packGapStep"] = value;
        markChanged(character);
        return true;
    });
    label(packRow, "Delta Compress:");
    deltaCompressCombo = new nanogui::ComboBox(packRow, {"0x", "2x", "4x"});
    deltaCompressCombo->setFontSize(kLabelFont);
    deltaCompressCombo->setFixedWidth(50);
    deltaCompressCombo->setCallback([this, character](int) { markChanged(character); });
    nanogui::Widget* packChecks = row(pack, Orientation::Horizontal, 5, 5);
    // This option and "Colors" live in the engine state and are not part of currentOptions, so
    // each box starts from the stored value and writes every change back.
    uvSwapsBox = checkBox(packChecks, "UV Swaps", [this, character](bool on) {
        engine_state::setPackUV(on);
        markChanged(character);
    });
    uvSwapsBox->setChecked(engine_state::getPackUV());
    colorsBox = checkBox(packChecks, "Colors", [this, character](bool on) {
        engine_state::setPackColor(on);
        markChanged(character);
    });
    colorsBox->setChecked(engine_state::getPackColor());
    // The picture is written again with the character, so the change waits for "Update".
    premultiplyAlphaBox = checkBox(packChecks, "Premultiply Alpha", [this, character](bool) { markChanged(character); });

    label(exportOptionsWindow, "Advanced Remeshing", "sans-bold", kHeaderFont);
    nanogui::Widget* remesh = row(exportOptionsWindow, Orientation::Vertical, 5, 5);
    nanogui::Widget* resolutionRow = row(remesh, Orientation::Horizontal, 5, 10);
    label(resolutionRow, "Resolution:", "sans-bold");
    resolutionSlider = new nanogui::Slider(resolutionRow);
    resolutionSlider->setValue(1.0f);
    resolutionSlider->setFixedSize(nanogui::Vector2i(100, 20));
    resolutionSlider->setCallback([this](float value) {
        // Shown as whole percent, so 0.5 becomes "50". resolutionBox is created only after this
        // callback is set, which works because the member is read when the slider moves.
        resolutionBox->setValue(std::to_string(int(value * 100.0f)));
        setRecalcData(false, recalc.rebuildCharacter, true);
    });
    resolutionBox = new nanogui::TextBox(resolutionRow, "100");
    resolutionBox->setEditable(true);
    resolutionBox->setFontSize(kLabelFont);
    resolutionBox->setFixedWidth(60);
    exportSettings["resolution"] = "100";
    resolutionBox->setCallback([this](const std::string& value) {
        // The box and the slider are both brought to the clamped value: typing 5 gives 10 percent
        // and a slider at 0.1.
        const int percent = std::clamp(stringToInt(value), 10, 100);
        resolutionSlider->setValue(float(percent) / 100.0f);
        resolutionBox->setValue(std::to_string(percent));
        if (exportSettings["resolution"] != value) {
            exportSettings["resolution"] = value;
            setRecalcData(false, recalc.rebuildCharacter, true);
        }
        return true;
    });
    regionResolutionsButton = new nanogui::Button(resolutionRow, "Regions...");
    regionResolutionsButton->setFontSize(kLabelFont);
    regionResolutionsButton->setTooltip("Specific Region Resolutions");
    regionResolutionsButton->setCallback([this] {
        hideMainWindows();
        showRegionResolutionsWindow();
    });
    nanogui::Widget* trianglesRow = row(remesh, Orientation::Horizontal, 5, 10);
    label(trianglesRow, "Min Triangles:", "sans-bold");
    // The minimum triangle count bears on the remesh stage alone.
    minTrianglesBox = optionBox(trianglesRow, "minTris", "100", {false, false, true});

    nanogui::Widget* buttons = row(exportOptionsWindow, Orientation::Horizontal, 5, 5);
    updateButton = new nanogui::Button(buttons, "Update");
    updateButton->setFontSize(28);
    updateButton->setCallback([this] {
        // Copied first, because clearRecalcData resets recalc before the run is started with these
        // stages.
        const gameExport::recalcData stages = recalc;
        clearRecalcData();
        startUpdate(stages.optimizeAtlas, stages.rebuildCharacter, stages.remesh);
    });
    exportButton = new nanogui::Button(buttons, "Export");
    exportButton->setFontSize(28);
    exportButton->setCallback([this] {
        if (callback && previewReady) callback->requestExport();
    });
    statusLabel = new ExportStatusLabel(exportOptionsWindow, "", "sans", kLabelFont);
    statusLabel->setFixedWidth(420);

    characterAnimationWindow = new nanogui::Window(screen.get(), "Character Animation");
    characterAnimationWindow->setPosition(nanogui::Vector2i(10, 10));
    characterAnimationWindow->setLayout(new nanogui::GroupLayout(10, 3, 3, 5));
    nanogui::Widget* clipsRow = row(characterAnimationWindow, Orientation::Horizontal, 5, 5);
    label(clipsRow, "Animation Clips:");
    clipCombo = new nanogui::ComboBox(clipsRow, {"None"}, true);
    clipCombo->setFontSize(kLabelFont);
    clipCombo->setFixedWidth(200);
    clipCombo->setCallback([this](int index) {
        if (!previewManager || !previewCharacter) return;
        // The combo's items come from this same list in reloadPreview, so the index is a position
        // in it. The "None" entry stands for an empty list and fails the size check.
        const auto& names = previewCharacter->GetAnimationNames();
        if (index >= 0 && index < int(names.size())) previewManager->SetActiveAnimationName(names[size_t(index)]);
    });
    nanogui::Widget* speedRow = row(characterAnimationWindow, Orientation::Horizontal, 5, 5);
    label(speedRow, "Speed:");
    speedSlider = new nanogui::Slider(speedRow);
    speedSlider->setValue(0.5f);
    speedSlider->setFixedSize(nanogui::Vector2i(100, 20));
    wireframeBox = checkBox(speedRow, "Wireframe", [this](bool on) { wireframe = on; });
    // Puts a bold caption and a value label on one line and returns the value label, which repeats
    // the caption until reloadPreview fills it in.
    const auto statistic = [&](const std::string& caption) {
        nanogui::Widget* line = row(characterAnimationWindow, Orientation::Horizontal, 5, 10);
        label(line, caption, "sans-bold");
        return label(line, caption);
    };
    atlasLabel = label(row(characterAnimationWindow, Orientation::Horizontal, 5, 10), "Atlas:", "sans-bold");
    jsonSizeLabel = statistic("JSON Size:");
    flatSizeLabel = statistic("FlatBuffers Size:");
    packSizeLabel = statistic("TarvickPack Size:");
    trianglesLabel = statistic("Triangles:");

    // Stands in for the main windows during a run: startUpdate shows it, endRun hides it, and
    // renderFrame keeps it centred below the banner.
    busyWindow = new nanogui::Window(screen.get(), "");
    busyWindow->setLayout(new nanogui::BoxLayout(Orientation::Horizontal, nanogui::Alignment::Middle, 10, 10));
    cancelButton = new nanogui::Button(busyWindow, "Cancel");
    cancelButton->setFontSize(28);
    cancelButton->setCallback([this] { cancelUpdate(); });
    busyWindow->setVisible(false);

    // The windows that renderFrame keeps inside the view. Code that swaps the visible windows has
    // to update this list too, or the new ones are not clamped.
    onScreenWindows = {exportOptionsWindow, characterAnimationWindow};
}

void QVGameExportModule::setWebAvailable(bool available)
{
    // Kept even when the buttons do not exist yet; createUI calls this again once they do.
    webAvailable = available;
    if (runtimesButton) runtimesButton->setEnabled(available);
    if (previewerButton) previewerButton->setEnabled(available);
}

void QVGameExportModule::clearRecalcData()
{
    // With nothing pending Update is switched off, and Export comes back only if some update has
    // finished.
    recalc = {};
    updateButton->setEnabled(false);
    exportButton->setEnabled(previewReady);
}

void QVGameExportModule::setRecalcData(bool optimizeAtlas, bool rebuildCharacter, bool remesh)
{
    recalc = {optimizeAtlas, rebuildCharacter, remesh};
    updateButton->setEnabled(true);
    // The work files no longer match the options after an edit, so Export stays off until
    // clearRecalcData runs.
    exportButton->setEnabled(false);
}

gameExport::options QVGameExportModule::currentOptions() const
{
    // Taken from the widgets at the moment a run starts, so later edits do not reach a run under
    // way. The numeric boxes are passed on as typed text.
    gameExport::options settings;
    settings.scale = scaleBox->value();
    settings.counterClockwise = counterClockwiseBox->checked();
    settings.atlasSize = atlasSizeBox->value();
    settings.powersOfTwo = atlasSizeCombo->selectedIndex();
    settings.gapStep = gapStepBox->value();
    settings.deltaCompress = deltaCompressCombo->selectedIndex();
    settings.premultiplyAlpha = premultiplyAlphaBox->checked();
    // The slider can be dragged down to 0, while the run gets at least a tenth of the full
    // resolution.
    settings.resolution = std::clamp(resolutionSlider->value(), 0.1f, 1.0f);
    settings.minTriangles = minTrianglesBox->value();
    settings.regionResolutionOverrides = regionResolutionOverrides;
    settings.exportClipSelection = exportClipSelection;
    return settings;
}

void QVGameExportModule::runInitialUpdate()
{
    if (!exportOptionsWindow) return;
    clearRecalcData();
    // There are no earlier results to build on yet, so all three stages are asked for.
    startUpdate(true, true, true);
}

void QVGameExportModule::startUpdate(bool optimizeAtlas, bool rebuildCharacter, bool remesh)
{
    // State 0 reports the start; endRun sends state 1 once an update has finished.
    if (callback) callback->notifyState(0);
    // Remembered so that endRun can mark the same stages as pending again after a failed or
    // cancelled run.
    runningRecalc = {optimizeAtlas, rebuildCharacter, remesh};
    // The run is advanced from renderFrame; assigning the new one destroys an earlier run if there
    // still is one.
    run = std::make_unique<gameExport::updateRun>(currentOptions(), runningRecalc, workFolder, tables);
    std::lock_guard<std::mutex> hold(renderLock);
    isComputing = true;
    lastError.clear();
    progressText = run->getProgressText();
    statusLabel->setCaption("");
    hideMainWindows();
    busyWindow->setVisible(true);
    onScreenWindows = {busyWindow};
}

void QVGameExportModule::cancelUpdate()
{
    // Only passes the request on. The run object stays until renderFrame sees that its state is no
    // longer running and calls endRun.
    if (run) run->cancel();
}

void QVGameExportModule::endRun()
{
    const gameExport::updateRun::state ended = run->getState();
    // A size above 0 is one the run chose for the atlas. The box shows it, exportSettings follows
    // so that the box's callback does not take it for an edit, and the combo goes back to NONE as
    // its preset no longer describes the size.
    if (run->getFittedAtlasSize() > 0) {
        atlasSizeBox->setValue(std::to_string(run->getFittedAtlasSize()));
        exportSettings["size"] = atlasSizeBox->value();
        atlasSizeCombo->setSelectedIndex(0);
    }
    isComputing = false;
    progressText.clear();
    busyWindow->setVisible(false);
    // No sub-window is being closed here, so the options window keeps its place.
    showMainWindows(nullptr);
    if (ended == gameExport::updateRun::state::done) {
        previewReady = true;
        // renderFrame does the reload later in the same frame, when the run is gone and the main
        // windows are visible again for framePreview to measure.
        reloadPreviewPending = true;
        hasParticles = run->getHasParticles();
        // Has to follow previewReady, whose value it copies to the Export button.
        clearRecalcData();
        if (callback) callback->notifyState(1);
    } else if (ended == gameExport::updateRun::state::failed) {
        lastError = run->getLastError();
        statusLabel->setCaption(lastError);
        showMessage("Error in Export", lastError);
        // The set no longer matches the options: Update again before Export.
        setRecalcData(runningRecalc.optimizeAtlas, runningRecalc.rebuildCharacter, runningRecalc.remesh);
    } else {
        statusLabel->setCaption("Update cancelled: the export still holds the last finished update.");
        setRecalcData(runningRecalc.optimizeAtlas, runningRecalc.rebuildCharacter, runningRecalc.remesh);
    }
    // Last, because the fitted size, the particle flag and the error text above are read from the
    // run.
    run.reset();
}

void QVGameExportModule::renderFrame(int width, int height, float dt)
{
    // Held at 1 or more because framePreview divides the width by the height.
    lastWidth = std::max(1, width);
    lastHeight = std::max(1, height);
    // The scene goes first so that the banner, the timeline and the windows land on top of it.
    render(width, height, false, dt);
    if (isComputing && run) {
        // One step per frame lets the progress be redrawn and the Cancel button be pressed between
        // steps.
        run->step();
        {
            std::lock_guard<std::mutex> hold(renderLock);
            progressText = run->getProgressText();
        }
        if (run->getState() != gameExport::updateRun::state::running) endRun();
    }
    // Tested afresh, since endRun may have just cleared the flag; the finished update is then
    // loaded without waiting a frame.
    if (isComputing) {
        drawBusyBanner(progressText, nvgContext, width, height, run ? run->getProgress() : 0.0f, kBannerFont);
        busyWindow->setPosition(nanogui::Vector2i(width / 2 - busyWindow->width() / 2, height * 3 / 4));
    } else {
        // Each flag is cleared before its work starts, so a request raised during the work is kept
        // for the next frame.
        if (reloadPreviewPending) {
            reloadPreviewPending = false;
            reloadPreview();
        }
        if (compositeListDirty) {
            compositeListDirty = false;
            rebuildCompositeClipRows();
        }
        // The slider's 0 to 1 becomes a speed of 0 to 2. At the starting value of 0.5 the preview
        // moves on by exactly one playbackStep per rendered frame, whatever dt is.
        if (previewReady) updatePreview((0.0f + speedSlider->value() * 2.0f) * playbackStep);
        if (compositePlayer) drawCompositeTimeline(width, height);
    }
    if (uiReady) {
        // Fitted before the clamp and the layout below, so that both work with its new size.
        if (compositeClipWindow && compositeClipWindow->visible()) fitCompositeClipWindow();
        std::vector<nanogui::Window*> shown = onScreenWindows;
        clampWindowsToScreen(width, height, shown);
        screen->performLayout();
        drawUI(width, height, dt);
    }
}

void QVGameExportModule::drawCompositeTimeline(int width, int height)
{
    const auto& pieces = compositePlayer->getSubClips();
    float total = 0.0f;
    for (const engine_state::compositeClipEntry& piece : pieces)
        total += float(piece.end - piece.start);
    // An empty list has no current piece to look up, and a total of 0 would be divided by when the
    // widths are worked out.
    if (pieces.empty() || total <= 0.0f || !previewManager) return;
    const engine_state::compositeClipEntry& current = pieces[size_t(compositePlayer->getCurrentIndex())];
    // The played share of the current piece: at run time 30 in a piece from 20 to 60 it is 10 / 40
    // = 0.25. A piece without length counts as 0 and avoids the division.
    const float played = current.end > current.start
                             ? std::clamp((previewManager->GetRunTime() - float(current.start)) /
                                              float(current.end - current.start),
                                          0.0f, 1.0f)
                             : 0.0f;
    const float u = engine_state::getUIScale(2.0f);
    const float h = float(height) * 0.08f;
    nvgBeginFrame(nvgContext, float(width), float(height), 1.0f);
    nvgSave(nvgContext);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFontSize(nvgContext, 25.0f * u);
    nvgTextAlign(nvgContext, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    float x = 10.0f;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The whole strip takes half the view's width. In a view 800 wide, pieces of 30 and 90
        // frames get 30 / 120 * 800 * 0.5 = 100 and 300 pixels.
        const float sw = float(pieces[i].end - pieces[i].start) / total * float(width) * 0.5f;
        nvgBeginPath(nvgContext);
        nvgRect(nvgContext, x, 10.0f, sw, h);
        nvgFillColor(nvgContext, i % 2 == 0 ? nvgRGBA(100, 100, 0, 100) : nvgRGBA(0, 100, 0, 100));
        nvgFill(nvgContext);
        // The played part is laid over the piece's own colour and grows from its left edge.
        if (int(i) == compositePlayer->getCurrentIndex()) {
            nvgBeginPath(nvgContext);
            nvgRect(nvgContext, x, 10.0f, played * sw, h);
            nvgFillColor(nvgContext, nvgRGBA(0, 100, 120, 100));
            nvgFill(nvgContext);
        }
        nvgFillColor(nvgContext, nvgRGBA(255, 255, 255, 255));
        // Neighbouring names alternate between two heights, so that long names on short pieces do
        // not run into each other as soon.
        nvgText(nvgContext, x, (i % 2 == 0 ? 25.0f : 50.0f) * u, pieces[i].clip.c_str(), nullptr);
        x += sw;
    }
    nvgRestore(nvgContext);
    nvgEndFrame(nvgContext);
}

std::string QVGameExportModule::workSetFile(const std::string& suffix) const
{
    // The run has to write its files under this same prefix. The suffix "_character_data.json"
    // gives "tmp_opt_character_data.json" in the work folder.
    return workFolder + "/tmp_opt" + suffix;
}

void QVGameExportModule::reloadPreview()
{
    // The data, character and manager are built in locals, so a load that fails up to the point
    // where the players are stopped leaves the old preview running.
    auto data = std::make_unique<TarvickJSONData>();
    if (!LoadTarvickJSONData(workSetFile("_character_data.json"), *data)) return;
    std::shared_ptr<TarvickModule::Tarvick> character;
    try {
        character = std::make_shared<TarvickModule::Tarvick>(*data);
    } catch (const std::exception& error) {
        statusLabel->setCaption(std::string("The preview could not load the export: ") + error.what());
        return;
    }
    auto manager = std::make_shared<TarvickModule::TarvickManager>(character);
    // Every clip is made now, so that the clip combo can later switch to any of them by name
    // alone.
    for (const std::string& name : character->GetAnimationNames())
        manager->MakeAnimation(*data, name);
    if (!character->GetAnimationNames().empty()) manager->SetActiveAnimationName(character->GetAnimationNames().front());
    manager->SetIsPlaying(true);
    manager->SetShouldLoop(true);
    character->SetAnchorPointsActive(true);
    // The players drive the manager being replaced.
    stopCompositePlayer();
    stopMorphTargetsPlayer();
    previewData = std::move(data);
    previewCharacter = character;
    previewManager = manager;
    // Room for one reordered copy of the character's indices; updatePreview uses it only while its
    // size equals the index count.
    drawIndices.assign(size_t(character->GetIndexCount()), 0u);
    previewMetaData.reset();
    // The meta data is optional. Without it updatePreview keeps the character's own index order.
    if (fileExists(workSetFile("_character_meta.mdata"))) {
        try {
            previewMetaData = std::make_shared<TarvickModule::TarvickMetaData>(workSetFile("_character_meta.mdata"));
            previewMetaData->ApplyRegionColours(manager->GetAllAnimations());
        } catch (const std::exception& error) {
            statusLabel->setCaption(std::string("The preview could not read the meta data: ") + error.what());
        }
    }

    // The old entity is removed before the texture it draws with, and both pointers are cleared so
    // that nothing refers to them if the new picture does not load.
    if (previewEntity) renderMgr->removeEntity(previewEntity);
    previewEntity = nullptr;
    if (previewTexture) textureMgr->removeTexture(previewTexture->name);
    previewTexture = nullptr;
    std::unique_ptr<textureObject> picture = loadTextureFromFile(workSetFile("_character_img.png"), "", true, false,
                                                                 true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
    if (picture) {
        // A new name each time: the manager keeps one texture per name.
        static int loads = 0;
        picture->name = "game_export_preview_" + std::to_string(++loads);
        // The texture manager works with the raw pointer from here on; this class lets go of the
        // texture by passing its name to removeTexture.
        previewTexture = picture.release();
        textureMgr->addTexture(previewTexture);
    }
    // The entity needs a texture to be created with, so the plain one stands in when no picture
    // was loaded.
    previewEntity = new renderGeneralTrianglesEntity(game->getPlainProgram(),
                                                     previewTexture ? previewTexture : game->getPlainTexture());
    previewEntity->linearFiltering = true;
    // The entity is sized in triangles, hence the index count divided by three.
    previewEntity->resize(character->GetPointCount(), character->GetIndexCount() / 3);
    renderMgr->addEntity(previewEntity);
    // A step of 0 fills the entity with the opening pose without advancing it. framePreview
    // measures the entity's points, so this has to come before it.
    updatePreview(0.0f);

    framePreview();

    std::vector<std::string> names = character->GetAnimationNames();
    clipCombo->setItems(names.empty() ? std::vector<std::string>{"None"} : names);
    // The first entry is the clip that was made active above, so the combo and the preview agree.
    clipCombo->setSelectedIndex(0);
    atlasLabel->setCaption(previewTexture ? "Atlas: " + std::to_string(previewTexture->width) + " X " +
                                                std::to_string(previewTexture->height)
                                          : "Atlas:");
    jsonSizeLabel->setCaption(megabytes(workSetFile("_character_data.json")));
    flatSizeLabel->setCaption(megabytes(workSetFile("_character_data.bytes")));
    packSizeLabel->setCaption(megabytes(workSetFile("_character_data.tarvick_pack")));
    trianglesLabel->setCaption(std::to_string(character->GetIndexCount() / 3));
    screen->performLayout();
}

void QVGameExportModule::framePreview()
{
    // The whole first pose with a margin, whichever side decides, in the band the option windows
    // leave free between them; while another window stands in for them, or the band is too
    // narrow, across the whole view with a wider margin, as those windows stand over its sides.
    const auto [low, high] = previewEntity->getMarkedPointsBounds();
    // Window positions are divided by the screen's width to become shares of the view. With a
    // screen 1200 wide, an animation window ending at 300 and an options window starting at 900
    // leave the band from 0.25 to 0.75.
    const float screenWidth = float(std::max(1, screen->width()));
    float bandLeft = float(characterAnimationWindow->position().x() + characterAnimationWindow->width()) / screenWidth;
    float bandRight = float(exportOptionsWindow->position().x()) / screenWidth;
    float marginAcross = kPreviewMarginInBand;
    if (!characterAnimationWindow->visible() || !exportOptionsWindow->visible() ||
        bandRight - bandLeft < kPreviewLeastBand) {
        bandLeft = 0.0f;
        bandRight = 1.0f;
        marginAcross = kPreviewMarginAcross;
    }
    const float r = float(lastWidth) / float(lastHeight);
    const float band = bandRight - bandLeft;
    // The largest of three heights is taken. With r at 2, a band of 0.5 and a character 1 wide and
    // 2 high, the width asks for 1.4 * 1 / (2 * 0.5) = 1.4 and the height for 1.5 * 2 = 3, so 3
    // wins. The last value keeps the view from shrinking to nothing when the bounds are empty.
    const float viewHeight =
        std::max({marginAcross * (high.x - low.x) / (r * band), kPreviewMarginUp * (high.y - low.y), 1e-3f});
    // The character's middle sits in the band's middle.
    const float shift = (0.5f * (bandLeft + bandRight) - 0.5f) * r * viewHeight;
    // The shift is subtracted because a camera moved right shows the character further left. A
    // band from 0.2 to 0.6 has its middle at 0.4; in a view 6 wide the shift is -0.6, so the
    // camera goes 0.6 to the right.
    setCamCentre(b2Vec2(0.5f * (low.x + high.x) - shift, 0.5f * (low.y + high.y)));
    setZoom(r * viewHeight, viewHeight);
}

void QVGameExportModule::updatePreview(float delta)
{
    if (!previewEntity || !previewManager || !previewCharacter || !previewTexture) return;
    // Taken before the update and used after it, which relies on the character posing its points
    // in the same buffer.
    const float* posed = previewCharacter->GetRenderPts();
    // One driver advances the preview per call. A morph player that is ready comes first and
    // supplies its own points, then a composite player, then the manager alone; a morph player
    // that is not ready leaves the turn to the others.
    if (morphTargetsPlayer && morphTargetsPlayer->isReady()) {
        morphTargetsPlayer->update(delta);
        posed = morphTargetsPlayer->getBlendBuffer().data();
    } else if (compositePlayer) {
        compositePlayer->update(*previewManager, delta);
    } else {
        previewManager->Update(delta);
    }
    const int points = previewCharacter->GetPointCount();
    const int indices = previewCharacter->GetIndexCount();
    const std::string& clip = previewManager->GetActiveAnimationName();
    const int frame = int(previewManager->GetRunTime());
    const uint32_t* order = previewCharacter->GetGlobalIndices();
    // The size check matters because the call is told to write as many entries as the character
    // has indices. The result goes to drawIndices, so the character's own order stays as it was.
    if (previewMetaData && int(drawIndices.size()) == indices) {
        previewMetaData->BuildDrawOrderIndices(drawIndices.data(), order, indices, clip, frame);
        order = drawIndices.data();
    }
    previewEntity->fillFromArrays(posed, reinterpret_cast<const int*>(order),
                                  previewCharacter->GetGlobalUvs(), points, indices, false);
    // Each region's tint and opacity at the frame, premultiplied; whole in wireframe.
    const std::shared_ptr<TarvickModule::TarvickAnimation> animation = previewManager->GetAnimation(clip);
    const std::vector<meshOpacityCache>* tints = nullptr;
    if (animation) {
        const auto& frames = animation->GetOpacityCache().getFrameCaches();
        // The cached frames count from the clip's start time: frame 12 of a clip starting at 10
        // reads entry 2. Outside the cached range tints stays null and the regions are drawn
        // untinted.
        const int at = frame - animation->GetOpacityCache().getStartTime();
        if (at >= 0 && at < int(frames.size())) tints = &frames[size_t(at)];
    }
    for (const TarvickModule::TarvickMesh::region& region : previewCharacter->GetMesh()->GetRegions()) {
        // The values are percentages, and 100 leaves a region as it is. A red of 50 with an
        // opacity of 50 gives an alpha of 0.5 and a premultiplied red of 0.5 * 0.5 = 0.25.
        float r = 100.0f, g = 100.0f, b = 100.0f, opacity = 100.0f;
        if (tints)
            for (const meshOpacityCache& tint : *tints)
                if (tint.name == region.name) r = tint.red, g = tint.green, b = tint.blue, opacity = tint.opacity;
        const float alpha = wireframe ? 1.0f : std::clamp(opacity / 100.0f, 0.0f, 1.0f);
        // endPt belongs to the region, hence the "less than or equal"; the second test stops a
        // region that reaches past the point count.
        for (int p = region.startPt; p <= region.endPt && p < points; ++p)
            previewEntity->setPointColor(p, r / 100.0f * alpha, g / 100.0f * alpha, b / 100.0f * alpha, alpha);
    }
    previewEntity->setWireframe(wireframe);
}

bool QVGameExportModule::saveExportFiles(const std::string& destination, std::string& why)
{
    // A run under way is still changing the work files, so they are not copied then, even if an
    // earlier update had finished. When this returns false here, why holds the text for the user.
    if (!previewReady || isComputing) {
        why = "No finished update to export: press Update first.";
        return false;
    }
    return gameExport::saveExportFiles(workFolder, destination, hasParticles, why);
}

// ---- Sub-windows ----

void QVGameExportModule::hideMainWindows()
{
    exportOptionsWindow->setVisible(false);
    characterAnimationWindow->setVisible(false);
}

void QVGameExportModule::showMainWindows(nanogui::Window* from)
{
    if (from) {
        from->setVisible(false);
        // The options window opens where the sub-window was left, so a window the user dragged
        // does not jump back.
        exportOptionsWindow->setPosition(from->position());
    }
    exportOptionsWindow->setVisible(true);
    characterAnimationWindow->setVisible(true);
    onScreenWindows = {exportOptionsWindow, characterAnimationWindow};
}

void QVGameExportModule::openFrameRangesWindow()
{
    hideMainWindows();
    showFrameRangesWindow();
}

void QVGameExportModule::showFrameRangesWindow()
{
    // frameRangeRows points at widgets of the old window, so it has to be emptied together with
    // it.
    if (frameRangesWindow) frameRangesWindow->dispose();
    frameRangeRows.clear();
    nanogui::Widget* rows = nullptr;
    frameRangesWindow = scrollWindow(screen.get(), "Export Frame Ranges", rows, [this] { closeFrameRangesWindow(); });
    const auto& ranges = engine_state::getExportFrameRangeMap();
    // Loops over a copy of the clip list, which stays valid whatever happens to the engine's own
    // list.
    for (const meshAnimClip& clip : std::vector<meshAnimClip>(engine_state::getAnimClips())) {
        const int cs = clip.start_time, ce = clip.end_time;
        int start = cs, end = ce;
        // A stored range is fitted to the clip before it is shown. For a clip from 10 to 50, a
        // stored 5 to 70 shows as 10 to 50 and 20 to 40 stays as it is; a stored start of 60 lies
        // past the end and falls back to 10.
        if (const auto stored = ranges.find(clip.getName()); stored != ranges.end()) {
            const int s = std::max(stored->second.first, cs);
            start = s <= ce ? s : cs;
            end = stored->second.second >= cs && stored->second.second <= ce ? stored->second.second : ce;
        }
        nanogui::Widget* line =
            row(rows, nanogui::Orientation::Horizontal, 5, 5, nanogui::Alignment::Maximum);
        label(line, clip.getName());
        const auto box = [&](int value) {
            auto* text = new nanogui::TextBox(line, std::to_string(value));
            text->setEditable(true);
            text->setFixedWidth(50);
            text->setFontSize(kLabelFont);
            return text;
        };
        nanogui::TextBox* startBox = box(start);
        label(line, "to");
        nanogui::TextBox* endBox = box(end);
        auto* reset = new nanogui::Button(line, "Reset");
        reset->setFontSize(kLabelFont);
        reset->setTooltip("Reset Frame Range");
        const std::string name = clip.getName();
        // The clip is looked up again by name, so the boxes get the range it has when the button
        // is pressed. Only the boxes change; the stored range follows when the window closes.
        reset->setCallback([this, name] {
            for (const meshAnimClip& c : engine_state::getAnimClips()) {
                if (c.getName() != name || !frameRangeRows.count(name)) continue;
                std::get<0>(frameRangeRows[name])->setValue(std::to_string(c.start_time));
                std::get<1>(frameRangeRows[name])->setValue(std::to_string(c.end_time));
            }
        });
        frameRangeRows[name] = {startBox, endBox, reset};
    }
    frameRangesWindow->setFixedSize(kSubWindowSize);
    frameRangesWindow->setSize(kSubWindowSize);
    frameRangesWindow->setVisible(true);
    // Opens in the place of the options window, and showMainWindows later hands the position back.
    frameRangesWindow->setPosition(exportOptionsWindow->position());
    screen->performLayout();
    onScreenWindows = {frameRangesWindow};
}

void QVGameExportModule::closeFrameRangesWindow()
{
    // A reference to the engine's own map. The lambda below reads through it, so the same call
    // gives the old ranges before the map is cleared and the new ones after it is filled.
    auto& ranges = engine_state::getExportFrameRangeMap();
    // The range an export of the clip takes: its own where none is stored.
    const auto exported = [&ranges](const meshAnimClip& clip) {
        const auto stored = ranges.find(clip.getName());
        return stored == ranges.end() ? std::pair{clip.start_time, clip.end_time}
                                      : gameExport::exportRangeFor(clip.start_time, clip.end_time,
                                                                   stored->second.first, stored->second.second);
    };
    const std::vector<meshAnimClip> clips = engine_state::getAnimClips();
    std::vector<std::pair<int32_t, int32_t>> before;
    for (const meshAnimClip& clip : clips)
        before.push_back(exported(clip));
    // The old ranges are in before by now. Clearing the map also drops entries of clips that no
    // longer exist.
    ranges.clear();
    for (const meshAnimClip& clip : clips) {
        const auto found = frameRangeRows.find(clip.getName());
        // A clip without a row, such as one added while the window was open, gets its whole range.
        if (found == frameRangeRows.end()) {
            ranges[clip.getName()] = {clip.start_time, clip.end_time};
            continue;
        }
        ranges[clip.getName()] =
            gameExport::exportRangeFor(clip.start_time, clip.end_time, stringToInt(std::get<0>(found->second)->value()),
                                       stringToInt(std::get<1>(found->second)->value()));
    }
    // Closing the window changes the project only when a range an export takes is another.
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (exported(clips[i]) != before[i]) engine_state::setProjectChanged(true);
    // Has to come before startUpdate, which hides the main windows again for the busy one; in the
    // other order they would be visible during the run.
    showMainWindows(frameRangesWindow);
    startUpdate(false, true, true);
    clearRecalcData();
}

void QVGameExportModule::showRegionResolutionsWindow()
{
    if (regionResolutionsWindow) regionResolutionsWindow->dispose();
    // The rows hold pointers into the window just disposed of, so they must not outlive it.
    regionResolutionRows.clear();
    nanogui::Widget* rows = nullptr;
    regionResolutionsWindow =
        scrollWindow(screen.get(), "Override Region Resolutions", rows, [this] { closeRegionResolutionsWindow(); });
    std::vector<std::string> names;
    // The region names come from the first render composition of the posed character. Without a
    // posed character or a composition the window opens with no rows.
    if (posedCharacterMesh* posed = engine_state::getRenderPoseEntity(); posed && !posed->getRenderCompositions().empty())
        for (meshRenderRegion* region : posed->getRenderCompositions().front()->getRegions())
            names.push_back(region->getName());
    for (const std::string& name : names) {
        // A region with no stored override shows as unticked at 100 percent.
        const auto entry = regionResolutionOverrides.find(name);
        const bool enabled = entry != regionResolutionOverrides.end() && entry->second.first;
        const int percent = entry != regionResolutionOverrides.end() ? entry->second.second : 100;
        nanogui::Widget* line = row(rows, nanogui::Orientation::Horizontal, 5, 5);
        // No handler is needed, as the box and the text are read together when the window closes.
        auto* box = checkBox(line, "", nullptr);
        box->setChecked(enabled);
        label(line, name);
        auto* text = new nanogui::TextBox(line, std::to_string(percent));
        text->setEditable(true);
        text->setFontSize(kLabelFont);
        text->setFixedWidth(60);
        regionResolutionRows[name] = {box, text};
    }
    regionResolutionsWindow->setFixedSize(kSubWindowSize);
    regionResolutionsWindow->setSize(kSubWindowSize);
    regionResolutionsWindow->setVisible(true);
    regionResolutionsWindow->setPosition(exportOptionsWindow->position());
    screen->performLayout();
    onScreenWindows = {regionResolutionsWindow};
}

void QVGameExportModule::closeRegionResolutionsWindow()
{
    // Unticked rows are stored as well, so a percentage typed for a region that is switched off is
    // shown again the next time.
    for (const auto& [name, widgets] : regionResolutionRows)
        regionResolutionOverrides[name] = {widgets.first->checked(), stringToInt(widgets.second->value())};
    const bool rebuild = recalc.rebuildCharacter;
    showMainWindows(regionResolutionsWindow);
    startUpdate(false, rebuild, true);
    clearRecalcData();
}

void QVGameExportModule::switchToExportClipsWindow()
{
    hideMainWindows();
    if (exportClipsWindow) exportClipsWindow->dispose();
    // An empty selection counts here as no choice made yet, so it is filled with every clip and
    // all boxes start ticked.
    if (exportClipSelection.empty())
        for (const meshAnimClip& clip : engine_state::getAnimClips())
            exportClipSelection.insert(clip.getName());
    nanogui::Widget* rows = nullptr;
    exportClipsWindow = scrollWindow(screen.get(), "Export Clips", rows, [this] { closeExportClipsWindow(); });
    for (const meshAnimClip& clip : engine_state::getAnimClips()) {
        nanogui::Widget* line = row(rows, nanogui::Orientation::Horizontal, 5, 5, nanogui::Alignment::Maximum);
        const std::string name = clip.getName();
        // Each click changes the selection at once, unlike in the frame range and region windows,
        // which read their rows on closing. The update itself still waits for the window to close.
        auto* box = checkBox(line, name, [this, name](bool on) {
            if (on)
                exportClipSelection.insert(name);
            else
                exportClipSelection.erase(name);
        });
        box->setChecked(exportClipSelection.count(name) > 0);
    }
    exportClipsWindow->setFixedSize(kSubWindowSize);
    exportClipsWindow->setSize(kSubWindowSize);
    exportClipsWindow->setVisible(true);
    exportClipsWindow->setPosition(exportOptionsWindow->position());
    screen->performLayout();
    onScreenWindows = {exportClipsWindow};
}

void QVGameExportModule::closeExportClipsWindow()
{
    // The clips picked are this window's choice for its exports, not the project's.
    showMainWindows(exportClipsWindow);
    // The choice of clips asks for the character and remesh stages and leaves the atlas stage out.
    startUpdate(false, true, true);
    clearRecalcData();
}

// ---- Navigation ----

void QVGameExportModule::previewMouseDown(const glm::vec2& point, bool startPan)
{
    // Other presses are ignored, so previewMouseDrag does nothing until one has started a pan.
    if (!startPan) return;
    panActive = true;
    lastPanPoint = point;
}

void QVGameExportModule::previewMouseDrag(const glm::vec2& point)
{
    if (!panActive) return;
    // Both points are converted with the camera as it stands, and the camera moves by the old
    // minus the new one, so the spot that was grabbed stays under the pointer. A drag of 2 world
    // units to the right moves the camera by -2.
    const glm::vec2 w0 = screenToWorld(lastPanPoint, float(lastWidth), float(lastHeight));
    const glm::vec2 w1 = screenToWorld(point, float(lastWidth), float(lastHeight));
    panCamera(b2Vec2(w0.x - w1.x, w0.y - w1.y));
    // Kept in screen coordinates, because a stored world point would be out of date once the
    // camera has moved.
    lastPanPoint = point;
}

void QVGameExportModule::previewMouseUp()
{
    panActive = false;
}

void QVGameExportModule::previewScroll(int steps)
{
    // Only the sign of steps counts: five steps in one event zoom as far as a single one, and 0
    // does nothing.
    if (steps > 0) zoom(1.1f);
    if (steps < 0) zoom(0.9f);
}

} // namespace gameExportUI
