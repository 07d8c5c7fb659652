/*
 * Checks the undo and redo lists and the merging of saved project sections that they rely on. A
 * snapshot is a JSON document whose keys end in a clip name, as in "BonesMotorManager.walk", and
 * each context has its own undo and redo list. Time ranges are kept beside the lists in maps keyed
 * by the document's address, so a record has to come and go with its snapshot. Undo moves the live
 * state to the redo list and restores the newest snapshot, and redo does the reverse. Sections of
 * clips other than the edited one are taken from the separate clip snapshot.
 */
#include "document/undo_snapshots.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "document/clip_sections.h"
#include "document/live_clip_fixture.h"
#include "state/engine_state_undo.h"

namespace {

// Parse errors are not reported here; they stay in the returned document. RapidJSON documents
// cannot be copied, so the result is moved out.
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
    // Each key stands for one case. The "run" section is the edit being undone and stays, "walk"
    // sections give way to newer ones, and sections of "walk" or "jump" that the clip snapshot
    // lacks are dropped. "MeshGrid" and the bare "BonesMotorManager" name no clip and are left
    // alone.
    rapidjson::Document restored = parsed(R"({
        "BonesMotorManager.run": "restored run bones",
        "BonesMotorManager.walk": "old walk bones",
        "LayerMotorManager.walk": "old walk layers",
        "ParticlesManager.walk": "deleted since",
        "MeshGrid": "restored grid",
        "BonesMotorManager.jump": "jump bones, deleted since",
        "BonesMotorManager": "no clip"})");
    // This holds newer "run" and "MeshGrid" values as well, to show that neither is copied over
    // the restored ones. "fly" is missing from the restored document and has to be added.
    const std::string clipSnapshot = R"({
        "OpacityMotorManager.fly": "fly opacity",
        "BonesMotorManager.run": "latest run bones",
        "BonesMotorManager.walk": "latest walk bones",
        "LayerMotorManager.walk": "latest walk layers",
        "soundMotorManager.walk": "latest walk sounds",
        "MeshGrid": "latest grid"})";

    tvk::engine_state::keepOtherClipSections(restored, clipSnapshot, "run");

    const rapidjson::Document expected = parsed(R"({
        "BonesMotorManager.run": "restored run bones",
        "MeshGrid": "restored grid",
        "BonesMotorManager": "no clip",
        "OpacityMotorManager.fly": "fly opacity",
        "BonesMotorManager.walk": "latest walk bones",
        "LayerMotorManager.walk": "latest walk layers",
        "soundMotorManager.walk": "latest walk sounds"})");
    // RapidJSON compares objects by member name, so the order in which sections were removed and
    // added does not matter.
    EXPECT_EQ(restored, expected);
}

TEST(KeepOtherClipSections, AnEmptyOrDamagedClipSnapshotChangesNothing)
{
    const std::string text = R"({"BonesMotorManager.walk": "walk bones"})";
    // The three texts are empty, malformed, and valid JSON that is not an object. Treating one of
    // them as a snapshot without sections would delete the "walk" section.
    for (const std::string snapshot : {"", "{broken", "[1]"}) {
        rapidjson::Document restored = parsed(text);
        tvk::engine_state::keepOtherClipSections(restored, snapshot, "run");
        EXPECT_EQ(restored, parsed(text)) << snapshot;
    }
}

TEST(RemoveClipSections, DropsEverySectionOfTheClipAndNothingElse)
{
    // The object is left open so that the loop can append members; the closing brace comes with
    // the parse below.
    std::string text = R"({"AnimClips": 1, "BonesMotorManager.walker": 2, "walk": 3)";
    for (const std::string& key : tvk::engine_state::clipSectionKeys("walk"))
        text += ",\"" + key + "\": 0";
    rapidjson::Document doc = parsed(text + ",\"LayerMotorManager.walk\": 9}");
    // 3 fixed members, 11 keys from clipSectionKeys and the one appended last make 15. RapidJSON
    // keeps members with repeated names, so a duplicate counts too.
    ASSERT_EQ(doc.MemberCount(), 15u);

    tvk::engine_state::removeClipSections(doc, "walk");
    // "BonesMotorManager.walker" merely begins with the clip's name and "walk" has no section in
    // front of it, so a loose text match would wrongly remove them.
    EXPECT_EQ(doc, parsed(R"({"AnimClips": 1, "BonesMotorManager.walker": 2, "walk": 3})"));
}

} // namespace

namespace {

namespace engine_state = tvk::engine_state;

// Adds access to the newest snapshot on top of the live clip. The numeric lists 1 and 2 used in
// the tests are those of UNDO_RIG and UNDO_ANIMATION.
class UndoLists : public tvk::test::LiveClip {
protected:
    // Returns a borrowed pointer that serves as the snapshot's identity and as its key in the time
    // range map. The list must not be empty, since back() has no result then.
    static const rapidjson::Document* newest(int32_t context)
    {
        return engine_state::getUndoStates()[context].back().get();
    }
};

TEST_F(UndoLists, QueriesDiscardAndClearsWorkPerContextWithTheirTimeRanges)
{
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_TEXTURE));
    EXPECT_FALSE(engine_state::hasRedoState(engine_state::UNDO_TEXTURE));

    engine_state::pushUndoState(engine_state::UNDO_RIG, false, false);
    engine_state::pushUndoState(engine_state::UNDO_RIG, false, false);
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, false, false);
    // A redo entry is made by hand, as no undo has run. The range is recorded before the move;
    // moving the unique_ptr leaves the document at the same address, so the key still fits.
    auto redo = std::make_unique<rapidjson::Document>();
    engine_state::getRedoTimeRanges()[redo.get()] = {0, 280};
    engine_state::getRedoStates()[2].push_back(std::move(redo));
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_RIG));
    EXPECT_TRUE(engine_state::hasRedoState(engine_state::UNDO_ANIMATION));
    EXPECT_FALSE(engine_state::hasRedoState(engine_state::UNDO_RIG));

    // Both addresses are taken before anything is discarded. Afterwards the second is just
    // compared as a key and not followed.
    const rapidjson::Document* first = engine_state::getUndoStates()[1].front().get();
    const rapidjson::Document* second = newest(1);
    engine_state::discardLastUndoState(engine_state::UNDO_RIG);
    EXPECT_EQ(newest(1), first);
    // A record left behind could later be picked up by a new document that happens to get the same
    // address.
    EXPECT_EQ(engine_state::getUndoTimeRanges().count(second), 0u);
    engine_state::discardLastUndoState(engine_state::UNDO_RIG);
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_RIG));
    // The list is already empty here, and discarding once more must do no harm.
    engine_state::discardLastUndoState(engine_state::UNDO_RIG);

    engine_state::pushUndoState(engine_state::UNDO_RIG, false, false);
    engine_state::clearUndoStack(engine_state::UNDO_RIG);
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_RIG));
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION)) << "other contexts keep their snapshots";
    // Clearing context 1 must not take the time range of context 2's snapshot with it.
    EXPECT_EQ(engine_state::getUndoTimeRanges().count(newest(2)), 1u);

    // Empties the undo lists of the contexts used here together with their ranges, but leaves the
    // redo side alone.
    engine_state::clearUndoStacks();
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION));
    EXPECT_TRUE(engine_state::getUndoTimeRanges().empty());
    EXPECT_TRUE(engine_state::hasRedoState(engine_state::UNDO_ANIMATION));
    EXPECT_EQ(engine_state::getRedoTimeRanges().size(), 1u) << "a redo still restores its time range";
}

TEST_F(UndoLists, UndoThenRedoRestoresTheProjectAndTheTimeRange)
{
    addDeformMotor("before");
    // The snapshot holds the motor "before" and the range 0 to 100. The second motor and the range
    // 10 to 50 come after it, so undo has to take both back.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    addDeformMotor("edit");
    engine_state::setGlobalTimeRange(10, 50);

    engine_state::undo(engine_state::UNDO_ANIMATION, "walk");
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"before"});
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 100));
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION));
    // The state that undo replaced is now the redo entry, with the motor "edit" and the range 10
    // to 50.
    EXPECT_TRUE(engine_state::hasRedoState(engine_state::UNDO_ANIMATION));
    EXPECT_TRUE(engine_state::getUndoTimeRanges().empty()) << "the restored snapshot's record goes with it";

    engine_state::redo(engine_state::UNDO_ANIMATION, "walk");
    EXPECT_EQ(deformMotorNames(), (std::vector<std::string>{"before", "edit"}));
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(10, 50));
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_ANIMATION));
    EXPECT_FALSE(engine_state::hasRedoState(engine_state::UNDO_ANIMATION));
    // Range records follow the snapshots: after a redo there is one on the undo side and none
    // here.
    EXPECT_TRUE(engine_state::getRedoTimeRanges().empty());

    // Nothing left to redo: nothing happens.
    engine_state::redo(engine_state::UNDO_ANIMATION, "walk");
    // The idle redo must not push the live state as a new undo entry, so the count stays at 1.
    EXPECT_EQ(engine_state::getUndoStates()[2].size(), 1u);
}

TEST_F(UndoLists, OnlyAProperRecordedRangeIsApplied)
{
    // A range is applied when its end lies after its start. 0 to 280 replaces the current 5 to 60,
    // while the empty 40 to 40 and the reversed 50 to 10 leave it in place.
    const struct {
        std::pair<int32_t, int32_t> recorded;
        std::pair<int32_t, int32_t> after;
    } cases[] = {{{0, 280}, {0, 280}}, {{40, 40}, {5, 60}}, {{50, 10}, {5, 60}}};
    for (const auto& c : cases) {
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, false, true);
        // Overwrites the range that the push recorded, using the address of the snapshot just
        // added.
        engine_state::getUndoTimeRanges()[newest(2)] = c.recorded;
        engine_state::setGlobalTimeRange(5, 60);
        engine_state::undo(engine_state::UNDO_ANIMATION, "walk");
        EXPECT_EQ(engine_state::getGlobalTimeRange(), c.after) << c.recorded.first << ".." << c.recorded.second;
    }
}

TEST_F(UndoLists, UndoInOneContextLeavesTheOthersAndTheLimitActsPerContext)
{
    // Twenty snapshots fill the context exactly to its limit, so one more has to push the oldest
    // out.
    for (int i = 0; i < 20; ++i)
        engine_state::pushUndoState(engine_state::UNDO_RIG, false, false);
    // Pushing clears a context's redo list, so this entry is added after the loop.
    auto redo = std::make_unique<rapidjson::Document>();
    engine_state::getRedoStates()[1].push_back(std::move(redo));
    const rapidjson::Document* oldest = engine_state::getUndoStates()[1].front().get();
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, false, false);

    engine_state::undo(engine_state::UNDO_ANIMATION, "walk");
    EXPECT_EQ(engine_state::getUndoStates()[1].size(), 20u);
    // The same document is still at the front, so the work in context 2 has not evicted anything
    // from context 1.
    EXPECT_EQ(engine_state::getUndoStates()[1].front().get(), oldest);
    EXPECT_TRUE(engine_state::hasRedoState(engine_state::UNDO_RIG));
    EXPECT_TRUE(engine_state::hasRedoState(engine_state::UNDO_ANIMATION));

    // The 21st snapshot of context 1 drops its oldest and its redo; context 2 keeps its redo.
    engine_state::pushUndoState(engine_state::UNDO_RIG, false, false);
    EXPECT_EQ(engine_state::getUndoStates()[1].size(), 20u);
    EXPECT_NE(engine_state::getUndoStates()[1].front().get(), oldest);
    EXPECT_FALSE(engine_state::hasRedoState(engine_state::UNDO_RIG));
    EXPECT_TRUE(engine_state::hasRedoState(engine_state::UNDO_ANIMATION));
}

// The clip snapshot changed after the push (another clip was edited and switched away from):
// undoing walk's edit must not bring run's older sections back.
TEST_F(UndoLists, OtherClipsKeepTheLatestClipSnapshotsSections)
{
    engine_state::setClipSnapshot(
        R"({"DeformMotorManager.run":{"motors":{},"v":"pushed"},"LayerMotorManager.run":{"v":"pushed"}})");
    addDeformMotor("before");
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, false, true);
    const std::string latest =
        R"({"DeformMotorManager.run":{"motors":{},"v":"latest"},"LayerMotorManager.run":{"v":"latest"}})";
    // The live clip is "walk", and this replaces the sections of "run" between the push and the
    // undo. The "v" values tell the two states apart.
    engine_state::setClipSnapshot(latest);
    addDeformMotor("edit");

    engine_state::undo(engine_state::UNDO_ANIMATION, "walk");
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"before"});
    for (const char* key : {"DeformMotorManager.run", "LayerMotorManager.run"})
        EXPECT_EQ(sectionOf(engine_state::getClipSnapshot(), key), sectionOf(latest, key)) << key;
    // The undo also refreshes the clip snapshot: the "walk" section now matches the live project,
    // next to the unchanged "run" sections.
    EXPECT_EQ(sectionOf(engine_state::getClipSnapshot(), "DeformMotorManager.walk"),
              sectionOf(liveProjectText(), "DeformMotorManager.walk"))
        << "the clip snapshot holds the restored clip";
}

// A snapshot whose clip section is damaged is refused by the read: the live project, the clip
// snapshot, the time range and both lists stay as they were, in either direction.
TEST_F(UndoLists, ARefusedSnapshotLosesNothing)
{
    // The undo round leaves its damaged snapshot in the undo list, so the redo round starts with
    // one refused entry on each side.
    for (const bool undoing : {true, false}) {
        SCOPED_TRACE(undoing ? "undo" : "redo");
        auto damaged = std::make_unique<rapidjson::Document>();
        // The JSON itself is valid, but the section is a string where an object is needed. The
        // failure therefore comes when the section is read, not when the text is parsed.
        damaged->Parse(R"({"DeformMotorManager.walk": "damaged"})");
        const rapidjson::Document* snapshot = damaged.get();
        (undoing ? engine_state::getUndoTimeRanges() : engine_state::getRedoTimeRanges())[snapshot] = {30, 40};
        (undoing ? engine_state::getUndoStates() : engine_state::getRedoStates())[2].push_back(std::move(damaged));
        addDeformMotor(undoing ? "u" : "r");
        engine_state::setClipSnapshot(R"({"DeformMotorManager.run":{"motors":{}}})");
        // Reset after the edit, so a true value at the end could come just from the refused undo
        // or redo.
        engine_state::setProjectChanged(false);
        const std::string live = liveProjectText();
        const std::size_t undoCount = engine_state::getUndoStates()[2].size();
        const std::size_t redoCount = engine_state::getRedoStates()[2].size();

        undoing ? engine_state::undo(engine_state::UNDO_ANIMATION, "walk") : engine_state::redo(engine_state::UNDO_ANIMATION, "walk");
        EXPECT_EQ(liveProjectText(), live);
        EXPECT_EQ(engine_state::getClipSnapshot(), R"({"DeformMotorManager.run":{"motors":{}}})");
        EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 100));
        EXPECT_EQ(engine_state::getUndoStates()[2].size(), undoCount);
        EXPECT_EQ(engine_state::getRedoStates()[2].size(), redoCount);
        // The very same document must be back at the end of its list, not a copy, because its time
        // range is found by address.
        EXPECT_EQ((undoing ? engine_state::getUndoStates() : engine_state::getRedoStates())[2].back().get(), snapshot);
        EXPECT_EQ((undoing ? engine_state::getUndoTimeRanges() : engine_state::getRedoTimeRanges()).count(snapshot), 1u);
        // One record after the undo round and two after the redo round. A higher total would mean
        // that a range was recorded for a live state that was never stored.
        EXPECT_EQ(engine_state::getUndoTimeRanges().size() + engine_state::getRedoTimeRanges().size(), undoing ? 1u : 2u);
        EXPECT_FALSE(engine_state::getProjectChanged());
    }
}

} // namespace
