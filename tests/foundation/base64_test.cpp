/*
 * Checks base64 encoding and decoding against fixed vectors, a long generated buffer and text that
 * is cut short or interrupted. Two string wrappers let the table tests compare plain text, while
 * the other checks hand raw bytes to the library.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

namespace {

std::string encode(const std::string& text)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string decode(const std::string& text)
{
    std::vector<unsigned char> bytes = base64Decode(text);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(Base64, StandardVectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(encode(plain), coded);
        EXPECT_EQ(decode(coded), plain);
    }
}

TEST(Base64, EveryByteValueRoundTrips)
{
    // 769 bytes is one more than a multiple of three, so the encoding ends in a padded group.
    // Multiplying by the odd number 7 makes each stretch of 256 take all byte values.
    std::vector<unsigned char> bytes(256 * 3 + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);
    const std::string coded = base64Encode(bytes.data(), bytes.size());
    EXPECT_EQ(coded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(base64Decode(coded), bytes);
}

TEST(Base64, DecodingStopsAtPaddingOrAForeignCharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9v=Zm9v", "foo"}, {"Zm9v!Zm9v", "foo"}, {"Zm9v\nYmFy", "foo"}, {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"}, {"Zm9vY", "foo"},     {"=Zm9v", ""},
    };
    for (const auto& [coded, plain] : cases)
        EXPECT_EQ(decode(coded), plain) << coded;
    // The sextets 62, 63, 62, 63 regroup into fb ff bf.
    EXPECT_EQ(base64Decode("+/+/"), (std::vector<unsigned char>{0xfb, 0xff, 0xbf}));
}
