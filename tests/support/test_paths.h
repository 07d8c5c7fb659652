#pragma once

#include <filesystem>
#include <string>

namespace tvk::test {

// Small fixtures checked into tests/data.
inline std::filesystem::path dataPath(const std::string& name)
{
    return std::filesystem::path(TVK_TEST_DATA_DIR) / name;
}

} // namespace tvk::test
