#include "sound/sound_asset_manager.h"
#include "platform/report.h"

#include <cstdlib>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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
    document.SetObject();
}

soundAssetManager::~soundAssetManager() = default;

std::string soundAssetManager::makeFilename(int id)
{
    return "tarvick_sound_" + intToString(id) + ".wav";
}

bool soundAssetManager::addSound(const std::string& name, const std::string& sourcePath)
{
    if (folder.empty() || hasName(name) || isBlank(name)) return false;
    const int id = getNextId();
    const std::string filename = makeFilename(id);
    fileCopy(sourcePath, folderPath(filename));
    sounds[id] = soundAsset{name, filename};
    return true;
}

bool soundAssetManager::renameSound(const std::string& oldName, const std::string& newName)
{
    if (hasName(newName) || isBlank(newName)) return false;
    for (auto& entry : sounds) {
        if (entry.second.name == oldName) {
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
    const std::string path = folderPath(sounds[id].filename);
    if (fileExists(path)) removeFile(path);
    sounds.erase(id);
    return true;
}

void soundAssetManager::removeMissingSounds()
{
    if (folder.empty()) return;
    for (auto it = sounds.begin(); it != sounds.end();) {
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
    return fileExists(path) ? path : "";
}

bool soundAssetManager::hasName(const std::string& name) const
{
    return getSoundId(name) >= 0;
}

int soundAssetManager::getNextId() const
{
    const int largest = sounds.empty() ? 0 : sounds.rbegin()->first;
    return (largest > 0 ? largest : 0) + 1;
}

void soundAssetManager::clearSounds()
{
    sounds.clear();
    document.SetObject();
}

void soundAssetManager::readFromFile(const std::string& path)
{
    if (!fileExists(path)) return;
    const std::string text = readFileToString(path);
    if (!dataExSerialize::parseJson(document, text) || !document.IsObject()) {
        tvk::report() << "soundAssetManager::readFromFile() - ERROR! " << path
                      << " is not a JSON object; the sound list is kept.";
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
    sounds.clear();
    for (const auto& member : soundsIt->value.GetObject()) {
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
        if (!isOwnFilename(filename, id)) {
            tvk::report() << "soundAssetManager::readFromFile() - ERROR! Sound " << member.name.GetString()
                          << " names the file \"" << filename << "\" instead of \"" << makeFilename(id)
                          << "\"; it is left out.";
            continue;
        }
        sounds[id] =
            soundAsset{std::string(nameIt->value.GetString(), nameIt->value.GetStringLength()), filename};
    }
}

bool soundAssetManager::writeToFile(const std::string& path)
{
    if (sounds.empty()) {
        removeFile(path);
        return true;
    }
    document.SetObject();
    auto& alloc = document.GetAllocator();
    rapidjson::Value soundsObj(rapidjson::kObjectType);
    for (const auto& [id, asset] : sounds) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("name", rapidjson::Value(asset.name, alloc), alloc);
        entry.AddMember("filename", rapidjson::Value(asset.filename, alloc), alloc);
        soundsObj.AddMember(rapidjson::Value(intToString(id), alloc), entry, alloc);
    }
    document.AddMember("sounds", soundsObj, alloc);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    if (writeStringToFile(path, std::string(buffer.GetString(), buffer.GetSize()))) return true;
    tvk::report() << "soundAssetManager::writeToFile() - ERROR! Cannot write " << path
                  << "; the previous file is kept.";
    return false;
}
