/*
 * Checks that UI text is looked up by its English source string in a loaded JSON table, and that
 * the source string itself comes back when no usable entry exists. Tests load a table and choose a
 * language, in either order, then compare what translateText() returns. Tests of faulty input also
 * capture the reports raised while loading and search their text.
 */
#include "foundation/ui_translation.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

// The table is process-wide: every test starts from and returns to the start-up state.
class UiTranslation : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        tvk::test::captureReports();
        loadTranslations("{}");
        // Loading does not change the language, as tests that set DE before loading rely on, so it
        // needs its own reset.
        setCurrentLanguage("EN");
        tvk::test::takeReports();
    }
};

const char* const kTable = R"({
    "Swap Name": {"DE": "Tauschname", "FR": "Nom"},
    "Add": {"DE": "Neu", "DE": "Hinzufügen"},
    "Remove": {"FR": "Supprimer"}
})";

TEST_F(UiTranslation, LooksUpTheCurrentLanguage)
{
    ASSERT_TRUE(loadTranslations(kTable));
    EXPECT_EQ(getCurrentLanguage(), "EN");
    EXPECT_EQ(translateText("Swap Name"), "Swap Name"); // English skips the table

    setCurrentLanguage("DE");
    EXPECT_EQ(getCurrentLanguage(), "DE");
    const std::pair<const char*, const char*> cases[] = {
        {"Swap Name", "Tauschname"},
        {"Add", "Hinzufügen"},     // a later duplicate wins
        {"Remove", "Remove"},      // no German entry
        {"swap name", "swap name"}, // keys are case-sensitive
        {"Unknown", "Unknown"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(translateText(source), expected) << source;

    setCurrentLanguage("FR");
    EXPECT_EQ(translateText("Remove"), "Supprimer");
}

TEST_F(UiTranslation, BadTextEmptiesTheTableAndReturnsFalse)
{
    setCurrentLanguage("DE");
    // The first two fail to parse, the second for want of a closing brace; the last two are valid
    // JSON whose root is not an object.
    for (const char* bad : {"not json", R"({"Add": {"DE": "Neu"})", R"(["Add", "Neu"])", R"("Add")"}) {
        // Refilled each round, so the fallback to "Add" below shows that this bad text emptied the
        // table.
        ASSERT_TRUE(loadTranslations(kTable));
        ASSERT_EQ(translateText("Add"), "Hinzufügen");
        tvk::test::captureReports();
        EXPECT_FALSE(loadTranslations(bad)) << bad;
        const std::string out = tvk::test::takeReports();
        EXPECT_NE(out.find("loadTranslations() - ERROR!"), std::string::npos);
        EXPECT_EQ(translateText("Add"), "Add") << bad;
    }
}

TEST_F(UiTranslation, EntriesOfTheWrongShapeAreSkipped)
{
    setCurrentLanguage("DE");
    tvk::test::captureReports();
    EXPECT_TRUE(loadTranslations(R"({"A": "flat", "B": {"DE": 5, "FR": "b"}, "C": {"DE": "c"}, "D": null})"));
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(out.find("Skipping A"), std::string::npos);
    EXPECT_NE(out.find("Skipping the DE translation of B"), std::string::npos);
    EXPECT_EQ(translateText("A"), "A");
    // B keeps its source text although it has a French entry: no other language stands in.
    EXPECT_EQ(translateText("B"), "B");
    EXPECT_EQ(translateText("C"), "c");
    EXPECT_EQ(translateText("D"), "D");
}

} // namespace
