/*
 * Tests a node that ties JSON member names to the addresses of its own fields, so that reading and
 * writing go through one list of bindings. Writing needs a prepare step first, then the write,
 * after which the node's value can be turned into text. Reading walks the same bindings and resets
 * whatever the JSON lacks. The tests cover a round trip, missing members, a repeated name and an
 * empty name.
 */
#include "foundation/data_auto_node.h"
#include "support/report_capture.h"

#include <type_traits>

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using namespace dataExSerialize;

namespace {

// Bound the way the layer-order motor binds its members.
class layerNode : public dataAutoNode {
public:
    layerNode()
    {
        setNameAndType("layer_1", "meshLayerMotor");
        // Each binding keeps a pointer to a field of this object, so a field must live as long as
        // the node and stay where it is.
        addNodeType(dataAutoNodeType("switch_time", &switch_time));
        addNodeType(dataAutoNodeType("switch_order", &switch_order));
        addNodeType(dataAutoNodeType("speed", &speed));
        addNodeType(dataAutoNodeType("label", &label));
        addNodeType(dataAutoNodeType("weights", &weights));
        addNodeType(dataAutoNodeType("regions", &regions));
    }

    int switch_time = 12;
    std::vector<int> switch_order = {2, 0, 1};
    float speed = 0.5f;
    std::string label = "front";
    std::vector<float> weights = {0.25f};
    std::vector<std::string> regions = {"arm", "leg"};
};

std::string writeNode(dataNode& node, rapidjson::Document& doc)
{
    // This step supplies the name and type that open the text, so it has to run before the bound
    // members are added.
    dataNode::runPrepareWrite(&node, doc);
    node.dataWrite(doc);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    node.getValue().Accept(writer);
    return buffer.GetString();
}

} // namespace

// A copied node would carry bindings that still point into the original, and reading into the copy
// would change the wrong object.
static_assert(!std::is_copy_constructible_v<dataAutoNode> && !std::is_copy_assignable_v<dataAutoNode>);

TEST(DataAutoNode, WritesBindingsInNameOrderAndReadsThemBack)
{
    rapidjson::Document doc;
    doc.SetObject();
    layerNode node;
    const std::string text = writeNode(node, doc);
    // After name and type the members follow in alphabetical order, not in the order they were
    // bound: label comes before switch_time although it was added later.
    EXPECT_EQ(text, R"({"name":"layer_1","type":"meshLayerMotor","label":"front","regions":["arm","leg"],)"
                    R"("speed":0.5,"switch_order":[2,0,1],"switch_time":12,"weights":[0.25]})");

    rapidjson::Document parsed;
    parsed.Parse(text.c_str());
    layerNode copy;
    copy.switch_time = 0;
    // Four stale entries against three stored ones show that a read replaces the whole list and
    // neither appends nor leaves a tail.
    copy.switch_order = {9, 9, 9, 9};
    copy.speed = 0.0f;
    copy.label.clear();
    copy.weights.clear();
    copy.regions.clear();
    tvk::test::captureReports();
    // The node is the whole document here, so the same value serves as document and as section.
    copy.dataRead(parsed, parsed);
    EXPECT_EQ(tvk::test::takeReports(), "");
    EXPECT_EQ(copy.switch_time, 12);
    EXPECT_EQ(copy.switch_order, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(copy.speed, 0.5f);
    EXPECT_EQ(copy.label, "front");
    EXPECT_EQ(copy.weights, (std::vector<float>{0.25f}));
    EXPECT_EQ(copy.regions, (std::vector<std::string>{"arm", "leg"}));
}

TEST(DataAutoNode, MissingMembersResetToDefaultsWithWarnings)
{
    rapidjson::Document parsed;
    parsed.Parse(R"({"switch_order":[4],"speed":2})");
    layerNode node;
    tvk::test::captureReports();
    node.dataRead(parsed, parsed);
    EXPECT_EQ(
        tvk::test::takeReports(),
        "readString() - Warning, label not found!\nreadStringArray() - Warning, regions not found!\n"
        "readInt() - Warning, switch_time not found!\nreadFloatArray() - Warning, weights not found!\n");
    // A missing member does not keep its old value: 12 becomes 0, and the text and lists become
    // empty.
    EXPECT_EQ(node.switch_time, 0);
    EXPECT_EQ(node.switch_order, (std::vector<int>{4}));
    // The JSON holds the integer 2, which a float binding accepts without a warning.
    EXPECT_EQ(node.speed, 2.0f);
    EXPECT_TRUE(node.label.empty());
    EXPECT_TRUE(node.weights.empty());
    EXPECT_TRUE(node.regions.empty());
}

TEST(DataAutoNode, DuplicateAndEmptyBindingNames)
{
    layerNode node;
    int other = 99;
    EXPECT_FALSE(node.addNodeType(dataAutoNodeType("switch_time", &other)));

    int unnamed = 5;
    // An empty name is accepted when it is added and only reported when the node is written or
    // read.
    EXPECT_TRUE(node.addNodeType(dataAutoNodeType("", &unnamed)));

    rapidjson::Document doc;
    doc.SetObject();
    tvk::test::captureReports();
    const std::string text = writeNode(node, doc);
    EXPECT_EQ(tvk::test::takeReports(), "dataAutoNodeType::runWrite() - ERROR! name.empty()\n");
    // The first "switch_time" binding (12) is the one written, and nothing for the unnamed one.
    EXPECT_NE(text.find(R"("switch_time":12)"), std::string::npos);
    EXPECT_EQ(text.find(R"("":)"), std::string::npos);

    rapidjson::Document parsed;
    parsed.Parse(text.c_str());
    tvk::test::captureReports();
    node.dataRead(parsed, parsed);
    EXPECT_EQ(tvk::test::takeReports(), "dataAutoNodeType::runRead() - ERROR! name.empty()\n");
    // The unnamed binding is skipped on reading too, so its variable keeps 5, and the refused
    // duplicate leaves other untouched.
    EXPECT_EQ(unnamed, 5);
    EXPECT_EQ(other, 99);
}
