#include "document/clip_sections.h"

namespace tvk::engine_state {

namespace {

// One prefix per manager kind of a clip; the clip name follows each.
const char* const kClipSectionPrefixes[] = {
    "BonesMotorManager.",      "DeformMotorManager.",     "UVMotorManager.",    "OpacityMotorManager.",
    "WarpMotorManager.",       "ForceFieldMotorManager.", "LayerMotorManager.", "EventsMotorManager.",
    "ControllerMotorManager.", "ParticlesManager.",       "soundMotorManager."};

} // namespace

std::vector<std::string> clipSectionKeys(const std::string& clipName)
{
    std::vector<std::string> keys;
    for (const char* prefix : kClipSectionPrefixes)
        keys.push_back(prefix + clipName);
    return keys;
}

std::string clipOfSection(const std::string& key)
{
    for (const char* prefix : kClipSectionPrefixes) {
        const std::size_t length = std::char_traits<char>::length(prefix);
        if (key.size() > length && key.compare(0, length, prefix) == 0) return key.substr(length);
    }
    return {};
}

void removeClipSections(rapidjson::Value& document, const std::string& clipName)
{
    if (!document.IsObject()) return;
    for (const std::string& key : clipSectionKeys(clipName)) {
        // A document may hold a key twice until its save drops duplicates.
        while (document.EraseMember(rapidjson::StringRef(key.data(), key.size()))) {
        }
    }
}

} // namespace tvk::engine_state
