// The sprite list's own rules, without its window: tiles in rows, selection order with
// Ctrl-clicks, keying the selection and mouth-shape tags onto a UV swap motor, and the lip-sync
// import at a speed.
#include "app/editing/win_sprite_module.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A module whose atlas holds sprites of these sizes (ids 1, 2, ...), its images refreshed
// and its tiles laid out in a view of the width.
void fillModule(WinSpriteModule& module, const std::vector<std::pair<int, int>>& sizes, int viewWidth)
{
    for (const auto& [w, h] : sizes)
        module.getAtlas()->addMember(w, h);
    module.refreshImages();
    module.layoutTiles(viewWidth);
}

void clickSprite(WinSpriteModule& module, int index, bool toggle)
{
    const b2Vec2 at = module.getTilePositions().at(index);
    module.click(int(at.x) + 10, int(at.y) + 100, toggle);
}

std::map<int, int> keysOf(meshUVSwapMotor& motor)
{
    std::map<int, int> keys;
    for (int frame : motor.getImageKeyFrames())
        keys[frame] = int(motor.getInterpolator("image")->valueAtStep(float(frame)));
    return keys;
}

TEST(SpriteModule, TilesWrapIntoRowsOf250AndTheContentHeightCountsTheRowsAdded)
{
    WinSpriteModule module;
    fillModule(module, {{100, 100}, {100, 100}, {100, 100}, {100, 100}}, 500);
    const std::map<int, b2Vec2>& tiles = module.getTilePositions();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles.at(0).x, 5.0f);
    EXPECT_EQ(tiles.at(1).x, 225.0f);
    EXPECT_EQ(tiles.at(2).x, 5.0f);
    EXPECT_EQ(tiles.at(2).y, tiles.at(0).y + 250.0f);
    EXPECT_EQ(tiles.at(3).x, 225.0f);
    EXPECT_EQ(module.getContentHeight(), 250.0f);
    module.setScroll(100);
    EXPECT_EQ(module.getScrollOffset(), -250.0f);

    WinSpriteModule empty;
    fillModule(empty, {}, 500);
    empty.setScroll(100);
    EXPECT_EQ(empty.getContentHeight(), 0.0f);
    EXPECT_EQ(empty.getScrollOffset(), 0.0f) << "nothing to scroll";
}

TEST(SpriteModule, SelectionNumbersFollowTheClicksAndCtrlClicksToggle)
{
    WinSpriteModule module;
    fillModule(module, {{100, 100}, {100, 100}, {100, 100}, {100, 100}}, 2000);
    clickSprite(module, 0, true);
    clickSprite(module, 2, true);
    clickSprite(module, 1, true);
    EXPECT_EQ(module.getSelectedIdsInOrder(), (std::vector<int>{1, 3, 2}));
    module.click(1990, 5, true); // beside every tile: Ctrl keeps the selection
    EXPECT_EQ(module.getSelectedIdsInOrder().size(), 3u);
    clickSprite(module, 0, true); // deselected; numbers are not handed out again
    clickSprite(module, 3, true);
    const std::vector<int> ids = module.getSelectedIdsInOrder();
    EXPECT_EQ(ids.front(), 3);
    EXPECT_EQ(ids.size(), 3u);
    clickSprite(module, 1, false);
    EXPECT_EQ(module.getSelectedIdsInOrder(), std::vector<int>{2}) << "a plain click replaces the selection";
    module.click(1990, 5, false);
    EXPECT_TRUE(module.getSelectedIdsInOrder().empty());

    // An atlas changed since the images were made: clicks wait for the refresh.
    module.getAtlas()->addMember(50, 50);
    clickSprite(module, 0, false);
    EXPECT_TRUE(module.getSelectedIdsInOrder().empty());
}

TEST(SpriteModule, SetKeysTheSelectionInOrderAStepApartRepeatedUpToTheEndOfTheRange)
{
    const struct {
        int repeat, step, last;
        std::map<int, int> keys;
    } cases[] = {
        {2, 2, 100, {{10, -1}, {12, -3}, {14, -2}, {16, -1}, {18, -3}, {20, -2}}},
        {-2, -2, 100, {{10, -1}, {12, -3}, {14, -2}, {16, -1}, {18, -3}, {20, -2}}},
        {2, 3, 16, {{10, -1}, {13, -3}, {16, -2}}}, // past the end: dropped, still counted
        {1000000, 0, 100, {{10, -2}}},               // no step: one frame, the last id wins
    };
    for (const auto& c : cases) {
        WinSpriteModule module;
        fillModule(module, {{100, 100}, {100, 50}, {50, 100}}, 2000);
        clickSprite(module, 0, true);
        clickSprite(module, 2, true);
        clickSprite(module, 1, true);
        module.setCurFrame(10);
        meshUVSwapMotor motor;
        motor.setImageKey(40, 7);
        module.keySelectedFramesOn(motor, c.repeat, c.step, c.last);
        std::map<int, int> expected = c.keys;
        expected[40] = 7; // keys elsewhere stay
        EXPECT_EQ(keysOf(motor), expected) << c.repeat << " " << c.step;
    }
}

TEST(SpriteModule, MouthShapeTagsAreOnePerSpriteAndKeyTheLipSyncFileAtItsSpeed)
{
    WinSpriteModule module;
    fillModule(module, {{10, 10}, {10, 10}, {10, 10}}, 2000);
    EXPECT_EQ(module.getFreeTagNames(),
              (std::vector<std::string>{"WQ", "U", "rest", "O", "MBP", "L", "FV", "etc", "E", "AI"}));
    const int mbp = module.getTagIdByName("MBP");
    EXPECT_EQ(mbp, -11);
    EXPECT_EQ(module.getTagIdByName("mbp"), 0);
    EXPECT_TRUE(module.setTag(3, mbp));
    EXPECT_FALSE(module.setTag(2, mbp)) << "one sprite per tag";
    EXPECT_FALSE(module.setTag(9, -6)) << "no such sprite";
    EXPECT_TRUE(module.isTagUsed(mbp));
    EXPECT_EQ(module.getFreeTagNames().size(), 9u);

    const std::string path = tvk::test::scratchPath("mouth.dat").string();
    std::ofstream(path) << "0 rest\n5 MBP\n12 AI\n";
    const auto importAt = [&](float speed) {
        meshUVSwapMotor motor;
        for (int frame : {99, 100, 110, 128, 129})
            motor.setImageKey(frame, 5);
        module.setCurFrame(100);
        std::vector<std::string> notes;
        const int keyed = module.applyLipSyncOn(motor, path, 1.0f / (std::max(0.1f, speed) * 0.41666f), &notes);
        EXPECT_EQ(keyed, 1);
        EXPECT_EQ(notes.size(), 2u) << "rest and AI have no sprite";
        return keysOf(motor);
    };
    // trunc(5 x 2.40004) = 12; the span 100 .. 100 + trunc(12 x 2.40004) is cleared first.
    EXPECT_EQ(importAt(1.0f), (std::map<int, int>{{99, 5}, {112, -3}, {129, 5}}));
    EXPECT_EQ(importAt(2.0f), (std::map<int, int>{{99, 5}, {106, -3}, {128, 5}, {129, 5}})) << "twice as fast";
    EXPECT_EQ(importAt(0.0f).count(100 + int(5 * 24.0004f)), 1u) << "speeds below 0.1 count as 0.1";

    module.clearAllTags();
    EXPECT_EQ(module.getFreeTagNames().size(), 10u);
}

} // namespace
