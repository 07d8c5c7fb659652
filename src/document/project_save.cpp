/*
 * Saves a project in two phases, so that a failure or a kill leaves either the old set of files or
 * one that can be completed. Constructing a PendingSave writes the side files and the document
 * under temporary names that end in one random generation, which also goes into the document.
 * commit() then renames the document first and the side files after it. When the project is next
 * opened, settleInterruptedSave() compares the generation in the document with those in leftover
 * names, to finish that save or drop its remains.
 */
#include "document/project_save.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "document/mocap_bind_store.h"
#include "document/project_files.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/bone_region_group.h"
#include "model/morph_shape.h"
#include "platform/assertion.h"
#include "platform/report.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state.h"

namespace tvk::engine_state {

namespace {

// Stands between a target's name and the generation, as in "sounds.data.save-00000000000000a1";
// settleInterruptedSave() splits names at it.
constexpr const char* kPendingMark = ".save-";
// The constructor pairs these with their writers by index, so the order matters;
// settleInterruptedSave() accepts leftovers only of these names and of the document's.
constexpr const char* kSideNames[] = {"project_meta.json", "sounds.data", "guide_canvas.data"};

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

// Runs the hook before each write and each rename of a save. Calling an empty std::function
// throws, hence the test.
void step()
{
    if (stepHook()) stepHook()();
}

// Joins two 32-bit draws into 64 bits and prints them as 16 zero-padded hex digits, so 0xa1 gives
// "00000000000000a1"; the buffer's 17th char is the terminator.
std::string newGeneration()
{
    std::random_device device;
    const std::uint64_t value = (std::uint64_t(device()) << 32) | device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// "override_frame_ranges" (clip -> {"start", "end"}), "composite_clips" (composite ->
// [{"clip", "start", "end"}, ...]), the bone groups ("GroupBones"), the morph shape and the
// motion bindings.
bool writeProjectMeta(const std::string& path)
{
    rapidjson::Document doc;
    doc.SetObject();
    auto& alloc = doc.GetAllocator();

    rapidjson::Value ranges(rapidjson::kObjectType);
    for (const auto& [clip, range] : getExportFrameRangeMap()) {
        // AddMember moves its arguments and leaves them null, so each round builds a new entry.
        // The key is copied into the document's allocator.
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("start", range.first, alloc);
        entry.AddMember("end", range.second, alloc);
        ranges.AddMember(rapidjson::Value(clip, alloc), entry, alloc);
    }
    doc.AddMember("override_frame_ranges", ranges, alloc);

    rapidjson::Value composites(rapidjson::kObjectType);
    for (const auto& [name, parts] : getCompositeClipMap()) {
        rapidjson::Value list(rapidjson::kArrayType);
        // A part's position is not written: readProjectMeta() numbers the parts by their order in
        // the array, so this order must be kept.
        for (const compositeClipEntry& part : parts) {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("clip", rapidjson::Value(part.clip, alloc), alloc);
            entry.AddMember("start", part.start, alloc);
            entry.AddMember("end", part.end, alloc);
            list.PushBack(entry, alloc);
        }
        composites.AddMember(rapidjson::Value(name, alloc), list, alloc);
    }
    doc.AddMember("composite_clips", composites, alloc);
    writeBoneRegionGroups(doc);

    // Three writers share this one path in turn, and readProjectMeta() later reads all their data
    // from it. The first to fail ends the write, and the caller then discards the temporary.
    if (!writeJsonToFile(path, doc)) return false;
    if (!getMorphShape()->writeToFile(path, false)) return false;
    return MocapUtil::saveBindStore(path);
}

// The sound list; an empty file for a project without sounds, whose file the save removes.
bool writeSoundList(const std::string& path)
{
    soundAssetManager* sounds = getSoundAssetManager();
    // The file must exist even when empty: with no temporary at all, the constructor would drop
    // the entry and the old sound list would stay.
    if (sounds->getSounds().empty()) return writeStringToFile(path, "");
    return sounds->writeToFile(path);
}

// Renames source over target in one folder and flushes the folder's entry; false when the
// rename failed (source is then where it was).
bool moveFileOver(const std::string& source, const std::string& target)
{
    if (std::rename(source.c_str(), target.c_str()) != 0) return false;
    const std::string folder = std::filesystem::path(target).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The flush does not affect the result, since the rename has already happened.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

// Puts a pending side file in place: renamed over its target, or for an empty one the target
// removed. Done again after a kill part-way, it ends the same.
bool finishSide(const std::string& temporary, const std::string& target)
{
    // For a missing temporary file_size sets the error, so the code goes on to the rename, which
    // fails and gives false.
    std::error_code error;
    if (std::filesystem::file_size(temporary, error) == 0 && !error) {
        // The target goes before the temporary. After a kill between the two, the empty temporary
        // is still there to repeat the step, and removing a target already gone is no error.
        std::filesystem::remove(target, error);
        if (error) return false;
        std::filesystem::remove(temporary, error);
        return !error;
    }
    return moveFileOver(temporary, target);
}

} // namespace

PendingSave::PendingSave(const std::string& documentPath, const std::string& comments)
    : generation(newGeneration())
{
    TVK_ASSERT_MAIN_THREAD();
    const std::string folder = getProjectPath();
    std::vector<std::string> targets = {documentPath};
    if (!folder.empty())
        for (const char* name : kSideNames)
            targets.push_back(folder + "/" + name);
    if (!targetsAreFree(targets)) {
        tvk::report() << "PendingSave - ERROR! The project could not be saved to " << documentPath
                      << "; every file of the project is as it was.";
        return;
    }
    const auto side = [&](const char* name, const std::function<bool(const std::string&)>& write) {
        const std::string target = folder + "/" + name;
        // Listed before it is written, so that discard() also removes a half-written file.
        sides.push_back({target + kPendingMark + generation, target});
        step();
        // Cleared so that an error left by an earlier call is not given as the reason.
        errno = 0;
        if (write(sides.back().temporary)) return true;
        failure = target + " could not be written" + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
        tvk::report() << "PendingSave - ERROR! The side file " << target << " could not be written.";
        return false;
    };
    // Without a folder there are no side files to write.
    bool ok = folder.empty() || (side(kSideNames[0], writeProjectMeta) && side(kSideNames[1], writeSoundList) &&
                                 side(kSideNames[2], [](const std::string& path) { return saveGuideCanvas(path); }));
    if (ok) {
        document = {documentPath + kPendingMark + generation, documentPath};
        step();
        std::string why;
        ok = writeCharacterDocument(document.temporary, comments, generation, &why);
        if (!ok) failure = documentPath + ": " + why;
    }
    if (!ok) {
        discard();
        tvk::report() << "PendingSave - ERROR! The project could not be saved to " << documentPath
                      << "; every file of the project is as it was.";
        return;
    }
    // A writer with nothing to write (no guide canvas) leaves its file as it is.
    std::erase_if(sides, [](const file& f) { return !fileExists(f.temporary); });
    // Set only once every temporary is complete; until then commit() does nothing and returns
    // false.
    written = true;
}

PendingSave::~PendingSave()
{
    if (written) discard();
}

void PendingSave::discard()
{
    std::error_code error;
    for (const file& f : sides)
        std::filesystem::remove(f.temporary, error);
    // The document has no temporary name yet when a side file failed first.
    if (!document.temporary.empty()) std::filesystem::remove(document.temporary, error);
    sides.clear();
    written = false;
}

// Run before writing and again in commit(), as a folder may have appeared in between. The status
// is that of a link itself, so a link to a folder passes.
bool PendingSave::targetsAreFree(const std::vector<std::string>& targets)
{
    for (const std::string& target : targets) {
        std::error_code error;
        // A rename replaces a file or a link, never a folder.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(target, error))) continue;
        failure = target + " is a folder, not a file";
        tvk::report() << "PendingSave - ERROR! " << failure << "; the save cannot replace it.";
        return false;
    }
    return true;
}

bool PendingSave::commit()
{
    if (!written) return false;
    std::vector<std::string> targets = {document.target};
    for (const file& f : sides)
        targets.push_back(f.target);
    if (!targetsAreFree(targets)) {
        tvk::report()
            << "PendingSave::commit() - ERROR! Nothing was renamed; every file of the project is as "
            << "it was.";
        discard();
        return false;
    }
    step();
    // This rename decides the save. Before it the old project is whole; after it the document
    // carries the new generation, by which the side files still pending are recognised.
    if (!moveFileOver(document.temporary, document.target)) {
        failure = document.target + " could not be put in place (" + std::strerror(errno) + ")";
        tvk::report() << "PendingSave::commit() - ERROR! " << document.temporary << " could not be renamed to "
                      << document.target << "; every file of the project is as it was.";
        discard();
        return false;
    }
    // From here the destructor must not delete the pending side files, which belong to the
    // document now in place.
    written = false;
    bool whole = true;
    for (const file& f : sides) {
        step();
        if (finishSide(f.temporary, f.target)) continue;
        tvk::report() << "PendingSave::commit() - ERROR! " << f.temporary << " could not be put in place of "
                      << f.target << "; opening the project will finish it.";
        // The other side files are still tried. False here means that the document is saved but a
        // side file still waits under its temporary name.
        whole = false;
    }
    sides.clear();
    return whole;
}

void settleInterruptedSave(const std::string& folder, const std::string& generation)
{
    if (folder.empty()) return;
    namespace fs = std::filesystem;
    std::error_code error;
    // Collected first, because renaming and removing entries during the iteration could change
    // what it visits.
    std::vector<fs::path> pending;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t at = name.rfind(kPendingMark);
        if (at == std::string::npos) continue;
        const std::string base = name.substr(0, at);
        // Other files whose names happen to contain the mark are left alone.
        bool known = base == kCharacterDocumentName;
        for (const char* side : kSideNames)
            known = known || base == side;
        if (known && it->is_regular_file(error)) pending.push_back(it->path());
    }
    for (const fs::path& path : pending) {
        const std::string name = path.filename().string();
        const std::size_t at = name.rfind(kPendingMark);
        const std::string base = name.substr(0, at);
        // With generation "a1" in the document, "sounds.data.save-a1" is put in place and
        // "sounds.data.save-b2" removed. A pending document is removed whatever its generation, as
        // its save never reached the deciding rename. An empty generation matches nothing, so
        // every collected file is dropped.
        const bool ours = !generation.empty() && base != kCharacterDocumentName &&
                          name.substr(at + std::char_traits<char>::length(kPendingMark)) == generation;
        if (!ours) {
            fs::remove(path, error);
            continue;
        }
        const std::string target = (fs::path(folder) / base).string();
        if (finishSide(path.string(), target))
            tvk::report() << "settleInterruptedSave() - " << target << " of the last save was put in place.";
        else
            tvk::report() << "settleInterruptedSave() - ERROR! " << path.string() << " could not be put in place of "
                          << target << "; the previous file is read.";
    }
}

// An empty function turns the hook off.
void setSaveStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

} // namespace tvk::engine_state
