#include "model/runtime_json_member.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include <rapidjson/error/en.h>

#include "foundation/data_serialize.h"
#include "foundation/file_util.h"

bool addRuntimeJsonMember(const std::string& path, const std::string& key, const char* caller,
                          const std::function<rapidjson::Value*(rapidjson::Document&)>& makeValue)
{
    rapidjson::Document doc;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        const std::string text = readFileToString(path);
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError() || !doc.IsObject()) {
            std::cout << caller << " - ERROR! " << path << " is not a JSON object ("
                      << (doc.HasParseError() ? rapidjson::GetParseError_En(doc.GetParseError())
                                              : "another JSON value")
                      << "); " << key << " was not written.\n";
            return false;
        }
    } else {
        doc.SetObject();
    }

    dataExSerialize::putMember(doc, doc, key, *makeValue(doc));
    return writeJsonToFile(path, doc);
}
