#pragma once

// Per-clip sections of the character document. Only the active clip's motor managers are
// alive; every other clip lives as sections of the clip snapshot, named by a manager prefix and
// the clip name.

#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace tvk::engine_state {

// The keys of every section one clip owns in the character document, one per manager kind.
std::vector<std::string> clipSectionKeys(const std::string& clipName);
// The clip a section key belongs to; empty for a key of no clip.
std::string clipOfSection(const std::string& key);
// Removes every section of the clip from a document object.
void removeClipSections(rapidjson::Value& document, const std::string& clipName);

} // namespace tvk::engine_state
