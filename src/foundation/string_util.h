#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

// Number and text conversions, string hashes, CRC-32 and a wall-clock time stamp.

// Decimal int from the start of the text (leading white space skipped); 0 when none.
int stringToInt(const std::string& text);
std::string intToString(int value);
// Padded on the left with '0' up to width characters.
std::string intToPaddedString(int value, int width);
// Default stream formatting: six significant digits.
std::string floatToString(float value);
// "(x, y)" with the float formatting above.
std::string vec2ToString(const glm::vec2& v);
// Optional sign, digits with at most one '.', and a trailing 'f' only after a '.'.
bool isNumber(const std::string& text);
// Strips trailing, then leading white space from text itself and returns a copy.
std::string trimString(std::string& text);
// ASCII upper case, in place.
void toUpperString(std::string& text);
// An empty part is found in any non-empty text.
bool containsIgnoreCase(const std::string& text, const std::string& part);
// Splits at any of the delimiter characters, dropping empty pieces.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiters);
// The text with every control character (below 0x20, and 0x7f) written as "\xNN" and every
// backslash doubled, so text read from a file cannot break or forge a line of a log.
std::string escapeControlChars(const std::string& text);
// The text as a sentence for a message: its first letter upper case and a full stop at its end
// (none added after one that is there, or after '!' or '?'). A text that starts with a path
// keeps it as it is.
std::string asSentence(const std::string& text);
// base + N for the smallest N from 0 that is not among names.
std::string getUniqueName(const std::string& base, const std::vector<std::string>& names);

// CRC-32 as in zlib and PNG; 0 for no bytes.
std::uint32_t crc32(const unsigned char* bytes, std::size_t length);
// The CRC-32 of the bytes so far (crc) extended by more bytes: bytes read piece by piece.
std::uint32_t crc32Update(std::uint32_t crc, const unsigned char* bytes, std::size_t length);
// ELF hash in a 64-bit register: bits above 31 are kept.
std::uint64_t elfHash(const char* text);
unsigned xorHash(const char* text);
std::uint64_t sdbmHash(const char* text);

// Milliseconds since 1 January 1970.
std::int64_t getTimeMillis();
