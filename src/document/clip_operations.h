#pragma once

// Creating, duplicating, deleting, switching and renaming animation clips. Only the active
// clip's managers are alive; these move data between them and the clip snapshot. The caller
// makes the wanted clip active (setActiveClipByName) and clears the undo and redo lists
// afterwards. Main thread only, with rendering stopped.

#include <string>

namespace tvk::engine_state {

// Adds a clip over the global time range with fresh, empty managers, after storing the live
// clip in the clip snapshot. False, changing nothing, when a clip of that name exists.
bool createAnimClip(const std::string& name);

// Adds a clip over the global time range that takes over the live managers, after storing them
// in the clip snapshot under the current clip's name. False, changing nothing, when a clip of
// that name exists.
bool duplicateAnimClip(const std::string& newName);

// Removes the clip from the list and its sections from the clip snapshot, switching to it first
// (saving the current clip) when it is not the active one, else storing the live project in the
// clip snapshot. The live managers still hold it afterwards: the caller switches to another
// clip without saving. False, changing nothing, for an unknown name or the only clip.
bool deleteAnimClip(const std::string& name);

// Reads the clip's sections and the character-wide ones into the live state, first storing the
// live clip in the clip snapshot when saveCurrent is set. Kinds the clip has no section for
// come out empty. False when the read refused a damaged section: the live state is then as it
// was (with saveCurrent the clip snapshot already holds it).
bool switchAnimClip(const std::string& name, bool saveCurrent);

// Renames the active clip, its live managers and its anchor point, and drops its old-name
// sections from the clip snapshot. Names are trimmed of white space first. False when either
// is empty, they are equal, the old name is not the active clip's or the new name is taken;
// nothing has changed then.
bool renameAnimClip(const std::string& oldName, const std::string& newName);

} // namespace tvk::engine_state
