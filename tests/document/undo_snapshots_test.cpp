#include "document/undo_snapshots.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "document/clip_sections.h"
#include "document/live_clip_fixture.h"
#include "state/drovane_undo.h"

namespace {

rapidjson::Document parsed(const std::string& text)
{
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc;
}

// A restored snapshot whose "walk" sections are older than the clip snapshot's: undoing an edit
// of "run" must leave every "walk" section as the clip snapshot has it.
TEST(KeepOtherClipSections, OtherClipsMirrorTheClipSnapshot)
{
    rapidjson::Document restored = parsed(R"({
        "BonesMotorManager.run": "restored run bones",
        "BonesMotorManager.walk": "old walk bones",
        "LayerMotorManager.walk": "old walk layers",
        "ParticlesManager.walk": "deleted since",
        "MeshGrid": "restored grid",
        "BonesMotorManager.jump": "jump bones, deleted since",
        "BonesMotorManager": "no clip"})");
    const std::string clipSnapshot = R"({
        "OpacityMotorManager.fly": "fly opacity",
        "BonesMotorManager.run": "latest run bones",
        "BonesMotorManager.walk": "latest walk bones",
        "LayerMotorManager.walk": "latest walk layers",
        "soundMotorManager.walk": "latest walk sounds",
        "MeshGrid": "latest grid"})";

    DrovaneUtilities::keepOtherClipSections(restored, clipSnapshot, "run");

    const rapidjson::Document expected = parsed(R"({
        "BonesMotorManager.run": "restored run bones",
        "MeshGrid": "restored grid",
        "BonesMotorManager": "no clip",
        "OpacityMotorManager.fly": "fly opacity",
        "BonesMotorManager.walk": "latest walk bones",
        "LayerMotorManager.walk": "latest walk layers",
        "soundMotorManager.walk": "latest walk sounds"})");
    EXPECT_EQ(restored, expected);
}

TEST(KeepOtherClipSections, AnEmptyOrDamagedClipSnapshotChangesNothing)
{
    const std::string text = R"({"BonesMotorManager.walk": "walk bones"})";
    for (const std::string snapshot : {"", "{broken", "[1]"}) {
        rapidjson::Document restored = parsed(text);
        DrovaneUtilities::keepOtherClipSections(restored, snapshot, "run");
        EXPECT_EQ(restored, parsed(text)) << snapshot;
    }
}

TEST(RemoveClipSections, DropsEverySectionOfTheClipAndNothingElse)
{
    std::string text = R"({"AnimClips": 1, "BonesMotorManager.walker": 2, "walk": 3)";
    for (const std::string& key : DrovaneUtilities::clipSectionKeys("walk"))
        text += ",\"" + key + "\": 0";
    rapidjson::Document doc = parsed(text + ",\"LayerMotorManager.walk\": 9}");
    ASSERT_EQ(doc.MemberCount(), 15u);

    DrovaneUtilities::removeClipSections(doc, "walk");
    EXPECT_EQ(doc, parsed(R"({"AnimClips": 1, "BonesMotorManager.walker": 2, "walk": 3})"));
}

} // namespace

namespace {

namespace DU = DrovaneUtilities;

class UndoLists : public tvk::test::LiveClip {
protected:
    static const rapidjson::Document* newest(int32_t context)
    {
        return DU::getUndoStates()[context].back().get();
    }
};

TEST_F(UndoLists, QueriesDiscardAndClearsWorkPerContextWithTheirTimeRanges)
{
    EXPECT_FALSE(DU::hasUndoState(DU::UNDO_TEXTURE));
    EXPECT_FALSE(DU::hasRedoState(DU::UNDO_TEXTURE));

    DU::pushUndoState(DU::UNDO_RIG, false, false);
    DU::pushUndoState(DU::UNDO_RIG, false, false);
    DU::pushUndoState(DU::UNDO_ANIMATION, false, false);
    auto redo = std::make_unique<rapidjson::Document>();
    DU::getRedoTimeRanges()[redo.get()] = {0, 280};
    DU::getRedoStates()[2].push_back(std::move(redo));
    EXPECT_TRUE(DU::hasUndoState(DU::UNDO_RIG));
    EXPECT_TRUE(DU::hasRedoState(DU::UNDO_ANIMATION));
    EXPECT_FALSE(DU::hasRedoState(DU::UNDO_RIG));

    const rapidjson::Document* first = DU::getUndoStates()[1].front().get();
    const rapidjson::Document* second = newest(1);
    DU::discardLastUndoState(DU::UNDO_RIG);
    EXPECT_EQ(newest(1), first);
    EXPECT_EQ(DU::getUndoTimeRanges().count(second), 0u);
    DU::discardLastUndoState(DU::UNDO_RIG);
    EXPECT_FALSE(DU::hasUndoState(DU::UNDO_RIG));
    DU::discardLastUndoState(DU::UNDO_RIG);

    DU::pushUndoState(DU::UNDO_RIG, false, false);
    DU::clearUndoStack(DU::UNDO_RIG);
    EXPECT_FALSE(DU::hasUndoState(DU::UNDO_RIG));
    EXPECT_TRUE(DU::hasUndoState(DU::UNDO_ANIMATION)) << "other contexts keep their snapshots";
    EXPECT_EQ(DU::getUndoTimeRanges().count(newest(2)), 1u);

    DU::clearUndoStacks();
    EXPECT_FALSE(DU::hasUndoState(DU::UNDO_ANIMATION));
    EXPECT_TRUE(DU::getUndoTimeRanges().empty());
    EXPECT_TRUE(DU::hasRedoState(DU::UNDO_ANIMATION));
    EXPECT_EQ(DU::getRedoTimeRanges().size(), 1u) << "a redo still restores its time range";
}

TEST_F(UndoLists, UndoThenRedoRestoresTheProjectAndTheTimeRange)
{
    addDeformMotor("before");
    DU::pushUndoState(DU::UNDO_ANIMATION, true, true);
    addDeformMotor("edit");
    DU::setGlobalTimeRange(10, 50);

    DU::undo(DU::UNDO_ANIMATION, "walk");
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"before"});
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(0, 100));
    EXPECT_FALSE(DU::hasUndoState(DU::UNDO_ANIMATION));
    EXPECT_TRUE(DU::hasRedoState(DU::UNDO_ANIMATION));
    EXPECT_TRUE(DU::getUndoTimeRanges().empty()) << "the restored snapshot's record goes with it";

    DU::redo(DU::UNDO_ANIMATION, "walk");
    EXPECT_EQ(deformMotorNames(), (std::vector<std::string>{"before", "edit"}));
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(10, 50));
    EXPECT_TRUE(DU::hasUndoState(DU::UNDO_ANIMATION));
    EXPECT_FALSE(DU::hasRedoState(DU::UNDO_ANIMATION));
    EXPECT_TRUE(DU::getRedoTimeRanges().empty());

    // Nothing left to redo: nothing happens.
    DU::redo(DU::UNDO_ANIMATION, "walk");
    EXPECT_EQ(DU::getUndoStates()[2].size(), 1u);
}

TEST_F(UndoLists, OnlyAProperRecordedRangeIsApplied)
{
    const struct {
        std::pair<int32_t, int32_t> recorded;
        std::pair<int32_t, int32_t> after;
    } cases[] = {{{0, 280}, {0, 280}}, {{40, 40}, {5, 60}}, {{50, 10}, {5, 60}}};
    for (const auto& c : cases) {
        DU::pushUndoState(DU::UNDO_ANIMATION, false, true);
        DU::getUndoTimeRanges()[newest(2)] = c.recorded;
        DU::setGlobalTimeRange(5, 60);
        DU::undo(DU::UNDO_ANIMATION, "walk");
        EXPECT_EQ(DU::getGlobalTimeRange(), c.after) << c.recorded.first << ".." << c.recorded.second;
    }
}

TEST_F(UndoLists, UndoInOneContextLeavesTheOthersAndTheLimitActsPerContext)
{
    for (int i = 0; i < 20; ++i)
        DU::pushUndoState(DU::UNDO_RIG, false, false);
    auto redo = std::make_unique<rapidjson::Document>();
    DU::getRedoStates()[1].push_back(std::move(redo));
    const rapidjson::Document* oldest = DU::getUndoStates()[1].front().get();
    DU::pushUndoState(DU::UNDO_ANIMATION, false, false);

    DU::undo(DU::UNDO_ANIMATION, "walk");
    EXPECT_EQ(DU::getUndoStates()[1].size(), 20u);
    EXPECT_EQ(DU::getUndoStates()[1].front().get(), oldest);
    EXPECT_TRUE(DU::hasRedoState(DU::UNDO_RIG));
    EXPECT_TRUE(DU::hasRedoState(DU::UNDO_ANIMATION));

    // The 21st snapshot of context 1 drops its oldest and its redo; context 2 keeps its redo.
    DU::pushUndoState(DU::UNDO_RIG, false, false);
    EXPECT_EQ(DU::getUndoStates()[1].size(), 20u);
    EXPECT_NE(DU::getUndoStates()[1].front().get(), oldest);
    EXPECT_FALSE(DU::hasRedoState(DU::UNDO_RIG));
    EXPECT_TRUE(DU::hasRedoState(DU::UNDO_ANIMATION));
}

// The clip snapshot changed after the push (another clip was edited and switched away from):
// undoing walk's edit must not bring run's older sections back.
TEST_F(UndoLists, OtherClipsKeepTheLatestClipSnapshotsSections)
{
    DU::setClipSnapshot(
        R"({"DeformMotorManager.run":{"motors":{},"v":"pushed"},"LayerMotorManager.run":{"v":"pushed"}})");
    addDeformMotor("before");
    DU::pushUndoState(DU::UNDO_ANIMATION, false, true);
    const std::string latest =
        R"({"DeformMotorManager.run":{"motors":{},"v":"latest"},"LayerMotorManager.run":{"v":"latest"}})";
    DU::setClipSnapshot(latest);
    addDeformMotor("edit");

    DU::undo(DU::UNDO_ANIMATION, "walk");
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"before"});
    for (const char* key : {"DeformMotorManager.run", "LayerMotorManager.run"})
        EXPECT_EQ(sectionOf(DU::getClipSnapshot(), key), sectionOf(latest, key)) << key;
    EXPECT_EQ(sectionOf(DU::getClipSnapshot(), "DeformMotorManager.walk"),
              sectionOf(liveProjectText(), "DeformMotorManager.walk"))
        << "the clip snapshot holds the restored clip";
}

// A snapshot whose clip section is damaged is refused by the read: the live project, the clip
// snapshot, the time range and both lists stay as they were, in either direction.
TEST_F(UndoLists, ARefusedSnapshotLosesNothing)
{
    for (const bool undoing : {true, false}) {
        SCOPED_TRACE(undoing ? "undo" : "redo");
        auto damaged = std::make_unique<rapidjson::Document>();
        damaged->Parse(R"({"DeformMotorManager.walk": "damaged"})");
        const rapidjson::Document* snapshot = damaged.get();
        (undoing ? DU::getUndoTimeRanges() : DU::getRedoTimeRanges())[snapshot] = {30, 40};
        (undoing ? DU::getUndoStates() : DU::getRedoStates())[2].push_back(std::move(damaged));
        addDeformMotor(undoing ? "u" : "r");
        DU::setClipSnapshot(R"({"DeformMotorManager.run":{"motors":{}}})");
        DU::setProjectChanged(false);
        const std::string live = liveProjectText();
        const std::size_t undoCount = DU::getUndoStates()[2].size();
        const std::size_t redoCount = DU::getRedoStates()[2].size();

        undoing ? DU::undo(DU::UNDO_ANIMATION, "walk") : DU::redo(DU::UNDO_ANIMATION, "walk");
        EXPECT_EQ(liveProjectText(), live);
        EXPECT_EQ(DU::getClipSnapshot(), R"({"DeformMotorManager.run":{"motors":{}}})");
        EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(0, 100));
        EXPECT_EQ(DU::getUndoStates()[2].size(), undoCount);
        EXPECT_EQ(DU::getRedoStates()[2].size(), redoCount);
        EXPECT_EQ((undoing ? DU::getUndoStates() : DU::getRedoStates())[2].back().get(), snapshot);
        EXPECT_EQ((undoing ? DU::getUndoTimeRanges() : DU::getRedoTimeRanges()).count(snapshot), 1u);
        EXPECT_EQ(DU::getUndoTimeRanges().size() + DU::getRedoTimeRanges().size(), undoing ? 1u : 2u);
        EXPECT_FALSE(DU::getProjectChanged());
    }
}

} // namespace
