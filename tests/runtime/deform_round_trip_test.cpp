// Each region deform motor's clip, saved and read back, baked and exported as a runtime
// character file: the runtime player draws the deformed arm as the editor's playback draws it.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "editor_character.h"
#include "foundation/vector_util.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_factories.h"

using namespace editortest;

namespace {

// The arm region's rest box.
struct restBox {
    glm::vec2 min;
    glm::vec2 max;
    glm::vec2 size() const { return max - min; }
    // Takes fractions of the box: at(0, 0) is min, at(1, 1) is max. Writing the cases in fractions
    // keeps them independent of the size the arm is meshed at.
    glm::vec2 at(float fx, float fy) const { return min + size() * glm::vec2(fx, fy); }
};

// The curve has to exist already, from the motor's defaults or from setInterpolator. A failed
// assertion returns from this helper only, so the calling test carries on.
void keyAt(meshDeformMotor& motor, const std::string& name, float frame, float value)
{
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    ASSERT_NE(curve, nullptr) << name;
    curve->setKey(frame, value);
}

struct motorCase {
    // Labels the case in failure messages, since the same type can appear twice with different
    // settings.
    const char* what;
    const char* type;
    // Keys the installed motor's curves (or lays its lattice or control points) over the box.
    std::function<void(meshDeformMotor&, const restBox&)> animate;
};

// The manager saved as JSON text and read back in place of its motors through the factory;
// the read motors are bound to the rig's regions and bones, as the region rebuild binds them.
void saveAndRead(meshDeformMotorManager& motors, meshRenderBoneComposition& posed)
{
    rapidjson::Document doc(rapidjson::kObjectType);
    dataExSerialize::dataNode::runPrepareWrite(&motors, doc);
    motors.dataWrite(doc);
    // Passing through text and a second document means the reading side gets only what JSON can
    // carry.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    motors.getValue().Accept(writer);
    rapidjson::Document back;
    back.Parse(buffer.GetString());
    ASSERT_FALSE(back.HasParseError());
    // From here the manager holds the motors that were read, so a caller should fetch them from it
    // and not use a pointer kept from before.
    motors.dataReadBack(back, back, meshBoneUtil::createDeformMotor);
    for (meshDeformMotor* motor : motors.getMotors()) {
        // Text cannot carry pointers, so the region is looked up again by its saved name, and the
        // bones map is set anew, before anything is baked.
        motor->setRegion(posed.getRegionsMap().at(motor->getRegionName()));
        motor->setBonesMap(&posed.getBonesMap());
    }
}

class DeformClipToPlayer : public editorToPlayerTest {};

} // namespace

TEST_F(DeformClipToPlayer, PlayerDrawsEachRestoredDeformMotorsBakedClipAsTheEditorPlaysItBack)
{
    const motorCase cases[] = {
        {"cage", "meshDeformMeanValueMotor",
         [](meshDeformMotor& m, const restBox& box) {
             auto& cage = static_cast<meshDeformMeanValueMotor&>(m);
             // The cage curves hold positions, not offsets, so each key starts from the rest point
             // and adds a share of the box height.
             keyAt(m, "Point2Y", 12.0f, cage.getRestCage()[2].y + 0.4f * box.size().y);
             keyAt(m, "Point10Y", 6.0f, cage.getRestCage()[10].y - 0.3f * box.size().y);
         }},
        {"transform, normal", "meshDeformXformMotor",
         [](meshDeformMotor& m, const restBox& box) {
             keyAt(m, "scaleX", 12.0f, 1.3f);
             keyAt(m, "translateY", 12.0f, 0.3f * box.size().y);
         }},
        {"transform, fast", "meshDeformXformMotor",
         [](meshDeformMotor& m, const restBox& box) {
             static_cast<meshDeformXformMotor&>(m).setDeformType(meshDeformXformMotor::fastDeformType);
             keyAt(m, "originX", 0.0f, 0.0f);
             // Last keyed at frame 8 while the clip runs to 12, so frames past a curve's final key
             // are compared too.
             keyAt(m, "scaleY", 8.0f, 1.6f);
             keyAt(m, "translateX", 12.0f, 0.1f * box.size().x);
         }},
        {"soft body", "meshDeformSoftBodyMotor",
         [](meshDeformMotor& m, const restBox& box) {
             auto& body = static_cast<meshDeformPBDMotor&>(m);
             // Constrains the points in the first 15% of the arm's length and leaves the rest free
             // to move under gravity. With min.x 10 and a width of 100, those are the points with
             // x below 25.
             for (int i = 0; i < m.getRegion()->getNumPts(); ++i)
                 if (m.getRegion()->getRestPtXY(i).x < box.at(0.15f, 0).x) body.addConstrainedPoint(i);
             keyAt(m, "gravity", 0.0f, 400.0f * box.size().y);
         }},
        {"grid", "meshDeformGridMotor",
         [](meshDeformMotor& m, const restBox& box) {
             auto& grid = static_cast<meshDeformGridMotor&>(m);
             grid.initGridFromRegion(3, true, 0.0f);
             // The grid must exist before a point index can be asked for. Integer division picks
             // the middle column: a resolution of 7 gives column 3.
             grid.moveGridPts({grid.getGrid()->getPtIndex(grid.getGridResX() / 2, 2)},
                              glm::vec2(0, 0.4f * box.size().y), 8.0f);
         }},
        {"control points", "meshDeformControlPtsMotor",
         [](meshDeformMotor& m, const restBox& box) {
             auto& points = static_cast<meshDeformControlPtsMotor&>(m);
             const glm::vec2 centre = box.at(0.6f, 0.5f);
             // The names are free to choose; addControlPt ties them to the point in the order x,
             // y, angle, scale x, scale y. The curves are set first because keyAt finds them by
             // name, and they start at the rest position with no turn and unit scale.
             const char* names[] = {"Pos1X", "Pos1Y", "Angle1", "Scale1X", "Scale1Y"};
             const float values[] = {centre.x, centre.y, 0, 1, 1};
             for (int k = 0; k < 5; ++k)
                 m.setInterpolator(names[k], new bezierPathSplineInterpolator(0.0f, values[k]));
             points.addControlPt(meshDeformControlPt(centre, 0.2f * box.size().x), names[0], names[1],
                                 names[2], names[3], names[4]);
             keyAt(m, "Pos1Y", 12.0f, centre.y + 0.5f * box.size().y);
             keyAt(m, "Angle1", 12.0f, 25.0f);
         }},
        {"control points, post bindings", "meshDeformControlPtsMotor",
         [](meshDeformMotor& m, const restBox& box) {
             auto& points = static_cast<meshDeformControlPtsMotor&>(m);
             // Near the tip, over the second arm bone, which motor_2 turns: there a displacement
             // applied before skinning lands elsewhere than one applied after it.
             const glm::vec2 tip = box.at(0.9f, 0.5f);
             const char* names[] = {"PosAX", "PosAY", "AngleA", "ScaleAX", "ScaleAY"};
             const float values[] = {tip.x, tip.y, 0, 1, 1};
             for (int k = 0; k < 5; ++k)
                 m.setInterpolator(names[k], new bezierPathSplineInterpolator(0.0f, values[k]));
             points.addControlPt(meshDeformControlPt(tip, 0.15f * box.size().x), names[0], names[1], names[2],
                                 names[3], names[4]);
             points.setUsePostBindings(true);
             keyAt(m, "PosAX", 12.0f, tip.x + 0.2f * box.size().x);
             keyAt(m, "ScaleAY", 6.0f, 2.0f);
         }},
    };
    for (const motorCase& c : cases) {
        SCOPED_TRACE(c.what);
        editorCharacter editor(dir, 2);
        // The bones move as well, so the comparison covers displacements combined with skinning
        // and not just a deformed rest shape.
        editor.addFK(editor.root, "motor_1", keys({{0, 0}, {6, 12}, {12, -6}}), keys({{0, 0}}));
        editor.addFK(editor.arm[1], "motor_2", keys({{0, 0}, {12, 40}}), keys({{0, 0}}));
        meshRenderRegion* arm = editor.posed->getRegionsMap().at("arm");
        std::vector<glm::vec2> rest;
        for (int i = 0; i < arm->getNumPts(); ++i)
            rest.push_back(arm->getRestPtXY(i));
        const auto [mn, mx] = VectorUtil::getMinMaxPts(rest);
        const restBox box{mn, mx};

        meshDeformMotorManager deformMotors;
        meshDeformMotor* motor = meshBoneUtil::createDeformMotor(c.type);
        ASSERT_NE(motor, nullptr);
        // The order matters: the cases read the region and the rest cage, and keyAt needs the
        // default curves, so both come before animate. onInstall follows once the keys are in
        // place.
        motor->installOnRegion(arm, &editor.posed->getBonesMap());
        motor->createDefaultInterpolators(0.0f);
        c.animate(*motor, box);
        motor->onInstall();
        motor->setName(deformMotors.makeUniqueMotorName());
        deformMotors.addMotor(motor);
        saveAndRead(deformMotors, *editor.posed);
        ASSERT_EQ(deformMotors.getMotors().size(), 1u);

        editor.bake(&deformMotors);
        // The export and the expected points below both read this cache, so an incomplete bake
        // stops the test here.
        ASSERT_TRUE(editor.displacementCache.isAllReady());
        playerCharacter played(editor, dir, "bend");
        float largestBend = 0.0f;
        for (int frame = 0; frame <= kLastFrame; ++frame) {
            const std::vector<float> expected = editor.drawnFromCache(float(frame));
            // largestGap takes its length from the second argument, as the player's points come as
            // a bare pointer.
            EXPECT_LE(largestGap(played.pointsAtFrame(frame), expected), 1e-4f) << "frame " << frame;
            // Must follow drawnFromCache for the same frame: it skins the pose left there with
            // displacements switched off, so the gap is the motor's effect alone.
            largestBend =
                std::max(largestBend, largestGap(expected.data(), editor.skinWithoutDisplacements()));
        }
        // Without this, a motor that did nothing would pass, since both sides would draw the same
        // undeformed arm. For a box 30 high the largest shift must exceed 1.5.
        EXPECT_GT(largestBend, 0.05f * box.size().y) << "the motor bends the arm";
    }
}
