/*
 * Checks how animation metadata stored as JSON becomes region draw orders, reordered index lists
 * and per-frame region colours. The tests write their JSON to a temporary file through metaFile,
 * build a TarvickMetaData from its path and query the result. The mesh table maps each region id
 * to an inclusive span of indices, and the draw-order tests combine it with the switch lists of a
 * clip. Colours take another path: packed records are applied to the opacity caches of animations
 * that already exist. The last test covers loading itself, where an absent file is accepted but a
 * malformed one throws.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/base64.h"
#include "foundation/file_util.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_read.h"
#include "runtime/tarvick_meta_data.h"

using TarvickModule::TarvickAnimation;
using TarvickModule::TarvickLoadError;
using TarvickModule::TarvickMetaData;

namespace {

// Keeps a metadata file on disk for as long as the object lives. The name joins process id and
// test name, so parallel test processes don't collide, but two objects alive in one test share a
// single path and the later one overwrites the earlier.
struct metaFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tvk_meta_" + std::to_string(getpid()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mdata"))
                           .string();
    explicit metaFile(const std::string& text) { EXPECT_TRUE(writeStringToFile(path, text)); }
    ~metaFile() { std::filesystem::remove(path); }
};

// Three regions: 0 holds indices 0..2, 1 holds 3..8, 2 holds 9..11.
const char* kMeshes = R"("meshes": {"a": {"id": 0, "startIndex": 0, "endIndex": 2},
                                    "b": {"id": 1, "startIndex": 3, "endIndex": 8},
                                    "c": {"id": 2, "startIndex": 9, "endIndex": 11}})";

// Values start at 100 so that a value can't be mistaken for its position: 109 in an output came
// from position 9, the start of region 2. A 0 in an output means that nothing was written there.
std::vector<uint32_t> sourceIndices()
{
    std::vector<uint32_t> indices(12);
    for (uint32_t i = 0; i < indices.size(); ++i) {
        indices[i] = 100 + i;
    }
    return indices;
}

// Packs each record into seven bytes, the frame as four bytes with the lowest first and then red,
// green and blue, and encodes the whole run as base64. {2, 255, 0, 128} becomes 02 00 00 00 FF 00
// 80. Every inner vector must hold at least four values.
std::string colourRecords(const std::vector<std::vector<int>>& records)
{
    std::vector<unsigned char> bytes;
    for (const auto& r : records) {
        const uint32_t frame = uint32_t(r[0]);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(uint8_t(frame >> shift));
        }
        bytes.push_back(uint8_t(r[1]));
        bytes.push_back(uint8_t(r[2]));
        bytes.push_back(uint8_t(r[3]));
    }
    return base64Encode(bytes.data(), bytes.size());
}

} // namespace

TEST(TarvickMetaData, OrderInForceIsTheLatestSwitchOrTheFirstBeforeThemAll)
{
    // The "run" switches are listed latest first, so the lookup can't rely on the order in the
    // file.
    metaFile file(std::string("{") + kMeshes + R"(, "regionOrders": {
        "run": [{"switch_time": 20, "switch_order": [2, 1, 0]}, {"switch_time": 0, "switch_order": [0, 1, 2]}],
        "jump": [{"switch_time": 5, "switch_order": [1]}, {"switch_time": 5, "switch_order": [2]}],
        "idle": []}})");
    TarvickMetaData meta(file.path);
    const std::vector<int> first{0, 1, 2}, later{2, 1, 0};
    // With switches at 0 and 20, frame 19 still uses the one at 0 and frame 20 already uses the
    // other. Frame -3 lies before both and gets the earliest. An empty list and an unknown clip
    // both answer null.
    struct {
        const char* clip;
        int frame;
        const std::vector<int>* expected;
    } cases[] = {{"run", 0, &first}, {"run", 19, &first}, {"run", 20, &later}, {"run", 500, &later},
                 {"run", -3, &first}, {"idle", 0, nullptr}, {"walk", 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at " + std::to_string(c.frame));
        const std::vector<int>* order = meta.GetRegionOrderAtTime(c.clip, c.frame);
        if (!c.expected) {
            EXPECT_EQ(order, nullptr);
        } else {
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(*order, *c.expected);
        }
    }
    // A lone switch serves earlier frames too; a later entry of the same time replaces it.
    ASSERT_NE(meta.GetRegionOrderAtTime("jump", 2), nullptr);
    EXPECT_EQ(*meta.GetRegionOrderAtTime("jump", 2), std::vector<int>{2});
}

TEST(TarvickMetaData, DrawOrderIndicesPlaceRegionsFrontToBackOrFallBackToACopy)
{
    // Regions 0, 1 and 2 span 3, 6 and 3 indices. "unknown" names region 7, which has no mesh, and
    // "overflow" asks for 6 + 6 + 3 = 15 indices where only 12 fit.
    metaFile file(std::string("{") + kMeshes + R"(, "regionOrders": {
        "full": [{"switch_time": 0, "switch_order": [2, 0, 1]}],
        "part": [{"switch_time": 0, "switch_order": [2]}],
        "unknown": [{"switch_time": 0, "switch_order": [0, 7]}],
        "overflow": [{"switch_time": 0, "switch_order": [1, 1, 0]}]}})");
    TarvickMetaData meta(file.path);
    const std::vector<uint32_t> source = sourceIndices();
    // The output starts as zeros, so places the call leaves alone stay visible as 0.
    const auto build = [&](const char* clip, int count) {
        std::vector<uint32_t> out(source.size(), 0);
        meta.BuildDrawOrderIndices(out.data(), source.data(), count, clip, 0);
        return out;
    };
    // Order 2, 0, 1 copies positions 9..11, then 0..2, then 3..8.
    EXPECT_EQ(build("full", 12),
              (std::vector<uint32_t>{109, 110, 111, 100, 101, 102, 103, 104, 105, 106, 107, 108}));
    // Only the named region goes to the front; the rest of the output is left as it was.
    EXPECT_EQ(build("part", 12), (std::vector<uint32_t>{109, 110, 111, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // An order that can't be carried out in full yields the source unchanged, not a partly
    // reordered list.
    EXPECT_EQ(build("unknown", 12), source);
    EXPECT_EQ(build("overflow", 12), source);
    EXPECT_EQ(build("no clip", 12), source);
    // A range reaching past the count would read outside the source: a plain copy instead.
    std::vector<uint32_t> shortOut(9, 0);
    meta.BuildDrawOrderIndices(shortOut.data(), source.data(), 9, "part", 0);
    EXPECT_EQ(shortOut, std::vector<uint32_t>(source.begin(), source.begin() + 9));

    // The temporary metaFile is deleted at the end of this statement, so the constructor must have
    // read all it needs by then. The file has meshes but no "regionOrders", which again gives a
    // plain copy.
    const TarvickMetaData noOrders(metaFile(std::string("{") + kMeshes + "}").path);
    std::vector<uint32_t> copied(source.size(), 0);
    noOrders.BuildDrawOrderIndices(copied.data(), source.data(), 12, "full", 0);
    EXPECT_EQ(copied, source);
}

TEST(TarvickMetaData, RegionColoursBecomePercentsAtMatchingFrames)
{
    // The "tail" text carries three extra characters after its one full record, and "otherMember"
    // is a member that loading has to tolerate.
    metaFile file(R"({"AnimRegionColors": {"wave": {
        "body": ")" + colourRecords({{2, 255, 0, 128}, {3, 0, 255, 0}, {9, 1, 1, 1}}) + R"(",
        "tail": ")" + colourRecords({{2, 10, 20, 30}}) + R"(xyz"}}, "otherMember": [1, 2]})");
    TarvickMetaData meta(file.path);

    auto wave = std::make_shared<TarvickAnimation>();
    meshOpacityCacheManager& cache = wave->GetOpacityCache();
    // Frames 2 to 5 inclusive make four entries, so frames[0] stands for frame 2 and frames[3] for
    // frame 5.
    cache.initFrameRange(2, 5);
    for (auto& frame : cache.getFrameCaches()) {
        frame = {meshOpacityCache("body"), meshOpacityCache("tail"), meshOpacityCache("head")};
        // A value other than full opacity shows that applying colours leaves the opacity alone.
        frame[0].opacity = 40.0f;
    }
    std::unordered_map<std::string, std::shared_ptr<TarvickAnimation>> clips{{"wave", wave}};
    meta.ApplyRegionColours(clips);

    const auto& frames = cache.getFrameCaches();
    EXPECT_FLOAT_EQ(frames[0][0].red, 100.0f);
    EXPECT_FLOAT_EQ(frames[0][0].green, 0.0f);
    // Bytes scale to percents as value / 255 · 100, so 128 gives about 50.2.
    EXPECT_NEAR(frames[0][0].blue, 50.2f, 0.01f);
    EXPECT_FLOAT_EQ(frames[0][0].opacity, 40.0f);
    EXPECT_FLOAT_EQ(frames[1][0].green, 100.0f);
    EXPECT_FLOAT_EQ(frames[1][0].red, 0.0f);
    // The third record names frame 9, not frame 4: frame 4 keeps its colour, as does frame 5
    // past the end of the list.
    EXPECT_FLOAT_EQ(frames[2][0].red, 100.0f);
    EXPECT_FLOAT_EQ(frames[3][0].red, 100.0f);
    // A trailing remainder shorter than a record is dropped; the full record still applies.
    EXPECT_NEAR(frames[0][1].red, 10.0f / 255.0f * 100.0f, 1e-4f);
    EXPECT_FLOAT_EQ(frames[1][1].red, 100.0f);
    // "head" has no entry in the metadata and keeps the full red it started with.
    EXPECT_FLOAT_EQ(frames[0][2].red, 100.0f);
}

TEST(TarvickMetaData, MissingFileGivesEmptyTablesAndDamagedFilesAreRefusedByPlace)
{
    // A path that doesn't exist is no error: the object is built with empty tables and lookups
    // answer null.
    TarvickMetaData missing("/nonexistent/tvk_meta.mdata");
    EXPECT_EQ(missing.GetRegionOrderAtTime("run", 0), nullptr);

    // Each text is broken in one way, and the place is the path to the offending element that the
    // message must contain. Spans that are reversed (4 to 1) or negative are reported for the mesh
    // entry as a whole, while a wrong type is reported for the member itself.
    struct {
        const char* text;
        const char* place;
    } cases[] = {
        {"{\"meshes\": [", "not JSON"},
        {"[1, 2]", "expected an object"},
        {R"({"meshes": [{"id": "a", "startIndex": 0, "endIndex": 1}]})", "meshes[0]/id"},
        {R"({"meshes": [{"id": 1, "startIndex": 4, "endIndex": 1}]})", "meshes[0]"},
        {R"({"meshes": [{"id": 1, "startIndex": -1, "endIndex": 1}]})", "meshes[0]"},
        {R"({"meshes": 3})", "meshes"},
        {R"({"regionOrders": {"run": [{"switch_time": 0, "switch_order": [1, "x"]}]}})",
         "regionOrders/run[0]/switch_order[1]"},
        {R"({"regionOrders": {"run": {}}})", "regionOrders/run"},
        {R"({"AnimRegionColors": {"run": {"body": 5}}})", "AnimRegionColors/run/body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        metaFile file(c.text);
        try {
            TarvickMetaData meta(file.path);
            // Reached only if the constructor didn't throw. This records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const TarvickLoadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("Metadata file " + file.path), std::string::npos) << message;
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
        }
    }
}
