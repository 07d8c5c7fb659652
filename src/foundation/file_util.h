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
// The whole-file readers take the most bytes the caller reads of a file of its kind (the
// limits are in foundation/file_limits.h). A file above it is refused before anything is
// allocated for it, and so is one there is no memory for: why (when given) then receives a
// reason that names the file and its size. A file that is missing, is not a regular file or
// cannot be read gives a reason too; a file read whole leaves why as it was.
//
// The whole file in a new array that the caller deletes with delete[]; nullptr and length 0
// when it is not read.
unsigned char* readFileBytes(const std::string& path, std::int64_t& length, std::int64_t limit,
                             std::string* why = nullptr);
// Empty when the file is not read.
std::vector<unsigned char> readFileToVector(const std::string& path, std::int64_t limit, std::string* why = nullptr);
// Whether a new file is flushed to the disk before it takes its name. A file the user keeps
// is. A scratch file is not: the program writes it for itself and reads it back in the same
// run (the layer pictures of a PSD import, packed into an atlas), so a crash loses nothing the
// user had, and a flush of each of thousands of them would cost more than the rest of the work.
enum class fileFlush { toDisk, none };
// The two writers replace the file through a temporary beside it, so a failed write keeps
// the previous content; they return false on failure (a write past the file-size limit
// included: its signal is ignored), with errno telling why. The new file reaches the disk
// before it replaces the old one (unless it is a scratch file), and takes the old one's
// permissions.
bool writeVectorToFile(const std::vector<unsigned char>& bytes, const std::string& path,
                       fileFlush flush = fileFlush::toDisk);
// As writeVectorToFile, for bytes held elsewhere (a serialiser's own buffer).
bool writeBytesToFile(const std::string& path, const void* data, std::size_t size,
                      fileFlush flush = fileFlush::toDisk);
// Writes a new file beside target through fill (which returns false on failure) and
// renames it over target. On failure the temporary is removed and target is untouched.
// The new file is on disk before it replaces the old one (unless it is a scratch file), and
// it keeps the old one's permissions. For writers that stream more than they could hold in
// memory.
bool replaceFile(const std::string& target, const std::function<bool(int fd)>& fill,
                 fileFlush flush = fileFlush::toDisk);
// Writes all the bytes to the descriptor, going on after interruptions; false on failure.
bool writeAll(int fd, const void* data, std::size_t size);
// Empty when the file is not read.
std::string readFileToString(const std::string& path, std::int64_t limit, std::string* why = nullptr);
// "<path> is 5 GB, more than the 1 GB a file of its kind can be": the refusal of a file
// of that size (bytes) over the limit.
std::string tooLargeReason(const std::string& path, std::int64_t bytes, std::int64_t limit);
// A size for people to read: "17 bytes", "3.2 KB", "40 GB" (units of 1024).
std::string describeByteCount(std::int64_t bytes);
bool writeStringToFile(const std::string& path, const std::string& text);
// Copies source over target; nothing happens when the two paths are equal. The copy is
// written beside the target and renamed over it, so a failed copy leaves the target as it
// was. Returns false, with a message, when the copy failed.
bool fileCopy(const std::string& source, const std::string& target);
// Removes from the folder the temporaries that a save killed part-way left behind
// ("<name>.tmp<pid>_<n>"), except those of a program still running. Returns how many went.
int removeStaleTemporaries(const std::string& folder);
// CRC-32 of the file's bytes, read piece by piece; 0 when it cannot be read.
std::uint32_t fileCrc32(const std::string& path);

// base when nothing is there, else the first of base + ".1", ".2", ... that is free: where a
// damaged file is moved aside without covering an earlier one.
std::string firstFreePath(const std::string& base);
// Sets a file that cannot be read out of the way of a save that would replace it: renamed (never
// copied: it may be gigabytes) to the first free of path + ".damaged", ".damaged.1", ... The
// new path; empty when it could not be renamed, with the reason in why (when given).
std::string setFileAside(const std::string& path, std::string* why = nullptr);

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
