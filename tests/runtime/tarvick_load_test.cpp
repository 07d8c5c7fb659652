/*
 * Checks how a character document, plain JSON or zipped, becomes a Tarvick and its clips, and how
 * bad input is turned away. The tests start from the fixture's character(), often edit that JSON,
 * and pass it through load() or through a file in a tempFolder to the two file loaders; the result
 * then feeds the Tarvick or TarvickAnimation constructor. Failures take two forms: the file
 * loaders return false and leave a report, which must be captured before the call, while the
 * constructors throw TarvickLoadError with a text naming what is wrong. The helpers at the top
 * build archives with either truthful or chosen header values.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"
#include "player_fixture.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_read.h"
#include "runtime/tarvick_manager.h"
#include "support/report_capture.h"

using namespace playertest;
using TarvickModule::Tarvick;
using TarvickModule::TarvickAnimation;
using TarvickModule::TarvickLoadError;

namespace {

// Writes the texts in order as entry0.json, entry1.json and so on, and returns the archive's path.
// An empty list gives an archive without entries, which one of the damage cases relies on.
std::string writeZip(const tempFolder& folder, const std::string& name,
                     const std::vector<std::string>& entries)
{
    const std::string path = (folder.dir / name).string();
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (size_t i = 0; i < entries.size(); ++i) {
        zip_fileinfo info{};
        const std::string entryName = "entry" + std::to_string(i) + ".json";
        // Stored, not deflated, so a test can find and damage the text in the archive.
        zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipWriteInFileInZip(zip, entries[i].data(), unsigned(entries[i].size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
}

// An archive of one entry of the given bytes written as they are (a raw deflate stream or
// anything else) under a header that states the entry's size and checksum as given.
std::string writeRawZip(const tempFolder& folder, const std::string& name, const std::string& packed,
                        uint64_t statedSize, uLong statedCrc)
{
    const std::string path = (folder.dir / name).string();
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    // Of the two ones at the end, the first asks for raw mode: minizip then writes the bytes
    // untouched and takes size and checksum from the closing call. The second allows zip64 fields.
    // The entry is marked as deflated whatever the bytes are.
    zipOpenNewFileInZip2_64(zip, "entry.json", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, 1, 1);
    zipWriteInFileInZip(zip, packed.data(), unsigned(packed.size()));
    zipCloseFileInZipRaw64(zip, statedSize, statedCrc);
    zipClose(zip, nullptr);
    return path;
}

// The bytes as one raw deflate stream.
std::string deflated(const std::string& text)
{
    z_stream stream{};
    // Negative window bits make zlib emit bare deflate data without its own header and trailer,
    // which is the form a zip entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. A buffer
    // of that size lets the single Z_FINISH call below complete the stream.
    std::string out(deflateBound(&stream, uLong(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The bound is an upper limit; the bytes really written are counted in total_out, which is
    // read before deflateEnd releases the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// CRC-32 of the unpacked text, the value a zip header carries for an entry.
uLong checksum(const std::string& text)
{
    return crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
}

} // namespace

TEST(TarvickLoad, ReadsMeshSkeletonRegionsAndClipNames)
{
    auto data = load(character());
    Tarvick character(*data);

    ASSERT_EQ(character.GetPointCount(), 4);
    ASSERT_EQ(character.GetIndexCount(), 6);
    EXPECT_EQ(xy(character.GetGlobalPts(), 2), glm::vec2(15, 1));
    // Points take three floats apiece, so 3 * 2 + 2 is the z of point 2. The uvs take two and the
    // colours four: uv 7 is the v of point 3, and colour 15 is the last channel of point 3.
    EXPECT_EQ(character.GetGlobalPts()[3 * 2 + 2], 0.0f);
    EXPECT_EQ(character.GetGlobalUvs()[7], 1.0f);
    EXPECT_EQ(character.GetGlobalIndices()[4], 3u);
    EXPECT_EQ(character.GetRenderColours()[15], 255);
    character.FillRenderColours(1, 2, 3, 4);
    EXPECT_EQ(character.GetRenderColours()[12], 1);
    EXPECT_EQ(character.GetRenderColours()[15], 4);
    // The names come in the order of the file; sorted ones would put "slide" first.
    EXPECT_EQ(character.GetAnimationNames(), (std::vector<std::string>{"wave", "slide"}));

    meshRenderBoneComposition& composition = character.GetRenderComposition();
    meshBone* root = composition.getRootBone();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    ASSERT_EQ(root->getChildren().size(), 1u);
    meshBone* arm = root->getChildren()[0];
    EXPECT_EQ(arm->getTagId(), 1);
    // The child's rest frame is derived from its parent's, not read from the file.
    EXPECT_EQ(arm->getWorldStartPt(), glm::vec4(10, 0, 0, 1));
    EXPECT_EQ(arm->getWorldEndPt(), glm::vec4(20, 0, 0, 1));

    ASSERT_EQ(composition.getRegions().size(), 2u);
    meshRenderRegion* hand = composition.getRegions()[1];
    EXPECT_EQ(hand->getName(), "hand");
    EXPECT_EQ(hand->getTagId(), 8);
    // Region ranges include their last element: "hand" covers points 2 and 3 of four, and its end
    // index 5 is the last of six. Its weight lists hold one number per point of the region, hence
    // two for "arm".
    EXPECT_EQ(hand->getStartPtIndex(), 2);
    EXPECT_EQ(hand->getEndIndex(), 5);
    EXPECT_EQ(hand->getWeights().at("arm"), (std::vector<float>{1, 1}));
    EXPECT_EQ(hand->getMainBone(), root);
    EXPECT_EQ(composition.getBonesMap().size(), 2u);
    EXPECT_EQ(composition.getRegionsMap().count("body"), 1u);
}

TEST(TarvickLoad, SkeletonEdgeCases)
{
    // A single bone without children is the root; only x and y of the rest points count.
    json single = character();
    // Erasing "arm" alone would leave its id in the root's child list, and a child id that names
    // no bone is a load failure, so the list is emptied too.
    single["skeleton"].erase("arm");
    single["skeleton"]["root"]["children"] = json::array();
    single["skeleton"]["root"]["localRestStartPt"] = {2, 3, 7, 9};
    auto data = load(single);
    Tarvick one(*data);
    meshBone* root = one.GetRenderComposition().getRootBone();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getLocalRestStartPt(), glm::vec4(2, 3, 0, 1));

    // Of two bones with the same id the later one is in the tree.
    json twice = character();
    // "elbow" is a copy and so has arm's id 1. The root's child list names ids, not names, so the
    // two bones compete for one place in the tree, and the loser is missing from the bones map as
    // well.
    twice["skeleton"]["elbow"] = twice["skeleton"]["arm"];
    auto twiceData = load(twice);
    Tarvick later(*twiceData);
    ASSERT_EQ(later.GetRenderComposition().getRootBone()->getChildren().size(), 1u);
    EXPECT_EQ(later.GetRenderComposition().getRootBone()->getChildren()[0]->getName(), "elbow");
    EXPECT_EQ(later.GetRenderComposition().getBonesMap().count("arm"), 0u);
}

TEST(TarvickLoad, SwapItemsPerRegion)
{
    auto data = load(character());
    Tarvick character(*data);
    const auto& items = character.GetUvSwapItems();
    ASSERT_EQ(items.size(), 2u);
    const std::vector<uvSwapItem>& hand = items.at("hand");
    ASSERT_EQ(hand.size(), 2u);
    // Items are found by their tag, which is not their place in the list: the second item, at
    // index 1, has tag 2.
    EXPECT_EQ(hand[1].local_offset, glm::vec2(1, 0));
    EXPECT_EQ(hand[1].global_offset, glm::vec2(0, 0.5f));
    EXPECT_EQ(hand[1].scale, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(hand[1].tag, 2);

    EXPECT_TRUE(character.GetActiveItemSwaps().empty());
    // A region has one active swap at a time. Setting tag 2 and then tag 1 leaves 1, and removing
    // reports whether there was a swap to remove, so "body" gives false.
    character.SetActiveItemSwap("hand", 2);
    character.SetActiveItemSwap("hand", 1);
    EXPECT_EQ(character.GetActiveItemSwaps().at("hand"), 1);
    EXPECT_FALSE(character.RemoveActiveItemSwap("body"));
    EXPECT_TRUE(character.RemoveActiveItemSwap("hand"));
    EXPECT_TRUE(character.GetActiveItemSwaps().empty());
}

TEST(TarvickLoad, AnchorPointsKeepTheLastPointOfAClip)
{
    json doc = character();
    // The braces make an array of two objects that both name "walk"; the later point, (3, 4), must
    // win. A clip without an entry, such as "run", gets (0, 0).
    doc["anchor_points_items"]["AnchorPoints"] = {{{"point", {1, 2}}, {"anim_clip_name", "walk"}},
                                                  {{"point", {3, 4}}, {"anim_clip_name", "walk"}}};
    auto data = load(doc);
    Tarvick character(*data);
    EXPECT_EQ(character.GetAnchorPoint("walk"), glm::vec2(3, 4));
    EXPECT_EQ(character.GetAnchorPoint("run"), glm::vec2(0, 0));
    EXPECT_FALSE(character.GetAnchorPointsActive());

    // Both optional members may be missing.
    doc.erase("anchor_points_items");
    doc.erase("uv_swap_items");
    auto bare = load(doc);
    EXPECT_EQ(Tarvick(*bare).GetAnchorPoint("walk"), glm::vec2(0, 0));
}

TEST(TarvickLoad, ZippedFileLoadsLikeThePlainOne)
{
    tempFolder folder;
    TarvickJSONData data;
    // The second entry is not JSON, so the load can succeed only if the loader takes the first
    // entry and leaves the other alone.
    ASSERT_TRUE(LoadTarvickZipJSONData(writeZip(folder, "c.zip", {character().dump(), "not json"}), data));
    Tarvick character(data);
    EXPECT_EQ(character.GetPointCount(), 4);
    EXPECT_EQ(TarvickAnimation(data, "wave").GetEndTime(), 10.0f);
}

// A zip bomb is refused by the size its header states, before a byte is inflated: beyond what
// runtime data can hold, or packed tighter than any runtime file. A header that understates the
// size gets no more than it states.
TEST(TarvickLoad, AZippedEntryBeyondItsLimitsIsRefusedBeforeItInflates)
{
    tempFolder folder;
    const std::string good = character().dump();
    // The character followed by 16 MiB of spaces: still JSON, packed a thousand times.
    const std::string padded = good + std::string(size_t(16) << 20, ' ');
    // Stating its true size of a little over 16 MiB, this entry must be refused for its ratio, and
    // the report has to name that size. The noise entry below is the opposite case: 2 GiB from 9
    // MiB is a ratio of about 228, so there the size alone must be the reason.
    const std::string tight = deflated(padded);
    // Nine megabytes stated to inflate to 2 GiB: the ratio holds, the size does not.
    std::string noise(size_t(9) << 20, '\0');
    // The noise need not be a valid deflate stream, nor its checksum of 0 be right, because the
    // refusal is expected before inflating starts.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);

    const struct {
        const char* what;
        std::string path;
        // The size written in the header, repeated here because the report must quote it: 2 GiB
        // has to appear as 2147483648 bytes.
        uint64_t stated;
    } refused[] = {
        {"packed too tight", writeRawZip(folder, "tight.zip", tight, padded.size(), checksum(padded)),
         padded.size()},
        {"stated beyond both",
         writeRawZip(folder, "claims.zip", deflated(good), uint64_t(3) << 30, checksum(good)),
         uint64_t(3) << 30},
        {"stated beyond the size", writeRawZip(folder, "huge.zip", noise, uint64_t(2) << 30, 0),
         uint64_t(2) << 30},
    };
    for (const auto& c : refused) {
        TarvickJSONData data;
        // Capturing starts afresh for each archive, so a report from the case before cannot
        // satisfy the checks of this one.
        tvk::test::captureReports();
        EXPECT_FALSE(LoadTarvickZipJSONData(c.path, data)) << c.what;
        const std::string reports = tvk::test::takeReports();
        EXPECT_NE(reports.find("would inflate to " + std::to_string(c.stated) + " bytes"), std::string::npos)
            << c.what << ": " << reports;
        EXPECT_NE(reports.find("mz_zip_reader_extract_file_to_heap() failed!"), std::string::npos) << c.what;
        EXPECT_FALSE(data.parsed) << c.what;
    }

    // Stated as the character alone, the padded entry is read no further than that, and then
    // fails its checksum.
    TarvickJSONData data;
    tvk::test::captureReports();
    EXPECT_FALSE(
        LoadTarvickZipJSONData(writeRawZip(folder, "short.zip", tight, good.size(), checksum(padded)), data));
    // Compared whole, unlike the reports above: a line about the inflated size would break the
    // equality. That shows the entry passed the limits by its understated size and failed later,
    // in extraction.
    EXPECT_EQ(tvk::test::takeReports(), "mz_zip_reader_extract_file_to_heap() failed!\n");
    // Deflated as a zip tool would, the character alone loads.
    ASSERT_TRUE(LoadTarvickZipJSONData(
        writeRawZip(folder, "fits.zip", deflated(good), good.size(), checksum(good)), data));
    // The same data object took part in the failed load just before, so a failed load must leave
    // it fit for another one.
    EXPECT_EQ(Tarvick(data).GetPointCount(), 4);
}

TEST(TarvickLoad, DamagedArchivesAndFilesReportWhy)
{
    tempFolder folder;
    const std::string good = character().dump();
    // Overwrites the byte after the first occurrence of `text` in the file.
    auto damage = [](const std::string& path, const std::string& text, char byte) {
        // Opened for reading and writing without truncation, so a single byte can be changed in
        // place and the sizes stored in the archive still hold.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Stream buffer iterators read to the end without setting the stream's end or fail state,
        // so the seek below still works. That seek is also what a file stream needs between
        // reading and writing.
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The text must occur in the file, since the position is taken from find without a check.
        file.seekp(std::streamoff(bytes.find(text) + text.size()));
        file.put(byte);
        // The stream closes as the lambda returns, so the changed byte is on file before a loader
        // opens the path.
        return path;
    };

    struct zipCase {
        std::string path;
        const char* message;
    };
    // The archives are written while this table is initialised. In a zip file "PK" followed by 1
    // begins a central directory entry, while local headers have 3 there, so the first match lies
    // in the directory; setting the next byte to 9 spoils its signature. The checksum case changes
    // a byte inside the stored text instead and leaves the directory as it was.
    const zipCase zipCases[] = {
        {(folder.dir / "missing.zip").string(), "mz_zip_reader_init_file() failed!"},
        {folder.write("plain.zip", good), "mz_zip_reader_init_file() failed!"},
        // The reader refuses an archive without entries.
        {writeZip(folder, "empty.zip", {}), "mz_zip_reader_init_file() failed!"},
        // A damaged central directory entry.
        {damage(writeZip(folder, "header.zip", {good}), std::string("PK\x01", 3), 9),
         "mz_zip_reader_file_stat() failed!"},
        // A changed byte of the stored text: its checksum no longer matches.
        {damage(writeZip(folder, "crc.zip", {good}), "\"s", 'S'),
         "mz_zip_reader_extract_file_to_heap() failed!"},
    };
    for (const zipCase& c : zipCases) {
        TarvickJSONData data;
        tvk::test::captureReports();
        EXPECT_FALSE(LoadTarvickZipJSONData(c.path, data)) << c.path;
        EXPECT_EQ(tvk::test::takeReports(), std::string(c.message) + "\n") << c.path;
        EXPECT_FALSE(data.parsed);
    }

    TarvickJSONData data;
    tvk::test::captureErrorReports();
    // Half of the text lacks the closing brace of the outer object, so it cannot parse, wherever
    // the cut falls.
    EXPECT_FALSE(LoadTarvickJSONData(folder.write("broken.json", good.substr(0, good.size() / 2)), data));
    EXPECT_NE(tvk::test::takeErrorReports().find("LoadTarvickJSONData() - Error parsing JSON!"),
              std::string::npos);
    tvk::test::captureErrorReports();
    EXPECT_FALSE(LoadTarvickJSONData((folder.dir / "absent.json").string(), data));
    EXPECT_NE(tvk::test::takeErrorReports().find("Cannot read"), std::string::npos);
    // An unparsed document makes no character.
    EXPECT_THROW(Tarvick{data}, TarvickLoadError);
}

namespace {

// One way to spoil the fixture's document, and the text that the resulting exception must contain.
struct damageCase {
    // Names the case in failure messages, since many cases run within one test.
    const char* what;
    std::function<void(json&)> damage;
    // Matched as a part of the exception's text, so a case may give just the path or the reason.
    const char* message;
};

// Damages a fresh document and expects `make` to throw TarvickLoadError. Cases cannot affect one
// another, because character() is called anew for each. An exception of another type is not caught
// here and fails the test.
void expectLoadFailure(const damageCase& c, const std::function<void(const TarvickJSONData&)>& make)
{
    json doc = character();
    c.damage(doc);
    // Outside the try block: the damaged document is still well-formed JSON, so loading it must
    // work and the error has to come from `make`.
    auto data = load(doc);
    try {
        make(*data);
        // Records the failure without leaving the test, so the remaining cases of the table still
        // run.
        ADD_FAILURE() << c.what << ": loaded";
    } catch (const TarvickLoadError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
}

} // namespace

TEST(TarvickLoad, DamagedCharacterFailsWithAMessage)
{
    // The messages give the path of the bad member down to the array index, which is what these
    // cases pin. Ranges include their end, so end_pt_index 4 is already too far for points 0 to 3.
    const damageCase cases[] = {
        {"no mesh", [](json& d) { d.erase("mesh"); }, "missing \"mesh\""},
        {"points not an array", [](json& d) { d["mesh"]["points"] = "many"; },
         "mesh/points: expected an array"},
        {"point not a number", [](json& d) { d["mesh"]["points"][3] = "1"; },
         "mesh/points[3]: expected a number"},
        {"more uvs than points",
         [](json& d) {
             // Erased from the back, because removing element 6 first would move element 7 down to
             // its place. Points are pairs in the file: six numbers leave three points against
             // four texture coordinates.
             d["mesh"]["points"].erase(7);
             d["mesh"]["points"].erase(6);
         },
         "4 texture coordinates for 3 points"},
        {"index names no point", [](json& d) { d["mesh"]["indices"][5] = 4; }, "mesh/indices[5]: index 4"},
        {"negative index", [](json& d) { d["mesh"]["indices"][0] = -1; }, "mesh/indices[0]"},
        {"region past the points", [](json& d) { d["mesh"]["regions"]["hand"]["end_pt_index"] = 4; },
         "mesh/regions/hand: point range 2 to 4"},
        {"region past the indices", [](json& d) { d["mesh"]["regions"]["body"]["start_index"] = -3; },
         "mesh/regions/body: index range"},
        {"region without weights", [](json& d) { d["mesh"]["regions"]["body"].erase("weights"); },
         "missing \"weights\""},
        {"weights not numbers",
         [](json& d) {
             d["mesh"]["regions"]["body"]["weights"]["root"] = {true, 1};
         },
         "weights/root[0]: expected a number"},
        {"no skeleton", [](json& d) { d.erase("skeleton"); }, "missing \"skeleton\""},
        {"bone without id", [](json& d) { d["skeleton"]["arm"].erase("id"); },
         "skeleton/arm: missing \"id\""},
        {"id out of range", [](json& d) { d["skeleton"]["arm"]["id"] = 1e20; }, "number out of range"},
        {"short matrix", [](json& d) { d["skeleton"]["arm"]["restParentMat"].erase(0); },
         "expected 16 numbers"},
        {"short rest point", [](json& d) { d["skeleton"]["arm"]["localRestEndPt"] = {1}; },
         "expected at least 2 numbers"},
        {"child names no bone", [](json& d) { d["skeleton"]["root"]["children"] = {5}; }, "names child 5"},
        {"child listed twice",
         [](json& d) {
             d["skeleton"]["root"]["children"] = {1, 1};
         },
         "child more than once"},
        {"bone its own ancestor",
         [](json& d) {
             // The root loses its children, so the loop of bones 1 and 2 hangs apart from the
             // tree. A search that starts at the root would not meet it; the loader must find it
             // all the same.
             d["skeleton"]["root"]["children"] = json::array();
             d["skeleton"]["arm"]["children"] = {2};
             // Copied after arm's child list was set, then given its own id and a child list
             // pointing back to arm, which closes the loop.
             d["skeleton"]["hand"] = d["skeleton"]["arm"];
             d["skeleton"]["hand"]["id"] = 2;
             d["skeleton"]["hand"]["children"] = {1};
         },
         "is its own ancestor"},
        {"no animation", [](json& d) { d.erase("animation"); }, "missing \"animation\""},
        {"anchor list not an array",
         [](json& d) { d["anchor_points_items"]["AnchorPoints"] = json::object(); },
         "anchor_points_items/AnchorPoints: expected an array"},
        {"anchor without clip",
         [](json& d) {
             d["anchor_points_items"]["AnchorPoints"] = {{{"point", {1, 2}}}};
         },
         "missing \"anim_clip_name\""},
        {"swap list not an array", [](json& d) { d["uv_swap_items"]["hand"] = json::object(); },
         "uv_swap_items/hand: expected an array"},
        {"swap item without tag", [](json& d) { d["uv_swap_items"]["hand"][1].erase("tag"); },
         "uv_swap_items/hand[1]: missing \"tag\""},
        {"root not an object", [](json& d) { d = json::array(); }, "document: expected an object"},
    };
    for (const damageCase& c : cases) {
        // The object needs a name: `Tarvick(data);` as a statement would declare a variable called
        // data instead of building a character from it.
        expectLoadFailure(c, [](const TarvickJSONData& data) { Tarvick character(data); });
    }
}

TEST(TarvickLoad, DamagedClipFailsWithAMessage)
{
    // The clip is built straight from the data, with no Tarvick made first, so these messages come
    // from reading the clip itself.
    const damageCase cases[] = {
        {"unknown clip", [](json& d) { d["animation"].erase("wave"); }, "animation: missing \"wave\""},
        {"no bones track", [](json& d) { d["animation"]["wave"].erase("bones"); }, "missing \"bones\""},
        {"no meshes track", [](json& d) { d["animation"]["wave"].erase("meshes"); }, "missing \"meshes\""},
        {"no uv track", [](json& d) { d["animation"]["wave"].erase("uv_swaps"); }, "missing \"uv_swaps\""},
        {"frame key not a number",
         [](json& d) { d["animation"]["wave"]["bones"]["ten"] = d["animation"]["wave"]["bones"]["10"]; },
         "animation/wave/bones/ten: frame key"},
        {"frame key too large",
         [](json& d) { d["animation"]["wave"]["bones"]["99999999999"] = json::object(); }, "frame key"},
        {"range too long",
         [](json& d) {
             // 2000000000 still fits a 32-bit int, so the key is accepted as a number and the
             // length of the range is what fails. The 99999999999 of the case before does not fit
             // and fails as a key.
             d["animation"]["wave"]["bones"]["2000000000"] = d["animation"]["wave"]["bones"]["10"];
         },
         "more than a clip can hold"},
        {"short bone point", [](json& d) { d["animation"]["wave"]["bones"]["10"]["arm"]["end_pt"] = {3}; },
         "bones/10/arm/end_pt: expected at least 2 numbers"},
        {"flag not a bool",
         [](json& d) { d["animation"]["wave"]["meshes"]["0"]["body"]["use_local_displacements"] = 1; },
         "use_local_displacements: expected true or false"},
        {"flag without its list",
         [](json& d) { d["animation"]["wave"]["meshes"]["0"]["body"]["use_post_displacements"] = true; },
         "missing \"post_displacements\""},
        {"odd displacement list",
         [](json& d) {
             json& body = d["animation"]["wave"]["meshes"]["0"]["body"];
             body["use_local_displacements"] = true;
             // Displacements are x and y pairs, so three numbers leave one without a partner. The
             // flag is set as well, so that the list is in use.
             body["local_displacements"] = {1, 2, 3};
         },
         "expected pairs of numbers"},
        {"enabled warp without scale",
         [](json& d) {
             json& hand = d["animation"]["wave"]["uv_swaps"]["3"]["hand"];
             hand["enabled"] = true;
             hand.erase("scale");
         },
         "uv_swaps/3/hand: missing \"scale\""},
        {"opacity not a number",
         [](json& d) {
             d["animation"]["wave"]["mesh_opacities"] = {{"0", {{"body", {{"opacity", "full"}}}}}};
         },
         "mesh_opacities/0/body/opacity: expected a number"},
    };
    for (const damageCase& c : cases) {
        expectLoadFailure(c, [](const TarvickJSONData& data) { TarvickAnimation clip(data, "wave"); });
    }
}

// A chain of bones far deeper than the call stack could follow loads, with its transforms.
TEST(TarvickLoad, AChainOfFiftyThousandBonesLoads)
{
    constexpr int count = 50000;
    json doc = character();
    // Bone 2 hangs from "arm" and begins the chain. The loop below copies "arm" for its other
    // members and replaces name, id and children.
    doc["skeleton"]["arm"]["children"] = {2};
    // Spliced in as text: the ordered test document would look up each new member in a scan.
    std::string chain;
    // Ids 2 to 49999 add 49998 bones to the "root" and "arm" already there, 50000 together. The
    // last one gets an empty child list, as the next id would name no bone.
    for (int id = 2; id < count; ++id) {
        json bone = doc["skeleton"]["arm"];
        bone["name"] = "b" + std::to_string(id);
        bone["id"] = id;
        bone["children"] = id + 1 < count ? json::array({id + 1}) : json::array();
        // The trailing comma belongs here: the chain goes in directly behind the opening brace of
        // "skeleton", ahead of the members it already has.
        chain += "\"b" + std::to_string(id) + "\":" + bone.dump() + ",";
    }
    std::string text = doc.dump();
    // The search relies on dump() writing no spaces between key, colon and brace.
    const std::string skeletonKey = "\"skeleton\":{";
    text.insert(text.find(skeletonKey) + skeletonKey.size(), chain);
    tempFolder folder;
    auto data = std::make_unique<TarvickJSONData>();
    ASSERT_TRUE(LoadTarvickJSONData(folder.write("character_data.json", text), *data));
    Tarvick character(*data);
    meshBone* root = character.GetRenderComposition().getRootBone();
    ASSERT_NE(root, nullptr);
    // The list includes the root itself, hence the full count below. The last one in it is the
    // deepest bone: the root ends at x 10, "arm" at 20, and the 50000th bone at 500000.
    const std::vector<meshBone*> all = root->getAllChildren();
    ASSERT_EQ(all.size(), size_t(count));
    // Every bone continues its parent 10 along x.
    EXPECT_FLOAT_EQ(all.back()->getWorldRestEndPt().x, 10.0f * count);
}

TEST(TarvickLoad, TheClipsOfOneCharacterShareOneFrameBudget)
{
    // Each clip alone is within the bound; together they are beyond it.
    const int last = int(TarvickAnimation::kMaxFrames / 2) + 10;
    json doc = character();
    json longClip = doc["animation"]["wave"];
    // One key frame far out makes the clip long while the document stays small. With a bound of N
    // frames, each copy runs to about N / 2 + 10, so two of them need some 20 frames more than N.
    longClip["bones"][std::to_string(last)] = longClip["bones"]["10"];
    doc["animation"]["first"] = longClip;
    doc["animation"]["second"] = longClip;
    auto data = load(doc);
    auto character = std::make_shared<Tarvick>(*data);
    TarvickModule::TarvickManager manager(character);
    manager.MakeAnimation(*data, "first");
    try {
        manager.MakeAnimation(*data, "second");
        ADD_FAILURE() << "the second long clip was loaded";
    } catch (const TarvickLoadError& error) {
        EXPECT_NE(std::string(error.what()).find("more than a clip can hold"), std::string::npos) << error.what();
    }
    // The clip that failed must not be left registered in the manager.
    EXPECT_EQ(manager.GetAnimation("second"), nullptr);
    // Loading a clip again replaces it, so its own frames do not count twice.
    manager.MakeAnimation(*data, "first");
    // "wave" has just 11 frames and fits beside "first". Had the reload of "first" counted on top
    // of its old frames, that reload would already have thrown.
    manager.MakeAnimation(*data, "wave");
    EXPECT_NE(manager.GetAnimation("wave"), nullptr);
}
