#pragma once

// Saving the project folder as one: the character document ("character.csf") and its side
// files ("project_meta.json", "sounds.data", "guide_canvas.data") reach their names together
// or not at all, whether the program is killed part-way or a write fails for want of room.
//
// Each save draws a generation, a random number. Every side file is first written beside its
// target as "<name>.save-<generation>" (an empty one stands for a file the save removes:
// "sounds.data" of a project without sounds), then the document, which records the generation
// as "save_generation", beside its own target; each is on disk before the next step. Only when
// all are written is the document renamed over its target: that rename is the save. The side
// files are renamed after it. A program killed between the two leaves the new document beside
// the pending side files of its generation: opening the folder finishes those renames
// (settleInterruptedSave) and removes pending files of any other generation, which belong to
// a save killed before its document was renamed and whose previous files are still in place.
// A write that fails (no room, the file-size limit, a read-only folder) removes what the save
// wrote and changes no file, as does a target whose name a folder has taken: every target is
// checked before anything is written and again before the first rename. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace tvk::engine_state {

inline constexpr const char* kCharacterDocumentName = "character.csf";

// The project's save written beside its targets, not yet in place. Dropped without commit, it
// removes what it wrote.
class PendingSave {
public:
    // Writes the side files into the project folder and the document for documentPath (which
    // must lie in that folder for the save to be whole), each beside its target. A failure is
    // reported and leaves nothing written: isWritten() is then false.
    PendingSave(const std::string& documentPath, const std::string& comments);
    ~PendingSave();
    PendingSave(const PendingSave&) = delete;
    PendingSave& operator=(const PendingSave&) = delete;

    bool isWritten() const { return written; }
    // Why the save failed: a file in the way ("<target> is a folder, not a file"), a file that
    // could not be written (with the system's reason) or a document that cannot be written
    // ("the document holds a NaN or infinite number"); empty while nothing failed.
    const std::string& getFailure() const { return failure; }
    // The new document, beside its target until commit.
    const std::string& documentTemporary() const { return document.temporary; }
    // Renames the document over its target, then the side files over theirs. False, with a
    // message, when a target is in the way or the document could not be renamed (nothing
    // changed, what the save wrote is removed) or a side file could not (the next opening of
    // the folder finishes it). File work only: any thread.
    bool commit();

private:
    struct file {
        std::string temporary, target;
    };
    void discard();
    // Fills failure and reports it when a target's name is taken by something a rename cannot
    // replace; false then.
    bool targetsAreFree(const std::vector<std::string>& targets);

    std::string generation;
    std::string failure;
    file document;
    std::vector<file> sides;
    bool written = false;
};

// The save of the project folder's document in the folder: pending side files of that
// generation are renamed into place, those of any other removed, as are document temporaries
// a killed save left. Nothing happens for an empty folder name.
void settleInterruptedSave(const std::string& folder, const std::string& generation);

// Called before each step of a project save that writes or renames a file; tests stop a save
// there. None by default.
void setSaveStepHook(std::function<void()> hook);

} // namespace tvk::engine_state
