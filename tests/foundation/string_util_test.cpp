/*
 * Pins down the edge cases of the string helpers: conversion, trimming, searching, splitting,
 * naming, checksums and the millisecond clock. The tests share no state. Helpers that work in
 * place are given a named string, so that the changed argument can be checked as well as any
 * returned value.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "foundation/string_util.h"

namespace {

TEST(StringUtil, NumberConversions)
{
    // Parsing skips leading blanks and stops at the first character that is no digit. Text without
    // a number gives 0, so a caller can't tell it from a real "0".
    EXPECT_EQ(stringToInt("  42abc"), 42);
    EXPECT_EQ(stringToInt("-17"), -17);
    EXPECT_EQ(stringToInt("abc"), 0);
    EXPECT_EQ(stringToInt(""), 0);
    EXPECT_EQ(intToString(-305), "-305");
    // The width is a minimum: 7 is filled up to three digits, while 1234 is not cut to two.
    EXPECT_EQ(intToPaddedString(7, 3), "007");
    EXPECT_EQ(intToPaddedString(1234, 2), "1234");
    EXPECT_EQ(floatToString(0.1f), "0.1");
    EXPECT_EQ(floatToString(1234567.0f), "1.23457e+06");
    EXPECT_EQ(vec2ToString({1.5f, -2.0f}), "(1.5, -2)");
}

TEST(StringUtil, IsNumber)
{
    // A trailing f counts only after a dot, so "1.5f" passes and "1f" does not. A lone "." passes
    // too, so true does not promise a digit.
    for (const char* yes : {"12", "-3.5", "+0", "1.5f", "2.", ".", "-.f"})
        EXPECT_TRUE(isNumber(yes)) << yes;
    for (const char* no : {"", "+", "-", "1f", "1..2", "a1", "1.5ff", "1.f5", "3-", "1\xc3\xa9"})
        EXPECT_FALSE(isNumber(no)) << no;
}

TEST(StringUtil, TrimAndUpperCaseWorkInPlace)
{
    std::string s = " \t name x \n";
    EXPECT_EQ(trimString(s), "name x");
    EXPECT_EQ(s, "name x");
    std::string blank = " \r\n ";
    EXPECT_EQ(trimString(blank), "");

    // The last two bytes are one UTF-8 letter; changing either would break it, so only ASCII
    // letters may be raised.
    std::string u = "Left arm_2\xc3\xa9";
    toUpperString(u);
    EXPECT_EQ(u, "LEFT ARM_2\xc3\xa9");
}

TEST(StringUtil, ContainsIgnoreCase)
{
    EXPECT_TRUE(containsIgnoreCase("Left Arm", "arm"));
    EXPECT_TRUE(containsIgnoreCase("Left Arm", "LEFT A"));
    EXPECT_TRUE(containsIgnoreCase("x", ""));
    EXPECT_FALSE(containsIgnoreCase("Left Arm", "leg"));
    // An empty search text is found in "x" but not in an empty string.
    EXPECT_FALSE(containsIgnoreCase("", ""));
    EXPECT_FALSE(containsIgnoreCase("ar", "arm"));
}

TEST(StringUtil, SplitDropsEmptyPieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitString("a,,b", ","), (V{"a", "b"}));
    EXPECT_EQ(splitString(",a;b,;c;", ",;"), (V{"a", "b", "c"}));
    EXPECT_EQ(splitString(",,,", ","), V{});
    EXPECT_EQ(splitString("abc", ""), V{"abc"});
}

TEST(StringUtil, UniqueNameTakesSmallestFreeNumber)
{
    EXPECT_EQ(getUniqueName("pose_", {"pose_0", "pose_1"}), "pose_2");
    EXPECT_EQ(getUniqueName("pose_", {}), "pose_0");
    // Number 2 is the gap below 3, and the order of the taken names does not matter.
    EXPECT_EQ(getUniqueName("c", {"c1", "c0", "c3"}), "c2");
}

TEST(StringUtil, Checksums)
{
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    const std::string check = "123456789";
    // The standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(crc32(reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);

    EXPECT_EQ(xorHash("ab"), static_cast<unsigned>('a' ^ 'b'));
    EXPECT_EQ(xorHash(""), 0u);
    EXPECT_EQ(sdbmHash("hello world"), 0x2d4794ce19ae84c4u); // wraps past 64 bits
    EXPECT_EQ(elfHash("printf"), 0x077905a6u);
    EXPECT_EQ(elfHash("abcdefghijkl"), 0x0aa67bacu); // high nibble folded back
}

TEST(StringUtil, TimeMillisFollowsTheSystemClock)
{
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    const std::int64_t now = getTimeMillis();
    // Both times are cut to whole milliseconds, so they may be equal. The upper bound mainly
    // catches a wrong unit or epoch.
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 5000);
}

} // namespace
