/*
 * Keeps undo and redo history as whole-document snapshots, in maps from undo context to a list. A
 * push marks the project changed, has the installed section writer fill a node, stores a deep copy
 * with the current time range, then trims the list and the redo side. Time ranges sit in separate
 * maps keyed by snapshot address, so a snapshot and its range must be removed together. The
 * section writer has to be installed before the first push.
 */
#include "state/engine_state_undo.h"

#include "foundation/data_serialize.h"
#include "platform/assertion.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

undoStateLists undoStates;
undoStateLists redoStates;
undoTimeRanges undoRanges;
undoTimeRanges redoRanges;
rapidjson::Document baseDocument;
bool projectChanged = false;
int32_t undoLimit = 20;
projectSectionsWriter sectionsWriter = nullptr;
projectChangedListener tellChanged = nullptr;
void* changedListener = nullptr;
uint64_t projectChanges = 0;

// The count goes up before the listener is told, and even when none is set, so a listener that
// reads it sees the new value.
void announceProjectChanged()
{
    ++projectChanges;
    if (tellChanged) tellChanged(changedListener);
}

// The time-range record goes with its snapshot, so a later snapshot at the same address
// cannot pick up a stale range.
void freeSnapshots(std::list<undoSnapshot>& list, undoTimeRanges& ranges)
{
    for (const undoSnapshot& snapshot : list)
        ranges.erase(snapshot.get());
    list.clear();
}

} // namespace

undoContext undoContextOfMode(int32_t mainMode)
{
    switch (mainMode) {
    case MAIN_MODE_TEXTURE:
        return UNDO_TEXTURE;
    case MAIN_MODE_BODY_PART:
        return UNDO_RIG;
    default:
        return UNDO_ANIMATION;
    }
}

void pushUndoState(undoContext context, bool animationOnly, bool clearRedo)
{
    TVK_ASSERT_MAIN_THREAD();
    projectChanged = true;
    announceProjectChanged();

    dataExSerialize::baseNode node(1, getComments());
    if (animationOnly) node.getDoc().CopyFrom(baseDocument, node.getDoc().GetAllocator());
    TVK_ASSERT(sectionsWriter, "the project document installs the snapshot writer");
    if (sectionsWriter) sectionsWriter(node, animationOnly);

    // The null allocator makes the document create and own one, so the deep copy outlives the
    // node, which is destroyed on return.
    auto snapshot = std::make_unique<rapidjson::Document>(nullptr, 1024);
    snapshot->CopyFrom(node.getDoc(), snapshot->GetAllocator());
    // The raw address is the key; moving the unique_ptr into the list below does not change it.
    undoRanges[snapshot.get()] = getGlobalTimeRange();
    std::list<undoSnapshot>& list = undoStates[context];
    list.push_back(std::move(snapshot));

    // With a limit of 20, the 21st push drops the oldest snapshot. Its range is erased first,
    // while the list still holds the address.
    if (int64_t(list.size()) > int64_t(undoLimit)) {
        undoRanges.erase(list.front().get());
        list.pop_front();
        clearRedoStack(context);
    }
    if (clearRedo) clearRedoStacks();
}

// Installed while statics are made, before the main thread is known: no thread check.
void setProjectSectionsWriter(projectSectionsWriter writer)
{
    sectionsWriter = writer;
}

undoStateLists& getUndoStates()
{
    TVK_ASSERT_MAIN_THREAD();
    return undoStates;
}
undoStateLists& getRedoStates()
{
    TVK_ASSERT_MAIN_THREAD();
    return redoStates;
}
undoTimeRanges& getUndoTimeRanges()
{
    TVK_ASSERT_MAIN_THREAD();
    return undoRanges;
}
undoTimeRanges& getRedoTimeRanges()
{
    TVK_ASSERT_MAIN_THREAD();
    return redoRanges;
}

void clearRedoStack(undoContext context)
{
    TVK_ASSERT_MAIN_THREAD();
    auto found = redoStates.find(context);
    // The emptied list stays in the map under its context, whereas clearRedoStacks removes the
    // entries too.
    if (found != redoStates.end()) freeSnapshots(found->second, redoRanges);
}

void clearRedoStacks()
{
    TVK_ASSERT_MAIN_THREAD();
    for (auto& entry : redoStates)
        freeSnapshots(entry.second, redoRanges);
    redoStates.clear();
}

rapidjson::Document& getBaseDocument()
{
    TVK_ASSERT_MAIN_THREAD();
    return baseDocument;
}

bool getProjectChanged()
{
    TVK_ASSERT_MAIN_THREAD();
    return projectChanged;
}
// Counts as a change and tells the listener even when the flag already had this value.
void setProjectChanged(bool changed)
{
    TVK_ASSERT_MAIN_THREAD();
    projectChanged = changed;
    announceProjectChanged();
}

void setProjectChangedListener(projectChangedListener tell, void* listener)
{
    TVK_ASSERT_MAIN_THREAD();
    tellChanged = tell;
    changedListener = listener;
}

uint64_t getProjectChangeCount()
{
    TVK_ASSERT_MAIN_THREAD();
    return projectChanges;
}

int32_t getUndoLimit()
{
    TVK_ASSERT_MAIN_THREAD();
    return undoLimit;
}
void setUndoLimit(int32_t limit)
{
    TVK_ASSERT_MAIN_THREAD();
    undoLimit = limit;
}

} // namespace tvk::engine_state
