/*
 * Keeps a list of named sounds by integer id, with their files copied into one folder and the list
 * stored as JSON. Deleting or restoring changes the list at once but leaves the files, noting the
 * ids in a dropped set; a separate call removes those files later, so a deletion can still be
 * undone. File names derive from the id, and entries read back must match that name. The highest
 * id given is remembered so that a dropped id is not handed out again. The folder must be set
 * before sounds can be added or deleted.
 */
#include "sound/sound_asset_manager.h"
#include "platform/report.h"

#include <algorithm>
#include <cstdlib>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "foundation/string_util.h"

namespace {

bool isBlank(std::string name)
{
    return trimString(name).empty();
}

// Names read from a file end up in paths that are deleted; only the names this manager
// itself gives, plain files inside the folder, are accepted.
bool isOwnFilename(const std::string& filename, int id)
{
    return filename == soundAssetManager::makeFilename(id);
}

} // namespace

soundAssetManager::soundAssetManager()
{
    // A new rapidjson document is null, and members can be looked up or added on an object only.
    document.SetObject();
}

soundAssetManager::~soundAssetManager() = default;

std::string soundAssetManager::makeFilename(int id)
{
    return "tarvick_sound_" + intToString(id) + ".wav";
}

bool soundAssetManager::addSound(const std::string& name, const std::string& sourcePath)
{
    // Names are how callers refer to sounds, so an empty, blank or already used one is refused
    // before anything is copied.
    if (folder.empty() || hasName(name) || isBlank(name)) return false;
    const int id = getNextId();
    const std::string filename = makeFilename(id);
    fileCopy(sourcePath, folderPath(filename));
    sounds[id] = soundAsset{name, filename};
    // Remembered apart from the list, so that the id stays taken after the sound is deleted.
    largestGiven = std::max(largestGiven, id);
    dropped.erase(id);
    return true;
}

bool soundAssetManager::renameSound(const std::string& oldName, const std::string& newName)
{
    if (hasName(newName) || isBlank(newName)) return false;
    for (auto& entry : sounds) {
        if (entry.second.name == oldName) {
            // Only the label changes; the id and the file name made from it stay, so nothing on
            // disk has to move.
            entry.second.name = newName;
            break;
        }
    }
    return true;
}

bool soundAssetManager::deleteSound(const std::string& name)
{
    if (folder.empty()) return false;
    const int id = getSoundId(name);
    if (id < 0) return false;
    sounds.erase(id);
    // The file stays on disk, so restoreList can bring the sound back until the dropped files are
    // deleted.
    dropped.insert(id);
    return true;
}

// Writes an object keyed by the id as text, each entry holding "name" and "filename". The strings
// are copied into alloc, so out must not outlive that allocator.
void soundAssetManager::writeList(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) const
{
    out.SetObject();
    for (const auto& [id, asset] : sounds) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("name", rapidjson::Value(asset.name, alloc), alloc);
        entry.AddMember("filename", rapidjson::Value(asset.filename, alloc), alloc);
        out.AddMember(rapidjson::Value(intToString(id), alloc), entry, alloc);
    }
}

bool soundAssetManager::restoreList(const rapidjson::Value& list)
{
    if (!list.IsObject()) return false;
    std::map<int, soundAsset> restored;
    readList(list, restored);
    // Must run while sounds still holds the old list. Going from ids 1 and 2 to 2 and 3 drops 1,
    // takes 3 out of the dropped set if it was there, and raises largestGiven to at least 3.
    for (const auto& entry : sounds)
        if (!restored.count(entry.first)) dropped.insert(entry.first);
    for (const auto& entry : restored) {
        dropped.erase(entry.first);
        largestGiven = std::max(largestGiven, entry.first);
    }
    sounds = std::move(restored);
    return true;
}

void soundAssetManager::deleteDroppedFiles(const std::set<int>& keep)
{
    if (folder.empty()) return;
    for (auto it = dropped.begin(); it != dropped.end();) {
        // The sound is in the list again, so its file is in use and the id is merely forgotten
        // here.
        if (sounds.count(*it)) {
            it = dropped.erase(it);
            continue;
        }
        // Ids in keep remain dropped, so a later call without them can still delete their files.
        if (keep.count(*it)) {
            ++it;
            continue;
        }
        const std::string path = folderPath(makeFilename(*it));
        if (fileExists(path)) removeFile(path);
        it = dropped.erase(it);
    }
}

// Deletes the files of dropped sounds except those the list saved at path still names, so that the
// saved list keeps its files. Used when unsaved changes are given up.
void soundAssetManager::deleteDroppedFilesUnsavedIn(const std::string& path)
{
    std::set<int> saved;
    // Stays true when no file exists: nothing was saved, so no dropped file has to be kept. A file
    // that exists but cannot be read or parsed makes it false, and then nothing is deleted because
    // the saved ids are unknown.
    bool readable = true;
    if (fileExists(path)) {
        rapidjson::Document doc;
        std::string unread;
        const std::string text = readFileToString(path, fileLimits::kSoundList, &unread);
        readable = unread.empty() && dataExSerialize::parseJson(doc, text) && doc.IsObject() &&
                   doc.HasMember("sounds") && doc["sounds"].IsObject();
        if (readable)
            for (const auto& member : doc["sounds"].GetObject())
                saved.insert(std::atoi(member.name.GetString()));
    }
    if (readable) deleteDroppedFiles(saved);
    // Cleared even when nothing was deleted, so ids the saved list still uses cannot be removed by
    // a later call.
    dropped.clear();
}

void soundAssetManager::setFolder(const std::string& path)
{
    // The dropped ids stand for files in the old folder. Carried over, they could delete files of
    // the same name in the new one.
    if (path != folder) dropped.clear();
    folder = path;
}

void soundAssetManager::removeMissingSounds()
{
    if (folder.empty()) return;
    for (auto it = sounds.begin(); it != sounds.end();) {
        // The id is not added to dropped, as there is no file left to delete. Taking the iterator
        // erase returns keeps the loop valid.
        if (!fileExists(folderPath(it->second.filename)))
            it = sounds.erase(it);
        else
            ++it;
    }
}

int soundAssetManager::getSoundId(const std::string& name) const
{
    for (const auto& [id, asset] : sounds)
        if (asset.name == name) return id;
    return -1;
}

std::string soundAssetManager::getSoundFilename(int id, bool fullPath) const
{
    auto it = sounds.find(id);
    if (it == sounds.end()) return "";
    if (!fullPath) return it->second.filename;
    const std::string path = folderPath(it->second.filename);
    // With fullPath an empty result can mean an unknown id or a file that is gone; without it the
    // disk is not looked at.
    return fileExists(path) ? path : "";
}

bool soundAssetManager::hasName(const std::string& name) const
{
    return getSoundId(name) >= 0;
}

int soundAssetManager::getNextId() const
{
    // The map is ordered, so its last key is the largest. With ids 1 and 4 listed and 6 given
    // earlier, the search starts at 7, and moves to 8 if a file for 7 is already in the folder. An
    // empty list with nothing given starts at 1.
    const int largest = std::max(sounds.empty() ? 0 : sounds.rbegin()->first, largestGiven);
    int id = (largest > 0 ? largest : 0) + 1;
    while (!folder.empty() && fileExists(folderPath(makeFilename(id)))) ++id;
    return id;
}

void soundAssetManager::clearSounds()
{
    sounds.clear();
    dropped.clear();
    largestGiven = 0;
    document.SetObject();
}

// Replaces the list with the one stored at path. A missing file, damaged JSON or a wrong "sounds"
// value leaves the present sounds untouched, because they are swapped only after reading has
// succeeded.
void soundAssetManager::readFromFile(const std::string& path)
{
    if (!fileExists(path)) return;
    std::string unread;
    const std::string text = readFileToString(path, fileLimits::kSoundList, &unread);
    if (!unread.empty() || !dataExSerialize::parseJson(document, text) || !document.IsObject()) {
        tvk::report() << "soundAssetManager::readFromFile() - ERROR! "
                      << (unread.empty() ? path + " is not a JSON object" : unread) << "; the sound list is kept.";
        // A failed parse may leave something other than an object, on which later member calls
        // would not be valid.
        document.SetObject();
        return;
    }
    auto soundsIt = document.FindMember("sounds");
    if (soundsIt == document.MemberEnd()) return;
    if (!soundsIt->value.IsObject()) {
        dataExSerialize::reportDamage(
            "soundAssetManager::readFromFile() - ERROR! \"sounds\" is not an object; the sound list is kept.");
        return;
    }
    std::map<int, soundAsset> read;
    readList(soundsIt->value, read);
    sounds = std::move(read);
    // Dropped ids and the highest id belong to the list just replaced. New ids now follow from the
    // loaded sounds and the files found in the folder.
    dropped.clear();
    largestGiven = 0;
}

// Reads entry by entry: a damaged one is reported and left out while the rest are still taken. The
// list must already be known to be an object.
void soundAssetManager::readList(const rapidjson::Value& list, std::map<int, soundAsset>& into) const
{
    for (const auto& member : list.GetObject()) {
        const int id = std::atoi(member.name.GetString());
        const rapidjson::Value& value = member.value;
        if (!value.IsObject()) {
            tvk::report() << "soundAssetManager::readFromFile() - ERROR! Sound " << member.name.GetString()
                          << " is not an object; it is left out.";
            continue;
        }
        auto nameIt = value.FindMember("name");
        auto fileIt = value.FindMember("filename");
        if (nameIt == value.MemberEnd() || !nameIt->value.IsString() || fileIt == value.MemberEnd() ||
            !fileIt->value.IsString()) {
            tvk::report() << "soundAssetManager::readFromFile() - ERROR! Sound " << member.name.GetString()
                          << " has no \"name\" and \"filename\" text; it is left out.";
            continue;
        }
        const std::string filename(fileIt->value.GetString(), fileIt->value.GetStringLength());
        // atoi accepts keys such as "7x" as 7, but the file name must still be exactly the one
        // made for 7.
        if (!isOwnFilename(filename, id)) {
            tvk::report() << "soundAssetManager::readFromFile() - ERROR! Sound " << member.name.GetString()
                          << " names the file \"" << filename << "\" instead of \"" << makeFilename(id)
                          << "\"; it is left out.";
            continue;
        }
        // Two keys that read as the same number share one place, and the later one wins. Passing
        // the length keeps any zero character inside the name.
        into[id] = soundAsset{std::string(nameIt->value.GetString(), nameIt->value.GetStringLength()), filename};
    }
}

bool soundAssetManager::writeToFile(const std::string& path)
{
    if (sounds.empty()) {
        // No file stands for an empty list, which deleteDroppedFilesUnsavedIn likewise takes to
        // mean that nothing is saved.
        removeFile(path);
        return true;
    }
    // Emptying the document first keeps a second save from adding another "sounds" member beside
    // the old one.
    document.SetObject();
    auto& alloc = document.GetAllocator();
    rapidjson::Value soundsObj;
    writeList(soundsObj, alloc);
    document.AddMember("sounds", soundsObj, alloc);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    if (writeStringToFile(path, std::string(buffer.GetString(), buffer.GetSize()))) return true;
    tvk::report() << "soundAssetManager::writeToFile() - ERROR! Cannot write " << path
                  << "; the previous file is kept.";
    return false;
}
