/*
 * Reads a version string out of a small JSON document and tells whether it differs from a given
 * one, either for text at hand or for a document fetched in the background. The fetch and the
 * comparison run on a worker queue, and only the answer travels back to the main thread.
 */
#include "app/start/version_check.h"

#include "app/start/online_content.h"
#include "foundation/json_read_write.h"
#include "platform/dispatch.h"
#include "platform/report.h"
#include "platform/version.h"

#include <QCoreApplication>

namespace {

// The published version, or false when the document has none.
bool publishedVersion(const std::string& documentText, std::string& version)
{
    rapidjson::Document document;
    // FindMember needs an object, so arrays and bare values are turned away first.
    if (!dataExSerialize::parseJson(document, documentText) || !document.IsObject()) return false;
    const auto found = document.FindMember("version");
    if (found == document.MemberEnd() || !found->value.IsString()) return false;
    version.assign(found->value.GetString(), found->value.GetStringLength());
    return true;
}

} // namespace

bool compareOnlineVersion(const std::string& documentText, const std::string& appVersion)
{
    std::string online;
    if (!publishedVersion(documentText, online) || online == appVersion) return false;
    tvk::report() << "Online App version is: " << online << " and current App version is: " << appVersion;
    return true;
}

void checkOnlineVersion(std::function<void(bool)> done)
{
    const std::string url = onlineContent::serviceUrl("mac_version.json");
    if (url.empty()) {
        // This path calls done before returning, on the caller's own thread.
        done(false);
        return;
    }
    tvk::dispatch::globalQueue().async([url, done = std::move(done)] {
        const onlineContent::fetchResult fetched = onlineContent::fetchDocument(
            url, onlineContent::kRequestTimeout, onlineContent::kMaxDocumentBytes);
        // A failed fetch is never parsed, and it reports false just as an equal version does.
        const bool differs = fetched.ok && compareOnlineVersion(fetched.data, tvk::versionString());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, differs] { done(differs); }, Qt::QueuedConnection);
    });
}
