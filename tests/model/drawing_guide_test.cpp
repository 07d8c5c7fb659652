// Guide curves kept under integer keys: naming, removal, splitting and the JSON round trip.
#include "model/drawing_guide.h"

#include <gtest/gtest.h>

#include <memory>

using DrawingGuide::drawCurve;
using DrawingGuide::drawCurveManager;

namespace {

std::vector<std::string> names(const drawCurveManager& manager, int key)
{
    std::vector<std::string> out;
    for (const drawCurve* curve : manager.getCurves(key))
        out.push_back(curve->getCurveName());
    return out;
}

// The manager written as its object in a document of its own.
rapidjson::Document written(drawCurveManager& manager)
{
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&manager, doc);
    manager.dataWrite(doc);
    rapidjson::Document out;
    out.CopyFrom(manager.getValue(), out.GetAllocator());
    return out;
}

rapidjson::Document parsed(const char* text)
{
    rapidjson::Document doc;
    doc.Parse(text);
    return doc;
}

} // namespace

TEST(DrawingGuide, CurvesAreNamedByTheFirstFreeNumberAndRemovedOnesAreFreed)
{
    drawCurveManager manager;
    for (int i = 0; i < 3; ++i)
        manager.addCurve(7);
    EXPECT_EQ(names(manager, 7), (std::vector<std::string>{"c0", "c1", "c2"}));
    // The sanitizer's leak check would see a removed curve that was not deleted.
    manager.removeCurve(7, "c1");
    EXPECT_EQ(names(manager, 7), (std::vector<std::string>{"c0", "c2"}));
    EXPECT_EQ(manager.findCurve(7, "c1"), nullptr);
    EXPECT_EQ(manager.addCurve(7)->getCurveName(), "c1");
    EXPECT_EQ(manager.findCurve(7, "c2"), manager.getCurves(7)[1]);
    // Other keys and absent keys are apart.
    EXPECT_EQ(manager.addCurve(-2)->getCurveName(), "c0");
    EXPECT_TRUE(manager.getCurves(99).empty());
    manager.removeCurve(99, "c0");
    EXPECT_EQ(manager.findCurve(99, "c0"), nullptr);
}

TEST(DrawingGuide, ATableWrittenAndReadBackIsTheSame)
{
    drawCurveManager manager;
    drawCurve* a = manager.addCurve(-3);
    a->addPoint({1.5f, 2.0f});
    a->addPoint({-4.0f, 8.25f});
    a->setColor(0.25f, 0.5f, 0.75f);
    a->setWidth(3.0f);
    manager.addCurve(-3);
    drawCurve* b = manager.addCurve(12);
    b->addPoint({0.0f, 1.0f});
    const rapidjson::Document doc = written(manager);
    EXPECT_STREQ(doc["name"].GetString(), "drawCurveManager");
    EXPECT_STREQ(doc["type"].GetString(), "drawCurveManager");
    EXPECT_STREQ(doc["curve_table"]["-3"]["c0"]["type"].GetString(), "drawCurve");
    EXPECT_EQ(doc["curve_table"]["-3"]["c0"]["curve_pts"].Size(), 4u);

    drawCurveManager read;
    read.readData(doc);
    EXPECT_EQ(names(read, -3), (std::vector<std::string>{"c0", "c1"}));
    EXPECT_EQ(names(read, 12), (std::vector<std::string>{"c0"}));
    drawCurve* back = read.findCurve(-3, "c0");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPoints(), a->getPoints());
    float r = 0, g = 0, bl = 0;
    back->getColor(r, g, bl);
    EXPECT_EQ(std::vector<float>({r, g, bl, back->getWidth()}),
              std::vector<float>({0.25f, 0.5f, 0.75f, 3.0f}));
    EXPECT_TRUE(read.findCurve(-3, "c1")->isEmpty());
}

TEST(DrawingGuide, ReadingCopesWithOddKeysRepeatedNamesAndDamagedTables)
{
    drawCurveManager manager;
    // A key that is not a number is key 0; a repeated curve name is made unique; entries that
    // are not objects are skipped; a missing number reads as 0.
    manager.readData(parsed(R"({"curve_table": {"abc": {"s": {"curve_pts": [1, 2], "width": 2},
                                                        "s": {"curve_pts": [3, 4]}, "t": 5},
                                                "4": [1, 2]}})"));
    EXPECT_EQ(names(manager, 0), (std::vector<std::string>{"s", "s_0"}));
    EXPECT_TRUE(manager.getCurves(4).empty());
    EXPECT_EQ(manager.findCurve(0, "s_0")->getPoints(), std::vector<glm::vec2>{glm::vec2(3, 4)});
    EXPECT_EQ(manager.findCurve(0, "s_0")->getWidth(), 0.0f);
    // Written, the two stay two members.
    EXPECT_EQ(written(manager)["curve_table"]["0"].MemberCount(), 2u);

    // Without a table, or with one that is not an object, nothing changes.
    manager.readData(parsed(R"({"other": 1})"));
    manager.readData(parsed(R"({"curve_table": [1, 2]})"));
    EXPECT_EQ(names(manager, 0), (std::vector<std::string>{"s", "s_0"}));

    // A curve renamed to a name its list holds is written under a free one.
    manager.findCurve(0, "s_0")->setCurveName("s");
    EXPECT_EQ(written(manager)["curve_table"]["0"].MemberCount(), 2u);
    EXPECT_EQ(names(manager, 0), (std::vector<std::string>{"s", "s_0"}));
}

TEST(DrawingGuide, APartIsTakenFromTheHeadOrTheTail)
{
    drawCurve curve;
    for (int i = 0; i < 5; ++i)
        curve.addPoint({float(i), 0.0f});
    curve.setColor(0.1f, 0.2f, 0.3f);
    curve.setCurveName("long");
    const std::unique_ptr<drawCurve> head(curve.extractPart(2, true));
    const std::unique_ptr<drawCurve> tail(curve.extractPart(2, false));
    ASSERT_EQ(head->getPoints().size(), 3u);
    EXPECT_EQ(head->getPoints().back().x, 2.0f);
    ASSERT_EQ(tail->getPoints().size(), 2u);
    EXPECT_EQ(tail->getPoints().front().x, 3.0f);
    EXPECT_EQ(curve.getPoints().size(), 5u);
    EXPECT_TRUE(head->getCurveName().empty());
    float r = 0, g = 0, b = 0;
    head->getColor(r, g, b);
    EXPECT_EQ(r + g + b, 3.0f);
    // Indexes past either end take everything or nothing.
    EXPECT_EQ(std::unique_ptr<drawCurve>(curve.extractPart(9, true))->getPoints().size(), 5u);
    EXPECT_TRUE(std::unique_ptr<drawCurve>(curve.extractPart(9, false))->isEmpty());
}
