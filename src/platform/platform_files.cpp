/*
 * Finds resource files and does small file system jobs: checking, creating and copying, and naming
 * the temporary and documents folders. File system errors are taken as error codes, so they end in
 * an empty path, a printed line or no action rather than an exception. The resource lookup reads
 * an override folder kept in an unlocked static, which is why it has to be set before lookups
 * begin.
 */
#include "platform/platform_services.h"
#include "platform/report.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const fs::path& executableFolder()
{
    // Worked out once, on the first call. If the link cannot be read, the working folder of that
    // moment stands in for good.
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::current_path(ec) : exe.parent_path();
    }();
    return folder;
}

// A resource name stays inside the resources folder: no absolute path, no "..".
bool isPlainResourceName(const fs::path& name)
{
    if (name.empty() || name.is_absolute())
        return false;
    // Compared part by part, so "a..b.png" passes while "icons/../b.png" is refused.
    for (const fs::path& part : name)
        if (part == "..")
            return false;
    return true;
}

fs::path& resourceFolderOverride()
{
    static fs::path folder;
    return folder;
}

} // namespace

void setResourceFolder(const std::string& folder) { resourceFolderOverride() = folder; }

std::string getResourcePathString(const std::string& name, const std::string& extension)
{
    const fs::path file = extension.empty() ? name : name + "." + extension;
    if (isPlainResourceName(file)) {
        std::error_code ec;
        // Once set, this is the only folder searched: the loop below runs only while it is empty.
        const fs::path& chosen = resourceFolderOverride();
        if (!chosen.empty() && fs::is_regular_file(chosen / file, ec))
            return (chosen / file).string();
        // Beside the executable first; then upwards, which finds the source tree's
        // resources for programs run from a build folder inside it.
        for (fs::path folder = executableFolder(); chosen.empty(); folder = folder.parent_path()) {
            const fs::path candidate = folder / "resources" / file;
            if (fs::is_regular_file(candidate, ec))
                return candidate.string();
            // The root is its own parent, so this ends the search for a missing file. From
            // /opt/app/bin the folders tried are /opt/app/bin, /opt/app, /opt and /.
            if (folder == folder.parent_path())
                break;
        }
    }
    tvk::report() << "getResourcePathString() - WARNING! No file found in resource! File is: " << name;
    return {};
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void createDirector(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    bool ok = fs::is_directory(status);
    if (!ok && !fs::exists(status))
        ok = fs::create_directories(path, ec) && !ec;
    // Something other than a folder in the way is a failure too, not "Created".
    if (!ok) {
        tvk::reportError() << "Error: Create folder failed " << path;
        return;
    }
    tvk::report() << "createDirector() - Created: " << path;
}

void platformCopyFile(const std::string& source, const std::string& target)
{
    // The link itself is examined, so a dangling link at the target also counts as existing.
    std::error_code ec;
    // Never over an existing item: copying a folder onto one would merge the two.
    if (fs::exists(fs::symlink_status(target, ec)))
        return;
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
}

std::string getTempDirectory()
{
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps back() below valid.
    std::string folder = env && *env ? env : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string getDocumentsDirectory()
{
    std::string folder;
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents)
        folder = documents;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/Documents";
    // An unknown folder must stay empty: adding the slash would turn it into "/", the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}
