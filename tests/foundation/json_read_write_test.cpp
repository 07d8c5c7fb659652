/*
 * Pins the JSON text the writers produce, what the readers make of it, and the limit on nesting.
 * compact() turns a document into text without spaces, so member order and number format are
 * compared too. Readers share one contract: a member that is missing or of the wrong type gives a
 * warning and a default, while some odd shapes are accepted silently. The reports are captured
 * around the reads to tell these two outcomes apart. parseJson() refuses text that is nested too
 * deeply or malformed and says at which byte.
 */
#include "foundation/json_read_write.h"
#include "support/report_capture.h"

#include <functional>

#include <box2d/b2_math.h>
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using namespace dataExSerialize;

namespace {

// Members come out in the order the document stores them, which the comparisons below depend on.
std::string compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// A rapidjson document can be moved but not copied, so returning it hands over its memory along
// with the values. Parse errors are not reported here; the tests pass valid text.
rapidjson::Document parse(const char* text)
{
    rapidjson::Document doc;
    doc.Parse(text);
    return doc;
}

} // namespace

TEST(JsonWriters, ReplacingAMemberMovesTheLastMemberIntoItsPlace)
{
    rapidjson::Document doc = parse(R"({"a":1,"b":2,"c":3})");
    // Writing removes the old "a" first, and the last member "c" fills the gap; the new "a" is
    // then appended. The order a, b, c thus becomes c, b, a.
    writeInt(doc, doc, "a", 9);
    EXPECT_EQ(compact(doc), R"({"c":3,"b":2,"a":9})");

    // The second write finds "new" in last place, so removing and appending it again moves nothing
    // else.
    writeString(doc, doc, "new", "x");
    writeString(doc, doc, "new", "y");
    EXPECT_EQ(compact(doc), R"({"c":3,"b":2,"a":9,"new":"y"})");
}

TEST(JsonWriters, EveryShapeIsWrittenCompactlyAndReadsBack)
{
    rapidjson::Document doc;
    doc.SetObject();
    glm::mat4 m(1.0f);
    // glm stores matrices by column and m[3] is the last column, so 5, 6, 7, 1 end the list of
    // sixteen numbers.
    m[3] = glm::vec4(5.0f, 6.0f, 7.0f, 1.0f);
    writeBool(doc, doc, "bool", true);
    writeInt(doc, doc, "int", -7);
    // The float is widened to double for writing, which shows its exact value as
    // 0.10000000149011612. Narrowing it again on reading gives the same 0.1f.
    writeFloat(doc, doc, "float", 0.1f);
    writeString(doc, doc, "string", "a\"b");
    writeIntArray(doc, doc, "ints", {1, 2});
    writeFloatArray(doc, doc, "floats", {0.5f, 2.0f});
    writeStringArray(doc, doc, "strings", {"x", "y"});
    // The maps are filled in reverse here, but std::map sorts by key, so the text has k1 before
    // k2.
    writeStringMap(doc, doc, "smap", {{"k2", "v2"}, {"k1", "v1"}});
    writeFloatMap(doc, doc, "fmap", {{"b", 1.5f}, {"a", 0.25f}});
    writeIntMap(doc, doc, "imap", {{"z", 3}, {"y", 4}});
    writeb2Vec2(doc, doc, "b2", b2Vec2(1.5f, -2.0f));
    // Arrays of vectors are written as one flat list of numbers, x and y in turn, and are paired
    // up again on reading.
    writeb2Vec2Array(doc, doc, "b2s", {b2Vec2(1, 2), b2Vec2(3, 4)});
    writeGlmVec2(doc, doc, "v2", glm::vec2(1, 2));
    writeGlmVec2Array(doc, doc, "v2s", {glm::vec2(1, 2), glm::vec2(3, 4)});
    writeGlmVec3(doc, doc, "v3", glm::vec3(1, 2, 3));
    // Two components are written for this type, so reading gives 1 and 2 back and fills in z = 0
    // and w = 1.
    writeGlmVec4(doc, doc, "v4", glm::vec4(1, 2, 3, 4));
    writeMat4(doc, doc, "m4", m);

    EXPECT_EQ(compact(doc),
              R"({"bool":true,"int":-7,"float":0.10000000149011612,"string":"a\"b","ints":[1,2],)"
              R"("floats":[0.5,2.0],"strings":["x","y"],"smap":{"k1":"v1","k2":"v2"},)"
              R"("fmap":{"a":0.25,"b":1.5},"imap":{"y":4,"z":3},"b2":[1.5,-2.0],"b2s":[1.0,2.0,3.0,4.0],)"
              R"("v2":[1.0,2.0],"v2s":[1.0,2.0,3.0,4.0],"v3":[1.0,2.0,3.0],"v4":[1.0,2.0],)"
              R"("m4":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,5.0,6.0,7.0,1.0]})");

    tvk::test::captureReports();
    EXPECT_TRUE(readBool(doc, "bool"));
    EXPECT_EQ(readInt(doc, "int"), -7);
    EXPECT_EQ(readFloat(doc, "float"), 0.1f);
    EXPECT_EQ(readString(doc, "string"), "a\"b");
    EXPECT_EQ(readIntArray(doc, "ints"), (std::vector<int>{1, 2}));
    EXPECT_EQ(readFloatArray(doc, "floats"), (std::vector<float>{0.5f, 2.0f}));
    EXPECT_EQ(readStringArray(doc, "strings"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(readStringMap(doc, "smap"), (std::map<std::string, std::string>{{"k1", "v1"}, {"k2", "v2"}}));
    EXPECT_EQ(readFloatMap(doc, "fmap"), (std::map<std::string, float>{{"a", 0.25f}, {"b", 1.5f}}));
    EXPECT_EQ(readIntMap(doc, "imap"), (std::map<std::string, int>{{"y", 4}, {"z", 3}}));
    b2Vec2 b2 = readb2Vec2(doc, "b2");
    EXPECT_EQ(b2.x, 1.5f);
    EXPECT_EQ(b2.y, -2.0f);
    std::vector<b2Vec2> b2s = readb2Vec2Array(doc, "b2s");
    ASSERT_EQ(b2s.size(), 2u);
    EXPECT_EQ(b2s[1].x, 3.0f);
    EXPECT_EQ(b2s[1].y, 4.0f);
    EXPECT_EQ(readGlmVec2(doc, "v2"), glm::vec2(1, 2));
    EXPECT_EQ(readGlmVec2Array(doc, "v2s"), (std::vector<glm::vec2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(readGlmVec3(doc, "v3"), glm::vec3(1, 2, 3));
    EXPECT_EQ(readGlmVec4(doc, "v4"), glm::vec4(1, 2, 0, 1));
    EXPECT_EQ(readMat4(doc, "m4"), m);
    // No warning may appear, since a default could otherwise pass for a value that was read.
    EXPECT_EQ(tvk::test::takeReports(), "");
}

TEST(JsonReaders, ShortOddAndLenientShapes)
{
    rapidjson::Document doc =
        parse(R"({"three":3,"odd":[1,2,3],"short":[5],"m15":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],)"
              R"("v4":[1,2,3,4],"twice":{"k":1,"k":2}})");
    tvk::test::captureReports();
    // An integer is accepted where a float is wanted. The reverse is not, as the mistyped members
    // further down show.
    EXPECT_EQ(readFloat(doc, "three"), 3.0f);
    // Three numbers make one pair, and the left-over 3 is dropped without a warning.
    std::vector<b2Vec2> odd = readb2Vec2Array(doc, "odd");
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].x, 1.0f);
    EXPECT_EQ(odd[0].y, 2.0f);
    EXPECT_EQ(readGlmVec2Array(doc, "odd"), (std::vector<glm::vec2>{{1, 2}}));
    // A missing second number is filled with 0.
    EXPECT_EQ(readGlmVec2(doc, "short"), glm::vec2(5, 0));
    EXPECT_EQ(readGlmVec3(doc, "odd"), glm::vec3(1, 2, 3));
    EXPECT_EQ(readGlmVec4(doc, "v4"), glm::vec4(1, 2, 0, 1));
    // With 15 numbers the matrix is not filled partly: the reader gives the identity.
    EXPECT_EQ(readMat4(doc, "m15"), glm::mat4(1.0f));
    // Of two members with the same key, the later one wins.
    EXPECT_EQ(readFloatMap(doc, "twice"), (std::map<std::string, float>{{"k", 2.0f}}));
    EXPECT_EQ(tvk::test::takeReports(), "");
}

// A missing member, and one holding another JSON type than the reader expects, both give the
// reader's warning and its default.
TEST(JsonReaders, MissingOrMistypedMemberWarnsAndGivesTheDefault)
{
    // One reader with the text its warning starts with and a check for its default. The warning is
    // a field of its own because readGlmVec2Array() warns under the name readb2Vec2Array().
    struct Case {
        const char* reader;
        const char* warning;
        std::function<bool(const rapidjson::Value&, const std::string&)> givesDefault;
    };
    const std::vector<Case> cases = {
        {"readString", "readString() - Warning, ", [](auto& o, auto& k) { return readString(o, k).empty(); }},
        {"readInt", "readInt() - Warning, ", [](auto& o, auto& k) { return readInt(o, k) == 0; }},
        {"readBool", "readBool() - Warning, ", [](auto& o, auto& k) { return !readBool(o, k); }},
        {"readFloat", "readFloat() - Warning, ", [](auto& o, auto& k) { return readFloat(o, k) == 0.0f; }},
        {"readIntArray", "readIntArray() - Warning, ",
         [](auto& o, auto& k) { return readIntArray(o, k).empty(); }},
        {"readFloatArray", "readFloatArray() - Warning, ",
         [](auto& o, auto& k) { return readFloatArray(o, k).empty(); }},
        {"readStringArray", "readStringArray() - Warning, ",
         [](auto& o, auto& k) { return readStringArray(o, k).empty(); }},
        {"readStringMap", "readStringMap() - Warning, ",
         [](auto& o, auto& k) { return readStringMap(o, k).empty(); }},
        {"readFloatMap", "readFloatMap() - Warning, ",
         [](auto& o, auto& k) { return readFloatMap(o, k).empty(); }},
        {"readIntMap", "readIntMap() - Warning, ", [](auto& o, auto& k) { return readIntMap(o, k).empty(); }},
        {"readb2Vec2", "readb2Vec2() - Warning, ",
         [](auto& o, auto& k) {
             b2Vec2 v = readb2Vec2(o, k);
             return v.x == 0.0f && v.y == 0.0f;
         }},
        {"readb2Vec2Array", "readb2Vec2Array() - Warning, ",
         [](auto& o, auto& k) { return readb2Vec2Array(o, k).empty(); }},
        {"readGlmVec2", "readGlmVec2() - Warning, ",
         [](auto& o, auto& k) { return readGlmVec2(o, k) == glm::vec2(0); }},
        {"readGlmVec2Array", "readb2Vec2Array() - Warning, ",
         [](auto& o, auto& k) { return readGlmVec2Array(o, k).empty(); }},
        {"readGlmVec3", "readGlmVec3() - Warning, ",
         [](auto& o, auto& k) { return readGlmVec3(o, k) == glm::vec3(0); }},
        {"readGlmVec4", "readGlmVec4() - Warning, ",
         [](auto& o, auto& k) { return readGlmVec4(o, k) == glm::vec4(0); }},
        {"readMat4", "readMat4() - Warning, ",
         [](auto& o, auto& k) { return readMat4(o, k) == glm::mat4(1.0f); }},
    };
    // "wrong" holds a type no reader accepts.
    rapidjson::Document doc = parse(R"({"wrong":null})");
    // An array has no members, and rapidjson asserts when one is looked up in it, so the readers
    // must check for an object first.
    rapidjson::Document notAnObject = parse("[1,2]");
    for (const Case& c : cases) {
        // Runs a reader against three sources: an absent key, a key holding null, and a value that
        // is not an object. The same warning is expected for each, naming the key.
        for (const auto& [source, key] : std::vector<std::pair<const rapidjson::Value*, std::string>>{
                 {&doc, "absent"}, {&doc, "wrong"}, {&notAnObject, "absent"}}) {
            tvk::test::captureReports();
            EXPECT_TRUE(c.givesDefault(*source, key)) << c.reader << " of " << key;
            EXPECT_EQ(tvk::test::takeReports(), std::string(c.warning) + key + " not found!\n") << c.reader;
        }
    }

    rapidjson::Document mistyped =
        parse(R"({"real":1.5,"big":3000000000,"num":4,"arr":[1,"x"],"map":{"a":1,"b":"2"},)"
              R"("m16":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,"16"]})");
    tvk::test::captureReports();
    // 1.5 has a fraction and 3000000000 is above the largest int, 2147483647; both are refused,
    // not rounded or wrapped.
    EXPECT_EQ(readInt(mistyped, "real"), 0);
    EXPECT_EQ(readInt(mistyped, "big"), 0);
    EXPECT_EQ(readString(mistyped, "num"), "");
    // One element of the wrong type rejects the whole array, map or matrix, so callers do not get
    // a partly filled result.
    EXPECT_TRUE(readFloatArray(mistyped, "arr").empty());
    EXPECT_TRUE(readIntMap(mistyped, "map").empty());
    EXPECT_EQ(readMat4(mistyped, "m16"), glm::mat4(1.0f));
    EXPECT_EQ(tvk::test::takeReports(),
              "readInt() - Warning, real not found!\nreadInt() - Warning, big not found!\n"
              "readString() - Warning, num not found!\nreadFloatArray() - Warning, arr not found!\n"
              "readIntMap() - Warning, map not found!\nreadMat4() - Warning, m16 not found!\n");
}

TEST(JsonDepth, OnlyBracketsOutsideStringsCount)
{
    // The result is the byte offset of the first bracket that goes past the limit, or -1 if none
    // does.
    struct Case {
        std::string text;
        std::ptrdiff_t tooDeep; // with a limit of 3
    };
    // In the third text the brackets open at bytes 0, 5, 10 and 11, and the fourth is one too
    // many. In the next one an escaped quote must not end the string, or the brackets behind it
    // would count. The text after that opens nine brackets but closes them in time, so its depth
    // stays at 3.
    const Case cases[] = {
        {R"([[[1]]])", -1},
        {R"([[[[1]]]])", 3},
        {R"({"a":{"b":[{"c":1}]}})", 11},
        {R"(["[[[[", "\"[[[[", {"}}}}":[]}])", -1},
        {R"([[[]],[[]],[[]]])", -1},
        {R"(]]]][[[[[)", -1}, // not JSON, which the parser says
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findTooDeepJson(c.text, 3), c.tooDeep) << c.text;

    rapidjson::Document doc;
    std::string why;
    // Level 513 is opened by the bracket at byte 512, counted from 0, which is the position the
    // reason names.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    EXPECT_FALSE(parseJson(doc, deep, &why));
    EXPECT_EQ(why, "nested deeper than 512 levels (at byte 512)");
    // A refused text must leave a null document, not a half-built one.
    EXPECT_TRUE(doc.IsNull());
    EXPECT_FALSE(parseJson(doc, "{\"a\":", &why));
    // The text is 5 bytes long, so the parser stops at its end, where the value should begin.
    EXPECT_EQ(why, "Invalid value. (at byte 5)");
    // Exactly 512 levels are accepted, and the reason argument can be left out.
    EXPECT_TRUE(parseJson(doc, std::string(512, '[') + std::string(512, ']')));
}
