#pragma once

// The undo contexts: each keeps its own lists of project snapshots, so an undo in one main
// mode never takes back an edit made in another. A context matches the main mode its edits
// are made in (texture, rig building, animating).

#include <cstdint>

namespace tvk::engine_state {

enum undoContext : int32_t { UNDO_TEXTURE = 0, UNDO_RIG = 1, UNDO_ANIMATION = 2 };

// The context whose lists the undo and redo of a main mode work on.
undoContext undoContextOfMode(int32_t mainMode);

} // namespace tvk::engine_state
