#pragma once

// Reading a character document back into the engine state: a whole project from its folder,
// or one clip's sections from a document held in memory (clip switches, undo and redo).
// Main thread only, with rendering stopped.

#include <string>
#include <vector>

namespace dataExSerialize {
class baseNode;
}

namespace tvk::engine_state {

// What an open tells the user besides its result.
struct projectOpenNotes {
    // Why the document was refused, naming the file; empty when it was read.
    std::string refusal;
    // The project's side files that were larger than their kind can be: each was renamed out of
    // the way of the next save ("<reason>; it was set aside as <path>") and the project opened
    // without it.
    std::vector<std::string> setAside;
};

// Replaces the open project with the character document at path and reads the sections of
// the named clip, or of the first clip when the clip list has none of that name; clipName
// receives the clip that was read, which becomes the active clip. A file that is missing, is
// larger than a character document can be, does not parse, is not a JSON object, is of a
// newer format version, holds a section that is not an object or holds damage the readers
// report (a number too large for any value included) is refused with a message, the reason in
// notes (when given) and false, and the open project stays as it was.
bool restoreProject(const std::string& path, std::string& clipName, projectOpenNotes* notes = nullptr);

// Reads the character-wide sections and the clip's own sections of a loaded document into the
// live state; the clip list is not touched. A section that is not an object refuses the
// whole read with a message and false, changing nothing.
bool readClipSections(dataExSerialize::baseNode& node, const std::string& clipName);

// Each reads one section of the character document at path: the clip list is replaced when
// the file has "AnimClips"; the pose or animation captures are replaced, emptied when the file
// lacks their section. False, with a message and nothing changed, for a file that cannot be
// read, is of a newer format version or holds a section that is not an object.
bool readAnimClipsFromFile(const std::string& path);
bool readPoseCapturesFromFile(const std::string& path);
bool readAnimCapturesFromFile(const std::string& path);

// Reads "project_meta.json" of the project folder: frame-range overrides, composite clips and
// bone groups.
// A missing file changes nothing; a file that is larger than its kind can be or is not a JSON
// object is reported, changes nothing and gives false.
bool readProjectMeta();

// Writes the whole project into the base document that animation-only undo snapshots start
// from.
void storeBaseDocument();

} // namespace tvk::engine_state
