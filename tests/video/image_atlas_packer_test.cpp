/*
 * Packs pictures into one square atlas and checks the PNG and the JSON sheet against each other
 * and against the source pictures. Pictures come from copyPictures, which copies the committed
 * ones into a scratch folder, or from writePicture, which makes plain ones of a chosen size. The
 * results come back through decode and readSheet. The first test proves placement pixel by pixel,
 * the second that a refused packing leaves the earlier pair of files alone, and the third pins the
 * sheet's exact text and its unusual inputs.
 */
#include "video/image_atlas_packer.h"

#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stb_image.h>

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// An empty pixels vector means the picture could not be decoded; otherwise it holds width x height
// x 4 bytes.
struct decoded {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Read by the image library itself, not through the program's reader.
decoded decode(const std::string& path)
{
    decoded image;
    int channels = 0;
    // Asking for 4 channels gives RGBA whatever the file stores, so atlas and source can be
    // compared byte for byte; channels receives the file's own count and is not needed.
    stbi_uc* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!pixels) return image;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

// Parse copies the strings into the document, so the temporary text may go away. Malformed text is
// not reported here: the result is then not an object, which the caller has to check.
rapidjson::Document readSheet(const std::string& path)
{
    rapidjson::Document doc;
    doc.Parse(tvk::test::fileBytes(path).c_str());
    return doc;
}

// A folder of its own holding the committed pictures.
std::vector<std::string> copyPictures(const std::string& folderName)
{
    // Each test passes its own folder name, so files one test writes beside its pictures do not
    // turn up in another's. Overwriting lets a test run again over an old scratch folder.
    const fs::path folder = tvk::test::scratchPath(folderName);
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(tvk::test::dataPath("packer_pictures"))) {
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
        paths.push_back((folder / entry.path().filename()).string());
    }
    // Directory order is unspecified; sorting gives the packer the same input order on every
    // machine.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// All bytes, alpha included, are 200. A name with a folder in it needs that folder to exist
// already.
std::string writePicture(const std::string& name, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 200);
    const std::string path = tvk::test::scratchPath(name).string();
    EXPECT_TRUE(saveAppleImage(path, pixels.data(), width, height, false));
    return path;
}

TEST(ImageAtlasPacker, EveryPictureStandsUnchangedWhereTheSheetSays)
{
    const std::vector<std::string> pictures = copyPictures("packer_pictures");
    ASSERT_GE(pictures.size(), 7u);
    const std::string png = tvk::test::scratchPath("pictures_atlas.png").string();
    const std::string json = tvk::test::scratchPath("pictures_atlas.json").string();
    const int padding = 3, side = 400;
    std::string why;
    ASSERT_TRUE(packImagesIntoAtlas(pictures, png, json, padding, side, &why)) << why;

    const decoded atlas = decode(png);
    ASSERT_EQ(atlas.width, side);
    ASSERT_EQ(atlas.height, side);
    const rapidjson::Document sheet = readSheet(json);
    ASSERT_TRUE(sheet.IsObject());
    const rapidjson::Value& frames = sheet["frames"];
    ASSERT_EQ(frames.Size(), pictures.size());

    // Together with the equal frame count above, as many different names as pictures means that
    // each name is listed exactly once.
    std::map<std::string, int> listed;
    // One counter per atlas pixel, raised for each padded cell that contains it.
    std::vector<unsigned char> covered(static_cast<size_t>(side) * side, 0);
    for (const auto& frame : frames.GetArray()) {
        const std::string name = frame["filename"].GetString();
        ++listed[name];
        const int x = frame["frame"]["x"].GetInt(), y = frame["frame"]["y"].GetInt();
        const int w = frame["frame"]["w"].GetInt(), h = frame["frame"]["h"].GetInt();
        const decoded picture = decode(tvk::test::scratchPath("packer_pictures").string() + "/" + name);
        ASSERT_EQ(w, picture.width) << name;
        ASSERT_EQ(h, picture.height) << name;
        // This must hold before the loops below, because it keeps every index into the atlas and
        // into covered within range, padding included.
        ASSERT_TRUE(x >= padding && y >= padding && x + w + padding <= side && y + h + padding <= side) << name;
        // Rows are compared one at a time since the atlas row is side pixels long and the
        // picture's only w. A picture at x 3, y 3 starts at byte (3 * 400 + 3) * 4 = 4812.
        for (int row = 0; row < h; ++row)
            ASSERT_EQ(std::memcmp(atlas.pixels.data() + ((y + row) * side + x) * 4,
                                  picture.pixels.data() + row * w * 4, w * 4), 0)
                << name << " row " << row;
        // The padded cells never overlap.
        for (int cy = y - padding; cy < y + h + padding; ++cy)
            for (int cx = x - padding; cx < x + w + padding; ++cx) ASSERT_EQ(covered[cy * side + cx]++, 0) << name;
    }
    EXPECT_EQ(listed.size(), pictures.size());
    // Wherever no picture stands the atlas is fully transparent.
    for (size_t i = 0; i < covered.size(); ++i) {
        // covered marks whole padded cells, so the pixels examined here are those outside all of
        // them.
        if (!covered[i]) {
            ASSERT_EQ(std::memcmp(atlas.pixels.data() + i * 4, "\0\0\0\0", 4), 0) << i;
        }
    }
}

TEST(ImageAtlasPacker, RefusesPicturesThatDoNotFitAndKeepsThePreviousAtlas)
{
    const std::vector<std::string> pictures = copyPictures("packer_refused");
    const std::string folder = tvk::test::scratchPath("packer_refused").string() + "/";
    // A first packing that succeeds leaves the files kept.png and kept.json style outputs that the
    // refused calls below would replace, since they use the same folder and name.
    const auto [png, json] = AppSideUtil::packImagesToAtlasFiles(pictures, 512, 2, folder, "kept");
    ASSERT_FALSE(png.empty());
    const std::vector<unsigned char> pngBefore = tvk::test::fileVector(png), jsonBefore = tvk::test::fileVector(json);

    struct Case {
        const char* what;
        int side;
        int padding;
        const char* named;
    };
    // The banner is 203 pixels wide; every picture fits 210 alone but not all together.
    for (const Case& c : {Case{"wider than the page", 200, 0, "banner.png is 203 x 37 pixels"},
                          Case{"too wide with its padding", 204, 1, "banner.png is 203 x 37 pixels; with a padding of 1"},
                          Case{"more than one page", 210, 0, "pictures need more room than one 210 x 210 atlas"}}) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so a message left from the case before cannot satisfy the
        // search below.
        std::string why;
        tvk::test::captureReports();
        const auto paths = AppSideUtil::packImagesToAtlasFiles(pictures, c.side, c.padding, folder, "kept", &why);
        tvk::test::takeReports();
        EXPECT_TRUE(paths.first.empty() && paths.second.empty());
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
        EXPECT_EQ(tvk::test::fileVector(png), pngBefore);
        EXPECT_EQ(tvk::test::fileVector(json), jsonBefore);
        // No temporary is left beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 9);
    }
}

TEST(ImageAtlasPacker, SheetEdgeCases)
{
    const std::string png = tvk::test::scratchPath("edge_atlas.png").string();
    const std::string json = tvk::test::scratchPath("edge_atlas.json").string();
    const std::string wide = writePicture("wide.png", 100, 50);
    ASSERT_TRUE(packImagesIntoAtlas({wide}, png, json, 2, 128));
    // The text is compared whole, so key order and the absence of spaces are fixed too. The first
    // picture stands at 2, 2 because the padding is kept at the atlas edge as well.
    EXPECT_EQ(tvk::test::fileBytes(json), R"({"frames":[{"filename":"wide.png","frame":{"x":2,"y":2,"w":100,"h":50}}],)"
                                      R"("meta":{"size":{"w":128,"h":128,"padding":2}}})");

    // A picture of exactly the atlas fits without padding only.
    const std::string full = writePicture("full.png", 64, 64);
    EXPECT_TRUE(packImagesIntoAtlas({full}, png, json, 0, 64));
    tvk::test::captureReports();
    // With a padding of 1 the picture needs 64 + 2 = 66 pixels of a 64 pixel side. An empty list
    // and a negative padding are refused in the same way, by returning false.
    EXPECT_FALSE(packImagesIntoAtlas({full}, png, json, 1, 64));
    EXPECT_FALSE(packImagesIntoAtlas({}, png, json, 1, 64));
    EXPECT_FALSE(packImagesIntoAtlas({full}, png, json, -1, 64));
    tvk::test::takeReports();

    // The same file name from two folders is listed twice; a file that cannot be read is
    // listed as 0 x 0 and nothing is drawn for it.
    fs::create_directories(tvk::test::scratchPath("other"));
    const std::string twin = writePicture("other/wide.png", 10, 10);
    tvk::test::captureReports();
    // An unreadable picture does not make the packing fail, unlike one that is too large.
    ASSERT_TRUE(packImagesIntoAtlas({wide, twin, tvk::test::scratchPath("missing.png").string()}, png, json, 1, 128));
    tvk::test::takeReports();
    const rapidjson::Document sheet = readSheet(json);
    ASSERT_EQ(sheet["frames"].Size(), 3u);
    // A multiset keeps both entries of the same name, where a set would hide the second.
    std::multiset<std::string> names;
    for (const auto& frame : sheet["frames"].GetArray()) {
        names.insert(frame["filename"].GetString());
        if (std::string(frame["filename"].GetString()) == "missing.png") {
            EXPECT_EQ(frame["frame"]["w"].GetInt(), 0);
            EXPECT_EQ(frame["frame"]["h"].GetInt(), 0);
        }
    }
    // The sheet holds names without folders, so a reader cannot tell these two entries apart by
    // name.
    EXPECT_EQ(names.count("wide.png"), 2u);
}

} // namespace
