#pragma once

#include <string>

// The few calls through which engine code reaches the operating system for resources,
// sounds and folders. Failures are reported by printed lines, never thrown.

// Full path of the resource name.extension (just name when extension is empty) in the
// resource folder: the one set with setResourceFolder, else a "resources" folder beside the
// executable or beside one of its parent folders. The build fills "resources" beside
// tarvick; test programs live elsewhere and set the built folder. Empty, with a warning,
// when missing.
std::string getResourcePathString(const std::string& name, const std::string& extension);
// Makes getResourcePathString look only in this folder; an empty path restores the search
// beside the executable. Main thread, before resources are read.
void setResourceFolder(const std::string& folder);

// Starts playing the sound file once and returns at once. Silent when the file cannot be
// read or there is no audio device.
void playSoundFile(const std::string& path);
// The sounds asked for that have neither played through nor been dropped (unreadable, or no
// audio device).
int unfinishedSoundFiles();
// True when the file opens as a sound with at least one frame the decoder reads.
bool canDecodeSoundFile(const std::string& path);

// True for a regular file, through links: a pipe, device or folder is no file to read (a pipe
// would block the reader for ever).
bool isRegularFile(const std::string& path);

// Makes the folder with any missing parent folders when nothing exists at the path.
void createDirector(const std::string& path);

// Copies the file or folder at source to target; nothing happens when target exists or the
// copy fails.
void platformCopyFile(const std::string& source, const std::string& target);

// The user's temporary folder, ending with "/".
std::string getTempDirectory();

// The user's documents folder ($XDG_DOCUMENTS_DIR, else "Documents" in the home folder),
// ending with "/"; empty when neither is known.
std::string getDocumentsDirectory();
