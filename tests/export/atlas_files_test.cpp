/*
 * Checks sprite atlases on real files: saving and reloading one, searching for a size that takes
 * another picture, and repacking it with a character picture for export. The tests start from an
 * atlas of two pictures written to scratch files, and compare results with the source pictures or
 * with a second atlas packed by the same steps. Calls meant to fail run between captureReports and
 * takeReports.
 */
#include "export/atlas_files.h"

#include <cstring>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

namespace {

std::string picture(const std::string& name) { return tvk::test::dataPath("packer_pictures/" + name).string(); }

std::string scratch(const std::string& name) { return tvk::test::scratchPath(name).string(); }

// Writes a plain RGBA picture with each byte set to 90 and returns its path. The cast comes first
// so that the product is computed in size_t and not in int.
std::string writePicture(const std::string& name, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 90);
    const std::string path = scratch(name);
    EXPECT_TRUE(saveAppleImage(path, pixels.data(), width, height, false));
    return path;
}

// A sprite atlas of the given size holding the star and the ring.
void writeSpriteAtlas(int size, const std::string& json, const std::string& png)
{
    // The assertions in this helper end just the helper, not the test that called it.
    const auto atlas = createContainer(size);
    ASSERT_TRUE(addImageToContainer(*atlas, picture("star.png"), false));
    ASSERT_TRUE(addImageToContainer(*atlas, picture("ring.png"), true));
    ASSERT_TRUE(saveContainerAndImage(*atlas, json, png));
}

TEST(AtlasFiles, SavedAtlasesReadBackWithEveryPictureTheirOwn)
{
    const std::string json = scratch("sprites.json"), png = scratch("sprites.png");
    writeSpriteAtlas(512, json, png);
    int w = 0, h = 0, channels = 0;
    stbi_uc* written = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(written);
    // Released at once, because the checks below need the size and not the pixels.
    stbi_image_free(written);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    const std::string text = tvk::test::fileBytes(json);
    EXPECT_NE(text.find("\"width\":512,\"height\":512"), std::string::npos) << text;

    const auto loaded = loadContainerWithImage(json, png);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->getMembers().size(), 2u);
    const char* names[] = {"star.png", "ring.png"};
    for (int i = 0; i < 2; ++i) {
        int pw = 0, ph = 0;
        stbi_uc* own = stbi_load(picture(names[i]).c_str(), &pw, &ph, &channels, 4);
        const auto& member = loaded->getMembers()[i];
        // The widths have to agree before memcmp, which reads pw * ph * 4 bytes from both buffers.
        ASSERT_EQ(member->width, pw);
        EXPECT_EQ(std::memcmp(member->image->data(), own, static_cast<size_t>(pw) * ph * 4), 0) << names[i];
        stbi_image_free(own);
    }

    // Adding a picture larger than the atlas fails and leaves the members as they were.
    tvk::test::captureReports();
    // At 600 pixels the picture is wider than the atlas of 512, so its height of 8 does not help.
    EXPECT_FALSE(addImageToContainer(*loaded, writePicture("huge.png", 600, 8), false));
    tvk::test::takeReports();
    EXPECT_EQ(loaded->getMembers().size(), 2u);
    // The two loaded pictures come first, the refused one uses up 3, and the next member gets 4.
    EXPECT_EQ(loaded->addMember(1, 1)->img_id, 4) << "the refused picture's identity is not reused";

    // A damaged JSON file is not loaded.
    ASSERT_TRUE(writeStringToFile(scratch("damaged.json"), "{\"width\":"));
    tvk::test::captureReports();
    EXPECT_FALSE(loadContainerWithImage(scratch("damaged.json"), png));
    tvk::test::takeReports();
}

TEST(AtlasFiles, SearchFindsTheSmallestAtlasThatTakesThePicture)
{
    const std::string json = scratch("search.json"), png = scratch("search.png");
    writeSpriteAtlas(2048, json, png);
    // Width 900 fits the first candidate, 1024. Width 1040 is too wide for that but fits 1046.
    // Width 2040 is past the last candidate, 2025, so the full size of 2048 is returned.
    struct Case {
        int pictureWidth;
        int expected;
    };
    // Candidates run 1024, 1046 (1024 + 2048 / 90, truncated), ... up to 2025; S otherwise.
    for (const Case& c : {Case{900, 1024}, Case{1040, 1046}, Case{2040, 2048}}) {
        // The pictures are 4 pixels high, which leaves the width to decide the result.
        const std::string image = writePicture("search_" + std::to_string(c.pictureWidth) + ".png", c.pictureWidth, 4);
        tvk::test::captureReports();
        EXPECT_EQ(searchAtlasSize(json, png, image, 2048, 45), c.expected) << c.pictureWidth;
        tvk::test::takeReports();
    }
    // With no readable atlas, or with zero steps to try, the search falls back to the full size it
    // was given.
    EXPECT_EQ(searchAtlasSize(scratch("no_atlas.json"), png, picture("eye.png"), 2048, 45), 2048);
    EXPECT_EQ(searchAtlasSize(json, png, picture("eye.png"), 2048, 0), 2048);
}

TEST(AtlasFiles, TheExportRepackPlacesTheCharacterBesideTheSprites)
{
    const std::string json = scratch("export_sprites.json"), png = scratch("export_sprites.png");
    writeSpriteAtlas(256, json, png);
    const std::string character = picture("ball.png");
    const std::string out = scratch("export_atlas.png");
    // An output left by an earlier run would spoil the check that the failed calls write nothing.
    removeFile(out);
    meshUVMotorManager manager;
    std::map<std::string, std::vector<uvSwapItem>> swaps;
    std::map<int32_t, meshUVImage> images;
    // Two points at opposite corners of the character picture, so the mapped values show where its
    // corners land in the atlas.
    std::vector<float> uvs{0.0f, 0.0f, 1.0f, 1.0f};

    // Too small an atlas for the picture, or an atlas without sprites: nothing written.
    tvk::test::captureReports();
    EXPECT_FALSE(repackExportAtlas(json, png, character, out, 0, 100.0f, 3, {}, manager, uvs.data(), 2, swaps, images)
                     ->ready);
    const std::string emptyJson = scratch("export_empty.json"), emptyPng = scratch("export_empty.png");
    ASSERT_TRUE(saveContainerAndImage(*createContainer(256), emptyJson, emptyPng));
    EXPECT_FALSE(repackExportAtlas(emptyJson, emptyPng, character, out, 0, 256.0f, 3, {}, manager, uvs.data(), 2,
                                   swaps, images)
                     ->ready);
    tvk::test::takeReports();
    EXPECT_FALSE(fileExists(out));

    const auto packet =
        repackExportAtlas(json, png, character, out, 0, 256.0f, 3, {}, manager, uvs.data(), 2, swaps, images);
    ASSERT_TRUE(packet->ready);
    // Where the same packing puts the character picture.
    const auto expected = loadContainerWithImage(json, png);
    // Load, resize, then add the character: the expected atlas is packed in this order so that its
    // layout can be compared with the export.
    expected->resize(256);
    const auto member = addImageToContainer(*expected, character, true);
    ASSERT_TRUE(member);
    // The picture is 96 pixels square and the atlas 256. If it were placed at x = 32, u = 0 would
    // become 32 / 256 = 0.125 and u = 1 would become 128 / 256 = 0.5.
    EXPECT_EQ(packet->atlasUvs, (std::vector<float>{member->x / 256.0f, member->y / 256.0f,
                                                    (member->x + 96) / 256.0f, (member->y + 96) / 256.0f}));
    // The incoming coordinates are kept unchanged beside the mapped ones.
    EXPECT_EQ(packet->referenceUvs, uvs);
    int w = 0, h = 0, channels = 0;
    stbi_uc* atlas = stbi_load(out.c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(atlas);
    // Compares the written file with the expected atlas byte for byte, four channels per pixel, so
    // the sprites are checked along with the character.
    EXPECT_EQ(std::memcmp(atlas, expected->getImage()->data(), 256 * 256 * 4), 0);
    stbi_image_free(atlas);
}

} // namespace
