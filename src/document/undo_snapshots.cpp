#include "document/undo_snapshots.h"

#include <set>

#include "document/clip_sections.h"
#include "model/drovane_undo.h"

namespace DrovaneUtilities {

namespace {

std::list<undoSnapshot>* nonEmptyList(undoStateLists& lists, int32_t context)
{
    const auto found = lists.find(context);
    return found == lists.end() || found->second.empty() ? nullptr : &found->second;
}

// Each snapshot's time range goes with it; the other snapshots keep theirs.
void freeList(std::list<undoSnapshot>& list)
{
    for (const undoSnapshot& snapshot : list)
        getUndoTimeRanges().erase(snapshot.get());
    list.clear();
}

} // namespace

bool hasUndoState(int32_t context)
{
    return nonEmptyList(getUndoStates(), context) != nullptr;
}

bool hasRedoState(int32_t context)
{
    return nonEmptyList(getRedoStates(), context) != nullptr;
}

void discardLastUndoState(int32_t context)
{
    std::list<undoSnapshot>* list = nonEmptyList(getUndoStates(), context);
    if (!list) return;
    getUndoTimeRanges().erase(list->back().get());
    list->pop_back();
}

void clearUndoStacks()
{
    for (auto& entry : getUndoStates())
        freeList(entry.second);
    getUndoStates().clear();
}

void clearUndoStack(int32_t context)
{
    const auto found = getUndoStates().find(context);
    if (found != getUndoStates().end()) freeList(found->second);
}

void keepOtherClipSections(rapidjson::Document& restored, const std::string& clipSnapshot,
                           const std::string& activeClip)
{
    if (clipSnapshot.empty() || !restored.IsObject()) return;
    rapidjson::Document latest;
    latest.Parse(clipSnapshot.data(), clipSnapshot.size());
    if (latest.HasParseError() || !latest.IsObject()) return;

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
        removeClipSections(restored, clip);
        for (const std::string& key : clipSectionKeys(clip)) {
            const auto found = latest.FindMember(rapidjson::StringRef(key.data(), key.size()));
            if (found == latest.MemberEnd()) continue;
            restored.AddMember(
                rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), alloc),
                rapidjson::Value(found->value, alloc), alloc);
        }
    }
}

} // namespace DrovaneUtilities
