/*
 * Converts bytes to Base64 text and back through two lookup tables, the second computed from the
 * first at compile time so that they always agree. Both directions gather 24 bits in one integer,
 * where three bytes line up with four 6-bit digits, and deal with a shorter tail after the main
 * loop.
 */
#include "foundation/base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for every character outside the alphabet.
constexpr std::array<signed char, 256> makeDecodeTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kDecode = makeDecodeTable();

} // namespace

std::string base64Encode(const unsigned char* bytes, std::size_t length)
{
    std::string out;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        // With one byte left, bytes[i + 1] lies past the end and must not be read. The single byte
        // 0x41 gives "QQ==".
        const unsigned group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<unsigned char> base64Decode(const std::string& text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int count = 0;
    for (char c : text) {
        const int value = kDecode[static_cast<unsigned char>(c)];
        if (value < 0) break; // "=" is outside the alphabet too
        group = (group << 6) | static_cast<unsigned>(value);
        if (++count == 4) {
            out.push_back(static_cast<unsigned char>(group >> 16));
            out.push_back(static_cast<unsigned char>(group >> 8));
            out.push_back(static_cast<unsigned char>(group));
            group = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        // Shifts a partial group up to where a full one would sit, so the same byte positions
        // apply: "QQ" gives 0x410, shifted by 12 to 0x410000, whose top byte is 0x41.
        group <<= 6 * (4 - count);
        out.push_back(static_cast<unsigned char>(group >> 16));
        if (count == 3) out.push_back(static_cast<unsigned char>(group >> 8));
    }
    return out;
}
