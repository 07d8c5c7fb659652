// The whole road from the editor to a game: a character is meshed from an image, rigged with
// two bones and weighted, animated by keyed FK motors, baked, exported as a runtime character
// file and loaded by the runtime player, whose poses must be the editor's.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor_character.h"

using namespace editortest;

namespace {

class EditorToPlayer : public editorToPlayerTest {};

} // namespace

TEST_F(EditorToPlayer, PlayerPosesTheExportedClipAsTheEditorSkinsIt)
{
    editorCharacter editor(dir);
    ASSERT_EQ(editor.posed->getRegions().size(), 2u);
    const int numPts = editor.builder.getNumPts();
    ASSERT_GT(numPts, 20);
    editor.addFK(editor.root, "motor_1", keys({{0, 0}, {6, 25}, {12, -10}}), keys({{0, 0}, {12, 3}}));
    editor.addFK(editor.arm[0], "motor_2", keys({{0, 0}, {4, 70}, {12, -40}}), keys({{0, 0}}));
    editor.bake();
    ASSERT_TRUE(editor.boneCache.isAllReady());

    playerCharacter played(editor, dir, "wave");
    TarvickModule::Tarvick* character = played.character.get();
    ASSERT_EQ(character->GetPointCount(), numPts);
    ASSERT_NE(played.player->GetAnimation("wave"), nullptr);

    const std::vector<float> rest = editor.skinnedAtFrame(0);
    float largestMove = 0.0f;
    for (int frame : {0, 3, 4, 7, 10, kLastFrame}) {
        const std::vector<float> expected = editor.skinnedAtFrame(frame);
        EXPECT_LE(largestGap(played.pointsAtFrame(frame), expected), 1e-4f) << "frame " << frame;
        largestMove = std::max(largestMove, largestGap(rest.data(), expected));
    }
    // Between frames the player and the editor's playback both blend the baked bones.
    for (float time : {2.5f, 8.25f}) {
        std::vector<float> posedPts(3 * size_t(numPts));
        ASSERT_TRUE(played.player->PoseTarvick("wave", posedPts.data(), time));
        EXPECT_LE(largestGap(posedPts.data(), editor.skinnedFromCache(time)), 1e-4f) << "time " << time;
    }
    // The clip really moves the character, so equal points are not two rest poses.
    EXPECT_GT(largestMove, 1.0f);

    // The texture coordinates and triangles arrive as the editor built them.
    EXPECT_TRUE(std::equal(character->GetGlobalUvs(), character->GetGlobalUvs() + 2 * numPts,
                           editor.builder.getUvs().get()));
    EXPECT_TRUE(std::equal(character->GetGlobalIndices(),
                           character->GetGlobalIndices() + character->GetIndexCount(),
                           editor.builder.getIndices().get()));
}
