#pragma once

// What the fuzz targets share: the input as a file in a folder of this process (most readers
// open a path) or as a JSON document, and a quiet standard output (the readers report every
// damage they meet there, which would slow the fuzzer down and bury its own report).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "foundation/data_serialize.h"
#include "foundation/json_read_write.h"
#include "state/engine_state.h"

namespace tvk::fuzz {

// Removed when the process ends. Never destroyed itself: the removal runs after the
// destructors of function statics.
inline const std::string& scratchFolder()
{
    static const std::string* folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("tvk_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        auto* path = new std::string(dir.string());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return path;
    }();
    return *folder;
}

// Writes the bytes to the named file of the scratch folder and gives its path.
inline std::string inputFile(const uint8_t* data, size_t size, const std::string& name)
{
    const std::string path = scratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   std::streamsize(size));
    return path;
}

inline void quiet()
{
    if (!std::getenv("TVK_FUZZ_VERBOSE")) std::freopen("/dev/null", "w", stdout);
}

// For targets whose readers find their files in the open project's folder: that folder is
// the scratch folder.
inline void quietInScratchProject()
{
    quiet();
    tvk::engine_state::setProjectPath(scratchFolder());
}

inline std::string text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// False when the input is not JSON.
inline bool parseJson(rapidjson::Document& doc, const uint8_t* data, size_t size)
{
    return dataExSerialize::parseJson(doc, std::string_view(reinterpret_cast<const char*>(data), size));
}

// Writes a node that was read as a save would, into a document of its own.
inline void writeAgain(dataExSerialize::dataNode& node)
{
    rapidjson::Document out(rapidjson::kObjectType);
    dataExSerialize::dataNode::runPrepareWrite(&node, out);
    node.dataWrite(out);
}

} // namespace tvk::fuzz
