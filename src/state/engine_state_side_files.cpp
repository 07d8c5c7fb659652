/*
 * Reads and writes the files that belong to a project: particle caches and the meta file listing
 * them, the packed particle export, composite clips, anchors, attachments and sounds. The meta
 * file maps a clip name to solver ids and cache file names, and readCacheFiles filters those names
 * before one is joined to the project folder. Saving and loading the caches act on the active clip
 * and the solvers now in the particles manager, so project path, clip and solvers must be in place
 * first. Loaders that find no usable file return without an error to their caller; problems go to
 * the report.
 */
#include "state/engine_state_side_files.h"
#include "platform/report.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "foundation/bounded_json.h"
#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "model/vert_attach_holder.h"
#include "particles/char_embed_pos.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "platform/assertion.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

namespace tvk::engine_state {

namespace {

// These names are part of the file format: after a change, entries in files already saved are no
// longer found. The two particle keys are also put into RapidJSON documents by StringRef, which
// stores the pointer and not a copy, so they must stay alive as long as any such document.
const char* const particlesCacheKey = "ParticlesCache";
const char* const filesKey = "Files";
const char* const compositeClipsKey = "CompositeClips";

// A whole decimal int32 and nothing else.
bool parseDecimal(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading space or plus sign and reports overflow as an error, and ptr ==
    // end refuses trailing text: "12" and "-3" pass, while "+3", "12a" and "3000000000" do not.
    return error == std::errc() && ptr == end && !text.empty();
}

// Cache file names come from a file the user can edit, and are deleted and read in the
// project folder: only names of the form we write are used, so no name reaches another
// folder or another kind of file.
bool isCacheFileName(const std::string& name)
{
    const std::string prefix = "particles_cache_";
    const std::string suffix = ".pcache";
    // The prefix has 16 characters and the suffix 7, so a name needs at least 24. Without this
    // test the two could overlap in a short name and the length computed for middle would wrap
    // around.
    if (name.size() <= prefix.size() + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = middle.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size()) return false;
    const auto allDigits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Splitting at the first dot leaves any further dot in the second part, where it fails the
    // digit test. For "particles_cache_12.0.pcache" the parts are "12" and "0" and the name
    // passes; "particles_cache_1.2.3.pcache" leaves "2.3" and is refused, as is anything with a
    // slash.
    return allDigits(middle.substr(0, dot)) && allDigits(middle.substr(dot + 1));
}

// The counterpart of isCacheFileName: change the form in both, or the names written here are left
// out on reading. Solver 7 with n = 2 gives "particles_cache_7.2.pcache".
std::string cacheFileName(int32_t solverId, int64_t n)
{
    return "particles_cache_" + std::to_string(solverId) + "." + std::to_string(n) + ".pcache";
}

// The meta file, or an empty object when it is missing or cannot be read; unread (when
// given) then receives why a file that is there was not read.
rapidjson::Document readParticlesMeta(std::string* unread = nullptr)
{
    rapidjson::Document doc;
    const std::string path = getParticlesMetaPath();
    if (!fileExists(path)) {
        doc.SetObject();
        return doc;
    }
    std::string why;
    const std::string text = readFileToString(path, fileLimits::kParticlesMeta, &why);
    // Each check runs only while why is still empty, so the first reason found is the one
    // reported.
    if (why.empty() && !dataExSerialize::parseJson(doc, text, &why)) why = path + " is not JSON: " + why;
    if (why.empty() && !doc.IsObject()) why = path + " is not a JSON object";
    if (!why.empty()) {
        tvk::report() << "engine_state - ERROR! " << why << "; no particle caches are listed.";
        // Callers use FindMember and HasMember on the result, which RapidJSON allows on objects
        // only; a failed parse or another root type must therefore be replaced.
        doc.SetObject();
        if (unread) *unread = why;
    }
    return doc;
}

using cacheFileMap = std::map<int32_t, std::string>;

// Solver id -> file name of one clip's "Files" object; members that are not an id and a
// cache file name are left out.
cacheFileMap readCacheFiles(const rapidjson::Value& clipEntry)
{
    cacheFileMap files;
    if (!clipEntry.IsObject()) return files;
    auto found = clipEntry.FindMember(filesKey);
    if (found == clipEntry.MemberEnd() || !found->value.IsObject()) return files;
    for (const auto& member : found->value.GetObject()) {
        int32_t id = 0;
        if (!parseDecimal(member.name.GetString(), id) || !member.value.IsString()) continue;
        const std::string name = member.value.GetString();
        // Ids are compared as numbers, so "7" and "07" are the same solver and the later member
        // wins.
        if (isCacheFileName(name)) files[id] = name;
    }
    return files;
}

std::string projectFile(const std::string& name)
{
    return getProjectPath() + "/" + name;
}

// Gives null for a null object as well as for one of another class, so the result of
// findObjectById can be passed in directly.
ParticleEngine::ParticlesSolver* asSolver(const std::shared_ptr<dataFlow::Object>& object)
{
    return dynamic_cast<ParticleEngine::ParticlesSolver*>(object.get());
}

void reportComposite(const std::string& path, const std::string& what)
{
    tvk::report() << "engine_state::loadCompositeClips() - ERROR! " << path << ": " << what;
}

// The loaded JSON document's member, when the file holds it.
template <typename Holder> void readHolderFile(const std::string& path, const char* key, Holder* holder)
{
    dataExSerialize::baseNode node(1, "");
    if (!node.loadFile(path)) return;
    rapidjson::Document& doc = node.getDoc();
    auto found = doc.FindMember(key);
    if (found != doc.MemberEnd()) holder->dataRead(doc, found->value);
}

} // namespace

std::string getParticlesMetaPath()
{
    TVK_ASSERT_MAIN_THREAD();
    return projectFile("particles_meta.json");
}

// Replaces the active clip's entry and cache files and carries the other clips' entries over from
// the meta file. The old files are deleted first, then names are chosen, the meta file is written,
// and last each solver writes its frames.
void saveParticlesCache()
{
    TVK_ASSERT_MAIN_THREAD();
    std::string unread;
    rapidjson::Document doc = readParticlesMeta(&unread);
    // The other clips' entries of a file that cannot be read are not lost with it.
    if (!unread.empty()) {
        std::string error;
        const std::string aside = setFileAside(getParticlesMetaPath(), &error);
        // Going on here would overwrite the unreadable file with a list holding the active clip
        // alone. Once it is set aside, doc is an empty object and the save starts a fresh list.
        if (aside.empty()) {
            tvk::report() << "engine_state::saveParticlesCache() - ERROR! " << unread << " and cannot be set aside ("
                          << error << "); the particle caches were not saved.";
            return;
        }
        tvk::report() << "engine_state::saveParticlesCache() - " << unread << "; it was set aside as " << aside << ".";
    }
    auto& alloc = doc.GetAllocator();
    if (!doc.HasMember(particlesCacheKey) || !doc[particlesCacheKey].IsObject()) {
        // A member of the wrong type has to go first, since AddMember does not replace and would
        // leave two of the same name. Removing a missing member does nothing.
        doc.RemoveMember(particlesCacheKey);
        doc.AddMember(rapidjson::StringRef(particlesCacheKey), rapidjson::Value(rapidjson::kObjectType),
                      alloc);
    }
    rapidjson::Value& cache = doc[particlesCacheKey];

    std::map<std::string, cacheFileMap> listed;
    // Names in use by all clips. Solver ids can repeat from clip to clip, so the id alone does not
    // make a file name unique.
    std::set<std::string> takenNames;
    for (const auto& member : cache.GetObject()) {
        cacheFileMap files = readCacheFiles(member.value);
        for (const auto& entry : files)
            takenNames.insert(entry.second);
        listed[member.name.GetString()] = std::move(files);
    }

    const std::string clipName = getActiveClipName();
    // Creates an empty entry for a clip saved for the first time. The reference stays valid
    // because listed is not changed after this.
    const cacheFileMap& oldFiles = listed[clipName];
    // This also removes the files of solvers that no longer exist; they get no entry in the new
    // list, so nothing would name their files afterwards.
    for (const auto& entry : oldFiles)
        removeFile(projectFile(entry.second));

    // A second copy of the list, needed because AddMember moves files into the document and leaves
    // it null, while the writing loop at the end still needs the names.
    cacheFileMap newFiles;
    rapidjson::Value files(rapidjson::kObjectType);
    std::shared_ptr<ParticleEngine::ParticlesManager> particles = getParticlesManager();
    for (const auto& object : particles->getSolvers()) {
        const int32_t id = object->m_obj_id;
        std::string name;
        auto kept = oldFiles.find(id);
        // A solver that already had a file keeps its name.
        if (kept != oldFiles.end()) {
            name = kept->second;
        } else {
            // The empty name forces the first round. For solver 7, if another clip lists
            // "particles_cache_7.0.pcache", n = 0 is refused and n = 1 gives
            // "particles_cache_7.1.pcache".
            for (int64_t n = 0; name.empty() || takenNames.count(name); ++n)
                name = cacheFileName(id, n);
        }
        files.AddMember(rapidjson::Value(std::to_string(id), alloc), rapidjson::Value(name, alloc), alloc);
        newFiles[id] = name;
    }

    rapidjson::Value clipEntry(rapidjson::kObjectType);
    clipEntry.AddMember(rapidjson::StringRef(filesKey), files, alloc);
    dataExSerialize::putMember(doc, cache, clipName, clipEntry);
    writeJsonToFile(getParticlesMetaPath(), doc);

    for (const auto& [id, name] : newFiles) {
        ParticleEngine::ParticlesSolver* solver = asSolver(particles->findObjectById(id));
        if (!solver) continue;
        ParticleEngine::ParticleCache& solverCache = solver->getParticleCache();
        solverCache.cacheId = id;
        // A failed write is reported and the loop goes on, so one bad file does not stop the other
        // solvers' caches from being written.
        if (!solverCache.writeCacheFile(projectFile(name))) {
            tvk::report() << "engine_state::saveParticlesCache() - ERROR! Cannot write "
                          << projectFile(name);
        }
    }
}

// Hands each listed file to the solver with the same id in the current particles manager, so the
// solvers must exist before this call. Ids without a solver are passed over, and solvers without a
// listed file are not touched.
void loadParticlesCache()
{
    TVK_ASSERT_MAIN_THREAD();
    const rapidjson::Document doc = readParticlesMeta();
    auto cache = doc.FindMember(particlesCacheKey);
    if (cache == doc.MemberEnd() || !cache->value.IsObject()) return;
    auto clipEntry = cache->value.FindMember(getActiveClipName());
    if (clipEntry == cache->value.MemberEnd()) return;

    std::shared_ptr<ParticleEngine::ParticlesManager> particles = getParticlesManager();
    for (const auto& [id, name] : readCacheFiles(clipEntry->value)) {
        ParticleEngine::ParticlesSolver* solver = asSolver(particles->findObjectById(id));
        if (!solver) continue;
        ParticleEngine::ParticleCache& solverCache = solver->getParticleCache();
        solverCache.cacheId = id;
        solverCache.loadCachedFrames(projectFile(name));
    }
}

std::vector<std::string> getParticleCacheFileNames()
{
    TVK_ASSERT_MAIN_THREAD();
    const rapidjson::Document doc = readParticlesMeta();
    auto cache = doc.FindMember(particlesCacheKey);
    if (cache == doc.MemberEnd() || !cache->value.IsObject()) return {};
    // The set gives each name once and in sorted order, over every clip in the meta file, whether
    // or not that clip is still in the clip list.
    std::set<std::string> names;
    for (const auto& clipEntry : cache->value.GetObject())
        for (const auto& entry : readCacheFiles(clipEntry.value)) names.insert(entry.second);
    return {names.begin(), names.end()};
}

// Packs the saved caches of the clips in the clip list into one file. It reads what
// saveParticlesCache last wrote, not the frames the solvers hold now. False means no export was
// written: nothing was listed, a cache was unusable, or the write itself failed.
bool writeParticlesFile(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    if (!fileExists(getParticlesMetaPath())) return false;
    const rapidjson::Document doc = readParticlesMeta();
    auto cache = doc.FindMember(particlesCacheKey);
    if (cache == doc.MemberEnd() || !cache->value.IsObject()) return false;
    std::vector<ParticleEngine::ParticleExportData> clips;
    for (const meshAnimClip& clip : getAnimClips()) {
        auto clipEntry = cache->value.FindMember(clip.getName());
        // A clip without saved caches is simply not part of the export.
        if (clipEntry == cache->value.MemberEnd()) continue;
        std::vector<ParticleEngine::ParticleExportData> pieces;
        for (const auto& [id, name] : readCacheFiles(clipEntry->value)) {
            // A solver of its own reads each file: the graph's solvers keep what they hold.
            ParticleEngine::ParticlesSolver reader;
            ParticleEngine::ParticleCache& frames = reader.getParticleCache();
            frames.cacheId = id;
            ParticleEngine::ParticleExportData piece;
            // One unreadable cache, or one lacking frames of the clip's range, ends the whole
            // export before the output file is touched, so no partial export is written.
            if (!frames.loadCachedFrames(projectFile(name)) ||
                !frames.buildExportData(clip.start_time, clip.end_time, clip.getName(), piece)) {
                tvk::report() << "engine_state::writeParticlesFile() - ERROR! The particle cache " << name
                              << " of the clip \"" << clip.getName() << "\" cannot be read or misses frames.";
                return false;
            }
            pieces.push_back(std::move(piece));
        }
        // One clip can have several solvers, each with its own piece; they are merged so that
        // clips gets a single element per clip.
        if (!pieces.empty())
            clips.push_back(ParticleEngine::ParticleCache::mergeFramesEngineExportData(pieces));
    }
    if (clips.empty()) return false;
    return writeVectorToFile(ParticleEngine::ParticleCache::packAllFramesEngineExportData(clips, 1), path);
}

// Call it again after the posed character or the solvers change: sizes and indices are copied into
// the embed objects here and do not follow the character by themselves.
void refreshParticleEmbedPositions()
{
    TVK_ASSERT_MAIN_THREAD();
    posedCharacterMesh* character = getRenderPoseEntity();
    if (!character) return;
    std::shared_ptr<ParticleEngine::ParticlesManager> particles = getParticlesManager();
    for (const std::shared_ptr<ParticleEngine::CharEmbedPos>& embed : particles->getCharEmbedPosObjects()) {
        embed->vertexCount = character->getPointCount();
        // Three values per point. Only the size is set here; the positions are not filled in. The
        // cast makes the product a size_t computation.
        embed->meshPoints.resize(3 * static_cast<std::size_t>(character->getPointCount()));
        embed->meshIndices = character->getSharedIndices();
        embed->indexCount = character->getIndexCount();
    }
    character->setParticleObjects(particles->getSolvers());
    character->refreshLayerState();
}

// One more than the largest order in use, so gaps are not filled: orders 0, 1 and 4 give 5. An
// unknown composite starts at 0.
int32_t getNextCompositeOrder(const std::string& compositeName)
{
    TVK_ASSERT_MAIN_THREAD();
    const compositeClipMap& composites = getCompositeClipMap();
    auto found = composites.find(compositeName);
    if (found == composites.end()) return 0;
    int32_t largest = 0;
    for (const compositeClipEntry& entry : found->second)
        largest = std::max(largest, entry.order);
    return largest + 1;
}

// With merge, the file must already exist and its other members are kept; without it, the file
// ends up holding the composite clips alone. On any false return before the write, the file is as
// it was.
bool saveCompositeClips(const std::string& path, bool merge)
{
    TVK_ASSERT_MAIN_THREAD();
    nlohmann::json root = nlohmann::json::object();
    if (merge) {
        if (!fileExists(path)) return false;
        std::string unread;
        root = dataExSerialize::parseBoundedJson(readFileToString(path, fileLimits::kExportMetadata, &unread));
        // The file belongs to whoever wrote it: never overwrite what we cannot read.
        if (root.is_discarded() || !root.is_object()) {
            tvk::report() << "engine_state::saveCompositeClips() - ERROR! "
                          << (unread.empty() ? path + " holds no JSON object" : unread)
                          << "; the composite clips were not written.";
            return false;
        }
    }

    nlohmann::json composites = nlohmann::json::object();
    for (const auto& [name, entries] : getCompositeClipMap()) {
        nlohmann::json parts = nlohmann::json::array();
        for (const compositeClipEntry& entry : entries) {
            // Frames are written as decimal strings because loadCompositeClips accepts no JSON
            // numbers there. The order field is not written: the place in the array stands for it,
            // and loading numbers the parts anew.
            parts.push_back({{"clip", entry.clip},
                             {"start", std::to_string(entry.start)},
                             {"end", std::to_string(entry.end)}});
        }
        composites[name] = std::move(parts);
    }
    // The whole member is replaced, so composites that are in the file but not in the map
    // disappear from it even when merging.
    root[compositeClipsKey] = std::move(composites);

    // Names read from project files are not checked for UTF-8, and the JSON text must be.
    std::string text;
    try {
        text = root.dump(4);
    } catch (const nlohmann::json::type_error&) {
        tvk::report()
            << "engine_state::saveCompositeClips() - ERROR! A clip or composite name is not UTF-8 text; "
            << path << " was not written.";
        return false;
    }
    if (!writeStringToFile(path, text)) {
        tvk::report() << "engine_state::saveCompositeClips() - ERROR! Cannot write " << path;
        return false;
    }
    return true;
}

// Needs the clip list to be loaded already, because parts are checked against it. The result is
// built in a local map and installed at the end, so every early return leaves the current
// composites in place.
void loadCompositeClips(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    if (!fileExists(path)) return;
    std::string unread;
    const nlohmann::json root = dataExSerialize::parseBoundedJson(readFileToString(path, fileLimits::kExportMetadata, &unread));
    if (!unread.empty()) {
        tvk::report() << "engine_state::loadCompositeClips() - ERROR! " << unread << "; the composite clips were not read";
        return;
    }
    if (root.is_discarded()) {
        reportComposite(path, "not JSON; the composite clips were not read");
        return;
    }
    if (!root.is_object() || !root.contains(compositeClipsKey)) return;
    const nlohmann::json& composites = root[compositeClipsKey];
    if (!composites.is_object()) {
        reportComposite(path, "\"CompositeClips\" is not an object; the composite clips were not read");
        return;
    }

    compositeClipMap loaded;
    for (const auto& [name, parts] : composites.items()) {
        std::vector<compositeClipEntry>& entries = loaded[name];
        if (!parts.is_array()) {
            reportComposite(path, "composite " + name + " is not a list; it is left empty");
            continue;
        }
        for (const nlohmann::json& part : parts) {
            compositeClipEntry entry;
            // The order of the tests matters: contains comes before the subscript, which on a
            // const object must not be given a missing key, and is_string before get, which throws
            // on another type.
            const bool wellFormed = part.is_object() && part.contains("clip") && part["clip"].is_string() &&
                                    part.contains("start") && part["start"].is_string() &&
                                    part.contains("end") && part["end"].is_string() &&
                                    parseDecimal(part["start"].get<std::string>(), entry.start) &&
                                    parseDecimal(part["end"].get<std::string>(), entry.end);
            if (!wellFormed) {
                reportComposite(path, "a part of composite " + name + " is damaged and was skipped");
                continue;
            }
            entry.clip = part["clip"].get<std::string>();
            const meshAnimClip* clip = findAnimClip(entry.clip);
            // A part naming a clip that no longer exists is dropped without a report.
            if (!clip) continue;
            // The max keeps the upper bound from falling below the lower one, which std::clamp
            // does not allow. For a clip of 10 to 50, a part of 5 to 60 becomes 10 to 50; for a
            // clip whose end lies before its start, both values become the start.
            entry.start =
                std::clamp(entry.start, clip->start_time, std::max(clip->start_time, clip->end_time));
            entry.end = std::clamp(entry.end, clip->start_time, std::max(clip->start_time, clip->end_time));
            // Counts only the parts kept: if the second of three is dropped, the others get orders
            // 0 and 1.
            entry.order = int32_t(entries.size());
            entries.push_back(std::move(entry));
        }
    }
    getCompositeClipMap() = std::move(loaded);
}

void loadAnchorHolderFromFile(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    readHolderFile(path, "AnchorHolder", getAnchorPointHolder());
}

void loadVertAttachHolderFromFile(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    readHolderFile(path, "VertAttachHolder", getVertAttachHolder());
}

void loadSoundAssets(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    // Must run before the list and folder are replaced below, since it works on the sounds and
    // folder of the project open until now.
    releaseDroppedSoundFiles();
    soundAssetManager* sounds = getSoundAssetManager();
    // A project without sounds has no file (saving an empty list deletes it), so the list of
    // the project open before must not carry over.
    if (!fileExists(path)) sounds->clearSounds();
    sounds->readFromFile(path);
    // Set after reading, for the new project; releaseDroppedSoundFiles builds its path from this
    // folder the next time.
    sounds->setFolder(getProjectPath());
}

void releaseDroppedSoundFiles()
{
    TVK_ASSERT_MAIN_THREAD();
    soundAssetManager* sounds = getSoundAssetManager();
    // With no folder set the path would become "/sounds.data" at the root of the file system, so
    // nothing is done then.
    if (!sounds->getFolder().empty()) sounds->deleteDroppedFilesUnsavedIn(sounds->getFolder() + "/sounds.data");
}

bool saveSoundAssets(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    return getSoundAssetManager()->writeToFile(path);
}

} // namespace tvk::engine_state
