#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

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
// Parses the first entry of a zip archive; false (with a message) when the archive cannot be
// opened, its first entry cannot be read, or the entry does not parse.
bool LoadTarvickZipJSONData(const std::string& zipPath, TarvickJSONData& data);
