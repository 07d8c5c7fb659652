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
