#pragma once

#include <map>
#include <string>

#include <rapidjson/document.h>

#include "motors/scene/sound_file_source.h"

// The project's sound assets: named sounds copied into the project folder under numbered file
// names and referred to everywhere by a small integer id. The list is kept in "sounds.data".
class soundAssetManager : public soundFileSource {
public:
    struct soundAsset {
        std::string name;
        std::string filename;
    };

    soundAssetManager();
    ~soundAssetManager() override;
    soundAssetManager(const soundAssetManager&) = delete;
    soundAssetManager& operator=(const soundAssetManager&) = delete;

    // Copies the file into the folder under the next id. False, changing nothing, while the
    // folder is unset, for a name in use, or for a name that is empty or white space only.
    bool addSound(const std::string& name, const std::string& sourcePath);
    // False for a new name in use or one that trims to nothing; true also when no asset has
    // the old name.
    bool renameSound(const std::string& oldName, const std::string& newName);
    // Deletes the asset's file and its record; false while the folder is unset or when no
    // asset has the name.
    bool deleteSound(const std::string& name);
    // Drops every record whose file is gone from the folder.
    void removeMissingSounds();

    int getSoundId(const std::string& name) const;
    // The asset's file name, or with fullPath the path in the folder, empty when that file
    // does not exist. Empty for an id not in the list.
    std::string getSoundFilename(int id, bool fullPath) const override;
    bool hasName(const std::string& name) const;
    int getNextId() const;

    void setFolder(const std::string& path) { folder = path; }
    const std::string& getFolder() const { return folder; }
    const std::map<int, soundAsset>& getSounds() const { return sounds; }

    // Replaces the list when the file exists and holds "sounds"; leaves it otherwise.
    void readFromFile(const std::string& path);
    // Empties the list; the files stay where they are.
    void clearSounds();
    // Writes the list, or deletes the file when the list is empty. False when the file could
    // not be written; the previous one is then kept.
    bool writeToFile(const std::string& path);

    // The only file name an asset may have: "tarvick_sound_" + id + ".wav".
    static std::string makeFilename(int id);

private:
    std::string folderPath(const std::string& filename) const { return folder + "/" + filename; }

    std::map<int, soundAsset> sounds;
    std::string folder;
    rapidjson::Document document;
};
