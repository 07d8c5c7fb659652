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

#include <cstdlib>
#include <fstream>
#include <iterator>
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
