// The game export preview's composite player and morph targets player on a runtime character
// exported from a real project (clips "walk" and "run", frames 0 to 12).

#include <memory>

#include <gtest/gtest.h>

#include "export/export_preview_players.h"
#include "model/morph_shape.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "support/test_paths.h"

namespace {

using namespace gameExportUI;
namespace engine_state = tvk::engine_state;

struct previewCharacter {
    TarvickJSONData data;
    std::shared_ptr<TarvickModule::Tarvick> character;
    std::unique_ptr<TarvickModule::TarvickManager> manager;
    previewCharacter()
    {
        EXPECT_TRUE(LoadTarvickJSONData(
            (tvk::test::dataPath("formats") / "runtime" / "character_data.json").string(), data));
        character = std::make_shared<TarvickModule::Tarvick>(data);
        manager = std::make_unique<TarvickModule::TarvickManager>(character);
        for (const std::string& clip : character->GetAnimationNames())
            manager->MakeAnimation(data, clip);
        manager->SetIsPlaying(true);
        manager->SetShouldLoop(true);
        // One frame per update of 1.
        manager->SetTimeScale(1.0f);
    }
    std::vector<float> pose(const std::string& clip, float time)
    {
        std::vector<float> out(size_t(character->GetPointCount()) * 3);
        EXPECT_TRUE(manager->PoseTarvick(clip, out.data(), time));
        return out;
    }
};

} // namespace

TEST(CompositePlayer, PlaysEachPieceOverItsRangeAndStartsAgainAfterTheLast)
{
    previewCharacter preview;
    const engine_state::compositeClipMap composites = {{"combo", {{"walk", 0, 10, 0}, {"run", 5, 8, 1}}},
                                             {"empty", {}}};
    CompositeTarvickPlayer player;
    player.load(*preview.manager, "combo", composites);
    EXPECT_EQ(preview.manager->GetActiveAnimationName(), "walk");
    EXPECT_EQ(preview.manager->GetRunTime(), 0.0f);
    std::vector<std::pair<std::string, float>> played;
    for (int step = 0; step < 16; ++step) {
        player.update(*preview.manager, 1.0f);
        played.emplace_back(preview.manager->GetActiveAnimationName(), preview.manager->GetRunTime());
        // The character stands as the runtime player poses the piece's clip at that time; on the
        // frame of a switch it still shows the piece it left, and the next piece starts after it.
        const bool switched = step > 0 && (played[size_t(step)].first != played[size_t(step) - 1].first ||
                                           played[size_t(step)].second < played[size_t(step) - 1].second);
        if (switched) continue;
        const float* shown = preview.character->GetRenderPts();
        const std::vector<float> now(shown, shown + 3 * size_t(preview.character->GetPointCount()));
        const std::vector<float> expected = preview.pose(played.back().first, played.back().second);
        for (size_t k = 0; k < now.size(); k += 3)
            ASSERT_NEAR(std::abs(now[k] - expected[k]) + std::abs(now[k + 1] - expected[k + 1]), 0.0f, 1e-4f)
                << "step " << step << " point " << k / 3;
    }
    // walk 1 .. 10, past 10 run from 5, past 8 walk from 0 again.
    EXPECT_EQ(played[9], (std::pair<std::string, float>{"walk", 10.0f}));
    EXPECT_EQ(played[10], (std::pair<std::string, float>{"run", 5.0f}));
    EXPECT_EQ(played[13], (std::pair<std::string, float>{"run", 8.0f}));
    EXPECT_EQ(played[14], (std::pair<std::string, float>{"walk", 0.0f}));

    // Without pieces the manager plays its clip as it is.
    preview.manager->SetActiveAnimationName("run");
    player.load(*preview.manager, "empty", composites);
    player.update(*preview.manager, 1.0f);
    EXPECT_EQ(preview.manager->GetActiveAnimationName(), "run");
    EXPECT_EQ(preview.manager->GetRunTime(), 1.0f);

    EXPECT_EQ(nextCompositeSubClipId({}), 1);
    EXPECT_EQ(nextCompositeSubClipId({{"walk", 0, 1, 4}, {"run", 0, 1, 2}}), 5);
}

TEST(MorphTargetsPlayer, BlendsTheTargetsClipsByTheTestPointsWeights)
{
    previewCharacter preview;
    MorphCoordsEncode::MorphShape shape;
    shape.setupDefaultTargets(4);
    const char* clips[] = {"walk", "run", "walk", "run"};
    for (int i = 0; i < 4; ++i)
        shape.getTargets()[size_t(i)].name = clips[i];
    MorphTargetsPlayer player(shape, 128, *preview.manager);
    ASSERT_TRUE(player.isReady());

    // At a target the target's weight is nearly whole.
    std::vector<float> weights;
    player.computeWeights({10.0f, 0.0f}, weights);
    ASSERT_EQ(weights.size(), 4u);
    EXPECT_GT(weights[0], 0.9f);

    // The blend is the weighted sum of the clips' poses at their times.
    for (glm::vec2 at : {glm::vec2(10.0f, 0.0f), glm::vec2(2.0f, 3.0f)}) {
        player.setTestPoint(at);
        player.update(1.0f);
        const std::vector<float>& w = player.getWeights();
        float sum = 0.0f;
        for (float x : w)
            sum += x;
        EXPECT_NEAR(sum, 1.0f, 1e-4f);
        const std::vector<float>& blended = player.getBlendBuffer();
        // Each clip has advanced once per update.
        const float time = at.x == 10.0f ? 1.0f : 2.0f;
        const std::vector<float> walk = preview.pose("walk", time), run = preview.pose("run", time);
        for (size_t k = 0; k < blended.size(); k += 3) {
            const float x = (w[0] + w[2]) * walk[k] + (w[1] + w[3]) * run[k];
            const float y = (w[0] + w[2]) * walk[k + 1] + (w[1] + w[3]) * run[k + 1];
            ASSERT_NEAR(blended[k], x, 1e-3f) << k;
            ASSERT_NEAR(blended[k + 1], y, 1e-3f) << k;
        }
    }

    // With a rest point at the origin the rest clip alone is played there, and the weights
    // never go past a whole pose.
    shape.setUseCentre(true);
    shape.setCentreName("run");
    MorphTargetsPlayer rested(shape, 128, *preview.manager);
    ASSERT_TRUE(rested.isReady());
    rested.update(1.0f);
    const std::vector<float> run = preview.pose("run", 1.0f);
    for (size_t k = 0; k < run.size(); k += 3)
        ASSERT_NEAR(rested.getBlendBuffer()[k], run[k], 1e-4f);

    // A target without a clip of the character makes a player that blends nothing.
    shape.getTargets()[1].name = "jump";
    MorphTargetsPlayer missing(shape, 128, *preview.manager);
    EXPECT_FALSE(missing.isReady());
    missing.update(1.0f);
    EXPECT_TRUE(missing.getBlendBuffer().empty());
}
