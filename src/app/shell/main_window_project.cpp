// The project commands of the main window: open, save and create.

#include "app/shell/main_window_controller.h"

#include "app/canvas/rig_render_view.h"
#include "document/archiver_doc.h"
#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "document/undo_snapshots.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "motors/animation_cache_bake.h"
#include "platform/drovane_mac_layer.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/platform_services.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/project_state.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

constexpr const char* kDefaultClip = "default";

void postFromWindow(const MainWindowController* window, const char* name)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, window);
}

void clearUndoAndVisibility()
{
    DrovaneUtilities::clearUndoStacks();
    DrovaneUtilities::clearRedoStacks();
    DrovaneUtilities::clearItemVisibility();
}

bool rigIsComplete()
{
    const meshBoneComposition* rig = DrovaneUtilities::getGlobalBoneComposition();
    return rig && rig->getRootBone() && !const_cast<meshBoneComposition*>(rig)->getTriPackages().empty();
}

// Adds the saved text as the newest checkpoint of the folder's archive; an archive that cannot
// be read is moved aside and started anew rather than lost.
void addCheckpoint(const std::string& archive, const std::string& base, const std::string& savedFile)
{
    VersionArchiver::archiverDoc archiver;
    archiver.setChangeLimit(DrovaneUtilities::getBackupLimit());
    if (!archiver.openArchive(archive, base) && !archiver.startOverDamaged(archive, base)) return;
    archiver.addChange(savedFile, archive);
}

} // namespace

bool MainWindowController::loadProjectFromPath(const std::string& folder, bool useRestore)
{
    const std::string csf = getCharacterFilePath(folder);
    if (!fileExists(csf)) {
        DrovaneMacLayer::showErrorAlert("Invalid Folder", "Could not find valid character.csf in folder.");
        return false;
    }
    stopAllRenders();
    // A bake reads the managers the restore replaces.
    meshBoneUtil::cancelCacheBakes();

    const std::string previousFolder = DrovaneUtilities::getProjectPath();
    DrovaneUtilities::setProjectPath(folder);
    std::string clip = kDefaultClip;
    if (!DrovaneUtilities::restoreProject(useRestore ? getCharacterRestoreFilePath(folder) : csf, clip)) {
        // The restore changed nothing; the open project goes on as it was, baked afresh.
        DrovaneUtilities::setProjectPath(previousFolder);
        if (rig_render_view->getPoseAnimRender()) rig_render_view->tryInstantCreatePose();
        startMainRender();
        DrovaneMacLayer::showErrorAlert("Invalid Folder", "Could not read character.csf in folder.");
        return false;
    }
    // The old character poses the rig and managers the restore has just replaced.
    rig_render_view->removePoseAnimRender();
    clearUndoAndVisibility();

    std::string name = kDefaultClip;
    if (!DrovaneUtilities::hasAnimClip(name) && !DrovaneUtilities::getAnimClips().empty())
        name = DrovaneUtilities::getAnimClips().front().getName();
    DrovaneUtilities::setActiveClipByName(name);
    postFromWindow(this, MAIN_NOTIFY_ANIM_CLIP_CHANGE);
    DrovaneUtilities::setCharacterFilePath(csf);

    if (rigIsComplete()) {
        rig_render_view->tryInstantCreatePose();
        postFromWindow(this, MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    } else
        DrovaneUtilities::setMainMode(DrovaneUtilities::MAIN_MODE_TEXTURE);
    if (DrovaneUtilities::getMainMode() == DrovaneUtilities::MAIN_MODE_FULL_BODY)
        DrovaneUtilities::storeBaseDocument();

    // The window holds the rig canvas only, so it draws in every mode.
    startMainRender();
    DrovaneUtilities::setProjectChanged(false);
    return true;
}

bool MainWindowController::tryToSaveProject()
{
    const std::string folder = DrovaneUtilities::getProjectPath();
    return folder.empty() || saveProjectFromPath(folder);
}

bool MainWindowController::saveProjectFromPath(const std::string& folder)
{
    const std::string previousFolder = DrovaneUtilities::getProjectPath();
    // Saving into another folder writes even an unchanged project: the user expects it there.
    if (!DrovaneUtilities::getProjectChanged() && folder == previousFolder) {
        std::cout << "MainWindowController::saveProjectFromPath() - Nothing changed so not saving."
                  << std::endl;
        return true;
    }
    const std::string newCsf = getCharacterFilePath(folder);
    createDirector(folder);
    DrovaneUtilities::setProjectPath(folder);

    meshGrid* grid = DrovaneUtilities::getGlobalMeshGrid();
    const std::string previousTextureFile = grid ? grid->getTextureFilename(true) : std::string();
    bool nameChanged = false;
    const std::string image = DrovaneUtilities::getCharacterImagePath(nameChanged);
    if (grid) {
        if (!fileExists(image)) fileCopy(grid->getTextureFilename(true), image);
        grid->setTextureFilename(DrovaneUtilities::getCharacterImageName());
        grid->setTextureFolder(folder);
    }

    const std::string tmp = getCharacterTmpWorkPath(folder);
    if (!DrovaneUtilities::saveCharacterData(tmp, "None", true)) {
        DrovaneUtilities::setProjectPath(previousFolder);
        if (grid) {
            grid->setTextureFolder(getFolderFromPath(previousTextureFile));
            grid->setTextureFilename(getFileNameFromPath(previousTextureFile));
        }
        DrovaneMacLayer::showErrorAlert("Unable to Save",
                                        "The project could not be written to " + folder + ".");
        return false;
    }

    const std::string archive = getCharacterArchivePath(folder);
    std::string base = fileExists(newCsf) ? newCsf : tmp;
    if (DrovaneUtilities::getCharacterFilePath() != newCsf) {
        removeFile(archive);
        base = tmp;
    }
    addCheckpoint(archive, base, tmp);

    // Renamed over the character file, so a failure leaves the previous one whole.
    std::error_code error;
    std::filesystem::rename(tmp, newCsf, error);
    if (error) {
        DrovaneMacLayer::showErrorAlert("Unable to Save",
                                        "The project could not be written to " + newCsf + ".");
        return false;
    }
    DrovaneUtilities::setCharacterFilePath(newCsf);
    DrovaneUtilities::setProjectChanged(false);
    return true;
}

bool MainWindowController::createProjectFromPath(const std::string& folder, const std::string& imagePath)
{
    stopAllRenders();
    rig_render_view->removePoseAnimRender();
    clearUndoAndVisibility();
    DrovaneUtilities::setProjectPath(folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        std::cerr << "Failed to create directory \"" << folder << "\". Error: " << error.message()
                  << std::endl;

    DrovaneUtilities::createNewProject(folder, imagePath);
    const std::string csf = getCharacterFilePath(folder);
    if (!DrovaneUtilities::saveCharacterData(csf, "None", true)) {
        // The new project stays open, unsaved.
        DrovaneUtilities::setProjectChanged(true);
        startMainRender();
        DrovaneMacLayer::showErrorAlert("Unable to Save",
                                        "The new project could not be written to " + folder + ".");
        return false;
    }
    DrovaneUtilities::setCharacterFilePath(csf);
    const std::string archive = getCharacterArchivePath(folder);
    removeFile(archive);
    addCheckpoint(archive, csf, csf);

    DrovaneUtilities::setMainMode(DrovaneUtilities::MAIN_MODE_TEXTURE);
    startMainRender();
    DrovaneUtilities::setProjectChanged(false);
    return true;
}
