// The character picture repacked as an atlas of the grid's regions, and the regions named
// after the rig's, on a grid of 4 x 4 cells over a picture whose cells have colours of their own.
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "state/grid_atlas.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

constexpr int kSize = 64;

class GridAtlas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each 16-pixel cell a colour of its own, half transparent, so that straight alpha is
        // checked as well.
        std::vector<unsigned char> pixels(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                unsigned char* p = &pixels[std::size_t(y * kSize + x) * 4];
                p[0] = static_cast<unsigned char>(40 + 50 * (x / 16));
                p[1] = static_cast<unsigned char>(40 + 50 * (y / 16));
                p[2] = 200;
                p[3] = 128;
            }
        ASSERT_TRUE(saveAppleImage(image, pixels.data(), kSize, kSize, false));
        // Three regions of one cell each (the middle one half a cell), cut into rig regions of
        // the same names.
        for (int cell : {0, 5, 10})
            grid.makeGridEntity("TextureMesh" + std::to_string(cell),
                                cell == 5 ? std::set<int>{2 * cell} : std::set<int>{2 * cell, 2 * cell + 1});
        for (const meshGridEntity& region : grid.getGridEntities())
            rig.addTriPackage(region.makeTriPackage(grid, false).release());
    }
    // The rig does not own its regions.
    void TearDown() override { rig.clearTriPackages(true); }
    // The picture's colour under the middle of a rig region's UVs.
    static std::vector<int> colourAtMiddle(const std::string& path, const meshTriPackage& package)
    {
        int w = 0, h = 0;
        unsigned char* pixels = loadAppleImage(path, w, h, false);
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const glm::vec2& uv : package.getTriUvs()) {
            lo = glm::min(lo, uv);
            hi = glm::max(hi, uv);
        }
        const glm::vec2 middle = (lo + hi) * 0.5f;
        const int x = int(middle.x * float(w - 1)), y = int((1.0f - middle.y) * float(h - 1));
        const unsigned char* p = pixels + std::size_t(y * w + x) * 4;
        std::vector<int> colour(p, p + 4);
        std::free(pixels);
        return colour;
    }
    static std::string bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string image = tvk::test::scratchPath("atlas.png").string();
    meshGrid grid{5, 5};
    meshBoneComposition rig;
};

} // namespace

TEST_F(GridAtlas, RepackingMovesEachRegionsPixelsAndItsRigRegionsUVsTogether)
{
    std::vector<std::vector<int>> before;
    for (meshTriPackage* package : rig.getTriPackages())
        before.push_back(colourAtMiddle(image, *package));

    ASSERT_TRUE(AppSideUtil::repackAtlas(image, 56, 24, grid, rig, 1, false));
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(image, w, h));
    EXPECT_EQ(w, 56);
    EXPECT_EQ(h, 24);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(colourAtMiddle(image, *rig.getTriPackages()[i]), before[i]) << i;
        for (const glm::vec2& uv : rig.getTriPackages()[i]->getTriUvs()) {
            EXPECT_GE(uv.x, 0.0f);
            EXPECT_LE(uv.x, 1.0f);
            EXPECT_GE(uv.y, 0.0f);
            EXPECT_LE(uv.y, 1.0f);
        }
    }
}

TEST_F(GridAtlas, ARepackThatDoesNotFitOrCannotReadThePictureChangesNothing)
{
    const std::string file = bytes(image);
    const std::vector<glm::vec2> uvs = rig.getTriPackages().front()->getTriUvs();
    EXPECT_FALSE(AppSideUtil::repackAtlas(image, 20, 20, grid, rig, 0, false)) << "three 15-pixel cells";
    EXPECT_FALSE(AppSideUtil::repackAtlas(image, 64, 64, grid, rig, 30, false)) << "padding too wide";
    EXPECT_FALSE(AppSideUtil::repackAtlas(image, 0, 64, grid, rig, 0, false));
    EXPECT_FALSE(AppSideUtil::repackAtlas(tvk::test::scratchPath("none.png").string(), 64, 64, grid, rig, 0, false));
    EXPECT_EQ(bytes(image), file);
    EXPECT_EQ(rig.getTriPackages().front()->getTriUvs(), uvs);
    // A negative padding counts as none.
    EXPECT_TRUE(AppSideUtil::repackAtlas(image, 32, 32, grid, rig, -5, false));
}

TEST_F(GridAtlas, RegionsAreNamedAfterTheirRigRegionsAndTheOthersAfresh)
{
    rig.getTriPackages()[0]->setName("arm");
    rig.getTriPackages()[2]->setName("leg");
    // The middle region's rig region is moved away: the smaller grid region is left without one.
    rig.getTriPackages()[1]->getTriUvs().assign(rig.getTriPackages()[1]->getTriUvs().size(), glm::vec2(0.99f));
    AppSideUtil::renameMeshesByRig(grid, rig);
    std::vector<std::string> names;
    for (const meshGridEntity& region : grid.getGridEntities())
        names.push_back(region.getName());
    EXPECT_EQ(names, (std::vector<std::string>{"arm", "TextureMesh0", "leg"}));
}

TEST_F(GridAtlas, ANewCanvasKeepsThePictureTopLeftAndTheRigRegionsOnTheirPixels)
{
    std::vector<std::vector<int>> before;
    for (const meshTriPackage* package : rig.getTriPackages())
        before.push_back(colourAtMiddle(image, *package));

    // Refused sizes change nothing.
    const std::string file = bytes(image);
    for (const auto& [w, h] : {std::pair{0, 64}, std::pair{64, -1}, std::pair{20000, 64}})
        EXPECT_FALSE(AppSideUtil::resizeAtlasCanvas(image, w, h, rig)) << w << " x " << h;
    EXPECT_EQ(bytes(image), file);

    // Larger: the picture at the top left, transparent beside and below it.
    ASSERT_TRUE(AppSideUtil::resizeAtlasCanvas(image, 128, 96, rig));
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(image, w, h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
    EXPECT_EQ(pixels[3], 128) << "the top-left pixel is the picture's";
    EXPECT_EQ(pixels[(std::size_t(95) * 128 + 127) * 4 + 3], 0);
    std::free(pixels);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(colourAtMiddle(image, *rig.getTriPackages()[i]), before[i]) << i;

    // Smaller than the rig's regions reach: grown to their extent, which keeps their pixels.
    ASSERT_TRUE(AppSideUtil::resizeAtlasCanvas(image, 8, 8, rig));
    pixels = loadAppleImage(image, w, h, false);
    std::free(pixels);
    EXPECT_GE(w, 40);
    EXPECT_GE(h, 40);
    EXPECT_LT(w, 64);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(colourAtMiddle(image, *rig.getTriPackages()[i]), before[i]) << i;
}

TEST_F(GridAtlas, TrimmingTransparentMarginsKeepsEveryRigRegionOnItsPixels)
{
    // Clear columns and rows at the edges: 4 left, 5 right, 3 top, 2 bottom.
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> pixels(loadAppleImage(image, w, h, false), &std::free);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 4 || x >= w - 5 || y < 3 || y >= h - 2)
                std::fill_n(pixels.get() + std::size_t(y * w + x) * 4, 4, 0);
    ASSERT_TRUE(saveAppleImage(image, pixels.get(), w, h, false));
    std::vector<std::vector<int>> before;
    for (const meshTriPackage* package : rig.getTriPackages())
        before.push_back(colourAtMiddle(image, *package));

    const AppSideUtil::transparentMargins margins = AppSideUtil::findTransparentMargins(pixels.get(), w, h);
    EXPECT_EQ(margins.left, 3) << "one clear column stays";
    EXPECT_EQ(margins.right, 4);
    EXPECT_EQ(margins.top, 2);
    EXPECT_EQ(margins.bottom, 1);

    // The picture trimmed by the margins, the rig's UVs remapped onto it.
    const int tw = w - margins.left - margins.right, th = h - margins.top - margins.bottom;
    std::vector<unsigned char> trimmed(std::size_t(tw * th) * 4);
    for (int y = 0; y < th; ++y)
        std::memcpy(&trimmed[std::size_t(y * tw) * 4], pixels.get() + std::size_t((y + margins.top) * w + margins.left) * 4,
                    std::size_t(tw) * 4);
    ASSERT_TRUE(saveAppleImage(image, trimmed.data(), tw, th, false));
    for (std::size_t i = 0; i < before.size(); ++i) {
        meshTriPackage& package = *rig.getTriPackages()[i];
        package.getTriUvs() = AppSideUtil::remapUVsToTrimmedImage(package.getTriUvs(), w, h, margins);
        EXPECT_EQ(colourAtMiddle(image, package), before[i]) << i;
    }

    // A picture with nothing visible, or visible to its edges, has nothing to trim.
    const std::vector<unsigned char> clear(16 * 4, 0), full(16 * 4, 255);
    for (const auto* picture : {&clear, &full}) {
        const AppSideUtil::transparentMargins none = AppSideUtil::findTransparentMargins(picture->data(), 4, 4);
        EXPECT_EQ(none.left + none.right + none.top + none.bottom, 0);
    }
}
