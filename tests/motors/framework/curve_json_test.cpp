/*
 * Takes motor curves through JSON and back: a set is written into a rapidjson document, compared
 * with an expected form or printed and parsed again, then read into another set and compared with
 * the first. keyCurve() builds the curves to write, while readKeyCurve() feeds one text to the key
 * curve reader and returns the points left behind with the messages reported. Messages are caught
 * only between captureReports() and takeReports(), so the capture has to start before the read.
 * The later tests cover input that cannot become a curve and what the curve or set holds
 * afterwards.
 */
#include "motors/framework/curve_json.h"

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using namespace meshBoneUtil;

namespace {

// The plain Writer puts no spaces or line breaks between tokens, so the result can be compared
// with a literal string.
std::string toText(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// A parse error fails the test but does not end it, because the fatal ASSERT macros cannot be used
// in a function that returns a value. The text is printed with the failure.
rapidjson::Document parse(const std::string& text)
{
    rapidjson::Document doc;
    doc.Parse(text);
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}

// Keys and handles are given together in one list: four points are key, handle, handle, key, and
// each further key adds three. rebuildCurve() has to follow the assignment so that the samples
// belong to the new points. The curve comes from new, and the tests hand it to a set.
bezierPathSplineInterpolator* keyCurve(const std::vector<glm::vec2>& points)
{
    auto* curve = new bezierPathSplineInterpolator(0.0f, 0.0f);
    curve->getPoints() = points;
    curve->rebuildCurve();
    return curve;
}

// What a read leaves in a fresh key curve, with whatever it printed.
struct readResult {
    std::vector<glm::vec2> points;
    std::string printed;
};

readResult readKeyCurve(const std::string& text)
{
    const rapidjson::Document doc = parse(text);
    // Starts with the single point (0, 0), which is also what a refused read must leave in place.
    bezierPathSplineInterpolator curve(0.0f, 0.0f);
    tvk::test::captureReports();
    readDataBezierInterpolator(doc, doc, curve);
    return {curve.getPoints(), tvk::test::takeReports()};
}

} // namespace

TEST(CurveJson, ExactFormOfASmallSet)
{
    interpolatorManager set;
    set.setInterpolator("angle", keyCurve({{0, 1}, {5, 2}, {5, 2}, {10, 3}}));
    auto* image = new fixedValueInterpolator();
    // Set with frame 12 before frame 0, yet the expected times are [0,12]: the values are held in
    // a std::map keyed by frame.
    image->setValue(12, 5);
    image->setValue(0, 2);
    set.setInterpolator("image", image);
    // A constant curve is not written, so "speed" has no member in the expected form below.
    set.setInterpolator("speed", new constantInterpolator(4.0f));

    rapidjson::Document doc(rapidjson::kObjectType);
    writeDataInterpolators(doc, doc, set);

    // The curve map's order is not part of the form, so the members are compared by name.
    const rapidjson::Document expected =
        parse(R"({"interpolators":{)"
              R"("angle":{"times":[0.0,5.0,5.0,10.0],"values":[1.0,2.0,2.0,3.0],)"
              R"("type":"bezierPathSplineInterpolator"},)"
              R"("image":{"times":[0,12],"values":[2,5],"type":"fixedValueInterpolator"}}})");
    EXPECT_TRUE(doc == expected) << toText(doc);

    // Within one curve the text is exact.
    EXPECT_EQ(toText(doc["interpolators"]["angle"]),
              R"({"times":[0.0,5.0,5.0,10.0],"values":[1.0,2.0,2.0,3.0],)"
              R"("type":"bezierPathSplineInterpolator"})");

    // Writing again replaces the member rather than adding a second one.
    const bezierPathSplineInterpolator single(2.0f, 2.0f);
    // The two constructor arguments become one point, (2, 2), so the written curve has a single
    // time and a single value.
    writeDataBezierInterpolator(doc, doc["interpolators"], "angle", single);
    EXPECT_EQ(doc["interpolators"].MemberCount(), 2u);
    EXPECT_EQ(toText(doc["interpolators"]["angle"]),
              R"({"times":[2.0],"values":[2.0],"type":"bezierPathSplineInterpolator"})");
}

TEST(CurveJson, ReadBackReproducesTheSamples)
{
    interpolatorManager set;
    // Times and values that are not short decimals, so the float round trip is tested.
    set.setInterpolator("posX", keyCurve({{0, 0.1f},
                                          {3.3f, 7.77f},
                                          {9.1f, -2.2f},
                                          {12, 1.0f / 3.0f},
                                          {15.5f, 0.7f},
                                          {17, 0.7f},
                                          {24.25f, -9.999f}}));
    set.setInterpolator("single", keyCurve({{7, 4.5f}}));
    auto* image = new fixedValueInterpolator();
    image->setValue(-3, 1);
    image->setValue(40, 9);
    set.setInterpolator("image", image);

    rapidjson::Document written(rapidjson::kObjectType);
    writeDataInterpolators(written, written, set);
    // Going through text, not just the document in memory, makes the printed digits carry the
    // exact float values.
    const rapidjson::Document doc = parse(toText(written));

    interpolatorManager read;
    // "posX" starts as another kind of curve, which the read must replace, while "kept" has no
    // member in the JSON and must survive.
    read.setInterpolator("posX", new constantInterpolator(1.0f));
    read.setInterpolator("kept", new constantInterpolator(2.0f));
    readDataInterpolators(doc, doc, read);

    auto* original = static_cast<bezierPathSplineInterpolator*>(set.getInterpolator("posX"));
    auto* copy = dynamic_cast<bezierPathSplineInterpolator*>(read.getInterpolator("posX"));
    ASSERT_NE(copy, nullptr) << "the saved curve replaces the default";
    // Points and samples are compared without a tolerance, so a float that changed in its last bit
    // would fail here.
    EXPECT_EQ(copy->getPoints(), original->getPoints());
    EXPECT_EQ(copy->getSamples(), original->getSamples());
    EXPECT_EQ(copy->firstFrame, original->firstFrame);
    EXPECT_EQ(copy->lastFrame, original->lastFrame);
    // Frames 0 and 12 fall on keys, 4.5 and 23.9 between keys, and 30 lies past the last key at
    // 24.25.
    for (float frame : {0.0f, 4.5f, 12.0f, 23.9f, 30.0f}) {
        EXPECT_EQ(copy->valueAtStep(frame), original->valueAtStep(frame)) << "frame " << frame;
    }

    auto* single = dynamic_cast<bezierPathSplineInterpolator*>(read.getInterpolator("single"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getPoints(), (std::vector<glm::vec2>{{7, 4.5f}}));
    // One point gives no segment to sample, so the value must come from the point itself, even at
    // frame 100.
    EXPECT_TRUE(single->getSamples().empty());
    EXPECT_EQ(single->valueAtStep(100.0f), 4.5f);

    auto* stepped = dynamic_cast<fixedValueInterpolator*>(read.getInterpolator("image"));
    ASSERT_NE(stepped, nullptr);
    EXPECT_EQ(stepped->getValues(), image->getValues());

    EXPECT_NE(read.getInterpolator("kept"), nullptr);
}

TEST(CurveJson, RefusedKeyCurvesKeepWhatTheyHeld)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // A key curve needs one point plus three for each further key, so 1, 4 or 7 points are
    // accepted and 0, 2, 3 and 5 are not. In the first case the 4 times would do by themselves,
    // but there are only 3 values to pair with them.
    const Case cases[] = {
        {R"({"times":[0,1,2,3],"values":[0,1,2]})",
         "ERROR! readDataBezierInterpolator() - read_times.size() != read_values.size()\n"},
        {R"({"times":[],"values":[]})",
         "ERROR! readDataBezierInterpolator() - 0 points do not make a key curve\n"},
        {R"({"times":[0,5],"values":[1,2]})", "2 points do not make a key curve"},
        {R"({"times":[0,5,6],"values":[1,2,3]})", "3 points do not make a key curve"},
        {R"({"times":[0,1,2,3,4],"values":[1,2,3,4,5]})", "5 points do not make a key curve"},
        {R"({"type":"bezierPathSplineInterpolator"})", "readFloatArray() - Warning, times not found!"},
    };
    for (const Case& c : cases) {
        const readResult result = readKeyCurve(c.json);
        // Searched for as a part of the output, since several of the expected messages are only
        // fragments of what is printed.
        EXPECT_NE(result.printed.find(c.message), std::string::npos) << c.json << "\n" << result.printed;
        EXPECT_EQ(result.points, (std::vector<glm::vec2>{{0, 0}})) << c.json;
    }

    // A refused member still takes its place in the set, as a curve that evaluates.
    const rapidjson::Document doc = parse(R"({"interpolators":{"angle":{"times":[0,5],"values":[1,2],)"
                                          R"("type":"bezierPathSplineInterpolator"}}})");
    interpolatorManager set;
    tvk::test::captureReports();
    readDataInterpolators(doc, doc, set);
    tvk::test::takeReports();
    ASSERT_NE(set.getInterpolator("angle"), nullptr);
    // The value 0 shows that neither of the refused points, with values 1 and 2, reached the
    // curve.
    EXPECT_EQ(set.getInterpolator("angle")->valueAtStep(3.0f), 0.0f);
}

TEST(CurveJson, SteppedCurveReading)
{
    fixedValueInterpolator curve;
    curve.setValue(1, 1);
    // Both values belong to frame 3. The later one wins, and the entry for frame 1 set above is
    // gone, so a read replaces the old contents.
    const rapidjson::Document twice = parse(R"({"times":[3,3],"values":[1,2]})");
    readDataFixedInterpolator(twice, twice, curve);
    EXPECT_EQ(curve.getValues(), (std::map<int, int>{{3, 2}}));

    const rapidjson::Document mismatch = parse(R"({"times":[3,4,5,6],"values":[1,2,3]})");
    tvk::test::captureReports();
    readDataFixedInterpolator(mismatch, mismatch, curve);
    EXPECT_EQ(tvk::test::takeReports(),
              "ERROR! readDataFixedInterpolator() - read_times.size() != read_values.size()\n");
    // Unlike a key curve, a stepped curve does not keep its old values when the counts differ: the
    // entry for frame 3 is cleared.
    EXPECT_TRUE(curve.getValues().empty());
}

TEST(CurveJson, UnknownAndDamagedMembersAreSkipped)
{
    const rapidjson::Document doc =
        parse(R"({"interpolators":{"a":{"times":[0],"values":[1],"type":"linearInterpolator"},)"
              R"("b":7,"c":{"times":[2],"values":[3],"type":"fixedValueInterpolator"}}})");
    interpolatorManager set;
    set.setInterpolator("a", new constantInterpolator(5.0f));
    readDataInterpolators(doc, doc, set);
    // "linearInterpolator" is not a type the reader turns into a curve, so the constant set before
    // stays. Member "b" is a bare number and makes no curve either.
    EXPECT_EQ(set.getInterpolator("a")->valueAt(0.0f), 5.0f);
    EXPECT_EQ(set.getInterpolator("b"), nullptr);
    ASSERT_NE(set.getInterpolator("c"), nullptr);
    EXPECT_EQ(set.getInterpolator("c")->valueAtStep(2.0f), 3.0f);

    // No "interpolators" at all leaves the set as it was.
    const rapidjson::Document none = parse(R"({"name":"motor_1"})");
    readDataInterpolators(none, none, set);
    // These are "a" and "c". Looking up the absent "b" earlier has not added an entry for it.
    EXPECT_EQ(set.interpolators.size(), 2u);
}
