/*
 * Tests a collection of named swaps, each holding a set of region names, in memory, through JSON
 * documents and through files. The active swap is kept as a plain name, so it can outlive the swap
 * it names, and the tests pin what happens then. Names are listed in sorted order, which decides
 * the swap that becomes active after a read. The file tests write through the collection and parse
 * the bytes on disk again.
 */
#include <string>
#include <unordered_set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "foundation/file_util.h"
#include "list_test_support.h"
#include "model/skin_swap_collection.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

rapidjson::Document parse(const std::string& text)
{
    // Parsing does not throw: an error stays in the returned document, so a caller handling
    // doubtful text has to check its type before reaching for members.
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc;
}

TEST(SkinSwapCollection, StartsWithAnEmptyDefaultSwapAndShowsEverything)
{
    SkinSwapCollection swaps;
    EXPECT_THAT(swaps.getSkinSwapNames(), ElementsAre("Default"));
    EXPECT_EQ(swaps.activeSwapName, "Default");
    EXPECT_EQ(swaps.getActiveSkinSwapIndex(), 0);
    EXPECT_TRUE(swaps.isRegionShown("arm"));
}

TEST(SkinSwapCollection, WhileOnOnlyTheActiveSwapsRegionsAreShown)
{
    SkinSwapCollection swaps;
    swaps.getSkinSwap("Default")->swapItems = {"arm"};
    swaps.enabled = true;
    EXPECT_TRUE(swaps.isRegionShown("arm"));
    EXPECT_FALSE(swaps.isRegionShown("leg"));

    // An active name that matches no swap turns the filter off: leg, hidden a moment ago, shows
    // again although enabled is still true.
    swaps.activeSwapName = "gone";
    EXPECT_TRUE(swaps.isRegionShown("leg"));
    EXPECT_EQ(swaps.getActiveSkinSwapIndex(), -1);
}

TEST(SkinSwapCollection, AddRemoveRenameAndNewNames)
{
    SkinSwapCollection swaps;
    swaps.getSkinSwap("Default")->swapItems = {"arm", "leg"};
    // The second argument is the swap to copy from: Swap0 takes over both regions but keeps its
    // own name. The refused second add leaves those two regions in place.
    EXPECT_TRUE(swaps.addSkinSwap("Swap0", swaps.getSkinSwap("Default")));
    EXPECT_FALSE(swaps.addSkinSwap("Swap0", nullptr));
    EXPECT_EQ(swaps.getSkinSwap("Swap0")->swapItems.size(), 2u);
    EXPECT_EQ(swaps.getSkinSwap("Swap0")->name, "Swap0");
    EXPECT_EQ(swaps.activeSwapName, "Default") << "adding leaves the active swap";
    EXPECT_EQ(swaps.getNewSkinSwapName(), "Swap1");

    EXPECT_FALSE(swaps.renameSkinSwap("Swap0", "Default"));
    EXPECT_FALSE(swaps.renameSkinSwap("missing", "B"));
    EXPECT_THAT(swaps.getSkinSwapNames(), ElementsAre("Default", "Swap0"));
    // Renaming also activates the renamed swap; the active name was Default until here.
    EXPECT_TRUE(swaps.renameSkinSwap("Swap0", "Armour"));
    EXPECT_THAT(swaps.getSkinSwapNames(), ElementsAre("Armour", "Default"));
    EXPECT_EQ(swaps.getSkinSwap("Armour")->name, "Armour");
    EXPECT_EQ(swaps.activeSwapName, "Armour");

    EXPECT_TRUE(swaps.removeSkinSwap("Default"));
    EXPECT_EQ(swaps.activeSwapName, "Armour");
    EXPECT_TRUE(swaps.removeSkinSwap("Armour"));
    EXPECT_FALSE(swaps.removeSkinSwap("Armour"));
    EXPECT_THAT(swaps.getSkinSwapNames(), IsEmpty());
    EXPECT_EQ(swaps.activeSwapName, "Armour") << "the last removal leaves the active name";
}

TEST(SkinSwapCollection, PruningKeepsOnlyExistingRegions)
{
    SkinSwapCollection swaps;
    swaps.getSkinSwap("Default")->swapItems = {"arm", "leg", "head"};
    swaps.addSkinSwap("B", nullptr);
    swaps.getSkinSwap("B")->swapItems = {"tail"};
    // B loses its only region but stays in the collection as an empty swap.
    swaps.pruneSkinSwapRegions({"head", "arm"});
    EXPECT_EQ(swaps.getSkinSwap("Default")->swapItems, (std::unordered_set<std::string>{"arm", "head"}));
    EXPECT_THAT(swaps.getSkinSwap("B")->swapItems, IsEmpty());
}

TEST(SkinSwapCollection, ReadingReplacesTheSwapsAndActivatesTheFirst)
{
    SkinSwapCollection swaps;
    swaps.enabled = true;
    // Swaps are stored under the name they hold, the later of two equal names winning.
    swaps.readData(parse(R"({"skinSwapList": {
        "x": {"swap": {"swap_items": ["a"], "name": "Zed"}},
        "y": {"swap": {"swap_items": ["b"], "name": "Beta"}},
        "z": {"swap": {"swap_items": ["c", "d"], "name": "Zed"}}}})"));
    // The keys x, y and z are ignored. Zed has two items, so it came from z and not from x, and
    // Beta is active because it sorts first.
    EXPECT_THAT(swaps.getSkinSwapNames(), ElementsAre("Beta", "Zed"));
    EXPECT_EQ(swaps.getSkinSwap("Zed")->swapItems.size(), 2u);
    EXPECT_EQ(swaps.activeSwapName, "Beta");
    EXPECT_TRUE(swaps.enabled);

    // A list that is empty or no object resets the collection to a single Default, so reading it
    // does not leave zero swaps.
    for (const char* emptyList : {R"({"skinSwapList": {}})", R"({"skinSwapList": 7})"}) {
        swaps.readData(parse(emptyList));
        EXPECT_THAT(swaps.getSkinSwapNames(), ElementsAre("Default")) << emptyList;
        EXPECT_EQ(swaps.activeSwapName, "Default");
    }

    // Without a list the swaps stay; the first still becomes active.
    swaps.addSkinSwap("Alpha", nullptr);
    // An array has no members, hence no list. Alpha sorts before Default and so takes over as the
    // active swap.
    swaps.readData(parse("[1, 2]"));
    EXPECT_THAT(swaps.getSkinSwapNames(), ElementsAre("Alpha", "Default"));
    EXPECT_EQ(swaps.activeSwapName, "Alpha");
}

TEST(SkinSwapCollection, RoundTripsThroughADocumentWithSortedItems)
{
    SkinSwapCollection swaps;
    swaps.getSkinSwap("Default")->swapItems = {"leg", "arm", "head"};
    swaps.addSkinSwap("B", nullptr);

    rapidjson::Document doc;
    doc.SetObject();
    swaps.writeData(doc);
    // RapidJSON's AddMember does not look for an existing key, so a writer that merely added the
    // list would leave two members here.
    swaps.writeData(doc);
    EXPECT_EQ(doc.MemberCount(), 1u) << "a second write replaces the list";
    const rapidjson::Value& items = doc["skinSwapList"]["Default"]["swap"]["swap_items"];
    // The items live in an unordered set, so the fixed order arm, head, leg must come from sorting
    // during the write. The size is asserted first because the indexing below relies on it.
    ASSERT_EQ(items.Size(), 3u);
    EXPECT_STREQ(items[0].GetString(), "arm");
    EXPECT_STREQ(items[2].GetString(), "leg");

    SkinSwapCollection read;
    read.readData(doc);
    EXPECT_THAT(read.getSkinSwapNames(), ElementsAre("B", "Default"));
    EXPECT_EQ(read.getSkinSwap("Default")->swapItems, swaps.getSkinSwap("Default")->swapItems);
}

class SkinSwapFileTest : public ::testing::Test {
protected:
    // Must be declared before path, whose initializer calls it; members are initialized in
    // declaration order.
    listtest::tempFolder folder;
    std::string path = folder.file("character.json");
};

TEST_F(SkinSwapFileTest, ExportedFileGetsOneListBesideItsData)
{
    ASSERT_TRUE(writeStringToFile(path, R"({"meshes": [1, 2]})"));
    SkinSwapCollection swaps;
    swaps.getSkinSwap("Default")->swapItems = {"arm"};
    ASSERT_TRUE(swaps.writeSkinSwapsToFile(path));
    // Writing twice shows that the list is replaced in the file too: the count below is 2, meshes
    // plus one list.
    ASSERT_TRUE(swaps.writeSkinSwapsToFile(path));

    rapidjson::Document doc = parse(tvk::test::fileBytes(path));
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc.MemberCount(), 2u);
    EXPECT_EQ(doc["meshes"].Size(), 2u);
    SkinSwapCollection read;
    read.readData(doc);
    EXPECT_EQ(read.getSkinSwap("Default")->swapItems.count("arm"), 1u);
}

TEST_F(SkinSwapFileTest, AFileThatIsNoJsonObjectIsLeftAsItWas)
{
    ASSERT_TRUE(writeStringToFile(path, "[1, 2"));
    SkinSwapCollection swaps;
    // Capturing starts before the call so that the error it reports can be taken and checked
    // afterwards.
    tvk::test::captureReports();
    EXPECT_FALSE(swaps.writeSkinSwapsToFile(path));
    EXPECT_THAT(tvk::test::takeReports(), testing::HasSubstr("ERROR"));
    // The bytes must match exactly, so the existing content has to be parsed before anything is
    // written over it.
    EXPECT_EQ(tvk::test::fileBytes(path), "[1, 2");
}

} // namespace
