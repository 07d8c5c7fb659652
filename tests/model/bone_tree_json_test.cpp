#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "model/bone_tree_json.h"
#include "model/mesh_bone.h"
#include "model/rig_fixture.h"

using rigtest::pt;

namespace {

std::string compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

} // namespace

TEST(BoneTreeJson, WritesOneMemberPerBoneInListOrder)
{
    meshBone root("Bone_0", pt(0, 0), pt(2, 0), glm::mat4(1.0f));
    meshBone child("Bone_1", pt(0, 0), pt(0, 3), glm::mat4(1.0f));
    root.setTagId(7);
    child.setTagId(2);
    root.addChild(&child);

    rapidjson::Document doc;
    doc.SetObject();
    doc.AddMember("all_bones", 0, doc.GetAllocator());
    doc.AddMember("after", 1, doc.GetAllocator());
    EXPECT_TRUE(meshBoneUtil::writeBonesJson(doc, doc, "all_bones", {&root, &child}));

    // The earlier member is replaced; ids keep the list's order, not their numeric one.
    EXPECT_EQ(compact(doc),
              R"({"after":1,"all_bones":{)"
              R"("7":{"name":"Bone_0","id":7,)"
              R"("restParentMat":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0],)"
              R"("localRestStartPt":[0.0,0.0],"localRestEndPt":[2.0,0.0],"children":[2]},)"
              R"("2":{"name":"Bone_1","id":2,)"
              R"("restParentMat":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0],)"
              R"("localRestStartPt":[0.0,0.0],"localRestEndPt":[0.0,3.0],"children":[]}}})");
}

// Bones sharing an id: the later one replaces the earlier member, which takes the last
// member's place, exactly as writing each bone over the object one by one does.
TEST(BoneTreeJson, ARepeatedIdReplacesItsMemberAsWritingBoneByBoneDoes)
{
    std::vector<std::unique_ptr<meshBone>> bones;
    for (int k = 0; k < 5; ++k) {
        bones.push_back(std::make_unique<meshBone>("b" + std::to_string(k), pt(0, 0), pt(1, 0), glm::mat4(1.0f)));
    }
    const int ids[] = {4, 9, 6, 9, 3};
    std::vector<meshBone*> list;
    for (int k = 0; k < 5; ++k) {
        bones[size_t(k)]->setTagId(ids[k]);
        list.push_back(bones[size_t(k)].get());
    }

    rapidjson::Document together;
    together.SetObject();
    meshBoneUtil::writeBonesJson(together, together, "all_bones", list);
    rapidjson::Document oneByOne;
    oneByOne.SetObject();
    rapidjson::Value bonesObj(rapidjson::kObjectType);
    for (meshBone* bone : list) {
        meshBoneUtil::writeBoneJson(oneByOne, bonesObj, std::to_string(bone->getTagId()), bone);
    }
    oneByOne.AddMember("all_bones", bonesObj, oneByOne.GetAllocator());

    EXPECT_EQ(compact(together), compact(oneByOne));
    EXPECT_THAT(compact(together), ::testing::HasSubstr(R"("9":{"name":"b3")"));
    EXPECT_EQ(together["all_bones"].MemberCount(), 4u);
}

// A file may hold a chain far deeper than the call stack could follow, with every name blank:
// reading, repairing, posing and freeing it must neither recurse per bone nor rescan the bones
// read so far for each one.
TEST(BoneTreeJson, AChainOfAHundredThousandBlankBonesIsReadRepairedAndWalked)
{
    constexpr int count = 100000;
    // Stored leaf first, so every link is made to a bone that already heads a long chain.
    std::string text = "{";
    for (int id = count; id >= 1; --id) {
        text += "\"" + std::to_string(id) + "\":{\"name\":\"\",\"id\":" + std::to_string(id) +
                ",\"localRestStartPt\":[0,0],\"localRestEndPt\":[1,0],\"children\":[" +
                (id < count ? std::to_string(id + 1) : "") + "]}" + (id > 1 ? "," : "");
    }
    text += "}";
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_TRUE(doc.IsObject());

    meshBoneUtil::boneTreeReadRules rules;
    rules.repairNames = true;
    int logged = 0;
    const meshBoneUtil::boneTreeReadResult read =
        meshBoneUtil::readBonesJson(doc, rules, [&](const std::string&) { ++logged; });
    EXPECT_EQ(logged, 0);
    ASSERT_NE(read.root, nullptr);
    EXPECT_EQ(read.root->getTagId(), 1);
    ASSERT_EQ(read.repairedNames.size(), size_t(count));
    EXPECT_EQ(read.repairedNames.back().newName, "bone_" + std::to_string(count - 1));

    read.root->computeRestParentTransforms();
    read.root->resetToRest();
    read.root->computeParentTransforms();
    read.root->computeWorldDeltaTransforms();
    read.root->fixDqSigns(read.root->getWorldDq());
    const std::vector<meshBone*> all = read.root->getAllChildren();
    ASSERT_EQ(all.size(), size_t(count));
    EXPECT_EQ(all.back()->getTagId(), count);
    EXPECT_EQ(read.root->getBoneDepth(all.back(), 0), count - 1);
    // Each bone ends one unit further along the x axis than its parent.
    EXPECT_FLOAT_EQ(all.back()->getWorldRestEndPt().x, float(count));
    EXPECT_EQ(read.root->findBoneByName("bone_" + std::to_string(count - 1)), all.front());

    // The last bone closing the chain back to its top is refused as a cycle.
    all.back()->addChild(read.root);
    EXPECT_EQ(read.root->getParent(), nullptr);

    read.root->deleteChildren();
    delete read.root;
}
