#include "sound/phoneme_file.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

// The C library's integer reading (optional sign, leading digits, no digits giving 0), but
// refusing what would not fit rather than overflowing.
bool readPhonemeTime(const std::string& piece, int& time)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '+' || piece[at] == '-')) negative = piece[at++] == '-';
    long long value = 0;
    for (; at < piece.size() && std::isdigit(static_cast<unsigned char>(piece[at])); ++at) {
        value = value * 10 + (piece[at] - '0');
        if (value > kMaxPhonemeTime) return false;
    }
    time = int(negative ? -value : value);
    return true;
}

// The next line without its line feed, at most kMaxPhonemeLineBytes of it kept (cut tells
// whether more was dropped); false at the end of the file.
bool nextLine(std::streambuf& in, std::string& line, bool& cut)
{
    line.clear();
    cut = false;
    int c = in.sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.sbumpc()) {
        if (line.size() < kMaxPhonemeLineBytes)
            line.push_back(char(c));
        else
            cut = true;
    }
    return true;
}

std::string quoted(const std::string& text)
{
    return "\"" + escapeControlChars(text.size() > 40 ? text.substr(0, 40) + "..." : text) + "\"";
}

} // namespace

const std::vector<std::string>& getPhonemeNames()
{
    static const std::vector<std::string> names = {"AI", "E", "etc", "FV", "L", "MBP", "O", "rest", "U", "WQ"};
    return names;
}

bool isPhonemeName(const std::string& name)
{
    const std::vector<std::string>& names = getPhonemeNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

lipSyncPhonemeList readPhonemeFile(const std::string& path, std::vector<std::string>* notes)
{
    lipSyncPhonemeList keys;
    // Its lines are read one by one, but a file of gigabytes of them would take minutes.
    if (const std::int64_t size = std::streamoff(getFileSize(path)); size > fileLimits::kPhonemeFile) {
        if (notes) notes->push_back(tooLargeReason(quoted(path), size, fileLimits::kPhonemeFile));
        return keys;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (notes) notes->push_back("could not open " + quoted(path));
        return keys;
    }
    // Past kMaxPhonemeNotes the notes are only counted: a file of junk lines would otherwise
    // hold a note for each.
    long long unlisted = 0;
    const auto note = [&](long long line, const std::string& why) {
        if (!notes) return;
        if (notes->size() < kMaxPhonemeNotes)
            notes->push_back("line " + std::to_string(line) + ": " + why);
        else
            ++unlisted;
    };
    std::string text;
    bool cut = false;
    long long line = 1;
    for (; nextLine(*file.rdbuf(), text, cut); ++line) {
        if (cut) {
            note(line, "skipped: longer than " + std::to_string(kMaxPhonemeLineBytes) + " bytes");
            continue;
        }
        if (keys.size() >= kMaxPhonemeKeys) {
            note(line, "more than " + std::to_string(kMaxPhonemeKeys) + " keys: the rest of the file is not read");
            break;
        }
        std::string blank = text;
        if (trimString(blank).empty()) continue;
        const std::vector<std::string> pieces = splitString(text, " ");
        if (pieces.size() != 2) {
            note(line, "skipped " + quoted(text) + ": not a time and a mouth shape");
            continue;
        }
        std::string shape = pieces[1];
        trimString(shape);
        if (!isPhonemeName(shape)) {
            note(line, "skipped: unknown mouth shape " + quoted(shape));
            continue;
        }
        int time = 0;
        if (!readPhonemeTime(pieces[0], time)) {
            note(line, "skipped: time " + quoted(pieces[0]) + " out of range");
            continue;
        }
        if (!keys.empty() && time < keys.back().frame)
            note(line, "time " + std::to_string(time) + " comes before the line above's " +
                           std::to_string(keys.back().frame));
        keys.push_back({time, shape});
    }
    if (unlisted > 0)
        notes->push_back("and " + std::to_string(unlisted) + " more lines like these, not listed");
    return keys;
}

std::pair<int, int> getPhonemeTimeRange(const lipSyncPhonemeList& keys)
{
    return frameRange(keys);
}
