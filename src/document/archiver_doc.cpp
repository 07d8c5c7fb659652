/*
 * Keeps the checkpoints of a document in one archive file: a JSON object with a base text and a
 * list of dated changes, each a full copy of the document and not a difference. On disk the JSON
 * is one compressed block behind a short header, which writeFile packs and readAllBytes checks and
 * unpacks. The parsed JSON stays in archive between calls; openArchive has to fill it, and
 * current_data, before addChange can work. restoreChange reads the file anew, verifies the chosen
 * change and writes it out, whole or merged clip by clip into the current text.
 */
#include "document/archiver_doc.h"
#include "platform/report.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/block_compress.h"
#include "foundation/bounded_json.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "foundation/string_util.h"

namespace VersionArchiver {

namespace {

constexpr std::int32_t kMagic = 54;
// Two 32-bit numbers: the magic, then the length of the unpacked body with its zero byte.
constexpr int kHeaderSize = 8;
// Longer texts are summed over their first 2 MiB. Stored checksums depend on this span, so another
// value would make longer texts in existing archives fail the check in restoreChange.
constexpr std::size_t kChecksumSpan = 2 * 1024 * 1024;
// One byte of a level-2 block stands for at most 255 bytes of output (the long-match length
// bytes), so a length field beyond this was not written by us and must not size a buffer.
constexpr std::int64_t kMaxExpansion = 256;
// Gives very short blocks some room on top of the ratio.
constexpr std::int64_t kExpansionSlack = 64;
// The longest body written, with its zero byte: the output buffer of a block is twice its input
// plus two, which must stay an int.
constexpr std::int32_t kMaxBody = INT_MAX / 2 - 1;

constexpr const char* kBaseKey = "BASE_KEY";
constexpr const char* kChangesKey = "CHANGES";
constexpr const char* kChangeDataKey = "CHANGE_DATA";
constexpr const char* kDateKey = "DATE";
constexpr const char* kChecksumKey = "CHECKSUM";

// Writes the lowest byte first whatever the machine's byte order, so 54 becomes the bytes 36 00 00
// 00 in hex. The unsigned copy keeps the shifts well defined for negative values.
void putInt32(std::string& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// The reverse of putInt32, starting from the highest byte. Four bytes must be readable at the
// pointer; they are unsigned so that a byte above 127 does not spread its sign over the others.
std::int32_t getInt32(const unsigned char* bytes)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    return static_cast<std::int32_t>(bits);
}

// Local time to the second. The text of asctime_r ends in a line break, which stays in the stored
// date and in the change's key.
std::string asctimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    asctime_r(&local, text);
    return text;
}

std::string compactJson(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Passing the allocator makes the value own a copy, so the text may go away afterwards. The copy
// lives in that allocator and must not outlast its document.
rapidjson::Value jsonString(const std::string& text, rapidjson::Document::AllocatorType& alloc)
{
    return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), alloc);
}

// Parses without exceptions; a text that is not a JSON object gives a discarded value.
nlohmann::json parseObject(const std::string& text)
{
    nlohmann::json value = dataExSerialize::parseBoundedJson(text);
    return value.is_object() ? value : nlohmann::json(nlohmann::json::value_t::discarded);
}

// The first part of the keys that hold data per clip; mergeClips appends a dot and the clip's
// name, as in "UVMotorManager.walk".
const char* const kMergedManagers[] = {"OpacityMotorManager", "UVMotorManager",         "soundMotorManager",
                                       "BonesMotorManager",   "ControllerMotorManager", "LayerMotorManager"};

} // namespace

std::uint32_t changeChecksum(const std::string& text)
{
    return crc32(reinterpret_cast<const unsigned char*>(text.data()), std::min(text.size(), kChecksumSpan));
}

archiverDoc::archiverDoc() = default;

archiverDoc::~archiverDoc() = default;

// Takes effect at the next addChange; nothing is removed here.
void archiverDoc::setChangeLimit(int limit)
{
    change_limit = limit;
}

int archiverDoc::getChangeLimit() const
{
    return change_limit;
}

bool archiverDoc::openArchive(const std::string& archivePath, const std::string& baseFilePath)
{
    if (!fileExists(archivePath)) {
        setNewBaseData(baseFilePath, archivePath);
        return true;
    }
    // On failure the file is left where it is, so the caller can decide whether to call
    // startOverDamaged.
    if (readFile(archivePath)) return true;
    tvk::report() << "archiverDoc::openArchive() - ERROR! Damaged archive file: " << archivePath;
    return false;
}

std::string archiverDoc::getDamagedPath(const std::string& archivePath)
{
    return firstFreePath(archivePath + ".damaged");
}

bool archiverDoc::startOverDamaged(const std::string& archivePath, const std::string& baseFilePath,
                                   std::string* aside)
{
    // The old file must be out of the way first: setNewBaseData writes to the same path and would
    // overwrite it.
    const std::string moved = setFileAside(archivePath);
    if (moved.empty()) {
        tvk::report() << "archiverDoc::startOverDamaged() - ERROR! Cannot move " << archivePath << " to "
                      << getDamagedPath(archivePath);
        return false;
    }
    tvk::report() << "archiverDoc::startOverDamaged() - Kept the damaged archive as: " << moved;
    if (aside) *aside = moved;
    setNewBaseData(baseFilePath, archivePath);
    return true;
}

// Returns the unpacked body, or an empty string with the reason in read_error. A body length of 0
// is refused along the way, so an empty result can stand for failure alone. The header is checked
// before its length is used to size a buffer.
std::string archiverDoc::readAllBytes(const std::string& path)
{
    const auto damaged = [&](const std::string& why) {
        read_error = why;
        tvk::report() << "archiverDoc::readAllBytes: ERROR! " << why;
        return std::string();
    };
    read_error.clear();
    std::string unread;
    const std::vector<unsigned char> bytes = readFileToVector(path, fileLimits::kCheckpointArchive, &unread);
    if (!unread.empty()) return damaged(unread);
    // A bare header without a block is refused too. From here on, both header numbers can be read
    // without running past the end.
    if (bytes.size() <= static_cast<std::size_t>(kHeaderSize)) {
        tvk::report() << "archiverDoc::readAllBytes: Empty file!";
        read_error = path + " is empty or cut short";
        return {};
    }
    if (getInt32(bytes.data()) != kMagic) {
        tvk::report() << "archiverDoc::readAllBytes: ERROR! Magic Key DOES NOT MATCH!";
        read_error = path + " is no checkpoint archive";
        return {};
    }
    const std::int32_t bodyLength = getInt32(bytes.data() + 4);
    if (bodyLength == 0) return damaged(path + " holds no checkpoints");
    const std::int64_t blockSize = static_cast<std::int64_t>(bytes.size()) - kHeaderSize;
    // A file of 108 bytes has a block of 100 and may claim up to 100 * 256 + 64 = 25664 bytes. The
    // product is taken in 64 bits and cannot overflow; the last test allows the cast of the block
    // size to int further down.
    if (bodyLength < 0 || bodyLength > kMaxBody || bodyLength > blockSize * kMaxExpansion + kExpansionSlack ||
        blockSize > INT_MAX)
        return damaged("Body length " + std::to_string(bodyLength) + " of " + path + " does not fit a file of " +
                       std::to_string(bytes.size()) + " bytes");
    std::string body;
    try {
        // A length that fits the ratio may still be more than the memory left, so a failed
        // allocation is reported like other damage.
        body.resize(static_cast<std::size_t>(bodyLength));
    } catch (const std::bad_alloc&) {
        return damaged(path + " unpacks to " + describeByteCount(bodyLength) + ", more than there is memory for");
    }
    const int produced =
        blockDecompress(bytes.data() + kHeaderSize, static_cast<int>(blockSize), body.data(), bodyLength);
    // The block has to fill the buffer exactly; any other result counts as damage.
    if (produced != bodyLength) return damaged(path + " is cut short or damaged");
    return body;
}

// Loads the archive into memory and sets current_data to its base text. If the bytes cannot be
// unpacked, the archive held before stays; if they unpack but do not parse, it is lost. In both
// cases current_data keeps its old text.
bool archiverDoc::readFile(const std::string& archivePath)
{
    const std::string body = readAllBytes(archivePath);
    if (body.empty()) return false;
    // The body carries its zero byte; parsing stops there.
    if (!dataExSerialize::parseJson(archive, body.c_str())) archive.SetNull();
    // The order matters, because RapidJSON's member access demands an object and an existing
    // member. A missing change list is accepted here and left for changeList to notice.
    if (!archive.IsObject() || !archive.HasMember(kBaseKey) || !archive[kBaseKey].IsString()) {
        read_error = archivePath + " is damaged: it holds no checkpoint list";
        return false;
    }
    const rapidjson::Value& base = archive[kBaseKey];
    current_data.assign(base.GetString(), base.GetStringLength());
    tvk::report() << "archiverDoc::readFile() - Loaded archive file at: " << archivePath;
    return true;
}

void archiverDoc::setNewBaseData(const std::string& baseFilePath, const std::string& archivePath)
{
    current_data = readFileToString(baseFilePath, fileLimits::kCharacterDocument);
    archive.SetObject();
    auto& alloc = archive.GetAllocator();
    // StringRef stores the pointer without a copy, which works because the key constants live as
    // long as the program; the text itself is copied by jsonString.
    archive.AddMember(rapidjson::StringRef(kBaseKey), jsonString(current_data, alloc), alloc);
    archive.AddMember(rapidjson::StringRef(kChangesKey), rapidjson::Value(rapidjson::kObjectType), alloc);
    writeFile(archivePath);
    tvk::report() << "archiverDoc::setNewBaseData() - Created new archive file at: " << archivePath;
}

bool archiverDoc::writeFile(const std::string& archivePath)
{
    const std::string text = compactJson(archive);
    if (text.size() >= static_cast<std::size_t>(kMaxBody)) {
        tvk::report() << "archiverDoc::writeFile() - ERROR! Archive too large to write: " << archivePath;
        return false;
    }
    // One more than the text, so that the zero byte behind c_str() is packed as well.
    const int bodyLength = static_cast<int>(text.size()) + 1;
    std::string file;
    putInt32(file, kMagic);
    putInt32(file, bodyLength);
    // Room for the worst case first, cut to the packed size afterwards. A text of 999 bytes gives
    // a body of 1000 and a buffer of 2008; if it packs to 300, the file has 308 bytes. The pointer
    // for the block is taken after this resize, which may move the string's memory.
    file.resize(kHeaderSize + 2 * static_cast<std::size_t>(bodyLength));
    const int packed = blockCompressLevel(2, text.c_str(), bodyLength, file.data() + kHeaderSize);
    file.resize(kHeaderSize + static_cast<std::size_t>(packed));
    return writeStringToFile(archivePath, file);
}

// Null when the archive is not loaded or has no change object. The pointer leads into archive and
// must not be kept across a call that alters or reloads it.
const rapidjson::Value* archiverDoc::changeList() const
{
    if (!archive.IsObject() || !archive.HasMember(kChangesKey) || !archive[kChangesKey].IsObject())
        return nullptr;
    return &archive[kChangesKey];
}

namespace {

// A change the list shows: an object with a text date. Damaged entries are skipped alike by the
// dates and by every position, so a position picked from the dates names that change.
bool isListedChange(const rapidjson::Value& change)
{
    return change.IsObject() && change.HasMember(kDateKey) && change[kDateKey].IsString();
}

} // namespace

// In stored order, the oldest change first, since addChange appends at the end. The index of a
// date here is the position the other methods take.
std::vector<std::string> archiverDoc::getChangeDates() const
{
    std::vector<std::string> dates;
    const rapidjson::Value* changes = changeList();
    if (!changes) return dates;
    for (const auto& change : changes->GetObject()) {
        if (isListedChange(change.value))
            dates.emplace_back(change.value[kDateKey].GetString(), change.value[kDateKey].GetStringLength());
    }
    return dates;
}

// Turns a position among the listed changes into an index among all members, or -1. With members
// A, a damaged entry and C, position 1 names C and gives index 2.
int archiverDoc::memberIndexOf(int position) const
{
    const rapidjson::Value* changes = changeList();
    if (position < 0 || !changes) return -1;
    int listed = 0;
    for (auto m = changes->MemberBegin(); m != changes->MemberEnd(); ++m) {
        if (!isListedChange(m->value)) continue;
        if (listed++ == position) return int(m - changes->MemberBegin());
    }
    return -1;
}

// The second changeList() cannot be null, as memberIndexOf gives -1 in that case. The pointer
// holds until the archive is altered or reloaded.
const rapidjson::Value* archiverDoc::changeAt(int position) const
{
    const int index = memberIndexOf(position);
    return index < 0 ? nullptr : &(changeList()->MemberBegin() + index)->value;
}

// Changes the archive in memory; the file follows at the next writeFile. A position outside the
// list does nothing.
void archiverDoc::removeChangeAt(int position)
{
    const int index = memberIndexOf(position);
    if (index < 0) return;
    rapidjson::Value& changes = archive[kChangesKey];
    // EraseMember keeps the order of the others (RemoveMember would move the last one in).
    changes.EraseMember(changes.MemberBegin() + index);
}

bool archiverDoc::addChange(const std::string& newFilePath, const std::string& archivePath)
{
    // An empty text here means that no base was loaded, so there is nothing the change could
    // belong to.
    if (current_data.empty()) {
        tvk::report() << "archiverDoc::addChange() - ERROR! current_data is empty!";
        return false;
    }
    // A save that wrote no file would otherwise push out the oldest real change for an empty
    // one and leave current_data empty, refusing every later change.
    const std::string text = readFileToString(newFilePath, fileLimits::kCharacterDocument);
    if (text.empty()) {
        tvk::report() << "archiverDoc::addChange() - ERROR! Nothing to add from: " << newFilePath;
        return false;
    }
    const int count = static_cast<int>(getChangeDates().size());
    // At most one change goes per call: with a limit of 20 and 20 held, the oldest is dropped and
    // the new one makes 20 again. The test for 0 covers a limit of 0, where an empty list has
    // nothing to drop and the new change is still added.
    if (count != 0 && count >= change_limit) {
        removeChangeAt(0);
        tvk::report() << "archiverDoc::addChange() - Change limit of: " << change_limit
                      << " exceeded! Removing earliest change.";
    }
    const std::string date = asctimeNow();
    const std::uint32_t checksum = changeChecksum(text);

    if (changeList()) {
        auto& alloc = archive.GetAllocator();
        rapidjson::Value change(rapidjson::kObjectType);
        change.AddMember(rapidjson::StringRef(kChangeDataKey), jsonString(text, alloc), alloc);
        change.AddMember(rapidjson::StringRef(kDateKey), jsonString(date, alloc), alloc);
        change.AddMember(rapidjson::StringRef(kChecksumKey), rapidjson::Value(checksum), alloc);
        // AddMember moves the change in, so its parts have to come from the archive's own
        // allocator. It does not look for an equal key: two changes within one second share a name
        // and both stay, which is why changes are found by position and not by key.
        archive[kChangesKey].AddMember(jsonString("Change_" + date, alloc), change, alloc);
        if (!writeFile(archivePath)) {
            tvk::report() << "archiverDoc::addChange() - ERROR! Cannot write the change to file: "
                          << archivePath;
            // The file still holds the archive as it was; so does memory again.
            readFile(archivePath);
            return false;
        }
        tvk::report() << "archiverDoc::addChange() - Added change: " << date << " to file: " << archivePath
                      << " with checksum: " << checksum;
    } else {
        tvk::report()
            << "archiverDoc::addChange() - ERROR! Cannot write change because root change obj not found!";
        return false;
    }
    // Set last, once the file holds the change.
    current_data = text;
    return true;
}

// Returns an empty string for an unknown position and for an entry without text alike, so a caller
// that must tell these from an empty stored text has to look at the entry itself, as restoreChange
// does.
std::string archiverDoc::getChangeData(int position) const
{
    const rapidjson::Value* change = changeAt(position);
    if (!change || !change->IsObject() || !change->HasMember(kChangeDataKey) ||
        !(*change)[kChangeDataKey].IsString())
        return {};
    const rapidjson::Value& data = (*change)[kChangeDataKey];
    return std::string(data.GetString(), data.GetStringLength());
}

bool archiverDoc::restoreChange(int position, const std::string& archivePath, const std::string& outputPath,
                                const std::vector<std::string>& clipNames, const std::string& currentText)
{
    if (!fileExists(archivePath)) {
        tvk::report() << "archiverDoc::restoreChange() - ERROR! Cannot read from archive file: "
                      << archivePath;
        return false;
    }
    readFile(archivePath);
    if (!changeList()) {
        tvk::report() << "archiverDoc::restoreChange() - INVALID KEY! Cannot read from archive file: "
                      << archivePath;
        return false;
    }
    // A negative position means the oldest change.
    const int index = std::max(position, 0);
    const rapidjson::Value* change = changeAt(index);
    // An empty text would match the missing checksum and land as an empty "restore.csf".
    if (!change || !change->IsObject() || !change->HasMember(kChangeDataKey) ||
        !(*change)[kChangeDataKey].IsString()) {
        tvk::report() << "archiverDoc::restoreChange() - ERROR! No change at position " << index
                      << " in archive file: " << archivePath;
        return false;
    }
    std::string text = getChangeData(index);
    // A missing or unusable checksum counts as 0, so such an entry is refused unless its text
    // happens to sum to 0.
    const std::uint32_t stored = change->HasMember(kChecksumKey) && (*change)[kChecksumKey].IsUint()
                                     ? (*change)[kChecksumKey].GetUint()
                                     : 0;
    // Has to come before the merge, as the checksum belongs to the archived text and not to the
    // merged one.
    if (changeChecksum(text) != stored) {
        tvk::report() << "archiverDoc::restoreChange() - ERROR! Invalid checksum!" << archivePath;
        return false;
    }
    // Without clip names or without a current text, the archived text is written out whole, byte
    // for byte.
    if (!clipNames.empty() && !currentText.empty()) {
        text = mergeClips(text, currentText, clipNames);
        if (text.empty()) return false;
    }
    // Written beside and renamed over, so a failed write never leaves a partial restore file.
    if (!writeStringToFile(outputPath, text)) {
        tvk::report() << "archiverDoc::restoreChange() - ERROR! Cannot write: " << outputPath;
        return false;
    }
    tvk::report() << "archiveDoc::restoreChange() - Restored an archive to: " << outputPath;
    return true;
}

// Starts from the current document and takes over from the archived one just what belongs to the
// named clips. An empty result means that one of the texts is no JSON object; a successful merge
// gives at least "{}".
std::string archiverDoc::mergeClips(const std::string& archivedText, const std::string& currentText,
                                    const std::vector<std::string>& clipNames)
{
    const nlohmann::json archived = parseObject(archivedText);
    nlohmann::json current = parseObject(currentText);
    if (archived.is_discarded() || current.is_discarded()) {
        tvk::report() << "archiverDoc::mergeClips() - ERROR! "
                      << (archived.is_discarded() ? "The archived text" : "The current text")
                      << " is not a JSON object!";
        return {};
    }
    for (const std::string& clip : clipNames) {
        for (const char* prefix : kMergedManagers) {
            const std::string key = std::string(prefix) + "." + clip;
            // A key the archive lacks leaves the current entry as it is; one the current document
            // lacks is created.
            if (archived.contains(key)) current[key] = archived[key];
        }
    }

    const auto clipList = [](const nlohmann::json& doc) -> const nlohmann::json* {
        // The archived document is read as const, where asking for a missing key is undefined, so
        // each step tests with contains first.
        if (!doc.contains("AnimClips") || !doc["AnimClips"].is_object()) return nullptr;
        const nlohmann::json& clips = doc["AnimClips"];
        return clips.contains("anim_clips") && clips["anim_clips"].is_array() ? &clips["anim_clips"]
                                                                              : nullptr;
    };
    // Points at the name inside the entry without copying it, or gives null for an entry that has
    // none.
    const auto nameOf = [](const nlohmann::json& entry) -> const std::string* {
        return entry.is_object() && entry.contains("name") && entry["name"].is_string()
                   ? entry["name"].get_ptr<const std::string*>()
                   : nullptr;
    };
    // Both documents need a clip list; otherwise the lists are left alone and the manager entries
    // copied above are the whole merge.
    if (clipList(archived) && clipList(current)) {
        nlohmann::json& target = current["AnimClips"]["anim_clips"];
        for (const nlohmann::json& entry : *clipList(archived)) {
            const std::string* name = nameOf(entry);
            if (!name || std::find(clipNames.begin(), clipNames.end(), *name) == clipNames.end()) continue;
            bool replaced = false;
            // Runs on after a match, so each current entry with that name is replaced.
            for (nlohmann::json& held : target) {
                const std::string* heldName = nameOf(held);
                if (heldName && *heldName == *name) {
                    // heldName points into the entry overwritten here and must not be read after
                    // this.
                    held = entry;
                    replaced = true;
                }
            }
            // A clip deleted since the checkpoint comes back at the end of the list.
            if (!replaced) target.push_back(entry);
        }
    }
    // This JSON type keeps object keys sorted, so the output can order them differently from the
    // text that was read.
    return current.dump();
}

void archiverDoc::removeArchive(const std::string& path)
{
    if (fileExists(path)) removeFile(path);
}

} // namespace VersionArchiver
