// The project commands of the main window: open, save, create, restore a checkpoint, undo and
// redo, and the dialogs that start them.

#include "app/shell/main_window_controller.h"

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/outline/parts_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/create_project_window.h"
#include "app/shell/restore_previous_window.h"
#include "app/start/splash_screen.h"
#include "document/app_preferences.h"
#include "document/archiver_doc.h"
#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "document/picture_swap.h"
#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_save.h"
#include "document/project_sections.h"
#include "document/undo_snapshots.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "foundation/string_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/region_layout.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "platform/ui_bridge.h"
#include "platform/work_progress.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"
#include "state/project_state.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <system_error>

namespace {

namespace engine_state = tvk::engine_state;

constexpr const char* kDefaultClip = "default";

void postFromWindow(const MainWindowController* window, const char* name)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, window);
}

// The busy banner over the canvas while a save writes: drawn at once, gone when done, or
// taken down before what follows is shown.
class savingBanner {
public:
    explicit savingBanner(EditingCanvasView* canvas) : canvas(canvas)
    {
        if (!canvas || !canvas->isVisible()) return;
        canvas->setBusyBannerText("Saving Project...");
        canvas->repaint();
    }
    ~savingBanner() { end(); }
    void end()
    {
        if (!canvas) return;
        canvas->setBusyBannerText("");
        canvas->repaint();
        canvas = nullptr;
    }
    savingBanner(const savingBanner&) = delete;
    savingBanner& operator=(const savingBanner&) = delete;

private:
    QPointer<EditingCanvasView> canvas;
};

// What the editing of the project that is replaced leaves: its undo, the visibility of its
// items and the matches of its regions to a picture it swapped in, which would name another
// project's regions at its next remesh.
void clearProjectEditingState()
{
    engine_state::clearUndoStacks();
    engine_state::clearRedoStacks();
    engine_state::clearItemVisibility();
    AppSideUtil::clearPendingRegionMatches();
}

// Adds the saved text as the newest checkpoint of the folder's archive, keeping at most limit
// checkpoints; an archive that cannot be read is moved aside and started anew rather than
// lost, and setAside then receives what the user is told of it. False when the checkpoint could
// not be written (no room for the archive): the archive is then as it was. Works on files
// only, so it may run off the main thread.
bool addCheckpoint(const std::string& archive, const std::string& base, const std::string& savedFile,
                   int limit, std::string* setAside = nullptr)
{
    VersionArchiver::archiverDoc archiver;
    archiver.setChangeLimit(limit);
    if (!archiver.openArchive(archive, base)) {
        std::string aside;
        if (!archiver.startOverDamaged(archive, base, &aside)) return false;
        if (setAside)
            *setAside = "The project was saved, but its checkpoint history could not be read (" +
                        archiver.getReadError() + "). It was set aside as " + aside +
                        ", and a new history starts with this save.";
    }
    return archiver.addChange(savedFile, archive);
}

// Why the picture cannot be shown; empty when it can.
std::string unreadablePicture(const std::string& path)
{
    int width = 0, height = 0;
    std::string why;
    unsigned char* pixels = loadAppleImage(path, width, height, true, &why);
    std::free(pixels);
    return pixels ? std::string() : why;
}

// While it lives, the window shows nothing of the character: the one a new project is about
// to replace, or the one left when a project could not be opened, behind the alert saying so.
class characterHidden {
public:
    explicit characterHidden(MainWindowController& window) : window(window) { window.setCharacterHidden(true); }
    ~characterHidden() { window.setCharacterHidden(false); }
    characterHidden(const characterHidden&) = delete;
    characterHidden& operator=(const characterHidden&) = delete;

private:
    MainWindowController& window;
};

} // namespace

void MainWindowController::setCharacterHidden(bool hidden)
{
    character_hides += hidden ? 1 : -1;
    const bool shown = character_hides <= 0;
    for (EditingCanvasView* canvas :
         std::initializer_list<EditingCanvasView*>{texture_render_view, bone_render_view, rig_render_view}) {
        canvas->setShowsNothing(!shown);
        if (!shown && canvas->isVisible()) canvas->repaint();
    }
    // The lists of regions, bones and motors; the lists of popups (a combo box's) are windows of
    // their own.
    for (QAbstractItemView* list : findChildren<QAbstractItemView*>())
        if (list->window() == this) list->viewport()->setVisible(shown);
}

void MainWindowController::hideCharacterUntilAProjectOpens()
{
    if (hidden_without_project || !engine_state::getProjectPath().empty()) return;
    hidden_without_project = true;
    setCharacterHidden(true);
}

void MainWindowController::showOpenedProject(const QString& message)
{
    if (hidden_without_project) {
        hidden_without_project = false;
        setCharacterHidden(false);
    }
    tellUser(message);
}

void MainWindowController::showFirstPartsTab()
{
    parts_view->getTabView()->setCurrentIndex(0);
    // The tab may have been shown already, and the opened character is posed on a later frame:
    // a mode set before then changes nothing. The canvas takes the tab's mode once it has posed
    // the character.
    rig_render_view->getRunTasks()->append([this] {
        const int tab = parts_view->getTabView()->currentIndex();
        if (tab >= 0 && tab < int(PartsView::kTabs.size()))
            rig_render_view->setRigMode(PartsView::kTabs[std::size_t(tab)].rigMode);
    });
}

bool MainWindowController::hasPoseableRig()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    return rig && rig->getRootBone() && !rig->getTriPackages().empty();
}

bool MainWindowController::loadProjectFromPath(const std::string& folder, bool useRestore)
{
    const std::string csf = getCharacterFilePath(folder);
    if (!fileExists(csf)) {
        const characterHidden hidden(*this);
        tvk::ui_bridge::showErrorAlert("Invalid Folder",
                                        "Could not find valid character.csf in folder.\n" + folder);
        return false;
    }
    stopAllRenders();

    const std::string previousFolder = engine_state::getProjectPath();
    engine_state::setProjectPath(folder);
    std::string clip = kDefaultClip;
    engine_state::projectOpenNotes notes;
    if (!engine_state::restoreProject(useRestore ? getCharacterRestoreFilePath(folder) : csf, clip, &notes)) {
        // The restore changed nothing; the open project goes on as it was, baked afresh.
        engine_state::setProjectPath(previousFolder);
        if (rig_render_view->getPoseAnimRender()) rig_render_view->tryInstantCreatePose();
        activateCanvasOfMode();
        const characterHidden hidden(*this);
        tvk::ui_bridge::showErrorAlert("Invalid Folder",
                                       "Could not read character.csf in folder.\n" + asSentence(notes.refusal));
        return false;
    }
    // The old character poses the rig and managers the restore has just replaced.
    rig_render_view->removePoseAnimRender();
    rig_render_view->warnOfWeightingAgain();
    clearProjectEditingState();

    std::string name = kDefaultClip;
    if (!engine_state::hasAnimClip(name) && !engine_state::getAnimClips().empty()) name = engine_state::getAnimClips().front().getName();
    engine_state::setActiveClipByName(name);
    postFromWindow(this, MAIN_NOTIFY_ANIM_CLIP_CHANGE);
    engine_state::setCharacterFilePath(csf);
    texture_render_view->delaySwapNewTexture(engine_state::getCharacterImageName());

    bool focus = false;
    if (hasPoseableRig())
        refreshRigRenderView();
    else {
        bone_render_view->setShouldUpdateWithNewData();
        engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
        focus = true;
    }
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY) engine_state::storeBaseDocument();
    activateCanvasOfMode();
    showFirstPartsTab();
    setRecentOpenFile(folder);
    engine_state::setProjectChanged(false);
    showOpenedProject(QString::fromStdString((useRestore ? "Reopened " : "Opened ") + folder));
    if (focus) QTimer::singleShot(0, this, &MainWindowController::focusSplitView);
    // Side files too large to read were set aside, out of the way of the next save.
    if (!notes.setAside.empty()) {
        std::string list;
        for (const std::string& note : notes.setAside)
            list += "\n" + asSentence(note);
        tvk::ui_bridge::showErrorAlert("Files Set Aside",
                                       "The project opened without these files, which could not be read:" + list);
    }
    // The project opens without its picture (the canvases draw the regions plain); the user is
    // told which file to put back, or why the one there cannot be read.
    if (const meshGrid* grid = engine_state::getGlobalMeshGrid()) {
        const std::string picture = grid->getTextureFilename(true);
        if (const std::string why = unreadablePicture(picture); !why.empty()) {
            if (!isRegularFile(picture))
                tvk::ui_bridge::showErrorAlert("Missing Picture", "The project's picture " + picture +
                                                                      " is missing or cannot be read. The regions are "
                                                                      "drawn plain until the file is back in place.");
            else
                tvk::ui_bridge::showErrorAlert("Unreadable Picture",
                                               "The project's picture cannot be read: " + why +
                                                   ". The regions are drawn plain until it is replaced.");
        }
    }
    return true;
}

bool MainWindowController::tryToSaveProject()
{
    const std::string folder = engine_state::getProjectPath();
    return folder.empty() || saveProjectFromPath(folder);
}

bool MainWindowController::saveProjectFromPath(const std::string& folder)
{
    const std::string previousFolder = engine_state::getProjectPath();
    // Saving into another folder writes even an unchanged project: the user expects it there.
    if (!engine_state::getProjectChanged() && folder == previousFolder) {
        tvk::report() << "MainWindowController::saveProjectFromPath() - Nothing changed so not saving.";
        return true;
    }
    EditingCanvasView* shownCanvas = nullptr;
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART) shownCanvas = bone_render_view;
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY) shownCanvas = rig_render_view;
    savingBanner banner(shownCanvas);
    const std::string newCsf = getCharacterFilePath(folder);
    std::error_code missing;
    const bool newFolder = !std::filesystem::exists(folder, missing);
    // Save As: what the project keeps in its folder goes along, and its guides name their
    // copies there.
    const bool moving = !previousFolder.empty() && folder != previousFolder;
    const std::vector<std::string> carried =
        moving ? engine_state::getProjectFolderFileNames() : std::vector<std::string>{};
    createDirector(folder);
    engine_state::setProjectPath(folder);
    if (moving) engine_state::moveGuideAssetsToFolder(previousFolder, folder);

    meshGrid* grid = engine_state::getGlobalMeshGrid();
    const std::string previousTextureFile = grid ? grid->getTextureFilename(true) : std::string();
    bool nameChanged = false;
    const std::string image = engine_state::getCharacterImagePath(nameChanged);
    bool copiedImage = false;
    if (grid) {
        if (!fileExists(image)) copiedImage = fileCopy(grid->getTextureFilename(true), image);
        grid->setTextureFilename(engine_state::getCharacterImageName());
        grid->setTextureFolder(folder);
    }

    // A failed save leaves the project where it was, its picture included, still unsaved, and
    // takes back the picture and the folder it made; the user is told why, on a line of its
    // own.
    const auto refuse = [&](const std::string& target, const std::string& failure) {
        // The alert stands over the canvas: no banner saying the save goes on behind it.
        banner.end();
        engine_state::setProjectPath(previousFolder);
        if (moving) engine_state::moveGuideAssetsToFolder(folder, previousFolder);
        if (grid) {
            grid->setTextureFolder(getFolderFromPath(previousTextureFile));
            grid->setTextureFilename(getFileNameFromPath(previousTextureFile));
        }
        // What the save made goes with it, unless the document reached its place (a side file
        // could not follow it); the folder only when nothing else came into it meanwhile.
        if (!fileExists(newCsf)) {
            std::error_code error;
            if (copiedImage) std::filesystem::remove(image, error);
            if (newFolder) {
                for (const std::string& name : carried)
                    std::filesystem::remove(folder + "/" + name, error);
                std::filesystem::remove(getCharacterArchivePath(folder), error);
                std::filesystem::remove(folder, error);
            }
        }
        tvk::ui_bridge::showErrorAlert("Unable to Save", "The project could not be written to " + target + "." +
                                                             (failure.empty() ? "" : "\n" + asSentence(failure)));
        return false;
    };
    // The document and its side files are written beside their targets, and put in place
    // together once the checkpoint holds the new document.
    engine_state::PendingSave save(newCsf, "None");
    if (!save.isWritten()) return refuse(folder, save.getFailure());
    const std::string written = save.documentTemporary();

    const std::string archive = getCharacterArchivePath(folder);
    std::string base = fileExists(newCsf) ? newCsf : written;
    if (engine_state::getCharacterFilePath() != newCsf) {
        removeFile(archive);
        base = written;
    }
    // The checkpoint (which rewrites the whole archive) and the renames are file work only:
    // they run while the window stays live.
    const int limit = engine_state::getBackupLimit();
    bool checkpointed = false;
    std::string historySetAside;
    std::string uncopied;
    if (!runLongOperation("Saving the project…", [&] {
            for (const std::string& name : carried)
                if (!fileCopy(previousFolder + "/" + name, folder + "/" + name)) {
                    uncopied = previousFolder + "/" + name;
                    return false;
                }
            checkpointed = addCheckpoint(archive, base, written, limit, &historySetAside);
            return save.commit();
        }))
        return refuse(newCsf, uncopied.empty() ? save.getFailure() : uncopied + " could not be copied there");
    // Sounds imported from now on go into the new folder, beside the others.
    if (soundAssetManager* sounds = engine_state::getSoundAssetManager();
        moving && sounds->getFolder() == previousFolder)
        sounds->setFolder(folder);
    engine_state::setCharacterFilePath(newCsf);
    engine_state::setProjectChanged(false);
    // The save stands without them; the user should know the earlier checkpoints are elsewhere
    // and whether the newest is missing.
    if (!historySetAside.empty()) tvk::ui_bridge::showErrorAlert("Checkpoint History Set Aside", historySetAside);
    if (!checkpointed)
        tvk::ui_bridge::showErrorAlert("Checkpoint Not Written",
                                       "The project was saved, but its checkpoint could not be written to " +
                                           archive + ".");
    return true;
}

bool MainWindowController::createProjectFromPath(const std::string& folder, const std::string& imagePath,
                                                 bool* cancelled, const std::string& regionsSheet,
                                                 const std::string& madeFrom)
{
    std::unique_ptr<meshGrid> grid;
    decodedPicture picture;
    {
        // Nothing of the open character shows while the new one is made, nor behind an alert
        // saying it could not be; a cancel or a failure shows the open one again.
        const characterHidden hidden(*this);
        // Reading and meshing a large picture takes long: it runs off the main thread while
        // the window shows its share and offers Cancel. Nothing is written before it is done,
        // and the open project is replaced only once the new one's folder and picture are in
        // place: a picture that cannot be read, a cancel or a folder that cannot be made leave
        // the user the project they had.
        tvk::workProgress progress;
        runLongOperation(
            "Meshing the picture…",
            [&] {
                grid = engine_state::meshNewProjectPicture(folder, imagePath, &progress, &picture);
                // A frame's picture may fall apart into islands: still one region of its name.
                std::string why;
                if (grid && !regionsSheet.empty() &&
                    !meshBoneUtil::gatherGridEntitiesIntoAtlasFrames(regionsSheet, *grid, &why))
                    tvk::reportError() << "The regions keep the picture's islands: " << why;
                return grid != nullptr;
            },
            &progress);
        if (progress.isCancelled()) {
            if (cancelled) *cancelled = true;
            return false;
        }
        if (!grid) {
            tvk::ui_bridge::showErrorAlert("Invalid Image", "Could not read the image " + imagePath + ".");
            return false;
        }
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            tvk::reportError() << "Failed to create directory \"" << folder
                               << "\". Error: " << error.message();
            tvk::ui_bridge::showErrorAlert("Unable to Create Project",
                                           "The folder " + folder + " could not be made: " + error.message() +
                                               ".");
            return false;
        }
        if (!engine_state::writeNewProjectPicture(folder, imagePath)) {
            tvk::ui_bridge::showErrorAlert("Unable to Create Project",
                                           "The picture could not be copied into " + folder + ".");
            return false;
        }
    }

    stopAllRenders();
    rig_render_view->removePoseAnimRender();
    rig_render_view->warnOfWeightingAgain();
    clearProjectEditingState();
    engine_state::setProjectPath(folder);
    engine_state::createNewProject(folder, std::move(grid));
    // The picture the meshing decoded is shown without being read again.
    texture_render_view->delaySwapNewTexture(engine_state::getCharacterImageName(), std::move(picture));
    engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
    const std::string csf = getCharacterFilePath(folder);
    if (!engine_state::saveCharacterData(csf, "None", true)) {
        // The new project stays open, unsaved.
        engine_state::setProjectChanged(true);
        QTimer::singleShot(0, this, &MainWindowController::focusSplitView);
        tvk::ui_bridge::showErrorAlert("Unable to Save", "The new project could not be written to " + folder + ".");
        return false;
    }
    engine_state::setCharacterFilePath(csf);
    const std::string archive = getCharacterArchivePath(folder);
    removeFile(archive);
    addCheckpoint(archive, csf, csf, VersionArchiver::archiverDoc().getChangeLimit());

    refreshRigRenderView();
    activateCanvasOfMode();
    showFirstPartsTab();
    setRecentOpenFile(folder);
    engine_state::setProjectChanged(false);
    const std::string source = !madeFrom.empty()   ? " from " + madeFrom
                               : imagePath.empty() ? " with a blank picture"
                                                   : " from " + imagePath;
    showOpenedProject(QString::fromStdString("Made the project " + folder + source));
    QTimer::singleShot(0, this, &MainWindowController::focusSplitView);
    return true;
}

void MainWindowController::restoreProject(const std::string& archivePath, int position)
{
    const std::string characterFile = engine_state::getCharacterFilePath();
    if (!fileExists(characterFile)) {
        tvk::report() << "MainWindowController::restoreProject() - ERROR! " << characterFile
                      << " not found. Cannot restore!";
        return;
    }
    const std::string folder = engine_state::getProjectPath();
    VersionArchiver::archiverDoc archiver;
    if (!archiver.restoreChange(position, archivePath, getCharacterRestoreFilePath(folder), {}, "")) {
        tvk::ui_bridge::showErrorAlert("Unable to restore to Checkpoint",
                                        "Could not restore to the checkpoint, archive corrupted.");
        return;
    }
    if (!loadProjectFromPath(folder, true)) return;
    // Written at once, as the newest checkpoint: closing the project must not lose it.
    engine_state::setProjectChanged(true);
    tellUser(saveProjectFromPath(folder) ? "Restored the checkpoint and saved it as the project's newest"
                                         : "Restored the checkpoint; it is not saved yet");
}

void MainWindowController::setCustomUndoRedoCallback(const std::function<void(bool)>& callback)
{
    customUndoRedoCallback = callback;
}

void MainWindowController::clearCustomUndoRedoCallback()
{
    customUndoRedoCallback = nullptr;
}

void MainWindowController::myUndo()
{
    if (customUndoRedoCallback) {
        customUndoRedoCallback(true);
        return;
    }
    stopAllRenders();
    QTimer::singleShot(0, this, &MainWindowController::myUndoWorker);
}

void MainWindowController::myRedo()
{
    if (customUndoRedoCallback) {
        customUndoRedoCallback(false);
        return;
    }
    stopAllRenders();
    QTimer::singleShot(0, this, &MainWindowController::myRedoWorker);
}

void MainWindowController::myUndoWorker()
{
    undoOrRedoOperation(true);
}

void MainWindowController::myRedoWorker()
{
    undoOrRedoOperation(false);
}

const char* undoPageName(tvk::engine_state::undoContext context)
{
    switch (context) {
    case engine_state::UNDO_TEXTURE: return "Meshing";
    case engine_state::UNDO_RIG: return "Rig";
    default: return "Animate";
    }
}

namespace {

// The steps an undo (or a redo) of the mode's page can still take.
std::size_t stepsLeft(bool undo, int32_t mode)
{
    const auto& lists = undo ? engine_state::getUndoStates() : engine_state::getRedoStates();
    const auto found = lists.find(engine_state::undoContextOfMode(mode));
    return found == lists.end() ? 0 : found->second.size();
}

// What an undo or redo did, for the status bar.
QString undoSummary(bool undo, int32_t mode, std::size_t stepsBefore)
{
    const QString page = QString("the %1 page").arg(undoPageName(engine_state::undoContextOfMode(mode)));
    const std::size_t left = stepsLeft(undo, mode);
    if (stepsBefore == 0) return QString("Nothing to %1 on %2").arg(undo ? "undo" : "redo", page);
    // A snapshot that could not be read back stays on its list, and nothing changed.
    if (left >= stepsBefore)
        return QString("Could not %1 the last change on %2").arg(undo ? "undo" : "redo", page);
    return QString("%1 the last %2 on %3; %4 more can be %5")
        .arg(undo ? "Undid" : "Redid", undo ? "change" : "change undone", page)
        .arg(left)
        .arg(undo ? "undone" : "redone");
}

} // namespace

void MainWindowController::undoOrRedoOperation(bool undo, const QString& done)
{
    std::string clip = engine_state::getActiveClipName();
    if (clip.empty()) clip = kDefaultClip;
    const int32_t mode = engine_state::getMainMode();
    const engine_state::undoContext context = engine_state::undoContextOfMode(mode);
    const std::size_t stepsBefore = stepsLeft(undo, mode);
    // The restored snapshot replaces what the character is posed from, and the rig the bone
    // page's selection points into.
    rig_render_view->removePoseAnimRender();
    bone_render_view->rememberSelectedBone();
    if (undo)
        engine_state::undo(context, clip);
    else
        engine_state::redo(context, clip);
    if (meshGrid* grid = engine_state::getGlobalMeshGrid()) grid->setTextureFilename(engine_state::getCharacterImageName());
    texture_render_view->delayReloadKeepingView(engine_state::getCharacterImageName());
    refreshRigRenderView(true);
    QTimer::singleShot(0, this, &MainWindowController::sendGlobalRefreshMsgs);
    // Undoing the making of a clip brings back the clip that was active then.
    if (engine_state::getActiveClipName() != clip && !engine_state::getActiveClipName().empty()) {
        setPlaybackToStartTime();
        postFromWindow(this, MAIN_NOTIFY_ANIM_CLIP_CHANGE);
        postFromWindow(this, MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
    }
    if (mode == engine_state::MAIN_MODE_BODY_PART) {
        postFromWindow(this, hasPoseableRig() ? MAIN_NOTIFY_TEST_AVAILABLE : MAIN_NOTIFY_TEST_EMPTY);
        resetBoneEditSegmentControl();
    }
    activateCanvasOfMode();
    tellUser(done.isEmpty() ? undoSummary(undo, mode, stepsBefore) : done);
}

void MainWindowController::sendGlobalRefreshMsgs()
{
    for (const char* name : {MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE, MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE,
                             MAIN_NOTIFY_USER_RIG_REGION_CHANGE, MAIN_NOTIFY_USER_RIG_BONE_CHANGE,
                             MAIN_NOTIFY_WARP_CHANGE})
        postFromWindow(this, name);
}

void MainWindowController::refreshRigRenderView(bool keepView)
{
    bone_render_view->setShouldUpdateWithNewData(keepView ? BoneRenderView::viewOnReload::keep
                                                          : BoneRenderView::viewOnReload::fit);
    if (hasPoseableRig()) rig_render_view->tryInstantCreatePose();
    // The guides of a project loaded or restored are shown from the next frame.
    rig_render_view->setShouldRefreshGuides(true);
    postFromWindow(this, MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    refreshRigDataView();
}

void MainWindowController::refreshRigDataView()
{
    parts_view->getRigPartsHolderView()->reloadData();
    parts_view->getRegionPartsHolderView()->reloadData();
    parts_view->getForcePartsHolderView()->reloadData();
}

void MainWindowController::newDocument()
{
    AppDelegate* delegate = getAppDelegate();
    // The start screen, from which new projects are made, over the open project.
    if (SplashScreenGLController* splash = delegate ? delegate->getStartScreen() : nullptr) {
        splash->setDismissCnt(1);
        showStartScreen();
        return;
    }
    auto* dialog = delegate ? delegate->getCreateProjectWindowController() : nullptr;
    if (!dialog) return;
    dialog->initUI();
    dialog->showAsSheetOn(this);
}

void MainWindowController::openDocument()
{
    const std::string folder = pickProjectFolder(this, false);
    if (folder.empty()) return;
    AppDelegate* delegate = getAppDelegate();
    if (delegate && !delegate->settleUnsavedChanges()) return;
    loadProjectFromPath(folder, false);
}

void MainWindowController::myRigMenuTransfer()
{
    const std::string source = pickProjectFolder(this, false, "Pick Project to import Rig from");
    if (source.empty()) return;
    if (!engine_state::hasCharacterFile(source)) {
        tvk::ui_bridge::showErrorAlert("Invalid Project", "You selected an invalid project to import from.");
        return;
    }
    if (!tvk::ui_bridge::runConfirmAlert(
            "Rig Import and Transfer",
            "This operation will permanently modify the project. Use Restore to Checkpoint to revert. Continue?"))
        return;
    // The project as it was is kept for undo across the reload, which empties the undo lists.
    engine_state::pushUndoState(engine_state::UNDO_RIG, false, true);
    engine_state::undoStateLists& undoStates = engine_state::getUndoStates();
    engine_state::undoSnapshot before = std::move(undoStates[engine_state::MAIN_MODE_BODY_PART].back());
    undoStates[engine_state::MAIN_MODE_BODY_PART].pop_back();
    const auto range = engine_state::getUndoTimeRanges()[before.get()];
    engine_state::getUndoTimeRanges().erase(before.get());

    const std::string folder = engine_state::getProjectPath();
    if (!tryToSaveProject()) return;
    if (!engine_state::transferRigFromCharacterFile(getCharacterFilePath(source), getCharacterFilePath(folder))) {
        tvk::ui_bridge::showErrorAlert("Rig Import and Transfer", "The rig of the chosen project could not be read.");
        return;
    }
    const bool loaded = loadProjectFromPath(folder, false);
    engine_state::getUndoTimeRanges()[before.get()] = range;
    engine_state::getUndoStates()[engine_state::UNDO_RIG].push_back(std::move(before));
    if (loaded) tellUser(QString::fromStdString("Took the rig of " + source + " into the project; Edit > Undo takes it out"));
}

namespace {

// Saves into the folder; the status bar says whether it was saved, had nothing to save or failed.
void saveAndReport(MainWindowController& window, const std::string& folder)
{
    commitCellBeingEdited();
    const bool changed = engine_state::getProjectChanged() || folder != engine_state::getProjectPath();
    std::string message;
    if (!window.saveProjectFromPath(folder))
        message = "Not saved: the project could not be written to " + folder;
    else if (changed)
        message = "Saved " + folder;
    else
        message = "Nothing to save: no change since the last save of " + folder;
    window.tellUser(QString::fromStdString(message));
}

} // namespace

void MainWindowController::saveDocument()
{
    saveAndReport(*this, engine_state::getProjectPath());
}

void MainWindowController::saveDocumentAs()
{
    const std::string folder = pickProjectFolder(this, true);
    if (folder.empty()) return;
    saveAndReport(*this, folder);
}

void MainWindowController::restorePrevious()
{
    auto* window = getAppDelegate() ? getAppDelegate()->getRestorePreviousWindowController() : nullptr;
    if (!window) return;
    window->loadChangeList(getCharacterArchivePath(engine_state::getProjectPath()));
    window->showAsSheetOn(this);
}

void MainWindowController::openPreferences()
{
    if (AppDelegate* delegate = getAppDelegate()) delegate->showPreferencesWindow();
}
