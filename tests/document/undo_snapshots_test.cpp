#include "document/undo_snapshots.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "document/clip_sections.h"
#include "model/drovane_undo.h"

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

class UndoLists : public ::testing::Test {
protected:
    void TearDown() override
    {
        DrovaneUtilities::clearUndoStacks();
        DrovaneUtilities::clearRedoStacks();
    }

    static const rapidjson::Document* newest(int32_t context)
    {
        return DrovaneUtilities::getUndoStates()[context].back().get();
    }
};

TEST_F(UndoLists, QueriesDiscardAndClearsWorkPerContextWithTheirTimeRanges)
{
    namespace DU = DrovaneUtilities;
    EXPECT_FALSE(DU::hasUndoState(0));
    EXPECT_FALSE(DU::hasRedoState(0));

    DU::pushUndoState(1, false, false);
    DU::pushUndoState(1, false, false);
    DU::pushUndoState(2, false, false);
    auto redo = std::make_unique<rapidjson::Document>();
    DU::getRedoTimeRanges()[redo.get()] = {0, 280};
    DU::getRedoStates()[2].push_back(std::move(redo));
    EXPECT_TRUE(DU::hasUndoState(1));
    EXPECT_TRUE(DU::hasRedoState(2));
    EXPECT_FALSE(DU::hasRedoState(1));

    const rapidjson::Document* first = DU::getUndoStates()[1].front().get();
    const rapidjson::Document* second = newest(1);
    DU::discardLastUndoState(1);
    EXPECT_EQ(newest(1), first);
    EXPECT_EQ(DU::getUndoTimeRanges().count(second), 0u);
    DU::discardLastUndoState(1);
    EXPECT_FALSE(DU::hasUndoState(1));
    DU::discardLastUndoState(1);

    DU::pushUndoState(1, false, false);
    DU::clearUndoStack(1);
    EXPECT_FALSE(DU::hasUndoState(1));
    EXPECT_TRUE(DU::hasUndoState(2)) << "other contexts keep their snapshots";
    EXPECT_EQ(DU::getUndoTimeRanges().count(newest(2)), 1u);

    DU::clearUndoStacks();
    EXPECT_FALSE(DU::hasUndoState(2));
    EXPECT_TRUE(DU::getUndoTimeRanges().empty());
    EXPECT_TRUE(DU::hasRedoState(2));
    EXPECT_EQ(DU::getRedoTimeRanges().size(), 1u) << "a redo still restores its time range";
}

} // namespace
