/*
 * Checks how a manager steps deform motors, either in a parallel pass or through a forest of
 * parent and child nodes, and how both are saved and loaded. Motors are installed on regions first
 * and then handed to the manager; prepareForBake() sorts them into the parallel list or binds them
 * to their nodes, and runStep() then writes displacements or, in the graph, final points. Nodes
 * refer to motors by id in memory and by name in JSON. That is why motors need unique names before
 * saving, and why a node can outlast its motor.
 */
#include "motors/framework/mesh_deform_motor_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "deform_test_motors.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/motor_factories.h"
#include "support/region_set.h"
#include "support/report_capture.h"

using glm::vec2;
using tvk::test::regionSet;

namespace {

// Each message prints both points in full, since one wrong coordinate says little without the
// other.
void expectNear(vec2 got, vec2 want, float tol = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tol) << "(" << got.x << ", " << got.y << ") vs (" << want.x << ", " << want.y
                                    << ")";
    EXPECT_NEAR(got.y, want.y, tol) << "(" << got.x << ", " << got.y << ") vs (" << want.x << ", " << want.y
                                    << ")";
}

// Installs a poly motor and keys constant offsets on its points.
meshDeformPolyMotor* polyMotor(meshDeformMotorManager& mgr, meshRenderRegion& region,
                               const std::vector<vec2>& offsets = {})
{
    // The motor goes to the manager as a raw pointer; a test that takes it out again with
    // removeMotor() has to delete it.
    auto* motor = new meshDeformPolyMotor();
    motor->installOnRegion(&region, nullptr);
    motor->createDefaultInterpolators(0.0f);
    // Each point has an x and a y curve. Offsets beyond the end of the list are not keyed here, so
    // those points keep the default curves.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const auto [x, y] = motor->getPointCurves(int(i));
        static_cast<bezierPathSplineInterpolator*>(x)->setKey(0.0f, offsets[i].x);
        static_cast<bezierPathSplineInterpolator*>(y)->setKey(0.0f, offsets[i].y);
    }
    // The graph is saved by motor name, so two motors with the same name could not be told apart
    // on loading. The name is chosen against the motors already added.
    motor->setName(mgr.makeUniqueMotorName());
    mgr.addMotor(motor);
    return motor;
}

std::string toText(const rapidjson::Value& v)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    // Returned as a std::string, so the text is copied before the buffer goes away.
    return buffer.GetString();
}

// Saves the manager to text and reads the text into `into`.
void roundTrip(meshDeformMotorManager& from, meshDeformMotorManager& into)
{
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&from, doc);
    from.dataWrite(doc);
    // Going through text instead of passing the value on directly means that whatever is read back
    // really was in the JSON.
    const std::string text = toText(from.getValue());
    rapidjson::Document back;
    back.Parse(text.c_str());
    ASSERT_FALSE(back.HasParseError());
    // The factory creates each motor from its type name; the manager is not tied to particular
    // motor classes.
    into.dataReadBack(back, back, meshBoneUtil::createDeformMotor);
}

// Counter-clockwise corners, split along the diagonal from (0, 0) to (10, 10).
const std::vector<vec2> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<int> kSquareTris{0, 1, 2, 0, 2, 3};
// Doubles x: the parent square becomes 20 wide.
const std::vector<vec2> kStretchX{{0, 0}, {10, 0}, {10, 0}, {0, 0}};

} // namespace

TEST(DeformMotorManager, OwnsNamesAndFindsMotors)
{
    regionSet regions;
    regions.add("a", 1, kSquare, kSquareTris);
    regions.add("b", 2, kSquare, kSquareTris);
    regions.build();

    meshDeformMotorManager mgr;
    EXPECT_EQ(mgr.getName(), "default");
    EXPECT_FLOAT_EQ(mgr.getTimeStep(), 1.0f / 24.0f);
    EXPECT_EQ(mgr.getGravity(), vec2(0, -980));
    EXPECT_EQ(mgr.makeUniqueMotorName(), "mesh_motor_1");

    auto* first = new offsetTestMotor({1, 0});
    first->setName("mesh_motor_1");
    first->installOnRegion(&regions[0], nullptr);
    auto* third = new offsetTestMotor({1, 0});
    // Leaves a gap at 2 and is not installed on a region, so it can be found by name but not
    // through a region.
    third->setName("mesh_motor_3");
    mgr.addMotor(first);
    mgr.addMotor(third);
    EXPECT_EQ(first->getManager(), &mgr);
    // The lowest free number is used, not the highest plus one: 1 and 3 are taken, so 2 comes
    // next.
    EXPECT_EQ(mgr.makeUniqueMotorName(), "mesh_motor_2");

    EXPECT_EQ(mgr.findMotorByName("mesh_motor_3"), third);
    EXPECT_EQ(mgr.findMotorById(first->id), first);
    EXPECT_EQ(mgr.findMotorById(-5), nullptr);
    EXPECT_EQ(mgr.findMotorForRegion(&regions[0]), first);
    EXPECT_EQ(mgr.findMotorForRegion(&regions[1]), nullptr);
    EXPECT_EQ(mgr.findExecRegion(first->id), nullptr) << "the test motor stays out of the graph";

    // Removal gives the motor back to the caller, who still reads its name and then deletes it.
    mgr.removeMotor(third); // not deleted
    EXPECT_EQ(mgr.getMotors().size(), 1u);
    EXPECT_EQ(third->getName(), "mesh_motor_3");
    delete third;
}

TEST(DeformMotorManager, ParallelStepZeroesAndRunsEveryRegion)
{
    regionSet regions;
    // Each region is shifted up by its own index, so results written to the wrong region would not
    // match.
    for (int k = 0; k < 40; ++k)
        regions.add("r" + std::to_string(k), k, regionSet::gridPts(3, 3, vec2(0, float(k)), 2.0f),
                    regionSet::gridTris(3, 3));
    regions.build();

    meshDeformMotorManager mgr;
    for (int k = 0; k < 40; ++k) {
        auto* flap = new meshDeformFlapMotor();
        flap->installOnRegion(&regions[k], nullptr);
        flap->createDefaultInterpolators(0.0f);
        mgr.addMotor(flap);
        // Left over from an earlier step: the manager clears it first.
        regions[k].getLocalDisplacements()[4] = vec2(100, 100);
    }
    mgr.setTime(0);
    // The parallel list is built here, so all motors must be added before this call.
    mgr.prepareForBake(0);
    EXPECT_EQ(mgr.getParallelMotors().size(), 40u);
    // runStep() returns the time after the step, one time step past the zero set above.
    EXPECT_FLOAT_EQ(mgr.runStep(), 1.0f / 24.0f);

    // The expected scale uses that new time, t = 1/24, in sin(2t + 0.5), about 0.551.
    const float s = std::sin(2.0f / 24.0f + 0.5f);
    for (int k = 0; k < 40; ++k) {
        const float baseY = float(k);
        for (int i = 0; i < 9; ++i) {
            const float y = regions[k].getRestPtXY(i).y;
            // Heights are scaled about the region's base, and the rest position is subtracted to
            // get a displacement. For k = 0 a point at y = 2 moves by 2 * 0.551 - 2, about -0.898;
            // x does not move.
            expectNear(regions[k].getLocalDisplacements()[i], vec2(0, baseY + (y - baseY) * s - y));
        }
    }
}

TEST(DeformMotorManager, SkipsPhysicsMotorsAndSerialisesMotorsSharingARegion)
{
    regionSet regions;
    regions.add("shared", 1, kSquare, kSquareTris);
    regions.add("physics", 2, kSquare, kSquareTris);
    regions.build();

    meshDeformMotorManager mgr;
    auto* a = new offsetTestMotor({1, 0});
    auto* b = new offsetTestMotor({0, 2});
    // The second argument marks this as a physics motor, the kind that setSkipPhysics() leaves
    // out.
    auto* physics = new offsetTestMotor({5, 5}, true);
    a->installOnRegion(&regions[0], nullptr);
    b->installOnRegion(&regions[0], nullptr);
    physics->installOnRegion(&regions[1], nullptr);
    // A stale value in the region of the skipped motor: the manager must clear it even though no
    // motor runs there.
    regions[1].getLocalDisplacements()[0] = vec2(9, 9);
    for (meshDeformMotor* m : std::vector<meshDeformMotor*>{a, b, physics})
        mgr.addMotor(m);

    mgr.setSkipPhysics(true);
    mgr.prepareForBake(0);
    // Repeated because a race may not show in a single step. The sum (1, 0) + (0, 2) also has to
    // stay (1, 2), which shows that displacements do not pile up from step to step.
    for (int step = 0; step < 50; ++step) {
        mgr.runStep();
        // Both motors of the damaged project add up, every step, instead of racing.
        for (vec2 d : regions[0].getLocalDisplacements())
            ASSERT_EQ(d, vec2(1, 2)) << "step " << step;
    }
    // The counter is read with load() because motors may run on worker threads.
    EXPECT_EQ(physics->runs.load(), 0);
    for (vec2 d : regions[1].getLocalDisplacements())
        EXPECT_EQ(d, vec2(0, 0)) << "a skipped physics motor leaves its region at rest";
}

TEST(DeformExecGraph, LinkMovesAndRefusesCycles)
{
    execForest forest;
    // A parent id of -1 asks for a root.
    EXPECT_TRUE(linkExecNode(forest, 9, -1));
    // 7 has no node yet: it becomes a root even though 9 exists.
    EXPECT_TRUE(linkExecNode(forest, 7, 9));
    ASSERT_EQ(forest.size(), 2u);
    EXPECT_EQ(forest[1]->motorId, 7);
    EXPECT_EQ(forest[1]->parent, nullptr);
    // The same call again moves 7 under 9.
    EXPECT_TRUE(linkExecNode(forest, 7, 9));
    ASSERT_EQ(forest.size(), 1u);
    ASSERT_EQ(forest[0]->children.size(), 1u);
    EXPECT_EQ(forest[0]->children[0]->motorId, 7);
    EXPECT_EQ(forest[0]->children[0]->parent, forest[0].get());

    EXPECT_TRUE(linkExecNode(forest, 5, -1));
    EXPECT_TRUE(linkExecNode(forest, 5, 7)); // 9 -> 7 -> 5
    // Accepting this would close the loop 9 -> 7 -> 5 -> 9, and a walk down the children would not
    // end.
    EXPECT_FALSE(linkExecNode(forest, 9, 5)) << "under its own descendant";
    EXPECT_FALSE(linkExecNode(forest, 7, 7)) << "under itself";
    EXPECT_EQ(findExecNode(forest, 5)->parent->motorId, 7);
    EXPECT_EQ(findExecNodeInSubtree(forest[0].get(), 5), findExecNode(forest, 5).get());
    EXPECT_EQ(findExecNode(forest, 4), nullptr);

    // Detaching 7 from 9 makes it a root and keeps its subtree.
    meshDeformExecNode* seven = findExecNode(forest, 7).get();
    // The first argument must be the direct parent of the last; 9 is not a child of 7, so nothing
    // is detached.
    EXPECT_FALSE(detachExecChild(seven, forest, forest[0].get()));
    EXPECT_TRUE(detachExecChild(forest[0].get(), forest, seven));
    ASSERT_EQ(forest.size(), 2u);
    // The node object itself is moved between the lists, not copied, so the raw pointer taken
    // before stays valid.
    EXPECT_EQ(forest[1].get(), seven);
    EXPECT_EQ(seven->parent, nullptr);
    EXPECT_EQ(seven->children.size(), 1u);
}

TEST(DeformExecGraph, RemoveKeepsOrPromotesChildren)
{
    execForest forest;
    linkExecNode(forest, 1, -1);
    linkExecNode(forest, 2, -1);
    // A second call for 2 is needed because the first only creates the node as a root; moving it
    // takes a node that already exists.
    linkExecNode(forest, 2, 1);
    linkExecNode(forest, 3, -1);
    linkExecNode(forest, 3, 2); // 1 -> 2 -> 3

    EXPECT_TRUE(removeExecNode(forest, forest, 2, true));
    ASSERT_EQ(forest.size(), 2u);
    // The promoted child becomes a root. It does not move up to 1, the parent of the removed node.
    EXPECT_EQ(forest[1]->motorId, 3);
    EXPECT_EQ(forest[1]->parent, nullptr);
    EXPECT_TRUE(forest[0]->children.empty());
    // Node 2 is already gone, and removing an unknown id returns false.
    EXPECT_FALSE(removeExecNode(forest, forest, 2, true));

    // Without promotion the removed node takes its subtree with it.
    execForest chain;
    linkExecNode(chain, 1, -1);
    linkExecNode(chain, 2, -1);
    linkExecNode(chain, 2, 1);
    linkExecNode(chain, 3, -1);
    linkExecNode(chain, 3, 2);
    EXPECT_TRUE(removeExecNode(chain, chain, 2, false));
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(findExecNode(chain, 3), nullptr);
}

// A stretched parent square with one child under it in the graph. unusedLeading puts that many
// points ahead of the square which no triangle uses, and parentTriangles = false leaves the parent
// without a surface to follow.
struct graphFixture {
    // Declared before mgr and therefore destroyed after it: the manager's motors point into these
    // regions.
    regionSet regions;
    meshDeformMotorManager mgr;
    meshDeformPolyMotor* parent = nullptr;
    meshDeformPolyMotor* child = nullptr;

    // The child's points: inside the parent square, beyond its right edge, and equally near
    // its bottom and right edges.
    graphFixture(int unusedLeading = 0, bool parentTriangles = true)
    {
        regions.add("parent", 1, kSquare, parentTriangles ? kSquareTris : std::vector<int>{}, unusedLeading);
        regions.add("child", 2, {{5, 5}, {2, 8}, {15, 5}, {15, -5}}, {0, 1, 2});
        regions.build();
        // Offsets go by point index, so the unused points get zero offsets first; otherwise the
        // stretch would land on the wrong corners.
        std::vector<vec2> stretch(std::size_t(unusedLeading), vec2(0));
        stretch.insert(stretch.end(), kStretchX.begin(), kStretchX.end());
        parent = polyMotor(mgr, regions[0], stretch);
        // Only the first child point gets an offset of its own, which tells the child's motion
        // apart from what the parent adds.
        child = polyMotor(mgr, regions[1], {{1, 0}});
        linkExecNode(mgr.getExecRoots(), parent->id, -1);
        linkExecNode(mgr.getExecRoots(), child->id, -1);
        // The two calls before created both nodes as roots; this one moves the child under its
        // parent.
        linkExecNode(mgr.getExecRoots(), child->id, parent->id);
    }
    // Looked up on each call. The node must exist, since the result is dereferenced without a
    // check.
    meshDeformExecNode& childNode() { return *findExecNode(mgr.getExecRoots(), child->id); }
};

TEST(DeformExecGraph, ChildFollowsTheParentsDeformedShape)
{
    graphFixture f;
    f.mgr.prepareForBake(0);
    // Motors in an active graph are run by the graph, so they must not be in the parallel list as
    // well.
    EXPECT_TRUE(f.mgr.getParallelMotors().empty());
    const meshDeformExecNode& node = f.childNode();
    // The square has five edges; the diagonal belongs to both triangles and is not a boundary.
    ASSERT_EQ(node.boundaryEdges.size(), 4u);
    EXPECT_EQ(node.triEntities.size(), 2u);
    f.mgr.runStep();

    // Point 0 starts at (5, 5), moves to (6, 5) by its own offset and then to x = 12 as the parent
    // doubles in width. Carrying it before adding the offset would give (11, 5).
    const std::vector<vec2>& fin = node.finalPts;
    ASSERT_EQ(fin.size(), 4u);
    // Inside: same barycentric place in the stretched triangle; the child's own offset is
    // applied in rest space first.
    expectNear(fin[0], {12, 5});
    // No own offset here, and the point lies in the other triangle: x = 2 doubles to 4. Of the
    // outside points, (15, 5) is 5 past the right edge, which moves from 10 to 20, so it lands at
    // 25 and not at 30. For (15, -5) the bottom edge gives 15 along and 5 below from (0, 0); the
    // right edge would have given (25, -5).
    expectNear(fin[1], {4, 8});
    // Outside: along and across distances to the nearest boundary edge kept unscaled.
    expectNear(fin[2], {25, 5});
    // A tie between the bottom and the right edge: the bottom one comes first.
    expectNear(fin[3], {15, -5});

    // The child is left to its post displacements, so plain skinning reproduces finalPts.
    meshRenderRegion& region = f.regions[1];
    EXPECT_FALSE(region.getUseLocalDisplacements());
    EXPECT_TRUE(region.getUsePostDisplacements());
    // Three floats per point; x and y are compared below.
    std::vector<float> posed(3 * 4);
    region.poseFinalPts(posed.data(), {});
    for (int i = 0; i < 4; ++i)
        expectNear({posed[3 * i], posed[3 * i + 1]}, fin[i]);
}

TEST(DeformExecGraph, ParentWithUnusedLeadingPointsMapsByRegionIndex)
{
    // Two unused points shift the square's corners to region indices 2 to 5. The results must
    // match those without the shift, so triangle indices and points have to agree on one
    // numbering.
    graphFixture f(2);
    f.mgr.prepareForBake(0);
    f.mgr.runStep();
    const std::vector<vec2>& fin = f.childNode().finalPts;
    ASSERT_EQ(fin.size(), 4u);
    expectNear(fin[0], {12, 5});
    expectNear(fin[2], {25, 5});
}

TEST(DeformExecGraph, ParentWithoutTrianglesLeavesTheChildUncarried)
{
    graphFixture f(0, false);
    f.mgr.prepareForBake(0);
    f.mgr.runStep();
    const std::vector<vec2>& fin = f.childNode().finalPts;
    ASSERT_EQ(fin.size(), 4u);
    // Just the child's own offset, (5, 5) + (1, 0). This point tells the cases apart: carried
    // along it would be at (12, 5), while point 3 ends at (15, -5) either way.
    expectNear(fin[0], {6, 5});
    expectNear(fin[3], {15, -5});
}

TEST(DeformExecGraph, InactiveGraphOrMissingMotorsSkipTheGraph)
{
    {
        graphFixture f;
        // Must come before prepareForBake(), which decides where the motors go. With the graph off
        // both land in the parallel list.
        f.mgr.setExecActive(false);
        f.mgr.prepareForBake(0);
        EXPECT_EQ(f.mgr.getParallelMotors().size(), 2u);
        EXPECT_TRUE(f.childNode().posedBuffer.empty()) << "not bound";
        f.mgr.runStep();
        EXPECT_TRUE(f.childNode().finalPts.empty());
        // The result now sits in the local displacements, with the child's own offset and nothing
        // from the parent.
        expectNear(f.regions[1].getLocalDisplacements()[0], {1, 0});
    }
    {
        graphFixture f;
        // The parent's node stays in the forest and keeps its id, but the id no longer leads to a
        // motor.
        f.mgr.removeMotor(f.parent);
        delete f.parent;
        f.mgr.prepareForBake(0);
        EXPECT_TRUE(f.mgr.getParallelMotors().empty()) << "the child is still in the graph";
        f.mgr.runStep();
        EXPECT_TRUE(f.childNode().finalPts.empty()) << "a node without motor stops its subtree";
    }
}

TEST(DeformMotorManagerJson, RoundTripsMotorsSwitchesAndGraph)
{
    graphFixture f;
    auto* flap = new meshDeformFlapMotor();
    auto* blink = new meshDeformBlinkMotor();
    regionSet more;
    more.add("wing", 7, kSquare, kSquareTris);
    more.add("eye", 8, kSquare, kSquareTris);
    more.build();
    flap->installOnRegion(&more[0], nullptr);
    // The default keys are placed at step 3, which is why the speed is read back at step 3 below.
    flap->createDefaultInterpolators(3.0f);
    flap->addForceFieldId(4);
    blink->installOnRegion(&more[1], nullptr);
    blink->createDefaultInterpolators(0.0f);
    flap->setName("wing_motor");
    blink->setName("eye_motor");
    f.mgr.addMotor(flap);
    f.mgr.addMotor(blink);
    f.mgr.setDisableDq(&more[0], true);
    // An explicit false is stored too and must survive the round trip, as distinct from a region
    // that has no entry.
    f.mgr.setDisableDq(&more[1], false);
    findExecNode(f.mgr.getExecRoots(), f.child->id)->displayPt = vec2(30, 40);

    meshDeformMotorManager back;
    roundTrip(f.mgr, back);

    // The two poly motors of the fixture come first, then flap and blink; the indices used below
    // rely on this order being kept.
    ASSERT_EQ(back.getMotors().size(), 4u);
    const std::vector<std::string> types{"meshDeformPolyMotor", "meshDeformPolyMotor", "meshDeformFlapMotor",
                                         "meshDeformBlinkMotor"};
    for (std::size_t k = 0; k < 4; ++k) {
        meshDeformMotor* m = back.getMotors()[k];
        EXPECT_EQ(m->getName(), f.mgr.getMotors()[k]->getName());
        EXPECT_EQ(m->getTypeName(), types[k]);
        EXPECT_EQ(m->getRegionId(), f.mgr.getMotors()[k]->getRegionId());
        EXPECT_EQ(m->getRegionName(), f.mgr.getMotors()[k]->getRegionName());
        // Reading is not given any regions, so a loaded motor knows its region by id and name
        // until it is installed again.
        EXPECT_EQ(m->getRegion(), nullptr);
        EXPECT_EQ(m->getManager(), &back);
        EXPECT_EQ(m->getInterpolatorNames().size(), f.mgr.getMotors()[k]->getInterpolatorNames().size());
    }
    meshDeformMotor* wing = back.findMotorByName("wing_motor");
    EXPECT_EQ(wing->getForceFieldIds(), std::vector<int32_t>{4});
    EXPECT_FLOAT_EQ(wing->getInterpolator("speed")->valueAtStep(3), 2.0f);
    // Point 1 is the lower right corner, which the stretch moves by 10 in x; the key value itself
    // came through the text.
    EXPECT_FLOAT_EQ(back.getMotors()[0]->getInterpolator("Point_1_X")->valueAtStep(0), 10.0f);

    // The switches are keyed by region id, 7 for the wing and 8 for the eye.
    EXPECT_EQ(back.getDisableDqMap(), (std::map<int32_t, bool>{{7, true}, {8, false}}));
    EXPECT_TRUE(back.getExecActive());
    ASSERT_EQ(back.getExecRoots().size(), 1u);
    const auto& root = back.getExecRoots()[0];
    // The ids must be those of the newly loaded motors, found again through the motor names in the
    // node data.
    EXPECT_EQ(root->motorId, back.getMotors()[0]->id);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->motorId, back.getMotors()[1]->id);
    EXPECT_EQ(root->children[0]->parent, root.get());
    EXPECT_EQ(root->children[0]->displayPt, vec2(30, 40));
}

TEST(DeformMotorManagerJson, DamagedSectionsLoadWhatTheyCan)
{
    // Each section mixes good and bad entries: one loadable motor of three, three tags against two
    // flags, a child node with no motor name and a string for its children, and a string in place
    // of a node.
    const char* text = R"({
        "motors": {
            "a": {"name": "a", "type": "meshDeformFlapMotor", "region_id": 3, "region_name": "wing",
                  "force_field_ids": [], "interpolators": {}},
            "b": {"name": "b", "type": "meshDeformNoSuchMotor"},
            "c": {"name": "c", "type": "meshDeformCageMotor"}
        },
        "disable_dq_map": {"tag_values": [1, 2, 3], "flag_values": [1, 0]},
        "deform_exec_nodes": {"deform_exec_active": false, "nodes": [
            {"m_motorname": "a", "m_display_pt": [1, 2], "children": [
                {"m_display_pt": [0, 0], "children": "not an array"}]},
            "not a node"]}
    })";
    rapidjson::Document doc;
    doc.Parse(text);
    ASSERT_FALSE(doc.HasParseError());

    regionSet regions;
    regions.add("r", 1, kSquare, kSquareTris);
    regions.build();
    meshDeformMotorManager mgr;
    mgr.setDisableDq(&regions[0], true); // replaced by what the file holds, here nothing
    tvk::test::captureReports();
    mgr.dataReadBack(doc, doc, meshBoneUtil::createDeformMotor);
    const std::string out = tvk::test::takeReports();

    ASSERT_EQ(mgr.getMotors().size(), 1u) << "unknown and exchange-only type names are skipped";
    EXPECT_EQ(mgr.getMotors()[0]->getRegionId(), 3);
    // The report must name both sizes, 3 and 2; it is searched for inside the output because other
    // lines may be there too.
    EXPECT_NE(out.find("meshDeformMotorManager::dataReadBack() - WARNING! read_tag_array.size() == "
                       "read_flag_array.size()!\nread_tag_array.size(): 3 and read_flag_array.size(): 2\n"),
              std::string::npos)
        << out;
    // Lists of different length cannot be paired, so none of the switches is loaded, not even the
    // first two. The entry set before reading is gone as well.
    EXPECT_TRUE(mgr.getDisableDqMap().empty());
    EXPECT_FALSE(mgr.getExecActive());
    // The string entry is dropped, while the node object before it is kept.
    ASSERT_EQ(mgr.getExecRoots().size(), 1u);
    const auto& root = mgr.getExecRoots()[0];
    // The name "a" in the node was resolved to the id of the motor loaded under that name.
    EXPECT_EQ(root->motorId, mgr.getMotors()[0]->id);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->motorId, -1) << "no motor name";
    EXPECT_TRUE(root->children[0]->children.empty());

    // Every region keeps dual quaternions when the switches did not load.
    regions[0].setUseDq(false);
    // Starting from false shows that the call really writes the setting: a region without a switch
    // is turned to dual quaternions, not just left alone.
    mgr.applyDisableDq(regions.all());
    EXPECT_TRUE(regions[0].getUseDq());
}

TEST(DeformMotorManagerJson, NodeOfADeletedMotorWritesNoName)
{
    graphFixture f;
    // Takes the motor away but not its node, so the graph holds an id that no motor answers to
    // when it is written.
    f.mgr.removeMotor(f.child);
    delete f.child;
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&f.mgr, doc);
    f.mgr.dataWrite(doc);
    const rapidjson::Value& nodes = f.mgr.getValue()["deform_exec_nodes"]["nodes"];
    // Still one root with the orphaned child below it; saving does not prune the forest.
    ASSERT_EQ(nodes.Size(), 1u);
    EXPECT_TRUE(nodes[0].HasMember("m_motorname"));
    // The name is left out rather than written empty. On reading, a node without a name gets motor
    // id -1, as in the case above.
    EXPECT_FALSE(nodes[0]["children"][0].HasMember("m_motorname"));
}
