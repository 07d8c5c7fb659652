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

} // namespace tvk::test
