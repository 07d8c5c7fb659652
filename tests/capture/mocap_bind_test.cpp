#include "capture/bvh_player.h"
#include "capture/mocap_bind.h"
#include "document/mocap_bind_store.h"

#include "capture_fixture.h"
#include "foundation/file_util.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using capturetest::armMotion;
using capturetest::fkCharacter;
using json = nlohmann::json;

namespace {

float still(int)
{
    return 0.0f;
}

struct boundArm {
    boundArm() : bind(&rig.entity, rig.root, &motion)
    {
        EXPECT_TRUE(motion.loadFromText(armMotion(2, still, still, still)));
        shoulder = MocapUtil::MocapBind::findJointByName(&motion, "shoulder");
        elbow = MocapUtil::MocapBind::findJointByName(&motion, "elbow");
        bind.setName("/motions/walk.bvh");
    }

    std::vector<std::pair<std::string, std::string>> pairs() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const MocapUtil::bindingEntry& entry : bind.bindings) out.emplace_back(entry.joint->name, entry.boneKey);
        return out;
    }

    fkCharacter rig;
    bvh::Bvh motion;
    MocapUtil::MocapBind bind;
    AnimFramework::JOINT* shoulder = nullptr;
    AnimFramework::JOINT* elbow = nullptr;
};

using pairList = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(MocapBindings, OneEntryPerBoneAndPerJoint)
{
    boundArm a;
    a.bind.addBinding(a.shoulder, a.rig.root);
    a.bind.addBinding(a.elbow, a.rig.arm);
    // Binding a bound bone replaces its entry; a bound joint moves to the new bone.
    a.bind.addBinding(a.elbow, a.rig.root);
    EXPECT_EQ(a.pairs(), (pairList{{"elbow", "root"}}));
    a.bind.addBinding(a.shoulder, a.rig.arm);
    a.bind.addBinding(a.shoulder, a.rig.root);
    EXPECT_EQ(a.pairs(), (pairList{{"shoulder", "root"}}));
    EXPECT_EQ(a.bind.findBindingByJoint(a.elbow), nullptr);
    EXPECT_EQ(a.bind.findBindingByBone(a.rig.root)->joint, a.shoulder);

    // A renamed bone is found under its new name, while resolving still looks its key up and
    // drops the entry once no bone has that key.
    a.bind.addBinding(a.elbow, a.rig.arm);
    a.rig.arm->setName("forearm");
    EXPECT_EQ(a.bind.findBindingByBoneName("forearm")->joint, a.elbow);
    EXPECT_EQ(a.bind.findBindingByBoneName("arm"), nullptr);
    a.bind.resolveBones(a.rig.root);
    EXPECT_EQ(a.pairs(), (pairList{{"shoulder", "root"}}));
    a.rig.arm->setName("arm");
}

TEST(MocapBindings, RoundTripThroughTheStoreAndTheProjectFile)
{
    const std::string meta = tvk::test::scratchPath("project_meta.json").string();
    ASSERT_TRUE(writeStringToFile(meta, R"({"override_frame_ranges":{},"composite_clips":{"c":[]},"GroupBones":[]})"));
    MocapUtil::getBindStore() = json::object();
    {
        boundArm a;
        a.bind.addBinding(a.elbow, a.rig.arm);
        a.bind.addBinding(a.shoulder, a.rig.root);
        const float turn[3] = {0.5f, 1.0f, 1.5f};
        a.bind.setPlacementSettings(false, true, false, turn, true, 15.0f, a.elbow);
        a.bind.displacementScale = 0.35f;
        a.bind.velScale = 1.25f;
        a.bind.justRootDisplacement = false;
        a.bind.poseMode = 1;
        a.bind.saveBindToStore();
    }
    ASSERT_TRUE(MocapUtil::saveBindStore(meta));
    // Every member is written back, sorted by key and indented by four spaces.
    const std::string text = tvk::test::fileBytes(meta);
    EXPECT_EQ(text.substr(0, 44), "{\n    \"GroupBones\": [],\n    \"MOCAP_BINDS\": {");
    EXPECT_NE(text.find("\n    \"composite_clips\": {\n        \"c\": []"), std::string::npos) << text;
    EXPECT_NE(text.find("\"pose_mode\": \"CHILD\""), std::string::npos);

    MocapUtil::getBindStore() = json::object();
    ASSERT_TRUE(MocapUtil::loadBindStore(meta));
    boundArm b;
    b.bind.restoreBindFromStore(b.rig.root, &b.motion);
    EXPECT_EQ(b.pairs(), (pairList{{"elbow", "arm"}, {"shoulder", "root"}}));
    EXPECT_EQ(b.bind.bindings[0].bone, b.rig.arm);
    EXPECT_FALSE(b.bind.trackX);
    EXPECT_TRUE(b.bind.trackY);
    EXPECT_EQ(b.bind.angles, (std::array<float, 3>{0.5f, 1.0f, 1.5f}));
    EXPECT_TRUE(b.bind.hasRemoveYRotationJoint);
    EXPECT_EQ(b.bind.removeYRotationJoint, b.elbow);
    EXPECT_FLOAT_EQ(b.bind.displacementScale, 0.35f);
    EXPECT_FLOAT_EQ(b.bind.velScale, 1.25f);
    EXPECT_FALSE(b.bind.justRootDisplacement);
    EXPECT_EQ(b.bind.poseMode, 1);
    // The placement size is not stored.
    EXPECT_FLOAT_EQ(b.bind.placementSize, 1.0f);

    // A file without the member leaves the store as it is.
    ASSERT_TRUE(writeStringToFile(meta, R"({"GroupBones":[]})"));
    EXPECT_FALSE(MocapUtil::loadBindStore(meta));
    EXPECT_TRUE(MocapUtil::getBindStore().contains("/motions/walk.bvh"));
    // A file that is not JSON is not overwritten.
    ASSERT_TRUE(writeStringToFile(meta, "{not json"));
    EXPECT_FALSE(MocapUtil::saveBindStore(meta));
    EXPECT_EQ(tvk::test::fileBytes(meta), "{not json");
    MocapUtil::getBindStore() = json::object();
}

TEST(MocapBindings, ReadingKeepsWhatTheStoreDoesNotSay)
{
    boundArm a;
    a.bind.addBinding(a.elbow, a.rig.arm);
    a.bind.poseMode = 1;
    a.bind.velScale = 3.0f;
    // Not in the store at all: bindings and settings stay.
    a.bind.readJSON(json::object(), a.rig.root, &a.motion);
    EXPECT_EQ(a.pairs(), (pairList{{"elbow", "arm"}}));

    // An unknown pose mode, a missing bone or joint, values of other types and short angle
    // lists change nothing of their own.
    const json stored = {{"/motions/walk.bvh",
                          {{"BINDINGS",
                            {{{"target_bone_key", "root"}, {"mocap_joint_name", "shoulder"}},
                             {{"target_bone_key", "tail"}, {"mocap_joint_name", "elbow"}},
                             {{"target_bone_key", "arm"}, {"mocap_joint_name", "knee"}},
                             {{"target_bone_key", 4}, {"mocap_joint_name", "elbow"}}}},
                           {"mocap_track_x", "yes"},
                           {"mocap_angles", {1.0, 2.0}},
                           {"remove_y_rotation_joint", "nobody"},
                           {"vel_scale", "fast"},
                           {"pose_mode", ""}}}};
    a.bind.readJSON(stored, a.rig.root, &a.motion);
    EXPECT_EQ(a.pairs(), (pairList{{"shoulder", "root"}}));
    EXPECT_TRUE(a.bind.trackX);
    EXPECT_EQ(a.bind.angles, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(a.bind.hasRemoveYRotationJoint);
    EXPECT_FLOAT_EQ(a.bind.velScale, 3.0f);
    EXPECT_EQ(a.bind.poseMode, 1);

    // A mode other than 0 and 1 is written as "".
    a.bind.poseMode = 5;
    json out = json::object();
    a.bind.writeJSON(out);
    EXPECT_EQ(out["/motions/walk.bvh"]["pose_mode"], "");
    EXPECT_EQ(out["/motions/walk.bvh"]["remove_y_rotation_joint"], "");
}
