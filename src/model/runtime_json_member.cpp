/*
 * Loads a JSON file or starts an empty object, puts one member into it and writes the whole
 * document back.
 */
#include "model/runtime_json_member.h"
#include "platform/report.h"

#include <filesystem>
#include <system_error>


#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"

bool addRuntimeJsonMember(const std::string& path, const std::string& key, const char* caller,
                          const std::function<rapidjson::Value*(rapidjson::Document&)>& makeValue)
{
    rapidjson::Document doc;
    std::error_code error;
    // With the error_code overload a failed check gives false instead of throwing.
    if (std::filesystem::exists(path, error)) {
        std::string unread;
        const std::string text = readFileToString(path, fileLimits::kRuntimeCharacter, &unread);
        if (!unread.empty()) {
            tvk::report() << caller << " - ERROR! " << unread << "; " << key << " was not written.";
            return false;
        }
        // Preset for text that parses but has another root, such as an array.
        std::string why = "another JSON value";
        if (!dataExSerialize::parseJson(doc, text, &why) || !doc.IsObject()) {
            tvk::report() << caller << " - ERROR! " << path << " is not a JSON object (" << why << "); "
                          << key << " was not written.";
            return false;
        }
    } else {
        doc.SetObject();
    }

    // The value is built inside doc so that it can use its allocator. makeValue must not return
    // null, as the result is dereferenced at once.
    dataExSerialize::putMember(doc, doc, key, *makeValue(doc));
    return writeJsonToFile(path, doc);
}
