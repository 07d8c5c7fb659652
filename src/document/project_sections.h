#pragma once

// The character document ("character.csf") and its writer. The document is one JSON object: a
// header ("name", "type", "comments", "version", "character_img_base_filename"), the shared
// sections ("AnimClips", "MeshGrid", "MeshBoneComposition", ...) and, per clip, one section
// per motor manager named by a prefix and the clip name ("BonesMotorManager.walk"). Only the
// active clip's managers are alive; the other clips' sections are carried over from the clip
// snapshot, so a save replaces the header, the shared sections and the active clip's sections
// and keeps everything else the snapshot holds. Main thread only.

#include <string>

namespace dataExSerialize {
class baseNode;
}

namespace DrovaneUtilities {

// Fills the node with the whole project merged over the clip snapshot. partial leaves the
// mesh grid and the rig as they stand in the node's document and updates that document in
// place (the undo snapshots start it from the base document); otherwise the document is
// rebuilt from the snapshot.
void writeProjectSections(dataExSerialize::baseNode& node, bool partial);

// Writes the whole character document to path, beside it first and then renamed over it.
// writeExtras also writes the project folder's side files ("sounds.data", removed when the
// project has no sounds, and "project_meta.json"). False, with a message, when a file could
// not be written: that file keeps its previous content and the remaining files are still
// written.
bool saveCharacterData(const std::string& path, const std::string& comments, bool writeExtras);

// Writes "project_meta.json" of the project folder: "override_frame_ranges" (clip ->
// {"start", "end"}), "composite_clips" (composite -> [{"clip", "start", "end"}, ...]) and the
// bone groups ("GroupBones").
// False, with a message, when it could not be written.
bool writeProjectMeta();

} // namespace DrovaneUtilities
