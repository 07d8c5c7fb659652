#pragma once

// A whole file as bytes, however large; empty when it cannot be read. For checking what a test
// wrote: the program's own readers bound each read by the kind of file.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tvk::test {

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<unsigned char> fileVector(const std::filesystem::path& path)
{
    const std::string bytes = fileBytes(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

} // namespace tvk::test
