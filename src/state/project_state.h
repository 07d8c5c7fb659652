#pragma once

// The open project's process-wide state beside the engine state: the file it was last loaded
// from or saved to, its comments, the clip snapshot and the character image's base
// name. Main thread only; nothing here is locked.

#include <cstdint>
#include <string>

namespace tvk::engine_state {

// The format version of the character document: what a save writes as its "version", and the
// newest a reader accepts.
constexpr int32_t characterDocumentVersion = 1;

// The ".csf" file the project was last loaded from or saved to.
std::string getCharacterFilePath();
void setCharacterFilePath(const std::string& path);

// Written as the character document's "comments" and read back on load; empty at start.
std::string getComments();
void setComments(const std::string& comments);

// The whole project as JSON text as last merged: the sections of every clip, while only the
// active clip's managers are alive. Empty at start and after a new project is created.
const std::string& getClipSnapshot();
void setClipSnapshot(const std::string& text);
void clearClipSnapshot();

// The character image's file name in the project folder, "character.png" by default.
std::string getCharacterImageName();
// An empty name becomes "character.png"; a name that differs from the current one raises the
// name-changed flag, which only setCharacterImageNameChanged and the reset lower.
void setCharacterImageName(const std::string& name);
bool getCharacterImageNameChanged();
void setCharacterImageNameChanged(bool changed);
// Name "character.png", flag lowered.
void resetCharacterImageName();

} // namespace tvk::engine_state
