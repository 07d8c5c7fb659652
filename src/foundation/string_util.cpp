/*
 * Holds stateless helpers that convert, test and edit text, hash bytes and read the clock. Letter
 * case and white space are decided by ASCII comparisons, so trimming and case handling do not
 * depend on the process locale. The hashes taking a const char* read up to the terminating zero
 * and need a non-null pointer.
 */
#include "foundation/string_util.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <limits>
#include <sstream>
#include <unordered_set>

#include <zlib.h>

int stringToInt(const std::string& text)
{
    std::istringstream in(text);
    int value = 0;
    // Reading stops at the first character that does not fit, so "12ab" gives 12; a number outside
    // the int range fails and gives 0 too.
    if (!(in >> value)) return 0;
    return value;
}

std::string intToString(int value)
{
    return std::to_string(value);
}

std::string intToPaddedString(int value, int width)
{
    std::ostringstream out;
    // The width is a minimum, and the fill goes before a minus sign: -5 at width 4 gives "00-5".
    out << std::setfill('0') << std::setw(width) << value;
    return out.str();
}

std::string floatToString(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string vec2ToString(const glm::vec2& v)
{
    std::ostringstream out;
    out << '(' << v.x << ", " << v.y << ')';
    return out.str();
}

bool isNumber(const std::string& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c > 0x7f) return false;
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        // Being last, this 'f' also ends the loop: "1.5f" passes, "1f" does not.
        if (c == 'f' && seenPoint && i + 1 == text.size()) continue;
        return false;
    }
    return true;
}

namespace {
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Locale-independent: the app's process locale may be a UTF-8 one.
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

std::string trimString(std::string& text)
{
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    text.erase(text.begin(), first);
    return text;
}

void toUpperString(std::string& text)
{
    for (char& c : text)
        c = upperAscii(c);
}

bool containsIgnoreCase(const std::string& text, const std::string& part)
{
    if (text.empty()) return false;
    const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                [](char a, char b) { return upperAscii(a) == upperAscii(b); });
    return it != text.end();
}

std::vector<std::string> splitString(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find_first_of(delimiters, start);
        const std::size_t end = (stop == std::string::npos) ? text.size() : stop;
        // Neighbouring delimiters give an empty range: "a,,b" split at "," yields "a" and "b".
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string getUniqueName(const std::string& base, const std::vector<std::string>& names)
{
    // A set: a rig may hold thousands of "Bone_N" names, each taken number one more probe.
    const std::unordered_set<std::string> taken(names.begin(), names.end());
    // Ends after at most names.size() + 1 probes, as the candidates all differ.
    for (long long n = 0;; ++n) {
        std::string candidate = base + std::to_string(n);
        if (taken.count(candidate) == 0) return candidate;
    }
}

std::string asSentence(const std::string& text)
{
    std::string out = text;
    if (!out.empty() && out.front() >= 'a' && out.front() <= 'z') out.front() = char(out.front() - 'a' + 'A');
    if (!out.empty() && out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    return out;
}

std::uint32_t crc32(const unsigned char* bytes, std::size_t length)
{
    if (length == 0) return 0;
    return static_cast<std::uint32_t>(crc32_z(0L, bytes, length));
}

// Start with crc 0 and pass the pieces in order. bytes must not be null even for a length of 0,
// since zlib then returns its initial value and the running crc is lost.
std::uint32_t crc32Update(std::uint32_t crc, const unsigned char* bytes, std::size_t length)
{
    return static_cast<std::uint32_t>(crc32_z(crc, bytes, length));
}

std::uint64_t elfHash(const char* text)
{
    std::uint64_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        h = (h << 4) + *p;
        const std::uint64_t g = h & 0xF0000000u;
        // Folds bits 28 to 31 into bits 4 to 7 before they are cleared below, so they still count
        // in the hash after leaving the top.
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// The order of the characters does not count, "ab" and "ba" both give 3, and the result stays
// below 256.
unsigned xorHash(const char* text)
{
    unsigned h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h ^= *p;
    return h;
}

std::uint64_t sdbmHash(const char* text)
{
    // Wraps modulo 2^64; "ab" gives 97 * 65599 + 98 = 6363201.
    std::uint64_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = h * 65599u + *p;
    return h;
}

std::int64_t getTimeMillis()
{
    // The system clock can be set back, so a later call may return a smaller value.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(since).count() / 1000;
}

std::string escapeControlChars(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A tab, 0x09, becomes \x09 from its two hex digits; the unsigned byte lets UTF-8 bytes of
        // 0x80 and up through unchanged.
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else if (c == '\\') {
            // Doubling keeps a backslash from the text apart from one that starts an escape.
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}
