/*
 * Takes the export from the sheet's buttons to the files on disk. The Export button stores the
 * packed file's settings, then starts a regular or an advanced run, and both end in exportToJson.
 * That method bakes the clips through one baker, puts the picture in place, writes the runtime
 * JSON and then has writeRuntimeCompanions derive the other files from that JSON, so these steps
 * keep their order. The advanced run stops at JSON and picture in a temporary folder and opens the
 * resolution window on them. The clip and frame in the shared engine state are remembered before
 * baking and restored afterwards, whether or not the export succeeded.
 */
#include "app/export/export_json_window.h"

#include "app/animate/anim_range_windows.h"
#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/disabled_tips.h"
#include "app/controls/interface_helpers.h"
#include "app/export/res_render_view.h"
#include "app/export/res_window_controller.h"
#include "app/start/online_content.h"
#include "app/start/start_actions.h"
#include "document/clip_operations.h"
#include "document/engine_values.h"
#include "document/project_files.h"
#include "document/project_sections.h"
#include "export/atlas_files.h"
#include "export/export_clip_bake.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "model/skin_swap_collection.h"
#include "platform/ui_bridge.h"
#include "platform/notification_names.h"
#include "platform/post_notification.h"
#include "platform/report.h"
#include "render/render_pose_mesh_entity.h"
#include "runtime/alembic_export.h"
#include "runtime/clip_metadata.h"
#include "runtime/flat_binary_export.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/packed_export.h"
#include "state/engine_state.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace engine_state = tvk::engine_state;

namespace {

// Goes to exportAlembic as its last argument; the sheet has no control for it.
constexpr float kAlembicLayerStep = 0.05f;
// How long an export runs before its progress dialog shows.
constexpr int kProgressShownAfterMs = 400;
// The texture size search starts from the larger side of the character picture, at least this.
constexpr int kSmallestSuggestedTexture = 1600;
constexpr int kTextureSizeSearchSteps = 45;
constexpr int kSmallestTexture = 256;
const char* const kNoServiceAddress = "The online service has no address set.";

// The field has no validator, so it accepts any text. The frame steps are brought into range where
// they are read, in gapStep and updateTarvickPackSettings.
QLineEdit* numberField(QWidget* parent, const char* name, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setMaximumWidth(120);
    return field;
}

} // namespace

// The widgets are children of the dialog and are deleted with it, while host is only referenced
// and has to outlive it. The packed file's settings start from the engine state; the other fields
// start from fixed defaults.
ExportJSONWindowController::ExportJSONWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("ExportJSONWindowController");
    setWindowTitle("Export to Game Engines");

    fullPrecisionBtn = new QCheckBox("Full precision numbers", this);
    fullPrecisionBtn->setObjectName("fullPrecisionBtn");
    fullPrecisionBtn->setToolTip("Writes the runtime JSON's numbers in full, else with four decimals.");
    counterClockwiseBtn = new QCheckBox("Counter-clockwise triangles", this);
    counterClockwiseBtn->setObjectName("counterClockwiseBtn");
    counterClockwiseBtn->setToolTip("Reverses the winding of every exported triangle.");
    packUVCheck = new QCheckBox("Packed file: texture coordinates", this);
    packUVCheck->setObjectName("packUVCheck");
    packColorCheck = new QCheckBox("Packed file: colours", this);
    packColorCheck->setObjectName("packColorCheck");
    scaleText = numberField(this, "scaleText", "1.0");
    scaleText->setToolTip("Scale applied to the exported point positions.");
    gapText = numberField(this, "gapText", "1");
    gapText->setToolTip("The runtime JSON keeps every n-th frame (1 keeps them all).");
    // The stored step is clamped for display, so 0 shows as 1 and 50 as 20. Showing it does not
    // change the stored value; updateTarvickPackSettings writes it back.
    packGapText =
        numberField(this, "packGapText", QString::number(std::clamp(engine_state::getPackGapStep(), 1, kMaxPackGap)));
    packGapText->setToolTip("The packed file and the Alembic scene keep every n-th frame (1 to 20).");
    packUVCheck->setChecked(engine_state::getPackUV());
    packColorCheck->setChecked(engine_state::getPackColor());

    exportBtn = new QPushButton("Export", this);
    exportBtn->setObjectName("exportBtn");
    // Enter in one of the text fields then presses Export.
    exportBtn->setDefault(true);
    cancelBtn = new QPushButton("Close", this);
    cancelBtn->setObjectName("cancelBtn");
    frameRangesBtn = new QPushButton("Frame Ranges...", this);
    frameRangesBtn->setObjectName("frameRangesBtn");
    frameRangesBtn->setToolTip("The frames of each clip the export writes.");
    downloadBtn = new QPushButton("Download Runtimes", this);
    downloadBtn->setObjectName("downloadBtn");
    downloadBtn->setToolTip("Opens the page of the runtime players in the browser.");
    webViewerBtn = new QPushButton("Web Viewer", this);
    webViewerBtn->setObjectName("webViewerBtn");
    webViewerBtn->setToolTip("Opens the page that plays an export in the browser.");

    auto* intro =
        new QLabel("Writes the character and every clip into a .TvkExport folder: the runtime JSON, its "
                   "picture, the flat binary, the packed file, an Alembic scene and the metadata.",
                   this);
    intro->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow("Scale:", scaleText);
    form->addRow("Frame step:", gapText);
    form->addRow("Packed frame step:", packGapText);
    auto* pages = new QHBoxLayout;
    pages->addWidget(frameRangesBtn);
    pages->addStretch(1);
    pages->addWidget(downloadBtn);
    pages->addWidget(webViewerBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(exportBtn);
    // Constructing it with this installs it on the dialog. The form and the two rows are made
    // without a parent and get one when they are added below.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    for (QCheckBox* box : {fullPrecisionBtn, counterClockwiseBtn, packUVCheck, packColorCheck})
        layout->addWidget(box);
    layout->addLayout(pages);
    layout->addLayout(buttons);
    resize(480, 360);

    connect(exportBtn, &QPushButton::clicked, this, &ExportJSONWindowController::exportClick);
    connect(cancelBtn, &QPushButton::clicked, this, &ExportJSONWindowController::cancelClick);
    connect(frameRangesBtn, &QPushButton::clicked, this, &ExportJSONWindowController::frameRangesClick);
    connect(downloadBtn, &QPushButton::clicked, this, &ExportJSONWindowController::downloadClick);
    connect(webViewerBtn, &QPushButton::clicked, this, &ExportJSONWindowController::webViewerClick);
    // One resolution window serves all advanced exports of this sheet, which is why exportResClick
    // clears it before each use.
    resWindow = new ResWindowController(host, this);
    resWindow->setParentWindow(this);
}

// The service address may have changed while the sheet was hidden, so the buttons are brought up
// to date at each showing.
void ExportJSONWindowController::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    exportBtn->setEnabled(json_export_enabled);
    enableServiceButtons();
}

void ExportJSONWindowController::enableServiceButtons()
{
    const bool reachable = !onlineContent::getServiceAddress().empty();
    enableSayingWhy(downloadBtn, reachable, kNoServiceAddress);
    enableSayingWhy(webViewerBtn, reachable, kNoServiceAddress);
}

// The host supplies the window by its name; when it has none, the click does nothing. The data is
// reloaded on each opening because the window can outlive a change of clips.
void ExportJSONWindowController::frameRangesClick()
{
    auto* ranges = host.dialogOf<AnimFrameRangeWindowController>("AnimFrameRangeWindowController");
    if (!ranges) return;
    ranges->reloadData();
    // Centres the window on the sheet: its own centre offset is taken from the sheet's centre to
    // get the top-left corner. For a sheet centred on (500, 400) and a 300 by 200 window, whose
    // rect centre is (149, 99), move gets (351, 301).
    ranges->move(frameGeometry().center() - ranges->rect().center());
    ranges->exec();
}

void ExportJSONWindowController::downloadClick()
{
    openStartPage(startPage::runtimes);
}

void ExportJSONWindowController::webViewerClick()
{
    openStartPage(startPage::webViewer);
}

// The search starts at the largest of picture width, picture height and 1600. A 2048 by 1024
// picture starts it at 2048, a 900 by 700 one at 1600, and a missing mesh grid counts as 0 by 0
// and also gives 1600.
int ExportJSONWindowController::computeTextureExportRes()
{
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    const int start = std::max({grid ? grid->getImageWidth() : 0, grid ? grid->getImageHeight() : 0,
                                kSmallestSuggestedTexture});
    const auto [atlasJson, atlasPng] = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
    bool renamed = false;
    return searchAtlasSize(atlasJson, atlasPng, engine_state::getCharacterImagePath(renamed), start,
                           kTextureSizeSearchSteps);
}

// The search runs before the prompt opens, since its result fills the text field. Results are
// either -1 or at least 256, so callers can tell a cancel by the sign alone.
int ExportJSONWindowController::getTextureExportRes()
{
    tvk::ui_bridge::alertRequest request;
    request.message = kTextureSizePrompt;
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = std::to_string(computeTextureExportRes());
    if (tvk::ui_bridge::runAlert(request) != 0) return -1;
    // toInt gives 0 for text that is not a whole number, so both "abc" and "100" end as 256, while
    // " 2048 " is trimmed and gives 2048.
    return std::max(kSmallestTexture, QString::fromStdString(request.fieldText).trimmed().toInt());
}

// Without a separator the whole text is the name, and without a dot nothing is cut off, because
// substr accepts npos as a length. A path ending in a separator gives an empty name, so pass the
// folder without one.
std::string ExportJSONWindowController::exportBaseName(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    return last.substr(0, last.find('.'));
}

// The list fills exportFileNames by position: json, image, flat, pack, alembic, meta. All six are
// strings, so a swapped pair would still compile. For "/out/hero.TvkExport" the first is
// "/out/hero.TvkExport/hero_character_data.json".
exportFileNames ExportJSONWindowController::exportFilesIn(const std::string& folder)
{
    const std::string stem = folder + "/" + exportBaseName(folder);
    return {stem + "_character_data.json",  stem + "_character_img.png",
            stem + "_character_data.bytes", stem + "_character_data.tarvick_pack",
            stem + "_character_data.abc",   stem + "_character_data_meta.mdata"};
}

// The flag is stored as well as applied, so that enableUI(true) at the end of an export does not
// switch on a button that was turned off here.
void ExportJSONWindowController::setJsonExportEnable(bool flag)
{
    json_export_enabled = flag;
    exportBtn->setEnabled(flag);
}

// Export needs both the flag and the stored permission; Close follows the flag alone, so a sheet
// that may not export can still be closed.
void ExportJSONWindowController::enableUI(bool flag)
{
    exportBtn->setEnabled(flag && json_export_enabled);
    cancelBtn->setEnabled(flag);
}

// The dialog's result is then -1002, whereas Escape goes through QDialog::reject and gives 0.
void ExportJSONWindowController::cancelClick()
{
    done(kSheetClosed);
}

// The field is refilled from the engine state, so the user sees the step that will be used: 35
// becomes 20, and 0 or plain text becomes 1. writeRuntimeCompanions reads these settings from the
// engine state and not from the widgets, so a caller that goes straight to exportIntoFolder
// exports with the values stored last.
void ExportJSONWindowController::updateTarvickPackSettings()
{
    engine_state::setPackGapStep(std::clamp(packGapText->text().toInt(), 1, kMaxPackGap));
    packGapText->setText(QString::number(engine_state::getPackGapStep()));
    engine_state::setPackUV(packUVCheck->isChecked());
    engine_state::setPackColor(packColorCheck->isChecked());
}

// Bounded only from below, unlike the packed step. An empty or unreadable field parses as 0 and
// gives 1, which keeps every frame.
int ExportJSONWindowController::gapStep() const
{
    return std::max(1, gapText->text().toInt());
}

void ExportJSONWindowController::exportClick()
{
    // Runs ahead of the menu, so the settings are stored even when no method is chosen.
    updateTarvickPackSettings();
    QMenu menu("Export Method", this);
    menu.setObjectName("exportMethodMenu");
    menu.setToolTipsVisible(true);
    QAction* regular = menu.addAction("Regular Export");
    QAction* advanced = menu.addAction("Advanced Export (Resolution Remeshing)");
    // exec returns once the menu has closed, which lets the menu live on the stack. Dismissing it
    // returns null, which matches neither action, and nothing is exported.
    QAction* chosen = menu.exec(exportBtn->mapToGlobal(QPoint(0, exportBtn->height())));
    if (chosen == regular)
        normalExport();
    else if (chosen == advanced)
        exportResClick();
}

// The size is asked for first, so a cancel returns before the folder is made. exportResClick reads
// the two temporary names set here.
bool ExportJSONWindowController::tmpExport()
{
    const int imageSize = getTextureExportRes();
    if (imageSize < 0) return false;
    const std::string folder = ResRenderView::tempExportFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        last_message = "The temporary folder " + folder + " could not be made.";
        tvk::ui_bridge::showErrorAlert("Error in Export", last_message);
        return false;
    }
    // The names are joined without a separator, so the folder's path has to end in one for the
    // files to land inside it.
    tempJSONFilename = folder + "character_data.json";
    tempTextureFilename = folder + "character_img.png";
    // Files of an earlier run go first, so the existence checks in exportResClick cannot be met by
    // leftovers. A file that is not there is no error for remove.
    std::filesystem::remove(tempJSONFilename, error);
    std::filesystem::remove(tempTextureFilename, error);
    // The four empty names are those of the flat binary, packed file, Alembic scene and metadata,
    // so writeRuntimeCompanions has nothing to write.
    return exportToJson(tempJSONFilename, tempTextureFilename, imageSize, scaleText->text().toFloat(), "", "",
                        "", "", gapStep());
}

// The JSON is written with the winding chosen in the sheet, and the same choice is passed on with
// the files to the resolution window.
bool ExportJSONWindowController::exportResClick()
{
    const bool flip = counterClockwiseBtn->isChecked();
    if (!tmpExport() || !fileExists(tempJSONFilename) || !fileExists(tempTextureFilename)) return false;
    resWindow->reductionWindow->clearResolutionMap();
    resWindow->renderView->setDrawActive(true);
    resWindow->setRefreshData(tempJSONFilename, tempTextureFilename, flip);
    showAsSheet(resWindow, this);
    return true;
}

// files.json must be complete on disk before this is called, since the converters read it by name.
// Being static, it takes nothing from the sheet, only its arguments and the engine state.
std::string ExportJSONWindowController::writeRuntimeCompanions(const exportFileNames& files,
                                                               bool premultipliedAlpha,
                                                               std::vector<std::string>& written)
{
    std::string failure;
    // The work is done by the time this is called, as ok is its result. Only the first failure is
    // kept, but a file that succeeds after it is still listed in written.
    const auto writeOne = [&](bool ok, const std::string& file, const char* what) {
        if (ok)
            written.push_back(file);
        else if (failure.empty())
            failure = std::string("The ") + what + " could not be written to " + file + ".";
    };
    // The three files are independent: when the flat binary fails, the packed file and the Alembic
    // scene are still tried. The packed step from the engine state thins both of the latter.
    if (!files.flat.empty() && !files.pack.empty()) {
        writeOne(convertJSONToFlatBinary(files.json, files.flat), files.flat, "flat binary");
        writeOne(TarvickModule::exportTarvickPack(files.json, files.pack, "", engine_state::getPackUV(),
                                                  engine_state::getPackColor(), engine_state::getPackGapStep(), 0,
                                                  premultipliedAlpha),
                 files.pack, "packed file");
        writeOne(TarvickModule::exportAlembic(files.json, files.alembic, engine_state::getPackGapStep(), 1.0f,
                                              kAlembicLayerStep),
                 files.alembic, "Alembic scene");
    }
    // Skipped after an earlier failure, unlike the writers above.
    if (failure.empty() && !files.meta.empty()) {
        // The metadata reads the clips' motors from a saved copy of the project.
        QTemporaryDir scratch;
        // The directory and the project copy in it are deleted when scratch goes out of scope, so
        // both metadata writers that read the copy have to run inside this block.
        const std::string project = scratch.path().toStdString() + "/tmp_character_001.csf";
        bool ok = scratch.isValid() && engine_state::saveCharacterData(project, "", false) &&
                  TarvickModule::writeClipMetadata(files.json, files.meta, project);
        // The three writers work on the same metadata file in this order, and each runs only if
        // the one before it succeeded. They are reported as one file, so a failure in any of them
        // counts as a failed metadata file.
        ok = ok && engine_state::getSkinSwapCollection()->writeSkinSwapsToFile(files.meta);
        ok = ok && TarvickModule::writePhysicsData(files.json, files.meta, project);
        writeOne(ok, files.meta, "metadata");
    }
    return failure;
}

// An empty path from the panel ends the run quietly, with no message and no exported signal.
void ExportJSONWindowController::normalExport()
{
    const std::string folder = pickExportFolder(this, "exportSavePanel");
    if (!folder.empty()) exportIntoFolder(folder);
}

bool ExportJSONWindowController::exportIntoFolder(const std::string& folder)
{
    std::error_code error;
    // Has to be noted before create_directories, after which the folder exists either way. It
    // keeps the clean-up below from removing an empty folder that was there before.
    const bool made = !std::filesystem::exists(folder, error);
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        last_message = "Data export failed. Could not create export folder";
        tvk::ui_bridge::showErrorAlert("Error in Export", last_message);
        emit exported(false, QString::fromStdString(last_message));
        return false;
    }
    const int imageSize = getTextureExportRes();
    const exportFileNames files = exportFilesIn(folder);
    // A cancelled prompt gives -1, which skips exportToJson and goes on to the clean-up. From here
    // on this local hides the signal of the same name.
    const bool exported =
        imageSize > 0 && exportToJson(files.json, files.image, imageSize, scaleText->text().toFloat(),
                                      files.flat, files.pack, files.alembic, files.meta, gapStep());
    // An export that wrote nothing leaves no empty folder behind.
    if (!exported && made && std::filesystem::is_empty(folder, error)) std::filesystem::remove(folder, error);
    return exported;
}

// Only the check for a posed canvas returns early. Past it, a problem is put into failure and
// control runs on to the restoring steps at the end; a new step must do the same, or the buttons
// stay disabled and the user's clip and frame are not brought back. The gapStep parameter hides
// the method of that name.
bool ExportJSONWindowController::exportToJson(const std::string& jsonFile, const std::string& imageFile,
                                              int imageSize, float scale, const std::string& flatFile,
                                              const std::string& packFile, const std::string& alembicFile,
                                              const std::string& metaFile, int gapStep)
{
    RigRenderView* canvas = host.canvas();
    if (!canvas || !canvas->getPoseAnimRender()) {
        last_message = "Nothing to export: open a rigged character on the Animate page first.";
        emit exported(false, QString::fromStdString(last_message));
        return false;
    }
    host.stopAllRenders();
    enableUI(false);
    const std::string previousClip = engine_state::getActiveClipName();
    const int32_t previousFrame = engine_state::getCurrentTime();
    // The names are copied up front, so the loop does not depend on references into the clip list
    // while the baker works.
    std::vector<std::string> clipNames;
    for (const meshAnimClip& clip : engine_state::getAnimClips())
        clipNames.push_back(clip.getName());

    // Each clip is baked in turn, then the files are written: a long export shows its steps,
    // and the window repaints between them.
    QProgressDialog progress("Exporting the animation…", QString(), 0, int(clipNames.size()) + 1, this);
    // The empty label leaves out a cancel button. The range has one step more than there are
    // clips: with three clips it is 0 to 4, with 0, 1 and 2 set while baking and 3 while writing.
    progress.setObjectName("exportProgress");
    // For a modal dialog setValue also processes events, which is what lets the window repaint;
    // application modality keeps the user's clicks from other windows meanwhile.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(kProgressShownAfterMs);
    progress.setValue(0);

    // The repack writes the atlas straight to the picture's name.
    gameExport::exportClipBaker baker(imageFile, imageSize, false);
    // Empty means that all went well so far, and each later stage tests it before it starts.
    std::string failure;
    // The header has no increment because only a baked clip moves next on. bakeAgain starts over
    // from the first clip: if the second of three asks for it once, the order is 0, 1, 0, 1, 2.
    // The loop ends only if the baker stops asking.
    for (size_t next = 0; next < clipNames.size() && failure.empty();) {
        progress.setLabelText(QString("Exporting the clip \"%1\"…").arg(QString::fromStdString(clipNames[next])));
        progress.setValue(int(next));
        switch (baker.bakeClip(clipNames[next])) {
        case gameExport::exportClipBaker::outcome::baked:
            ++next;
            break;
        case gameExport::exportClipBaker::outcome::bakeAgain:
            next = 0;
            break;
        case gameExport::exportClipBaker::outcome::atlasDoesNotFit:
            // Nothing is written then: a runtime JSON would place its UVs on an atlas that is
            // not there, and would replace a good set the folder may hold.
            tvk::report() << "ExportJSONWindowController::exportToJson() - FAILED to export! " << baker.getError();
            // The user gets this fixed sentence, while the baker's own text goes to the report.
            failure = kAtlasDoesNotFit;
            break;
        case gameExport::exportClipBaker::outcome::failed:
            failure = baker.getError();
            break;
        }
    }

    progress.setLabelText("Writing the files…");
    progress.setValue(int(clipNames.size()));
    std::vector<std::string> written;
    // Without clips the character goes out in the pose the canvas shows.
    posedCharacterMesh* entity = baker.entity ? baker.entity.get() : canvas->getPoseAnimRender();
    if (failure.empty()) {
        bool nameChanged = false;
        const std::string picture = engine_state::getCharacterImagePath(nameChanged);
        // With needAtlas set the repacked atlas already stands under imageFile, and copying the
        // character's picture would overwrite it. A picture that already has the target's path is
        // not copied onto itself; in both cases the file still counts as written.
        if (!baker.needAtlas && picture != imageFile && !fileCopy(picture, imageFile))
            failure = "The character picture could not be copied to " + imageFile + ".";
        else
            written.push_back(imageFile);
    }
    if (failure.empty()) {
        // The baker's texture coordinates win when it has any; else the entity's own are copied,
        // two floats per point, so 500 points give 1000 values. The vector must live until
        // writeRuntimeJSON returns, which gets a bare pointer into it.
        const std::vector<float> uvs =
            baker.uvs.empty()
                ? std::vector<float>(entity->getUVs(), entity->getUVs() + 2 * std::size_t(entity->getPointCount()))
                : baker.uvs;
        // The first render composition is used, so the entity must have at least one. gapStep here
        // is the runtime JSON's step; the packed step is applied later, to the files made from
        // this JSON.
        if (writeRuntimeJSON(baker.packets, *entity->getRenderCompositions().front(), entity->getIndexCount(),
                             entity->getPointCount(), reinterpret_cast<const int*>(entity->getIndices()),
                             entity->getPoints(), scale, uvs.data(), jsonFile, fullPrecisionBtn->isChecked(),
                             baker.swapTable, *engine_state::getAnchorPointHolder(), counterClockwiseBtn->isChecked(),
                             gapStep))
            written.push_back(jsonFile);
        else
            failure = "The runtime JSON could not be written to " + jsonFile + ".";
    }
    if (failure.empty())
        failure = writeRuntimeCompanions({jsonFile, imageFile, flatFile, packFile, alembicFile, metaFile},
                                         false, written);

    // Back to the clip and frame the user was on.
    if (!previousClip.empty() && engine_state::switchAnimClip(previousClip, true))
        engine_state::setActiveClipByName(previousClip);
    // Set after the clip switch, so that the saved frame has the last word, and before the pose is
    // built, which is updated to this time.
    engine_state::setCurrentTime(previousFrame);
    canvas->tryInstantCreatePose();
    canvas->updateToTime(float(engine_state::getCurrentTime()));
    // The clip's motors were read again: the key rows find theirs anew.
    tvk::postNotification(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, this);
    // Both notifications go out once clip, frame and pose are back, so listeners read the restored
    // state.
    tvk::postNotification(MAIN_NOTIFY_ANIM_CLIP_CHANGE, this);
    canvas->setDrawActive(true);
    enableUI(true);
    // The value stopped one short of the maximum, so the dialog does not close by itself; it has
    // to be gone before an error alert opens.
    progress.reset();

    const bool ok = failure.empty();
    if (ok) {
        const std::filesystem::path folder = std::filesystem::path(jsonFile).parent_path();
        const size_t clips = baker.packets.size();
        // A full regular run counts six files here, a temporary export two.
        last_message = "Exported " + std::to_string(clips) + (clips == 1 ? " clip" : " clips") + " as " +
                       std::to_string(written.size()) + " files into " + folder.string();
    } else {
        last_message = "Export failed: " + failure;
        tvk::ui_bridge::showErrorAlert("Error in Export", failure);
    }
    host.showStatus(QString::fromStdString(last_message));
    // last_message is set before the signal, so a slot that calls getLastMessage gets the same
    // text.
    emit exported(ok, QString::fromStdString(last_message));
    return ok;
}
