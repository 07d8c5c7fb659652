#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace VersionArchiver {

// The checkpoint archive "archive.data" of a project folder: the character file's text when
// the archive was started (the base) and one full copy of it per save (a change), each with
// its asctime date and CRC-32, oldest first, up to a change limit. On disk: a 32-bit magic 54,
// the 32-bit length of the JSON text plus its zero byte, then that body as one level-2 block
// of the block compressor. One object serves one operation on the main thread.
class archiverDoc {
public:
    archiverDoc();
    virtual ~archiverDoc();

    archiverDoc(const archiverDoc&) = delete;
    archiverDoc& operator=(const archiverDoc&) = delete;

    void setChangeLimit(int limit);
    int getChangeLimit() const;

    // Reads the archive, or starts a new one from the base file when none can be opened.
    // False, with a message, when an archive exists but is damaged: it is left as it is and
    // nothing can be added until the caller starts a new one (startOverDamaged).
    bool openArchive(const std::string& archivePath, const std::string& baseFilePath);
    // Moves a damaged archive aside to getDamagedPath (renamed) and starts a new one from the
    // base file; aside (when given) receives where it went. False, with a message, when the
    // damaged file could not be moved; it is then kept as it is.
    bool startOverDamaged(const std::string& archivePath, const std::string& baseFilePath,
                          std::string* aside = nullptr);
    static std::string getDamagedPath(const std::string& archivePath);

    // False, with getReadError saying why, when the archive cannot be read.
    bool readFile(const std::string& archivePath);
    // The decompressed body with its zero byte; empty, with a message and getReadError saying
    // why, when the file is damaged, cut short or larger than an archive can be.
    std::string readAllBytes(const std::string& path);
    // Why the last read of an archive failed, naming the file; empty after one that read.
    const std::string& getReadError() const { return read_error; }
    void setNewBaseData(const std::string& baseFilePath, const std::string& archivePath);
    // Written beside the path and renamed over it: a failed write keeps the previous archive.
    bool writeFile(const std::string& archivePath);

    // Positions count the changes getChangeDates lists; damaged entries are in none of them.
    std::vector<std::string> getChangeDates() const;
    void removeChangeAt(int position);
    // Adds the file's text as the newest change and writes the archive. False, with a message,
    // when there is nothing to add or the archive could not be written; the archive then stays
    // as it was, on disk and here.
    bool addChange(const std::string& newFilePath, const std::string& archivePath);
    std::string getChangeData(int position) const;

    // Writes the change at the position to the output path, merged into currentText for the
    // given clips when both are non-empty. False, with a message, when the archive cannot be
    // read, the position holds no change, the checksum fails or the merge cannot parse.
    bool restoreChange(int position, const std::string& archivePath, const std::string& outputPath,
                       const std::vector<std::string>& clipNames, const std::string& currentText);
    // currentText with the six clip managers and the clip entries of the named clips taken from
    // archivedText. Empty, with a message, when either text is not a JSON object.
    std::string mergeClips(const std::string& archivedText, const std::string& currentText,
                           const std::vector<std::string>& clipNames);

    void removeArchive(const std::string& path);

private:
    // The "CHANGES" object; null when the archive has none.
    const rapidjson::Value* changeList() const;
    const rapidjson::Value* changeAt(int position) const;
    // The member index of the change at the position; -1 when there is none.
    int memberIndexOf(int position) const;

    rapidjson::Document archive;
    std::string current_data;
    std::string read_error;
    int change_limit = 15;
};

// CRC-32 of the first 2 MiB of the text: the checksum of one change.
std::uint32_t changeChecksum(const std::string& text);

} // namespace VersionArchiver
