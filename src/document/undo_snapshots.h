#pragma once

// Undo and redo per editing context over the engine state's snapshot lists: undoing replaces
// the live project by the context's newest snapshot, keeping the present for redo. Only the
// clip being edited goes back: every other clip keeps the sections the clip snapshot holds.
// Main thread only, with rendering stopped.

#include <cstdint>
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "state/undo_context.h"

namespace dataExSerialize {
class baseNode;
}

namespace tvk::engine_state {

// The member of an undo snapshot naming the clip that was active when it was taken.
inline constexpr const char* kUndoActiveClipKey = "undo_active_clip";
// The member holding the project's sound asset list, which lives in a file of its own on disk.
inline constexpr const char* kUndoSoundAssetsKey = "undo_sound_assets";
// The member holding the morph shape's targets, which live in the project's meta file on disk.
inline constexpr const char* kUndoMorphShapeKey = "undo_morph_shape";

// What undo and redo snapshots hold: the project's sections (writeProjectSections), the name
// of the active clip, the sound asset list and the morph shape.
void writeUndoSnapshotSections(dataExSerialize::baseNode& node, bool partial);

// Restores the context's newest undo snapshot, keeping the present on its redo list, and
// brings back the time range recorded with it. clipName is the active clip, the one read back;
// a snapshot taken while another clip was active (before this one was made) brings back that
// clip, active, and the clip list of its time, dropping the clips made since.
// The sound asset list, the morph shape and the skin swaps go back too (the active swap stays
// active when the snapshot has it); a snapshot without one leaves it as it is.
// A snapshot the restore refuses goes back on its list and the present kept for it is dropped,
// so nothing is lost. An empty list does nothing. A restore marks the project changed.
void undo(undoContext context, const std::string& clipName);
// The same from the redo list; the present goes onto the undo list, with the limit applied.
void redo(undoContext context, const std::string& clipName);

// Whether the context has a list and it is not empty.
bool hasUndoState(undoContext context);
bool hasRedoState(undoContext context);

// Takes back the newest undo snapshot, for an edit that did not happen after all.
void discardLastUndoState(undoContext context);
// Every context's undo snapshots. The redo snapshots keep their time ranges.
void clearUndoStacks();
// One context's undo snapshots.
void clearUndoStack(undoContext context);

// The sound asset ids any undo or redo snapshot lists: files a save must not delete.
std::set<int> soundIdsInSnapshots();

// The sections of every clip but the active one become those of the clip snapshot: copied
// where the snapshot holds them, removed where it does not. A clip snapshot that is empty or
// not a JSON object changes nothing.
void keepOtherClipSections(rapidjson::Document& restored, const std::string& clipSnapshot,
                           const std::string& activeClip);

} // namespace tvk::engine_state
