// The skeleton tool's texture atlas: the page, each region's normalised rectangle, and the
// messages for files of another shape.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "import/sp_atlas.h"
#include "support/test_paths.h"

namespace {

// What one reading leaves behind, copied out so that it can be checked after the atlas object is
// gone. The log holds the level and text of the messages in the order they came.
struct atlasRead {
    std::vector<std::pair<int, std::string>> log;
    bool complete = false;
    std::map<std::string, SPConvert::atlasRegion> regions;
};

// Writes the text to a scratch file and reads it back through the atlas constructor, which does
// all the reading and reports through the callback. The page's name and size are compared only
// after a complete reading, because the damaged texts stop early or name other pages.
atlasRead readAtlasText(const std::string& text)
{
    const std::string path = tvk::test::scratchPath("page.atlas").string();
    EXPECT_TRUE(writeStringToFile(path, text));
    atlasRead read;
    SPConvert::atlas atlas(path, [&](int level, const std::string& message) { read.log.emplace_back(level, message); });
    read.complete = atlas.getReadCompletely();
    read.regions = atlas.getRegions();
    if (read.complete) {
        EXPECT_EQ(atlas.getPageImageName(), "hero.png");
        EXPECT_EQ(atlas.getPageWidth(), 256.0f);
        EXPECT_EQ(atlas.getPageHeight(), 128.0f);
    }
    return read;
}

// The leading line break is part of the format: it makes the empty first line that the reader
// expects before the page name.
const std::string kAtlasHead = "\nhero.png\nsize: 256,128\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";

// One region is its name and six indented lines in fixed order. Only rotate, xy and size vary
// here; orig stays 32, 64 even where the size differs.
std::string atlasRegionBlock(const std::string& name, const std::string& rotate, const std::string& xy,
                             const std::string& size)
{
    return name + "\n  rotate: " + rotate + "\n  xy: " + xy + "\n  size: " + size +
           "\n  orig: 32, 64\n  offset: 0, 0\n  index: -1\n";
}

TEST(SpineAtlas, RegionsAreNormalisedRectanglesOnThePage)
{
    const atlasRead read = readAtlasText(kAtlasHead + atlasRegionBlock("arm", "false", "64, 32", "32, 64") +
                                         atlasRegionBlock("leg", "90", "0,0", "128,128") +
                                         atlasRegionBlock("head", "true", "1, 2", "3, 4") +
                                         atlasRegionBlock("arm", "false", "64, 32", "64, 64"));
    ASSERT_TRUE(read.complete);
    // The second "arm" replaces the first and counts once.
    EXPECT_EQ(read.log, (std::vector<std::pair<int, std::string>>{{0, "Total Regions Read in from Atlas: 3"}}));
    ASSERT_EQ(read.regions.size(), 3u);
    const SPConvert::atlasRegion& arm = read.regions.at("arm");
    // On the 256 by 128 page, 64/256 and 32/128 are both 0.25. The size is that of the second
    // "arm", 64/256 = 0.25 by 64/128 = 0.5; the first would have given a width of 0.125.
    EXPECT_FLOAT_EQ(arm.u, 0.25f);
    EXPECT_FLOAT_EQ(arm.v, 0.25f);
    EXPECT_FLOAT_EQ(arm.width, 0.25f);
    EXPECT_FLOAT_EQ(arm.height, 0.5f);
    EXPECT_FALSE(arm.rotated);
    // Both spellings of a turned region count, "90" as well as "true".
    EXPECT_TRUE(read.regions.at("leg").rotated);
    EXPECT_FLOAT_EQ(read.regions.at("leg").v, 0.0f);
    EXPECT_TRUE(read.regions.at("head").rotated);
}

TEST(SpineAtlas, FilesOfAnotherShapeAreReported)
{
    const std::string arm = atlasRegionBlock("arm", "false", "64, 32", "32, 64");
    // Fields are found by their place, so a text of another shape is reported at the field that
    // was due next: a stray blank line after the last region shows up as a missing rotate. In the
    // page name cases three blank lines stand in for format, filter and repeat.
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"no empty first line", kAtlasHead.substr(1) + arm, "Error parsing Page Size!"},
        {"a page without area", "\nhero.png\nsize: 0, 128\n\n\n\n", "Error parsing Page Size!"},
        {"a blank line after the last region", kAtlasHead + arm + "\n", "Error parsing Region Rotate!"},
        {"a second page", kAtlasHead + arm + kAtlasHead, "Error parsing Region Rotate!"},
        {"a position that is no pair", kAtlasHead + atlasRegionBlock("arm", "false", "64", "32, 64"),
         "Error parsing Region xy!"},
        {"a fraction", kAtlasHead + atlasRegionBlock("arm", "false", "64, 32", "32.5, 64"), "Error parsing Region size!"},
        {"a cut block", kAtlasHead + "arm\n  rotate: false\n  xy: 1, 2\n", "Error parsing Region size!"},
        {"a page outside the folder", "\n../outside/page.png\nsize: 256,128\n\n\n\n" + arm,
         "The atlas page \"../outside/page.png\" is not a file in the atlas's folder!"},
        {"a page climbing out further in", "\npages/../../page.png\nsize: 256,128\n\n\n\n" + arm,
         "The atlas page \"pages/../../page.png\" is not a file in the atlas's folder!"},
        {"an absolute page", "\n/etc/page.png\nsize: 256,128\n\n\n\n" + arm,
         "The atlas page \"/etc/page.png\" is not a file in the atlas's folder!"},
        {"no page", "\n\nsize: 256,128\n\n\n\n" + arm, "The atlas page \"\" is not a file in the atlas's folder!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const atlasRead read = readAtlasText(c.text);
        EXPECT_FALSE(read.complete);
        // The whole log is compared: one message at level -1, and no region total after it.
        EXPECT_EQ(read.log, (std::vector<std::pair<int, std::string>>{{-1, c.message}}));
    }

    // Built directly, because readAtlasText would create the file first.
    std::vector<std::pair<int, std::string>> log;
    const std::string missing = tvk::test::scratchPath("missing.atlas").string();
    SPConvert::atlas none(missing, [&](int level, const std::string& message) { log.emplace_back(level, message); });
    EXPECT_FALSE(none.getReadCompletely());
    EXPECT_EQ(log, (std::vector<std::pair<int, std::string>>{{-1, "Atlas file: " + missing + " not found!"}}));
}

} // namespace
