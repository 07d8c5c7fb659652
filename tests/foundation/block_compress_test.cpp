/*
 * Checks a byte-oriented block compressor with two levels by round trips, by the exact bytes of
 * small blocks and by damaged input. Generators produce noise, text-like data, runs and distant
 * repeats, which pass through compressed and then decompressed. The top three bits of a block's
 * first byte record the level, 0 for level 1 and 1 for level 2. Decoding needs the output capacity
 * and yields nothing when it rejects a block, so an empty result stands for failure.
 */
#include "foundation/block_compress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes compressed(int level, const Bytes& in)
{
    Bytes out(in.size() * 2 + 2);
    // Level 0 is this helper's own marker for letting the library choose by size;
    // blockCompressLevel itself returns 0 for it.
    const int n = level == 0 ? blockCompress(in.data(), int(in.size()), out.data())
                             : blockCompressLevel(level, in.data(), int(in.size()), out.data());
    out.resize(size_t(n));
    return out;
}

// Decodes from and into buffers of exactly the given sizes, so that the sanitizer sees any
// read or write past them (a vector's spare capacity would hide it).
Bytes decompressed(const Bytes& block, size_t capacity)
{
    const Bytes exactBlock(block.begin(), block.end());
    Bytes out(capacity);
    const int n = blockDecompress(exactBlock.empty() ? nullptr : exactBlock.data(), int(exactBlock.size()),
                                  out.empty() ? nullptr : out.data(), int(capacity));
    // Failure is reported as 0 and leaves an empty result. A negative count would become a huge
    // size_t here and make resize throw.
    out.resize(size_t(n));
    return out;
}

Bytes randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b)
        c = uint8_t(rng());
    return b;
}

// Text-like data: words from a small vocabulary, so matches of all lengths and distances occur.
Bytes wordy(size_t n, uint32_t seed)
{
    static const char* words[] = {"bone", "\"name\":", "region", " ", "0.125", ",", "{", "}",
                                  "motor_", "1", "interpolator", "\n", "weights", "[", "]"};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const std::string w = words[rng() % std::size(words)];
        b.insert(b.end(), w.begin(), w.end());
    }
    // Whole words overshoot the requested size, so the last one is cut.
    b.resize(n);
    return b;
}

// Long runs of one byte, broken by short random stretches.
Bytes runs(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        b.insert(b.end(), 1 + rng() % 2000, uint8_t(rng()));
        for (int i = int(rng() % 5); i > 0; --i)
            b.push_back(uint8_t(rng()));
    }
    b.resize(n);
    return b;
}

// A random block repeated at a fixed distance: only far matches can find the repeats.
Bytes repeatedAt(size_t n, size_t period, uint32_t seed)
{
    const Bytes unit = randomBytes(period, seed);
    Bytes b(n);
    // When the period is at least n nothing repeats and the result is plain noise.
    for (size_t i = 0; i < n; ++i)
        b[i] = unit[i % period];
    return b;
}

TEST(BlockCompress, RoundTripsManySizesAndKindsAtEveryLevel)
{
    // The sizes surround the places where the format changes behaviour: 32 bytes fill one literal
    // run, distances take a longer form near 8192, and the automatic level switches at 65536.
    const size_t sizes[] = {1, 2, 3, 4, 5, 12, 13, 14, 15, 31, 32, 33, 34, 64, 100, 255, 1000, 4096,
                            8191, 8192, 8193, 20000, 65535, 65536, 100000, 300000};
    for (size_t n : sizes) {
        const Bytes inputs[] = {randomBytes(n, uint32_t(n)), wordy(n, uint32_t(n)), runs(n, uint32_t(n)),
                                Bytes(n, 0x5A), repeatedAt(n, 9000, 7), repeatedAt(n, 70000, 8)};
        for (const Bytes& in : inputs) {
            for (int level : {0, 1, 2}) {
                SCOPED_TRACE("size " + std::to_string(n) + " level " + std::to_string(level));
                const Bytes block = compressed(level, in);
                ASSERT_FALSE(block.empty());
                ASSERT_LE(block.size(), in.size() * 2 + 2);
                EXPECT_EQ(decompressed(block, n), in);
            }
        }
    }
}

TEST(BlockCompress, RepetitiveDataShrinksAndRandomDataBarelyGrows)
{
    const Bytes text = wordy(200000, 3);
    EXPECT_LT(compressed(1, text).size(), text.size() / 2);
    EXPECT_LT(compressed(2, text).size(), text.size() / 2);
    const Bytes noise = randomBytes(200000, 4);
    // Each run of up to 32 literals costs one control byte, so 200000 bytes without matches grow
    // by 6250.
    EXPECT_LE(compressed(1, noise).size(), noise.size() + noise.size() / 32 + 2);
}

TEST(BlockCompress, FarMatchesOnlyAtLevelTwo)
{
    // 20000 random bytes, then the same bytes again: 20000 back is beyond level 1's reach.
    const Bytes in = repeatedAt(40000, 20000, 11);
    const Bytes one = compressed(1, in), two = compressed(2, in);
    // Output larger than the input shows that level 1 found no use for the repeat.
    EXPECT_GT(one.size(), 40000u);
    // The first 20000 bytes cost 625 control bytes as literals, 20625 in all, which leaves under
    // 400 bytes to describe the whole second half.
    EXPECT_LT(two.size(), 21000u);
    EXPECT_EQ(decompressed(two, in.size()), in);
}

TEST(BlockCompress, ShortInputsAreOneLiteralRunMarkedWithTheirLevel)
{
    const Bytes in = {'a', 'b', 'c'};
    // A literal control byte holds the count minus one, so 2 announces three bytes.
    EXPECT_EQ(compressed(1, in), (Bytes{2, 'a', 'b', 'c'}));
    EXPECT_EQ(compressed(2, in), (Bytes{0x20 | 2, 'a', 'b', 'c'}));
    for (int level : {1, 2})
        EXPECT_EQ(decompressed(compressed(level, in), in.size()), in);
    Bytes out(4);
    EXPECT_EQ(blockCompress(in.data(), 0, out.data()), 0);
}

TEST(BlockCompress, EqualBytesAtLevelTwoBecomeOneRunMatch)
{
    const Bytes in(100, 'q');
    const Bytes block = compressed(2, in);
    ASSERT_GE(block.size(), 7u);
    EXPECT_EQ(block[0], 0x20 | 1); // level bit, literal run of 2
    EXPECT_EQ(block[1], 'q');
    EXPECT_EQ(block[2], 'q');
    EXPECT_EQ(block[3] >> 5, 7);   // one long match...
    EXPECT_EQ(block[3] & 31, 0);
    EXPECT_EQ(block[5], 0);        // ...at distance 1
    EXPECT_EQ(block[6] >> 5, 0);   // then the tail literals
    // Byte 4 extends the match length, so 2 + (9 + block[4]) + (block[6] + 1) adds up to 100. The
    // last term is the tail, whose literals end the block.
    EXPECT_EQ(block.size(), 7u + block[6] + 1);
    EXPECT_EQ(decompressed(block, 100), in);
}

TEST(BlockCompress, LevelSwitchAt65536Bytes)
{
    EXPECT_EQ(compressed(0, wordy(65535, 1))[0] >> 5, 0);
    EXPECT_EQ(compressed(0, wordy(65536, 1))[0] >> 5, 1);
    Bytes out(16);
    const Bytes in(5, 1);
    // Only levels 1 and 2 exist; other numbers produce no output.
    EXPECT_EQ(blockCompressLevel(3, in.data(), 5, out.data()), 0);
    EXPECT_EQ(blockCompressLevel(0, in.data(), 5, out.data()), 0);
}

TEST(BlockCompress, DecodesHandAssembledBlocks)
{
    // Level 1: literals "abc", a 3-byte match 3 back, then an 18-byte match 1 back.
    Bytes abc = {'a', 'b', 'c', 'a', 'b', 'c'};
    abc.insert(abc.end(), 18, 'c');
    // A length field of 1 means 3 bytes, and 7 adds the next byte: 7 + 2 + 9 = 18. Distances are
    // stored minus one. The last match overlaps its own output, so it has to be copied forwards
    // byte by byte to spread the c.
    EXPECT_EQ(decompressed({2, 'a', 'b', 'c', (1 << 5) | 0, 2, (7 << 5) | 0, 9, 0}, 64), abc);

    // Level 2: a chained length extension (9 + 255 + 10) and the far distance form.
    Bytes block = {0x20 | 0, 'x', (7 << 5) | 0, 255, 10, 0};
    Bytes expected(1 + 274, 'x');
    // 8224 literal bytes, then 4 bytes copied from 8192 + 1 * 256 + 2 back.
    Bytes lits = randomBytes(8224, 5);
    // The 8224 bytes are exactly 257 full runs of 32, so the last insert ends at the end of the
    // literals.
    for (size_t i = 0; i < lits.size(); i += 32) {
        block.push_back(31);
        block.insert(block.end(), lits.begin() + long(i), lits.begin() + long(i) + 32);
    }
    expected.insert(expected.end(), lits.begin(), lits.end());
    // Five high distance bits of 31 followed by 255 announce the far form, whose distance is in
    // the next two bytes. The length field 2 means 4 bytes.
    block.insert(block.end(), {(2 << 5) | 31, 255, 1, 2});
    // 275 + 8224 bytes are out by now, so going back 8450 lands on index 49, inside the run of x.
    const size_t from = expected.size() - (8192 + 256 + 2);
    for (size_t i = 0; i < 4; ++i)
        expected.push_back(expected[from + i]);
    EXPECT_EQ(decompressed(block, expected.size()), expected);
}

TEST(BlockCompress, RejectsBadBlocks)
{
    const Bytes in = wordy(5000, 9);
    const Bytes block = compressed(1, in);
    // One byte too little room fails the whole block instead of returning what fits.
    EXPECT_TRUE(decompressed(block, in.size() - 1).empty()) << "output would pass the capacity";

    Bytes badLevel = block;
    // The first byte had 0 in its top bits, so this sets them to 2, which stands for neither
    // level.
    badLevel[0] |= 2 << 5;
    EXPECT_TRUE(decompressed(badLevel, in.size()).empty());
    // The match reaches 10 back when only two bytes have been written.
    EXPECT_TRUE(decompressed({1, 'a', 'b', (1 << 5), 9}, 64).empty()) << "source before the output start";
    EXPECT_TRUE(decompressed({}, 64).empty());
}

TEST(BlockCompress, TruncatedAndCorruptedBlocksNeverOverrun)
{
    std::mt19937 rng(20240501);
    const Bytes inputs[] = {wordy(3000, 1), runs(3000, 2), repeatedAt(12000, 9500, 3), randomBytes(700, 4)};
    for (const Bytes& in : inputs) {
        for (int level : {1, 2}) {
            const Bytes block = compressed(level, in);
            // Every truncation: the block has no terminator, so a cut at an instruction
            // boundary decodes to a prefix; anything else must fail.
            for (size_t cut = 0; cut < block.size(); ++cut) {
                const Bytes part(block.begin(), block.begin() + long(cut));
                const Bytes out = decompressed(part, in.size());
                // A cut block must come out strictly shorter than the input; a rejected one is
                // empty and passes the prefix check as well.
                ASSERT_LT(out.size(), in.size());
                ASSERT_TRUE(std::equal(out.begin(), out.end(), in.begin())) << "cut at " << cut;
            }
            for (int trial = 0; trial < 400; ++trial) {
                Bytes bad = block;
                for (int flips = 1 + int(rng() % 3); flips > 0; --flips)
                    bad[rng() % bad.size()] ^= uint8_t(1u << (rng() % 8));
                // For a 3000-byte input the capacity runs from 1500 to 4499, so both too little
                // and ample room occur. A flipped bit may still leave a decodable block, so only
                // the size is checked and not the content.
                const size_t capacity = in.size() / 2 + rng() % in.size();
                EXPECT_LE(decompressed(bad, capacity).size(), capacity);
            }
        }
    }
    for (int trial = 0; trial < 500; ++trial) {
        const Bytes garbage = randomBytes(1 + rng() % 300, uint32_t(rng()));
        EXPECT_LE(decompressed(garbage, 4096).size(), 4096u);
    }
}

} // namespace
