// Named rectangles of a texture kept by a holder, and the textures made from them.
#include "render/texture_object.h"
#include "render/texture_portion.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(TexturePortions, AHolderKeepsOnePortionPerNameInNameOrderAndSaysWhatItLacks)
{
    texturePortionHolder holder;
    holder.addPortion(texturePortion("wing", 0.0f, 0.5f, 0.25f, 1.0f));
    holder.addPortion(texturePortion("arm", 0.1f, 0.2f, 0.3f, 0.4f));
    holder.addPortion(texturePortion("Zed", 0.0f, 1.0f, 0.0f, 1.0f));
    holder.addPortion(texturePortion("arm", 0.5f, 0.6f, 0.7f, 0.8f));
    // Names sort by character code, so the capital Z comes before the small letters.
    EXPECT_EQ(holder.getPortionNames(), (std::vector<std::string>{"Zed", "arm", "wing"}));
    ASSERT_NE(holder.getPortion("arm"), nullptr);
    EXPECT_FLOAT_EQ(holder.getPortion("arm")->startU, 0.5f) << "the later portion of a name is kept";
    EXPECT_EQ(holder.getPortion("arm")->extra, 0);

    tvk::test::captureReports();
    holder.printPortions();
    // A missing name gives a null pointer and a report that lists the names the holder does have,
    // so callers must check the result.
    EXPECT_EQ(holder.getPortion("leg"), nullptr);
    const std::string said = tvk::test::takeReports();
    EXPECT_NE(said.find("Portion name: wing\nStart U: 0 End U: 0.5\nStart V: 0.25 End V: 1\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Error! Texture portion with name:leg not found!\nNames are:\nZed\narm\nwing\n"),
              std::string::npos)
        << said;

    // The second call finds nothing to remove and must leave the other portions as they are.
    holder.removePortion("arm");
    holder.removePortion("arm");
    EXPECT_FALSE(holder.hasPortion("arm"));
    EXPECT_TRUE(holder.hasPortion("wing"));
}

TEST(TexturePortions, TexturesShowThePortionsRectangle)
{
    // Declared before the textures, so the context outlives them when the test ends.
    tvk::test::OffscreenGLContext context{16, 16};
    TVK_REQUIRE_GL(context);
    const texturePortion portion("wing", 0.25f, 0.75f, 0.0f, 0.5f);
    // 4 × 4 pixels of four bytes, 64 in all.
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    std::unique_ptr<textureObject> own = portion.createTexture(pixels.data(), 4, 4, true, kTextureFormatRGBA8);
    EXPECT_TRUE(own->ownsName);
    EXPECT_EQ(own->width, 4);
    EXPECT_FLOAT_EQ(own->u0, 0.25f);
    EXPECT_FLOAT_EQ(own->u1, 0.75f);
    EXPECT_FLOAT_EQ(own->v1, 0.5f);
    // The shared texture uses the same GL name without owning it. Being declared after the owner,
    // it is destroyed before it.
    std::unique_ptr<textureObject> shared = portion.createSharedTexture(*own);
    EXPECT_FALSE(shared->ownsName);
    EXPECT_EQ(shared->glName, own->glName);
    EXPECT_EQ(shared->height, 4);
    EXPECT_FLOAT_EQ(shared->u0, 0.25f);
}

TEST(TexturePortions, AnEmptyFileIsMadeOrEmptied)
{
    const std::filesystem::path file = tvk::test::scratchPath("empty.dat");
    // The stream closes at the end of the statement, so the old content is on disk before the file
    // is emptied.
    std::ofstream(file) << "something";
    EXPECT_TRUE(createEmptyFile(file.string()));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    // A missing parent folder is answered with false; it is not created for the caller.
    EXPECT_FALSE(createEmptyFile((tvk::test::scratchPath("missing") / "x.dat").string()));
}
