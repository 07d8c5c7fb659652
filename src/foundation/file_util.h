#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ios>
#include <string>
#include <utility>
#include <vector>

// Whole-file reading and writing, copying and path splitting on plain UTF-8 paths.

// True when the path is a regular file that opens for reading; for anything else that is
// there (a pipe, device or folder) false, with a message. Every reader below reads regular
// files only.
bool fileExists(const std::string& path);
// A missing file is no error.
void removeFile(const std::string& path);
// The file's size in bytes; -1 when it cannot be opened or is not a regular file
// (a folder opens for reading but has no meaningful size).
std::streampos getFileSize(const std::string& path);
// As getFileSize, and -1 for a size beyond the int range.
int getFileLength(const std::string& path);
// The whole file in a new array that the caller deletes with delete[].
// A file that cannot be read gives nullptr and length 0.
unsigned char* readFileBytes(const std::string& path, std::int64_t& length);
// Empty when the file cannot be read.
std::vector<unsigned char> readFileToVector(const std::string& path);
// The two writers replace the file through a temporary beside it, so a failed write keeps
// the previous content; they return false on failure (a write past the file-size limit
// included: its signal is ignored). The new file reaches the disk before it replaces the old
// one, and takes the old one's permissions.
bool writeVectorToFile(const std::vector<unsigned char>& bytes, const std::string& path);
// As writeVectorToFile, for bytes held elsewhere (a serialiser's own buffer).
bool writeBytesToFile(const std::string& path, const void* data, std::size_t size);
// Writes a new file beside target through fill (which returns false on failure) and
// renames it over target. On failure the temporary is removed and target is untouched.
// The new file is on disk before it replaces the old one, and it keeps the old one's
// permissions. For writers that stream more than they could hold in memory.
bool replaceFile(const std::string& target, const std::function<bool(int fd)>& fill);
// Writes all the bytes to the descriptor, going on after interruptions; false on failure.
bool writeAll(int fd, const void* data, std::size_t size);
// Empty when the file cannot be read.
std::string readFileToString(const std::string& path);
bool writeStringToFile(const std::string& path, const std::string& text);
// Copies source over target; nothing happens when the two paths are equal. The copy is
// written beside the target and renamed over it, so a failed copy leaves the target as it
// was. Returns false, with a message, when the copy failed.
bool fileCopy(const std::string& source, const std::string& target);
// Removes from the folder the temporaries that a save killed part-way left behind
// ("<name>.tmp<pid>_<n>"), except those of a program still running. Returns how many went.
int removeStaleTemporaries(const std::string& folder);
// CRC-32 of the file's bytes; 0 when it cannot be read.
std::uint32_t fileCrc32(const std::string& path);

// base when nothing is there, else the first of base + ".1", ".2", ... that is free: where a
// damaged file is moved aside without covering an earlier one.
std::string firstFreePath(const std::string& base);

// A name of a file in one folder, as a project file may give it: not empty, no '/', not "." or
// "..". Names read from a file are checked before a folder is joined to them.
bool isPlainFileName(const std::string& name);
// The part after the last '/' or '\'; the whole path when there is none.
std::string getFileNameFromPath(const std::string& path);
// The part before the last '/' or '\'; the whole path when there is none.
std::string getFolderFromPath(const std::string& path);
// The part after the last '.'; empty when there is none.
std::string getFileExtension(const std::string& name);
// The part before the last '.'; the whole name when there is none.
std::string removeFileExtension(const std::string& name);
std::string getPathSeparator();

// Replaces several files together: each fill writes its new file to the temporary path it is
// given, beside its target; only when every fill succeeded are the temporaries renamed over
// their targets. On any failure the temporaries are removed and every target is as it was.
bool replaceFiles(const std::vector<std::pair<std::string, std::function<bool(const std::string& temporary)>>>& files);
