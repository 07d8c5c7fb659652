/*
 * Reads whole files into memory and saves files so that a target passes from its old content to
 * the new in one rename. The readers hand a buffer-making callback to readRegularFile, which opens
 * through openRegularFile and checks kind and size before asking for memory. The single-file
 * writers and fileCopy hand a fill callback to replaceFile, which runs it on the descriptor of a
 * fresh temporary, while replaceFiles gives its callbacks a path. Both build temporary names in
 * the pattern that removeStaleTemporaries parses, so the pattern and that parser must change
 * together. The rest splits paths and names as plain text, without touching the disk.
 */
#include "foundation/file_util.h"
#include "platform/report.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/string_util.h"
#include "platform/platform_services.h"

namespace {

// A regular file opened for reading, or -1. Opened without waiting, so a pipe put in its
// place is refused rather than blocking until something writes to it.
int openRegularFile(const std::string& path, std::int64_t& size)
{
    // O_CLOEXEC keeps the descriptor from leaking into a program started while the file is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that will be read even if the path is replaced meanwhile. A folder opens for reading as well
    // and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = info.st_size;
    return fd;
}

// Reads the file whole into buffer (which makes room for size bytes) when it is a regular
// file of at most limit bytes; the count read (a file that shrank while being read yields
// what was there), or -1, with the reason in why, when it is not read. The size is checked
// before anything is allocated, and an allocation that fails refuses the file.
std::int64_t readRegularFile(const std::string& path, std::int64_t limit, std::string* why,
                             const std::function<char*(std::size_t)>& buffer)
{
    // Records the reason, if the caller wants one, and yields the -1 that every refusal returns.
    const auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return std::int64_t(-1);
    };
    std::int64_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0) return refuse(path + " cannot be read: it is missing or is not a file");
    if (size > limit) {
        ::close(fd);
        return refuse(tooLargeReason(path, size, limit));
    }
    char* data = nullptr;
    try {
        // The callback owns the memory and returns only a pointer into it, which is how one reader
        // serves arrays, vectors and strings. It runs once, and its storage must stay put until
        // the loop below is done.
        data = buffer(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return refuse(path + " is " + describeByteCount(size) + ", more than there is memory for");
    }
    std::int64_t done = 0;
    bool failed = false;
    // A read may deliver less than was asked for, so the loop goes on from done. It never asks for
    // more than the size seen at opening, so a file that grows meanwhile is cut off there and
    // cannot overrun the buffer.
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, static_cast<std::size_t>(size - done));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes mean the file ended early, which is no failure; only a negative result is.
        failed = got < 0;
        if (got <= 0) break;
        done += got;
    }
    // Saved before close, which may overwrite errno and so change the reason given below.
    const int error = errno;
    ::close(fd);
    if (failed) return refuse(path + " cannot be read: " + std::strerror(error));
    return done;
}

// A write past the process's file-size limit raises SIGXFSZ, which ends the program by
// default; ignored, the write fails instead and the save reports it, keeping the old file.
// Set before every save, since anything may have restored the default since the last one.
void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// A temporary is named "<target>.tmp<pid>_<n>".
constexpr const char* kTemporaryMark = ".tmp";

// Flushes the folder's entry for a file just renamed into it.
void syncFolderOf(const std::string& path)
{
    // A bare name such as "a.txt" has an empty parent, for which "." is opened instead.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened by now, so a folder that cannot be opened is passed over and
    // the save still counts as done.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool writeAll(int fd, const void* bytes, std::size_t size)
{
    const char* data = static_cast<const char*>(bytes);
    while (size > 0) {
        // A write may take only part of the bytes: if 4096 of 10000 go out, the next round starts
        // 4096 further on with 5904 left.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool replaceFile(const std::string& target, const std::function<bool(int fd)>& fill, fileFlush flush)
{
    ignoreFileSizeSignal();
    // Atomic and shared by all calls, so two threads saving the same target at once get different
    // temporaries.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // O_EXCL makes the open fail when the name is taken, so an existing file is never written
    // into. Only that failure (EEXIST) moves on to the next number, at most 100 times; any other,
    // such as a missing folder, would recur and ends the save at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + kTemporaryMark + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // A new file has the mode the umask gives it.
    struct stat previous {};
    // Set before fill runs, so the content is never on disk under a mode other than the target's.
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
    if (::stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        ::fchmod(fd, previous.st_mode & 07777);
    // The flush must come before the rename: otherwise a crash could leave the target's name on a
    // file whose bytes never reached the disk.
    const bool written = fill(fd) && (flush == fileFlush::none || ::fsync(fd) == 0);
    // Closed whether or not fill succeeded, and its result counts, since some file systems report
    // a failed write only here.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        // Callers read errno to learn why the save failed, so it is kept across the removal of the
        // temporary.
        const int error = errno;
        std::remove(temp.c_str());
        errno = error;
        return false;
    }
    // The rename itself lives in the folder, so it needs a flush of its own to outlast a crash.
    if (flush == fileFlush::toDisk) syncFolderOf(target);
    return true;
}

std::string firstFreePath(const std::string& base)
{
    std::string candidate = base;
    std::error_code ec;
    // With base and base + ".1" both taken, the result is base + ".2".
    for (int n = 1; std::filesystem::exists(candidate, ec); ++n)
        candidate = base + "." + std::to_string(n);
    return candidate;
}

std::string setFileAside(const std::string& path, std::string* why)
{
    // For "a.dat" this gives "a.dat.damaged", or "a.dat.damaged.1" when that is taken. It stays in
    // the same folder, so the rename moves no data.
    const std::string aside = firstFreePath(path + ".damaged");
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (!error) return aside;
    if (why) *why = error.message();
    return "";
}

bool fileExists(const std::string& path)
{
    std::int64_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Reached when the open was refused. A missing file stays silent, and so does a regular one
    // that may not be read; only something of another kind is reported.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        tvk::report() << "fileExists() - ERROR! " << path << " is not a regular file; it is not read.";
    return false;
}

void removeFile(const std::string& path)
{
    std::remove(path.c_str());
}

std::streampos getFileSize(const std::string& path)
{
    std::int64_t size = -1;
    const int fd = openRegularFile(path, size);
    if (fd < 0) return std::streampos(std::streamoff(-1));
    ::close(fd);
    return std::streampos(std::streamoff(size));
}

int getFileLength(const std::string& path)
{
    const std::int64_t size = std::streamoff(getFileSize(path));
    // The -1 of a failed getFileSize is not above INT_MAX and passes through unchanged.
    return size > INT_MAX ? -1 : static_cast<int>(size);
}

unsigned char* readFileBytes(const std::string& path, std::int64_t& length, std::int64_t limit, std::string* why)
{
    length = 0;
    std::unique_ptr<unsigned char[]> bytes;
    const std::int64_t read = readRegularFile(path, limit, why, [&](std::size_t size) {
        // An array of zero elements still has a non-null address, so an empty file returns a
        // pointer with length 0, while a failed read returns nullptr.
        bytes = std::make_unique<unsigned char[]>(size);
        return reinterpret_cast<char*>(bytes.get());
    });
    if (read < 0) return nullptr;
    length = read;
    // Until this release the unique_ptr owns the array, so a read that fails after the allocation
    // frees it on the way out.
    return bytes.release();
}

std::vector<unsigned char> readFileToVector(const std::string& path, std::int64_t limit, std::string* why)
{
    std::vector<unsigned char> bytes;
    const std::int64_t read = readRegularFile(path, limit, why, [&](std::size_t size) {
        bytes.resize(size);
        return reinterpret_cast<char*>(bytes.data());
    });
    // Cuts the vector to what was really read: a file that shrank leaves no zero bytes at the end,
    // and a failed read leaves nothing of its partial content.
    bytes.resize(static_cast<std::size_t>(read < 0 ? 0 : read));
    return bytes;
}

bool writeVectorToFile(const std::vector<unsigned char>& bytes, const std::string& path, fileFlush flush)
{
    return writeBytesToFile(path, bytes.data(), bytes.size(), flush);
}

bool writeBytesToFile(const std::string& path, const void* data, std::size_t size, fileFlush flush)
{
    return replaceFile(path, [&](int fd) { return writeAll(fd, data, size); }, flush);
}

std::string readFileToString(const std::string& path, std::int64_t limit, std::string* why)
{
    std::string text;
    const std::int64_t read = readRegularFile(path, limit, why, [&](std::size_t size) {
        text.resize(size);
        return text.data();
    });
    text.resize(static_cast<std::size_t>(read < 0 ? 0 : read));
    return text;
}

std::string describeByteCount(std::int64_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // 1536 bytes become 1.5 in the first unit, giving "1.5 KB". The unit test keeps the index
    // inside the table; the largest 64-bit count comes to about 8 EB.
    while (value >= 1024.0 && unit + 1 < int(std::size(units))) {
        value /= 1024.0;
        ++unit;
    }
    // One decimal, none for a whole number ("256 MB", "1.5 GB").
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string number = text;
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    return number + " " + units[unit];
}

std::string tooLargeReason(const std::string& path, std::int64_t bytes, std::int64_t limit)
{
    return path + " is " + describeByteCount(bytes) + ", more than the " + describeByteCount(limit) +
           " a file of its kind can be";
}

bool writeStringToFile(const std::string& path, const std::string& text)
{
    return replaceFile(path, [&](int fd) { return writeAll(fd, text.data(), text.size()); });
}

bool fileCopy(const std::string& source, const std::string& target)
{
    if (source == target) return true;
    // Checked before opening: a pipe would block the open.
    std::ifstream in;
    if (isRegularFile(source)) in.open(source, std::ios::binary);
    const bool copied = in.is_open() && replaceFile(target, [&](int fd) {
        char buffer[65536];
        // The last, short read sets the stream's end and fail flags, yet gcount still tells how
        // much arrived. A file of 70000 bytes goes out as 65536 and then 4464, after which the
        // loop ends.
        while (in) {
            in.read(buffer, sizeof buffer);
            if (!writeAll(fd, buffer, static_cast<std::size_t>(in.gcount()))) return false;
        }
        // The loop also ends on a read error; only reaching the end of the source counts as a full
        // copy, and anything else makes replaceFile drop the temporary.
        return in.eof();
    });
    if (!copied) {
        tvk::report() << "fileCopy() - ERROR! Could not copy " << source << " to " << target;
        return false;
    }
    tvk::report() << "fileCopy() - Copied " << source << " to " << target;
    return true;
}

std::uint32_t fileCrc32(const std::string& path)
{
    std::int64_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0) return 0;
    std::uint32_t crc = 0;
    unsigned char buffer[65536];
    // The checksum is carried from piece to piece, so a file of any size needs only this one
    // buffer.
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        crc = crc32Update(crc, buffer, std::size_t(got));
    }
    ::close(fd);
    return crc;
}

namespace {
std::size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}
} // namespace

std::string getFileNameFromPath(const std::string& path)
{
    const std::size_t at = lastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

std::string getFolderFromPath(const std::string& path)
{
    const std::size_t at = lastSeparator(path);
    // A file directly under the root, such as "/a.png", gives an empty folder.
    return at == std::string::npos ? path : path.substr(0, at);
}

std::string getFileExtension(const std::string& name)
{
    // Expects a name without its folders, since a dot in a folder name would count too. "a.tar.gz"
    // gives "gz", and removeFileExtension gives "a.tar".
    const std::size_t at = name.find_last_of('.');
    return at == std::string::npos ? std::string() : name.substr(at + 1);
}

std::string removeFileExtension(const std::string& name)
{
    const std::size_t at = name.find_last_of('.');
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string getPathSeparator()
{
    return "/";
}

int removeStaleTemporaries(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The last mark is taken, so a target whose own name contains ".tmp" is still parsed
        // right. A name that begins with the mark has no target and is left alone.
        const std::size_t at = name.rfind(kTemporaryMark);
        if (at == std::string::npos || at == 0) continue;
        const std::string tail = name.substr(at + std::strlen(kTemporaryMark));
        const std::size_t underscore = tail.find('_');
        // Ten digits hold any 32-bit number, which covers the counter, and keep stoll below from
        // overflowing.
        const auto digits = [](const std::string& part) {
            return !part.empty() && part.size() <= 10 &&
                   part.find_first_not_of("0123456789") == std::string::npos;
        };
        if (underscore == std::string::npos || !digits(tail.substr(0, underscore)) ||
            !digits(tail.substr(underscore + 1)))
            continue;
        // A save still running, here or in another program, owns its temporary.
        const long long pid = std::stoll(tail.substr(0, underscore));
        // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does
        // but belongs to another user. The range test comes first because kill takes 0 as the
        // caller's whole process group.
        if (pid == ::getpid() || (pid > 0 && pid <= INT_MAX && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)))
            continue;
        // is_regular_file follows links, so a link to a file needs the second test to be left
        // alone.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (fs::remove(it->path(), ec)) ++removed;
    }
    return removed;
}

bool replaceFiles(const std::vector<std::pair<std::string, std::function<bool(const std::string& temporary)>>>& files)
{
    static std::atomic<unsigned> counter{0};
    std::vector<std::string> temporaries;
    const auto discard = [&temporaries] {
        for (const std::string& temp : temporaries) std::remove(temp.c_str());
        return false;
    };
    for (const auto& [target, fill] : files) {
        std::string temp;
        std::error_code ec;
        do {
            temp = target + kTemporaryMark + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        } while (std::filesystem::exists(temp, ec));
        // Listed before fill runs, so that a half-written temporary is removed as well when fill
        // fails.
        temporaries.push_back(temp);
        if (!fill(temp)) return discard();
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].first.c_str()) != 0) return discard();
        syncFolderOf(files[i].first);
    }
    return true;
}
