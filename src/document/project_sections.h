#pragma once

// The character document ("character.csf") and its writer. The document is one JSON object: a
// header ("name", "type", "comments", "version", "character_img_base_filename", and
// "save_generation" when saved with its side files), the shared
// sections ("AnimClips", "MeshGrid", "MeshBoneComposition", ...) and, per clip, one section
// per motor manager named by a prefix and the clip name ("BonesMotorManager.walk"). Only the
// active clip's managers are alive; the other clips' sections are carried over from the clip
// snapshot, so a save replaces the header, the shared sections and the active clip's sections
// and keeps everything else the snapshot holds. Main thread only.

#include <string>

namespace dataExSerialize {
class baseNode;
}

namespace tvk::engine_state {

// Fills the node with the whole project merged over the clip snapshot. partial leaves the
// mesh grid and the rig as they stand in the node's document and updates that document in
// place (the undo snapshots start it from the base document); otherwise the document is
// rebuilt from the snapshot.
void writeProjectSections(dataExSerialize::baseNode& node, bool partial);

// The document's member naming the save that wrote it with its side files (project_save.h).
inline constexpr const char* kSaveGenerationKey = "save_generation";

// Writes the whole character document to path, beside it first and then renamed over it;
// generation, when not empty, goes into kSaveGenerationKey. False, with a message and the
// reason in why (when given), when it could not be written: the previous file is then kept.
bool writeCharacterDocument(const std::string& path, const std::string& comments, const std::string& generation,
                            std::string* why = nullptr);

// Writes the character document to path; writeExtras writes it together with the project
// folder's side files (PendingSave: "project_meta.json", "sounds.data", removed when the
// project has no sounds, and "guide_canvas.data"). False, with a message, when a file could not
// be written: every file is then as it was. A whole save then deletes the files of sound assets
// deleted (or imported and undone) that no undo or redo could bring back.
bool saveCharacterData(const std::string& path, const std::string& comments, bool writeExtras);

} // namespace tvk::engine_state
