/*
 * Tests named attributes, the holder that keeps them, a cue value that bounces between two bounds,
 * and the dataHolder that passes attributes between objects and a stream. Recording objects append
 * every store, load and link call to one shared string, so a single comparison checks both which
 * calls happened and their order. Opening a stream creates the attribute holder, updates work on
 * it in a given direction, and closing drops it. Reading or writing data in one go leaves no
 * holder behind.
 */
#include "foundation/data_attribute.h"
#include "foundation/data_attribute_holder.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/single_bounce_value.h"
#include "support/report_capture.h"

namespace fs = std::filesystem;

TEST(DataAttributeHolder, SameNameReplacesInPlace)
{
    dataAttributeHolder holder;
    auto* first = new floatDataAttribute("speed", 1.0f);
    EXPECT_TRUE(holder.addAttribute(new integerDataAttribute("count", 3)));
    EXPECT_TRUE(holder.addAttribute(first));
    EXPECT_TRUE(holder.addAttribute(new stringDataAttribute("album", "x")));
    // Replacing by name must notice that the old and the new pointer are the same, or the holder
    // would be left with a dead attribute.
    EXPECT_TRUE(holder.addAttribute(first)); // already held: kept, not freed
    auto* second = new floatDataAttribute("speed", 2.0f);
    EXPECT_TRUE(holder.addAttribute(second));

    // The second speed takes over the slot of the first, between count and album, instead of
    // moving to the end. Passing true sorts the names.
    EXPECT_EQ(holder.getAttributeNames(false), (std::vector<std::string>{"count", "speed", "album"}));
    EXPECT_EQ(holder.getAttributeNames(true), (std::vector<std::string>{"album", "count", "speed"}));
    EXPECT_EQ(holder.findAttribute("speed"), second);
    EXPECT_EQ(holder.findAttribute("none"), nullptr);
}

TEST(DataAttribute, TypeCodes)
{
    const std::pair<std::unique_ptr<basicDataAttribute>, int> cases[] = {
        {std::make_unique<basicDataAttribute>("a"), -1},
        {std::make_unique<integerDataAttribute>("a", 1), -2},
        {std::make_unique<floatDataAttribute>("a", 1.0f), -3},
        {std::make_unique<stringDataAttribute>("a", "v"), -4},
        {std::make_unique<doubleValueCueAttribute>("a", 1, 0, 0.0f, 1.0f), -5},
        {std::make_unique<point2DataAttribute>("a", 1.0f, 2.0f), -6},
    };
    // The call goes through a base pointer, so the code must still be that of the derived type.
    for (const auto& [attribute, code] : cases)
        EXPECT_EQ(attribute->getType(), code);
}

TEST(DoubleValueCue, IndexPastStepsFallsBackFromEnd)
{
    // Four steps over 0 to 8 are 2 wide. Index 6 lies 2 past the last step, so the cue starts that
    // far back from the upper bound.
    doubleValueCueAttribute down("cue", 4, 6, 0.0f, 8.0f);
    EXPECT_FLOAT_EQ(down.advance(), 4.0f); // 8 - (6 - 4) * 2, moving down
    // advance returns the value from before the move, so the cue already stands one step lower, at
    // 4 - 2.
    EXPECT_FLOAT_EQ(down.getValue(), 2.0f);

    doubleValueCueAttribute up;
    up.setup(4, 3, 0.0f, 8.0f);
    EXPECT_FLOAT_EQ(up.advance(), 6.0f); // 0 + 3 * 2, moving up
    EXPECT_FLOAT_EQ(up.advance(), 8.0f); // the step past 8 stopped there and turned back

    // A new range keeps the value and the direction.
    up.setRange(2, 0.0f, 8.0f);
    EXPECT_FLOAT_EQ(up.advance(), 8.0f);
    EXPECT_FLOAT_EQ(up.getValue(), 4.0f);
    EXPECT_FALSE(up.bounce->forward);
}

namespace {

// Records the calls the holder makes on it.
class recordingObject : public dataHoldObject {
public:
    // The name belongs to the base class, so it is assigned in the body. The log is only borrowed
    // and must outlive this object.
    recordingObject(std::string label, std::string* log) : log(log) { name = std::move(label); }

    void storeAttributes(dataAttributeHolder* holder) override
    {
        *log += "store " + name + ";";
        holder->addAttribute(new floatDataAttribute(name, 1.0f));
    }
    // The word found appears only if this holder already has an attribute under the object's name,
    // which tells a load after a store from one on a fresh holder.
    void loadAttributes(dataAttributeHolder* holder) override
    {
        *log += "load " + name + (holder->findAttribute(name) ? " found;" : ";");
    }
    void linkAttributes(dataHoldObject* target, dataAttributeHolder*) override
    {
        *log += "link " + name + "->" + target->name + ";";
    }

    std::string* log;
};

class DataHolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's directory.
        dir = fs::temp_directory_path() / ("tvk_holder_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The order of this list is the order of the calls in the log.
        holder.data_objects = {&a, &b};
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    std::string log;
    recordingObject a{"a", &log};
    recordingObject b{"b", &log};
    // Declared after the objects it points to, so it is destroyed before them.
    dataHolder holder;
};

} // namespace

TEST_F(DataHolderTest, StreamWithoutAFileRevertsToTheObjectsValues)
{
    tvk::test::captureReports();
    holder.openDataStream(path("absent.data"));
    EXPECT_EQ(tvk::test::takeReports(),
              "dataHolder::openDataStream() - Warning! Could not read from file: " + path("absent.data") +
                  "\ndataHolder::openDataStream() - Reverting to default values.\n");
    EXPECT_EQ(log, "store a;store b;");
    ASSERT_TRUE(holder.attribute_holder);
    EXPECT_EQ(holder.attribute_holder->getAttributeNames(false), (std::vector<std::string>{"a", "b"}));

    log.clear();
    tvk::test::captureReports();
    // Direction 3 is invalid, 2 loads and 1 stores. The loads find their attributes because
    // opening the stream had stored them.
    holder.updateDataStream(3);
    holder.updateDataStream(2);
    holder.updateDataStream(1);
    EXPECT_EQ(tvk::test::takeReports(), "dataHolder::updateDataStream() - Error! Invalid data direction!\n"
                                        "dataHolder::updateDataStream() - Error! Invalid data direction!\n");
    EXPECT_EQ(log, "load a found;load b found;store a;store b;");

    log.clear();
    a.setLink(&b);
    // Without an argument the objects are linked. Only a has a target, so b logs nothing.
    holder.updateDataStream();
    EXPECT_EQ(log, "link a->b;");

    holder.closeDataStream(path("stream.data"));
    EXPECT_FALSE(holder.attribute_holder);
    EXPECT_TRUE(fs::exists(path("stream.data")));
    tvk::test::captureReports();
    // Closing dropped the holder, so both calls must report that instead of using a null pointer.
    holder.updateDataStream(3);
    holder.updateDataStream();
    EXPECT_EQ(tvk::test::takeReports(),
              "dataHolder::updateDataStream() - Error! No attribute_holder defined!\n"
              "dataHolder::updateDataStream() - Error! No attribute_holder defined!\n");
}

TEST_F(DataHolderTest, StreamWithAFileLoadsThenStores)
{
    std::ofstream(path("stream.data")) << "old";
    holder.openDataStream(path("stream.data"));
    // With a file present the loads come first. They find nothing, as the new holder has no
    // attributes until the stores that follow.
    EXPECT_EQ(log, "load a;load b;store a;store b;");

    dataHolder empty;
    tvk::test::captureReports();
    empty.openDataStream(path("stream.data"));
    EXPECT_EQ(tvk::test::takeReports(),
              "dataHolder::openDataStream() - Warning! No data_objects in dataHolder for streaming!\n");
    // Having no objects only brings a warning; the holder is created all the same.
    EXPECT_TRUE(empty.attribute_holder);
}

TEST_F(DataHolderTest, WriteAndReadDataCheckOnlyTheFile)
{
    std::ofstream(path("stream.data")) << "old";
    holder.writeData(path("stream.data"));
    // Nothing is written, so nothing the file held is lost either.
    EXPECT_EQ(fs::file_size(path("stream.data")), 3u);
    holder.openDataStream(path("stream.data"));
    holder.closeDataStream(path("stream.data"));
    EXPECT_EQ(fs::file_size(path("stream.data")), 3u);
    log.clear();
    holder.writeData(path("stream.data"));
    holder.readData(path("stream.data"));
    // The load does not find what writeData stored, so attributes do not carry over from one call
    // to the next.
    EXPECT_EQ(log, "store a;store b;load a;load b;");

    log.clear();
    tvk::test::captureReports();
    holder.readData(path("absent.data"));
    holder.writeData(path("missing/stream.data"));
    EXPECT_EQ(tvk::test::takeReports(),
              "dataHolder::writeData() - Error! Could not read from file: " + path("absent.data") +
                  "\ndataHolder::writeData() - Error! Could not write to file: " +
                  path("missing/stream.data") + "\n");
    // The failed read loads nothing, while the write to a missing directory still asks both
    // objects to store.
    EXPECT_EQ(log, "store a;store b;");
    EXPECT_FALSE(holder.attribute_holder);
}
