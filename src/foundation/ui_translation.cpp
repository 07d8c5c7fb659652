/*
 * Keeps one process-wide table, source text to language code to translation, together with the
 * current language. loadTranslations() fills it from JSON and translateText() reads it, falling
 * back to the source text at every miss, so callers get a text to show even before a load.
 */
#include "foundation/ui_translation.h"
#include "platform/report.h"

#include <rapidjson/document.h>

#include <unordered_map>

#include "foundation/json_read_write.h"

namespace {

using LanguageMap = std::unordered_map<std::string, std::string>;

struct TranslationTable {
    std::string language = "EN";
    std::unordered_map<std::string, LanguageMap> texts;
};

TranslationTable& table()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static TranslationTable t;
    return t;
}

std::string text(const rapidjson::Value& v)
{
    // The explicit length keeps zero characters inside a JSON string.
    return std::string(v.GetString(), v.GetStringLength());
}

} // namespace

void setCurrentLanguage(const std::string& code)
{
    table().language = code;
}

// The reference stays bound to the stored string and shows later changes of language.
const std::string& getCurrentLanguage()
{
    return table().language;
}

std::string translateText(const std::string& source)
{
    const TranslationTable& t = table();
    if (t.language == "EN")
        return source;
    const auto entry = t.texts.find(source);
    if (entry == t.texts.end())
        return source;
    const auto translation = entry->second.find(t.language);
    return translation == entry->second.end() ? source : translation->second;
}

bool loadTranslations(const std::string& json)
{
    auto& texts = table().texts;
    texts.clear();

    rapidjson::Document doc;
    std::string why;
    if (!dataExSerialize::parseJson(doc, json, &why)) {
        tvk::report() << "loadTranslations() - ERROR! Cannot parse the translations: " << why;
        return false;
    }
    if (!doc.IsObject()) {
        tvk::report() << "loadTranslations() - ERROR! The translations are not a JSON object!";
        return false;
    }

    for (const auto& entry : doc.GetObject()) {
        const std::string source = text(entry.name);
        // Created before the shape check, so a skipped entry leaves an empty map, which
        // translateText() treats as a miss. A source text that occurs twice adds to the same map,
        // and the later translation wins for a language.
        LanguageMap& languages = texts[source];
        if (!entry.value.IsObject()) {
            tvk::report() << "loadTranslations() - WARNING! Skipping " << source << ": not an object!";
            continue;
        }
        for (const auto& translation : entry.value.GetObject()) {
            if (!translation.value.IsString()) {
                tvk::report() << "loadTranslations() - WARNING! Skipping the " << text(translation.name)
                              << " translation of " << source << ": not a string!";
                continue;
            }
            languages[text(translation.name)] = text(translation.value);
        }
    }
    return true;
}
