#pragma once

#include <map>
#include <set>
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
    // Drops the asset's record; its file stays, for an undo or a project closed unsaved, until
    // deleteDroppedFiles. False while the folder is unset or when no asset has the name.
    bool deleteSound(const std::string& name);
    // The list as "sounds" of the sounds file holds it: id -> {"name", "filename"}.
    void writeList(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) const;
    // Replaces the list by one writeList wrote, as an undo does; the records it drops become
    // dropped ones. False, changing nothing, when the value is no object.
    bool restoreList(const rapidjson::Value& list);
    // Ids of records dropped since the list was read or emptied, whose files may still exist.
    const std::set<int>& getDroppedIds() const { return dropped; }
    // Deletes the files of dropped records that are neither listed nor in keep (ids an undo or
    // redo could still bring back); those in keep stay dropped for a later call.
    void deleteDroppedFiles(const std::set<int>& keep);
    // The project closes: deletes the files of dropped records that the saved sounds file at
    // path does not name (none when it is missing) and forgets every dropped record. A file
    // that cannot be read as a sound list deletes nothing.
    void deleteDroppedFilesUnsavedIn(const std::string& path);
    // Drops every record whose file is gone from the folder.
    void removeMissingSounds();

    int getSoundId(const std::string& name) const;
    // The asset's file name, or with fullPath the path in the folder, empty when that file
    // does not exist. Empty for an id not in the list.
    std::string getSoundFilename(int id, bool fullPath) const override;
    bool hasName(const std::string& name) const;
    // Past every id listed or given out since the list was read, and past every file of that
    // name in the folder: an import never overwrites a file an undo or redo could bring back.
    int getNextId() const;

    // A new folder forgets the dropped records: their files are in the old one.
    void setFolder(const std::string& path);
    const std::string& getFolder() const { return folder; }
    const std::map<int, soundAsset>& getSounds() const { return sounds; }

    // Replaces the list when the file exists and holds "sounds"; leaves it otherwise.
    void readFromFile(const std::string& path);
    // Empties the list and forgets the dropped records; the files stay where they are.
    void clearSounds();
    // Writes the list, or deletes the file when the list is empty. False when the file could
    // not be written; the previous one is then kept.
    bool writeToFile(const std::string& path);

    // The only file name an asset may have: "tarvick_sound_" + id + ".wav".
    static std::string makeFilename(int id);

private:
    std::string folderPath(const std::string& filename) const { return folder + "/" + filename; }
    // Puts the object's valid records into `into`, reporting the others.
    void readList(const rapidjson::Value& list, std::map<int, soundAsset>& into) const;

    std::map<int, soundAsset> sounds;
    std::set<int> dropped;
    int largestGiven = 0;
    std::string folder;
    rapidjson::Document document;
};
