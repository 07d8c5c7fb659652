// The texture region selection against a small grid of four regions, one of them meshed on a
// custom polygon grid of its own.
#include "model/mesh_grid.h"
#include "state/engine_state.h"
#include "state/texture_grid_selection.h"

#include <gtest/gtest.h>

namespace {

namespace engine_state = tvk::engine_state;

// Gives each test its own grid, installed as the global one the selection calls work against;
// indices 0 to 2 are the bars and 3 is the polygon region.
class TextureSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = engine_state::getGlobalMeshGrid();
        grid = new meshGrid(5, 5);
        // The pairs {0, 1}, {2, 3} and {4, 5} share no index, so two merged bars hold four.
        for (int i = 0; i < 3; ++i)
            grid->makeGridEntity("bar" + std::to_string(i), {2 * i, 2 * i + 1});
        meshGridEntity polygon("polygon");
        polygon.makePrivatePolyGrid(*grid);
        grid->addGridEntity(polygon);
        engine_state::setGlobalMeshGrid(grid);
        AppSideUtil::clearSelectedTextureRegions();
    }
    void TearDown() override
    {
        // The global pointer is put back before the delete, so it never points at a freed grid.
        AppSideUtil::clearSelectedTextureRegions();
        engine_state::setGlobalMeshGrid(previous);
        delete grid;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const meshGridEntity& region : grid->getGridEntities())
            out.push_back(region.getName());
        return out;
    }

    meshGrid* previous = nullptr;
    meshGrid* grid = nullptr;
};

} // namespace

TEST_F(TextureSelection, IndicesAreKeptOnceInPickOrderAndCheckedAgainstTheGrid)
{
    AppSideUtil::addSelectedTextureRegions({3, 1, 3});
    // The second 3 is dropped, and the order is that of picking, not of number.
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), (std::vector<int>{3, 1}));
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegionNames(), (std::vector<std::string>{"polygon", "bar1"}));
    EXPECT_EQ(AppSideUtil::getFirstSelectedRegionIndex(), 3);
    // An empty list stands for the current selection, which holds region 3; in an explicit list, 7
    // and -1 match no region.
    EXPECT_TRUE(AppSideUtil::selectionHasPolyCustomRegion({}));
    EXPECT_FALSE(AppSideUtil::selectionHasPolyCustomRegion({0, 1, 7, -1}));
    EXPECT_NE(AppSideUtil::getPolyCustomGrid(-1), nullptr);
    EXPECT_EQ(AppSideUtil::getPolyCustomGrid(1), nullptr);

    // An index one past the regions, as a shrunk grid leaves it, is no region.
    AppSideUtil::clearSelectedTextureRegions();
    AppSideUtil::addSelectedTextureRegions({4, 0});
    // The first pick decides alone: 4 is out of range, so the answer is -1 rather than the valid 0
    // after it, while the name list just skips it.
    EXPECT_EQ(AppSideUtil::getFirstSelectedRegionIndex(), -1);
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegionNames(), std::vector<std::string>{"bar0"});
    AppSideUtil::revalidateSelectedTextureRegions(grid);
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), std::vector<int>{0});
    // Without a grid no index can be valid, so even 0 goes.
    AppSideUtil::revalidateSelectedTextureRegions(nullptr);
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegions().empty());
}

TEST_F(TextureSelection, MergeIsRefusedWithAPolygonRegionAndRemoveAlwaysEmptiesTheSelection)
{
    AppSideUtil::addSelectedTextureRegions({0, 3});
    EXPECT_FALSE(AppSideUtil::mergeSelectedMeshes("joined"));
    EXPECT_EQ(names(), (std::vector<std::string>{"bar0", "bar1", "bar2", "polygon"}));
    // A refused merge leaves both the grid and the selection as they were.
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), (std::vector<int>{0, 3}));

    AppSideUtil::clearSelectedTextureRegions();
    AppSideUtil::addSelectedTextureRegions({0, 1});
    EXPECT_FALSE(AppSideUtil::mergeSelectedMeshes("bar2")) << "another region's name";
    // "bar1" is free to use because its holder is one of the regions being merged.
    EXPECT_TRUE(AppSideUtil::mergeSelectedMeshes("bar1"));
    // The merged region goes to the end, behind the regions left alone.
    EXPECT_EQ(names(), (std::vector<std::string>{"bar2", "polygon", "bar1"}));
    EXPECT_EQ(grid->findGridEntity("bar1")->getTable().size(), 4u);
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegions().empty());

    AppSideUtil::removeSelectedMeshes();
    EXPECT_EQ(names().size(), 3u);
    // After the merge index 2 is "bar1"; 9 names no region and doesn't stop the removal.
    AppSideUtil::addSelectedTextureRegions({2, 9});
    AppSideUtil::removeSelectedMeshes();
    EXPECT_EQ(names(), (std::vector<std::string>{"bar2", "polygon"}));
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegions().empty());
}
