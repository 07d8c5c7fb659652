// Layer images and the layout file made from PSD fixtures.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "import/psd_reader.h"
#include "import/psd_util.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string psdFixturePath(const std::string& name)
{
    return tvk::test::dataPath("psd/" + name).string();
}

// Names come back in region order, so one comparison checks both which layers were kept and how
// they are stacked.
std::vector<std::string> regionNames(const psdLayout& layout)
{
    std::vector<std::string> names;
    for (const psdLayerRegion& region : layout.regions) names.push_back(region.name);
    return names;
}

TEST(PsdLayers, ExtractWritesEveryLayerWithPixelsTopmostFirst)
{
    const fs::path folder = tvk::test::scratchPath("extract");
    fs::create_directories(folder);
    std::string error;
    // The second argument is a prefix put straight in front of the file name, as the expected
    // image paths below show. Without the trailing slash the pictures would land beside the
    // folder, under names starting with "extract".
    const psdLayout layout = psdUtil::extractLayers(psdFixturePath("layers.psd"), folder.string() + "/", &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(layout.canvasWidth, 40);
    EXPECT_EQ(layout.canvasHeight, 30);
    // The empty layer is left out; the hidden one is kept.
    EXPECT_EQ(regionNames(layout), (std::vector<std::string>{"head", "Ärm ✋", "hidden", "body", "bg"}));
    // The canvas is 40 wide, yet the arm starts at -3, -2 and the head ends at 44. Regions keep
    // the layer's full rectangle and are not cut to the canvas.
    const psdLayerRegion& arm = layout.regions[1];
    EXPECT_EQ(arm.left, -3.0f);
    EXPECT_EQ(arm.top, -2.0f);
    EXPECT_EQ(layout.regions[0].right, 44.0f);

    // Each PNG holds the layer's pixels as the reader decodes them.
    const std::vector<unsigned char> bytes = tvk::test::fileVector(psdFixturePath("layers.psd"));
    psdReader::psdDocument doc;
    ASSERT_TRUE(doc.parse(bytes.data(), bytes.size(), error));
    for (const psdLayerRegion& region : layout.regions) {
        SCOPED_TRACE(region.name);
        EXPECT_EQ(region.imagePath, folder.string() + "/" + region.name + ".png");
        // The layer is looked up by name because the regions leave out the empty layer, so a
        // region's place in the layout need not be its index in the reader.
        std::size_t index = 0;
        while (doc.getLayers()[index].name != region.name) ++index;
        std::vector<unsigned char> want;
        ASSERT_TRUE(doc.decodeLayer(index, want, error));
        int w = 0, h = 0;
        // The loader returns a bare pointer and gives the size through w and h. The buffer belongs
        // to the caller and is released with free, not delete.
        unsigned char* got = loadAppleImage(region.imagePath, w, h, false);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(w, doc.getLayers()[index].width());
        EXPECT_EQ(h, doc.getLayers()[index].height());
        EXPECT_EQ(std::vector<unsigned char>(got, got + want.size()), want);
        std::free(got);
    }
}

TEST(PsdLayers, ThreeLayersComeOutTopmostFirstAndWithoutAFolderNothingIsWritten)
{
    const psdLayout layout = psdUtil::extractLayers(psdFixturePath("raw.psd"), "");
    EXPECT_EQ(regionNames(layout), (std::vector<std::string>{"head", "body", "bg"}));
    EXPECT_EQ(layout.regions[0].imagePath, "head.png");
    // With an empty prefix the image path is the bare file name, so a picture written by mistake
    // would turn up in the working directory.
    EXPECT_FALSE(fs::exists("head.png"));
}

TEST(PsdLayers, LayerNamesCannotLeadOutOfTheFolder)
{
    std::vector<unsigned char> bytes = tvk::test::fileVector(psdFixturePath("raw.psd"));
    const std::string body = "body";
    const auto at = std::search(bytes.begin(), bytes.end(), body.begin(), body.end());
    ASSERT_NE(at, bytes.end());
    // The new name is four bytes long like "body", so no length or offset stored in the PSD has to
    // change and the file still parses.
    std::copy_n("../x", 4, at);
    const fs::path psd = tvk::test::scratchPath("escape.psd");
    ASSERT_TRUE(writeVectorToFile(bytes, psd.string()));
    const fs::path folder = tvk::test::scratchPath("escape");
    fs::create_directories(folder);

    const psdLayout layout = psdUtil::extractLayers(psd.string(), folder.string() + "/");
    ASSERT_EQ(layout.regions.size(), 3u);
    // The region keeps the name as the layer has it. Only the file name is altered: the slash
    // becomes an underscore, so "../x" is written as ".._x.png" inside the folder.
    EXPECT_EQ(layout.regions[1].name, "../x");
    EXPECT_EQ(layout.regions[1].imagePath, folder.string() + "/.._x.png");
    EXPECT_TRUE(fs::exists(folder / ".._x.png"));
    // Had the slash been kept, the path would have been "escape/../x.png", which is x.png next to
    // the folder.
    EXPECT_FALSE(fs::exists(tvk::test::scratchPath("x.png")));
}

// Layers that together hold more pixels than the largest atlas are refused before any is
// decoded or written: the three layers of the fixture made 8192 x 8192 each.
TEST(PsdLayers, LayersTooLargeForAnyAtlasAreRefusedBeforeDecoding)
{
    std::vector<unsigned char> bytes = tvk::test::fileVector(psdFixturePath("raw.psd"));
    psdReader::psdDocument doc;
    std::string error;
    ASSERT_TRUE(doc.parse(bytes.data(), bytes.size(), error)) << error;
    // Spells 32-bit numbers as the PSD stores them, highest byte first: 8192 becomes 0, 0, 32, 0.
    // The cast to unsigned lets a negative coordinate be shifted as its plain bit pattern.
    const auto bigEndian = [](std::initializer_list<int32_t> values) {
        std::vector<unsigned char> out;
        for (int32_t v : values)
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(uint32_t(v) >> shift));
        return out;
    };
    std::vector<psdReader::psdLayer> layers = doc.getLayers();
    ASSERT_EQ(layers.size(), 3u);
    // A layer's rectangle is stored as top, left, bottom, right, 16 bytes in a row, which is
    // distinctive enough to search for. It is overwritten in place, so the file keeps its length,
    // and a second layer with the same rectangle would be found at its own place by the next
    // search.
    for (const psdReader::psdLayer& layer : layers) {
        const std::vector<unsigned char> rect = bigEndian({layer.top, layer.left, layer.bottom, layer.right});
        const auto at = std::search(bytes.begin(), bytes.end(), rect.begin(), rect.end());
        ASSERT_NE(at, bytes.end()) << layer.name;
        const std::vector<unsigned char> big = bigEndian({0, 0, 8192, 8192});
        std::copy(big.begin(), big.end(), at);
    }
    const fs::path psd = tvk::test::scratchPath("huge_layers.psd");
    ASSERT_TRUE(writeVectorToFile(bytes, psd.string()));
    const fs::path folder = tvk::test::scratchPath("huge_layers");
    fs::create_directories(folder);

    EXPECT_TRUE(psdUtil::extractLayers(psd.string(), folder.string() + "/", &error).regions.empty());
    // 3 x 8192 x 8192 = 201326592. The sum over the layers is what gets refused, so the message
    // gives the total and not one layer's size.
    EXPECT_NE(error.find("the layers hold 201326592 pixels together"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(folder));
    // The layout alone decodes nothing and is still made.
    EXPECT_EQ(psdUtil::extractLayers(psd.string(), "").regions.size(), 3u);
}

TEST(PsdLayers, LayoutFileOfTheOneLayerCanvasIsExact)
{
    const std::string layoutPath = tvk::test::scratchPath("arm_layout.json").string();
    ASSERT_TRUE(psdUtil::exportLayersAndLayout(psdFixturePath("arm.psd"), layoutPath));
    EXPECT_EQ(tvk::test::fileBytes(layoutPath),
              R"({"header":{"canvasWidth":1024,"canvasHeight":768},)"
              R"("regions":[{"width":200,"height":150,"x":10,"y":20,"name":"arm"}]})");

    // Fractions are cut toward zero, negative places too; names are escaped as JSON strings.
    psdLayout layout;
    layout.canvasWidth = 8;
    layout.canvasHeight = 6;
    // The order is left, top, right, bottom. The width is cut after subtracting: 3.7 - (-2.5) =
    // 6.2 gives 6, while cutting the edges first would give 3 - (-2) = 5. The height is 4.2 + 1 =
    // 5.2, so 5. The image path does not appear in the text.
    layout.regions.push_back({-2.5f, -1.0f, 3.7f, 4.2f, "a \"b\"", "ignored.png"});
    EXPECT_EQ(psdUtil::layoutFileText(layout), R"({"header":{"canvasWidth":8,"canvasHeight":6},)"
                                               R"("regions":[{"width":6,"height":5,"x":-2,"y":-1,"name":"a \"b\""}]})");
}

TEST(PsdLayers, ABadFileGivesNothingAndLeavesTheOldLayoutAlone)
{
    const std::string layoutPath = tvk::test::scratchPath("kept_layout.json").string();
    ASSERT_TRUE(writeStringToFile(layoutPath, "old"));
    const std::string notPsd = tvk::test::scratchPath("not.psd").string();
    ASSERT_TRUE(writeStringToFile(notPsd, "just text, no layers"));
    for (const std::string& path : {notPsd, tvk::test::scratchPath("missing.psd").string()}) {
        // Declared inside the loop so that the message from the first file cannot pass for one
        // from the second. Failure shows as a layout without regions plus a message.
        std::string error;
        EXPECT_TRUE(psdUtil::extractLayers(path, "", &error).regions.empty());
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(psdUtil::exportLayersAndLayout(path, layoutPath));
    }
    // Checked after both failed exports: the old file must be neither emptied nor replaced when
    // there is no layout to write.
    EXPECT_EQ(tvk::test::fileBytes(layoutPath), "old");
}

TEST(PsdLayers, BlankPngIsTransparentBlack)
{
    const std::string path = tvk::test::scratchPath("blank.png").string();
    ASSERT_TRUE(psdUtil::writeBlankPNG(path, 100, 100));
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(path, w, h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    // Four bytes a pixel, with alpha zero as well as the colours.
    EXPECT_TRUE(std::all_of(pixels, pixels + 100 * 100 * 4, [](unsigned char v) { return v == 0; }));
    std::free(pixels);
    // A picture without area is refused by the return value.
    EXPECT_FALSE(psdUtil::writeBlankPNG(path, 0, 10));
}

} // namespace
