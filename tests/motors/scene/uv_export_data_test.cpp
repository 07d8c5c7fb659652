// Sprite swaps keyed from lip sync, and what the game-engine export takes of the UV and opacity
// motors: the swaps re-based onto its packed atlas and the members of its metadata file.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "foundation/base64.h"
#include "foundation/file_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_atlas_packet.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "quad_region.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

using glm::vec2;

namespace {

// EXPECT is needed because the ASSERT macros return void and cannot be used in a function with a
// result. After a parse error the caller still receives a document, so its member lookups are not
// to be relied on.
rapidjson::Document readJson(const std::string& path)
{
    rapidjson::Document doc;
    doc.Parse(tvk::test::fileBytes(path).c_str());
    EXPECT_FALSE(doc.HasParseError()) << path;
    return doc;
}

std::map<int, int> imageKeys(const meshUVSwapMotor& motor)
{
    // The cast holds while the motor keeps the image curve it was created with; setInterpolator
    // can put another kind of curve there.
    return static_cast<const fixedValueInterpolator*>(motor.getInterpolator("image"))->getValues();
}

// A packed atlas holding the listed members.
class testAtlas : public uvAtlasContainer {
public:
    testAtlas(int32_t width, int32_t height, std::vector<member> list) : width(width), height(height), members(list) {}
    int32_t getWidth() const override { return width; }
    int32_t getHeight() const override { return height; }
    const member* findMember(int32_t imageId) const override
    {
        // With duplicate ids the last member wins, and null means the sprite is not in the atlas.
        // The pointer refers into this object's list, so it is valid as long as the atlas lives.
        const member* found = nullptr;
        for (const member& m : members)
            if (m.img_id == imageId) found = &m;
        return found;
    }

private:
    int32_t width, height;
    std::vector<member> members;
};

} // namespace

TEST(UVSwapMotor, PhonemesKeyTheImageCurveStretchedFromTheOffset)
{
    // A phoneme missing here, such as "etc", sets no key. Negative tags are allowed, since atlas
    // sprites use them.
    const std::map<std::string, int> tags{{"AI", 4}, {"O", 5}, {"rest", -2}, {"E", 6}};
    const struct {
        const char* what;
        // A key lands at offset + frame * scale, cut to a whole frame: 100 + 15 * 2 = 130. If the
        // smallest frame in the list is negative, frames count from it instead, so -3 lands on 50
        // and 0 on 53.
        int offset;
        // The erased range starts at offset + first frame, unscaled, and just its length is
        // stretched: 100 + 10 = 110 up to 110 + (20 - 10) * 2 = 130. Both ends are included, so a
        // key at 131 survives although new keys reach 140.
        float scale;
        lipSyncPhonemeList phonemes;
        std::map<int, int> before, after;
    } cases[] = {
        {"frames 10 to 20 at 100, twice as slow: keys 120 to 140, erases 110 to 130",
         100,
         2.0f,
         {{10, "AI"}, {15, "O"}, {17, "etc"}, {20, "rest"}},
         {{109, 1}, {110, 1}, {125, 1}, {131, 1}},
         {{109, 1}, {120, 4}, {130, 5}, {131, 1}, {140, -2}}},
        {"an empty list erases the key at the offset only", 7, 1.0f, {}, {{6, 1}, {7, 1}, {8, 1}}, {{6, 1}, {8, 1}}},
        {"a list from frame -3 starts at the offset; keys in 47 to 50 are erased",
         50,
         1.0f,
         {{0, "O"}, {-3, "E"}},
         {{46, 1}, {47, 1}, {50, 1}, {51, 1}},
         {{46, 1}, {50, 6}, {51, 1}, {53, 5}}},
        {"the later of two entries on one frame wins", 0, 0.5f, {{4, "AI"}, {5, "O"}}, {}, {{2, 5}}},
    };
    for (const auto& c : cases) {
        // A new motor has an empty image curve, so the keys found afterwards come from `before`
        // and the phonemes alone.
        meshUVSwapMotor motor;
        for (const auto& [frame, tag] : c.before)
            motor.setImageKey(frame, tag);
        motor.applyPhonemes(c.offset, c.phonemes, tags, c.scale);
        EXPECT_EQ(imageKeys(motor), c.after) << c.what;
    }
}

TEST(ExportMetadata, RegionColoursArePackedAsBase64RecordsIntoTheFile)
{
    const std::string path = tvk::test::scratchPath("colours.json").string();
    ASSERT_TRUE(writeStringToFile(path, R"({"meshes":[1,2],"AnimRegionColors":{"old":{}}})"));

    // Nested by animation, then region, then a list of records of a frame and three colour bytes.
    const regionColorTable colours{
        {"walk", {{"arm", {{3, 255, 127, 0}, {-1, 1, 2, 3}}}, {"leg", {}}}},
        {"idle", {{"head", {{258, 10, 20, 30}}}}},
    };
    ASSERT_TRUE(meshOpacityMotorManager::writeRegionColors(path, colours));
    const std::string text = tvk::test::fileBytes(path);
    // Looks at the raw text, because parsing would lose the indentation.
    EXPECT_NE(text.find("\n    \"meshes\": ["), std::string::npos) << "indented by 4 spaces:\n" << text;
    rapidjson::Document doc = readJson(path);
    EXPECT_EQ(doc["meshes"].Size(), 2u) << "other members are kept";
    const rapidjson::Value& all = doc["AnimRegionColors"];
    EXPECT_FALSE(all.HasMember("old")) << "the member is replaced as a whole";
    // A region without records is still listed, with an empty string.
    EXPECT_STREQ(all["walk"]["leg"].GetString(), "");
    // A record takes 7 bytes: the frame as a 32-bit integer, lowest byte first, then the three
    // colour bytes. Frame -1 becomes four 0xff bytes, and the two records follow each other
    // without padding.
    EXPECT_STREQ(all["walk"]["arm"].GetString(), base64Encode(std::vector<unsigned char>{
        3, 0, 0, 0, 255, 127, 0, 0xff, 0xff, 0xff, 0xff, 1, 2, 3}.data(), 14).c_str());
    // Frame 258 is 2 + 1 * 256, which shows the byte order that a frame below 256 could not.
    EXPECT_EQ(base64Decode(all["idle"]["head"].GetString()), (std::vector<unsigned char>{2, 1, 0, 0, 10, 20, 30}));
    // Pins the encoder to literal text, including the '/' character and the '=' padding. The
    // checks above use the same helpers on both sides and would miss a changed alphabet.
    EXPECT_STREQ(base64Encode(std::vector<unsigned char>{3, 0, 0, 0, 255, 127, 0}.data(), 7).c_str(), "AwAAAP9/AA==");

    // An empty table empties the member but does not remove it.
    ASSERT_TRUE(meshOpacityMotorManager::writeRegionColors(path, {}));
    EXPECT_TRUE(readJson(path)["AnimRegionColors"].ObjectEmpty());

    // A file that holds no JSON object is refused and left as it was.
    for (const std::string damaged : {"{\"meshes\": [1,", "[1, 2]"}) {
        // The first text is cut off and does not parse; the second is valid JSON whose root is an
        // array. Both must fail before the file is opened for writing, or its content would be
        // lost.
        ASSERT_TRUE(writeStringToFile(path, damaged));
        tvk::test::captureReports();
        EXPECT_FALSE(meshOpacityMotorManager::writeRegionColors(path, colours));
        EXPECT_NE(tvk::test::takeReports().find("holds no JSON object"), std::string::npos);
        EXPECT_EQ(tvk::test::fileBytes(path), damaged);
    }
}

TEST(ExportMetadata, UVsDataListsTheImagesAndKeepsTheRestOfTheFile)
{
    const std::string path = tvk::test::scratchPath("uvs.json").string();
    // The scratch file may remain from an earlier run, which would spoil the check that nothing is
    // written.
    std::filesystem::remove(path);
    std::map<int32_t, meshUVImage> images;
    ASSERT_TRUE(meshBoneUtil::writeUVsData(path, images));
    EXPECT_FALSE(std::filesystem::exists(path)) << "no images, no file";

    // The old member is a string, so the writer has to replace its type as well as its content.
    ASSERT_TRUE(writeStringToFile(path, R"({"AnimRegionColors":{"walk":{}},"UVsData":"old"})"));
    images.try_emplace(-3, vec2(0.1f, 0.7f), vec2(0.4f, 0.9f), -3);
    images.try_emplace(2, vec2(0.0f, 0.5f), vec2(0.5f, 1.0f), 2);
    ASSERT_TRUE(meshBoneUtil::writeUVsData(path, images));
    rapidjson::Document doc = readJson(path);
    EXPECT_TRUE(doc["AnimRegionColors"].HasMember("walk"));
    // Entries follow the map's ascending tag order, so -3 precedes 2. uv0 is the lower corner and
    // uv1 the upper one.
    const rapidjson::Value& list = doc["UVsData"];
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0]["tag_id"].GetInt(), -3);
    EXPECT_FLOAT_EQ(list[0]["uv0"][1].GetFloat(), 0.7f);
    EXPECT_FLOAT_EQ(list[0]["uv1"][0].GetFloat(), 0.4f);
    EXPECT_EQ(list[1]["tag_id"].GetInt(), 2);
    EXPECT_FLOAT_EQ(list[1]["uv1"][1].GetFloat(), 1.0f);

    ASSERT_TRUE(writeStringToFile(path, "not json"));
    tvk::test::captureReports();
    EXPECT_FALSE(meshBoneUtil::writeUVsData(path, images));
    tvk::test::takeReports();
    EXPECT_EQ(tvk::test::fileBytes(path), "not json");
}

TEST(UVAtlasPacket, SwapsAreBakedOnTheAtlasAndEverythingIsPutBack)
{
    scenetest::quadRegion quad;
    meshRenderRegion& region = *quad.region;
    region.setName("mouth");
    // A copy, since the bake is handed quad.uvs itself and works through that pointer.
    const std::vector<float> referenceUvs = quad.uvs;
    meshUVMotorManager mgr;
    mgr.setImage(2, vec2(0, 0), vec2(1, 1));
    mgr.setImage(-3, vec2(0.2f, 0.2f), vec2(0.3f, 0.3f));
    mgr.setImage(-4, vec2(0.6f, 0.6f), vec2(0.7f, 0.8f));
    mgr.invalidateImage(-4);
    meshUVSwapMotor* motor = mgr.addMotorForRegion(&region);
    motor->setImageKey(0, 2);
    // A key holds until the next one: frames 0 and 1 show image 2, frames 2 and 3 show sprite -3.
    motor->setImageKey(2, -3);

    // The character texture sits at (32, 64), 64 pixels square, in an atlas of 128; sprite 3 is
    // a member of the atlas, sprite 4 is not.
    const testAtlas atlas(101, 201, {{3, 10, 20, 30, 40}});
    meshUVAtlasPacket packet;
    std::map<std::string, std::vector<uvSwapItem>> swaps{{"mouth", {uvSwapItem{}}}};
    std::map<int32_t, meshUVImage> images;
    ASSERT_TRUE(meshBoneUtil::bakeAtlasPacket(packet, 0, 3, {{"mouth", &region}}, mgr, 64, 64, 128, 128, atlas,
                                              quad.uvs.data(), 4, vec2(32, 64), swaps, images));

    EXPECT_TRUE(packet.ready);
    EXPECT_EQ(packet.referenceUvs, referenceUvs);
    // Each UV is scaled by 64 / 128 and shifted by (32, 64) / 128: u = 0.5 becomes 0.25 + 0.25 =
    // 0.5, v = 0.25 becomes 0.5 + 0.125 = 0.625.
    EXPECT_EQ(packet.atlasUvs, (std::vector<float>{0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.625f, 0.25f, 0.625f}));

    ASSERT_EQ(images.size(), 3u);
    // Image corners count v upwards, region UVs downwards. The texture covers v 0.5 to 1 of the
    // atlas downwards, so the full image becomes 0 to 0.5 here.
    EXPECT_EQ(images.at(2).lower_pt, vec2(0.25f, 0.0f));
    EXPECT_EQ(images.at(2).upper_pt, vec2(0.75f, 0.5f));
    EXPECT_EQ(images.at(-3).lower_pt, vec2(0.1f, 0.7f)) << "the sprite's rectangle in the atlas";
    EXPECT_EQ(images.at(-3).upper_pt, vec2(0.4f, 0.9f));
    EXPECT_EQ(images.at(-4).upper_pt, vec2(0.7f, 0.8f)) << "a sprite the atlas lacks keeps its rectangle";
    EXPECT_FALSE(images.at(-4).valid);

    // The region's UV box on the atlas is (0.25, 0.5) to (0.5, 0.625).
    ASSERT_EQ(swaps.at("mouth").size(), 3u) << "the old entry is replaced";
    const uvSwapItem& toImage2 = swaps.at("mouth")[2];
    EXPECT_EQ(toImage2.tag, 2);
    // The local offset is the centre of the region's box. The global offset is the image's centre
    // with v flipped, 1 - 0.25 = 0.75. The scale is image size over box size: 0.5 / 0.25 = 2 and
    // 0.5 / 0.125 = 4.
    EXPECT_EQ(toImage2.local_offset, vec2(0.375f, 0.5625f));
    EXPECT_EQ(toImage2.global_offset, vec2(0.5f, 0.75f));
    EXPECT_EQ(toImage2.scale, vec2(2.0f, 4.0f));
    EXPECT_EQ(swaps.at("mouth")[1].tag, -3);

    vec2 local, global, scale;
    packet.uvWarpCache.getUvWarpAtTime(&region, local, global, scale, 0.0f);
    EXPECT_EQ(global, vec2(0.5f, 0.75f));
    EXPECT_EQ(scale, vec2(2.0f, 4.0f));
    packet.uvWarpCache.getUvWarpAtTime(&region, local, global, scale, 3.0f);
    EXPECT_EQ(global, images.at(-3).warpCentre);

    EXPECT_EQ(quad.uvs, referenceUvs);
    // The motor's cached centre must match the restored UVs; left at its atlas value, (0.375,
    // 0.5625), later bakes on the texture would be displaced.
    EXPECT_EQ(motor->getUVCentre(), vec2(0.25f, 0.125f));
    ASSERT_EQ(mgr.getImages().size(), 3u);
    EXPECT_EQ(mgr.getImage(2)->upper_pt, vec2(1, 1));
    EXPECT_EQ(mgr.getImage(-3)->lower_pt, vec2(0.2f, 0.2f));
    EXPECT_FALSE(mgr.getImage(-4)->valid);
    EXPECT_EQ(region.getUvWarpGlobalOffset(), mgr.getImage(-3)->warpCentre) << "the last frame, on the texture";

    tvk::test::captureReports();
    // An atlas width of 0 would be a divisor, so the bake refuses it and leaves the UVs as they
    // were.
    EXPECT_FALSE(meshBoneUtil::bakeAtlasPacket(packet, 0, 3, {{"mouth", &region}}, mgr, 64, 64, 0, 128, atlas,
                                               quad.uvs.data(), 4, vec2(32, 64), swaps, images));
    tvk::test::takeReports();
    EXPECT_EQ(quad.uvs, referenceUvs);
}
