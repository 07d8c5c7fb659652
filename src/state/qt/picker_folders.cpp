/*
 * Chooses the folder a file picker opens in and records the folder of each pick in the user
 * defaults. A pick is stored twice, under the key of its kind and under a shared key, and the
 * start folder falls back from the first to the second. Folders are stored as they are and tested
 * for existence when read, so one that has gone since is passed over.
 */
#include "state/qt/picker_folders.h"

#include "platform/user_defaults.h"
#include "state/engine_state.h"

#include <QDir>
#include <QFileInfo>

#include <string>

namespace {

// The last pick of any kind.
const char* const kLastPickedFolderKey = "LAST_PICKED_FOLDER";

std::string keyOf(pickedFile kind)
{
    switch (kind) {
    case pickedFile::project: return "LAST_PROJECT_FOLDER";
    case pickedFile::picture: return "LAST_PICTURE_FOLDER";
    case pickedFile::sound: return "LAST_SOUND_FOLDER";
    case pickedFile::movie: return "LAST_MOVIE_FOLDER";
    case pickedFile::motion: return "LAST_MOTION_FOLDER";
    case pickedFile::mesh: return "LAST_MESH_FOLDER";
    case pickedFile::exported: return "LAST_EXPORT_FOLDER";
    case pickedFile::rigTemplate: return "LAST_RIG_TEMPLATE_FOLDER";
    case pickedFile::data: return "LAST_DATA_FOLDER";
    }
    return kLastPickedFolderKey;
}

QString existingFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? QDir(folder).absolutePath() : QString();
}

QString storedFolder(const std::string& key)
{
    return existingFolder(QString::fromStdString(tvk::standardUserDefaults().stringForKey(key)));
}

} // namespace

QString pickerStartFolder(pickedFile kind)
{
    // The path comes back without a trailing slash, which the parent lookup below needs:
    // "/work/cat" gives "/work", while "/work/cat/" would give "/work/cat".
    const QString project = existingFolder(QString::fromStdString(tvk::engine_state::getProjectPath()));
    QString folder;
    if (kind == pickedFile::project) {
        if (!project.isEmpty()) folder = existingFolder(QFileInfo(project).absolutePath());
        if (folder.isEmpty()) folder = storedFolder(keyOf(kind));
    } else {
        folder = storedFolder(keyOf(kind));
        if (folder.isEmpty()) folder = project;
    }
    if (folder.isEmpty()) folder = storedFolder(kLastPickedFolderKey);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

void rememberPickedPath(const QString& picked, pickedFile kind)
{
    // An empty path would otherwise overwrite both remembered folders.
    if (picked.isEmpty()) return;
    const std::string folder = QFileInfo(picked).absolutePath().toStdString();
    tvk::standardUserDefaults().setString(keyOf(kind), folder);
    tvk::standardUserDefaults().setString(kLastPickedFolderKey, folder);
}
