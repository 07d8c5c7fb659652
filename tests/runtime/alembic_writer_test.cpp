/*
 * Checks the Alembic writer by writing small scenes to a temporary folder and examining the
 * finished files. writeScene() runs a callback on an open archive and closes it, so the checks
 * that follow look at a complete file. The first test compares raw offsets and bytes, which pins
 * the container layout without help from a reader. The other two load the file through
 * abccheck::archive and cover the sharing of repeated samples, the change range, rejected
 * arguments and time samplings.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "foundation/ogawa_writer.h"
#include "player_fixture.h"
#include "runtime/alembic_writer.h"
#include "support/alembic_check.h"
#include "support/file_bytes.h"

namespace {

// Writes a scene through `build` into a file of the folder and returns its path.
template <class Build>
std::string writeScene(const playertest::tempFolder& folder, const std::string& metaData, Build build)
{
    // EXPECT is used because a fatal assertion cannot appear in a function that returns a value.
    // The callback must add its samples before close(), whose result is handed on to
    // replaceFile(). The archive is declared after the Ogawa writer it refers to, so it is
    // destroyed first.
    const std::string path = (folder.dir / "scene.abc").string();
    EXPECT_TRUE(replaceFile(path, [&](int fd) {
        ogawaWriter out(fd);
        abc::archiveWriter archive(out, metaData);
        build(archive);
        return archive.close();
    }));
    return path;
}

// Each offset below follows from the sizes before it, so a block that grows or moves breaks the
// checks after it as well.
TEST(AlembicArchive, AnEmptySceneHasTheFormatsByteLayout)
{
    playertest::tempFolder folder;
    const std::vector<std::uint8_t> bytes =
        tvk::test::fileVector(writeScene(folder, "a=b", [](abc::archiveWriter&) {}));
    const std::uint64_t data = std::uint64_t(1) << 63;
    // Puts the number together low byte first, whatever the byte order of the host. at() makes a
    // read beyond the file throw.
    const auto u64At = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            v |= std::uint64_t(bytes.at(at + i)) << (8 * i);
        }
        return v;
    };

    // Header: magic, frozen, version 0 1, the root group's offset.
    ASSERT_EQ(bytes.size(), 203u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Ogawa");
    EXPECT_EQ(bytes[5], 0xff);
    EXPECT_EQ(bytes[6], 0x00);
    EXPECT_EQ(bytes[7], 0x01);
    // The root group comes after all the blocks it refers to, so its offset depends on their total
    // size.
    EXPECT_EQ(u64At(8), 147u);

    // Blocks follow in the order written: each data block is its size, then its bytes.
    EXPECT_EQ(u64At(16), 4u); // archive version 0
    EXPECT_EQ(bytes[24], 0);
    // The previous block takes 8 + 4 bytes from 16, which puts this one at 28. Its size is checked
    // but not the version number inside.
    EXPECT_EQ(u64At(28), 4u); // library version
    EXPECT_EQ(u64At(40), 32u); // the top object's header block: only the two hashes
    // The top object's group: an empty property compound (offset 0) and the header block.
    EXPECT_EQ(u64At(80), 2u);
    EXPECT_EQ(u64At(88), 0u);
    // The header block at 40 is data and carries the top bit; the group at 80 appears in the root
    // list without it.
    EXPECT_EQ(u64At(96), 40u | data);
    EXPECT_EQ(u64At(104), 3u);
    EXPECT_EQ(std::string(bytes.begin() + 112, bytes.begin() + 115), "a=b");
    // The time sampling: no samples yet, 1 second a cycle, one time, 0.
    EXPECT_EQ(u64At(115), 24u);
    // The block's contents start at 115 + 8 = 123: the sample count at 123, the cycle length at
    // 127, the number of times at 135 and the single time at 139. That makes 4 + 8 + 4 + 8 = 24
    // bytes, ending at 147.
    EXPECT_EQ(bytes[123], 0);
    double timePerCycle = 0.0;
    std::memcpy(&timePerCycle, bytes.data() + 127, 8);
    EXPECT_EQ(timePerCycle, 1.0);
    EXPECT_EQ(bytes[135], 1);
    // The root group: six children; the empty metadata table is listed as empty data.
    EXPECT_EQ(u64At(147), 6u);
    // The group takes 8 + 6 * 8 = 56 bytes from 147, which gives the file size of 203. The last
    // entry has the data bit and offset 0.
    const std::vector<std::uint64_t> root{16u | data, 28u | data, 80u, 104u | data, 115u | data, data};
    for (std::size_t i = 0; i < root.size(); ++i) {
        EXPECT_EQ(u64At(155 + 8 * i), root[i]) << "root child " << i;
    }
}

// Covers an array that changes, an array that stays constant and a scalar, all with six samples,
// so that the three ways of storing a change range can be compared in one file.
TEST(AlembicArchive, RepeatedSamplesAreStoredOnceAndReadBackInPlace)
{
    playertest::tempFolder folder;
    // Samples A A B B C C: the first change is sample 2 and the last sample 4.
    const std::vector<std::vector<float>> changing{{1, 2}, {1, 2}, {3}, {3}, {4, 5, 6}, {4, 5, 6}};
    const std::vector<float> constant{7, 8, 9};
    // At 305 characters the text is too long for a one-byte length, so it tests the wider length
    // fields of a property header.
    const std::string longMeta = "note=" + std::string(300, 'x');
    const std::string path = writeScene(folder, "", [&](abc::archiveWriter& archive) {
        abc::object& item = archive.top().addChild("item", "kind=test");
        abc::property& group = item.properties().addCompound("group", "");
        abc::property& varying = group.addArray("varying", longMeta, abc::podType::float32, 1);
        abc::property& fixed = group.addArray("fixed", "kind=test", abc::podType::float32, 3);
        abc::property& flag = group.addScalar("flag", "", abc::podType::boolean, 1);
        for (const auto& values : changing) {
            varying.addSample(values.data(), values.size());
            // The count is in elements, not floats: one element of extent 3 covers all three
            // values.
            fixed.addSample(constant.data(), 1);
            // Gives 0 for the first four samples and 1 for the last two, as only the last two
            // lists hold three values.
            const std::uint8_t on = values.size() == 3;
            flag.addSample(&on, 1);
        }
        EXPECT_THROW(archive.top().addChild("item", ""), std::invalid_argument);
        EXPECT_THROW(archive.top().addChild("a/b", ""), std::invalid_argument);
    });

    const abccheck::archive scene(path);
    // A count of one also shows that the two rejected addChild() calls left no child behind.
    ASSERT_EQ(scene.top.children.size(), 1u);
    const abccheck::object& item = scene.top.children[0];
    EXPECT_EQ(item.metaData, "kind=test");
    const abccheck::property& group = item.properties["group"];

    const abccheck::property& varying = group["varying"];
    EXPECT_EQ(varying.metaData, longMeta);
    EXPECT_EQ(varying.samples, 6u);
    EXPECT_EQ(varying.firstChanged, 2u);
    EXPECT_EQ(varying.lastChanged, 4u);
    // The lists hold 2, 1 and 3 values, so the samples differ in length and not all of them are a
    // single element.
    EXPECT_FALSE(varying.homogenous);
    EXPECT_FALSE(varying.scalarLike);
    for (std::uint32_t i = 0; i < changing.size(); ++i) {
        EXPECT_EQ(scene.values<float>(varying, i), changing[i]) << "sample " << i;
    }
    // Sample 0, then samples 2 to 4, as value and dimension blocks.
    EXPECT_EQ(scene.storedBlocks(varying), 8u);

    const abccheck::property& fixed = group["fixed"];
    EXPECT_EQ(fixed.samples, 6u);
    EXPECT_EQ(fixed.firstChanged, 0u);
    EXPECT_TRUE(fixed.homogenous);
    EXPECT_TRUE(fixed.scalarLike);
    EXPECT_EQ(fixed.extent, 3);
    // One stored sample, as a value block and a dimension block, answers for all six indices.
    EXPECT_EQ(scene.storedBlocks(fixed), 2u);
    EXPECT_EQ(scene.values<float>(fixed, 5), constant);

    const abccheck::property& flag = group["flag"];
    EXPECT_EQ(flag.type, abccheck::property::scalar);
    EXPECT_EQ(flag.pod, 0);
    EXPECT_EQ(scene.values<std::uint8_t>(flag, 3), std::vector<std::uint8_t>{0});
    EXPECT_EQ(scene.values<std::uint8_t>(flag, 5), std::vector<std::uint8_t>{1});
    ASSERT_EQ(scene.timeSamplings.size(), 1u);
    EXPECT_EQ(scene.timeSamplings[0].maxSamples, 6u);

    // Equal values are one block, wherever they are used.
    const auto blocks = scene.blocks(varying);
    // Stored samples 1 and 2 are samples 2 and 3, both {3}. Their value blocks sit at positions 2
    // and 4 because dimension blocks lie between them, and both entries must be the same
    // reference.
    EXPECT_EQ(blocks[2], blocks[4]);
}

// Index 0 belongs to the default sampling, new samplings count up from 1, and adding an equal one
// returns the index it already has.
TEST(AlembicArchive, PropertiesSampleAtTheTimesOfTheirTimeSampling)
{
    playertest::tempFolder folder;
    const std::string path = writeScene(folder, "", [&](abc::archiveWriter& archive) {
        // Every fourth frame at 24 a second from frame 2; the same sampling again shares its
        // index; a cycle of two times repeats each second.
        const std::uint32_t frames = archive.addTimeSampling(abc::timeSampling::uniform(2.0 / 24, 4.0 / 24));
        EXPECT_EQ(frames, 1u);
        EXPECT_EQ(archive.addTimeSampling(abc::timeSampling::uniform(2.0 / 24, 4.0 / 24)), frames);
        EXPECT_EQ(archive.addTimeSampling(abc::timeSampling{}), 0u);
        const std::uint32_t cycle = archive.addTimeSampling(abc::timeSampling{1.0, {0.25, 0.5}});
        EXPECT_EQ(cycle, 2u);
        // A cycle of zero length and a cycle without times are both refused. Neither call may use
        // up an index, which the count of three samplings confirms after reading.
        EXPECT_THROW(archive.addTimeSampling(abc::timeSampling{0.0, {0.0}}), std::invalid_argument);
        EXPECT_THROW(archive.addTimeSampling(abc::timeSampling{1.0, {}}), std::invalid_argument);
        // The samplings so far have indices 0 to 2, so 3 is the first one that does not exist.
        EXPECT_THROW(archive.top().properties().addScalar("bad", "", abc::podType::int32, 1, 3),
                     std::invalid_argument);

        // `a` and `b` are still used after later properties are added, so the returned references
        // have to survive those additions.
        abc::property& a = archive.top().properties().addScalar("a", "", abc::podType::int32, 1, frames);
        abc::property& b = archive.top().properties().addArray("b", "", abc::podType::float32, 1, cycle);
        abc::property& c = archive.top().properties().addScalar("c", "", abc::podType::int32, 1);
        for (std::int32_t i = 0; i < 5; ++i) {
            const float f = float(i);
            a.addSample(&i, 1);
            b.addSample(&f, 1);
        }
        // A single sample here against five on the others shows that maxSamples is kept for each
        // sampling separately.
        c.addSample(&frames, 1);
    });

    const abccheck::archive scene(path);
    ASSERT_EQ(scene.timeSamplings.size(), 3u);
    EXPECT_EQ(scene.timeSamplings[0].maxSamples, 1u);
    EXPECT_EQ(scene.timeSamplings[1].maxSamples, 5u);
    EXPECT_EQ(scene.timeSamplings[2].maxSamples, 5u);
    const abccheck::property& props = scene.top.properties;
    EXPECT_EQ(props["a"].timeSampling, 1u);
    EXPECT_EQ(props["b"].timeSampling, 2u);
    EXPECT_EQ(props["c"].timeSampling, 0u);
    const std::vector<double> aTimes{2.0 / 24, 6.0 / 24, 10.0 / 24, 14.0 / 24, 18.0 / 24};
    // Sample i takes time i % 2 of the cycle plus i / 2 whole cycles: sample 4 is 0.25 + 2 * 1.0 =
    // 2.25.
    const std::vector<double> bTimes{0.25, 0.5, 1.25, 1.5, 2.25};
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Twenty-fourths have no exact binary form, so these times get a small tolerance; the
        // quarters and halves of `b` are exact.
        EXPECT_NEAR(scene.timeOf(props["a"], i), aTimes[i], 1e-12) << i;
        EXPECT_DOUBLE_EQ(scene.timeOf(props["b"], i), bTimes[i]) << i;
        EXPECT_EQ(scene.values<std::int32_t>(props["a"], i), std::vector<std::int32_t>{std::int32_t(i)});
    }
    EXPECT_EQ(scene.timeOf(props["c"], 0), 0.0);
}

} // namespace
