#pragma once

#include <string>

// Process-wide table that translates the English texts of the widget windows into the
// current language. Main thread only.

// The language code translations are looked up for; "EN" at start-up.
void setCurrentLanguage(const std::string& code);
const std::string& getCurrentLanguage();

// The translation of text into the current language, or text itself when the language is
// "EN" or the table has no such translation.
std::string translateText(const std::string& text);

// Replaces the whole table with a JSON object of source texts, each mapping language codes
// to translations. Returns false, leaving the table empty, when the text is not a JSON
// object; entries of the wrong shape are skipped with a warning.
bool loadTranslations(const std::string& json);
