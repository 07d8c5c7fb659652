/*
 * Exports runtime JSON to msgpack files, decodes them and compares them with what the runtime
 * player computes itself. A pack is one flat array: leading mesh elements, then a name and four
 * elements per sampled frame for each clip, then the displacement bounds, with element 1 holding
 * the offsets that lead to them. Tests write the character first, export it, and walk the clips
 * through those offsets; the expected poses and bounds come from a separate player. The split
 * form, the quantised modes and refused inputs are checked in the same way.
 */
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "foundation/file_util.h"
#include "player_fixture.h"
#include "runtime/packed_export.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_manager.h"
#include "support/file_bytes.h"

using namespace playertest;
using namespace TarvickModule;

namespace {

// The player's character; "slide" fades "body" to half and "hand" out, "wave" shows both.
json fadingCharacter()
{
    // Both keys of a clip hold the same opacities, so the expected colours do not depend on the
    // frame.
    json doc = character();
    const json faded = {{"body", {{"opacity", 50}}}, {"hand", {{"opacity", 0}}}};
    const json shown = {{"body", {{"opacity", 100}}}, {"hand", {{"opacity", 100}}}};
    doc["animation"]["slide"]["mesh_opacities"] = {{"0", faded}, {"4", faded}};
    doc["animation"]["wave"]["mesh_opacities"] = {{"0", shown}, {"10", shown}};
    return doc;
}

// The runtime player's own posing of a clip at a frame, apart from the writer's loop.
struct poser {
    std::unique_ptr<TarvickJSONData> data;
    std::shared_ptr<Tarvick> character;
    std::unique_ptr<TarvickManager> manager;

    // Each clip is made up front, because posed() asks the manager for clips by name and bounds()
    // walks only those the manager holds.
    explicit poser(const json& doc) : data(load(doc))
    {
        character = std::make_shared<Tarvick>(*data);
        manager = std::make_unique<TarvickManager>(character);
        for (const auto& name : character->GetAnimationNames()) {
            manager->MakeAnimation(*data, name);
        }
    }
    std::vector<float> posed(const std::string& clip, int frame)
    {
        // PoseTarvick() writes through a raw pointer, so the buffer needs its full size, three
        // floats per point, before the call.
        std::vector<float> out(3 * size_t(character->GetPointCount()));
        EXPECT_TRUE(manager->PoseTarvick(clip, out.data(), float(frame)));
        return out;
    }
    // Displacement bounds over every whole frame of every clip.
    deltaBounds bounds()
    {
        // The order is smallest x, smallest y, largest x, largest y. These are also the start
        // values that a pack without clips holds.
        deltaBounds b{FLT_MAX, FLT_MAX, FLT_MIN, FLT_MIN};
        for (const auto& [name, clip] : manager->GetAllAnimations()) {
            // Steps through whole frames whatever the gap step of the export, so the extremes
            // include frames that the file does not sample.
            for (int f = int(clip->GetStartTime()); f <= int(clip->GetEndTime()); ++f) {
                const auto pts = posed(name, f);
                for (int i = 0; i < character->GetPointCount(); ++i) {
                    for (int a = 0; a < 2; ++a) {
                        // A displacement is the posed position minus the rest position; z takes no
                        // part.
                        const float d = pts[3 * i + a] - character->GetGlobalPts()[3 * i + a];
                        b[a] = std::min(b[a], d);
                        b[2 + a] = std::max(b[2 + a], d);
                    }
                }
            }
        }
        return b;
    }
};

// The handle owns the memory behind the objects, so references from root() and at() are valid only
// as long as this struct lives.
struct decoded {
    msgpack::object_handle handle;
    const msgpack::object& root() const { return handle.get(); }
    const msgpack::object& at(size_t i) const
    {
        EXPECT_EQ(root().type, msgpack::type::ARRAY);
        EXPECT_LT(i, root().via.array.size);
        return root().via.array.ptr[i];
    }
    size_t size() const { return root().via.array.size; }
};

decoded decode(const std::string& path)
{
    const std::string bytes = tvk::test::fileBytes(path);
    EXPECT_FALSE(bytes.empty()) << path;
    // By default unpack copies strings and binary data into the handle, so the result may outlive
    // the local bytes.
    return {msgpack::unpack(bytes.data(), bytes.size())};
}

std::vector<float> floatsOf(const msgpack::object& o)
{
    EXPECT_EQ(o.type, msgpack::type::ARRAY);
    std::vector<float> out;
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
        // as<float>() would also accept a double or an integer, so the stored type is checked on
        // its own.
        EXPECT_EQ(o.via.array.ptr[i].type, msgpack::type::FLOAT32);
        out.push_back(o.via.array.ptr[i].as<float>());
    }
    return out;
}

// Throws when the element cannot be converted, but does not check how wide the stored numbers are.
template <typename T> std::vector<T> valuesOf(const msgpack::object& o)
{
    return o.as<std::vector<T>>();
}

// Sampled frame times of each clip, found through the offsets and the name elements.
std::map<std::string, std::vector<float>> clipTimes(const decoded& file)
{
    // Offsets come in pairs: the element with the clip's name and the clip's last element. The
    // final pair holds the position of the bounds and the element count, which is why the loop
    // stops before it. With the pair 5 and 13, the name is at 5 and the frame times are at 6 and
    // 10.
    const auto offsets = valuesOf<int64_t>(file.at(1));
    std::map<std::string, std::vector<float>> times;
    for (size_t c = 0; c + 2 < offsets.size(); c += 2) {
        const std::string name = file.at(size_t(offsets[c])).as<std::string>();
        for (auto e = size_t(offsets[c]) + 1; e <= size_t(offsets[c + 1]); e += 4) {
            times[name].push_back(file.at(e).as<float>());
        }
    }
    return times;
}

struct packFixture : ::testing::Test {
    tempFolder folder;
    std::string jsonPath;
    std::string packPath;

    // Must run before an export, as it sets both paths. Only the JSON is written here; the pack
    // path names a file that does not exist yet.
    void writeCharacter(const json& doc)
    {
        jsonPath = folder.write("character_data.json", doc.dump());
        packPath = (folder.dir / "hero_character_data.tarvick_pack").string();
    }
};

TEST_F(packFixture, CombinedFileInModeZeroHoldsTheMeshAndThePlayersPosesAtEverySampledFrame)
{
    const json doc = fadingCharacter();
    writeCharacter(doc);
    // The empty string is the metadata path; after the two flags come the gap step, 3, and the
    // delta mode, 0.
    ASSERT_TRUE(exportTarvickPack(jsonPath, packPath, "", true, true, 3, 0));
    const decoded file = decode(packPath);
    poser player(doc);
    const int points = player.character->GetPointCount();

    // wave 0..10 by 3: 0 3 6 9 10; slide 0..4: 0 3 4.
    EXPECT_EQ(valuesOf<std::string>(file.at(0)),
              (std::vector<std::string>{"base", "animation", "animation"}));
    const auto offsets = valuesOf<int64_t>(file.at(1));
    ASSERT_EQ(offsets.size(), 6u);
    // Five leading elements, 1 + 5 * 4 for "wave", 1 + 3 * 4 for "slide" and one for the bounds
    // make 40.
    EXPECT_EQ(file.size(), 40u);
    EXPECT_EQ(offsets[4], 39);
    EXPECT_EQ(offsets[5], 40);
    EXPECT_EQ(offsets[0], 5);
    // A clip's name follows directly after the last element of the clip before it.
    EXPECT_EQ(offsets[2], offsets[1] + 1);
    const auto times = clipTimes(file);
    EXPECT_EQ(times.at("wave"), (std::vector<float>{0, 3, 6, 9, 10}));
    EXPECT_EQ(times.at("slide"), (std::vector<float>{0, 3, 4}));

    const uint32_t* indices = player.character->GetGlobalIndices();
    EXPECT_EQ(valuesOf<uint32_t>(file.at(2)),
              std::vector<uint32_t>(indices, indices + player.character->GetIndexCount()));
    const auto rest = floatsOf(file.at(3));
    ASSERT_EQ(rest.size(), 2u * size_t(points));
    // The file keeps x and y of each rest point, while the player's array has three floats per
    // point.
    for (int i = 0; i < points; ++i) {
        EXPECT_EQ(rest[2 * i], player.character->GetGlobalPts()[3 * i]);
        EXPECT_EQ(rest[2 * i + 1], player.character->GetGlobalPts()[3 * i + 1]);
    }
    EXPECT_EQ(floatsOf(file.at(4)), (std::vector<float>{0, 0, 0, 1, 1, 0, 1, 1}));

    // Only the first two pairs are clips; the third belongs to the bounds.
    for (size_t c = 0; c < 4; c += 2) {
        const std::string name = file.at(size_t(offsets[c])).as<std::string>();
        for (auto e = size_t(offsets[c]) + 1; e <= size_t(offsets[c + 1]); e += 4) {
            SCOPED_TRACE(name + " element " + std::to_string(e));
            EXPECT_EQ(file.at(e).type, msgpack::type::FLOAT32);
            // Sampled times are whole numbers, so the cast to int loses nothing.
            const auto expected = player.posed(name, int(file.at(e).as<float>()));
            const auto got = floatsOf(file.at(e + 1));
            ASSERT_EQ(got.size(), 2u * size_t(points));
            for (int i = 0; i < points; ++i) {
                EXPECT_NEAR(got[2 * i], expected[3 * i], 1e-5f);
                EXPECT_NEAR(got[2 * i + 1], expected[3 * i + 1], 1e-5f);
            }
            EXPECT_EQ(floatsOf(file.at(e + 2)).size(), 2u * size_t(points));
            // "slide": body at half opacity, premultiplied; hand faded out.
            const auto colours = valuesOf<int>(file.at(e + 3));
            // Half of 255 is 127.5, stored as 127. Premultiplying lowers the colour channels
            // together with alpha, so the four values are equal.
            const std::vector<int> body =
                name == "slide" ? std::vector<int>{127, 127, 127, 127} : std::vector<int>{255, 255, 255, 255};
            const std::vector<int> hand = name == "slide" ? std::vector<int>{0, 0, 0, 0} : body;
            ASSERT_EQ(colours.size(), 16u);
            // Four values per point: the first four belong to a body point and the last four to a
            // hand point.
            EXPECT_EQ(std::vector<int>(colours.begin(), colours.begin() + 4), body);
            EXPECT_EQ(std::vector<int>(colours.begin() + 12, colours.end()), hand);
        }
    }
    const auto bounds = floatsOf(file.at(39));
    const deltaBounds expected = player.bounds();
    ASSERT_EQ(bounds.size(), 4u);
    for (size_t a = 0; a < 4; ++a) {
        EXPECT_NEAR(bounds[a], expected[a], 1e-5f) << a;
    }
}

// Sampling steps from the start by the gap and then adds the end frame without asking whether it
// was just taken. On 0 to 10, a gap of 5 gives 0, 5, 10 and 10 again, a gap of 3 gives 0, 3, 6, 9
// and 10, and a gap of 20 gives just 0 and 10.
TEST_F(packFixture, TheEndFrameIsAlwaysSampledAndRepeatedWhenTheGapLandsOnIt)
{
    writeCharacter(character());
    const struct {
        int gap;
        std::vector<float> wave;
    } cases[] = {
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},
        {3, {0, 3, 6, 9, 10}},
        {5, {0, 5, 10, 10}},
        {20, {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        ASSERT_TRUE(exportTarvickPack(jsonPath, packPath, "", false, false, c.gap, 0));
        const decoded file = decode(packPath);
        EXPECT_EQ(clipTimes(file).at("wave"), c.wave);
        // Both flags off: every frame ends with two empty arrays.
        const auto offsets = valuesOf<int64_t>(file.at(1));
        // The two arrays are present though empty, so a frame still takes four elements and the
        // step of 4 holds.
        for (auto e = size_t(offsets[0]) + 1; e <= size_t(offsets[1]); e += 4) {
            EXPECT_EQ(file.at(e + 2).via.array.size, 0u);
            EXPECT_EQ(file.at(e + 3).via.array.size, 0u);
        }
    }
}

TEST_F(packFixture, ACharacterWithoutClipsHoldsTheMeshAndTheStartBounds)
{
    json doc = character();
    doc["animation"] = json::object();
    writeCharacter(doc);
    ASSERT_TRUE(exportTarvickPack(jsonPath, packPath, "", false, false, 1, 2));
    const std::string bytes = tvk::test::fileBytes(packPath);
    // fixarray of 6, header ["base", "deform_comp2"], offsets [5, 6] as fixints.
    ASSERT_GE(bytes.size(), 44u);
    // The literal is split because a hex escape takes in as many hex digits as follow; the "ba" of
    // "base" or the "de" of "deform" would otherwise become part of the number.
    EXPECT_EQ(bytes.substr(0, 23), std::string("\x96\x92\xa4"
                                               "base\xac"
                                               "deform_comp2\x92\x05\x06",
                                               23));
    const decoded file = decode(packPath);
    // Five leading elements and the bounds. With no clips the offsets hold only the final pair,
    // and no frame has changed the bounds from their start values.
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(floatsOf(file.at(5)), (std::vector<float>{FLT_MAX, FLT_MAX, FLT_MIN, FLT_MIN}));
    // The last element's bytes: fixarray of 4 float32, big-endian.
    const std::string tail = bytes.substr(bytes.size() - 21);
    EXPECT_EQ(uint8_t(tail[0]), 0x94);
    // The explicit length matters below, where the bytes contain zeros that would end a plain C
    // string. 7f7fffff is FLT_MAX and 00800000 is FLT_MIN; the third value starts at 1 + 2 * 5 =
    // 11.
    EXPECT_EQ(tail.substr(1, 5), std::string("\xca\x7f\x7f\xff\xff", 5));
    EXPECT_EQ(tail.substr(11, 5), std::string("\xca\x00\x80\x00\x00", 5));
}

// Displacements of every frame, decoded per mode back to quantised values.
std::vector<uint32_t> quantisedPoints(const msgpack::object& o, int mode)
{
    if (mode == 1) {
        EXPECT_EQ(o.type, msgpack::type::ARRAY);
        return o.as<std::vector<uint32_t>>();
    }
    EXPECT_EQ(o.type, msgpack::type::BIN);
    const auto* bytes = reinterpret_cast<const uint8_t*>(o.via.bin.ptr);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < o.via.bin.size; i += mode == 3 ? 2 : 1) {
        // Mode 3 stores two bytes per value, the low one first: 0x34 0x12 reads as 0x1234. Mode 2
        // stores one byte.
        out.push_back(mode == 3 ? uint32_t(bytes[i] | bytes[i + 1] << 8) : bytes[i]);
    }
    return out;
}

TEST_F(packFixture, QuantisedModesStoreDisplacementsAgainstTheBounds)
{
    const json doc = character();
    writeCharacter(doc);
    poser player(doc);
    const deltaBounds bounds = player.bounds();
    const struct {
        int mode;
        const char* tag;
        // Largest stored value, which stands for the upper bound of an axis.
        float top;
    } modes[] = {{1, "deform_comp1", 65535}, {2, "deform_comp2", 255}, {3, "deform_comp1_1", 65535}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        // A gap of 2 lands on frame 4, the end of "slide", so the largest x displacement is among
        // the samples.
        ASSERT_TRUE(exportTarvickPack(jsonPath, packPath, "", false, false, 2, m.mode));
        const decoded file = decode(packPath);
        EXPECT_EQ(valuesOf<std::string>(file.at(0)).back(), m.tag);
        const auto offsets = valuesOf<int64_t>(file.at(1));
        bool sawTop = false;
        bool sawZero = false;
        for (size_t c = 0; c < 4; c += 2) {
            const std::string name = file.at(size_t(offsets[c])).as<std::string>();
            for (auto e = size_t(offsets[c]) + 1; e <= size_t(offsets[c + 1]); e += 4) {
                const auto pts = player.posed(name, int(file.at(e).as<float>()));
                const auto got = quantisedPoints(file.at(e + 1), m.mode);
                ASSERT_EQ(got.size(), 2u * size_t(player.character->GetPointCount()));
                for (size_t v = 0; v < got.size(); ++v) {
                    const size_t a = v % 2;
                    const float d = pts[3 * (v / 2) + a] - player.character->GetGlobalPts()[3 * (v / 2) + a];
                    // Maps the range from the smallest to the largest displacement of an axis onto
                    // 0 to top. A displacement halfway between the bounds gives 127.5 in mode 2
                    // and is stored as 127.
                    const float q = (d - bounds[a]) / (bounds[2 + a] - bounds[a]) * m.top;
                    EXPECT_NEAR(float(got[v]), q, 1.01f) << name << " value " << v;
                    // Together with the check above, this pins the rounding: a stored value lies
                    // less than about one step below the exact one and not above it, so fractions
                    // are cut off.
                    EXPECT_LE(float(got[v]), q + 1e-3f);
                    sawTop |= got[v] == uint32_t(m.top);
                    sawZero |= got[v] == 0;
                }
            }
        }
        // "slide" ends 4 along x (the largest x displacement); its start has none.
        EXPECT_TRUE(sawTop);
        EXPECT_TRUE(sawZero);
    }
}

TEST_F(packFixture, SplitFormWritesAModelWithOnePlaceholderClipAndOneFilePerClip)
{
    const json doc = character();
    writeCharacter(doc);
    const std::string prefix = (folder.dir / "out_").string();
    // The prefix is joined to the names as it is, giving out_hero.mdl and out_hero_wave.anim.
    ASSERT_TRUE(exportTarvickPackSplit(jsonPath, prefix, "hero", "", false, false, 4, 2));

    const decoded model = decode(prefix + "hero.mdl");
    EXPECT_EQ(valuesOf<std::string>(model.at(0)),
              (std::vector<std::string>{"base", "animation", "deform_comp2"}));
    // Five leading elements, the placeholder's name at 5, two frames of four elements at 6 to 13
    // and the bounds at 14 make 15.
    EXPECT_EQ(valuesOf<int64_t>(model.at(1)), (std::vector<int64_t>{5, 13, 14, 15}));
    // The placeholder covers frame 0 only and still has two samples, since the end frame is
    // repeated.
    EXPECT_EQ(clipTimes(model), (std::map<std::string, std::vector<float>>{{kModelClipName, {0, 0}}}));
    const auto modelBounds = floatsOf(model.at(14));

    poser player(doc);
    // At a gap of 4 "wave" misses its end and gets 10 added, while "slide" lands on its end and
    // holds 4 twice.
    const std::map<std::string, std::vector<float>> times{{"wave", {0, 4, 8, 10}}, {"slide", {0, 4, 4}}};
    for (const auto& [name, frames] : times) {
        SCOPED_TRACE(name);
        const decoded clip = decode(prefix + "hero_" + name + ".anim");
        // Four elements come before the frames, so "wave" has 4 + 4 * 4 = 20 and "slide" 4 + 4 * 3
        // = 16. That leaves no room for bounds, so a clip's quantised values can be read only with
        // the bounds from the model.
        ASSERT_EQ(clip.size(), 4 + 4 * frames.size());
        EXPECT_EQ(clip.at(0).as<int>(), 0);
        EXPECT_EQ(clip.at(1).as<std::string>(), name);
        // First and last frame of the clip, not the number of samples.
        EXPECT_EQ(valuesOf<int>(clip.at(2)), (std::vector<int>{0, int(frames.back())}));
        EXPECT_EQ(clip.at(3).as<std::string>(), name);
        for (size_t f = 0; f < frames.size(); ++f) {
            EXPECT_EQ(clip.at(4 + 4 * f).as<float>(), frames[f]);
            EXPECT_EQ(clip.at(5 + 4 * f).type, msgpack::type::BIN);
        }
    }
    // The model holds no frames of "wave" or "slide", yet its bounds must cover them, because the
    // clip files are quantised against these values.
    const deltaBounds expected = player.bounds();
    for (size_t a = 0; a < 4; ++a) {
        EXPECT_NEAR(modelBounds[a], expected[a], 1e-5f);
    }
}

TEST_F(packFixture, UnusableSettingsAndInputsAreRefusedAndKeepThePreviousFile)
{
    writeCharacter(character());
    const std::string previous = "previous";
    // A known content to compare with after each refusal; an export that opened the target before
    // checking its input would have emptied it.
    writeStringToFile(packPath, previous);
    const std::string missing = (folder.dir / "missing.json").string();
    const std::string badMeta = folder.write("bad.mdata", "not json");
    const struct {
        const char* what;
        std::string json;
        std::string meta;
        int gap;
        int mode;
    } cases[] = {
        {"gap step 0", jsonPath, "", 0, 0},
        {"delta mode 4", jsonPath, "", 1, 4},
        {"delta mode -1", jsonPath, "", 1, -1},
        {"missing runtime JSON", missing, "", 1, 0},
        {"damaged metadata", jsonPath, badMeta, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(exportTarvickPack(c.json, packPath, c.meta, false, false, c.gap, c.mode));
        EXPECT_EQ(tvk::test::fileBytes(packPath), previous);
    }
    // The target's folder does not exist, so this fails on writing, with settings and input that
    // are otherwise valid.
    EXPECT_FALSE(exportTarvickPack(jsonPath, (folder.dir / "no" / "such.tarvick_pack").string(), "", false,
                                   false, 1, 0));

    const auto manager = loadRuntimeManager(jsonPath, "");
    ASSERT_TRUE(manager);
    // The character has only "wave" and "slide", so the unknown name "run" is refused and no file
    // is created for it.
    EXPECT_FALSE(writeTarvickPackClip(*manager, "run", (folder.dir / "run.anim").string(), false, false, 1, 0,
                                      computeDeltaBounds(*manager)));
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "run.anim"));
}

} // namespace
