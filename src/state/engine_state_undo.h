#pragma once

// The engine state's undo data: per undo context a list of whole-project
// snapshots, oldest first, and the same for redo. The project document restores from them;
// the engine state takes the snapshots. Main thread only, like the rest of the engine state.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include <rapidjson/document.h>

#include "state/undo_context.h"

namespace dataExSerialize {
class baseNode;
}

namespace tvk::engine_state {

using undoSnapshot = std::unique_ptr<rapidjson::Document>;
using undoStateLists = std::map<int32_t, std::list<undoSnapshot>>;
// The time range (start, end) in force when a snapshot was taken.
using undoTimeRanges = std::map<const rapidjson::Document*, std::pair<int32_t, int32_t>>;

// Called before an edit: marks the project changed and appends a snapshot of the project
// (written by the project's section writer) to the context's undo list with the current time
// range. animationOnly starts the snapshot from the base document, keeping its mesh grid and
// rig. Past the undo limit the context's oldest
// snapshot is dropped and its redo list emptied; clearRedo empties every redo list.
void pushUndoState(undoContext context, bool animationOnly, bool clearRedo);

// The project's section writer, which fills a snapshot node (partial: over the node's
// document, keeping its mesh grid and rig). The project document sits above the engine state
// and installs its writer here when it is linked in.
using projectSectionsWriter = void (*)(dataExSerialize::baseNode& node, bool partial);
void setProjectSectionsWriter(projectSectionsWriter writer);

undoStateLists& getUndoStates();
undoStateLists& getRedoStates();
undoTimeRanges& getUndoTimeRanges();
undoTimeRanges& getRedoTimeRanges();
// Frees one context's redo snapshots (and their time ranges) and empties its list.
void clearRedoStack(undoContext context);
// The same for every context; the redo map is left empty.
void clearRedoStacks();

// The last full serialisation of the project, from which animation-only snapshots start.
rapidjson::Document& getBaseDocument();

bool getProjectChanged();
void setProjectChanged(bool changed);
// Told after every setProjectChanged and every edit's snapshot: the window's title shows the
// mark, and its status bar drops what it said about the project before. Null tells no one.
using projectChangedListener = void (*)(void* listener);
void setProjectChangedListener(projectChangedListener tell, void* listener);
// Counts the edits' snapshots and the setProjectChanged calls: a message about the project
// said at one count is stale once the count has moved on.
uint64_t getProjectChangeCount();

// "UNDO_STACK_LIMIT": snapshots kept per context.
int32_t getUndoLimit();
void setUndoLimit(int32_t limit);

} // namespace tvk::engine_state
