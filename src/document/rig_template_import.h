#pragma once

// Importing a rig template's skeleton as the rig being built. The import is staged as the
// newest rig-building undo snapshot: the project as it is (the snapshot the user returns to
// with Undo) followed by a copy whose rig holds the template's bones, weighted to the regions
// the map names. Restoring that copy the way Undo restores a snapshot rebuilds the rig and
// relinks every motor from saved ids, so nothing keeps a pointer into the replaced bones.
// Main thread only.

#include <map>
#include <string>
#include <vector>

class meshBone;

namespace tvk::engine_state {

// Pushes the two snapshots of the rig-building context; the caller restores the newest one as
// Undo does, then empties that context's redo list. The template's bones are copied, their tag
// ids moved past the rig's region tag counter; every bone weight is reset, then each bone named
// in weights is weighted to the regions of those names that exist. False, pushing nothing,
// without a template root or a rig in the project.
bool stageRigTemplateImport(meshBone* templateRoot,
                            const std::map<std::string, std::vector<std::string>>& weights);

// Frees a bone tree that nothing else owns; null does nothing.
void freeBoneTree(meshBone* root);

} // namespace tvk::engine_state
