// The capture, path and physics chain motors on the road from the editor to a game: each
// motor's clip is saved and read back, baked (twice, to the same bits) and exported, and the
// runtime player poses it as the editor posed the motor it started from.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "editor_character.h"
#include "model/mesh_anim_data_capture.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/bone/mesh_custom_cycle_motor.h"
#include "motors/bone/mesh_path_bone_motor.h"
#include "motors/framework/force_field_source.h"
#include "motors/motor_factories.h"
#include "motors/scene/mesh_path_motor.h"

using namespace editortest;

namespace {

// The arm's rest points, first bone's start first.
std::vector<glm::vec2> armPoints(const editorCharacter& editor)
{
    // Gives one point more than there are bones, so bone i runs from point i to point i + 1. This
    // relies on each bone starting where the one before it ends.
    std::vector<glm::vec2> out{glm::vec2(editor.arm.front()->getWorldRestStartPt())};
    for (const meshBone* bone : editor.arm) {
        out.emplace_back(bone->getWorldRestEndPt());
    }
    return out;
}

// Twelve frames of the arm waving: every joint bends by the same angle, swinging back and forth.
meshAnimDataCapture waveCapture(const editorCharacter& editor)
{
    const std::vector<glm::vec2> rest = armPoints(editor);
    meshAnimDataCapture capture("wave");
    for (int frame = 0; frame < 12; ++frame) {
        // The step of 0.5236 radians makes twelve frames one full sine period (12 * 0.5236 is
        // about 6.283), so frame 12 would match frame 0 and the capture can repeat without a jump.
        const float bend = 0.35f * std::sin(float(frame) * 0.5236f);
        glm::vec2 joint = rest.front();
        float heading = 0.0f;
        meshAnimPoseCapture& record = capture.capture_data[frame];
        for (size_t i = 0; i < editor.arm.size(); ++i) {
            // The bend adds up along the chain: at frame 3 it is about 0.35, so the first bone
            // heads 0.35 radians from the x axis, the second 0.70 and so on. Lengths come from the
            // rest pose, so no bone stretches.
            heading += bend;
            const glm::vec2 next = joint + glm::distance(rest[i], rest[i + 1]) *
                                               glm::vec2(std::cos(heading), std::sin(heading));
            // Records are keyed by the bone's tag id, so the capture has to be made from the same
            // character that plays it.
            record.setBoneData(editor.arm[i]->getTagId(), joint, next);
            joint = next;
        }
    }
    return capture;
}

// A path leaving the arm's start in a wave, forty frames long.
meshPathMotor* wavyPath(const editorCharacter& editor)
{
    const std::vector<glm::vec2> rest = armPoints(editor);
    const glm::vec2 start = rest.front();
    // The path spans twice the straight distance of the resting arm and is scaled by it, so its
    // shape does not depend on the character's size.
    const float reach = 2.0f * glm::distance(rest.front(), rest.back());
    auto* path = new meshPathMotor();
    path->setPoint(0, start);
    path->setPoint(13, start + glm::vec2(0.3f, 0.4f) * reach);
    path->setPoint(26, start + glm::vec2(0.6f, -0.4f) * reach);
    path->setPoint(40, start + glm::vec2(reach, 0.0f));
    return path;
}

// How far the arm's end is from where the root, as posed, would carry the resting arm.
float armEndOffRigid(const editorCharacter& editor)
{
    // Reads the current pose, so the frame of interest must be posed before the call. Zero means
    // that the arm's end merely followed the root.
    const meshBone* root = editor.root;
    const glm::vec2 restDir = glm::vec2(root->getWorldRestEndPt() - root->getWorldRestStartPt());
    const glm::vec2 posedDir = glm::vec2(root->getWorldEndPt() - root->getWorldStartPt());
    // The cross product over the dot product gives the signed angle from the rest direction to the
    // posed one, over the full circle and without normalising either vector.
    const float turn = std::atan2(restDir.x * posedDir.y - restDir.y * posedDir.x, glm::dot(restDir, posedDir));
    // The offset is taken from the root's end at rest, turned by that angle and attached to the
    // posed end. An offset of (1, 0) with a quarter turn becomes (0, 1).
    const glm::vec2 v = glm::vec2(editor.arm.back()->getWorldRestEndPt() - root->getWorldRestEndPt());
    const glm::vec2 rigid = glm::vec2(root->getWorldEndPt()) +
                            glm::vec2(v.x * std::cos(turn) - v.y * std::sin(turn), v.x * std::sin(turn) + v.y * std::cos(turn));
    return glm::distance(rigid, glm::vec2(editor.arm.back()->getWorldEndPt()));
}

// A breeze that blows field 3 up and to the left, harder further right.
class breeze : public forceFieldSource {
public:
    glm::vec2 sumForceAt(const glm::vec2& point, const std::vector<int>& ids) const override
    {
        glm::vec2 sum(0.0f);
        for (int id : ids) {
            // At x = 0 the force is (-2, 6); at x = 100 the factor is 2 and it is (-4, 12). Other
            // ids add nothing, so a motor that is not given id 3 feels no wind.
            sum += id == 3 ? glm::vec2(-2.0f, 6.0f) * (1.0f + 0.01f * point.x) : glm::vec2(0.0f);
        }
        return sum;
    }
};

// The cast is unchecked, so this may be called only for motors that are a meshBendPhysicsMotor or
// derive from it. Gravity has two different keys so that a changing value passes through saving
// and baking too.
void setPhysics(meshBonesMotor* motor, int mode)
{
    static_cast<meshBendPhysicsMotor*>(motor)->setPhysicsMode(mode);
    motor->setInterpolator("stiffness", keys({{0, 20}}));
    motor->setInterpolator("stretchStiffness", keys({{0, 200}}));
    motor->setInterpolator("damping", keys({{0, 10}}));
    motor->setInterpolator("gravityFactor", keys({{0, 0.01f}, {12, 0.03f}}));
    motor->setInterpolator("fadeStiffnessRatio", keys({{0, 0.9f}}));
}

// `type` is both the name given to the factory and the type name expected after reading back.
// `configure` runs when the bone chain is already set.
struct chainCase {
    const char* type;
    std::function<void(meshBonesMotor*, const editorCharacter&)> configure;
};

class ChainClipToPlayer : public editorToPlayerTest {};

// Every baked bone of every frame, as stored.
std::vector<std::pair<glm::vec4, glm::vec4>> bakedBones(editorCharacter& editor)
{
    // The names are collected once, so the bones come in the same order on each frame and two
    // results can be compared position by position.
    std::vector<std::string> names;
    for (const auto& [name, bone] : editor.posed->getBonesMap()) {
        names.push_back(name);
    }
    std::vector<std::pair<glm::vec4, glm::vec4>> out;
    for (int frame = 0; frame <= kLastFrame; ++frame) {
        const auto bones = editor.boneCache.interpolateBonesAtTime(names, float(frame));
        out.insert(out.end(), bones.begin(), bones.end());
    }
    return out;
}

} // namespace

// The expected points come from the motor before it is saved, so the final comparison covers
// saving, reading back, baking, exporting and playing together. An error in one of these steps
// shows up as a gap there.
TEST_F(ChainClipToPlayer, PlayerPosesEachRestoredChainMotorsBakedClipAsTheEditorPosedTheOriginal)
{
    const chainCase cases[] = {
        {"meshCustomCycleMotor",
         [](meshBonesMotor* m, const editorCharacter&) {
             // The name must match the capture made by waveCapture().
             static_cast<meshCustomCycleMotor*>(m)->setCaptureName("wave");
             m->setInterpolator("speed", keys({{0, 24}}));
             m->setInterpolator("phase", keys({{0, 0.1f}}));
             m->setInterpolator("angle", keys({{0, 0}, {12, 20}}));
             m->setInterpolator("scale", keys({{0, 1}, {12, 0.8f}}));
         }},
        {"meshPathBoneMotor",
         [](meshBonesMotor* m, const editorCharacter&) {
             static_cast<meshPathBoneMotor*>(m)->setPathId(1);
             m->setInterpolator("speed", keys({{0, 1.5f}}));
             m->setInterpolator("scale", keys({{0, 6}}));
             m->setInterpolator("keepLength", keys({{0, 20}, {12, 80}}));
             m->setInterpolator("angle", keys({{0, 0}, {12, 15}}));
         }},
        {"meshBendPhysicsMotor", [](meshBonesMotor* m, const editorCharacter&) { setPhysics(m, 0); }},
        {"meshBendPhysicsMotor",
         [](meshBonesMotor* m, const editorCharacter&) {
             setPhysics(m, 1);
             // The only id that the breeze answers with a force.
             m->addForceFieldId(3);
         }},
        {"meshSmoothBendPhysicsMotor", [](meshBonesMotor* m, const editorCharacter&) { setPhysics(m, 1); }},
        {"meshPinRopePhysicsMotor",
         [](meshBonesMotor* m, const editorCharacter& editor) {
             setPhysics(m, 1);
             // The pin moves by (-0.2, -0.15), a distance of 0.25, between frames 0 and 12, so the
             // rope's end has to follow a moving target.
             m->setInterpolator("pinX", keys({{0, editor.armEnd.x}, {12, editor.armEnd.x - 0.2f}}));
             m->setInterpolator("pinY", keys({{0, editor.armEnd.y}, {12, editor.armEnd.y - 0.15f}}));
         }},
    };
    for (const chainCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case gets a fresh character, so motors and baked frames do not carry over from the
        // previous one.
        editorCharacter editor(dir, 3);
        meshAnimCaptureManager captures;
        captures.setRigRoot(editor.root);
        captures.addCapture(waveCapture(editor));
        // The three managers are handed over by address and must stay alive through the posing and
        // baking below. All of them are set in each case, although a motor may use just one or
        // none.
        editor.motors.setAnimCaptureManager(&captures);
        meshPathMotorManager paths;
        paths.addMotor(wavyPath(editor));
        editor.motors.setPathMotorManager(&paths);
        breeze fields;
        editor.motors.setForceFieldManager(&fields);

        // The root turns as well, so the arm's motor works on a moving parent. This is also why
        // armEndOffRigid() takes the root's motion out.
        editor.addFK(editor.root, "motor_1", keys({{0, 0}, {6, 10}, {12, -8}}), keys({{0, 0}}));
        meshBonesMotor* motor = meshBoneUtil::createBonesMotor(c.type);
        ASSERT_NE(motor, nullptr);
        // The name is how the motor is found again after reading back.
        motor->setName("motor_2");
        ASSERT_TRUE(motor->setBoneChain(editor.arm));
        c.configure(motor, editor);
        motor->setupMotor();
        editor.motors.addMotor(motor);

        std::vector<std::vector<float>> expected;
        float largestBend = 0.0f;
        for (int frame = 0; frame <= kLastFrame; ++frame) {
            // Posing comes first in the loop because armEndOffRigid() measures the pose that is
            // left behind.
            expected.push_back(editor.skinnedAtFrame(frame));
            largestBend = std::max(largestBend, armEndOffRigid(editor));
        }
        // Without this check a motor that does nothing would pass, since the editor and the player
        // would agree on an unmoved arm.
        EXPECT_GT(largestBend, 0.05f) << "the motor moves the arm";

        rapidjson::Document doc(rapidjson::kObjectType);
        dataExSerialize::dataNode::runPrepareWrite(&editor.motors, doc);
        editor.motors.dataWrite(doc);
        rapidjson::Document saved;
        // CopyFrom makes a deep copy with its own allocator, so the saved data does not depend on
        // the motors that are about to be read back.
        saved.CopyFrom(editor.motors.getValue(), saved.GetAllocator());
        editor.motors.dataReadBack(saved, saved, editor.root->getAllChildren(), meshBoneUtil::createBonesMotor);
        // Two motors, the root's and the arm's, show that reading back replaced the list instead
        // of adding to it. From here on the old `motor` pointer is not used.
        ASSERT_EQ(editor.motors.getMotors().size(), 2u);
        EXPECT_EQ(editor.motors.findMotorByName("motor_2")->getTypeName(), c.type);

        editor.bake();
        ASSERT_TRUE(editor.boneCache.isAllReady());
        // The result is copied out before the second bake, which writes to the same cache.
        const auto firstBake = bakedBones(editor);
        editor.bake();
        const auto secondBake = bakedBones(editor);
        ASSERT_EQ(firstBake.size(), secondBake.size());
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
        // different. The sizes are asserted equal first because the length is taken from the first
        // bake alone.
        EXPECT_EQ(std::memcmp(firstBake.data(), secondBake.data(), firstBake.size() * sizeof(firstBake[0])), 0)
            << "baking the same clip twice gives the same bits";

        // Built after baking, since the player is to show the baked clip and not the live motors.
        playerCharacter played(editor, dir, "chain");
        for (int frame = 0; frame <= kLastFrame; ++frame) {
            // A small tolerance is allowed here, unlike between the two bakes, because the player
            // reaches the points by a different route from the editor's.
            EXPECT_LE(largestGap(played.pointsAtFrame(frame), expected[frame]), 1e-4f) << "frame " << frame;
        }
    }
}
