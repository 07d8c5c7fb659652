#include "runtime/tarvick_json_data.h"
#include "platform/report.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>

#include <minizip/unzip.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"

namespace {

// Iterative parsing keeps a deeply nested (damaged) file from exhausting the stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// Takes the bytes, NUL-terminates them and parses them in place.
bool parseText(std::vector<char>&& bytes, TarvickJSONData& data)
{
    data.parsed = false;
    data.document.SetNull();
    data.text = std::move(bytes);
    data.text.push_back('\0');
    data.document.ParseInsitu<kParseFlags>(data.text.data());
    if (data.document.HasParseError()) {
        tvk::reportError() << "LoadTarvickJSONData() - Error parsing JSON!";
        data.document.SetNull();
        return false;
    }
    data.parsed = true;
    return true;
}

// The current entry's bytes; false when they cannot be read in full or fail their checksum.
// The buffer takes the declared size (within the limits) once and never grows: the reader
// inflates no further than the header says.
bool readCurrentEntry(unzFile zip, uint64_t declaredSize, std::vector<char>& out)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    out.reserve(size_t(declaredSize) + 1);
    std::vector<char> chunk(size_t(1) << 16);
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (uint64_t(got) > declaredSize - out.size()) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk.data(), chunk.data() + got);
    }
    // Closing checks the CRC once the entry was read to its end.
    const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
    return ok && crcOk && out.size() == declaredSize;
}

// The most the entry may inflate to: the runtime data's limit, and the ratio to the compressed
// bytes, which can be no more than the archive holds whatever the header says.
uint64_t entryBound(const std::string& zipPath, const unz_file_info64& info, const ZipEntryLimits& limits,
                    uint64_t& packed)
{
    std::error_code error;
    const uint64_t archiveBytes = std::filesystem::file_size(zipPath, error);
    packed = error ? info.compressed_size : std::min<uint64_t>(info.compressed_size, archiveBytes);
    const uint64_t byRatio = packed > limits.maxBytes / std::max<uint64_t>(limits.maxRatio, 1)
                                 ? limits.maxBytes
                                 : packed * limits.maxRatio;
    return std::min(limits.maxBytes, byRatio);
}

} // namespace

bool LoadTarvickJSONData(const std::string& path, TarvickJSONData& data)
{
    std::string unread;
    std::vector<unsigned char> bytes = readFileToVector(path, fileLimits::kRuntimeCharacter, &unread);
    if (!unread.empty()) tvk::reportError() << "LoadTarvickJSONData() - Cannot read " << path << ": " << unread;
    return parseText(std::vector<char>(bytes.begin(), bytes.end()), data);
}

bool LoadTarvickZipJSONData(const std::string& zipPath, TarvickJSONData& data, const ZipEntryLimits& limits)
{
    data.parsed = false;
    unzFile zip = unzOpen64(zipPath.c_str());
    if (zip == nullptr) {
        tvk::report() << "mz_zip_reader_init_file() failed!";
        return false;
    }
    unz_file_info64 info{};
    if (unzGoToFirstFile(zip) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        tvk::report() << "mz_zip_reader_file_stat() failed!";
        unzClose(zip);
        return false;
    }
    uint64_t packed = 0;
    const uint64_t bound = entryBound(zipPath, info, limits, packed);
    if (info.uncompressed_size > bound) {
        tvk::report() << "LoadTarvickZipJSONData() - ERROR! The first file of " << zipPath
                      << " would inflate to " << info.uncompressed_size << " bytes, more than the " << bound
                      << " a runtime file may (" << limits.maxBytes << " bytes at most, " << limits.maxRatio
                      << " times its " << packed << " compressed bytes); it is not read.";
        unzClose(zip);
        tvk::report() << "mz_zip_reader_extract_file_to_heap() failed!";
        return false;
    }
    std::vector<char> bytes;
    bool read = false;
    try {
        read = readCurrentEntry(zip, info.uncompressed_size, bytes);
    } catch (const std::bad_alloc&) {
        tvk::report() << "LoadTarvickZipJSONData() - ERROR! No memory for the " << info.uncompressed_size
                      << " bytes of the first file of " << zipPath << ".";
    }
    unzClose(zip);
    if (!read) {
        tvk::report() << "mz_zip_reader_extract_file_to_heap() failed!";
        return false;
    }
    return parseText(std::move(bytes), data);
}
