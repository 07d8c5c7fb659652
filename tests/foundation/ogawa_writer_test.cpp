/*
 * Checks the byte layout of the written file and the reporting of failed writes. Each write call
 * returns a reference that a later writeGroup takes as a child, so children are written before
 * their parent and finish gets the root last. The layout test keeps those references, reads the
 * file back and compares offsets, sizes and contents.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "foundation/ogawa_writer.h"
#include "support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Reads eight bytes with the lowest first, starting from the last so each shift makes room for the
// next. The caller must make sure that at + 8 is within the vector.
std::uint64_t u64At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | bytes[at + i];
    }
    return v;
}

// The process id keeps test runs at the same time from sharing a file.
std::string tempPath(const std::string& name)
{
    return (fs::temp_directory_path() / ("tvk_ogawa_" + std::to_string(::getpid()) + "_" + name)).string();
}

// Blocks larger than the write buffer go straight to the file; the offsets must still
// follow the order of writing, around buffered blocks on both sides.
TEST(OgawaWriter, OffsetsFollowTheOrderOfWritingForSmallAndLargeBlocks)
{
    const std::string path = tempPath("order.ogawa");
    const std::vector<std::uint8_t> small{1, 2, 3};
    std::vector<std::uint8_t> large(3 << 20);
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = std::uint8_t(i * 7);
    }
    std::vector<ogawaWriter::childRef> refs;
    ASSERT_TRUE(replaceFile(path, [&](int fd) {
        ogawaWriter out(fd);
        refs.push_back(out.writeData(small));
        refs.push_back(out.writeData({large, small}));
        refs.push_back(out.writeData(std::span<const std::uint8_t>()));
        refs.push_back(out.writeGroup({}));
        refs.push_back(out.writeData(small));
        const auto root = out.writeGroup(refs);
        // A data block is an 8-byte size plus its bytes, so small takes 11. The empty block and
        // empty group add nothing. The root takes an 8-byte count and five 8-byte references.
        EXPECT_EQ(out.size(), ogawaWriter::kHeaderSize + 11 + (8 + large.size() + 3) + 11 + 8 + 8 * 5);
        return out.finish(root);
    }));
    const std::vector<std::uint8_t> bytes = tvk::test::fileVector(path);
    std::remove(path.c_str());

    const std::uint64_t dataBit = ogawaWriter::kDataBit;
    const std::uint64_t second = 16 + 11;
    const std::uint64_t fifth = second + 8 + large.size() + 3;
    EXPECT_EQ(refs, (std::vector<std::uint64_t>{16 | dataBit, second | dataBit, dataBit, 0, fifth | dataBit}));
    ASSERT_EQ(bytes.size(), fifth + 11 + 8 + 8 * 5);
    EXPECT_EQ(u64At(bytes, 8), fifth + 11);
    EXPECT_EQ(u64At(bytes, second), large.size() + 3);
    EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + second + 8));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), bytes.begin() + second + 8 + large.size()));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), bytes.begin() + fifth + 8));
    EXPECT_EQ(u64At(bytes, fifth + 11), 5u);
    for (std::size_t i = 0; i < refs.size(); ++i) {
        // The references start after the root's count, at fifth + 11 + 8.
        EXPECT_EQ(u64At(bytes, fifth + 19 + 8 * i), refs[i]);
    }
}

TEST(OgawaWriter, AFailedWriteIsReportedAndStopsTheFile)
{
    const std::string path = tempPath("readonly.ogawa");
    ASSERT_TRUE(writeStringToFile(path, ""));
    // A read-only descriptor makes writing fail, and the 2 MiB block is large enough to reach it
    // before finish is called.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ogawaWriter out(fd);
    out.writeData(std::vector<std::uint8_t>(2 << 20, 1));
    EXPECT_FALSE(out.good());
    EXPECT_NE(out.error().find("cannot write"), std::string::npos);
    EXPECT_FALSE(out.finish(0));
    ::close(fd);
    std::remove(path.c_str());
}

} // namespace
