#include "runtime/tarvick_json_data.h"
#include "platform/report.h"

#include <cstdint>

#include <minizip/unzip.h>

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
// The declared size is not trusted for the allocation: a damaged header could claim
// gigabytes, so the buffer grows with what is actually read.
bool readCurrentEntry(unzFile zip, uint64_t declaredSize, std::vector<char>& out)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    constexpr size_t kChunk = 1 << 16;
    bool ok = true;
    while (ok) {
        const size_t at = out.size();
        out.resize(at + kChunk);
        const int got = unzReadCurrentFile(zip, out.data() + at, unsigned(kChunk));
        if (got <= 0) {
            out.resize(at);
            ok = got == 0;
            break;
        }
        out.resize(at + size_t(got));
        ok = out.size() <= declaredSize;
    }
    // Closing checks the CRC once the entry was read to its end.
    const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
    return ok && crcOk && out.size() == declaredSize;
}

} // namespace

bool LoadTarvickJSONData(const std::string& path, TarvickJSONData& data)
{
    std::vector<unsigned char> bytes = readFileToVector(path);
    if (bytes.empty() && !fileExists(path)) {
        tvk::reportError() << "LoadTarvickJSONData() - Cannot read " << path;
    }
    return parseText(std::vector<char>(bytes.begin(), bytes.end()), data);
}

bool LoadTarvickZipJSONData(const std::string& zipPath, TarvickJSONData& data)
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
    std::vector<char> bytes;
    const bool read = readCurrentEntry(zip, info.uncompressed_size, bytes);
    unzClose(zip);
    if (!read) {
        tvk::report() << "mz_zip_reader_extract_file_to_heap() failed!";
        return false;
    }
    return parseText(std::move(bytes), data);
}
