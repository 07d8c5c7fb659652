#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/file_limits.h"

// A runtime character file parsed in place: the document's strings point into `text`, so
// the two live and die together. The character and its clips copy what they need, so the
// data may be released once they are made.
struct TarvickJSONData {
    TarvickJSONData() = default;
    TarvickJSONData(const TarvickJSONData&) = delete;
    TarvickJSONData& operator=(const TarvickJSONData&) = delete;

    // The file's text, NUL-terminated.
    std::vector<char> text;
    // The root value, and the arena that holds every parsed node.
    rapidjson::Document document;
    // False until a parse succeeded; the document is unusable while false.
    bool parsed = false;
};

// Reads the whole file and parses it into `data`; false (with a message on the error
// stream) when it cannot be read or parsed.
bool LoadTarvickJSONData(const std::string& path, TarvickJSONData& data);
// What the first entry of a zipped runtime file may inflate to.
struct ZipEntryLimits {
    // The text is kept whole and parsed in place into nodes of 16 bytes, several for each
    // number of the text: beyond a gigabyte the runtime data could not be held.
    uint64_t maxBytes = uint64_t(fileLimits::kRuntimeCharacter);
    // Times the compressed bytes: our runtime files pack some ten times, a clip that holds still
    // for thousands of frames some two hundred; an entry packed tighter is a zip bomb.
    uint64_t maxRatio = 256;
};

// Parses the first entry of a zip archive; false (with a message) when the archive cannot be
// opened, its first entry cannot be read, or the entry does not parse. An entry whose size is
// beyond the limits is refused before it is inflated; the entry is read into a buffer of its
// stated size and refused as soon as it inflates past it.
bool LoadTarvickZipJSONData(const std::string& zipPath, TarvickJSONData& data,
                            const ZipEntryLimits& limits = {});
