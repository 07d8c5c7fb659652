#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alembic_reader.h"
#include "foundation/file_util.h"
#include "foundation/ogawa_writer.h"
#include "player_fixture.h"
#include "runtime/alembic_writer.h"

namespace {

// Writes a scene through `build` into a file of the folder and returns its path.
template <class Build>
std::string writeScene(const playertest::tempFolder& folder, const std::string& metaData, Build build)
{
    const std::string path = (folder.dir / "scene.abc").string();
    EXPECT_TRUE(replaceFile(path, [&](int fd) {
        ogawaWriter out(fd);
        abc::archiveWriter archive(out, metaData);
        build(archive);
        return archive.close();
    }));
    return path;
}

TEST(AlembicArchive, AnEmptySceneHasTheFormatsByteLayout)
{
    playertest::tempFolder folder;
    const std::vector<std::uint8_t> bytes =
        readFileToVector(writeScene(folder, "a=b", [](abc::archiveWriter&) {}));
    const std::uint64_t data = std::uint64_t(1) << 63;
    const auto u64At = [&](std::size_t at) { return abcread::cursor{bytes, at}.uint(8); };

    // Header: magic, frozen, version 0 1, the root group's offset.
    ASSERT_EQ(bytes.size(), 203u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Ogawa");
    EXPECT_EQ(bytes[5], 0xff);
    EXPECT_EQ(bytes[6], 0x00);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(u64At(8), 147u);

    // Blocks follow in the order written: each data block is its size, then its bytes.
    EXPECT_EQ(u64At(16), 4u); // file version 1
    EXPECT_EQ(bytes[24], 1);
    EXPECT_EQ(u64At(28), 4u); // library version
    EXPECT_EQ(u64At(40), 32u); // the top object's header block: only the two hashes
    // The top object's group: an empty property compound (offset 0) and the header block.
    EXPECT_EQ(u64At(80), 2u);
    EXPECT_EQ(u64At(88), 0u);
    EXPECT_EQ(u64At(96), 40u | data);
    EXPECT_EQ(u64At(104), 3u);
    EXPECT_EQ(std::string(bytes.begin() + 112, bytes.begin() + 115), "a=b");
    // The time sampling: no samples yet, 1 second a cycle, one time, 0.
    EXPECT_EQ(u64At(115), 24u);
    EXPECT_EQ(bytes[123], 0);
    double timePerCycle = 0.0;
    std::memcpy(&timePerCycle, bytes.data() + 127, 8);
    EXPECT_EQ(timePerCycle, 1.0);
    EXPECT_EQ(bytes[135], 1);
    // The root group: six children; the empty metadata table is listed as empty data.
    EXPECT_EQ(u64At(147), 6u);
    const std::vector<std::uint64_t> root{16u | data, 28u | data, 80u, 104u | data, 115u | data, data};
    for (std::size_t i = 0; i < root.size(); ++i) {
        EXPECT_EQ(u64At(155 + 8 * i), root[i]) << "root child " << i;
    }
}

TEST(AlembicArchive, RepeatedSamplesAreStoredOnceAndReadBackInPlace)
{
    playertest::tempFolder folder;
    // Samples A A B B C C: the first change is sample 2 and the last sample 4.
    const std::vector<std::vector<float>> changing{{1, 2}, {1, 2}, {3}, {3}, {4, 5, 6}, {4, 5, 6}};
    const std::vector<float> constant{7, 8, 9};
    const std::string longMeta = "note=" + std::string(300, 'x');
    const std::string path = writeScene(folder, "", [&](abc::archiveWriter& archive) {
        abc::object& item = archive.top().addChild("item", "kind=test");
        abc::property& group = item.properties().addCompound("group", "");
        abc::property& varying = group.addArray("varying", longMeta, abc::podType::float32, 1);
        abc::property& fixed = group.addArray("fixed", "kind=test", abc::podType::float32, 3);
        abc::property& flag = group.addScalar("flag", "", abc::podType::boolean, 1);
        for (const auto& values : changing) {
            varying.addSample(values.data(), values.size());
            fixed.addSample(constant.data(), 1);
            const std::uint8_t on = values.size() == 3;
            flag.addSample(&on, 1);
        }
        EXPECT_THROW(archive.top().addChild("item", ""), std::invalid_argument);
        EXPECT_THROW(archive.top().addChild("a/b", ""), std::invalid_argument);
    });

    const abcread::archive scene(path);
    ASSERT_EQ(scene.top.children.size(), 1u);
    const abcread::object& item = scene.top.children[0];
    EXPECT_EQ(item.metaData, "kind=test");
    const abcread::property& group = item.props.child("group");

    const abcread::property& varying = group.child("varying");
    EXPECT_EQ(varying.metaData, longMeta);
    EXPECT_EQ(varying.numSamples, 6u);
    EXPECT_EQ(varying.firstChanged, 2u);
    EXPECT_EQ(varying.lastChanged, 4u);
    EXPECT_FALSE(varying.homogenous);
    EXPECT_FALSE(varying.scalarLike);
    for (std::uint32_t i = 0; i < changing.size(); ++i) {
        EXPECT_EQ(scene.sample<float>(varying, i), changing[i]) << "sample " << i;
    }
    // Sample 0, then samples 2 to 4, as value and dimension blocks.
    EXPECT_EQ(scene.file.group(varying.group).size(), 8u);

    const abcread::property& fixed = group.child("fixed");
    EXPECT_EQ(fixed.numSamples, 6u);
    EXPECT_EQ(fixed.firstChanged, 0u);
    EXPECT_TRUE(fixed.homogenous);
    EXPECT_TRUE(fixed.scalarLike);
    EXPECT_EQ(fixed.extent, 3);
    EXPECT_EQ(scene.file.group(fixed.group).size(), 2u);
    EXPECT_EQ(scene.sample<float>(fixed, 5), constant);

    const abcread::property& flag = group.child("flag");
    EXPECT_EQ(flag.kind, 1);
    EXPECT_EQ(flag.pod, 0);
    EXPECT_EQ(scene.sample<std::uint8_t>(flag, 3), std::vector<std::uint8_t>{0});
    EXPECT_EQ(scene.sample<std::uint8_t>(flag, 5), std::vector<std::uint8_t>{1});
    EXPECT_EQ(scene.maxSamples, 6u);

    // Equal values are one block, wherever they are used.
    const auto blocks = scene.file.group(varying.group);
    EXPECT_EQ(blocks[2], blocks[4]);
}

} // namespace
