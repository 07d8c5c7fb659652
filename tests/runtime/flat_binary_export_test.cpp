/*
 * Converts the JSON of a small baked character to the runtime's FlatBuffers file and checks the
 * result from several sides. The expect helpers nest as the data does: number arrays at the
 * bottom, then objects keyed by name, then tracks keyed by frame, with expectSameCharacter walking
 * the whole document through them. The tests share a fixture that writes the JSON into a scratch
 * folder, and they capture the converter's reports around the calls whose messages they check.
 * Beyond equal content, they check which fields take up space, how damaged input is refused with
 * the old output kept, and that writing straight from memory gives the same bytes as going through
 * JSON.
 */
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/file_util.h"
#include "runtime/character_data_generated.h"
#include "runtime/flat_binary_export.h"
#include "runtime_fixture.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using rapidjson::Value;
using runtimetest::bakedCharacter;

namespace {

// Whether a field is stored in the table, as opposed to read back as its default (the
// generated classes keep the table base private).
template <typename Table> bool stored(const Table& table, flatbuffers::voffset_t field)
{
    // CheckField asks the table's vtable whether the field has an offset. The accessors cannot
    // tell this, since an absent scalar and a stored default read back as the same value. The cast
    // relies on the generated classes adding no data members to the table base.
    return reinterpret_cast<const flatbuffers::Table*>(&table)->CheckField(field);
}

// A JSON number array against a flat float vector, each number narrowed as the converter does.
void expectFloats(const Value& json, const flatbuffers::Vector<float>* flat, const std::string& where)
{
    // An absent vector reads as null, so this must come before size(). An ASSERT returns from this
    // helper only; the caller goes on to compare its next member.
    ASSERT_NE(flat, nullptr) << where;
    // The loop indexes the flat vector by the JSON's count, so unequal sizes have to stop here.
    ASSERT_EQ(json.Size(), flat->size()) << where;
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i) {
        // The comparison is exact, with no tolerance, so the cast matters: 0.1 held as a double
        // differs from 0.1f, and without narrowing a correct file would fail.
        EXPECT_EQ(float(json[i].GetDouble()), flat->Get(i)) << where << " [" << i << "]";
    }
}

// Integers need no narrowing. GetInt requires a value that fits a 32-bit int, so a fraction in the
// JSON would trip RapidJSON's own assertion instead of failing an expectation.
void expectInts(const Value& json, const flatbuffers::Vector<int32_t>* flat, const std::string& where)
{
    ASSERT_NE(flat, nullptr) << where;
    ASSERT_EQ(json.Size(), flat->size()) << where;
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i) {
        EXPECT_EQ(json[i].GetInt(), flat->Get(i)) << where << " [" << i << "]";
    }
}

// A keyed JSON object against a vector of tables: same count, the keys in the name fields in
// member order, and each pair compared by check.
template <typename Table>
void expectKeyed(const Value& json, const flatbuffers::Vector<flatbuffers::Offset<Table>>* flat,
                 const std::string& where, const std::function<void(const Value&, const Table&)>& check)
{
    ASSERT_NE(flat, nullptr) << where;
    ASSERT_EQ(json.MemberCount(), flat->size()) << where;
    rapidjson::SizeType i = 0;
    for (const auto& m : json.GetObject()) {
        // The pairing is by position, not by looking the name up. RapidJSON iterates members in
        // the order they were read, so a reordered vector shows up as a name mismatch.
        const Table& table = *flat->Get(i++);
        // A failure here leaves the loop, so the remaining members go uncompared. A name that is
        // present but different is only an EXPECT, and its values are still checked.
        ASSERT_NE(table.name(), nullptr) << where;
        EXPECT_EQ(table.name()->str(), m.name.GetString()) << where;
        check(m.value, table);
    }
}

// A frame-keyed JSON track against a frames vector: the keys as ints, then the items.
template <typename Frame, typename Item>
void expectFrames(const Value& json, const flatbuffers::Vector<flatbuffers::Offset<Frame>>* frames,
                  const std::string& where, const std::function<void(const Value&, const Item&)>& check)
{
    ASSERT_NE(frames, nullptr) << where;
    ASSERT_EQ(json.MemberCount(), frames->size()) << where;
    rapidjson::SizeType i = 0;
    for (const auto& m : json.GetObject()) {
        const Frame& frame = *frames->Get(i++);
        // The key "10" must arrive as the int 10. Frames are taken in document order, so "5" stays
        // before "10", which sorting the keys as text would reverse.
        EXPECT_EQ(frame.frame(), std::atoi(m.name.GetString())) << where;
        // The frame number is added to the label, so a mismatch under "bones" at frame 5 is
        // reported as "bones 5".
        expectKeyed<Item>(m.value, frame.items(), where + " " + m.name.GetString(), check);
    }
}

// Every member of the runtime JSON document against the flat binary.
void expectSameCharacter(const Value& doc, const FlatRoot& root)
{
    const Value& mesh = doc["mesh"];
    ASSERT_NE(root.mesh(), nullptr);
    expectFloats(mesh["points"], root.mesh()->points(), "points");
    expectFloats(mesh["uvs"], root.mesh()->uvs(), "uvs");
    expectInts(mesh["indices"], root.mesh()->indices(), "indices");
    // The table type is spelled out because a lambda is not a std::function, and the compiler
    // could not deduce the type through that parameter. Given explicitly, the lambda converts.
    expectKeyed<FlatRegion>(
        mesh["regions"], root.mesh()->regions(), "regions", [](const Value& j, const FlatRegion& f) {
            EXPECT_EQ(j["start_pt_index"].GetInt(), f.start_pt_index());
            EXPECT_EQ(j["end_pt_index"].GetInt(), f.end_pt_index());
            EXPECT_EQ(j["start_index"].GetInt(), f.start_index());
            EXPECT_EQ(j["end_index"].GetInt(), f.end_index());
            EXPECT_EQ(j["id"].GetInt(), f.id());
            // Weights are one more keyed level inside a region: a name, then an array of numbers.
            // The same helper therefore handles them, and a null weights vector is caught there.
            expectKeyed<FlatRegionWeight>(j["weights"], f.weights(), "weights",
                                          [](const Value& w, const FlatRegionWeight& fw) {
                                              expectFloats(w, fw.values(), "weight values");
                                          });
        });

    ASSERT_NE(root.skeleton(), nullptr);
    expectKeyed<FlatBone>(doc["skeleton"], root.skeleton()->bones(), "skeleton",
                          [](const Value& j, const FlatBone& f) {
                              EXPECT_EQ(j["id"].GetInt(), f.id());
                              expectFloats(j["restParentMat"], f.restParentMat(), "restParentMat");
                              expectFloats(j["localRestStartPt"], f.localRestStartPt(), "localRestStartPt");
                              expectFloats(j["localRestEndPt"], f.localRestEndPt(), "localRestEndPt");
                              expectInts(j["children"], f.children(), "children");
                          });

    ASSERT_NE(root.animation(), nullptr);
    expectKeyed<FlatClip>(
        doc["animation"], root.animation()->clips(), "clips", [](const Value& j, const FlatClip& f) {
            // The four track tables are dereferenced for their frames below, so all must exist
            // first. The ASSERT returns from this lambda only: a clip lacking a track is reported
            // and the next clip is still compared.
            ASSERT_TRUE(f.bones() && f.meshes() && f.uv_swaps() && f.mesh_opacities());
            expectFrames<FlatBonesFrame, FlatBonePose>(
                j["bones"], f.bones()->frames(), "bones", [](const Value& b, const FlatBonePose& fb) {
                    expectFloats(b["start_pt"], fb.start_pt(), "start_pt");
                    expectFloats(b["end_pt"], fb.end_pt(), "end_pt");
                });
            expectFrames<FlatMeshesFrame, FlatMeshDisplacement>(
                j["meshes"], f.meshes()->frames(), "meshes",
                [](const Value& m, const FlatMeshDisplacement& fm) {
                    EXPECT_EQ(m["use_dq"].GetBool(), fm.use_dq());
                    EXPECT_EQ(m["use_local_displacements"].GetBool(), fm.use_local_displacements());
                    EXPECT_EQ(m["use_post_displacements"].GetBool(), fm.use_post_displacements());
                    // Presence has to agree in both directions. A vector that the JSON leaves out
                    // must be null in the binary, not an empty vector, and one that the JSON has
                    // must not be dropped.
                    EXPECT_EQ(m.HasMember("local_displacements"), fm.local_displacements() != nullptr);
                    EXPECT_EQ(m.HasMember("post_displacements"), fm.post_displacements() != nullptr);
                    // RapidJSON's operator[] asserts on a missing member, so the optional arrays
                    // may be read only after this test.
                    if (m.HasMember("local_displacements")) {
                        expectFloats(m["local_displacements"], fm.local_displacements(), "local");
                    }
                    if (m.HasMember("post_displacements")) {
                        expectFloats(m["post_displacements"], fm.post_displacements(), "post");
                    }
                });
            expectFrames<FlatUVSwapsFrame, FlatUVSwap>(
                j["uv_swaps"], f.uv_swaps()->frames(), "uv_swaps", [](const Value& u, const FlatUVSwap& fu) {
                    expectFloats(u["local_offset"], fu.local_offset(), "local");
                    expectFloats(u["global_offset"], fu.global_offset(), "global");
                    expectFloats(u["scale"], fu.scale(), "scale");
                    EXPECT_EQ(u["enabled"].GetBool(), fu.enabled());
                });
            expectFrames<FlatOpacitiesFrame, FlatMeshOpacity>(
                j["mesh_opacities"], f.mesh_opacities()->frames(), "opacities",
                [](const Value& o, const FlatMeshOpacity& fo) {
                    EXPECT_EQ(float(o["opacity"].GetDouble()), fo.opacity());
                });
        });

    ASSERT_NE(root.uv_swap_items(), nullptr);
    expectKeyed<FlatUVSwapRegion>(doc["uv_swap_items"], root.uv_swap_items()->regions(), "uv_swap_items",
                                  [](const Value& j, const FlatUVSwapRegion& f) {
                                      // A region's swap items are a plain JSON array without
                                      // names, so they are matched by index, and the count is
                                      // checked before the loop.
                                      ASSERT_NE(f.items(), nullptr);
                                      ASSERT_EQ(j.Size(), f.items()->size());
                                      for (rapidjson::SizeType i = 0; i < j.Size(); ++i) {
                                          const FlatUVSwapItem& item = *f.items()->Get(i);
                                          expectFloats(j[i]["local_offset"], item.local_offset(), "local");
                                          expectFloats(j[i]["global_offset"], item.global_offset(), "global");
                                          expectFloats(j[i]["scale"], item.scale(), "scale");
                                          EXPECT_EQ(j[i]["tag"].GetInt(), item.tag());
                                      }
                                  });

    // The JSON holds the anchor array under an inner "AnchorPoints" member, while the binary has
    // it directly as the items of its table.
    const Value& anchors = doc["anchor_points_items"]["AnchorPoints"];
    ASSERT_NE(root.anchor_points_items(), nullptr);
    ASSERT_NE(root.anchor_points_items()->items(), nullptr);
    ASSERT_EQ(anchors.Size(), root.anchor_points_items()->items()->size());
    for (rapidjson::SizeType i = 0; i < anchors.Size(); ++i) {
        const FlatAnchorPoint& anchor = *root.anchor_points_items()->items()->Get(i);
        expectFloats(anchors[i]["point"], anchor.point(), "anchor point");
        ASSERT_NE(anchor.anim_clip_name(), nullptr);
        EXPECT_EQ(anchor.anim_clip_name()->str(), anchors[i]["anim_clip_name"].GetString());
    }
}

class FlatBinaryTest : public runtimetest::scratchFolderTest {
protected:
    // GoogleTest constructs a new fixture for each test, so a test may alter the points and bake
    // again without affecting the others.
    bakedCharacter character;

    // The runtime JSON of the character with a walk over 0..12 (gap 5) and a run over 2..3.
    std::string writeJson(bool fullPrecision = false)
    {
        std::vector<meshBoneExportPacket> packets{character.packet("walk", 0, 12),
                                                  character.packet("run", 2, 3)};
        const std::string file = path("hero_character_data.json");
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value. After a failed write the path is still returned, and the
        // caller fails later on the file.
        EXPECT_TRUE(character.write(packets, file, 2.0f, 5, true, fullPrecision));
        return file;
    }
};

TEST_F(FlatBinaryTest, HoldsEveryMemberOfTheJsonInItsTablesAndReportsItsSize)
{
    // Both passes use the same two paths, so the second also overwrites an existing output.
    for (bool fullPrecision : {false, true}) {
        const std::string json = writeJson(fullPrecision);
        const std::string bytes = path("hero_character_data.bytes");
        tvk::test::captureReports();
        ASSERT_TRUE(convertJSONToFlatBinary(json, bytes));
        const std::vector<unsigned char> buffer = tvk::test::fileVector(bytes);
        // The whole captured text is compared, so an extra report would fail too. The expected
        // size is taken from the file read back from disk.
        EXPECT_EQ(tvk::test::takeReports(), "Serialized Flat Binary File to: " + bytes +
                                                " with file size of: " + std::to_string(buffer.size()) +
                                                " bytes.\n");

        // The generated accessors follow offsets without bounds checks, so the buffer is verified
        // before anything is read through them.
        flatbuffers::Verifier verifier(buffer.data(), buffer.size());
        ASSERT_TRUE(VerifyFlatRootBuffer(verifier));
        const rapidjson::Document doc = parse(json);
        expectSameCharacter(doc, *GetFlatRoot(buffer.data()));
    }
}

TEST_F(FlatBinaryTest, ScalarsEqualToTheirDefaultsAreNotStored)
{
    const std::string bytes = path("hero_character_data.bytes");
    ASSERT_TRUE(convertJSONToFlatBinary(writeJson(), bytes));
    const std::vector<unsigned char> buffer = tvk::test::fileVector(bytes);
    // The root and the tables reached from it are views into the buffer, which must stay alive and
    // unchanged while they are used.
    const FlatRoot& root = *GetFlatRoot(buffer.data());

    // Region "body" has tag 0 and starts at point 0 and index 0; "arm" has tag 3.
    const FlatRegion& body = *root.mesh()->regions()->Get(0);
    // FlatBuffers leaves out a scalar equal to its default, and the accessor supplies the value.
    // The pair of checks on the id shows both halves: not stored, yet read as 0.
    EXPECT_FALSE(stored(body, FlatRegion::VT_ID));
    EXPECT_FALSE(stored(body, FlatRegion::VT_START_PT_INDEX));
    EXPECT_EQ(body.id(), 0);
    EXPECT_TRUE(stored(*root.mesh()->regions()->Get(1), FlatRegion::VT_ID));

    const FlatClip& walk = *root.animation()->clips()->Get(0);
    const FlatBonesFrame& frame0 = *walk.bones()->frames()->Get(0);
    // Frame number 0 is itself a default, so the first frame of the walk stores no number. The
    // second one is 5 because of the export gap.
    EXPECT_FALSE(stored(frame0, FlatBonesFrame::VT_FRAME));
    EXPECT_EQ(frame0.frame(), 0);
    EXPECT_EQ(walk.bones()->frames()->Get(1)->frame(), 5);

    // At frame 5 the body (dual quaternions, local displacements) stores its true flags, the
    // arm (matrices, no displacements at odd frames) stores none and has no vectors.
    const FlatMeshesFrame& meshes5 = *walk.meshes()->frames()->Get(1);
    const FlatMeshDisplacement& body5 = *meshes5.items()->Get(0);
    const FlatMeshDisplacement& arm5 = *meshes5.items()->Get(1);
    EXPECT_TRUE(stored(body5, FlatMeshDisplacement::VT_USE_DQ));
    EXPECT_TRUE(stored(body5, FlatMeshDisplacement::VT_USE_LOCAL_DISPLACEMENTS));
    EXPECT_FALSE(stored(body5, FlatMeshDisplacement::VT_USE_POST_DISPLACEMENTS));
    for (auto field :
         {FlatMeshDisplacement::VT_USE_DQ, FlatMeshDisplacement::VT_USE_LOCAL_DISPLACEMENTS,
          FlatMeshDisplacement::VT_USE_POST_DISPLACEMENTS, FlatMeshDisplacement::VT_LOCAL_DISPLACEMENTS,
          FlatMeshDisplacement::VT_POST_DISPLACEMENTS}) {
        EXPECT_FALSE(stored(arm5, field)) << field;
    }
    // An absent vector comes back as null, unlike an absent scalar, so a reader has to test the
    // pointer before using it.
    EXPECT_EQ(arm5.local_displacements(), nullptr);

    const FlatUVSwap& arm3 = *walk.uv_swaps()->frames()->Get(3)->items()->Get(1);
    // A disabled swap stores nothing, since false is the default, while the enabled one in the
    // next frame entry does.
    EXPECT_FALSE(stored(arm3, FlatUVSwap::VT_ENABLED));
    EXPECT_TRUE(stored(*walk.uv_swaps()->frames()->Get(4)->items()->Get(1), FlatUVSwap::VT_ENABLED));
}

TEST_F(FlatBinaryTest, MalformedInputFailsInOrderAndKeepsThePreviousOutput)
{
    const std::string good = slurp(writeJson());
    // Each case damages one member of the document (or the whole text).
    struct damage {
        const char* what;
        // Left empty in the cases that supply their own text; calling an empty std::function would
        // throw, so the loop looks at text first.
        std::function<void(rapidjson::Document&)> apply;
        const char* text; // used instead of the document when set
    };
    // Each damage is small enough that the document is still valid JSON, so the refusal must come
    // from checking its shape. For example, 1 shifted left by 40 is 1099511627776, a proper JSON
    // integer but beyond the int32 maximum of 2147483647.
    const std::vector<damage> cases{
        {"no animation", [](rapidjson::Document& d) { d.RemoveMember("animation"); }, nullptr},
        {"no mesh", [](rapidjson::Document& d) { d.RemoveMember("mesh"); }, nullptr},
        {"points not an array", [](rapidjson::Document& d) { d["mesh"]["points"].SetString("x"); }, nullptr},
        {"an index not an integer", [](rapidjson::Document& d) { d["mesh"]["indices"][1].SetDouble(1.5); },
         nullptr},
        {"regions an array", [](rapidjson::Document& d) { d["mesh"]["regions"].SetArray(); }, nullptr},
        {"a weight not a number",
         [](rapidjson::Document& d) { d["mesh"]["regions"]["arm"]["weights"]["arm"][0].SetBool(true); },
         nullptr},
        {"a bone without id", [](rapidjson::Document& d) { d["skeleton"]["hand"].RemoveMember("id"); },
         nullptr},
        {"a child id too large",
         [](rapidjson::Document& d) { d["skeleton"]["root"]["children"][0].SetInt64(int64_t(1) << 40); },
         nullptr},
        {"a frame not an object",
         [](rapidjson::Document& d) { d["animation"]["walk"]["bones"]["5"].SetInt(3); }, nullptr},
        {"an opacity as text",
         [](rapidjson::Document& d) {
             // The path must exist in the good document, since operator[] asserts on a missing
             // member. The run covers frames 2 to 3, so "3" is there.
             d["animation"]["run"]["mesh_opacities"]["3"]["arm"]["opacity"].SetString("1");
         },
         nullptr},
        {"no use_dq",
         [](rapidjson::Document& d) {
             // With a gap of 5 from frame 0 the walk has a frame "10". Changing the packet's range
             // or gap in writeJson can remove the keys these cases reach for.
             d["animation"]["walk"]["meshes"]["10"]["body"].RemoveMember("use_dq");
         },
         nullptr},
        {"a track missing", [](rapidjson::Document& d) { d["animation"]["run"].RemoveMember("uv_swaps"); },
         nullptr},
        {"a swap item not an object", [](rapidjson::Document& d) { d["uv_swap_items"]["zeta"][0].SetNull(); },
         nullptr},
        {"no AnchorPoints",
         [](rapidjson::Document& d) { d["anchor_points_items"].RemoveMember("AnchorPoints"); }, nullptr},
        {"no anchor_points_items", [](rapidjson::Document& d) { d.RemoveMember("anchor_points_items"); },
         nullptr},
        {"an array root", nullptr, "[1, 2]"},
        {"not JSON", nullptr, "{\"mesh\": "},
    };

    const std::string bytes = path("out.bytes");
    for (const damage& c : cases) {
        std::string text;
        if (c.text) {
            text = c.text;
        } else {
            // The good text is parsed afresh for every document case, so one case's damage does
            // not carry over into the next.
            rapidjson::Document doc;
            doc.Parse(good.c_str());
            c.apply(doc);
            rapidjson::StringBuffer out;
            rapidjson::Writer<rapidjson::StringBuffer> writer(out);
            doc.Accept(writer);
            text = out.GetString();
        }
        const std::string input = path("damaged.json");
        spit(input, text);
        // Stands for an earlier export. A converter that opened its output before finishing with
        // the input would truncate this text, and the comparison at the end of the loop would show
        // it.
        spit(bytes, "previous");
        tvk::test::captureErrorReports();
        EXPECT_FALSE(convertJSONToFlatBinary(input, bytes)) << c.what;
        const std::string message = tvk::test::takeErrorReports();
        EXPECT_FALSE(message.empty()) << c.what;
        if (!c.text) {
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the message begins with the line. The cases given as raw text need only report
            // something.
            EXPECT_EQ(message.rfind("Error: Invalid Input Tarvick JSON!\n", 0), 0u)
                << c.what << ": " << message;
        }
        EXPECT_EQ(slurp(bytes), "previous") << c.what;
    }

    tvk::test::captureErrorReports();
    EXPECT_FALSE(convertJSONToFlatBinary(path("no_such.json"), bytes));
    EXPECT_NE(tvk::test::takeErrorReports().find("Cannot open"), std::string::npos);

    // The input is undamaged here, so the failure has to come from the output path, whose folder
    // was not created.
    spit(path("good.json"), good);
    tvk::test::captureErrorReports();
    EXPECT_FALSE(convertJSONToFlatBinary(path("good.json"), path("no_folder/out.bytes")));
    EXPECT_NE(tvk::test::takeErrorReports().find("Could not write"), std::string::npos);
}

} // namespace

// Written from the data in memory, the binary has the very bytes of the one converted from the
// JSON file, with numbers printed at four decimals or in full: halfway cases, small negatives
// that print as "-0.0000", and values too large for four decimals to be exact.
TEST_F(FlatBinaryTest, WrittenFromMemoryEqualsConvertedFromTheFile)
{
    // The fixed seed makes the points the same on each run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    for (float& p : character.points) {
        p = coord(rng);
    }
    // Points are written twice their size: 1/64 prints halfway between two four-decimal texts.
    character.points[0] = 1.0f / 64.0f;
    // Doubled to -0.00002, this prints as "-0.0000" and reads back as negative zero, whose sign
    // bit the writer from memory must reproduce.
    character.points[1] = -0.00001f;
    character.points[3] = 3.0e12f;
    // Doubled, this is -0.09375, halfway between -0.0937 and -0.0938, while the first point
    // becomes 0.03125, between 0.0312 and 0.0313. Rounding halves to even takes them to -0.0938
    // and 0.0312, one away from zero and one towards it, so a simpler rounding rule would differ
    // on one of them.
    character.points[4] = -3.0f / 64.0f;
    // Already 0.03125 without doubling, the same halfway case as the first point.
    character.uvs[0] = 1.0f / 32.0f;
    // The bake comes before the packets are made and spans 0 to 12, which contains the frames of
    // both clips.
    character.bake(0, 12, 0.31830987f);

    for (bool fullPrecision : {false, true}) {
        std::vector<meshBoneExportPacket> packets{character.packet("walk", 0, 12), character.packet("run", 2, 3)};
        const std::string json = path("hero_character_data.json");
        const std::string converted = path("converted.bytes"), direct = path("direct.bytes");
        // The scale of 2, the gap of 5, the flag before the precision and the precision itself
        // must match those given to writeRuntimeFlatBinary below, or the two files would describe
        // different exports.
        ASSERT_TRUE(character.write(packets, json, 2.0f, 5, true, fullPrecision));
        tvk::test::captureReports();
        // Both results are kept in variables so that the captured reports are taken before an
        // assertion can leave the test.
        const bool convertedOk = convertJSONToFlatBinary(json, converted);
        const bool directOk = writeRuntimeFlatBinary(
            packets, character.composition, int(character.indices.size()), int(character.points.size() / 3),
            reinterpret_cast<const int*>(character.indices.data()), character.points.data(), 2.0f,
            character.uvs.data(), direct, fullPrecision, character.swapItems, character.anchors, true, 5);
        tvk::test::takeReports();
        ASSERT_TRUE(convertedOk && directOk);
        // Comparing bytes is stricter than expectSameCharacter: it also covers the layout of the
        // tables and the sign of zero, since 0.0f and -0.0f compare equal as floats.
        EXPECT_EQ(tvk::test::fileVector(direct), tvk::test::fileVector(converted)) << "full precision " << fullPrecision;
    }
}
