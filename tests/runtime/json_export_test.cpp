/*
 * Writes a baked character as runtime JSON into a scratch folder, parses it back and compares it
 * with the source arrays and with the formulas the character was baked from. Data goes from the
 * caches into packets, from packets through write() into a file, and from there into small helpers
 * that turn JSON values into vectors, so order and content are compared together. Tests may change
 * the fixture's character, but must do so before calling write(). Other tests drive the number
 * writer directly, compare whole files with stored ones, and check that a failed write leaves the
 * old file in place.
 */
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "runtime/runtime_json_writer.h"
#include "runtime_fixture.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

using rapidjson::Value;
using runtimetest::bakedCharacter;

namespace {

// Rounding to four decimals moves a value by at most half of the last digit, 0.00005.
constexpr float kTol = 5e-5f; // four decimals

// Member names in the order they stand in the file. Comparing the result with a vector therefore
// checks the order too, and a key written twice shows up as an extra entry.
std::vector<std::string> keys(const Value& obj)
{
    std::vector<std::string> out;
    for (const auto& m : obj.GetObject()) {
        out.emplace_back(m.name.GetString());
    }
    return out;
}

// GetDouble() also accepts numbers written as integers. Narrowing to float gives back the exact
// source value when the text has enough digits, which the full precision test relies on.
std::vector<float> floats(const Value& arr)
{
    std::vector<float> out;
    for (const Value& v : arr.GetArray()) {
        out.push_back(float(v.GetDouble()));
    }
    return out;
}

// GetInt() demands an integer value, so an index written as 1.0 would not pass as 1.
std::vector<int> ints(const Value& arr)
{
    std::vector<int> out;
    for (const Value& v : arr.GetArray()) {
        out.push_back(v.GetInt());
    }
    return out;
}

// The size assert returns from this helper only, before the loop could read past the shorter list;
// the calling test carries on with its next check.
void expectFloats(const Value& arr, const std::vector<float>& expected, const std::string& what)
{
    const std::vector<float> got = floats(arr);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], kTol) << what << " [" << i << "]";
    }
}

// Both ends are included: 2 and 4 give "2", "3", "4". A last frame below the first gives an empty
// list.
std::vector<std::string> frameKeys(int first, int last)
{
    std::vector<std::string> out;
    for (int f = first; f <= last; ++f) {
        out.push_back(std::to_string(f));
    }
    return out;
}

// googletest builds a new fixture for each test, so a test that overwrites the character's points
// does not affect the others.
class RuntimeJSONTest : public runtimetest::scratchFolderTest {
protected:
    bakedCharacter character;
};

TEST_F(RuntimeJSONTest, WritesMeshSkeletonClipsSwapItemsAndAnchorsOfABakedCharacter)
{
    std::vector<meshBoneExportPacket> packets{character.packet("walk", 0, 12)};
    const std::string file = path("hero_character_data.json");
    // The arguments after the file are scale 2, gap step 5 and reversed winding; full precision
    // keeps its default.
    ASSERT_TRUE(character.write(packets, file, 2.0f, 5, true));
    const rapidjson::Document doc = parse(file);

    EXPECT_EQ(keys(doc), (std::vector<std::string>{"mesh", "skeleton", "animation", "uv_swap_items",
                                                   "anchor_points_items"}));

    // Mesh: positions scaled and z dropped, UVs as they are, every triangle's winding reversed.
    const Value& mesh = doc["mesh"];
    // The source holds x, y, z triples, hence the step of 3; the file holds pairs.
    std::vector<float> points;
    for (size_t i = 0; i < character.points.size(); i += 3) {
        points.insert(points.end(), {2 * character.points[i], 2 * character.points[i + 1]});
    }
    expectFloats(mesh["points"], points, "points");
    expectFloats(mesh["uvs"], character.uvs, "uvs");
    // The first index of a triangle stays and the other two change places, as 0, 1, 2 becomes 0,
    // 2, 1.
    EXPECT_EQ(ints(mesh["indices"]), (std::vector<int>{0, 2, 1, 0, 3, 2, 4, 6, 5}));
    EXPECT_EQ(keys(mesh["regions"]), (std::vector<std::string>{"body", "arm"}));
    const Value& arm = mesh["regions"]["arm"];
    // Both ends of a range are inclusive: points 4 to 6 are the arm's three points, and indices 6
    // to 8 are its single triangle 4, 6, 5.
    EXPECT_EQ(arm["start_pt_index"].GetInt(), 4);
    EXPECT_EQ(arm["end_pt_index"].GetInt(), 6);
    EXPECT_EQ(arm["start_index"].GetInt(), 6);
    EXPECT_EQ(arm["end_index"].GetInt(), 8);
    EXPECT_EQ(arm["id"].GetInt(), 3);
    EXPECT_EQ(keys(arm["weights"]), std::vector<std::string>{"arm"});
    // A region's weights hold one value per point of that region, here the body's four, not one
    // per point of the whole mesh.
    expectFloats(mesh["regions"]["body"]["weights"]["leg"], {0, 0, 0.5f, 0.5f}, "body leg weights");

    // Skeleton: depth first; rest matrices as they are, all four rest point components scaled.
    const Value& skeleton = doc["skeleton"];
    EXPECT_EQ(keys(skeleton), (std::vector<std::string>{"root", "arm", "hand", "leg"}));
    for (meshBone* bone : character.root->getAllChildren()) {
        const Value& b = skeleton[bone->getName().c_str()];
        EXPECT_EQ(b["name"].GetString(), bone->getName());
        EXPECT_EQ(b["id"].GetInt(), bone->getTagId());
        const float* mat = glm::value_ptr(bone->getRestParentMat());
        // Sixteen floats in glm's memory order, which is column by column.
        expectFloats(b["restParentMat"], std::vector<float>(mat, mat + 16), bone->getName());
        // The scale reaches w as well, so a rest point with w 1 is written with w 2.
        const glm::vec4 s = 2.0f * bone->getLocalRestStartPt(), e = 2.0f * bone->getLocalRestEndPt();
        expectFloats(b["localRestStartPt"], {s.x, s.y, s.z, s.w}, bone->getName());
        expectFloats(b["localRestEndPt"], {e.x, e.y, e.z, e.w}, bone->getName());
    }
    // Children are listed by tag id, and direct children only: 2, the hand, stands under the arm
    // and not under the root.
    EXPECT_EQ(ints(skeleton["root"]["children"]), (std::vector<int>{1, 4}));
    EXPECT_EQ(ints(skeleton["arm"]["children"]), std::vector<int>{2});
    EXPECT_TRUE(skeleton["hand"]["children"].Empty());

    // Gap step 5 over 0..12 thins bones, meshes and opacities to 0, 5, 10, 12; never UV swaps.
    const Value& walk = doc["animation"]["walk"];
    EXPECT_EQ(keys(walk), (std::vector<std::string>{"bones", "meshes", "uv_swaps", "mesh_opacities"}));
    const std::vector<std::string> sampled{"0", "5", "10", "12"};
    EXPECT_EQ(keys(walk["bones"]), sampled);
    EXPECT_EQ(keys(walk["meshes"]), sampled);
    EXPECT_EQ(keys(walk["mesh_opacities"]), sampled);
    EXPECT_EQ(keys(walk["uv_swaps"]), frameKeys(0, 12));

    EXPECT_EQ(keys(walk["bones"]["10"]), (std::vector<std::string>{"root", "arm", "hand", "leg"}));
    const glm::vec2 hand10 = bakedCharacter::boneStart(2, 10, 0);
    expectFloats(walk["bones"]["10"]["hand"]["start_pt"], {2 * hand10.x, 2 * hand10.y}, "hand start");
    // The baked bones end one unit above their start in y, and the scale applies after that: 2 *
    // (y + 1).
    expectFloats(walk["bones"]["10"]["hand"]["end_pt"], {2 * hand10.x, 2 * (hand10.y + 1)}, "hand end");

    const Value& body5 = walk["meshes"]["5"]["body"];
    EXPECT_TRUE(body5["use_dq"].GetBool());
    EXPECT_TRUE(body5["use_local_displacements"].GetBool());
    // The flag and the array go together: when the flag is false the member is left out, so a
    // reader has to test the flag before it looks the array up.
    EXPECT_FALSE(body5["use_post_displacements"].GetBool());
    EXPECT_FALSE(body5.HasMember("post_displacements"));
    std::vector<float> local;
    for (int p = 0; p < 4; ++p) {
        const glm::vec2 d = 2.0f * bakedCharacter::localDisplacement(p, 5);
        local.insert(local.end(), {d.x, d.y});
    }
    expectFloats(body5["local_displacements"], local, "body local displacements");
    // The arm has post displacements on even frames only.
    const Value& arm5 = walk["meshes"]["5"]["arm"];
    EXPECT_FALSE(arm5["use_dq"].GetBool());
    EXPECT_FALSE(arm5["use_post_displacements"].GetBool());
    EXPECT_FALSE(arm5.HasMember("post_displacements"));
    EXPECT_FALSE(arm5.HasMember("local_displacements"));
    EXPECT_TRUE(walk["meshes"]["10"]["arm"]["use_post_displacements"].GetBool());
    // Three points with two values each; at scale 2 they come from the displacements (1, 0), (0,
    // 1) and (1, 1).
    expectFloats(walk["meshes"]["10"]["arm"]["post_displacements"], {2, 0, 0, 2, 2, 2}, "arm post");

    // UV swaps are not scaled; a scale with a zero component is not enabled.
    const Value& arm4 = walk["uv_swaps"]["4"]["arm"];
    expectFloats(arm4["local_offset"], {0.5f, 0}, "arm local offset");
    expectFloats(arm4["global_offset"], {0, 0.25f}, "arm global offset");
    expectFloats(arm4["scale"], {0.5f, 0.25f}, "arm uv scale");
    EXPECT_TRUE(arm4["enabled"].GetBool());
    // A swap that is not enabled still has its scale written; "enabled" alone tells a reader to
    // ignore it.
    expectFloats(walk["uv_swaps"]["3"]["arm"]["scale"], {0.5f, 0}, "arm uv scale at 3");
    EXPECT_FALSE(walk["uv_swaps"]["3"]["arm"]["enabled"].GetBool());
    // The body's warp is off in region and cache: the cache's defaults.
    expectFloats(walk["uv_swaps"]["4"]["body"]["scale"], {-1, -1}, "body uv scale");
    EXPECT_FALSE(walk["uv_swaps"]["4"]["body"]["enabled"].GetBool());

    EXPECT_NEAR(walk["mesh_opacities"]["10"]["body"]["opacity"].GetDouble(), bakedCharacter::bodyOpacity(10),
                kTol);
    EXPECT_NEAR(walk["mesh_opacities"]["10"]["arm"]["opacity"].GetDouble(), 50, kTol);

    // Swap items by ascending region name; anchors unscaled.
    const Value& swaps = doc["uv_swap_items"];
    EXPECT_EQ(keys(swaps), (std::vector<std::string>{"alpha", "zeta"}));
    ASSERT_EQ(swaps["alpha"].Size(), 2u);
    EXPECT_EQ(swaps["alpha"][1]["tag"].GetInt(), 2);
    const Value& zeta = swaps["zeta"][0];
    expectFloats(zeta["local_offset"], {0.125f, 0.25f}, "zeta local");
    expectFloats(zeta["global_offset"], {0.5f, 0.625f}, "zeta global");
    expectFloats(zeta["scale"], {1, 2}, "zeta scale");
    EXPECT_EQ(zeta["tag"].GetInt(), 7);
    const Value& anchorList = doc["anchor_points_items"]["AnchorPoints"];
    ASSERT_EQ(anchorList.Size(), 1u);
    expectFloats(anchorList[0]["point"], {1.5f, -2.25f}, "anchor");
    EXPECT_STREQ(anchorList[0]["anim_clip_name"].GetString(), "walk");
}

TEST_F(RuntimeJSONTest, PrintsFloatsWithFourDecimalsAndIntsAsIntsUnlessFullPrecision)
{
    // 0.1 has no exact float, so it shows the difference between the two precisions, while 3.0
    // shows how a whole number is padded.
    character.points[0] = 0.1f;
    character.points[1] = 3.0f;
    std::vector<meshBoneExportPacket> packets;
    const std::string low = path("low.json");
    ASSERT_TRUE(character.write(packets, low));
    const std::string lowText = slurp(low);
    // The third number is the x of the second point, since z is dropped.
    EXPECT_NE(lowText.find(R"("points":[0.1000,3.0000,2.0000,)"), std::string::npos);
    EXPECT_NE(lowText.find(R"("id":3,)"), std::string::npos);
    // The text is compact, with no blanks or line breaks between tokens.
    EXPECT_EQ(lowText.find(' '), std::string::npos);
    EXPECT_EQ(lowText.find('\n'), std::string::npos);

    // Full precision reads back to the very floats that were written.
    const std::string full = path("full.json");
    ASSERT_TRUE(character.write(packets, full, 1.0f, 1, false, true));
    EXPECT_NE(slurp(full).find(R"("points":[0.10000000149011612,3.0,)"), std::string::npos);
    const std::vector<float> points = floats(parse(full)["mesh"]["points"]);
    for (size_t i = 0; i < points.size(); ++i) {
        // Maps an index in the x, y pairs to one in the x, y, z triples: i = 3 gives 3 * 1 + 1 =
        // 4, the y of the second point. The comparison is exact on purpose.
        EXPECT_EQ(points[i], character.points[3 * (i / 2) + i % 2]) << i;
    }
}

// The C library's "%.4f" is the reference for low precision, so the writer has to agree with it on
// rounding and on the sign of results such as -0.0000. Numbers that JSON cannot express are
// refused in both precisions.
TEST(RuntimeJSONWriter, LowPrecisionMatchesPrintfAndNonFiniteNumbersAreRefused)
{
    // Ties, rounding carries, results that round to zero and very large values.
    const double values[] = {1.0,     -0.5,    double(0.1f), 3.0,  123456.78125, 0.00005, -0.00004,
                             2.00005, 9.99995, -1234.56789,  1e20, 1e300,        -0.0};
    for (double v : values) {
        // 1e300 alone prints 301 digits before the point; with the point, four decimals and the
        // closing zero that makes 307 characters.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.4f", v);
        // A new buffer and writer for each value, because a rapidjson writer takes a single root
        // value and the buffer would otherwise keep the earlier text.
        rapidjson::StringBuffer out;
        RuntimeJSONWriter writer(out, false);
        EXPECT_TRUE(writer.Double(v));
        EXPECT_EQ(std::string(out.GetString()), expected) << v;
    }

    for (bool fullPrecision : {false, true}) {
        rapidjson::StringBuffer out;
        RuntimeJSONWriter writer(out, fullPrecision);
        // Inside an array one writer can be given several numbers in a row.
        writer.StartArray();
        EXPECT_TRUE(writer.Double(1.5));
        EXPECT_FALSE(writer.hasFailed());
        EXPECT_FALSE(writer.Double(std::nan("")));
        // A refusal shows both in the return value and in hasFailed(), which was still false after
        // the valid 1.5.
        EXPECT_TRUE(writer.hasFailed());
        EXPECT_FALSE(writer.Double(std::numeric_limits<double>::infinity()));
    }
}

// The step counts only when it lies above 1 and below the clip's span of 12. Steps 12 and 20 thus
// keep all 13 frames, as do 0 and -3, while 11 gives 0 and 11 and then the last frame, 12.
TEST_F(RuntimeJSONTest, GapStepThinsOnlyWhenSmallerThanTheClipAndAlwaysKeepsTheLastFrame)
{
    struct gapCase {
        int gap;
        std::vector<std::string> expected;
    };
    const std::vector<gapCase> cases{
        {0, frameKeys(0, 12)},  {1, frameKeys(0, 12)},      {-3, frameKeys(0, 12)},  {12, frameKeys(0, 12)},
        {20, frameKeys(0, 12)}, {4, {"0", "4", "8", "12"}}, {11, {"0", "11", "12"}},
    };
    for (const gapCase& c : cases) {
        std::vector<meshBoneExportPacket> packets{character.packet("walk", 0, 12)};
        // The same path is used for each case, so later passes also replace an existing file.
        const std::string file = path("gap.json");
        ASSERT_TRUE(character.write(packets, file, 1.0f, c.gap));
        const rapidjson::Document doc = parse(file);
        const Value& walk = doc["animation"]["walk"];
        EXPECT_EQ(keys(walk["bones"]), c.expected) << "gap " << c.gap;
        EXPECT_EQ(keys(walk["mesh_opacities"]), c.expected) << "gap " << c.gap;
        EXPECT_EQ(keys(walk["uv_swaps"]), frameKeys(0, 12)) << "gap " << c.gap;
    }
}

TEST_F(RuntimeJSONTest, ClipsFollowThePacketsRangesNotTheCaches)
{
    // A narrower range than the caches hold, an empty (reversed) one, and a negative frame,
    // which the caches clamp to their first frame.
    std::vector<meshBoneExportPacket> packets{
        character.packet("middle", 2, 4), character.packet("none", 5, 4), character.packet("early", -1, 0)};
    const std::string file = path("ranges.json");
    ASSERT_TRUE(character.write(packets, file));
    const rapidjson::Document doc = parse(file);
    const Value& animation = doc["animation"];
    EXPECT_EQ(keys(animation), (std::vector<std::string>{"middle", "none", "early"}));

    EXPECT_EQ(keys(animation["middle"]["bones"]), frameKeys(2, 4));
    EXPECT_EQ(keys(animation["middle"]["uv_swaps"]), frameKeys(2, 4));
    const glm::vec2 root2 = bakedCharacter::boneStart(0, 2, 0);
    expectFloats(animation["middle"]["bones"]["2"]["root"]["start_pt"], {root2.x, root2.y}, "root at 2");

    for (const char* track : {"bones", "meshes", "uv_swaps", "mesh_opacities"}) {
        // A reversed range does not drop the clip: its name stays in the file with four empty
        // tracks.
        EXPECT_TRUE(animation["none"][track].IsObject()) << track;
        EXPECT_EQ(animation["none"][track].MemberCount(), 0u) << track;
    }

    // The key keeps the frame the packet asked for, "-1", though the values under it are those of
    // frame 0.
    EXPECT_EQ(keys(animation["early"]["bones"]), (std::vector<std::string>{"-1", "0"}));
    const glm::vec2 root0 = bakedCharacter::boneStart(0, 0, 0);
    expectFloats(animation["early"]["bones"]["-1"]["root"]["start_pt"], {root0.x, root0.y}, "root at -1");
}

TEST_F(RuntimeJSONTest, UnbakedCachesAndNoPacketsGiveTheDefaults)
{
    std::vector<meshBoneExportPacket> none;
    const std::string empty = path("empty.json");
    ASSERT_TRUE(character.write(none, empty));
    const rapidjson::Document noClips = parse(empty);
    EXPECT_TRUE(noClips["animation"].IsObject());
    EXPECT_EQ(noClips["animation"].MemberCount(), 0u);
    // The skeleton comes from the character and not from the packets, so its four bones are there
    // without a clip.
    EXPECT_EQ(noClips["skeleton"].MemberCount(), 4u);

    // Caches given a range but never filled: no frame is ready.
    meshBoneCacheManager bones;
    meshDisplacementCacheManager displacements;
    meshUVWarpCacheManager uvWarps;
    meshOpacityCacheManager opacities;
    // Sets the range only, so lookups for frames 0 and 1 fall within it but find nothing baked.
    bones.initFrameRange(0, 1);
    displacements.initFrameRange(0, 1);
    uvWarps.initFrameRange(0, 1);
    opacities.initFrameRange(0, 1);
    std::vector<meshBoneExportPacket> packets{
        meshBoneExportPacket(bones, displacements, uvWarps, opacities, "idle", 0, 1)};
    const std::string file = path("unbaked.json");
    ASSERT_TRUE(character.write(packets, file, 2.0f));
    const rapidjson::Document doc = parse(file);
    const Value& idle = doc["animation"]["idle"];
    // Unbaked frames are still written with their bones, meshes and swaps, so a reader finds the
    // usual structure filled with zeros and false flags.
    for (const char* frame : {"0", "1"}) {
        expectFloats(idle["bones"][frame]["hand"]["start_pt"], {0, 0}, "unbaked bone");
        expectFloats(idle["bones"][frame]["hand"]["end_pt"], {0, 0}, "unbaked bone");
        const Value& body = idle["meshes"][frame]["body"];
        EXPECT_FALSE(body["use_local_displacements"].GetBool());
        EXPECT_FALSE(body.HasMember("local_displacements"));
        const Value& swap = idle["uv_swaps"][frame]["arm"];
        expectFloats(swap["local_offset"], {0, 0}, "unbaked uv");
        expectFloats(swap["global_offset"], {0, 0}, "unbaked uv");
        // An unbaked frame gives scale 0, 0, whereas a baked frame with the warp turned off gives
        // -1, -1; neither is enabled.
        expectFloats(swap["scale"], {0, 0}, "unbaked uv");
        EXPECT_FALSE(swap["enabled"].GetBool());
        EXPECT_EQ(idle["mesh_opacities"][frame]["body"]["opacity"].GetDouble(), 0.0);
    }
}

// The file is streamed to disk through a small buffer; its bytes stay those of the files in
// tests/data/runtime, which the writer wrote when it built the whole text in memory first.
TEST_F(RuntimeJSONTest, StreamedFilesKeepTheirBytes)
{
    struct fileCase {
        const char* name;
        float scale;
        int gapStep;
        bool flipWinding;
        bool fullPrecision;
    };
    // The first case thins its clips: at step 4 "walk" keeps 0, 4, 8 and 12, and "short", with a
    // span of 5, keeps 2, 6 and 7. The second keeps each frame and prints full precision.
    const fileCase cases[] = {{"baked_character.json", 1.5f, 4, true, false},
                              {"baked_character_full.json", 1.0f, 1, false, true}};
    for (const fileCase& c : cases) {
        std::vector<meshBoneExportPacket> packets{character.packet("walk", 0, 12), character.packet("short", 2, 7)};
        const std::string file = path(c.name);
        ASSERT_TRUE(character.write(packets, file, c.scale, c.gapStep, c.flipWinding, c.fullPrecision));
        const std::string expected = slurp(tvk::test::dataPath(std::string("runtime/") + c.name).string());
        // Stops on an empty reference, which could otherwise match an empty output.
        ASSERT_FALSE(expected.empty()) << c.name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files; only the
        // name is shown.
        EXPECT_TRUE(slurp(file) == expected) << c.name;
    }
}

TEST_F(RuntimeJSONTest, AFailedWriteReportsAndKeepsThePreviousFile)
{
    std::vector<meshBoneExportPacket> packets{character.packet("walk", 0, 12)};
    const std::string file = path("kept.json");
    spit(file, "previous");

    // A degenerate value cannot be written as JSON.
    character.points[4] = std::numeric_limits<float>::quiet_NaN();
    tvk::test::captureReports();
    EXPECT_FALSE(character.write(packets, file));
    EXPECT_NE(tvk::test::takeReports().find("writeRuntimeJSON() - ERROR!"), std::string::npos);
    EXPECT_EQ(slurp(file), "previous");
    // Nothing of the streamed file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    // The value is made writable again, so the missing folder is the only cause left for the next
    // failure.
    character.points[4] = 0.0f;
    tvk::test::captureReports();
    EXPECT_FALSE(character.write(packets, path("missing_folder/out.json")));
    EXPECT_NE(tvk::test::takeReports().find("Could not write"), std::string::npos);
    EXPECT_EQ(slurp(file), "previous");
}

} // namespace
