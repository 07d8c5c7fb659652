#pragma once

#include "platform/platform_services.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace tvk::test {

// Small fixtures checked into tests/data.
inline std::filesystem::path dataPath(const std::string& name)
{
    return std::filesystem::path(TVK_TEST_DATA_DIR) / name;
}

// Points getResourcePathString at the resource folder the build filled beside tarvick.
inline void useBuiltResources() { setResourceFolder(TVK_RESOURCE_DIR); }

// The program the build made, beside its resource folder.
inline std::filesystem::path builtProgramPath()
{
    return std::filesystem::path(TVK_RESOURCE_DIR).parent_path() / "tarvick";
}

// Where tests write the images they draw, for a person to look at; made on first use.
inline std::filesystem::path screenshotPath(const std::string& name)
{
    const std::filesystem::path folder(TVK_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    return folder / name;
}

// A folder of this test process under the system's temporary folder, for files a test
// writes; made on first use.
inline std::filesystem::path scratchPath(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tvk_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

// The file copied into a folder of fixed name under /tmp, for a window whose expected picture
// shows the path: the same in every run and checkout. Test processes share the folder, so the
// copy is made under a name of this process and renamed into place whole.
inline std::filesystem::path placeAtFixedPath(const std::filesystem::path& file)
{
    const std::filesystem::path folder("/tmp/tvk_pictures");
    std::filesystem::create_directories(folder);
    const std::filesystem::path placed = folder / file.filename();
    const std::filesystem::path part = folder / (file.filename().string() + "." + std::to_string(::getpid()));
    std::filesystem::copy_file(file, part, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(part, placed);
    return placed;
}

} // namespace tvk::test
