// One clip holding a motor of every kind the program makes: bone motors of every type, a deform
// motor of every type, a sphere warp and a force field, each installed by type name. The clip
// is baked, saved and read back through the factories, baked again and exported: the second
// bake draws what the first drew, and the runtime player draws what the editor's playback draws.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "editor_character.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/motor_factories.h"
#include "motors/motor_install.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "support/report_capture.h"

using namespace editortest;

namespace {

// Nine blocks in three rows of three.
unsigned nineBlocks(int x, int y)
{
    const int cx = (x - 15) % 95;
    const int cy = (y - 15) % 65;
    return x >= 15 && y >= 15 && cx < 70 && cy < 40 ? 0xff3366ccu : 0u;
}

// The bone motor types, each with the number of bones of its chain.
struct boneMotorCase {
    const char* type;
    int bones;
};

const boneMotorCase kBoneMotors[] = {
    {"meshFKMotor", 1},
    {"meshFreeFKMotor", 1},
    {"meshRotateCycleMotor", 1},
    {"meshMoveBounceMotor", 1},
    {"meshIKMotor", 2},
    {"meshIKRotateMotor", 2},
    {"meshSmoothIKMotor", 2},
    {"meshLegMotor", 3},
    {"meshSmoothIKRotateMotor", 2},
    {"meshPathBoneMotor", 2},
    {"meshCustomCycleMotor", 2},
    {"meshBendPhysicsMotor", 2},
    {"meshSmoothBendPhysicsMotor", 2},
    {"meshPinRopePhysicsMotor", 3},
};

// One per region but the last, which the warp turns.
const char* const kDeformMotors[] = {
    "meshDeformFlapMotor",  "meshDeformCageMotor",  "meshDeformControlPtsMotor", "meshDeformPhysicsMotor",
    "meshDeformBlinkMotor", "meshDeformXformMotor", "meshDeformGridMotor",       "meshDeformPolyMotor"};

// A character of nine regions, each carried by a chain of its own hung from a small root,
// its points weighted wholly to the chain bone over them.
struct nineRegionCharacter : editorCharacter {
    meshDeformMotorManager deformMotors;
    meshWarpMotorManager warpMotors;
    forceFieldMotorManager fields;
    // One chain per bone motor, first bone first; the first nine carry the regions in rows
    // from the top.
    std::vector<std::vector<meshBone*>> chains;

    explicit nineRegionCharacter(const std::filesystem::path& folder)
    {
        std::vector<std::unique_ptr<meshTriPackage>> packages = meshImage(folder, 9);
        std::sort(packages.begin(), packages.end(), [](const auto& a, const auto& b) {
            const glm::vec2 pa = a->getBoundingBox().first, pb = b->getBoundingBox().first;
            return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
        });

        root = new meshBone("root", pt({-0.1f, 0.0f}), pt({0.0f, 0.0f}), glm::mat4(1.0f));
        root->setTagId(rig.nextBoneTagId());
        root->computeRestParentTransforms();
        rig.setRootBone(root);
        std::vector<meshTriPackage*> regions;
        for (size_t k = 0; k < packages.size(); ++k) {
            regions.push_back(packages[k].release());
            regions.back()->setName("region_" + std::to_string(k));
            regions.back()->computeFinalPts();
            rig.addTriPackage(regions.back());
        }
        // The chains past the ninth lie over the first regions but carry none of their points.
        for (size_t k = 0; k < std::size(kBoneMotors); ++k) {
            meshTriPackage* region = regions[k % regions.size()];
            const auto [lo, hi] = region->getBoundingBox();
            const float midY = 0.5f * (lo.y + hi.y);
            const int count = kBoneMotors[k].bones;
            const float step = (hi.x - lo.x) / float(count);
            std::vector<meshBone*> chain;
            meshBone* parent = root;
            for (int i = 0; i < count; ++i) {
                const glm::vec2 start(lo.x + step * float(i), midY);
                auto* bone = new meshBone("chain_" + std::to_string(k) + "_" + std::to_string(i), pt(start),
                                          pt(start + glm::vec2(step, 0.0f)), parent->getRestEndMat());
                bone->setTagId(rig.nextBoneTagId());
                parent->addChild(bone);
                bone->computeRestParentTransforms();
                chain.push_back(bone);
                parent = bone;
            }
            for (int i = 0; k < regions.size() && i < count; ++i) {
                std::vector<float>& weights = region->getBoneWeights(chain[size_t(i)]->getName());
                for (const glm::vec2& p : region->getFinalTriPts())
                    weights.push_back(std::min(int((p.x - lo.x) / step), count - 1) == i ? 1.0f : 0.0f);
            }
            chains.push_back(chain);
        }
        rig.fillMissingBoneWeights();
        buildPosed();
        warpMotors.setName("clip");
        deformMotors.setName("clip");
        fields.setName("clip");
        motors.setForceFieldManager(&fields);
        deformMotors.setForceFieldManager(&fields);
    }

    meshRenderRegion* region(size_t k) { return posed->getRegionsMap().at("region_" + std::to_string(k)); }

    void bakeAll()
    {
        meshBoneUtil::computeAnimationCaches(0, kLastFrame, &boneCache, &motors, &displacementCache,
                                             &uvWarpCache, &opacityCache, &deformMotors, nullptr, &warpMotors,
                                             nullptr, &fields, nullptr, posed->getRootBone(),
                                             posed->getBonesMap(), posed->getRegionsMap());
    }

    // The four managers as one text.
    std::string save()
    {
        rapidjson::Document doc(rapidjson::kObjectType);
        auto& alloc = doc.GetAllocator();
        dataExSerialize::dataNode::runPrepareWrite(&motors, doc);
        motors.dataWrite(doc);
        dataExSerialize::dataNode::runPrepareWrite(&deformMotors, doc);
        deformMotors.dataWrite(doc);
        dataExSerialize::dataNode::runPrepareWrite(&warpMotors, doc);
        warpMotors.dataWrite(doc);
        dataExSerialize::dataNode::runPrepareWrite(&fields, doc);
        fields.dataWrite(doc);
        doc.AddMember("bones", rapidjson::Value(motors.getValue(), alloc), alloc);
        doc.AddMember("deform", rapidjson::Value(deformMotors.getValue(), alloc), alloc);
        doc.AddMember("warp", rapidjson::Value(warpMotors.getValue(), alloc), alloc);
        doc.AddMember("fields", rapidjson::Value(fields.getValue(), alloc), alloc);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        return buffer.GetString();
    }

    // Replaces every motor by those the text holds, made through the factories and bound to
    // the regions as the project's region links bind them.
    void restore(const std::string& text)
    {
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        ASSERT_FALSE(doc.HasParseError());
        motors.dataReadBack(doc, doc["bones"], root->getAllChildren(), meshBoneUtil::createBonesMotor);
        deformMotors.dataReadBack(doc, doc["deform"], meshBoneUtil::createDeformMotor);
        warpMotors.dataReadBack(doc, doc["warp"]);
        fields.dataReadBack(doc, doc["fields"]);
        for (meshDeformMotor* motor : deformMotors.getMotors()) {
            motor->setRegion(posed->getRegionWithId(motor->getRegionId()));
            motor->setBonesMap(&posed->getBonesMap());
        }
        for (meshWarpMotor* motor : warpMotors.getMotors()) {
            const std::vector<int32_t> ids = motor->getRegionIds();
            motor->clearRegions();
            for (int32_t id : ids)
                motor->addRegion(posed->getRegionWithId(id));
        }
    }
};

// Keys the curve at the last frame with its first key's value plus delta.
void keyEnd(interpolatorManager& motor, const std::string& name, float delta)
{
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    ASSERT_NE(curve, nullptr) << name;
    curve->setKey(float(kLastFrame), curve->getPointValueAtTime(0.0f) + delta);
}

// Replaces the curve by one key at frame 0.
void keyConstant(interpolatorManager& motor, const std::string& name, float value)
{
    ASSERT_NE(motor.getInterpolator(name), nullptr) << name;
    motor.setInterpolator(name, new bezierPathSplineInterpolator(0.0f, value));
}

class EveryMotorClip : public editorToPlayerTest {};

} // namespace

TEST_F(EveryMotorClip, SavesRestoresBakesAndExportsWithEveryMotorType)
{
    writeImage(path("character.png"), nineBlocks);
    nineRegionCharacter editor(dir);
    ASSERT_EQ(editor.chains.size(), std::size(kBoneMotors));

    std::string message;
    tvk::test::captureReports();
    for (size_t k = 0; k < editor.chains.size(); ++k)
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(0.0f, &editor.motors, kBoneMotors[k].type,
                                                   editor.chains[k], message))
            << kBoneMotors[k].type << ": " << message;
    for (size_t k = 0; k < std::size(kDeformMotors); ++k)
        ASSERT_TRUE(meshBoneUtil::installDeformMotor(0.0f, &editor.deformMotors, editor.region(k),
                                                     &editor.posed->getBonesMap(), kDeformMotors[k]));
    ASSERT_TRUE(meshBoneUtil::installWarpMotor(0.0f, &editor.warpMotors, "meshSphereWarpMotor"));
    ASSERT_TRUE(meshBoneUtil::installForceFieldMotor(0.0f, &editor.fields, "forceFieldDirectionMotor"));
    tvk::test::takeReports();

    // Each motor moves its region over the clip. The procedural ones move by their defaults;
    // sizes of targets and bounces are brought down to the regions'.
    auto bone = [&](size_t k) -> meshBonesMotor& {
        return *editor.motors.getMotorsWithBone(editor.chains[k][0])[0];
    };
    keyEnd(bone(0), "angle", 25.0f);
    keyEnd(bone(1), "angle", -20.0f);
    keyEnd(bone(1), "posY", 0.05f);
    keyConstant(bone(3), "ampX", 0.05f);
    keyConstant(bone(3), "ampY", 0.08f);
    for (size_t k : {4, 6})
        keyEnd(bone(k), "targetY", 0.1f);
    for (size_t k : {5, 7, 8}) {
        keyConstant(bone(k), "width", 0.1f);
        keyConstant(bone(k), "height", 0.06f);
    }
    auto deform = [&](size_t k) -> meshDeformMotor& {
        return *editor.deformMotors.findMotorForRegion(editor.region(k));
    };
    keyEnd(deform(1), "Point2Y", 0.05f);
    keyEnd(deform(5), "scaleX", 0.3f);
    keyEnd(deform(6), "Point_2_3_Y", 0.05f);
    keyEnd(deform(7), "Point_5_Y", 0.05f);
    meshWarpMotor& warp = *editor.warpMotors.getMotors()[0];
    warp.addRegion(editor.region(8));
    keyEnd(warp, "RotateY", 40.0f);
    // The field blows on the soft body and the three physics chains.
    const int32_t fieldId = editor.fields.getMotors()[0]->getUniqueId();
    deform(3).addForceFieldId(fieldId);
    for (size_t k : {11, 12, 13})
        bone(k).addForceFieldId(fieldId);

    const std::vector<float> rest = editor.skin();
    editor.bakeAll();
    ASSERT_TRUE(editor.boneCache.isAllReady());
    std::vector<std::vector<float>> drawn;
    for (int frame = 0; frame <= kLastFrame; ++frame)
        drawn.push_back(editor.drawnFromCache(float(frame)));
    // Every region moves.
    for (size_t k = 0; k < 9; ++k) {
        const meshRenderRegion& region = *editor.region(k);
        float moved = 0.0f;
        for (const std::vector<float>& frame : drawn)
            for (int i = region.getStartPtIndex(); i <= region.getEndPtIndex(); ++i)
                moved = std::max({moved, std::abs(frame[3 * i] - rest[3 * i]),
                                  std::abs(frame[3 * i + 1] - rest[3 * i + 1])});
        EXPECT_GT(moved, 1e-3f) << "region " << k;
    }

    // Read back, the motors save as they were saved and bake as they baked.
    const std::string saved = editor.save();
    editor.restore(saved);
    ASSERT_EQ(editor.motors.getMotors().size(), std::size(kBoneMotors));
    ASSERT_EQ(editor.deformMotors.getMotors().size(), 8u);
    ASSERT_EQ(editor.warpMotors.getMotors().size(), 1u);
    ASSERT_EQ(editor.fields.getMotors().size(), 1u);
    EXPECT_TRUE(editor.fields.getUnreadMotors().empty());
    EXPECT_TRUE(editor.motors.getUnreadMotors().getKeys().empty());
    // Curves are saved in the order of their map, which is not the order they were read in.
    rapidjson::Document first, second;
    first.Parse(saved.c_str());
    second.Parse(editor.save().c_str());
    EXPECT_TRUE(first == second) << "the restored clip saves differently";
    for (size_t k = 0; k < std::size(kDeformMotors); ++k)
        EXPECT_EQ(deform(k).getTypeName(), kDeformMotors[k]);

    editor.bakeAll();
    ASSERT_TRUE(editor.boneCache.isAllReady());
    playerCharacter played(editor, dir, "every_motor");
    for (int frame = 0; frame <= kLastFrame; ++frame) {
        const std::vector<float> again = editor.drawnFromCache(float(frame));
        EXPECT_LE(largestGap(again.data(), drawn[frame]), 1e-5f) << "frame " << frame;
        EXPECT_LE(largestGap(played.pointsAtFrame(frame), again), 1e-4f) << "frame " << frame;
    }
}
