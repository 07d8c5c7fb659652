/*
 * Checks a list of named attachment points, each with one index and a group of indices: how new
 * names are numbered, how groups are edited, and how the list is stored. Storage takes two ways, a
 * section that is written to text and read back, and a member placed in an existing runtime JSON
 * file. Names serve for lookup but need not be unique.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "list_test_support.h"
#include "model/vert_attach_holder.h"
#include "support/file_bytes.h"

using testing::ElementsAre;
using testing::HasSubstr;

TEST(VertAttachHolder, NewAttachmentsTakeTheSmallestFreeNumber)
{
    vertAttachHolder holder;
    holder.addNewAttachment();
    holder.addNewAttachment();
    holder.addNewAttachment();
    EXPECT_THAT(holder.getAttachmentNames(), ElementsAre("attach_0", "attach_1", "attach_2"));
    EXPECT_EQ(holder.getAttachment("attach_2")->idx, 0);

    // Frees number 1, which the next attachment takes again. The new one still goes to the end, so
    // the list follows the order of adding and not the numbers.
    holder.removeAttachment("attach_1");
    holder.addNewAttachment();
    EXPECT_THAT(holder.getAttachmentNames(), ElementsAre("attach_0", "attach_2", "attach_1"));
    EXPECT_EQ(holder.getAttachment("attach_9"), nullptr);
}

TEST(VertAttachHolder, GroupIndicesAreKeptOnce)
{
    vertAttachHolder holder;
    holder.addNewAttachment();
    holder.addNewAttachment();
    vertAttachPoint* first = holder.getAttachment("attach_0");
    first->addGroupIdx(4);
    first->addGroupIdx(4);
    first->addGroupIdx(7);
    EXPECT_THAT(first->idx_group, ElementsAre(4, 7));
    EXPECT_TRUE(holder.isIdxInAnyGroup(7));
    EXPECT_FALSE(holder.isIdxInAnyGroup(5));

    // One removal is enough although 4 was added twice, because the second add had no effect.
    first->removeGroupIdx(4);
    EXPECT_FALSE(first->hasGroupIdx(4));
    EXPECT_FALSE(holder.isIdxInAnyGroup(4));
}

TEST(VertAttachHolder, RoundTripsItsSectionAndItsRuntimeMember)
{
    vertAttachHolder holder;
    holder.addNewAttachment();
    holder.getAttachment("attach_0")->idx = 12;
    holder.getAttachment("attach_0")->addGroupIdx(3);
    holder.addNewAttachment();
    const std::string text = listtest::writeSection("VertAttachHolder", holder);
    // Compares raw text, so the order of the members is fixed along with their values.
    EXPECT_THAT(text, HasSubstr(R"("VertAttachHolder":{"name":"Vert Attachments","type":"vertAttachHolder",)"
                                R"("attachments":[{"name":"attach_0","type":"vertAttachPoint",)"
                                R"("attach_name":"attach_0","idx":12,"idx_group":[3]},)"));

    // Duplicate names survive a read; a missing group reads empty.
    vertAttachHolder read;
    listtest::readSection(text, "VertAttachHolder", read);
    EXPECT_THAT(read.getAttachmentNames(), ElementsAre("attach_0", "attach_1"));
    EXPECT_EQ(read.getAttachment("attach_0")->idx, 12);
    EXPECT_THAT(read.getAttachment("attach_0")->idx_group, ElementsAre(3));
    // Reads into a holder that already has two attachments; they are replaced, not added to.
    listtest::readSection(
        R"({"V":{"attachments":[{"attach_name":"x","idx":1},{"attach_name":"x","idx":2}]}})", "V", read);
    EXPECT_THAT(read.getAttachmentNames(), ElementsAre("x", "x"));
    EXPECT_TRUE(read.getAttachment("x")->idx_group.empty());

    listtest::tempFolder folder;
    const std::string path = folder.file("data.json");
    // The file already has the member, in first place and with a different value. Writing must
    // drop it and put the new one after "meshes", which is left as it was.
    ASSERT_TRUE(writeStringToFile(path, R"({"VertAttachments":1,"meshes":[]})"));
    ASSERT_TRUE(holder.writeRuntimeData(path));
    const std::string runtime = tvk::test::fileBytes(path);
    EXPECT_THAT(runtime,
                testing::StartsWith(R"({"meshes":[],"VertAttachments":{"name":"Vert Attachments",)"));
    // The first and last occurrence coincide, so the name appears exactly once and no old member
    // is left.
    EXPECT_EQ(runtime.find("VertAttachments"), runtime.rfind("VertAttachments"));
}
