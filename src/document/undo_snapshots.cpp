/*
 * Keeps states of the project as JSON documents and swaps the live project with the newest one of
 * an editing context. undo and redo mirror each other: the present goes onto the opposite list
 * first, then restoreNewest reads a snapshot back and drops it from its own list, or leaves it
 * there when the read refuses it. Time ranges live outside the snapshots, in maps keyed by the
 * document's address, so a range entry has to go together with its document.
 */
#include "document/undo_snapshots.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "document/clip_sections.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "model/mesh_anim_clip.h"
#include "model/morph_shape.h"
#include "model/skin_swap_collection.h"
#include "platform/assertion.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

// Null stands for a missing list and an emptied one alike. find is used because operator[] would
// add an empty list for a context that was only asked about.
std::list<undoSnapshot>* nonEmptyList(undoStateLists& lists, int32_t context)
{
    const auto found = lists.find(context);
    return found == lists.end() || found->second.empty() ? nullptr : &found->second;
}

// Each snapshot's time range goes with it; the other snapshots keep theirs.
void freeList(std::list<undoSnapshot>& list)
{
    // The keys are the addresses of these documents, so the entries go before clear() frees them.
    // A leftover entry could later match a new document allocated at the same address.
    for (const undoSnapshot& snapshot : list)
        getUndoTimeRanges().erase(snapshot.get());
    list.clear();
}

// The clip list a snapshot holds; false when it has none.
bool snapshotClipList(const rapidjson::Value& snapshot, std::vector<meshAnimClip>& clips)
{
    const auto section = snapshot.FindMember("AnimClips");
    if (section == snapshot.MemberEnd() || !section->value.IsObject()) return false;
    meshAnimClipHolder holder;
    holder.dataRead(snapshot, section->value);
    clips = holder.getClips();
    return !clips.empty();
}

// Reads the snapshot back as the live project, every other clip as the clip snapshot holds it.
// A snapshot of another clip brings that clip back active, with the clip list it was taken
// with. False when the read refuses the snapshot; nothing has changed then.
bool restoreSnapshot(const rapidjson::Document& snapshot, const std::string& clipName)
{
    dataExSerialize::baseNode node(1, getComments());
    rapidjson::Document& doc = node.getDoc();
    // The edits below are made on this copy. The snapshot stays whole, so it can remain on its
    // list after a refusal and its undo members can still be read further down.
    doc.CopyFrom(snapshot, doc.GetAllocator());
    std::string target = clipName;
    std::vector<meshAnimClip> clips;
    const auto recorded = snapshot.FindMember(kUndoActiveClipKey);
    // Another clip comes back only when the snapshot names it and the snapshot's own clip list
    // contains it. Otherwise target stays clipName, and the sections are read back for the clip
    // being edited now.
    const bool otherClip = recorded != snapshot.MemberEnd() && recorded->value.IsString() &&
                           recorded->value.GetString() != clipName && snapshotClipList(snapshot, clips) &&
                           std::any_of(clips.begin(), clips.end(), [&](const meshAnimClip& clip) {
                               return clip.getName() == recorded->value.GetString();
                           });
    if (otherClip) target = recorded->value.GetString();
    // These three members belong to undo alone. They go before the read because the node's text
    // becomes the new clip snapshot at the end.
    doc.RemoveMember(kUndoActiveClipKey);
    doc.RemoveMember(kUndoSoundAssetsKey);
    doc.RemoveMember(kUndoMorphShapeKey);
    // Called with target, not clipName: the sections of a clip being brought back must come from
    // the snapshot, while the clip left behind counts as one of the others.
    keepOtherClipSections(doc, getClipSnapshot(), target);
    // Clips made since the snapshot go with their sections.
    if (otherClip)
        for (const meshAnimClip& live : getAnimClips())
            if (std::none_of(clips.begin(), clips.end(),
                             [&](const meshAnimClip& kept) { return kept.getName() == live.getName(); }))
                removeClipSections(doc, live.getName());
    // The read leaves the node's document as it is and never looks at the clip snapshot.
    if (!readClipSections(node, target)) return false;
    // These changes wait until the read has succeeded. The list is replaced before the name is
    // set, so target, which was found in clips, is in the live list when it becomes active.
    if (otherClip) {
        getAnimClips() = std::move(clips);
        setActiveClipByName(target);
    }
    const auto sounds = snapshot.FindMember(kUndoSoundAssetsKey);
    if (sounds != snapshot.MemberEnd()) getSoundAssetManager()->restoreList(sounds->value);
    const auto morph = snapshot.FindMember(kUndoMorphShapeKey);
    if (morph != snapshot.MemberEnd() && morph->value.IsString())
        getMorphShape()->readTargetsText(std::string(morph->value.GetString(), morph->value.GetStringLength()));
    SkinSwapCollection& skins = *getSkinSwapCollection();
    // A copy, taken before the read can replace the name. When the restored swaps lack it, the
    // active swap is whatever the read left.
    const std::string activeSkin = skins.activeSwapName;
    skins.readData(snapshot);
    if (skins.getSkinSwap(activeSkin)) skins.activeSwapName = activeSkin;
    setClipSnapshot(node.getJsonString());
    return true;
}

// Restores the list's newest snapshot and frees it, applying its recorded time range when that
// is a proper range. A refused snapshot stays on the list; false then.
bool restoreNewest(std::list<undoSnapshot>& list, undoTimeRanges& ranges, const std::string& clipName)
{
    const rapidjson::Document* snapshot = list.back().get();
    if (!restoreSnapshot(*snapshot, clipName)) return false;
    const auto range = ranges.find(snapshot);
    if (range != ranges.end()) {
        const auto [start, end] = range->second;
        // A range such as (0, 60) is applied; (30, 30) or a reversed one is skipped and the
        // present range stays. The entry is erased either way, since its document is about to be
        // freed.
        if (start < end) setGlobalTimeRange(start, end);
        ranges.erase(range);
    }
    list.pop_back();
    return true;
}

} // namespace

// restoreSnapshot strips the three members added here before its read, so a further one has to be
// handled there too. Each is removed before it is added, because AddMember does not look for an
// existing name and would leave two.
void writeUndoSnapshotSections(dataExSerialize::baseNode& node, bool partial)
{
    writeProjectSections(node, partial);
    rapidjson::Document& doc = node.getDoc();
    const std::string active = getActiveClipName();
    doc.RemoveMember(kUndoActiveClipKey);
    doc.AddMember(rapidjson::StringRef(kUndoActiveClipKey), rapidjson::Value(active, doc.GetAllocator()),
                  doc.GetAllocator());
    rapidjson::Value sounds;
    getSoundAssetManager()->writeList(sounds, doc.GetAllocator());
    doc.RemoveMember(kUndoSoundAssetsKey);
    doc.AddMember(rapidjson::StringRef(kUndoSoundAssetsKey), sounds, doc.GetAllocator());
    doc.RemoveMember(kUndoMorphShapeKey);
    doc.AddMember(rapidjson::StringRef(kUndoMorphShapeKey),
                  rapidjson::Value(getMorphShape()->targetsText(), doc.GetAllocator()), doc.GetAllocator());
}

// The present is captured before the restore overwrites it. With A and B on the undo list and C
// live, two undos leave A live and C, B on the redo list, so the next redo brings back B.
void undo(undoContext context, const std::string& clipName)
{
    TVK_ASSERT_MAIN_THREAD();
    std::list<undoSnapshot>* list = nonEmptyList(getUndoStates(), context);
    if (!list) return;

    dataExSerialize::baseNode present(1, getComments());
    writeUndoSnapshotSections(present, false);
    auto kept = std::make_unique<rapidjson::Document>();
    kept->CopyFrom(present.getDoc(), kept->GetAllocator());
    // Recorded before kept is moved away; the move hands over the same document, so the address
    // stays the right key.
    getRedoTimeRanges()[kept.get()] = getGlobalTimeRange();
    std::list<undoSnapshot>& redoList = getRedoStates()[context];
    redoList.push_back(std::move(kept));

    if (!restoreNewest(*list, getUndoTimeRanges(), clipName)) {
        getRedoTimeRanges().erase(redoList.back().get());
        redoList.pop_back();
        return;
    }
    // The project is no longer the one saved, nor the one before the undo.
    setProjectChanged(true);
}

void redo(undoContext context, const std::string& clipName)
{
    TVK_ASSERT_MAIN_THREAD();
    if (!hasRedoState(context)) return;
    // Read before the push, so that a refused restore can put the flag back as it was.
    const bool changed = getProjectChanged();
    pushUndoState(context, false, false);
    // A push past the undo limit empties this redo list.
    std::list<undoSnapshot>* list = nonEmptyList(getRedoStates(), context);
    if (!list) return;

    // Without an overflow the push dropped nothing, so taking it back restores the undo list.
    if (!restoreNewest(*list, getRedoTimeRanges(), clipName)) {
        discardLastUndoState(context);
        setProjectChanged(changed);
    }
}

bool hasUndoState(undoContext context)
{
    return nonEmptyList(getUndoStates(), context) != nullptr;
}

bool hasRedoState(undoContext context)
{
    return nonEmptyList(getRedoStates(), context) != nullptr;
}

void discardLastUndoState(undoContext context)
{
    std::list<undoSnapshot>* list = nonEmptyList(getUndoStates(), context);
    if (!list) return;
    getUndoTimeRanges().erase(list->back().get());
    list->pop_back();
}

void clearUndoStacks()
{
    // Each list is emptied through freeList first, because clearing the map alone would leave the
    // time ranges behind.
    for (auto& entry : getUndoStates())
        freeList(entry.second);
    getUndoStates().clear();
}

void clearUndoStack(undoContext context)
{
    const auto found = getUndoStates().find(context);
    if (found != getUndoStates().end()) freeList(found->second);
}

std::set<int> soundIdsInSnapshots()
{
    std::set<int> ids;
    // Redo lists count too: a sound that an undo took away can come back with a redo.
    for (undoStateLists* lists : {&getUndoStates(), &getRedoStates()})
        for (const auto& entry : *lists)
            for (const undoSnapshot& snapshot : entry.second) {
                // FindMember may only be called on a JSON object, so other values are skipped
                // here.
                if (!snapshot->IsObject()) continue;
                const auto sounds = snapshot->FindMember(kUndoSoundAssetsKey);
                if (sounds == snapshot->MemberEnd() || !sounds->value.IsObject()) continue;
                // The ids are the member names, so "12" gives 12; the set keeps an id found in
                // several snapshots once.
                for (const auto& member : sounds->value.GetObject())
                    ids.insert(std::atoi(member.name.GetString()));
            }
    return ids;
}

void keepOtherClipSections(rapidjson::Document& restored, const std::string& clipSnapshot,
                           const std::string& activeClip)
{
    if (clipSnapshot.empty() || !restored.IsObject()) return;
    rapidjson::Document latest;
    if (!dataExSerialize::parseJson(latest, clipSnapshot) || !latest.IsObject()) return;

    // Names are collected from both documents first, because changing members while iterating
    // would invalidate the iterators. With "walk" active, "run" only in restored and "jump" only
    // in latest, the second loop removes the sections of "run" and copies in those of "jump".
    std::set<std::string> others;
    for (const rapidjson::Value* doc :
         {static_cast<const rapidjson::Value*>(&restored), static_cast<const rapidjson::Value*>(&latest)}) {
        for (const auto& member : doc->GetObject()) {
            const std::string clip =
                clipOfSection(std::string(member.name.GetString(), member.name.GetStringLength()));
            if (!clip.empty() && clip != activeClip) others.insert(clip);
        }
    }
    auto& alloc = restored.GetAllocator();
    for (const std::string& clip : others) {
        // Removed even when latest has the sections, or AddMember would put a second member under
        // the same key.
        removeClipSections(restored, clip);
        for (const std::string& key : clipSectionKeys(clip)) {
            const auto found = latest.FindMember(rapidjson::StringRef(key.data(), key.size()));
            if (found == latest.MemberEnd()) continue;
            // Key and value are deep copies in restored's allocator, because latest is destroyed
            // on return.
            restored.AddMember(
                rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), alloc),
                rapidjson::Value(found->value, alloc), alloc);
        }
    }
}

} // namespace tvk::engine_state
