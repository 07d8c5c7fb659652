// Lip-sync phoneme files: what each kind of line gives, and hostile files read as far as they
// are sound with the rest reported.
#include "sound/phoneme_file.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

class PhonemeFile : public testing::Test {
protected:
    std::string write(const std::string& bytes)
    {
        const std::filesystem::path path = tvk::test::scratchPath("mouth.dat");
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

TEST_F(PhonemeFile, EachLineGivesAKeyOnlyWhenItIsATimeAndOneOfTheTenShapes)
{
    const struct {
        const char* line;
        bool kept;
        int time;
        const char* shape;
    } cases[] = {
        {"10  MBP", true, 10, "MBP"},   // runs of spaces are one separator
        {"  7 O  ", true, 7, "O"},      // leading and trailing spaces give no pieces
        {"3 rest\r", true, 3, "rest"},  // a carriage return is trimmed off the shape
        {"-4 E", true, -4, "E"},
        {"x etc", true, 0, "etc"},      // a time without digits reads as 0
        {"10\tMBP", false, 0, ""},      // a tab does not separate
        {"10 mbp", false, 0, ""},       // shapes are case-sensitive
        {"10 MBP extra", false, 0, ""},
        {"MohoSwitch1", false, 0, ""},
        {"99999999999999999999 AI", false, 0, ""}, // would overflow
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        const lipSyncPhonemeList keys = readPhonemeFile(write(c.line), &notes);
        ASSERT_EQ(keys.size(), c.kept ? 1u : 0u) << c.line;
        EXPECT_EQ(notes.size(), c.kept ? 0u : 1u) << c.line;
        if (!c.kept) continue;
        EXPECT_EQ(keys[0].frame, c.time) << c.line;
        EXPECT_EQ(keys[0].phoneme, c.shape) << c.line;
    }
}

TEST_F(PhonemeFile, AHostileFileIsReadAsFarAsItIsSoundAndTheRestReported)
{
    std::string bytes = "MohoSwitch1\n0 rest\n5 MBP\n3 AI\n12 Zz\n";
    bytes += std::string("\0\xff\x01 garbage", 12) + "\n";
    bytes += std::string(100000, '9') + " O\n";
    bytes += "20 WQ"; // the last line counts without a line feed
    std::vector<std::string> notes;
    const lipSyncPhonemeList keys = readPhonemeFile(write(bytes), &notes);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].phoneme, "rest");
    EXPECT_EQ(keys[2].frame, 3) << "times out of order keep file order";
    EXPECT_EQ(keys[3].frame, 20);
    EXPECT_EQ(getPhonemeTimeRange(keys), std::make_pair(0, 20));
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0].rfind("line 1: skipped", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1], "line 4: time 3 comes before the line above's 5");
    EXPECT_EQ(notes[2], "line 5: skipped: unknown mouth shape \"Zz\"");
    EXPECT_EQ(notes[3].find('\0'), std::string::npos) << "control bytes are escaped";
    EXPECT_NE(notes[4].find("out of range"), std::string::npos) << notes[4];
}

TEST_F(PhonemeFile, AHugeFileIsReadWithinBoundedMemory)
{
    // A million junk lines keep a thousand notes and a count of the rest.
    std::string junk;
    for (int i = 0; i < 1000000; ++i) junk += "x\n";
    std::vector<std::string> notes;
    EXPECT_TRUE(readPhonemeFile(write(junk), &notes).empty());
    ASSERT_EQ(notes.size(), kMaxPhonemeNotes + 1);
    EXPECT_EQ(notes.back(), "and 999000 more lines like these, not listed");

    // A line of two megabytes is not held whole.
    notes.clear();
    const lipSyncPhonemeList keys = readPhonemeFile(write("1 O\n" + std::string(2 << 20, '7') + " AI\n2 E"), &notes);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].phoneme, "E");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "line 2: skipped: longer than 1048576 bytes");

    // The keys stop at the limit, and say so.
    std::string many;
    for (std::size_t i = 0; i <= kMaxPhonemeKeys; ++i) many += "1 O\n";
    notes.clear();
    EXPECT_EQ(readPhonemeFile(write(many), &notes).size(), kMaxPhonemeKeys);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "line 200001: more than 200000 keys: the rest of the file is not read");

    // A file of gigabytes (sparse: it takes no room) is not read line by line at all.
    const std::string sparse = write("1 O\n");
    ASSERT_EQ(::truncate(sparse.c_str(), 5LL << 30), 0);
    notes.clear();
    EXPECT_TRUE(readPhonemeFile(sparse, &notes).empty());
    ASSERT_EQ(notes.size(), 1u);
    const std::string refusal = "\" is 5 GB, more than the 64 MB a file of its kind can be";
    EXPECT_EQ(notes[0].substr(notes[0].size() - std::min(notes[0].size(), refusal.size())), refusal) << notes[0];
}

TEST_F(PhonemeFile, AMissingFileGivesNoKeysAndSaysSo)
{
    std::vector<std::string> notes;
    EXPECT_TRUE(readPhonemeFile("/nonexistent/mouth.dat", &notes).empty());
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(getPhonemeTimeRange({}), std::make_pair(0, 0));
    EXPECT_EQ(getPhonemeTimeRange({{5, "O"}, {-3, "E"}, {12, "rest"}}), std::make_pair(-3, 12));
}

} // namespace
