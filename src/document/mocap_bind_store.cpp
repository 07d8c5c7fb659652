/*
 * Holds the bindings in one JSON object and moves it in and out of a single member of a larger
 * JSON file. Loading assigns the store only after both type checks pass, and saving first reads
 * the existing file so that its other members survive.
 */
#include "document/mocap_bind_store.h"

#include <nlohmann/json.hpp>

#include "foundation/bounded_json.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/report.h"

namespace MocapUtil {

nlohmann::json& getBindStore()
{
    // Starts as an object, not null: a store never filled is then saved as {}, which loadBindStore
    // accepts.
    static nlohmann::json store = nlohmann::json::object();
    return store;
}

bool loadBindStore(const std::string& path)
{
    const nlohmann::json doc = dataExSerialize::parseBoundedJson(readFileToString(path, fileLimits::kProjectMeta));
    if (!doc.is_object()) return false;
    const auto member = doc.find(kBindStoreKey);
    if (member == doc.end() || !member->is_object()) return false;
    getBindStore() = *member;
    return true;
}

bool saveBindStore(const std::string& path)
{
    nlohmann::json doc = nlohmann::json::object();
    if (fileExists(path)) {
        std::string unread;
        doc = dataExSerialize::parseBoundedJson(readFileToString(path, fileLimits::kProjectMeta, &unread));
        if (!doc.is_object()) {
            tvk::report() << "MocapUtil::saveBindStore() - ERROR! " << (unread.empty() ? path + " is not a JSON object" : unread)
                          << "; the motion bindings are not written into it.";
            return false;
        }
    }
    doc[kBindStoreKey] = getBindStore();
    return writeStringToFile(path, doc.dump(4));
}

} // namespace MocapUtil
