#pragma once

// Whether the online service publishes a version other than this program's. Nothing in the
// program asks yet.

#include <functional>
#include <string>

// The document's "version" string differs from appVersion byte for byte ("1.2.0" is not
// "1.2"). False for text that is no JSON object or has no "version" string.
bool compareOnlineVersion(const std::string& documentText, const std::string& appVersion);

// Fetches "mac_version.json" from the online service on a worker and compares it with this
// program's version, logging both when they differ; done gets the answer on the main thread.
// False at once, with nothing requested, while the service has no address; false when the
// fetch fails.
void checkOnlineVersion(std::function<void(bool)> done);
