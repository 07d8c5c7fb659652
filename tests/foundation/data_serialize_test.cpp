/*
 * Tests the JSON layer for saved documents: nodes that fill one section each, and a baseNode that
 * joins the sections under a common header and moves the result to and from disk. To save, nodes
 * are registered, prepareWrite builds the document, writeNodes adds the sections and saveFile
 * writes it out; for an update the old text is handed over first with setRawText. Loading reads
 * the header and leaves the sections in the document for nodes to read. A save that fails must
 * leave the old file alone, and a load that fails must leave the header fields alone.
 */
#include "foundation/data_serialize.h"
#include "support/report_capture.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

using namespace dataExSerialize;
using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A section with one float member.
class sampleNode : public dataNode {
public:
    sampleNode(std::string label, float value) : label(std::move(label)), value(value) {}

    // Name and type are set here, before dataWrite, which is why they stand ahead of value in the
    // text.
    void dataPrepareWrite(rapidjson::Document&) override
    {
        setName(label);
        setType("sampleNode");
    }
    void dataWrite(rapidjson::Document& doc) override { writeFloat(doc, getValue(), "value", value); }
    void dataRead(const rapidjson::Value&, const rapidjson::Value& obj) override
    {
        value = readFloat(obj, "value");
    }

    std::string label;
    float value;
};

// A node with child nodes of its own, one single and two in a list.
class parentNode : public dataNode {
public:
    sampleNode single{"single", 1.0f};
    sampleNode first{"first", 2.0f};
    sampleNode second{"second", 3.0f};

    void dataPrepareWrite(rapidjson::Document& doc) override
    {
        setName("parent");
        setType("parentNode");
        // This member ends up ahead of name and type although it is written after setName and
        // setType, so those two are added only once this method has returned.
        writeInt(doc, getValue(), "early", 1);
        // Each child needs its own prepared value before dataWrite can place it in the parent.
        for (dataNode* child : std::initializer_list<dataNode*>{&single, &first, &second})
            runPrepareWrite(child, doc);
    }
    void dataWrite(rapidjson::Document& doc) override
    {
        // This placeholder is later replaced by the child of the same name. The old member is
        // removed and the new one added at the end, so single comes after tail in the text.
        writeInt(doc, getValue(), "single", 0);
        writeInt(doc, getValue(), "tail", 0);
        writeDataNode(doc, getValue(), "single", &single);
        writeDataNodeArray(doc, getValue(), "list", {&first, &second});
    }
};

// Leaves dataPrepareWrite to the base class, whose version aborts the program.
class unfinishedNode : public dataNode {
public:
    void dataWrite(rapidjson::Document&) override {}
};

// Sections stand in key order, AnimClips before MeshGrid, though fill registers them the other way
// round. The float 0.1f has no exact binary form, so widened to double it prints as
// 0.10000000149011612, while 2.5 is exact.
const char* const kFresh =
    R"({"name":"root","type":"root","comments":"hello","version":1,"character_img_base_filename":"character.png",)"
    R"("AnimClips":{"name":"clips","type":"sampleNode","value":0.10000000149011612},)"
    R"("MeshGrid":{"name":"grid","type":"sampleNode","value":2.5}})";

class BaseNodeTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tvk_json_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    static std::string slurp(const std::string& file)
    {
        // Binary mode keeps the bytes as they are, so the comparisons see exactly what was saved.
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void spit(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    // A root with the two sections of kFresh registered.
    void fill(baseNode& root)
    {
        // The root is given addresses of fixture members, so the nodes must still exist when
        // writeNodes runs.
        root.addDataNode("MeshGrid", &grid);
        root.addDataNode("AnimClips", &clips);
    }

    fs::path dir;
    sampleNode grid{"grid", 2.5f};
    sampleNode clips{"clips", 0.1f};
};

} // namespace

TEST_F(BaseNodeTest, FreshSaveWritesTheHeaderThenTheSectionsInKeyOrder)
{
    baseNode root(1, "hello");
    fill(root);
    // False asks for a new document instead of an update of the kept text; the second argument
    // lists members to drop from that text.
    root.prepareWrite(false, nullptr);
    root.writeNodes();
    tvk::test::captureReports();
    EXPECT_TRUE(root.saveFile(path("character.csf")));
    EXPECT_EQ(tvk::test::takeReports(), "");
    EXPECT_EQ(slurp(path("character.csf")), kFresh);
    // The saved file is the only entry in the directory, so no temporary file may stay behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A kept raw text that is empty means a fresh save as well.
    baseNode again(1, "hello");
    fill(again);
    again.setRawText("");
    again.prepareWrite(true, nullptr);
    again.writeNodes();
    EXPECT_EQ(again.getJsonString(), kFresh);
}

TEST_F(BaseNodeTest, LoadReadsTheHeaderAndTheSectionsBack)
{
    spit(path("character.csf"), kFresh);
    // Version and comments differ from those in the file, so matching values below can only come
    // from the load.
    baseNode root(0, "");
    tvk::test::captureReports();
    ASSERT_TRUE(root.loadFile(path("character.csf")));
    EXPECT_EQ(tvk::test::takeReports(), "");
    EXPECT_EQ(root.getVersion(), 1);
    EXPECT_EQ(root.getComments(), "hello");
    EXPECT_EQ(root.getCharacterImgBaseFilename(), "character.png");
    EXPECT_EQ(root.getRawText(), kFresh);

    // No node is registered with this root, so the section is fetched from the document and read
    // by hand. This local node hides the fixture's grid, whose value is already 2.5.
    sampleNode grid("", 0.0f);
    ASSERT_TRUE(root.getDoc().HasMember("MeshGrid"));
    grid.dataRead(root.getDoc(), root.getDoc()["MeshGrid"]);
    EXPECT_EQ(grid.value, 2.5f);

    tvk::test::captureReports();
    root.printMembers();
    EXPECT_EQ(tvk::test::takeReports(),
              "BaseNode "
              "Members:\nname\ntype\ncomments\nversion\ncharacter_img_base_filename\nAnimClips\nMeshGrid\n");
    tvk::test::captureReports();
    // A root that has loaded nothing has an empty member list, and printing it must still work.
    baseNode(1, "").printMembers();
    EXPECT_EQ(tvk::test::takeReports(), "BaseNode Members:\n");
}

TEST_F(BaseNodeTest, MissingHeaderMembersWarnAndDefault)
{
    baseNode root(5, "before");
    tvk::test::captureReports();
    EXPECT_TRUE(root.loadString(R"({"comments":"c","character_img_base_filename":"img.png"})"));
    // Only the missing version is reported, although name and type are absent too.
    EXPECT_EQ(tvk::test::takeReports(), "readInt() - Warning, version not found!\n");
    // The fallback is 0, not the 5 given to the constructor.
    EXPECT_EQ(root.getVersion(), 0);
    EXPECT_EQ(root.getComments(), "c");
    EXPECT_EQ(root.getCharacterImgBaseFilename(), "img.png");
}

TEST_F(BaseNodeTest, UpdateInPlaceKeepsStoredMembersAndDropsListedOnes)
{
    sampleNode extra("extra", 1.0f);
    baseNode root(1, "ignored");
    root.addDataNode("E", &extra);
    root.setRawText(R"({"A":1,"B":2,"C":3,"D":4})");
    const std::vector<std::string> drop = {"B"};
    root.prepareWrite(true, &drop);
    root.writeNodes();
    // The image name is appended after D, then B is removed. As with RapidJSON's RemoveMember, the
    // last member moves into the freed slot, so the image name lands between A and C. The kept
    // text has no name, type, comments or version, and an update does not add them.
    EXPECT_EQ(root.getJsonString(), R"({"A":1,"character_img_base_filename":"character.png","C":3,"D":4,)"
                                    R"("E":{"name":"extra","type":"sampleNode","value":1.0}})");
}

TEST_F(BaseNodeTest, UpdateInPlaceOfAFreshFileKeepsItsOrderAndItsHeader)
{
    grid.value = 7.0f;
    clips.value = 0.5f;
    baseNode root(2, "new comments");
    fill(root);
    root.setRawText(kFresh);
    // Both old sections are dropped because writeNodes adds its sections without replacing members
    // of the same name.
    const std::vector<std::string> drop = {"AnimClips", "MeshGrid"};
    root.prepareWrite(true, &drop);
    root.writeNodes();
    // Comments and version stay as in the kept text; the values 2 and "new comments" of this root
    // are not used.
    EXPECT_EQ(
        root.getJsonString(),
        R"({"name":"root","type":"root","comments":"hello","version":1,"character_img_base_filename":"character.png",)"
        R"("AnimClips":{"name":"clips","type":"sampleNode","value":0.5},)"
        R"("MeshGrid":{"name":"grid","type":"sampleNode","value":7.0}})");
}

TEST_F(BaseNodeTest, SaveRepairsASectionWrittenTwice)
{
    grid.value = 9.0f;
    baseNode root(1, "hello");
    fill(root);
    root.setRawText(kFresh);
    // MeshGrid is left out of the drop list on purpose, so the document holds both the old section
    // with 2.5 and the new one with 9.
    const std::vector<std::string> drop = {"AnimClips"};
    root.prepareWrite(true, &drop);
    root.writeNodes();

    tvk::test::captureReports();
    EXPECT_TRUE(root.saveFile(path("character.csf")));
    // The list after the warning shows the members that remain once the repair is done.
    EXPECT_EQ(tvk::test::takeReports(),
              "baseNode::Removing Duplicate: MeshGrid\n"
              "baseNode::WARNING! JSON File has duplicate/corrupted nodes. Such nodes have been removed. "
              "Saving data workers...\n"
              "name\ntype\ncomments\nversion\nMeshGrid\ncharacter_img_base_filename\nAnimClips\n"
              "-------------------\n");
    // The copy with 9 survives. Before the repair the order is version, old MeshGrid, image name,
    // AnimClips, new MeshGrid; removing the old one moves the last member into its slot, so
    // MeshGrid now stands ahead of the image name.
    EXPECT_EQ(slurp(path("character.csf")),
              R"({"name":"root","type":"root","comments":"hello","version":1,)"
              R"("MeshGrid":{"name":"grid","type":"sampleNode","value":9.0},)"
              R"("character_img_base_filename":"character.png",)"
              R"("AnimClips":{"name":"clips","type":"sampleNode","value":0.10000000149011612}})");
}

TEST_F(BaseNodeTest, FailedSaveKeepsThePreviousFile)
{
    spit(path("character.csf"), kFresh);
    baseNode root(1, "hello");
    root.prepareWrite(false, nullptr);
    // JSON has no NaN and the RapidJSON writer refuses it by default, so the failure comes while
    // the text is being produced.
    writeFloat(root.getDoc(), root.getDoc(), "broken", std::nanf(""));
    tvk::test::captureReports();
    EXPECT_FALSE(root.saveFile(path("character.csf")));
    EXPECT_THAT(tvk::test::takeReports(),
                HasSubstr("baseNode::saveFile() - ERROR! Could not save " + path("character.csf")));
    EXPECT_EQ(slurp(path("character.csf")), kFresh);
    // The failed attempt must not leave a partial file next to the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    baseNode fine(1, "hello");
    fine.prepareWrite(false, nullptr);
    tvk::test::captureReports();
    EXPECT_FALSE(fine.saveFile(path("missing/character.csf")));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("baseNode::saveFile() - ERROR!"));
    // Saving does not create directories that do not exist.
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(BaseNodeTest, TextThatIsNotAJsonObjectFailsToLoad)
{
    // A million brackets would overflow the stack of a recursive parser.
    const std::string deep = "{\"a\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    // The cases are a cut-off object, an array, a bare number, no text at all and very deep
    // nesting.
    for (const std::string& text : std::vector<std::string>{"{\"version\":", "[1,2]", "3", "", deep}) {
        baseNode root(7, "kept");
        tvk::test::captureReports();
        EXPECT_FALSE(root.loadString(text)) << text;
        std::string out = tvk::test::takeReports();
        // Empty text has to fail as well, but no error message is demanded for it.
        if (!text.empty()) {
            EXPECT_THAT(out, HasSubstr("baseNode::loadString() - ERROR!")) << text;
        }
        // After a failure the document is an empty object, not null or half parsed, so looking up
        // members stays valid.
        EXPECT_TRUE(root.getDoc().IsObject());
        EXPECT_EQ(root.getDoc().MemberCount(), 0u);
        EXPECT_EQ(root.getVersion(), 7);
        EXPECT_EQ(root.getComments(), "kept");
        // The raw text is kept even when it cannot be parsed, which is why the update below has to
        // cope with it.
        EXPECT_EQ(root.getRawText(), text);

        // Saving over it later starts a fresh document.
        tvk::test::captureReports();
        // An update is requested, but the kept text is unusable, so the header comes from the
        // constructor values 7 and "kept" as in a first save.
        root.prepareWrite(true, nullptr);
        // Ends the capture; what was reported does not matter here.
        tvk::test::takeReports();
        EXPECT_EQ(root.getJsonString(), R"({"name":"root","type":"root","comments":"kept","version":7,)"
                                        R"("character_img_base_filename":"character.png"})");
    }

    baseNode root(7, "kept");
    tvk::test::captureReports();
    EXPECT_FALSE(root.loadFile(path("absent.csf")));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("baseNode::loadFile() - ERROR!"));
    EXPECT_EQ(root.getVersion(), 7);
}

TEST(DataNode, ChildNodesAreWrittenSinglyAndAsArrays)
{
    rapidjson::Document doc;
    doc.SetObject();
    parentNode parent;
    dataNode::runPrepareWrite(&parent, doc);
    parent.dataWrite(doc);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    parent.getValue().Accept(writer);
    EXPECT_EQ(std::string(buffer.GetString()),
              R"({"early":1,"name":"parent","type":"parentNode","tail":0,)"
              R"("single":{"name":"single","type":"sampleNode","value":1.0},)"
              R"("list":[{"name":"first","type":"sampleNode","value":2.0},)"
              R"({"name":"second","type":"sampleNode","value":3.0}]})");
    // Moved into the parent.
    EXPECT_TRUE(parent.single.getValue().IsNull());
}

TEST(DataNode, BaseDataPrepareWriteEndsTheProgram)
{
    // The threadsafe style starts the test program afresh for the dying statement instead of only
    // forking, which is more reliable when other threads may be running.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    rapidjson::Document doc;
    unfinishedNode node;
    // The empty pattern accepts whatever is printed; only the abort signal counts.
    EXPECT_EXIT(dataNode::runPrepareWrite(&node, doc), testing::KilledBySignal(SIGABRT), "");
}

TEST_F(BaseNodeTest, WriteJsonToFileWritesCompactText)
{
    rapidjson::Document doc;
    doc.SetObject();
    writeIntArray(doc, doc, "GroupBones", {1, 2});
    EXPECT_TRUE(writeJsonToFile(path("project_meta.json"), doc));
    EXPECT_EQ(slurp(path("project_meta.json")), R"({"GroupBones":[1,2]})");

    // Infinity cannot be written as JSON either, so the second write fails and the file must still
    // hold the first text.
    writeFloat(doc, doc, "bad", INFINITY);
    tvk::test::captureReports();
    EXPECT_FALSE(writeJsonToFile(path("project_meta.json"), doc));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("writeJsonToFile() - ERROR!"));
    EXPECT_EQ(slurp(path("project_meta.json")), R"({"GroupBones":[1,2]})");
}

// A node that only writes (a save) may take the kept text's members as they stand: the text
// it writes is the one parsing and writing them gives, whenever the kept text is in the
// writer's own compact form, and otherwise the kept text is parsed as before.
TEST_F(BaseNodeTest, KeptTextCopiedAsItStandsWritesWhatParsingWouldWrite)
{
    // Made to trip a scanner that copies members without parsing: escaped quotes in keys and
    // strings, brackets inside strings, empty containers, a repeated MeshGrid, and numbers such as
    // 1e-7 and -0.0 whose spelling must survive.
    const std::string compact =
        R"({"version":1,"name":"root","comments":"say \"hi\"\\ \n\t\u0001\u001F é",)"
        R"("a\"b":{"list":[1,-2.5,1e-7,[],{}],"flag":true,"none":null},"MeshGrid":{"old":1},)"
        R"("B":[{"x":"]}"},"{"],"MeshGrid":{"older":2},"C":-0.0})";
    struct keptCase {
        std::string text;
        // Tells whether the text is in the writer's own form, so that its members can be taken
        // over without parsing.
        bool copied;
    };
    const keptCase cases[] = {
        {compact, true},
        {R"({"A":1,"B":2,"C":3,"D":4})", true},
        // Not as the writer writes: spaces, an escaped slash, a lower-case escape.
        {R"({"A": 1, "MeshGrid": {"x": [1, 2]}})", false},
        {R"({"N":1,"A":"a\/b","MeshGrid":1})", false},
        {R"({"N":1,"A":"\u00e9","MeshGrid":1})", false},
    };
    for (const auto& [kept, copied] : cases) {
        // Indexed by the copy flag: entry 0 comes from parsing, entry 1 from copying.
        std::string written[2];
        for (bool copy : {false, true}) {
            baseNode root(1, "hello");
            fill(root);
            root.setCopyKeptText(copy);
            root.setRawText(kept);
            // None of the kept texts contains AnimClips, so dropping a name that is not there must
            // do no harm.
            const std::vector<std::string> drop = {"B", "AnimClips"};
            root.prepareWrite(true, &drop);
            // A member taken as it stands is a stand-in in the document (the first is a number).
            EXPECT_EQ(root.getDoc().MemberBegin()->value.IsString(), copy && copied) << kept;
            root.writeNodes();
            tvk::test::captureReports();
            EXPECT_TRUE(root.saveFile(path("character.csf")));
            tvk::test::takeReports();
            written[copy] = slurp(path("character.csf"));
            EXPECT_EQ(root.getJsonString(), written[copy]);
        }
        // Whichever way was taken, the bytes must be the same, including for texts that fall back
        // to parsing and for the one whose repeated MeshGrid is repaired on saving.
        EXPECT_EQ(written[1], written[0]) << kept;
    }
}
