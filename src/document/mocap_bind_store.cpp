#include "document/mocap_bind_store.h"

#include <nlohmann/json.hpp>

#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "platform/report.h"

namespace MocapUtil {

namespace {

// A parsed object, or a discarded value for a file that is no JSON or nests too deep for the
// recursive walks over it.
nlohmann::json parseStoreFile(const std::string& text)
{
    if (dataExSerialize::findTooDeepJson(text) >= 0) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

nlohmann::json& getBindStore()
{
    static nlohmann::json store = nlohmann::json::object();
    return store;
}

bool loadBindStore(const std::string& path)
{
    const nlohmann::json doc = parseStoreFile(readFileToString(path));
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
        doc = parseStoreFile(readFileToString(path));
        if (!doc.is_object()) {
            tvk::report() << "MocapUtil::saveBindStore() - ERROR! " << path
                          << " is not a JSON object; the motion bindings are not written into it.";
            return false;
        }
    }
    doc[kBindStoreKey] = getBindStore();
    return writeStringToFile(path, doc.dump(4));
}

} // namespace MocapUtil
