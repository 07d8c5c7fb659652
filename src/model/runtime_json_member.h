#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

// Adds one top-level member to an exported runtime JSON file, after its writer made the file.
// The file is loaded (an empty object when there is none), makeValue builds the member's value
// in that document, an earlier member of the key is replaced, and the file is written back
// beside itself and renamed over. A file that is there but holds no JSON object is reported and
// left as it was. caller names the operation in the messages. False on any failure.
bool addRuntimeJsonMember(const std::string& path, const std::string& key, const char* caller,
                          const std::function<rapidjson::Value*(rapidjson::Document&)>& makeValue);
