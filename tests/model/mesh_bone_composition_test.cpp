/*
 * Tests how a rig of triangle packages and bones hands out ids, saves to JSON, loads back, repairs
 * damaged input and reorders its packages. Rigs are put together in memory by makePackage and
 * addBone or parsed from text, and writeSection and readSection carry them through the same JSON
 * key. Package ids and bone ids come from two separate counters inside the rig, so the order in
 * which a test adds content decides the numbers it expects. The damaged input runs under a fixture
 * with a project logger, since its warnings must reach both the captured reports and the log file.
 */
#include "model/mesh_bone_composition.h"

#include <filesystem>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "document/project_logger.h"
#include "editor_rig_fixture.h"
#include "foundation/file_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "rig_fixture.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using rigtest::ownedComposition;
using rigtest::pt;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
namespace fs = std::filesystem;

namespace {

// Places points at (0, 0), (0.5, 1), (1, 0), (1.5, 1) and so on, with one triangle for each run of
// three neighbours. Four points give (0, 1, 2) and (1, 2, 3); fewer than three give no triangle.
// The package is returned as a raw pointer that is not deleted here.
meshTriPackage* makePackage(const std::string& name, int points)
{
    std::vector<glm::vec2> pts;
    for (int i = 0; i < points; ++i) {
        pts.emplace_back(0.5f * float(i), float(i % 2));
    }
    std::vector<int> indices;
    for (int i = 0; i + 2 < points; ++i) {
        indices.insert(indices.end(), {i, i + 1, i + 2});
    }
    return new meshTriPackage(name, pts, indices, glm::vec2(1.0f), false);
}

// Takes start and end in world space. The constructor relates them to the parent through its rest
// end matrix, so that matrix is brought up to date first. A null parent means the identity frame,
// and the bone becomes the rig's root.
meshBone* addBone(meshBoneComposition& rig, meshBone* parent, const std::string& name, glm::vec4 start,
                  glm::vec4 end)
{
    if (parent) {
        parent->computeRestParentTransforms();
    }
    auto* bone = new meshBone(name, start, end, parent ? parent->getRestEndMat() : glm::mat4(1.0f));
    // Ids follow the order of creation: in the round-trip test root, upper, lower and tail get 2,
    // 3, 4 and 5.
    bone->setTagId(rig.nextBoneTagId());
    if (parent) {
        parent->addChild(bone);
    } else {
        rig.setRootBone(bone);
    }
    return bone;
}

std::string writeSection(meshBoneComposition& rig)
{
    dataExSerialize::baseNode node(1, "");
    // readSection looks the rig up under this same key, so the two must change together.
    node.addDataNode("MeshBoneComposition", &rig);
    node.prepareWrite(false, nullptr);
    node.writeNodes();
    return node.getJsonString();
}

void readSection(meshBoneComposition& rig, const std::string& text)
{
    dataExSerialize::baseNode node(1, "");
    // A failed ASSERT leaves only this helper. The calling test goes on, with the rig as it was
    // before the call.
    ASSERT_TRUE(node.loadString(text));
    rig.dataRead(node.getDoc(), node.getDoc()["MeshBoneComposition"]);
}

std::vector<std::string> childNames(meshBone* bone)
{
    std::vector<std::string> names;
    for (meshBone* child : bone->getChildren()) {
        names.push_back(child->getName());
    }
    return names;
}

TEST(MeshBoneComposition, CountersStartAtOneAndHandOutTheNextId)
{
    ownedComposition rig;
    rig.addTriPackage(makePackage("a", 3));
    // The counter is raised before its value is used, so a counter starting at 1 gives 2 as the
    // first id. Packages and bones count separately, which is why the next line also expects 2.
    EXPECT_EQ(rig.getTriPackages()[0]->getTagId(), 2);
    EXPECT_EQ(rig.nextBoneTagId(), 2);

    // A counter behind the packages is repaired before it hands out an id in use.
    rig.getTriPackages()[0]->setTagId(5);
    for (int i = 0; i < 3; ++i) {
        // Pushing straight into the list bypasses the counter, which stays at 2 while the list
        // grows to four packages.
        rig.getTriPackages().push_back(makePackage("b", 3));
    }
    tvk::test::captureReports();
    rig.addTriPackage(makePackage("c", 3));
    EXPECT_THAT(
        tvk::test::takeReports(),
        HasSubstr(
            "meshBoneComposition::getTriTagIdCnter() - FATAL ERROR! tri_tag_id_cnter not initialized!"));
    // The repair sets the counter one past the highest id, 5 + 1 = 6, and handing out an id raises
    // it once more to 7.
    EXPECT_EQ(rig.getTriPackages().back()->getTagId(), 7);
}

TEST(MeshBoneComposition, SavesAndLoadsBackIdentically)
{
    ownedComposition rig;
    rig.addTriPackage(makePackage("body", 4));
    rig.addTriPackage(makePackage("arm", 3));
    meshBone* root = addBone(rig, nullptr, "root", pt(0, 0), pt(1, 0));
    meshBone* upper = addBone(rig, root, "upper", pt(1, 0), pt(1, 2));
    addBone(rig, upper, "lower", pt(1, 2), pt(0.25f, 3.125f));
    addBone(rig, root, "tail", pt(1, 0), pt(2, -1));
    root->computeRestParentTransforms();
    rig.fillMissingBoneWeights();
    // Values such as 0.1 and a third have no exact binary form, so the exact comparison after
    // loading shows that the text keeps enough digits to restore each float. The body has four
    // points, hence four weights.
    rig.getTriPackages()[0]->getBoneWeights("upper") = {0.1f, 0.7f, 1.0f / 3.0f, 0.0f};
    rig.setBoneWeightPackages(upper, {rig.getTriPackages()[0]});

    const std::string text = writeSection(rig);
    ownedComposition loaded;
    readSection(loaded, text);

    EXPECT_EQ(loaded.getTriPackageNames(), (std::vector<std::string>{"body", "arm"}));
    // Names come in depth-first order: lower, the child of upper, is listed before tail, the
    // second child of root.
    EXPECT_EQ(loaded.getAllBoneNames(), (std::vector<std::string>{"root", "upper", "lower", "tail"}));
    const std::vector<meshBone*> bones = rig.getAllBonesList();
    const std::vector<meshBone*> back = loaded.getAllBonesList();
    // The loop indexes both lists by i, so a length mismatch has to stop the test here.
    ASSERT_EQ(back.size(), bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        EXPECT_EQ(back[i]->getTagId(), bones[i]->getTagId());
        EXPECT_EQ(back[i]->getWorldRestStartPt(), bones[i]->getWorldRestStartPt());
        EXPECT_EQ(back[i]->getWorldRestEndPt(), bones[i]->getWorldRestEndPt());
    }
    EXPECT_EQ(loaded.getTriPackages()[0]->getBoneWeights("upper"),
              rig.getTriPackages()[0]->getBoneWeights("upper"));
    EXPECT_EQ(loaded.getBoneWeightPackagesMap(), rig.getBoneWeightPackagesMap());
    // Everything comes back as it was written; only the counters move on to one past the
    // highest id, as every read recomputes them.
    std::string expected = text;
    // Two packages hold ids 2 and 3 and four bones hold 2 to 5, so the counters were written as 3
    // and 5. Reading sets them to 3 + 1 = 4 and 5 + 1 = 6.
    const std::string counters = R"("tri_tag_id_cnter":3,"bone_tag_id_cnter":5)";
    // Without a match, replace would be given npos as its position and throw.
    ASSERT_NE(expected.find(counters), std::string::npos);
    expected.replace(expected.find(counters), counters.size(),
                     R"("tri_tag_id_cnter":4,"bone_tag_id_cnter":6)");
    EXPECT_EQ(writeSection(loaded), expected);
}

TEST(MeshBoneComposition, EmptyRigWritesNoBones)
{
    ownedComposition rig;
    const std::string text = writeSection(rig);
    // Without a root the bone section is left out altogether, while the package list and the
    // weight map are still written as empty values.
    EXPECT_THAT(text, Not(HasSubstr("all_bones")));
    EXPECT_THAT(
        text, HasSubstr(R"("MeshBoneComposition":{"name":"meshBoneComposition","type":"meshBoneComposition",)"
                        R"("tri_packages":[],"bone_weight_packages_map":{},)"
                        R"("tri_tag_id_cnter":1,"bone_tag_id_cnter":1})"));
}

// A damaged bone section: duplicate and blank names, a child listed twice, a bone listing
// itself and its parent, a child id that names no bone, an id read twice, a second top bone
// and stale counters.
const char* const kDamagedRig = R"({"MeshBoneComposition":{
  "tri_packages":[
    {"name":"head","type":"meshTriPackage","tri_pts":[0,0,1,0,0,1],"tri_indices":[0,1,2],
     "tri_uvs":[0,0,1,0,0,1],"weight_map":{"root":[1,1,1]},"scale_x":1,"scale_y":1,"tag_id":3},
    {"name":"neck","type":"meshTriPackage","tri_pts":[0,0,1,0],"tri_indices":[],
     "tri_uvs":[0,0,1,0],"weight_map":{},"scale_x":1,"scale_y":1,"tag_id":7}],
  "bone_weight_packages_map":{"4":[3],"x":[7]},
  "all_bones":{
    "1":{"name":"root","id":1,"localRestStartPt":[0,0],"localRestEndPt":[1,0],"children":[2,3,3]},
    "2":{"name":"root","id":2,"localRestStartPt":[0,0],"localRestEndPt":[1,0],"children":[4,2,1]},
    "3":{"name":"  ","id":3,"localRestStartPt":[0,0],"localRestEndPt":[1,0],"children":[4,99]},
    "4":{"name":" arm ","id":4,"localRestStartPt":[0,0],"localRestEndPt":[1,0],"children":[]},
    "9":{"name":"stray","id":9,"localRestStartPt":[0,0],"localRestEndPt":[1,0],"children":[9]},
    "5":{"name":"old","id":4,"localRestStartPt":[0,0],"localRestEndPt":[2,0],"children":[]}},
  "tri_tag_id_cnter":1,"bone_tag_id_cnter":2}})";

// Gives the test a project logger that writes into a folder of its own, and takes both away
// afterwards.
class DamagedRig : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("tvk_rig_log_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        tvk::engine_state::createProjectLogger(dir.string());
    }
    void TearDown() override
    {
        // The logger is detached and dropped before the folder that holds its log file is removed.
        meshBoneUtil::setProjectLogger(nullptr);
        spdlog::drop_all();
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(DamagedRig, IsRepairedAndTheRepairsAreReported)
{
    ownedComposition rig;
    tvk::test::captureReports();
    readSection(rig, kDamagedRig);
    const std::string out = tvk::test::takeReports();

    // The second "root" and the blank name are renamed; " arm " is unique and kept, then
    // replaced by the later bone of the same id.
    EXPECT_EQ(rig.getAllBoneNames(), (std::vector<std::string>{"root", "bone_0", "old", "bone_1"}));
    meshBone* root = rig.getRootBone();
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(childNames(root), ElementsAre("bone_0", "bone_1"));
    // Both bone_0 and bone_1 claim id 4. The first claim in reading order wins, so bone_1 ends up
    // without children.
    EXPECT_THAT(childNames(root->getChildren()[0]), ElementsAre("old"));
    // Each bone starts where its parent ends: root reaches x = 1, bone_0 reaches 2, and old adds
    // its own length of 2 to reach 4. The replaced arm, of length 1, would have ended at 3.
    EXPECT_EQ(root->findBoneByName("old")->getWorldRestEndPt(), glm::vec4(4, 0, 0, 1));

    // An id that already has a place in the tree counts as a duplicate: 3 is listed twice by root,
    // 2 is already under root when it lists itself, and 4 is already under bone_0. Ids 1 and 9
    // have no parent yet, so those links are refused as loops instead.
    const std::vector<std::string> expected = {
        "meshBoneComposition::dataRead() - WARNING! There is a duplicate child bone with id: 3",
        "meshBoneComposition::dataRead() - WARNING! There is a duplicate child bone with id: 2",
        "meshBoneComposition::dataRead() - WARNING! There is a duplicate child bone with id: 4",
        "meshBoneComposition::dataRead() - WARNING! Bone bone_0 lists itself or an ancestor as a child: root",
        "meshBoneComposition::dataRead() - WARNING! Bone bone_1 lists a child id that names no bone: 99",
        "meshBoneComposition::dataRead() - WARNING! Bone stray lists itself or an ancestor as a child: stray",
        "meshBoneComposition::dataRead() - WARNING! Dropping bone outside the tree: stray",
        "meshBoneComposition::dataRead() - WARNING! Fixing Invalid Bone Weights: bone_0",
        "meshBoneComposition::dataRead() - WARNING! Fixing Invalid Bone Weights: bone_1"};
    // The log is read back from disk while the logger is still open, so buffered lines must be
    // written out first.
    spdlog::get("TarvickLogger")->flush();
    const std::string log = tvk::test::fileBytes((dir / "tarvick_log.txt").string());
    for (const std::string& line : expected) {
        EXPECT_THAT(out, HasSubstr(line + "\n"));
        EXPECT_THAT(log, HasSubstr(line));
    }

    // A new name gets zero weights in the packages that weighted the name it replaces: the
    // second "root" in "head"; the blank name was weighted nowhere. Stored weights stay.
    const auto& head = rig.getTriPackageByName("head")->getWeightMap();
    EXPECT_EQ(head.at("bone_0"), std::vector<float>(3, 0.0f));
    EXPECT_EQ(head.count("bone_1"), 0u);
    EXPECT_EQ(rig.getTriPackageByName("neck")->getWeightMap().size(), 0u);
    EXPECT_EQ(head.at("root"), std::vector<float>(3, 1.0f));
    // The key "x" is not a number and is read as 0. Its entry is kept although no bone has that
    // id.
    EXPECT_EQ(rig.getBoneWeightPackagesMap(),
              (std::unordered_map<int, std::vector<int>>{{4, {3}}, {0, {7}}}));

    // Counters follow the content, not the file.
    rig.addTriPackage(makePackage("new", 3));
    // The highest package id is 7, so the counter becomes 8 and the new package gets 9. For bones
    // the highest id left is 4, which gives 5 and then 6; the dropped stray with id 9 does not
    // count.
    EXPECT_EQ(rig.getTriPackages().back()->getTagId(), 9);
    EXPECT_EQ(rig.nextBoneTagId(), 6);
}

TEST(MeshBoneComposition, AbsentSectionsKeepWhatTheRigHad)
{
    ownedComposition rig;
    rig.addTriPackage(makePackage("body", 3));
    addBone(rig, nullptr, "root", pt(0, 0), pt(1, 0));
    rig.getBoneWeightPackagesMap()[2] = {2};

    tvk::test::captureReports();
    // Only one counter is present in this text. Packages, bones and the weight map have no section
    // at all, which must not be taken as a request to empty them.
    readSection(rig, R"({"MeshBoneComposition":{"tri_tag_id_cnter":1}})");
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("readInt() - Warning, bone_tag_id_cnter not found!"));
    EXPECT_EQ(rig.getTriPackageNames(), std::vector<std::string>{"body"});
    EXPECT_EQ(rig.getAllBoneNames(), std::vector<std::string>{"root"});
    EXPECT_EQ(rig.getBoneWeightPackagesMap().size(), 1u);

    // Sections of the wrong kind are refused and change nothing.
    tvk::test::captureReports();
    // The package list is given as an object, the bones as an array and the weight map as a
    // number, each a different kind from what the writer produces.
    readSection(
        rig, R"({"MeshBoneComposition":{"tri_packages":{},"all_bones":[1],"bone_weight_packages_map":3}})");
    tvk::test::takeReports();
    EXPECT_EQ(rig.getTriPackageNames(), std::vector<std::string>{"body"});
    EXPECT_EQ(rig.getAllBoneNames(), std::vector<std::string>{"root"});
    EXPECT_EQ(rig.getBoneWeightPackagesMap().size(), 1u);
}

TEST(MeshBoneComposition, MovesPackagesAndGroupsOnePlace)
{
    // The packages live in one vector that is not resized afterwards, so the pointers in the list
    // stay valid. The sixth is left out of the list to stand for an unknown package.
    std::vector<meshTriPackage> store(6);
    std::vector<meshTriPackage*> list;
    for (int i = 0; i < 5; ++i) {
        list.push_back(&store[i]);
    }
    auto order = [&] {
        std::string s;
        for (meshTriPackage* p : list) {
            // The distance from the start of the store gives the letter, so a package keeps its
            // letter wherever it moves in the list.
            s += char('a' + (p - store.data()));
        }
        return s;
    };
    meshTriPackage *a = &store[0], *b = &store[1], *d = &store[3], *e = &store[4], *absent = &store[5];

    // Applied in turn, each to the order the previous one left.
    struct step {
        std::vector<meshTriPackage*> selection;
        bool up;
        bool moved;
        const char* after;
    };
    // A selection moves as a whole or not at all: {e, b} going up is refused because b is already
    // first, although e has room. The order within a selection does not matter, and a package
    // named twice, as in {d, d}, moves one place only.
    const std::vector<step> steps = {
        {{a}, true, false, "abcde"},      {{e}, false, false, "abcde"},   {{b}, true, true, "bacde"},
        {{d, a}, true, true, "abdce"},    {{a, d}, false, true, "bacde"}, {{e, b}, true, false, "bacde"},
        {{absent}, true, false, "bacde"}, {{d, d}, false, true, "baced"}, {{a, e, d}, false, false, "baced"},
    };
    for (const step& s : steps) {
        EXPECT_EQ(moveTriPackageList(list, s.selection, s.up), s.moved) << s.after;
        EXPECT_EQ(order(), s.after);
    }
    EXPECT_FALSE(moveTriPackage(list, b, true));
    EXPECT_FALSE(moveTriPackage(list, absent, false));
    EXPECT_TRUE(moveTriPackage(list, b, false));
    EXPECT_EQ(order(), "abced");
}

} // namespace
